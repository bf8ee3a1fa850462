// The claim information loop 2300 of the 837 institutional file: the type of
// bill, CLM, the statement, admission and discharge dates, CL1, the
// attachment, the contract, the references, the THCIC segments, the note and
// the EPSDT referral; the HI segments follow in Loop2300Codes.cpp.
#include <QCheckBox>

#include "claims/ClaimDiagnoses.h"
#include "claims/ClaimLoopRules.h"
#include "claims/Tfrm837.h"
#include "claims/institutional/Tfrm837i.h"
#include "claims/x12/ANSI5010Segments.h"
#include "shell/ReceiverSettings.h"
#include "shell/TagSettings.h"
#include "shell/Vorland.h"

using namespace ANSI5010Segments;
using namespace ClaimLoopRules;

namespace {

// The charges of one claim, for a claim the build's walk does not hold next.
QString claimTotalSql(const QString& claimType) {
  const QString policy = claimType == QLatin1String("S") ? QStringLiteral("2") : QStringLiteral("1");
  return QStringLiteral(
             "SELECT SUM(CASE WHEN t.\"Transaction Type\" <= 'H' AND t.\"Insurance %1 Responsible\" = 1 THEN "
             "t.\"Amount\" END) AS \"totalamt\", "
             "SUM(CASE WHEN t.\"Transaction Type\" <= 'H' AND t.\"Insurance %1 Responsible\" = 1 THEN "
             "t.\"Allowed Amount\" END) AS \"totalAllowed\", "
             "MIN(CASE WHEN t.\"Transaction Type\" < 'I' AND t.\"Insurance 1 Responsible\" = 1 THEN "
             "t.\"Place of Service\" END) AS \"Place Of Service\", "
             "MIN(CASE WHEN t.\"Transaction Type\" <= 'D' AND t.\"Insurance 1 Responsible\" = 1 THEN t.\"Date From\" "
             "END) AS \"FromDate\", "
             "MAX(CASE WHEN t.\"Transaction Type\" <= 'D' AND t.\"Insurance 1 Responsible\" = 1 THEN "
             "COALESCE(t.\"Date To\", t.\"Date From\") END) AS \"ToDate\", "
             "MIN(CASE WHEN t.\"Transaction Type\" < 'I' THEN t.\"Date From\" END) AS \"FirstDOS\", "
             "MAX(CASE WHEN t.\"Transaction Type\" < 'I' THEN COALESCE(t.\"Date To\", t.\"Date From\") END) AS "
             "\"LastDOS\" FROM ") +
         ClaimSelection::ClaimChargesFrom(QStringLiteral("t")) + QStringLiteral(" WHERE k.\"Claim Number\" = :claim");
}

// The last default row of a UB04 field (the walk's order); "" when none.
QString lastDefault(const QList<QueryRow>& defaults, const QString& field) {
  QString value;
  for (const QueryRow& d : defaults)
    if (d.text("Field") == field) value = d.text("Default");
  return value;
}

// The EPSDT referral codes of the guide.
const QString kEpsdtCodes = QStringLiteral(";AV;NU;S2;ST;");

}  // namespace

void Tfrm837i::Build2300(bool diagnostic, const QString& claimType) {
  X12.CurrentLoopLabel = QStringLiteral("  LOOP 2300 ");
  const QueryRow& claim = Ctx.Claim;
  const QueryRow& ubf = Ctx.UBF;
  Tfrm837& options = Options();
  const ReceiverSettings& rs = receiverSettings();
  const qint64 claimNo = claim.integer("Claim Number");
  const QString chart = claim.text("Chart Number");
  const QString caseNo = QString::number(claim.integer("Case Number"));
  const QString claimId = ClaimIdentifier(chart, claimNo);
  const bool inpatient = options.rgClaimType->itemIndex() == 1;
  const QString chartCase = QStringLiteral("Chart Number: %1 Case Number: %2").arg(chart, caseNo);
  auto annotate = [&](const QString& text) {
    if (diagnostic) WriteDiagnosticLine(text);
  };

  // The claim's totals, place of service and dates: the build reads every
  // claim's row at once, in the claims' order; a claim the read does not hold
  // next is read by itself.
  QueryRow totals;
  if (!TakeClaimWalkRow(QStringLiteral("qryClaimTotal"), claimNo, totals))
    totals = Query(QStringLiteral("qryClaimTotal") + claimType, claimTotalSql(claimType)).first({{"claim", claimNo}});
  Ctx.ClaimTotals = totals;
  Ctx.PlaceOfService = totals.isNull("Place Of Service") ? QueryRow() : totals;

  // The type of bill: the default row serves both claim kinds, whether or
  // not the UB04 defaults are used for the other fields.
  const QString typeOfBill = TypeOfBill(claimType, ubf.text("Primary_Bill_Type"), ubf.text("Secondary_Bill_Type"),
                                        lastDefault(Ctx.UBDefaults, QStringLiteral("Primary_Bill_Type")));
  if (typeOfBill.size() != 3)
    AddError(QStringLiteral("Patient %1 Case Number %2 Claim %3 does not have a Type of Bill specified.")
                 .arg(chart, caseNo)
                 .arg(claimNo));
  const QString frequency =
      !claim.text("Frequency_Type").isEmpty() ? claim.text("Frequency_Type") : typeOfBill.mid(2, 1);

  CLMFields clm;
  clm.submitterId = claimId;
  clm.totalCharge = FormatAmount(totals.money("totalamt"), true);
  clm.placeOfService = typeOfBill.left(2);
  clm.frequency = frequency;
  clm.assignment = GetCLM07();
  clm.benefitsAssignment = GetCLM08();
  clm.releaseOfInformation = GetCLM09();
  clm.patientSignatureSource = claim.text("Assignment_Indicator");
  clm.accidentState = claim.text("Accident State").toUpper();
  clm.delayReason = claim.text("Timely_Filing_Indicator");
  X12.write(WriteCLMInstitutional(X12, clm));

  if (inpatient && (frequency == QLatin1String("4") || frequency == QLatin1String("1")) &&
      !ubf.text("Discharge_Hour").isEmpty()) {
    annotate(QStringLiteral("    Discharge Hour"));
    X12.write(WriteDTPTime(X12, QStringLiteral("096"), ubf.text("Discharge_Hour") + QStringLiteral("00")));
  }

  const QDate from = totals.date("FromDate"), to = totals.date("ToDate");
  annotate(QStringLiteral("    Statement Dates"));
  // The statement period is required of every institutional claim.
  if (FormatDateValue(from).isEmpty() || FormatDateValue(to).isEmpty())
    AddError(QStringLiteral("Claim %1 has no statement dates: no service charge of the claim has a date.").arg(claimId));
  X12.write(WriteDTPRange(X12, QStringLiteral("434"), FormatDateValue(from), FormatDateValue(to), true));

  // Admission date and hour.
  annotate(QStringLiteral("    Admission Date/Hour - Medisoft UB04 fields"));
  {
    const QString missing = chartCase + QStringLiteral(" is missing an Admission Date/Hour in the UB04 screen.");
    auto admission = [&](const QDate& date) {
      const QString day = FormatDateValue(date);
      if (day.isEmpty()) return false;
      const QString hour = ubf.text("Admission_Hour");
      X12.write(WriteDTP(X12, QStringLiteral("435"), hour.isEmpty() ? day : day + hour + QStringLiteral("00")));
      return true;
    };
    if (!ubf.isNull("Admission_Date")) {
      // A stored date that cannot be read is no admission date.
      if (!admission(ubf.date("Admission_Date")) && inpatient) AddError(missing);
    } else if (options.cbAdmissionDate->isChecked()) {
      admission(from);
    } else if (inpatient) {
      AddError(missing);
    }
  }

  // Institutional claim code.
  {
    QString type = ubf.text("Admission_Type"), source = ubf.text("Admission_Source"),
            status = ubf.text("Discharge_Status");
    if (options.cbUB04Defaults->isChecked()) {
      for (const QueryRow& d : Ctx.UBDefaults) {
        const QString field = d.text("Field"), value = d.text("Default");
        if (type.isEmpty() && field == QLatin1String("Admission_Type")) type = value;
        if (source.isEmpty() && field == QLatin1String("Admission_Source")) source = value;
        if (status.isEmpty() && field == QLatin1String("Discharge_Status")) status = value;
      }
    }
    if (!(type.isEmpty() && source.isEmpty() && status.isEmpty())) {
      annotate(QStringLiteral("    Institutional Claim Code - Medisoft UB04 fields"));
      X12.write(WriteCL1(X12, type, source, status));
    }
    // The guide requires the admission type of every institutional claim.
    if (type.isEmpty())
      AddError(chartCase + QStringLiteral(" is missing an Admission Type Code in the UB04 screen."));
    if (source.isEmpty()) AddError(chartCase + QStringLiteral(" is missing the Admission Source in the UB04 screen."));
    if (status.isEmpty())
      AddError(chartCase + QStringLiteral(" is missing a Discharge Status Code in the UB04 screen."));
  }

  // Attachment.
  {
    const QString reportType = claim.text("Report Type Code");
    const QString transmission = claim.text("Report Transmission Code");
    const QString control = claim.text("Attachment Control Number");
    if (AttachmentCodesListed(reportType, transmission)) {
      if (AttachmentNeedsControlNumber(transmission, control))
        AddError(AttachmentControlNumberMessage(ClaimForm::Institutional, claimNo));
      annotate(QStringLiteral("    Claim Supplemental Information - Medisoft Case Diagnosis tab EDI Report fields"));
      X12.write(WritePWK(X12, reportType, transmission, control));
    }
  }

  // Contract.
  if (InCodeList(claim.text("Contract Type Code"), QStringLiteral(";01;02;03;04;05;06;09;"))) {
    annotate(QStringLiteral("    Contract Information - Medisoft Contract Information "));
    auto number = [&](const char* column) {
      return claim.isNull(QLatin1String(column)) ? QStringLiteral("0") : claim.money(QLatin1String(column)).toString();
    };
    X12.write(WriteCN1(X12, claim.text("Contract Type Code"), FormatAmount(claim.money("Contract Amount"), true),
                       number("Contract Percent"), claim.text("Contract Code"), number("Terms Discount Percent"),
                       claim.text("Contract Version Identifier")));
  }

  // References, in this order.
  auto ref = [&](const QString& qualifier, const QString& value, const QString& annotation) {
    annotate(annotation);
    X12.write(WriteREF(X12, qualifier, value));
  };
  if (const QString v = claim.text("Service Authorization Exception Code"); !v.isEmpty())
    ref(QStringLiteral("4N"), v,
        QStringLiteral("    Service Authorization Exception - Medisoft Service Authorization Exception Code "));
  if (const QString v = claim.text("Medicaid_Referral_Access_Number"); !v.isEmpty())
    ref(QStringLiteral("9F"), v, QStringLiteral("    Referral Number - Medisoft Referral Access #"));
  if (const PriorAuthorization auth = PriorAuthorizationOf(claim, ClaimSequenceFromText(claimType)); !auth.number.isEmpty())
    ref(QStringLiteral("G1"), auth.number, auth.annotation);
  if (const QString pc = claim.text("PCClaimNumber"); SendsPayerClaimControlNumber(frequency, pc))
    ref(QStringLiteral("F8"), pc, QStringLiteral("    Payer Claim Control Number- Medisoft Case/Policy tab Claim Number "));
  if (const QString v = claim.text("IDE Number"); !v.isEmpty())
    ref(QStringLiteral("LX"), v, QStringLiteral("    Investigational Device Exemption Number - Medisoft IDE Number "));
  {
    ClaimIdentifierInputs id{rs.PartnerCode, rs.SubmitterID, rs.UniquePracticeID, QString(), QString()};
    if (!id.uniquePracticeId.isEmpty() && id.partnerCode == QLatin1String("CAREVU"))
      id.careVuPracticeIdSubmitters = Vorland::CareVuPracticeIDSubmitters();
    if (!id.uniquePracticeId.isEmpty() && id.partnerCode == QLatin1String("AVAILITY"))
      id.availityPracticeIdSubmitters = Vorland::AvailityPracticeIDSubmitters();
    ref(QStringLiteral("D9"), ClaimIdentifierReference(id, claimNo),
        QStringLiteral("    Claim Identifier - Medisoft Claim Number "));
  }
  if (claim.text("Related to Accident") == QLatin1String("Auto") && claim.text("Accident State").size() == 2)
    ref(QStringLiteral("LU"), claim.text("Accident State").toUpper(),
        QStringLiteral("    Auto Accident State - Medisoft Case Condition tab Accident State, Related To = Auto "));
  ref(QStringLiteral("EA"), QString::number(claimNo), QStringLiteral("    Medical Record Number - Medisoft Claim Number "));
  if (const QString demo = claim.text("Demonstration_Code"); InCodeList(demo, QStringLiteral(";39;45;")))
    ref(QStringLiteral("P4"), demo, QStringLiteral("    Demonstration Project Identifier - Medisoft Demo Code "));

  const bool thcic = options.cbTHCIC->isChecked();
  if (thcic) {
    const QString social = claim.text("pSocial");
    X12.write(WriteK3(X12, social.isEmpty() ? QStringLiteral("999999999") : Vorland::AlphaNumOnly(social, false)));
  }

  {
    const QString code = claim.text("Note Reference Code");
    const QString note = claim.text("Claim Note");
    if (InCodeList(code, QString::fromLatin1(InstitutionalNoteCodes)) && !note.isEmpty()) {
      annotate(QStringLiteral("    Claim Note - Medisoft Claim EDI note "));
      X12.write(WriteNTE(X12, code, note));
    }
  }

  if (thcic) {
    const QString ethnicity = claim.text("pEthnicity");
    if (!ethnicity.isEmpty())
      X12.write(WriteNTE(X12, QStringLiteral("UPI"),
                         ethnicity == QLatin1String("H") ? QStringLiteral("1") : QStringLiteral("2")));
    else
      AddError(QStringLiteral("The Chart Number %1 does not have an ethnicity code.").arg(chart));
  }

  if (claim.flag("EPSDT")) {
    annotate(QStringLiteral("    EPSDT Referral - Medisoft Case EPSDT Referral"));
    const QString code1 = claim.text("EPSDT_Code_1"), code2 = claim.text("EPSDT_Code_2"),
                  code3 = claim.text("EPSDT_Code_3");
    // The payer reads the referral codes from the guide's list only.
    for (const QString& code : {code1, code2, code3})
      if (!code.isEmpty() && !InCodeList(code, kEpsdtCodes))
        AddError(QStringLiteral("Claim %1 has the EPSDT referral code %2, which is not one of AV, NU, S2 and ST.")
                     .arg(claimId, code));
    if (const auto c = ClaimDiagnoses::EpsdtReferral(ClaimForm::Institutional, code1, code2, code3))
      X12.write(WriteCRC(X12, c->category, c->indicator, c->conditions));
  }

  writeDiagnosesAndCodes(diagnostic);
}
