// The other payer's name loops of the 837 institutional file: the other
// subscriber (2330A) and the other payer (2330B). Loop 2320 and the line
// adjudication 2430 are shared with the professional file
// (claims/OtherPayerLoops.cpp).
#include "claims/institutional/Tfrm837i.h"
#include "claims/x12/ANSI5010Segments.h"
#include "shell/Vorland.h"

using namespace ANSI5010Segments;

Claim837Builder::OtherPolicy Tfrm837i::otherPolicy() const {
  const QueryRow& claim = Ctx.Claim;
  const QString n = Ctx.Sequence == ClaimSequence::Secondary ? QStringLiteral("1") : QStringLiteral("2");
  OtherPolicy p;
  p.insured = claim.text(QStringLiteral("Insured #") + n);
  p.relationship = claim.text(QStringLiteral("Insured Relationship #") + n);
  p.groupNumber = claim.text(QStringLiteral("Group Number #") + n);
  p.policyNumber = claim.text(QStringLiteral("Policy Number #") + n);
  return p;
}

void Tfrm837i::Build2330A(const QString&) {
  const QueryRow& claim = Ctx.Claim;
  const QueryRow& person = OpenOtherSubscriber();
  if (!person.exists()) return;
  X12.CurrentLoopLabel = QStringLiteral("  LOOP 2330A  ");
  const QString policy = otherPolicy().policyNumber;
  X12.write(WriteNM1(X12, {.entity = QStringLiteral("IL"),
                           .type = QStringLiteral("1"),
                           .name = person.text("Last Name"),
                           .first = person.text("First Name"),
                           .middle = person.text("Middle Initial"),
                           .idQualifier = QStringLiteral("MI"),
                           .id = policy}));
  X12.write(WriteN3(X12, person.text("Street 1"), person.text("Street 2")));
  X12.write(WriteN4(X12, person.text("City"), person.text("State").toUpper(), person.text("Zip Code"),
                    person.text("Country").toUpper()));
  const QString social = Vorland::AlphaNumOnly(person.text("Social Security Number"), false);
  if (!social.isEmpty()) X12.write(WriteREF(X12, QStringLiteral("SY"), social));
  // The other subscriber's identifier is required in this loop.
  if (policy.isEmpty())
    AddError(QStringLiteral("Chart Number ") + claim.text("Chart Number") + QStringLiteral(" and Case Number ") +
             QString::number(claim.integer("Case Number")) + QStringLiteral(" does not have a policy number."));
}

void Tfrm837i::Build2330B(const QString&) {
  const QueryRow& claim = Ctx.Claim;
  const QueryRow& other = Ctx.OtherInsurance;
  // Loop 2320 has reported a carrier that is not there.
  if (!other.exists()) return;
  X12.CurrentLoopLabel = QStringLiteral("  LOOP 2330B  ");
  const QString payerId =
      other.text("PrimaryClaimsPayerID").isEmpty() ? QStringLiteral("99999") : other.text("PrimaryClaimsPayerID");
  const QString name = other.text("Name");
  if (name.isEmpty()) AddError(QStringLiteral("Claim %1: the other payer %2 has no name.").arg(ClaimId(), other.text("Code")));
  X12.write(WriteNM1(X12, {.entity = QStringLiteral("PR"),
                           .type = QStringLiteral("2"),
                           .name = name,
                           .idQualifier = QStringLiteral("PI"),
                           .id = payerId}));
  X12.write(WriteN3(X12, other.text("Street 1"), other.text("Street 2")));
  X12.write(WriteN4(X12, other.text("City"), other.text("State").toUpper(), other.text("Zip Code"), QString()));
  const QString payerClaim = claim.text("PCClaimNumber");
  if (!payerClaim.isEmpty()) X12.write(WriteREF(X12, QStringLiteral("2U"), payerClaim));
}

void Tfrm837i::Build2430(const QString& revenueCode) { WriteLineAdjudication(revenueCode); }
