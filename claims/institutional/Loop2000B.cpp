// Subscriber, payer and patient loops of the 837 institutional file: 2010BA,
// 2010BB, the patient information of 2000C and the patient name loop 2010CA.
#include <QCheckBox>

#include "claims/ClaimLoopRules.h"
#include "claims/Tfrm837.h"
#include "claims/institutional/Tfrm837i.h"
#include "claims/x12/ANSI5010Segments.h"
#include "shell/Vorland.h"

using namespace ANSI5010Segments;
using namespace ClaimLoopRules;

namespace {

const QString kWorkersComp = QStringLiteral("Worker's Comp");
// THCIC files carry this number for a subscriber without one.
const QString kUnknownSocial = QStringLiteral("999999999");

QString chartAndCase(const QueryRow& claim) {
  return claim.text("Chart Number") + QStringLiteral(" Case Number: ") + QString::number(claim.integer("Case Number"));
}

}  // namespace

void Tfrm837i::Build2010BA(bool /*diagnostic*/, const QString& relationship) {
  X12.CurrentLoopLabel = QStringLiteral("  LOOP 2010BA ");
  const QueryRow& claim = Ctx.Claim;
  const bool thcic = Options().cbTHCIC->isChecked();
  const QString policy = claim.text("PolicyNumber");
  X12.write(WriteNM1(X12, {.entity = QStringLiteral("IL"),
                           .type = claim.text("insdEntityType"),
                           .name = claim.text("insdLastName"),
                           .first = claim.text("insdFirstName"),
                           .middle = claim.text("insdMiddleName"),
                           .idQualifier = QStringLiteral("MI"),
                           .id = policy}));
  if (Ctx.BillingGroup.text("Type") != kWorkersComp && policy.size() < 2)
    AddError(QStringLiteral("Invalid Policy Number. Chart Number: ") + chartAndCase(claim));

  if (relationship == QLatin1String("Self")) {
    const QString incomplete =
        QStringLiteral("The subscriber must have a complete address. Chart Number: ") + chartAndCase(claim);
    const QString street1 = claim.text("insdStreet1"), street2 = claim.text("insdStreet2");
    if (!(street1.isEmpty() && street2.isEmpty()))
      X12.write(WriteN3(X12, street1, street2));
    else
      AddError(incomplete);
    const QString city = claim.text("insdCity");
    if (!city.isEmpty())
      X12.write(WriteN4(X12, city, claim.text("insdState"), claim.text("insdZipCode"), claim.text("insdCountry")));
    else
      AddError(incomplete);
    // The guide requires the subscriber's birth date with the patient's
    // demographics.
    const QString birth = FormatDateValue(claim.date("insdDateOfBirth"));
    if (birth.isEmpty())
      AddError(QStringLiteral("The subscriber must have a date of birth. Chart Number: ") + chartAndCase(claim));
    X12.write(WriteDMG(X12, birth, claim.text("insdSex").left(1),
                       thcic ? ThcicRaceCode(claim.text("insdRace")) : QString()));
    if (thcic) {
      const QString social = Vorland::AlphaNumOnly(claim.text("pSocial"), false);
      X12.write(WriteREF(X12, QStringLiteral("SY"), social.isEmpty() ? kUnknownSocial : social));
    }
  }

  // The payer's own claim number of an injury claim.
  const QString payerClaimNumber = claim.text("PCClaimNumber");
  if (!payerClaimNumber.isEmpty() && (Ctx.BillingGroup.text("PrimaryClaimsPayerID") == QLatin1String("31059") ||
                                      Ctx.BillingGroup.text("Type") == kWorkersComp))
    X12.write(WriteREF(X12, QStringLiteral("Y4"), payerClaimNumber));
}

void Tfrm837i::Build2010BB(bool /*diagnostic*/, const QString& payerId) {
  X12.CurrentLoopLabel = QStringLiteral("  LOOP 2010BB ");
  const QueryRow& payer = Ctx.Payer;
  X12.write(WriteNM1(X12, {.entity = QStringLiteral("PR"), .type = QStringLiteral("2"), .name = payer.text("Name"),
                           .idQualifier = QStringLiteral("PI"), .id = payerId}));
  X12.write(WriteN3(X12, payer.text("Street 1"), payer.text("Street 2")));
  X12.write(WriteN4(X12, payer.text("City"), payer.text("State"), payer.text("Zip Code"), QString()));
}

void Tfrm837i::Build2000CPat() {
  const QueryRow& claim = Ctx.Claim;
  X12.write(WritePAT(X12, PatientRelationshipCode(ClaimForm::Institutional, claim.text("InsuredRelationship")),
                     FormatDateValue(claim.date("pDateofDeath")), QString(), QString()));
}

void Tfrm837i::Build2010CA() {
  X12.CurrentLoopLabel = QStringLiteral("  LOOP 2010CA ");
  const QueryRow& claim = Ctx.Claim;
  const bool thcic = Options().cbTHCIC->isChecked();
  X12.write(WriteNM1(X12, {.entity = QStringLiteral("QC"),
                           .type = claim.text("pEntityType"),
                           .name = claim.text("pLastName"),
                           .first = claim.text("pFirstName"),
                           .middle = claim.text("pMiddleName")}));
  X12.write(WriteN3(X12, claim.text("pStreet1"), claim.text("pStreet2")));
  X12.write(WriteN4(X12, claim.text("pCity"), claim.text("pState"), claim.text("pZipCode"), claim.text("pCountry")));
  // The guide requires the patient's address and birth date in this loop; a
  // file without them is rejected.
  if ((claim.text("pStreet1").isEmpty() && claim.text("pStreet2").isEmpty()) || claim.text("pCity").isEmpty())
    AddError(QStringLiteral("The patient must have a complete address. Chart Number: ") + chartAndCase(claim));
  const QString birth = FormatDateValue(claim.date("pDateOfBirth"));
  if (birth.isEmpty())
    AddError(QStringLiteral("The patient must have a date of birth. Chart Number: ") + chartAndCase(claim));
  const QString race = claim.text("insdRace");
  X12.write(WriteDMG(X12, birth, claim.text("pSex").left(1), thcic ? ThcicRaceCode(race) : QString()));
  if (thcic && race.isEmpty())
    AddError(QStringLiteral("The patient %1 does not have a valid race specified.").arg(claim.text("Insured")));
}
