#include "remittance/CodeTables.h"

#include <QFileInfo>
#include <QSet>
#include <optional>

#include "platform/Database.h"

namespace CodeTables {

const QList<Table>& tables() {
  static const QList<Table> all = {
      {kAdjustmentReasons, QStringLiteral("ERAadjReasons.adt"), {QStringLiteral("Code"), QStringLiteral("DESCRIPTION")}},
      {kRemarks, QStringLiteral("ERAMOAREMARKS.adt"), {QStringLiteral("Code"), QStringLiteral("DESCRIPTION")}},
      {kClaimStatusCategories, QStringLiteral("ClaimStatusCategoryCodes.adt"), {QStringLiteral("Code"), QStringLiteral("Description")}},
      {kClaimStatuses, QStringLiteral("ClaimStatusCodes.adt"), {QStringLiteral("Code"), QStringLiteral("Description")}},
      {kCodeDescriptions, QStringLiteral("EDICodeDescriptions.adt"), {}},
  };
  return all;
}

const Table* find(const QString& name) {
  for (const Table& t : tables())
    if (t.name.compare(name, Qt::CaseInsensitive) == 0) return &t;
  return nullptr;
}

namespace {

// The table's columns in the file, as the file names them.
QStringList columnsOf(Database& db, const QString& table) {
  QStringList out;
  for (const QVariantMap& col : db.rows(QStringLiteral("SELECT \"name\" FROM pragma_table_info(:t)"), {{"t", table}}))
    out << col.value(QStringLiteral("name")).toString();
  return out;
}

bool hasColumn(const QStringList& columns, const QString& field) {
  return columns.contains(field, Qt::CaseInsensitive);
}

// A column name that came from a file is used only when it can be written
// quoted: no quote, no control character, not empty.
bool plainName(const QString& name) {
  if (name.isEmpty() || name.size() > 128) return false;
  for (const QChar c : name)
    if (c == QLatin1Char('"') || c.unicode() < 0x20 || c.unicode() == 0x7f) return false;
  return true;
}

}  // namespace

QString checkFile(const QString& path, const Table& table) {
  try {
    std::unique_ptr<Database> file = Database::openReadOnly(path);
    const QVariant integrity = file->scalar(QStringLiteral("PRAGMA integrity_check"));
    if (integrity.toString() != QLatin1String("ok")) return QStringLiteral("is damaged");
    const QVariant present = file->scalar(
        QStringLiteral("SELECT \"name\" FROM \"sqlite_master\" WHERE \"type\" = 'table' AND lower(\"name\") = lower(:t)"),
        {{"t", table.name}});
    if (present.isNull()) return QStringLiteral("does not hold the table %1").arg(table.name);
    const QStringList columns = columnsOf(*file, present.toString());
    for (const QString& c : columns)
      if (!plainName(c)) return QStringLiteral("has a field whose name cannot be used");
    for (const QString& field : table.fields)
      if (!hasColumn(columns, field)) return QStringLiteral("lacks the field %1").arg(field);
    if (!table.fields.isEmpty()) {
      const QString code = Database::quoted(table.fields.first());
      const QString from = Database::quoted(present.toString());
      if (file->scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(from)).toLongLong() == 0)
        return QStringLiteral("holds no codes");
      if (file->scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 IS NULL OR trim(%2) = ''").arg(from, code)).toLongLong() > 0)
        return QStringLiteral("holds a row without a code");
    }
  } catch (const DbError&) {
    return QStringLiteral("is not a code table");
  }
  return QString();
}

QStringList importFiles(Database& shared, const QList<QPair<Table, QString>>& files, bool onlyWhenMissing) {
  QList<QPair<Table, QString>> todo;
  for (const auto& [table, path] : files) {
    if (onlyWhenMissing && shared.tableExists(table.name)) continue;
    const QString fault = checkFile(path, table);
    if (!fault.isEmpty())
      throw DbError(QStringLiteral("The code table %1 %2.").arg(QFileInfo(path).fileName(), fault), 0, table.name);
    todo << qMakePair(table, path);
  }
  if (todo.isEmpty()) return {};

  QStringList imported;
  Transaction unit(shared);
  for (const auto& [table, path] : todo) {
    std::unique_ptr<Database> file = Database::openReadOnly(path);
    const QString source = file->scalar(QStringLiteral("SELECT \"name\" FROM \"sqlite_master\" WHERE \"type\" = 'table' "
                                                       "AND lower(\"name\") = lower(:t)"),
                                        {{"t", table.name}})
                               .toString();
    const QStringList columns = columnsOf(*file, source);
    QStringList defs, quotedCols, marks;
    for (int i = 0; i < columns.size(); ++i) {
      defs << Database::quoted(columns[i]) + QStringLiteral(" TEXT");
      quotedCols << Database::quoted(columns[i]);
      marks << QStringLiteral(":c%1").arg(i);
    }
    const QString target = Database::quoted(table.name);
    shared.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(target), {}, table.name);
    shared.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(target, defs.join(QStringLiteral(", "))), {}, table.name);
    if (!table.fields.isEmpty())
      shared.exec(QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                      .arg(Database::quoted(table.name + QStringLiteral("_Code")), target, Database::quoted(table.fields.first())),
                  {}, table.name);
    QSqlQuery insert = shared.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                          .arg(target, quotedCols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
    QSqlQuery read = file->exec(QStringLiteral("SELECT %1 FROM %2").arg(quotedCols.join(QStringLiteral(", ")), Database::quoted(source)));
    while (read.next()) {
      QVariantMap values;
      for (int i = 0; i < columns.size(); ++i) values.insert(QStringLiteral("c%1").arg(i), read.value(i));
      shared.run(insert, values, table.name);
    }
    imported << table.name;
  }
  unit.commit();
  return imported;
}

// Per table of the look-ups: the statement once it is prepared, or that the
// table is not there.
struct Lookup::Prepared {
  std::optional<QSqlQuery> query[4];
  bool missing[4] = {false, false, false, false};
};

Lookup::Lookup(const QString& sharedFolder) : folder_(sharedFolder), prepared_(std::make_unique<Prepared>()) {}

Lookup::~Lookup() {
  prepared_.reset();
  db_.reset();
}

QString Lookup::describe(int which, const QString& table, const QString& field, const QString& code) {
  if (prepared_->missing[which] || folder_.isEmpty()) return QString();
  try {
    if (!db_) db_ = Database::openFolder(folder_);
    if (!prepared_->query[which]) {
      if (!db_->tableExists(table)) {
        prepared_->missing[which] = true;
        return QString();
      }
      prepared_->query[which] = db_->prepare(QStringLiteral("SELECT %1 FROM %2 WHERE \"Code\" = :code")
                                                 .arg(Database::quoted(field), Database::quoted(table)));
    }
    QSqlQuery& q = *prepared_->query[which];
    db_->run(q, {{"code", code}}, table);
    const QString text = q.next() ? q.value(0).toString() : QString();
    q.finish();
    return text;
  } catch (const DbError&) {
    // A table that cannot be read gives no texts, as a missing one does.
    prepared_->missing[which] = true;
    return QString();
  }
}

QString Lookup::qryAdjReason(const QString& code) {
  return describe(0, kAdjustmentReasons, QStringLiteral("DESCRIPTION"), code);
}

QString Lookup::qryMOAREMARKS(const QString& code) { return describe(1, kRemarks, QStringLiteral("DESCRIPTION"), code); }

QString Lookup::claimStatus(const QString& code) { return describe(2, kClaimStatuses, QStringLiteral("Description"), code); }

QString Lookup::claimStatusCategory(const QString& code) {
  return describe(3, kClaimStatusCategories, QStringLiteral("Description"), code);
}

QList<QPair<QString, QString>> Lookup::allRemarks() {
  QList<QPair<QString, QString>> out;
  if (folder_.isEmpty()) return out;
  try {
    if (!db_) db_ = Database::openFolder(folder_);
    if (!db_->tableExists(kRemarks)) return out;
    for (const QVariantMap& r : db_->rows(QStringLiteral(R"(SELECT "Code", "DESCRIPTION" FROM "ERAMOAREMARKS" ORDER BY "Code")")))
      out << qMakePair(r.value(QStringLiteral("Code")).toString(), r.value(QStringLiteral("DESCRIPTION")).toString());
  } catch (const DbError&) {
  }
  return out;
}

bool Lookup::claimStatusTablesPresent() {
  if (folder_.isEmpty()) return false;
  if (!db_) db_ = Database::openFolder(folder_);
  return db_->tableExists(kClaimStatuses) && db_->tableExists(kClaimStatusCategories);
}

}  // namespace CodeTables
