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
      return d.isValid() ? QVariant(d.toString(Qt::ISODate)) : QVariant();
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

QVariant textOf(const QString& table, const char* column, const QString& value) {
  return stored(columnOf(table, QLatin1String(column)), value);
}

QVariant dateOf(const QDate& d) { return d.isValid() ? QVariant(d.toString(Qt::ISODate)) : QVariant(); }

}  // namespace

const QList<Column>& WorkTables::columns(const QString& table) {
  if (table == QLatin1String("Claims")) return kClaims;
  if (table == QLatin1String("Providers")) return kProviders;
  if (table == QLatin1String("Transactions")) return kTransactions;
  if (table == QLatin1String("BatchIndex")) return kBatchIndex;
  throw DbError(QStringLiteral("There is no work table %1.").arg(table));
}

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
  QStringList keys;
  for (const QString& k : indexColumns(table)) keys << q(k);
  return QStringLiteral("CREATE TABLE %1 (\n  %2\n);\nCREATE INDEX %3 ON %1 (%4)")
      .arg(q(table), defs.join(QStringLiteral(",\n  ")), q(table + QStringLiteral("_PRIMARY")), keys.join(", "));
}

std::unique_ptr<Database> WorkTables::open(const QString& practiceProductDirectory) {
  if (practiceProductDirectory.isEmpty()) throw DbError(QStringLiteral("The practice product folder is not known."));
  return Database::openFolder(practiceProductDirectory);
}

WorkTables::WorkTables(Database& db) : db_(db) {}

WorkTables::~WorkTables() = default;

void WorkTables::Recreate() {
  statements_.clear();
  Transaction tx(db_);
  for (const QString& table : {QStringLiteral("Claims"), QStringLiteral("Providers"), QStringLiteral("Transactions")}) {
    db_.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(q(table)), {}, table);
    for (const QString& statement : createScript(table).split(QStringLiteral(";\n")))
      db_.exec(statement, {}, table);
  }
  tx.commit();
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

qint64 WorkTables::AppendProvider(const ProviderRow& r) {
  const QString t = QStringLiteral("Providers");
  QSqlQuery& s = statement(
      QStringLiteral("provider"),
      QStringLiteral("INSERT INTO \"Providers\" (\"Provider\", \"ProviderName\", \"Insurance\", \"InsuranceName\", "
                     "\"GroupNPI\", \"NPI\", \"PayerID\", \"BatchID\", \"Facility\", \"FacilityName\", \"FacilityNPI\", "
                     "\"EDIReceiver\", \"EDIReceiverName\", \"SignatureOnFile\") VALUES (:provider, :providerName, "
                     ":insurance, :insuranceName, :groupNpi, :npi, :payerId, :batchId, :facility, :facilityName, "
                     ":facilityNpi, :receiver, :receiverName, :signature)"));
  db_.run(s,
          {{"provider", textOf(t, "Provider", r.Provider)},
           {"providerName", textOf(t, "ProviderName", r.ProviderName)},
           {"insurance", textOf(t, "Insurance", r.Insurance)},
           {"insuranceName", textOf(t, "InsuranceName", r.InsuranceName)},
           {"groupNpi", textOf(t, "GroupNPI", r.GroupNPI)},
           {"npi", textOf(t, "NPI", r.NPI)},
           {"payerId", textOf(t, "PayerID", r.PayerID)},
           {"batchId", textOf(t, "BatchID", r.BatchID)},
           {"facility", textOf(t, "Facility", r.Facility)},
           {"facilityName", textOf(t, "FacilityName", r.FacilityName)},
           {"facilityNpi", textOf(t, "FacilityNPI", r.FacilityNPI)},
           {"receiver", textOf(t, "EDIReceiver", r.EDIReceiver)},
           {"receiverName", textOf(t, "EDIReceiverName", r.EDIReceiverName)},
           {"signature", textOf(t, "SignatureOnFile", r.SignatureOnFile)}},
          t);
  const qint64 id = s.lastInsertId().toLongLong();
  s.finish();
  return id;
}

void WorkTables::AppendClaim(const ClaimRow& r) {
  const QString t = QStringLiteral("Claims");
  QSqlQuery& s = statement(
      QStringLiteral("claim"),
      QStringLiteral("INSERT INTO \"Claims\" (\"ID\", \"Provider\", \"Insurance\", \"Facility\", \"ClaimNumber\", "
                     "\"ChartNumber\", \"CaseNumber\", \"PatientsName\", \"PatientsDOB\", \"InsuredName\", "
                     "\"PolicyNumber\", \"GroupNumber\", \"CrossOver\", \"AcceptAssignment\", \"SignatureOnFile\") "
                     "VALUES (:id, :provider, :insurance, :facility, :claim, :chart, :case, :patient, :dob, :insured, "
                     ":policy, :group, :crossOver, :assignment, :signature)"));
  db_.run(s,
          {{"id", r.ID},
           {"provider", textOf(t, "Provider", r.Provider)},
           {"insurance", textOf(t, "Insurance", r.Insurance)},
           {"facility", textOf(t, "Facility", r.Facility)},
           {"claim", r.ClaimNumber},
           {"chart", textOf(t, "ChartNumber", r.ChartNumber)},
           {"case", r.CaseNumber},
           {"patient", textOf(t, "PatientsName", r.PatientsName)},
           {"dob", dateOf(r.PatientsDOB)},
           {"insured", textOf(t, "InsuredName", r.InsuredName)},
           {"policy", textOf(t, "PolicyNumber", r.PolicyNumber)},
           {"group", textOf(t, "GroupNumber", r.GroupNumber)},
           {"crossOver", r.CrossOver ? 1 : 0},
           {"assignment", textOf(t, "AcceptAssignment", r.AcceptAssignment)},
           {"signature", textOf(t, "SignatureOnFile", r.SignatureOnFile)}},
          t);
  s.finish();
}

void WorkTables::AppendTransaction(const TransactionRow& r) {
  const QString t = QStringLiteral("Transactions");
  QSqlQuery& s = statement(
      QStringLiteral("transaction"),
      QStringLiteral("INSERT INTO \"Transactions\" (\"ClaimNumber\", \"ProcedureCode\", \"Date\", \"DateTo\", "
                     "\"Modifiers\", \"POS\", \"DPointers\", \"Units\", \"Amount\", \"EntryNumber\") VALUES (:claim, "
                     ":procedure, :date, :dateTo, :modifiers, :pos, :pointers, :units, :amount, :entry)"));
  db_.run(s,
          {{"claim", r.ClaimNumber},
           {"procedure", textOf(t, "ProcedureCode", r.ProcedureCode)},
           {"date", dateOf(r.Date)},
           {"dateTo", dateOf(r.DateTo)},
           {"modifiers", textOf(t, "Modifiers", r.Modifiers)},
           {"pos", textOf(t, "POS", r.POS)},
           {"pointers", textOf(t, "DPointers", r.DPointers)},
           {"units", qint64(r.Units.raw())},
           {"amount", qint64(r.Amount.raw())},
           {"entry", r.EntryNumber}},
          t);
  s.finish();
}

void WorkTables::update(const QString& table, const QString& keyColumn, qint64 key, const QVariantMap& values) {
  if (values.isEmpty()) return;
  QStringList sets;
  QVariantMap params;
  int i = 0;
  for (auto it = values.cbegin(); it != values.cend(); ++it, ++i) {
    const Column& c = columnOf(table, it.key());
    const QString mark = QStringLiteral("v%1").arg(i);
    sets << QStringLiteral("%1 = :%2").arg(q(QLatin1String(c.name)), mark);
    params.insert(mark, stored(c, it.value()));
  }
  params.insert(QStringLiteral("key"), key);
  const QString sql =
      QStringLiteral("UPDATE %1 SET %2 WHERE %3 = :key").arg(q(table), sets.join(", "), q(keyColumn));
  QSqlQuery& s = statement(sql, sql);
  db_.run(s, params, table);
  s.finish();
}

void WorkTables::UpdateProvider(qint64 id, const QVariantMap& values) {
  update(QStringLiteral("Providers"), QStringLiteral("ID"), id, values);
}

void WorkTables::UpdateClaim(qint64 claimNumber, const QVariantMap& values) {
  update(QStringLiteral("Claims"), QStringLiteral("ClaimNumber"), claimNumber, values);
}

void WorkTables::SetCrossOver(qint64 claimNumber) { UpdateClaim(claimNumber, {{"CrossOver", true}}); }

void WorkTables::FillNullFacility() {
  db_.exec(QStringLiteral("UPDATE \"Providers\" SET \"Facility\" = '' WHERE \"Facility\" IS NULL"), {}, "Providers");
  db_.exec(QStringLiteral("UPDATE \"Claims\" SET \"Facility\" = '' WHERE \"Facility\" IS NULL"), {}, "Claims");
}
