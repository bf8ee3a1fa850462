#include "remittance/MappingTables.h"

#include "platform/Database.h"

namespace MappingTables {

namespace {

const char* const kPayerIDsTable = R"(CREATE TABLE "PAYERIDS" (
  "InsuranceCode" VARCHAR(10),
  "PayerID" VARCHAR(80) NOT NULL DEFAULT '',
  "PayerSecondID" VARCHAR(80) NOT NULL DEFAULT '',
  "BPR10" VARCHAR(10) NOT NULL DEFAULT '',
  "BPR11" VARCHAR(9),
  "TRN03" VARCHAR(10) NOT NULL DEFAULT '',
  "TRN04" VARCHAR(30)
);
CREATE INDEX "PAYERIDS_PRIMARY" ON "PAYERIDS" ("InsuranceCode");
CREATE UNIQUE INDEX "PAYERIDS_IDS" ON "PAYERIDS" ("PayerID", "PayerSecondID", "BPR10", "TRN03");
)";

const char* const kInsuranceCodesTable = R"(CREATE TABLE "InsuranceCodes" (
  "InsuranceCode" VARCHAR(10) NOT NULL,
  "PaymentTakebackCode" VARCHAR(10),
  "Apply1CentCharges" INTEGER,
  "UseAlternativeLookup" INTEGER,
  "WhenAdjustmentCausesCredit" VARCHAR(20),
  "ModifyCrossOverStatus" INTEGER,
  "ApplyReversals" INTEGER
);
CREATE UNIQUE INDEX "InsuranceCodes_PRIMARY" ON "InsuranceCodes" ("InsuranceCode");
)";

// ReasonCode and RemarkCode are as wide as in the check-level copies, so a
// code is never cut.
const char* const kAPADJSTable = R"(CREATE TABLE "APADJS" (
  "InsuranceCode" VARCHAR(10) NOT NULL,
  "GroupCode" VARCHAR(2) NOT NULL,
  "ReasonCode" VARCHAR(30) NOT NULL,
  "AdjustmentCode" VARCHAR(10),
  "Apply" INTEGER,
  "ApplySecondary" INTEGER,
  "ApplyTertiary" INTEGER,
  "ApplyZeroPayment" INTEGER,
  "StatementNote" VARCHAR(128),
  "ChallengeClaim" INTEGER,
  "ApplyReversal" INTEGER
);
CREATE UNIQUE INDEX "APADJS_PRIMARY" ON "APADJS" ("InsuranceCode", "GroupCode", "ReasonCode");
)";

const char* const kAPREMSTable = R"(CREATE TABLE "APREMS" (
  "InsuranceCode" VARCHAR(10) NOT NULL,
  "Qualifier" VARCHAR(2) NOT NULL,
  "RemarkCode" VARCHAR(30) NOT NULL,
  "ApplyZeroPayment" INTEGER,
  "StatementNote" VARCHAR(128),
  "WriteOff" INTEGER
);
CREATE UNIQUE INDEX "APREMS_PRIMARY" ON "APREMS" ("InsuranceCode", "Qualifier", "RemarkCode");
)";

QString text(const QVariant& v) { return v.isNull() ? QString(QLatin1String("")) : v.toString(); }
QString stored(const QString& v) { return v.isNull() ? QString(QLatin1String("")) : v; }

void upgradeAPADJS(Database& db) {
  db.ensureTable(kAPADJS, QString::fromLatin1(kAPADJSTable),
                 {{QStringLiteral("ApplyReversal"), QStringLiteral("INTEGER"), 0},     // update_v2
                  {QStringLiteral("ChallengeClaim"), QStringLiteral("INTEGER"), 0}});  // update_v3
}

void upgradeAPREMS(Database& db) {
  db.ensureTable(kAPREMS, QString::fromLatin1(kAPREMSTable),
                 {{QStringLiteral("WriteOff"), QStringLiteral("INTEGER"), 0}});  // update_v5
}

}  // namespace

QString mkPayerIDs() {
  return QString::fromLatin1(kPayerIDsTable) + QString::fromLatin1(kInsuranceCodesTable) + QString::fromLatin1(kAPADJSTable) +
         QString::fromLatin1(kAPREMSTable);
}

QString update_v1() { return QString::fromLatin1(kInsuranceCodesTable); }

void ensureTables(Database& db) {
  Transaction unit(db);
  db.ensureTable(kPayerIDs, QString::fromLatin1(kPayerIDsTable));
  db.ensureTable(kInsuranceCodes, update_v1());
  upgradeAPADJS(db);
  upgradeAPREMS(db);
  unit.commit();
}

void upgradeTables(Database& db) {
  Transaction unit(db);
  if (db.tableExists(kAPADJS)) upgradeAPADJS(db);
  if (db.tableExists(kAPREMS)) upgradeAPREMS(db);
  unit.commit();
}

QStringList creditChoices() {
  return {QStringLiteral("Do Not Apply"), QStringLiteral("Partially Apply"), QStringLiteral("Over Apply")};
}

QString carrierOfPayer(Database& db, const QString& payerID, const QString& payerSecondID, const QString& bpr10,
                       const QString& trn03) {
  return text(db.scalar(QStringLiteral(R"(SELECT "InsuranceCode" FROM "PAYERIDS"
 WHERE "PayerID" = :id AND "PayerSecondID" = :second AND "BPR10" = :bpr10 AND "TRN03" = :trn03)"),
                        {{"id", stored(payerID)}, {"second", stored(payerSecondID)}, {"bpr10", stored(bpr10)},
                         {"trn03", stored(trn03)}}));
}

bool addPayerID(Database& db, const QString& insuranceCode, const QString& payerID, const QString& payerSecondID,
                const QString& bpr10, const QString& trn03) {
  QSqlQuery q = db.exec(QStringLiteral(R"(INSERT INTO "PAYERIDS" ("InsuranceCode", "PayerID", "PayerSecondID", "BPR10", "TRN03")
 VALUES (:ins, :id, :second, :bpr10, :trn03) ON CONFLICT DO NOTHING)"),
                        {{"ins", insuranceCode}, {"id", stored(payerID)}, {"second", stored(payerSecondID)},
                         {"bpr10", stored(bpr10)}, {"trn03", stored(trn03)}},
                        kPayerIDs);
  return q.numRowsAffected() > 0;
}

bool addInsuranceCode(Database& db, const QString& insuranceCode) {
  QSqlQuery q = db.exec(QStringLiteral(R"(INSERT INTO "InsuranceCodes" ("InsuranceCode", "PaymentTakebackCode",
 "Apply1CentCharges", "UseAlternativeLookup", "WhenAdjustmentCausesCredit", "ModifyCrossOverStatus", "ApplyReversals")
 VALUES (:ins, '', 0, 0, :credit, 0, 0) ON CONFLICT DO NOTHING)"),
                        {{"ins", insuranceCode}, {"credit", creditChoices().first()}}, kInsuranceCodes);
  return q.numRowsAffected() > 0;
}

}  // namespace MappingTables
