// Subscriber, payer and patient loops of the 837 professional file: 2010BA,
// 2010BB, the patient information of 2000C and the patient name loop 2010CA.
#include <QCheckBox>

#include "claims/x12/ANSI5010Segments.h"
#include "claims/ClaimLoopRules.h"
#include "claims/Tfrm837.h"
#include "claims/professional/Tfrm837p.h"
#include "shell/ReceiverSettings.h"

using namespace ANSI5010Segments;
using namespace ClaimLoopRules;

namespace {

const QString kWorkersComp = QStringLiteral("Worker's Comp");
const QString kSelf = QStringLiteral("18");

// " Case Number: " and the case: the end of every message that names a
// claim's chart.
QString chartAndCase(const QueryRow& claim) {
  return claim.text(QStringLiteral("Chart Number")) + QStringLiteral(" Case Number: ") +
         QString::number(claim.integer(QStringLiteral("Case Number")));
}

QString claimNumber(const QueryRow& claim) { return QString::number(claim.integer(QStringLiteral("Claim Number"))); }

}  // namespace

void Tfrm837p::Build2010BA(bool /*diagnostic*/, const QString& relationshipCode) {
  X12.CurrentLoopLabel = QStringLiteral("  LOOP 2010BA ");
  const QueryRow& claim = Ctx.Claim;
  const QString type = Ctx.BillingGroup.text(QStringLiteral("Type"));
  const QString partner = receiverSettings().PartnerCode;
  const QString policy = claim.text(QStringLiteral("PolicyNumber"));
  const QString employer = claim.text(QStringLiteral("Employer"));

  // A workers' compensation claim is insured through the patient's employer.
  if (type == kWorkersComp && Options().cbEmpWC->isChecked() && !employer.isEmpty()) {
    const QueryRow emp =
        Query(QStringLiteral("qryEmployer"), QStringLiteral("SELECT * FROM \"MWADD\" WHERE \"Code\" = :cod"))
            .first({{QStringLiteral("cod"), employer}});
    X12.write(WriteNM1(X12, {.entity = QStringLiteral("IL"), .type = QStringLiteral("2"),
                             .name = emp.text(QStringLiteral("Name")), .idQualifier = QStringLiteral("MI"),
                             .id = policy}));
    // Only these clearinghouses take the employer's address.
    if (partner == QLatin1String("P2PLINK") || partner == QLatin1String("REALMED") ||
        partner == QLatin1String("ZIRMED")) {
      const QString incomplete =
          QStringLiteral("The employer must have a complete address. Chart Number: ") + chartAndCase(claim);
      const QString street1 = emp.text(QStringLiteral("Street 1")), street2 = emp.text(QStringLiteral("Street 2"));
      if (!QString(street1 + street2).isEmpty())
        X12.write(WriteN3(X12, street1, street2));
      else
        AddError(incomplete);
      const QString city = emp.text(QStringLiteral("City")), zip = emp.text(QStringLiteral("Zip Code"));
      if (!city.isEmpty()) {
        if (ZipIsFiveOrNine(zip))
          X12.write(WriteN4(X12, city, emp.text(QStringLiteral("State")), zip, QString()));
        else
          AddError(QStringLiteral("The employer must have a 5 or 9 digit zip code. Chart Number: ") +
                   chartAndCase(claim));
      } else {
        AddError(incomplete);
      }
      if (!StatePasses(emp.text(QStringLiteral("State"))))
        AddError(QStringLiteral("The Employer has an invalid state. For claim ") + claimNumber(claim));
    }
    return;
  }

  const QString entityType = claim.text(QStringLiteral("insdEntityType"));
  X12.write(WriteNM1(X12, {.entity = QStringLiteral("IL"),
                           .type = entityType,
                           .name = claim.text(QStringLiteral("insdLastName")),
                           .first = claim.text(QStringLiteral("insdFirstName")),
                           .middle = claim.text(QStringLiteral("insdMiddleName")),
                           .idQualifier = QStringLiteral("MI"),
                           .id = policy,
                           .suffix = claim.text(QStringLiteral("insdSuffix"))}));
  if (type != kWorkersComp && policy.size() < 2 && entityType == QLatin1String("1"))
    AddError(QStringLiteral("Invalid Policy Number. Chart Number: ") + chartAndCase(claim));

  // The subscriber's address and demographics go with the subscriber who is
  // the patient; P2PLINK wants them for every subscriber.
  if (relationshipCode == kSelf || partner == QLatin1String("P2PLINK")) {
    const QString incomplete =
        QStringLiteral("The subscriber must have a complete address. Chart Number: ") + chartAndCase(claim);
    const QString street1 = claim.text(QStringLiteral("insdStreet1")), street2 = claim.text(QStringLiteral("insdStreet2"));
    if (!QString(street1 + street2).isEmpty())
      X12.write(WriteN3(X12, street1, street2));
    else
      AddError(incomplete);
    const QString city = claim.text(QStringLiteral("insdCity")), zip = claim.text(QStringLiteral("insdZipCode"));
    if (!city.isEmpty()) {
      if (ZipIsFiveOrNine(zip))
        X12.write(WriteN4(X12, city, claim.text(QStringLiteral("insdState")), zip,
                          claim.text(QStringLiteral("insdCountry"))));
      else
        AddError(QStringLiteral("The subscriber must have a 5 or 9 digit zip code. Chart Number: ") +
                 chartAndCase(claim));
    } else {
      AddError(incomplete);
    }
    if (!StatePasses(claim.text(QStringLiteral("insdState"))))
      AddError(QStringLiteral("The subscriber has an invalid state. For claim ") + claimNumber(claim));
    const QString sex = claim.text(QStringLiteral("insdSex"));
    if (sex.isEmpty())
      AddError(QStringLiteral("The subscriber must have a gender. Chart Number: ") + chartAndCase(claim));
    else
      X12.write(WriteDMG(X12, FormatDateValue(claim.date(QStringLiteral("insdDateOfBirth"))), sex.left(1), QString()));
  }

  // The payer's own claim number of a subscriber's injury claim.
  const QString payerClaimNumber = claim.text(QStringLiteral("PCClaimNumber"));
  if (relationshipCode == kSelf && !payerClaimNumber.isEmpty() &&
      (Ctx.BillingGroup.text(QStringLiteral("PrimaryClaimsPayerID")) == QLatin1String("31059") ||
       type == kWorkersComp))
    X12.write(WriteREF(X12, QStringLiteral("Y4"), payerClaimNumber));
}

void Tfrm837p::Build2010BB(bool /*diagnostic*/, const QString& payerId) {
  X12.CurrentLoopLabel = QStringLiteral("  LOOP 2010BB ");
  const QueryRow& payer = Ctx.Payer;
  const QString partner = receiverSettings().PartnerCode;
  X12.write(WriteNM1(X12, {.entity = QStringLiteral("PR"), .type = QStringLiteral("2"),
                           .name = payer.text(QStringLiteral("Name")), .idQualifier = QStringLiteral("PI"),
                           .id = payerId}));
  X12.write(WriteN3(X12, payer.text(QStringLiteral("Street 1")), payer.text(QStringLiteral("Street 2"))));
  const QString city = payer.text(QStringLiteral("City")), state = payer.text(QStringLiteral("State"));
  X12.write(WriteN4(X12, city, state, payer.text(QStringLiteral("Zip Code")), QString()));
  if (!city.isEmpty() && !state.isEmpty() && !StatePasses(state))
    AddError(QStringLiteral("The Insurance has an invalid state. For claim ") + claimNumber(Ctx.Claim));

  if (partner == QLatin1String("AVAILITY") && payer.text(QStringLiteral("EMC Extra 2")) == QLatin1String("FY FPPN22"))
    X12.write(WriteREF(X12, QStringLiteral("FY"), QStringLiteral("FPPN22")));
  const QString receiverExtra2 = Ctx.ActiveReceiver.text(QStringLiteral("Extra 2"));
  if (partner == QLatin1String("P2PLINK") && !receiverExtra2.isEmpty())
    X12.write(WriteREF(X12, QStringLiteral("LU"), receiverExtra2));

  // The billing provider's ids that this payer knows it by.
  const bool billsAsGroup = Ctx.EdiIdProvider.integer(QStringLiteral("Provider Claim Type")) == 2;
  const QueryRow& ids = billsAsGroup ? Ctx.EdiIdPractice : Ctx.EdiIdProvider;
  X12.write(WriteLegacyREFs(X12, LegacyIds(ids), QString::fromLatin1(kPayerLegacyQualifiers)));
}

void Tfrm837p::Build2000CPat() {
  const QueryRow& claim = Ctx.Claim;
  const QString relationship =
      PatientRelationshipCode(ClaimForm::Professional, claim.text(QStringLiteral("InsuredRelationshipCode")));
  X12.write(WritePAT(X12, relationship, FormatDateValue(claim.date(QStringLiteral("pDateofDeath"))), QString(),
                     QString()));
}

void Tfrm837p::Build2010CA() {
  X12.CurrentLoopLabel = QStringLiteral("  LOOP 2010CA ");
  const QueryRow& claim = Ctx.Claim;
  // The suffix goes to the writer, which drops it: the patient has no id here.
  X12.write(WriteNM1(X12, {.entity = QStringLiteral("QC"),
                           .type = claim.text(QStringLiteral("pEntityType")),
                           .name = claim.text(QStringLiteral("pLastName")),
                           .first = claim.text(QStringLiteral("pFirstName")),
                           .middle = claim.text(QStringLiteral("pMiddleName")),
                           .suffix = claim.text(QStringLiteral("pSuffix"))}));
  const QString incomplete =
      QStringLiteral("The patient must have a complete address. Chart Number: ") + chartAndCase(claim);
  const QString street1 = claim.text(QStringLiteral("pStreet1")), street2 = claim.text(QStringLiteral("pStreet2"));
  X12.write(WriteN3(X12, street1, street2));
  if (QString(street1 + street2).isEmpty()) AddError(incomplete);
  const QString city = claim.text(QStringLiteral("pCity")), state = claim.text(QStringLiteral("pState")),
                zip = claim.text(QStringLiteral("pZipCode"));
  X12.write(WriteN4(X12, city, state, zip, claim.text(QStringLiteral("pCountry"))));
  if (!StatePasses(state)) AddError(QStringLiteral("The Patient has an invalid state. For claim ") + claimNumber(claim));
  if (!ZipIsFiveOrNine(zip))
    AddError(QStringLiteral("The patient must have a 5 or 9 digit zip code. Chart Number: ") + chartAndCase(claim));
  if (city.isEmpty()) AddError(incomplete);
  const QString sex = claim.text(QStringLiteral("pSex"));
  if (sex.isEmpty())
    AddError(QStringLiteral("The patient must have a gender. Chart Number: ") + chartAndCase(claim));
  else
    X12.write(WriteDMG(X12, FormatDateValue(claim.date(QStringLiteral("pDateOfBirth"))), sex.left(1), QString()));

  if (Ctx.BillingGroup.text(QStringLiteral("Type")) == kWorkersComp) {
    const QString payerClaimNumber = claim.text(QStringLiteral("PCClaimNumber"));
    if (!payerClaimNumber.isEmpty()) X12.write(WriteREF(X12, QStringLiteral("Y4"), payerClaimNumber));
    const QString ssn = IdentifierDigits(claim.text(QStringLiteral("pSocial")));
    if (ssn.size() == 9) X12.write(WriteREF(X12, QStringLiteral("SY"), ssn));
  }
}
