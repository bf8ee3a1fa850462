/*
 * Fills in the professional side of the shared 837 builder: the base class drives the build and
 * calls these overrides for names, statements, header values and the loops of each claim. The
 * overrides pass data through Ctx, whose rows for receiver, billing group, claim and charge must
 * be current before a method reads them. For a claim, the code here loads extra case data, chooses
 * which provider loops apply and then numbers and writes the service lines. Segments themselves
 * are written by the Build methods, while claim options are read from the live check boxes at the
 * moment of each call.
 */
#include "claims/professional/Tfrm837p.h"

#include <QCheckBox>
#include <QLineEdit>

#include "claims/ClaimElementRules.h"
#include "claims/Tfrm837.h"
#include "claims/x12/ANSI5010Segments.h"
#include "shell/ReceiverSettings.h"

using namespace ANSI5010Segments;

namespace {

// progressText spells the same version out in its own text, so a change here has to be made there
// too.
const QString kVersion = QStringLiteral("005010X222A1");

// Empty parts are dropped before joining, so a missing middle name leaves no double blank: "Ann",
// "", "Lee", "" gives "Ann Lee". If all parts are empty the result is empty.
QString joinedName(const QStringList& parts) {
  QStringList present;
  for (const QString& p : parts)
    if (!p.isEmpty()) present << p;
  return present.join(u' ');
}

}  // namespace

Tfrm837p::Tfrm837p(QObject* parent) : Claim837Builder(ClaimForm::Professional, parent) { setObjectName("frm837p"); }

Tfrm837p::~Tfrm837p() = default;

// ---------------------------------------------------------------------------
// Names and numbers

qint64 Tfrm837p::InterchangeControlNumber(const QDateTime& now) {
  return Claim837Builder::InterchangeControlNumber(ClaimForm::Professional, now);
}

// Partner codes are compared exactly, including case, and a code not named here falls through to
// the control number with ".837".
QString Tfrm837p::ClaimFileName(const QString& partner, qint64 ctl, const QDateTime& moment,
                                const QString& receiverFileName, const QString& receiverExtra2) {
  const QString c = QString::number(ctl);
  if (partner == QLatin1String("ZIRMED")) {
    const QString prefix = PlainFileNamePart(receiverFileName);
    // With the prefix "north" and control number 603203600 the name is "north_603203600.CLP";
    // without a prefix the underscore goes too.
    return prefix.isEmpty() ? QString(c + QStringLiteral(".CLP")) : QString(prefix + u'_' + c + QStringLiteral(".CLP"));
  }
  if (partner == QLatin1String("CAPARIO") || partner == QLatin1String("MDONLINE")) return c + QStringLiteral(".CLM");
  // This is the one name without the control number. It is unique only to the second, so two
  // builds in the same second for one receiver get the same name.
  if (partner == QLatin1String("P2PLINK"))
    return PlainFileNamePart(receiverExtra2) + QStringLiteral("_P_") + moment.toString(QStringLiteral("yyyyMMddHHmmss")) +
           QStringLiteral(".837");
  if (partner == QLatin1String("REALMED")) return c + QStringLiteral(".txt");
  // No separator is put in between: "AB" and 603203600 give "AB603203600.txt".
  if (partner == QLatin1String("JOPARI")) return PlainFileNamePart(receiverExtra2) + c + QStringLiteral(".txt");
  return c + QStringLiteral(".837");
}

// ---------------------------------------------------------------------------
// The professional form of the shared writer

QString Tfrm837p::version() const { return kVersion; }

// Any sequence other than Primary is shown as Secondary.
QString Tfrm837p::progressText(ClaimSequence sequence) const {
  return QStringLiteral("Professional ANSI 005010X222A1") +
         (sequence == ClaimSequence::Primary ? QStringLiteral(" Primary") : QStringLiteral(" Secondary"));
}

// The professional build names its file for the receiver's partner, whatever
// the caller passes.
QString Tfrm837p::partnerOf(const QString&) const { return receiverSettings().PartnerCode; }

QString Tfrm837p::claimFileName(const QString& partnerCode, qint64 controlNumber, const QDateTime& moment,
                                const QString& receiverFileName, const QString& receiverExtra2) const {
  return ClaimFileName(partnerCode, controlNumber, moment, receiverFileName, receiverExtra2);
}

// Only the batch number is taken from the filters here; the statement builders receive the filters
// separately, next to this rule.
ClaimSelection::StatusRule Tfrm837p::statusRule(const ClaimFilters& filters, ClaimSequence sequence,
                                                bool ignoreClaimStatus) const {
  ClaimSelection::StatusRule rule;
  rule.form = ClaimForm::Professional;
  rule.sequence = sequence;
  rule.ignoreClaimStatus = ignoreClaimStatus;
  rule.batchNumber = filters.BatchNumber;
  return rule;
}

ClaimSelection::Statement Tfrm837p::receiversStatement(bool activeOnly, const QString& activeReceiverCode) const {
  return ClaimSelection::ReceiversSql(ClaimForm::Professional, activeOnly, activeReceiverCode, false);
}

ClaimSelection::Statement Tfrm837p::serviceLinesStatement(const ClaimSelection::StatusRule& rule,
                                                          const ClaimFilters& filters) {
  return ClaimSelection::ServiceLinesSql(PracticeDb(), rule, filters, medicareBundleCode());
}

void Tfrm837p::prepareSelection(const ClaimSelection::StatusRule& rule, const ClaimFilters& filters) {
  // The totals read the claim charges table alone.
  if (auto totals = ClaimTotalsByClaim(PracticeDb(), Ctx.ClaimType))
    RegisterClaimRows(QStringLiteral("qryClaimTotal"), std::move(*totals));
  else
    RegisterClaimWalk(QStringLiteral("qryClaimTotal"), rule, filters, ClaimTotalsByClaimSql(Ctx.ClaimType), true);
}

void Tfrm837p::beforeWalk() {}

// For other partners the two fields keep what the caller put in them.
void Tfrm837p::fillAuthorization(ISAFields& isa) const {
  if (partnerCode() == QLatin1String("CAPARIO")) {
    const ReceiverSettings& rs = receiverSettings();
    isa.authorization = rs.SubmitterID;
    isa.security = rs.SubmitterPassword;
  }
}

// The statements are split at newlines so that each line of SQL becomes its own log entry. Unlike
// the two echoes below, this one does not look at IncludeQueries itself.
void Tfrm837p::echoSelection() {
  // The selection goes to the output log, never into a file that could be sent.
  for (const QString& line : receiversSelection().sql.split(u'\n')) Echo(line);
  Echo(prog);
  Echo(prog2);
  for (const QString& line : groupsSelection().sql.split(u'\n')) Echo(line);
  for (const QString& line : claimsSelection().sql.split(u'\n')) Echo(line);
}

void Tfrm837p::echoReceiver() {
  if (IncludeQueries) Echo(QStringLiteral("receiver: ") + Ctx.Receiver.text("Code"));
}

void Tfrm837p::echoBillingGroup() {
  if (!IncludeQueries) return;
  const QueryRow& group = Ctx.BillingGroup;
  Echo(QStringLiteral("carrier: ") + group.text("InsuranceCarrier"));
  Echo(QStringLiteral("provider: ") + group.text("Provider"));
  Echo(QStringLiteral("facility: ") + group.text("Facility"));
  Echo(QString());
}

// The receiver's comment replaces the practice name only when the option is on and the comment has
// text, so ticking the box alone cannot blank the submitter.
QString Tfrm837p::submitterName() const {
  const QString comment = Ctx.Receiver.text("Comment");
  if (Options().cbCustom1000A->isChecked() && !comment.isEmpty()) return comment;
  return Ctx.Practice.text("Practice Name");
}

// "Extra 2" overrides the interchange ID once it has two characters; a single character such as
// "Z" is ignored.
QString Tfrm837p::receiverIdentifier() const {
  const QString extra2 = Ctx.ActiveReceiver.text("Extra 2");
  return extra2.size() >= 2 ? extra2 : Ctx.ActiveReceiver.text("Interchange_ReceiverID");
}

void Tfrm837p::afterBillingGroup() { X12.CurrentLoopLabel = QStringLiteral("  LOOP 2010AA "); }

// writeProviderLoops reads the ambulance flag from this row, so this has to run before it for each
// claim. The query is spared when neither option is on.
void Tfrm837p::openClaimRows() {
  if (Options().cbAmbulance->isChecked() || Options().cbAnesthesiaRelated->isChecked())
    Ctx.CustomData = Query(QStringLiteral("qryCustomData"),
                           QStringLiteral("SELECT * FROM \"MWCCD\" WHERE \"Case Number\" = :cas"))
                         .first({{"cas", Ctx.Claim.integer("Case Number")}});
}

void Tfrm837p::fillClaimRow(WorkTables::ClaimRow& row, const QString& sbr03) const {
  const QueryRow& claim = Ctx.Claim;
  row.InsuredName = joinedName({claim.text("insdFirstName"), claim.text("insdMiddleName"), claim.text("insdLastName"),
                                claim.text("insdSuffix")});
  row.GroupNumber = sbr03;
  row.PatientsName =
      joinedName({claim.text("pFirstName"), claim.text("pMiddleName"), claim.text("pLastName"), claim.text("pSuffix")});
}

// Relationship code 18 is the X12 code for self. An empty code is not taken as self.
Claim837Builder::Relationship Tfrm837p::relationship() const {
  Relationship r;
  r.argument = Ctx.Claim.text("InsuredRelationshipCode");
  r.self = r.argument == QLatin1String("18");
  r.workersCompPatient = true;
  r.deathOnSubscriber = true;
  return r;
}

void Tfrm837p::writeClaimLoop() { Build2300(Ctx.Diagnostic, Ctx.ClaimType, Ctx.PayerId); }

// The calls follow the order of the loops in the claim, 2310A to 2310F, and each one writes as it
// runs, so moving a call moves its segments in the file.
void Tfrm837p::writeProviderLoops() {
  Tfrm837& options = Options();
  const QueryRow& claim = Ctx.Claim;
  const QueryRow& group = Ctx.BillingGroup;
  if (!claim.text("Referring Provider").isEmpty()) Build2310A(Ctx.Diagnostic);
  // Claim type 2 asks for loop 2310B, with one exception: an EPSDT claim to payer 86916 goes
  // without it, while an EPSDT claim to another payer keeps it.
  if (Ctx.EdiIdProvider.integer("Provider Claim Type") == 2 &&
      !(claim.flag("EPSDT") && Ctx.PayerId == QLatin1String("86916")))
    Build2310B(Ctx.PayerId, Ctx.Diagnostic);
  // Place of service 12 is the patient's home and needs the loop even without a facility, so
  // Build2310C can receive an empty facility code.
  if (!group.text("Facility").isEmpty() || Ctx.PlaceOfService.text("Place Of Service") == QLatin1String("12"))
    Build2310C(group.text("Facility"), Ctx.Diagnostic);
  if (!claim.text("Supervising Provider").isEmpty())
    Build2310D(claim.text("Supervising_Provider_Type"), claim.text("Supervising Provider"), Ctx.Diagnostic);
  // The option and the case's own flag must both be set. Loop 2310F then depends on the claim's
  // facility, whereas 2310C above used the billing group's.
  if (options.cbAmbulance->isChecked() && Ctx.CustomData.flag("AmbulanceClaim")) {
    Build2310E();
    if (!claim.text("Facility").isEmpty()) Build2310F();
  }
}

// Loop 2330D is left out only when the provider's NPI has ten characters and the other insurance
// is not Medicaid.
void Tfrm837p::writeOtherPayerProvider() {
  if (Ctx.EdiIdProvider.text("NPI").size() != 10 || Ctx.OtherInsurance.text("Type") == QLatin1String("Medicaid"))
    Build2330D();
}

void Tfrm837p::writeServiceLines() {
  // The lines come in the claims' order, so this claim's are next.
  int line = 0;
  while (NextLineOfClaim()) {
    // Numbering starts at 1 for each claim, and Ctx.LineNumber is set before the call so that the
    // loop builders see the same number as the argument.
    Ctx.LineNumber = ++line;
    BuildLoop2400(Ctx.ClaimType, line, Ctx.Diagnostic);
  }
  // A claim without lines is reported only here, after the walk has found none.
  if (line == 0)
    AddError(QStringLiteral("Claim %1 has no transactions.").arg(Ctx.Claim.integer("Claim Number")));
}

// This and the two rules below hand values from the current rows to ClaimElementRules, so the
// physician and claim rows must be loaded first.
QString Tfrm837p::GetCLM06() const { return ClaimElementRules::GetCLM06(Ctx.Physician.flag("Signature On File")); }

QString Tfrm837p::GetCLM11() const {
  return ClaimElementRules::GetCLM11(Ctx.Claim.text("Related to Accident"), Ctx.Claim.flag("Related To Employment"));
}

QString Tfrm837p::GetCLM12() const { return ClaimElementRules::GetCLM12(Ctx.Claim.text("Special Program Code")); }
