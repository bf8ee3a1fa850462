#include "remittance/AutopostCheck.h"

#include <QFileInfo>
#include <QStringList>
#include <stdexcept>

#include "platform/Database.h"
#include "remittance/MappingTables.h"
#include "remittance/WorkingTables.h"

namespace {

// Pending edits of one row, kept for the key they were made on.
struct PendingRow {
  QString key;
  QVariantMap values;
  void clear() {
    key.clear();
    values.clear();
  }
};

bool isClaimColumn(const QString& column) {
  for (const WorkingTables::Column& c : WorkingTables::table(QStringLiteral("ERA2100")).columns)
    if (c.name == column) return true;
  return false;
}

}  // namespace

struct AutopostCheck::Impl {
  QString folder;
  std::unique_ptr<Database> work;
  std::unique_ptr<Database> practice;
  std::unique_ptr<Database> mapping;
  PendingRow carrier;
  PendingRow rules;
};

AutopostCheck::AutopostCheck() : d(std::make_unique<Impl>()) {}
AutopostCheck::~AutopostCheck() = default;

void AutopostCheck::open(const QString& workingFolder, const QString& dataPath, const QString& mappingFolder) {
  close();
  if (!QFileInfo(workingFolder).isDir())
    throw DbError(QStringLiteral("The check's working folder %1 does not exist.").arg(workingFolder));
  std::unique_ptr<Database> work = Database::openFolder(workingFolder);
  if (!work->tableExists(QStringLiteral("ERA2100")))
    throw DbError(QStringLiteral("The folder %1 holds no working tables of a check.").arg(workingFolder));
  std::unique_ptr<Database> practice = Database::openPractice(dataPath);
  std::unique_ptr<Database> mapping = Database::openFolder(mappingFolder);
  // A check posts in one transaction of each database; a page cache that
  // holds the whole unit keeps the engine from spilling it to the journal
  // halfway (memory is taken only as the unit grows).
  for (Database* db : {work.get(), practice.get()}) db->exec(QStringLiteral("PRAGMA cache_size = -2000"));
  MappingTables::ensureTables(*mapping);
  d->folder = workingFolder;
  d->work = std::move(work);
  d->practice = std::move(practice);
  d->mapping = std::move(mapping);
}

void AutopostCheck::close() {
  d->carrier.clear();
  d->rules.clear();
  d->work.reset();
  d->practice.reset();
  d->mapping.reset();
  d->folder.clear();
}

bool AutopostCheck::isOpen() const { return d->work != nullptr; }

QString AutopostCheck::folder() const { return d->folder; }

Database& AutopostCheck::connAutopostDir() {
  if (!d->work) throw DbError(QStringLiteral("No check is open."));
  return *d->work;
}

Database& AutopostCheck::conn835APMedisoft() {
  if (!d->practice) throw DbError(QStringLiteral("No check is open."));
  return *d->practice;
}

Database& AutopostCheck::connVorland() {
  if (!d->mapping) throw DbError(QStringLiteral("No check is open."));
  return *d->mapping;
}

QVariantMap AutopostCheck::era1000() {
  const QList<QVariantMap> rows = connAutopostDir().rows(QStringLiteral(R"(SELECT * FROM "ERA1000" LIMIT 1)"));
  return rows.isEmpty() ? QVariantMap() : rows.first();
}

QString AutopostCheck::insuranceCode() { return era1000().value(QStringLiteral("InsuranceCode")).toString(); }

void AutopostCheck::setEra1000(const QString& column, const QVariant& value) {
  bool known = false;
  for (const WorkingTables::Column& c : WorkingTables::table(QStringLiteral("ERA1000")).columns) known |= c.name == column;
  if (!known) throw std::invalid_argument("ERA1000 has no column " + column.toStdString());
  Database& db = connAutopostDir();
  if (db.scalar(QStringLiteral(R"(SELECT COUNT(*) FROM "ERA1000")")).toInt() == 0)
    db.exec(QStringLiteral(R"(INSERT INTO "ERA1000" ("DepositID") VALUES (0))"));
  db.exec(QStringLiteral(R"(UPDATE "ERA1000" SET %1 = :v)").arg(Database::quoted(column)), {{"v", value}}, "ERA1000");
}

QVariantMap AutopostCheck::carrier(bool withEdits) {
  const QString code = insuranceCode();
  if (d->carrier.key != code) d->carrier.clear();
  const QList<QVariantMap> rows =
      conn835APMedisoft().rows(QStringLiteral(R"(SELECT * FROM "MWINS" WHERE "Code" = :code)"), {{"code", code}});
  if (rows.isEmpty() || code.isEmpty()) return {};
  QVariantMap row = rows.first();
  if (withEdits)
    for (auto it = d->carrier.values.cbegin(); it != d->carrier.values.cend(); ++it) row.insert(it.key(), it.value());
  return row;
}

bool AutopostCheck::carrierExists() { return !carrier().isEmpty(); }

void AutopostCheck::editCarrier(const QString& field, const QVariant& value) {
  const QString code = insuranceCode();
  if (d->carrier.key != code) d->carrier.clear();
  d->carrier.key = code;
  d->carrier.values.insert(field, value);
}

bool AutopostCheck::carrierEdited() const { return !d->carrier.values.isEmpty(); }

void AutopostCheck::postCarrier() {
  if (d->carrier.values.isEmpty()) return;
  QStringList sets;
  QVariantMap params{{"code", d->carrier.key}};
  int i = 0;
  for (auto it = d->carrier.values.cbegin(); it != d->carrier.values.cend(); ++it, ++i) {
    sets << QStringLiteral("%1 = :v%2").arg(Database::quoted(it.key())).arg(i);
    params.insert(QStringLiteral("v%1").arg(i), it.value());
  }
  conn835APMedisoft().exec(QStringLiteral(R"(UPDATE "MWINS" SET %1 WHERE "Code" = :code)").arg(sets.join(", ")), params,
                           "MWINS");
  d->carrier.clear();
}

void AutopostCheck::cancelCarrier() { d->carrier.clear(); }

QVariantMap AutopostCheck::rules() {
  const QString code = insuranceCode();
  if (d->rules.key != code) d->rules.clear();
  const QList<QVariantMap> rows = connVorland().rows(
      QStringLiteral(R"(SELECT * FROM "InsuranceCodes" WHERE "InsuranceCode" = :code)"), {{"code", code}});
  if (rows.isEmpty() || code.isEmpty()) return {};
  QVariantMap row = rows.first();
  for (auto it = d->rules.values.cbegin(); it != d->rules.values.cend(); ++it) row.insert(it.key(), it.value());
  return row;
}

bool AutopostCheck::rulesExist() { return !rules().isEmpty(); }

void AutopostCheck::editRules(const QString& field, const QVariant& value) {
  const QString code = insuranceCode();
  if (d->rules.key != code) d->rules.clear();
  d->rules.key = code;
  d->rules.values.insert(field, value);
}

bool AutopostCheck::rulesEdited() const { return !d->rules.values.isEmpty(); }

void AutopostCheck::postRules() {
  if (d->rules.values.isEmpty()) return;
  QStringList sets;
  QVariantMap params{{"code", d->rules.key}};
  int i = 0;
  for (auto it = d->rules.values.cbegin(); it != d->rules.values.cend(); ++it, ++i) {
    sets << QStringLiteral("%1 = :v%2").arg(Database::quoted(it.key())).arg(i);
    params.insert(QStringLiteral("v%1").arg(i), it.value());
  }
  connVorland().exec(
      QStringLiteral(R"(UPDATE "InsuranceCodes" SET %1 WHERE "InsuranceCode" = :code)").arg(sets.join(", ")), params,
      "InsuranceCodes");
  d->rules.clear();
}

void AutopostCheck::cancelRules() { d->rules.clear(); }

QString AutopostCheck::whereClause(const ClaimFilter& filter, QVariantMap& params) {
  QStringList parts;
  int i = 0;
  for (const ClaimCondition& c : filter) {
    if (!isClaimColumn(c.field)) throw std::invalid_argument("ERA2100 has no column " + c.field.toStdString());
    if (c.comparison != QLatin1String("=") && c.comparison != QLatin1String("<>"))
      throw std::invalid_argument("no comparison " + c.comparison.toStdString());
    const QString name = QStringLiteral("f%1").arg(i++);
    parts << QStringLiteral("%1 %2 :%3").arg(Database::quoted(c.field), c.comparison, name);
    params.insert(name, c.value);
  }
  return parts.isEmpty() ? QString() : QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" AND "));
}

QList<QVariantMap> AutopostCheck::claims(const ClaimFilter& filter) {
  QVariantMap params;
  const QString where = whereClause(filter, params);
  return connAutopostDir().rows(QStringLiteral(R"(SELECT * FROM "ERA2100"%1 ORDER BY "ID2100")").arg(where), params);
}

int AutopostCheck::countClaims(const ClaimFilter& filter) {
  QVariantMap params;
  const QString where = whereClause(filter, params);
  return connAutopostDir().scalar(QStringLiteral(R"(SELECT COUNT(*) FROM "ERA2100"%1)").arg(where), params).toInt();
}
