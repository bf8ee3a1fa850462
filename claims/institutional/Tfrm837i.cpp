#include "claims/institutional/Tfrm837i.h"

#include <QCheckBox>
#include <QLineEdit>

#include "claims/Tfrm837.h"
#include "claims/x12/ANSI5010Segments.h"
#include "platform/Database.h"
#include "shell/ReceiverSettings.h"
#include "shell/TagSettings.h"

using namespace ANSI5010Segments;

namespace {

const QString kVersion = QStringLiteral("005010X223A2");
const QString kMedicarePartA = QStringLiteral("Medicare Part A");
const QString kMedicaid = QStringLiteral("Medicaid");

QString joinedName(const QStringList& parts) {
  QStringList present;
  for (const QString& p : parts)
    if (!p.isEmpty()) present << p;
  return present.join(u' ');
}

// The charge queries of one claim go through the build's charge index.
QString claimCharges() { return QStringLiteral(" FROM ") + ClaimSelection::ClaimChargesFrom(QStringLiteral("t")); }

// What the institutional claim loop reads of a claim's charges, in one pass:
//   "totalamt", "totalAllowed": the charges (types up to H) the billed policy
//     is responsible for;
//   "Place Of Service": the lowest place of service of the charges the first
//     policy is responsible for (the service facility loop reads it);
//   "FromDate", "ToDate": the statement period, over the services (types up
//     to D) the first policy is responsible for;
//   "FirstDOS", "LastDOS": the first and last dates of service of all
//     charges, for the ICD version.
// A charge without "Date To" ends on its "Date From".
QString claimChargesColumns(const QString& claimType) {
  const QString billed = QStringLiteral("t.\"Transaction Type\" <= 'H' AND t.\"Insurance %1 Responsible\" = 1")
                             .arg(claimType == QLatin1String("S") ? QStringLiteral("2") : QStringLiteral("1"));
  const QString services = QStringLiteral("t.\"Transaction Type\" <= 'D' AND t.\"Insurance 1 Responsible\" = 1");
  return QStringLiteral("SUM(CASE WHEN %1 THEN t.\"Amount\" END) AS \"totalamt\", "
                        "SUM(CASE WHEN %1 THEN t.\"Allowed Amount\" END) AS \"totalAllowed\", "
                        "MIN(CASE WHEN t.\"Transaction Type\" < 'I' AND t.\"Insurance 1 Responsible\" = 1 "
                        "THEN t.\"Place of Service\" END) AS \"Place Of Service\", "
                        "MIN(CASE WHEN %2 THEN t.\"Date From\" END) AS \"FromDate\", "
                        "MAX(CASE WHEN %2 THEN COALESCE(t.\"Date To\", t.\"Date From\") END) AS \"ToDate\", "
                        "MIN(CASE WHEN t.\"Transaction Type\" < 'I' THEN t.\"Date From\" END) AS \"FirstDOS\", "
                        "MAX(CASE WHEN t.\"Transaction Type\" < 'I' THEN COALESCE(t.\"Date To\", t.\"Date From\") END) "
                        "AS \"LastDOS\"")
      .arg(billed, services);
}

const QString kUbfSql =
    QStringLiteral("SELECT * FROM \"MWUBF\" WHERE \"Chart Number\" = :chart AND \"Case Number\" = :case");
// The UB04 rows of the claims, one per claim, for the walk in the claims' order.
const QString kUbfByClaimSql = QStringLiteral(
    "SELECT cu.\"Claim Number\" AS \"Claim Number\", u.* FROM \"MWCLA\" cu JOIN \"MWUBF\" u\n"
    "  ON u.\"Chart Number\" = cu.\"Chart Number\" AND u.\"Case Number\" = cu.\"Case Number\"");

}  // namespace

Tfrm837i::Tfrm837i(QObject* parent) : Claim837Builder(ClaimForm::Institutional, parent) { setObjectName("frm837i"); }

Tfrm837i::~Tfrm837i() = default;

// ---------------------------------------------------------------------------
// Names and numbers

qint64 Tfrm837i::InterchangeControlNumber(const QDateTime& now) {
  return Claim837Builder::InterchangeControlNumber(ClaimForm::Institutional, now);
}

QString Tfrm837i::ClaimFileName(const QString& partner, qint64 ctl, const QDateTime& moment,
                                const QString& receiverFileName, const QString& receiverExtra2) {
  const QString c = QString::number(ctl);
  if (partner == QLatin1String("P2PLINK"))
    return PlainFileNamePart(receiverExtra2) + QStringLiteral("_P_") + moment.toString(QStringLiteral("yyyyMMddHHmmss")) +
           QStringLiteral(".837");
  if (partner == QLatin1String("ZIRMED")) {
    const QString prefix = PlainFileNamePart(receiverFileName);
    return prefix.isEmpty() ? QString(c + QStringLiteral(".CLI")) : QString(prefix + u'_' + c + QStringLiteral(".CLI"));
  }
  return c + QStringLiteral(".837");
}

QString Tfrm837i::ReceiverIdentifier(const QString& partner, const QString& transmissionMode, const QString& extra1,
                                     const QString& interchangeReceiverId) {
  if (partner == QLatin1String("EMDEON")) return interchangeReceiverId;
  if (partner == QLatin1String("TMHP"))
    return QStringLiteral(";Active;Production;").contains(u';' + transmissionMode + u';')
               ? QStringLiteral("617591011C21P")
               : QStringLiteral("617591011C21T");
  return extra1.isEmpty() ? QStringLiteral("ZMIXED") : extra1;
}

QString Tfrm837i::TypeOfBill(const QString& claimType, const QString& primaryBillType,
                             const QString& secondaryBillType, const QString& defaultBillType) {
  if (claimType == QLatin1String("S") && !secondaryBillType.isEmpty()) return secondaryBillType;
  if (!primaryBillType.isEmpty()) return primaryBillType;
  return defaultBillType;
}

QString Tfrm837i::ThcicRaceCode(const QString& race) {
  const qsizetype at = race.isEmpty() ? -1 : QStringLiteral("IABCEP").indexOf(race);
  return at >= 0 && at <= 3 ? QString::number(at + 1) : QStringLiteral("5");
}

// ---------------------------------------------------------------------------
// The institutional form of the shared writer

QString Tfrm837i::version() const { return kVersion; }

QString Tfrm837i::progressText(ClaimSequence sequence) const {
  return QStringLiteral("Institutional ANSI 005010X223A2") +
         (sequence == ClaimSequence::Primary ? QStringLiteral(" Primary ") : QStringLiteral(" Secondary "));
}

QString Tfrm837i::partnerOf(const QString& partnerArgument) const { return partnerArgument; }

QString Tfrm837i::claimFileName(const QString& partnerCode, qint64 controlNumber, const QDateTime& moment,
                                const QString& receiverFileName, const QString& receiverExtra2) const {
  return ClaimFileName(partnerCode, controlNumber, moment, receiverFileName, receiverExtra2);
}

ClaimSelection::StatusRule Tfrm837i::statusRule(const ClaimFilters& filters, ClaimSequence sequence, bool) const {
  ClaimSelection::StatusRule rule;
  rule.form = ClaimForm::Institutional;
  rule.sequence = sequence;
  rule.thcic = Options().cbTHCIC->isChecked();
  rule.batchNumber = filters.BatchNumber;
  return rule;
}

ClaimSelection::Statement Tfrm837i::receiversStatement(bool activeOnly, const QString& activeReceiverCode) const {
  return ClaimSelection::ReceiversSql(ClaimForm::Institutional, activeOnly, activeReceiverCode,
                                      Options().cbTHCIC->isChecked());
}

QString Tfrm837i::bundleCode() const {
  return Ctx.BillingGroup.text("Type") == kMedicarePartA ? medicareBundleCode() : medicaidBundleCode();
}

QString Tfrm837i::medicaidBundleCode() const { return Options().EDTCAIDHCPC->text().trimmed(); }

bool Tfrm837i::bundleMode() const {
  if (Ctx.Sequence != ClaimSequence::Primary) return false;
  const QString type = Ctx.BillingGroup.text("Type");
  return (type == kMedicarePartA && !medicareBundleCode().isEmpty()) ||
         (type == kMedicaid && !medicaidBundleCode().isEmpty());
}

ClaimSelection::Statement Tfrm837i::serviceLinesStatement(const ClaimSelection::StatusRule& rule,
                                                          const ClaimFilters& filters) {
  return ClaimSelection::InstitutionalServiceLinesSql(PracticeDb(), rule, filters, medicareBundleCode(),
                                                      medicaidBundleCode());
}

void Tfrm837i::prepareSelection(const ClaimSelection::StatusRule& rule, const ClaimFilters& filters) {
  RegisterClaimWalk(QStringLiteral("qryClaimTotal"), rule, filters,
                    QStringLiteral("SELECT k.\"Claim Number\" AS \"Claim Number\", ") + claimChargesColumns(Ctx.ClaimType) +
                        claimCharges() + QStringLiteral(" GROUP BY k.\"Claim Number\""));
  RegisterClaimWalk(QStringLiteral("qryUBF"), rule, filters, kUbfByClaimSql);
}

void Tfrm837i::beforeWalk() {
  // The work tables were made anew: their row ids start again.
  providerFieldsRow_ = -1;
  providerFieldsWritten_.clear();
  // The UB04 defaults do not change during a build.
  Ctx.UBDefaults = Query(QStringLiteral("qryUBDefaults"),
                         QStringLiteral("SELECT \"Field\", \"Default\" FROM \"MWDEF\" WHERE \"Table\" = 'MWUBF' AND "
                                        "\"Field\" IN ('Admission_Source', 'Discharge_Status', 'Admission_Type', "
                                        "'Primary_Bill_Type', 'Secondary_Bill_Type')"))
                       .all();
}

// Institutional files carry no authorization or security information, for
// any partner.
void Tfrm837i::fillAuthorization(ISAFields&) const {}

QString Tfrm837i::submitterName() const { return Ctx.Practice.text("Practice Name"); }

QString Tfrm837i::receiverIdentifier() const {
  return ReceiverIdentifier(partnerCode(), Ctx.ActiveReceiver.text("Transmission Mode"),
                            Ctx.ActiveReceiver.text("Extra 1"), Ctx.ActiveReceiver.text("Interchange_ReceiverID"));
}

void Tfrm837i::openClaimRows() {
  const qint64 claimNumber = Ctx.Claim.integer("Claim Number");
  QueryRow row;
  if (TakeClaimWalkRow(QStringLiteral("qryUBF"), claimNumber, row)) {
    // A claim without UB04 data has a row of nulls in the walk.
    Ctx.UBF = row.isNull("Chart Number") ? QueryRow() : row;
  } else {
    Ctx.UBF = Query(QStringLiteral("qryUBF"), kUbfSql)
                  .first({{"chart", Ctx.Claim.text("Chart Number")}, {"case", Ctx.Claim.integer("Case Number")}});
  }
}

void Tfrm837i::fillClaimRow(WorkTables::ClaimRow& row, const QString&) const {
  const QueryRow& claim = Ctx.Claim;
  row.InsuredName = joinedName({claim.text("insdFirstName"), claim.text("insdMiddleName"), claim.text("insdLastName")});
  row.GroupNumber = claim.text("GroupNumber");
  row.PatientsName = joinedName({claim.text("pFirstName"), claim.text("pMiddleName"), claim.text("pLastName")});
}

Claim837Builder::Relationship Tfrm837i::relationship() const {
  Relationship r;
  r.argument = Ctx.Claim.text("InsuredRelationship");
  r.self = r.argument == QLatin1String("Self");
  return r;
}

void Tfrm837i::writeClaimLoop() { Build2300(Ctx.Diagnostic, Ctx.ClaimType); }

void Tfrm837i::writeProviderLoops() {
  const QueryRow& claim = Ctx.Claim;
  Build2310A(Ctx.ClaimType, Ctx.PayerId, Ctx.Diagnostic);
  if (!claim.text("Operating_Provider").isEmpty()) Build2310B();
  const QString placeOfService = Ctx.PlaceOfService.text("Place Of Service");
  if (placeOfService != QLatin1String("11") && placeOfService != QLatin1String("12"))
    Build2310E(Ctx.BillingGroup.text("Facility"), Ctx.Diagnostic);
  if (Options().rgClaimType->itemIndex() == 0 && !claim.text("Referring Provider").isEmpty())
    Build2310F(Ctx.ClaimType, Ctx.Diagnostic);
}

void Tfrm837i::writeServiceLines() {
  const QString billType = Ctx.Sequence == ClaimSequence::Secondary ? Ctx.UBF.text("Secondary_Bill_Type")
                                                                    : Ctx.UBF.text("Primary_Bill_Type");
  int line = 0;
  if (bundleMode()) {
    // The first selected charge stands for the whole claim.
    if (NextLineOfClaim()) {
      Ctx.LineNumber = line = 1;
      BuildLoop2400(Ctx.ClaimType, billType, Ctx.Diagnostic, 1);
    }
  } else {
    while (NextLineOfClaim()) {
      Ctx.LineNumber = ++line;
      BuildLoop2400(Ctx.ClaimType, billType, Ctx.Diagnostic, line);
    }
  }
  if (line == 0)
    AddError(QStringLiteral("Claim %1 has no transactions.").arg(Ctx.Claim.integer("Claim Number")));
}
