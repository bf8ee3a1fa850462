#include "claims/WorkTables.h"

#include "platform/Database.h"

namespace {

using Kind = WorkTables::Kind;
using Column = WorkTables::Column;

const QList<Column> kClaims = {
    {"ID", Kind::Integer, 0},
    {"Provider", Kind::Text, 10},
    {"Insurance", Kind::Text, 10},
    {"Facility", Kind::Text, 10},
    {"ClaimNumber", Kind::Integer, 0},
    {"ChartNumber", Kind::Text, 10},
    {"CaseNumber", Kind::Integer, 0},
    {"PatientsName", Kind::Text, 50},
    {"PatientsDOB", Kind::Date, 0},
    {"InsuredName", Kind::Text, 50},
    {"PolicyNumber", Kind::Text, 20},
    {"GroupNumber", Kind::Text, 20},
    {"ReferringProvider", Kind::Text, 10},
    {"ReferringProviderName", Kind::Text, 50},
    {"ReferringProviderNPI", Kind::Text, 10},
    {"OtherProvider", Kind::Text, 10},
    {"OtherProviderName", Kind::Text, 50},
    {"OtherProviderNPI", Kind::Text, 10},
    {"PCP", Kind::Text, 10},
    {"PCPName", Kind::Text, 50},
    {"PCPNPI", Kind::Text, 10},
    {"DiagnosisCodes", Kind::Memo, 0},
    {"CrossOver", Kind::Logical, 0},
    {"AcceptAssignment", Kind::Text, 3},
    {"SignatureOnFile", Kind::Text, 3},
};

const QList<Column> kProviders = {
    {"ID", Kind::AutoInc, 0},
    {"Provider", Kind::Text, 10},
    {"ProviderName", Kind::Text, 50},
    {"Insurance", Kind::Text, 10},
    {"InsuranceName", Kind::Text, 50},
    {"GroupNPI", Kind::Text, 10},
    {"NPI", Kind::Text, 10},
    {"PayerID", Kind::Text, 20},
    {"BatchID", Kind::Text, 32},
    {"Facility", Kind::Text, 10},
    {"FacilityName", Kind::Text, 45},
    {"FacilityNPI", Kind::Text, 10},
    {"EDIReceiver", Kind::Text, 10},
    {"EDIReceiverName", Kind::Text, 50},
    {"SignatureOnFile", Kind::Text, 3},
};

const QList<Column> kTransactions = {
    {"ClaimNumber", Kind::Integer, 0},
    {"ProcedureCode", Kind::Text, 10},
    {"Date", Kind::Date, 0},
    {"DateTo", Kind::Date, 0},
    {"Modifiers", Kind::Text, 10},
    {"POS", Kind::Text, 2},
    {"DPointers", Kind::Text, 20},
    {"Units", Kind::Money, 0},
    {"Amount", Kind::Money, 0},
    {"EntryNumber", Kind::Integer, 0},
};

const QList<Column> kBatchIndex = {
    {"FileName", Kind::Text, 100},
    {"BatchDate", Kind::Date, 0},
    {"BatchID", Kind::Text, 64},
    {"BatchType", Kind::Text, 5},
};

// The index of each table (non-unique), as the readers look rows up.
QStringList indexColumns(const QString& table) {
  if (table == QLatin1String("Claims")) return {"ID"};
  if (table == QLatin1String("Providers")) return {"EDIReceiver", "Provider", "Insurance", "Facility"};
  if (table == QLatin1String("Transactions")) return {"ClaimNumber"};
  if (table == QLatin1String("BatchIndex")) return {"BatchID"};
  return {};
}

const Column& columnOf(const QString& table, const QString& name) {
  for (const Column& c : WorkTables::columns(table))
    if (name.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0) return c;
  throw DbError(QStringLiteral("The work table %1 has no field %2.").arg(table, name), 0, table);
}

QString q(const QString& name) { return Database::quoted(name); }

// yyyy-MM-dd, as QDate::toString(Qt::ISODate) writes it, without its general
// formatter: a build stores several dates per line.
QString isoDate(const QDate& d) {
  int year = 0, month = 0, day = 0;
  d.getDate(&year, &month, &day);
  if (year < 1 || year > 9999) return d.toString(Qt::ISODate);
  const char16_t text[10] = {char16_t(u'0' + year / 1000),      char16_t(u'0' + year / 100 % 10),
                             char16_t(u'0' + year / 10 % 10),   char16_t(u'0' + year % 10),
                             u'-',                              char16_t(u'0' + month / 10),
                             char16_t(u'0' + month % 10),       u'-',
                             char16_t(u'0' + day / 10),         char16_t(u'0' + day % 10)};
  return QString(reinterpret_cast<const QChar*>(text), 10);
}

// The value as the field keeps it.
QVariant stored(const Column& c, const QVariant& value) {
  if (value.isNull()) return QVariant();
  switch (c.kind) {
    case Kind::Text:
      return value.toString().left(c.width);
    case Kind::Memo:
      return value.toString();
    case Kind::Date: {
      QDate d;
      if (value.typeId() == QMetaType::QDateTime) d = value.toDateTime().date();
      else if (value.typeId() == QMetaType::QString) d = QDate::fromString(value.toString().left(10), Qt::ISODate);
      else d = value.toDate();
      return d.isValid() ? QVariant(isoDate(d)) : QVariant();
    }
    case Kind::Logical:
      return value.toBool() ? 1 : 0;
    case Kind::Money:
      if (value.metaType() == QMetaType::fromType<Money>()) return qint64(value.value<Money>().raw());
      return value.toLongLong();
    case Kind::Integer:
    case Kind::AutoInc:
      return value.toLongLong();
  }
  return value;
}

// Two values as stored() gives them bind the same: NULL stays apart from ''.
bool sameStored(const QVariant& a, const QVariant& b) {
  if (a.isNull() != b.isNull() || a.typeId() != b.typeId()) return false;
  if (a.typeId() == QMetaType::QString) {
    const QString x = a.toString(), y = b.toString();
    return x.isNull() == y.isNull() && x == y;
  }
  return a == b;
}

QVariant textOf(const QString& table, const char* column, const QString& value) {
  return stored(columnOf(table, QLatin1String(column)), value);
}

QVariant dateOf(const QDate& d) { return d.isValid() ? QVariant(isoDate(d)) : QVariant(); }

}  // namespace

const QList<Column>& WorkTables::columns(const QString& table) {
  if (table == QLatin1String("Claims")) return kClaims;
  if (table == QLatin1String("Providers")) return kProviders;
  if (table == QLatin1String("Transactions")) return kTransactions;
  if (table == QLatin1String("BatchIndex")) return kBatchIndex;
  throw DbError(QStringLiteral("There is no work table %1.").arg(table));
}

namespace {

// The tables whose rows a build appends by the thousand.
const char* const kAppendedTables[] = {"Claims", "Transactions"};

QString primaryIndexSql(const QString& table, bool ifMissing = false) {
  QStringList keys;
  for (const QString& k : indexColumns(table)) keys << q(k);
  return QStringLiteral("CREATE INDEX %1%2 ON %3 (%4)")
      .arg(ifMissing ? QStringLiteral("IF NOT EXISTS ") : QString(), q(table + QStringLiteral("_PRIMARY")), q(table),
           keys.join(", "));
}

}  // namespace

QString WorkTables::createScript(const QString& table) {
  QStringList defs;
  for (const Column& c : columns(table)) {
    QString type;
    switch (c.kind) {
      case Kind::Text:
        type = QStringLiteral("VARCHAR(%1)").arg(c.width);
        break;
      case Kind::Memo:
      case Kind::Date:
        type = QStringLiteral("TEXT");
        break;
      case Kind::Integer:
      case Kind::Logical:
      case Kind::Money:
        type = QStringLiteral("INTEGER");
        break;
      case Kind::AutoInc:
        type = QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
        break;
    }
    defs << q(QLatin1String(c.name)) + ' ' + type;
  }
  QString script = QStringLiteral("CREATE TABLE %1 (\n  %2\n);\n").arg(q(table), defs.join(QStringLiteral(",\n  "))) +
                   primaryIndexSql(table);
  // Loop 2300 completes each claim's row by its claim number.
  if (table == QLatin1String("Claims"))
    script += QStringLiteral(";\nCREATE INDEX \"Claims_ClaimNumber\" ON \"Claims\" (\"ClaimNumber\")");
  return script;
}

std::unique_ptr<Database> WorkTables::open(const QString& practiceProductDirectory) {
  if (practiceProductDirectory.isEmpty()) throw DbError(QStringLiteral("The practice product folder is not known."));
  return Database::openFolder(practiceProductDirectory);
}

WorkTables::WorkTables(Database& db) : db_(db) {}

WorkTables::~WorkTables() = default;

void WorkTables::Recreate() {
  statements_.clear();
  lastSet_.clear();
  claimInsert_.reset();
  transactionInsert_.reset();
  Transaction tx(db_);
  for (const QString& table : {QStringLiteral("Claims"), QStringLiteral("Providers"), QStringLiteral("Transactions")}) {
    db_.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(q(table)), {}, table);
    for (const QString& statement : createScript(table).split(QStringLiteral(";\n")))
      db_.exec(statement, {}, table);
  }
  tx.commit();
}

void WorkTables::SuspendAppendKeys() {
  for (const char* table : kAppendedTables)
    db_.exec(QStringLiteral("DROP INDEX IF EXISTS %1").arg(q(QLatin1String(table) + QStringLiteral("_PRIMARY"))), {},
             QLatin1String(table));
}

void WorkTables::RestoreAppendKeys() {
  for (const char* table : kAppendedTables) db_.exec(primaryIndexSql(QLatin1String(table), true), {}, QLatin1String(table));
}

void WorkTables::EnsureBatchIndex() {
  db_.ensureTable(QStringLiteral("BatchIndex"), createScript(QStringLiteral("BatchIndex")));
}

void WorkTables::AddBatchIndex(const QString& fileName, const QString& batchId, const QDate& batchDate,
                               const QString& batchType) {
  const QString t = QStringLiteral("BatchIndex");
  db_.exec(QStringLiteral("INSERT INTO \"BatchIndex\" (\"FileName\", \"BatchDate\", \"BatchID\", \"BatchType\") "
                          "VALUES (:file, :date, :id, :type)"),
           {{"file", textOf(t, "FileName", fileName)},
            {"date", dateOf(batchDate)},
            {"id", textOf(t, "BatchID", batchId)},
            {"type", textOf(t, "BatchType", batchType)}},
           t);
}

QSqlQuery& WorkTables::statement(const QString& key, const QString& sql) {
  auto it = statements_.find(key);
  if (it == statements_.end()) it = statements_.insert(key, db_.prepare(sql));
  return it.value();
}

namespace {

// The placeholder of a work statement's i-th value. Values are bound by name:
// binding by position costs the driver a formatted name per value, and the
// rows of a build are many.
const QString& mark(int i) {
  static const QStringList marks = [] {
    QStringList m;
    for (int k = 0; k < 64; ++k) m << QStringLiteral(":v%1").arg(k);
    return m;
  }();
  if (i >= marks.size()) throw DbError(QStringLiteral("A work statement has too many values."));
  return marks[i];
}

// An insert of the given fields; each value is cut to its field as it is bound.
QString insertSql(const QString& table, const QList<const Column*>& fields) {
  QStringList names, marks;
  for (int i = 0; i < fields.size(); ++i) {
    names << q(QLatin1String(fields[i]->name));
    marks << mark(i);
  }
  return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(q(table), names.join(", "), marks.join(", "));
}

QList<const Column*> fieldsOf(const QString& table, const QStringList& names) {
  QList<const Column*> out;
  for (const QString& n : names) out << &columnOf(table, n);
  return out;
}

void bindAll(QSqlQuery& s, const QList<const Column*>& fields, const QVariantList& values) {
  for (int i = 0; i < fields.size(); ++i) s.bindValue(mark(i), stored(*fields[i], values[i]));
}

// A row's values bound field by field in the insert's order, straight from
// their own types, by the rules of stored(): a null text is NULL, a text is
// cut to its field, an invalid date is NULL.
class RowBinder {
 public:
  RowBinder(BulkInsert& s, const QList<const Column*>& fields) : s_(s), fields_(fields) {}
  RowBinder& integer(qint64 v) {
    s_.bindInt(i_++, v);
    return *this;
  }
  RowBinder& logical(bool v) { return integer(v ? 1 : 0); }
  RowBinder& money(Money v) { return integer(v.raw()); }
  RowBinder& text(const QString& v) {
    const Column& c = *fields_[i_];
    if (v.isNull()) s_.bindNull(i_);
    else s_.bindText(i_, v, c.kind == Kind::Text ? c.width : 0);
    ++i_;
    return *this;
  }
  RowBinder& date(const QDate& d) {
    int year = 0, month = 0, day = 0;
    if (d.isValid()) d.getDate(&year, &month, &day);
    if (!d.isValid()) {
      s_.bindNull(i_);
    } else if (year < 1 || year > 9999) {
      s_.bindText(i_, isoDate(d));
    } else {
      const char t[10] = {char('0' + year / 1000), char('0' + year / 100 % 10), char('0' + year / 10 % 10),
                          char('0' + year % 10),   '-',
                          char('0' + month / 10),  char('0' + month % 10),      '-',
                          char('0' + day / 10),    char('0' + day % 10)};
      s_.bindUtf8(i_, QByteArrayView(t, 10));
    }
    ++i_;
    return *this;
  }
  RowBinder& variant(const QVariant& v) {
    const QVariant x = stored(*fields_[i_], v);
    if (x.isNull() || (x.typeId() == QMetaType::QString && x.toString().isNull())) s_.bindNull(i_);
    else if (x.typeId() == QMetaType::QString) s_.bindText(i_, x.toString());
    else s_.bindInt(i_, x.toLongLong());
    ++i_;
    return *this;
  }

 private:
  BulkInsert& s_;
  const QList<const Column*>& fields_;
  int i_ = 0;
};

const QStringList kProviderFields = {"Provider", "ProviderName", "Insurance", "InsuranceName", "GroupNPI", "NPI",
                                     "PayerID", "BatchID", "Facility", "FacilityName", "FacilityNPI", "EDIReceiver",
                                     "EDIReceiverName", "SignatureOnFile"};
const QStringList kClaimFields = {"ID", "Provider", "Insurance", "Facility", "ClaimNumber", "ChartNumber", "CaseNumber",
                                  "PatientsName", "PatientsDOB", "InsuredName", "PolicyNumber", "GroupNumber",
                                  "CrossOver", "AcceptAssignment", "SignatureOnFile", "DiagnosisCodes"};
const QStringList kTransactionFields = {"ClaimNumber", "ProcedureCode", "Date", "DateTo", "Modifiers",
                                        "POS", "DPointers", "Units", "Amount", "EntryNumber"};

}  // namespace

qint64 WorkTables::AppendProvider(const ProviderRow& r) {
  static const QList<const Column*> fields = fieldsOf(QStringLiteral("Providers"), kProviderFields);
  static const QString sql = insertSql(QStringLiteral("Providers"), fields);
  QSqlQuery& s = statement(QStringLiteral("provider"), sql);
  bindAll(s, fields,
          {r.Provider, r.ProviderName, r.Insurance, r.InsuranceName, r.GroupNPI, r.NPI, r.PayerID, r.BatchID,
           r.Facility, r.FacilityName, r.FacilityNPI, r.EDIReceiver, r.EDIReceiverName, r.SignatureOnFile});
  db_.run(s, {}, QStringLiteral("Providers"));
  const qint64 id = s.lastInsertId().toLongLong();
  s.finish();
  return id;
}

void WorkTables::AppendClaim(const ClaimRow& r) {
  static const QList<const Column*> fields = fieldsOf(QStringLiteral("Claims"), kClaimFields);
  static const QString sql = insertSql(QStringLiteral("Claims"), fields);
  if (!claimInsert_) claimInsert_ = std::make_unique<BulkInsert>(db_, sql, QStringLiteral("Claims"));
  RowBinder(*claimInsert_, fields)
      .integer(r.ID)
      .text(r.Provider)
      .text(r.Insurance)
      .text(r.Facility)
      .integer(r.ClaimNumber)
      .text(r.ChartNumber)
      .integer(r.CaseNumber)
      .text(r.PatientsName)
      .date(r.PatientsDOB)
      .text(r.InsuredName)
      .text(r.PolicyNumber)
      .text(r.GroupNumber)
      .logical(r.CrossOver)
      .text(r.AcceptAssignment)
      .text(r.SignatureOnFile)
      .variant(r.DiagnosisCodes);
  claimInsert_->step();
}

void WorkTables::AppendTransaction(const TransactionRow& r) {
  static const QList<const Column*> fields = fieldsOf(QStringLiteral("Transactions"), kTransactionFields);
  static const QString sql = insertSql(QStringLiteral("Transactions"), fields);
  if (!transactionInsert_) transactionInsert_ = std::make_unique<BulkInsert>(db_, sql, QStringLiteral("Transactions"));
  RowBinder(*transactionInsert_, fields)
      .integer(r.ClaimNumber)
      .text(r.ProcedureCode)
      .date(r.Date)
      .date(r.DateTo)
      .text(r.Modifiers)
      .text(r.POS)
      .text(r.DPointers)
      .money(r.Units)
      .money(r.Amount)
      .integer(r.EntryNumber);
  transactionInsert_->step();
}

void WorkTables::update(const QString& table, const QString& keyColumn, qint64 key, const QVariantMap& values) {
  if (values.isEmpty()) return;
  // One statement per table and set of fields, prepared the first time.
  QList<const Column*> fields;
  QString cacheKey = QStringLiteral("update\x1f") + table + u'\x1f' + keyColumn;
  for (auto it = values.cbegin(); it != values.cend(); ++it) {
    fields << &columnOf(table, it.key());
    cacheKey += u'\x1f' + QLatin1String(fields.last()->name);
  }
  auto found = statements_.find(cacheKey);
  if (found == statements_.end()) {
    QStringList sets;
    for (int i = 0; i < fields.size(); ++i) sets << QStringLiteral("%1 = %2").arg(q(QLatin1String(fields[i]->name)), mark(i));
    const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3 = %4")
                            .arg(q(table), sets.join(", "), q(keyColumn), mark(int(fields.size())));
    found = statements_.insert(cacheKey, db_.prepare(sql));
  }
  QList<QVariant> bound;
  QStringList setKeys;
  // Only a Providers row is one row for good (its own key); a claim number
  // may gain a row after an update.
  const bool remembered = table == QLatin1String("Providers");
  bool unchanged = remembered;
  int i = 0;
  for (auto it = values.cbegin(); it != values.cend(); ++it, ++i) {
    bound << stored(*fields[i], it.value());
    if (!remembered) continue;
    setKeys << table + u'\x1f' + QLatin1String(fields[i]->name) + u'\x1f' + QString::number(key);
    const auto last = lastSet_.constFind(setKeys.last());
    unchanged = unchanged && last != lastSet_.constEnd() && sameStored(last.value(), bound.last());
  }
  if (unchanged) return;
  QSqlQuery& s = found.value();
  for (i = 0; i < bound.size(); ++i) s.bindValue(mark(i), bound[i]);
  s.bindValue(mark(i), key);
  // Forgotten first: a failed statement leaves nothing known about the row
  // (only remembered tables have keys to forget).
  for (const QString& k : setKeys) lastSet_.remove(k);
  db_.run(s, {}, table);
  s.finish();
  if (remembered)
    for (i = 0; i < bound.size(); ++i) lastSet_.insert(setKeys[i], bound[i]);
}

void WorkTables::UpdateProvider(qint64 id, const QVariantMap& values) {
  update(QStringLiteral("Providers"), QStringLiteral("ID"), id, values);
}

void WorkTables::UpdateClaim(qint64 claimNumber, const QVariantMap& values) {
  update(QStringLiteral("Claims"), QStringLiteral("ClaimNumber"), claimNumber, values);
}

void WorkTables::SetCrossOver(qint64 claimNumber) { UpdateClaim(claimNumber, {{"CrossOver", true}}); }

void WorkTables::FillNullFacility() {
  lastSet_.clear();
  db_.exec(QStringLiteral("UPDATE \"Providers\" SET \"Facility\" = '' WHERE \"Facility\" IS NULL"), {}, "Providers");
  db_.exec(QStringLiteral("UPDATE \"Claims\" SET \"Facility\" = '' WHERE \"Facility\" IS NULL"), {}, "Claims");
}
