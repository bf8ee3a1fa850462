#include "remittance/WorkingTables.h"

#include <QRegularExpression>
#include <optional>

#include "platform/Database.h"

namespace WorkingTables {

namespace {

// Each table as "Column:Type" words in table order. Types: I integer, Cn text
// of n characters (cut), Kn code of n characters (kept whole), M money, D
// date, L logical, Q quantity, T memo.
struct Spec {
  const char* name;
  const char* columns;
  const char* index;
};

const Spec kSpecs[] = {
    {"ERA1000",
     "PaymentDate:D PayerName:C60 PaymentAmount:M InsuranceCode:C20 PayerID:C80 CreditDebit:C1 PaymentMethod:C3 "
     "CheckEFTNumber:C50 ProductionDate:D PayerAddress1:C55 PayerAddress2:C55 PayerCity:C30 PayerState:C2 PayerZip:C15 "
     "PayeeName:C60 PayeeID:C80 PayeeIDQual:C2 PayeeAddress1:C55 PayeeAddress2:C55 PayeeCity:C30 PayeeState:C2 "
     "PayeeZip:C15 PayerSecondID:C80 DepositID:I BPR10:C10 BPR11:C10 TRN03:C10 TRN04:C100 RDM_Code:C2 RDM_Name:C60 "
     "RDM_Number:C256",
     ""},
    {"ERA2100",
     "ID2100:I PatientControl:C38 Status:C30 PostingReason:C30 ClaimStatusDescription:C50 TotalChargeAmount:M "
     "TotalPaymentAmount:M PatientResponsibility:M PatientLastName:C60 PatientFirstName:C25 PatientMiddleName:C25 "
     "PatientIDQual:C2 PatientID:C80 PayerClaimControl:C50 PayerOriginalReferenceNumber:C50 ClaimStatus:K30 "
     "ClaimIndicatorCode:C2 InsuredLastName:C60 InsuredFirstName:C25 InsuredMiddleName:C25 InsuredIDQual:C2 "
     "InsuredID:C80 InsuredLastNameC:C60 InsuredFirstNameC:C25 InsuredMiddleNameC:C25 InsuredIDC:C80 "
     "ProviderLastName:C60 ProviderFirstName:C25 ProviderIDQual:C2 ProviderID:C80 CasePrintStatement:L "
     "CaseSecondaryInsurance:C5 CrossOverCarrierName:C60 CrossOverCarrierIDQual:C2 CrossOverCarrierID:C80 "
     "PriorityPayerName:C60 PriorityPayerIDQual:C2 PriorityPayerID:C80 ClmSeq:I Medisoft_ClaimNumber:I "
     "Medisoft_ChartNumber:C8 Medisoft_CaseNumber:I Other_Subscriber_Name:C95 Other_Subscriber_IDQ:C2 "
     "Other_Subscriber_ID:C80 StatementPeriodStart:D StatementPeriodEnd:D StatusChangedByUser:L ChallengeClaim:L "
     "Notes:T",
     "ID2100"},
    {"CAS2100",
     "ID2100:I GroupCode:K30 InsuranceCode:C10 ReasonCode:K30 AdjustmentAmount:M Quantity:Q AdjustmentType:C1",
     "ID2100"},
    {"ERA2110",
     "ID2100:I ID2110:I Status:C30 PostingReason:C30 DateFrom:D DateTo:D ProcedureCode:K48 Mod1:K30 Mod2:K30 "
     "ChargeAmount:M AllowedAmount:M PaymentAmount:M AmountToApply:M Apply:L Mod3:K30 Mod4:K30 Description:C80 "
     "ProcedureQual:C2 Quantity:I ProcedureCode1:K48 ProcedureQual1:C2 RevenueCode:C48 Mod11:K30 Mod21:K30 Mod31:K30 "
     "Mod41:K30 Description1:C80 Quantity1:I Charge_EntryNumber:I Payment_EntryNumber:I",
     "ID2100 ID2110"},
    {"CAS2110",
     "ID2100:I ID2110:I InsuranceCode:C10 Status:C30 PostingReason:C30 GroupCode:K30 ReasonCode:K30 "
     "AdjustmentAmount:M Apply:L ApplySecondary:L ApplyTertiary:L AmountToApply:M Description:T Quantity:Q "
     "Adjustment_EntryNumber:I",
     "ID2100 ID2110"},
    {"ADJCODES",
     "InsuranceCode:C10 GroupCode:K30 ReasonCode:K30 Apply:L ApplySecondary:L ApplyTertiary:L ApplyReversal:L "
     "ChallengeClaim:L ForceApply:L AdjustmentCode:C10 Description:T ApplyZeroPayment:L StatementNote:C128",
     "InsuranceCode GroupCode ReasonCode"},
    {"REMCODES",
     "InsuranceCode:C10 Qualifier:K30 RemarkCode:K30 Description:T ApplyZeroPayment:L StatementNote:C128 WriteOff:L",
     "InsuranceCode Qualifier RemarkCode"},
    {"AMT", "ID2100:I ID2110:I Qualifier:K30 IT:M", "ID2100 ID2110"},
    {"DTM", "ID2100:I ID2110:I Qualifier:K30 IT:D", "ID2100 ID2110"},
    {"QTY", "ID2100:I ID2110:I Qualifier:K30 IT:Q", "ID2100 ID2110"},
    {"REF", "Loop:C10 ID2100:I ID2110:I Qualifier:K30 IT:C80", "ID2100 ID2110 Loop Qualifier"},
    {"LQ", "InsuranceCode:C10 ID2100:I ID2110:I Qualifier:K30 RemarkCode:K30 Description:T", "ID2100 ID2110"},
    {"PER",
     "Loop:C10 ID2100:I FunctionCode:C2 Name:C60 Qualifier1:C2 Number1:C256 Qualifier2:C2 Number2:C256 Qualifier3:C2 "
     "Number3:C256",
     "ID2100 Loop"},
    {"MOA",
     "ID2100:I ReimbursementRate:Q HCPCSPayableAmount:M RemarkCode1:K30 RemarkCode2:K30 RemarkCode3:K30 "
     "RemarkCode4:K30 RemarkCode5:K30 ESRDPaymentAmount:M NonpayableProfessionalComponent:M",
     "ID2100"},
    {"PLB", "ReferenceID:C50 FiscalPeriod:D AdjustmentReasonCode:K30 ProviderAdjustmentID:C50 AdjustmentAmount:M", ""},
    {"MIA",
     "ID2100:I CoveredDaysVisitCount:Q PPSOperatingOutlier:M LifetimePsychiatricDays:Q ClaimDRG:M RemarkCode1:K30 "
     "DisproportionateShare:M MSPPassThrough:M PPSCapital:M PPSCapitalFSPDRG:M PPSCapitalHSPDRG:M PPSCapitalDSHDRG:M "
     "OldCapital:M PPSCapitalIME:M PPSOperatingHospitalSpecificDRG:M CostReportDay:Q PPSOperatingFederalSpecificDRG:M "
     "PPSCapitalOutlier:M IndirectTeachingAmount:M NonPayableProfessionalComponent:M RemarkCode2:K30 RemarkCode3:K30 "
     "RemarkCode4:K30 RemarkCode5:K30 PPSCapitalException:M",
     "ID2100"},
};

Column parseColumn(const QString& word) {
  const qsizetype colon = word.indexOf(QLatin1Char(':'));
  const QString name = word.left(colon);
  const QString type = word.mid(colon + 1);
  switch (type.at(0).toLatin1()) {
    case 'I': return {name, Kind::Integer};
    case 'C': return {name, Kind::Text, type.mid(1).toInt()};
    case 'K': return {name, Kind::Code, type.mid(1).toInt()};
    case 'M': return {name, Kind::Money};
    case 'D': return {name, Kind::Date};
    case 'L': return {name, Kind::Logical};
    case 'Q': return {name, Kind::Quantity};
    default: return {name, Kind::Memo};
  }
}

QString sqlType(const Column& c) {
  switch (c.kind) {
    case Kind::Text:
    case Kind::Code: return QStringLiteral("VARCHAR(%1)").arg(c.width);
    case Kind::Date: return QStringLiteral("DATE");
    case Kind::Memo: return QStringLiteral("TEXT");
    default: return QStringLiteral("INTEGER");
  }
}

}  // namespace

const QList<Table>& tables() {
  static const QList<Table> all = [] {
    QList<Table> out;
    for (const Spec& s : kSpecs) {
      Table t{QString::fromLatin1(s.name), {}, QString::fromLatin1(s.index).split(QLatin1Char(' '), Qt::SkipEmptyParts)};
      for (const QString& word : QString::fromLatin1(s.columns).split(QLatin1Char(' '), Qt::SkipEmptyParts))
        t.columns << parseColumn(word);
      out << t;
    }
    return out;
  }();
  return all;
}

const Table& table(const QString& name) {
  for (const Table& t : tables())
    if (t.name == name) return t;
  throw std::invalid_argument("no working table " + name.toStdString());
}

int widthOf(const QString& tableName, const QString& column) {
  for (const Column& c : table(tableName).columns)
    if (c.name == column) return c.kind == Kind::Text ? c.width : 0;
  return 0;
}

QString mkAutopostTables() {
  QStringList statements;
  for (const Table& t : tables()) {
    QStringList defs;
    for (const Column& c : t.columns) defs << QStringLiteral("  %1 %2").arg(Database::quoted(c.name), sqlType(c));
    statements << QStringLiteral("/* Table Type of %1 is SQLite */\nCREATE TABLE %2 (\n%3\n)")
                      .arg(t.name, Database::quoted(t.name), defs.join(QStringLiteral(",\n")));
    if (!t.index.isEmpty()) {
      QStringList cols;
      for (const QString& c : t.index) cols << Database::quoted(c);
      statements << QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                        .arg(Database::quoted(t.name + QStringLiteral("_PRIMARY")), Database::quoted(t.name),
                             cols.join(QStringLiteral(", ")));
    }
  }
  return statements.join(QStringLiteral(";\n")) + QStringLiteral(";\n");
}

void create(Database& db, bool withIndexes) {
  std::optional<Transaction> unit;
  if (!db.inTransaction()) unit.emplace(db);
  for (const QString& statement : mkAutopostTables().split(QStringLiteral(";\n"), Qt::SkipEmptyParts))
    if (withIndexes || !statement.startsWith(QLatin1String("CREATE INDEX"))) db.exec(statement);
  if (unit) unit->commit();
}

void createIndexes(Database& db) {
  for (const QString& statement : mkAutopostTables().split(QStringLiteral(";\n"), Qt::SkipEmptyParts))
    if (statement.startsWith(QLatin1String("CREATE INDEX"))) db.exec(statement);
}

QString EOBWorkingFolder(const QString& indexFolder, qint64 checkID, bool usePrefix, const QString& prefix) {
  QString folder = indexFolder;
  if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  folder += QString::number(checkID);
  if (!usePrefix) return folder;
  bool plain = !prefix.contains(QLatin1Char('/')) && !prefix.contains(QLatin1Char('\\')) && !prefix.contains(QLatin1String(".."));
  for (const QChar c : prefix)
    if (c.unicode() < 0x20 || c.unicode() == 0x7f) plain = false;
  if (!plain)
    throw WorkingFolderError(
        QStringLiteral("The chart prefix \"%1\" cannot be part of a folder name (no '/', '\\', \"..\" or control characters). "
                       "Correct it in the ERA setup.")
            .arg(QString(prefix).replace(QRegularExpression(QStringLiteral("[\\x00-\\x1f\\x7f]")), QStringLiteral("?"))));
  return folder + QLatin1Char('-') + prefix;
}

}  // namespace WorkingTables
