// The other payer's name loops of the 837 professional file: the other
// subscriber (2330A), the other payer (2330B) and the other payer's rendering
// provider (2330D). Loop 2320 and the line adjudication 2430 are shared with
// the institutional file (claims/OtherPayerLoops.cpp).
#include "claims/ClaimLoopRules.h"
#include "claims/professional/Tfrm837p.h"
#include "claims/x12/ANSI5010Segments.h"
#include "shell/EdiIdLookups.h"

using namespace ANSI5010Segments;
using namespace ClaimLoopRules;

namespace {

const QString kEdiIdSql = QStringLiteral("SELECT * FROM \"MWEDI_ID\" WHERE \"ID\" = :id");
const QString kRenderingLegacyQualifiers = QStringLiteral(";0B;1G;G2;LU;");
// The payer whose identifier Availity wants beside the other payer's.
const QString kAvailitySecondaryPayer = QStringLiteral("IL621");

QString claimNumber(const QueryRow& claim) { return QString::number(claim.integer(QStringLiteral("Claim Number"))); }

}  // namespace

Claim837Builder::OtherPolicy Tfrm837p::otherPolicy() const {
  const QueryRow& claim = Ctx.Claim;
  OtherPolicy p;
  p.insured = claim.text(Ctx.Sequence == ClaimSequence::Secondary ? "Insured #1" : "Insured #2");
  p.relationship = claim.text("OtherInsuredRelationshipCode");
  p.groupNumber = claim.text("OtherGroupNumber");
  p.policyNumber = claim.text("OtherPolicyNumber");
  return p;
}

void Tfrm837p::Build2330A(const QString&) {
  const QueryRow& claim = Ctx.Claim;
  const QueryRow& person = OpenOtherSubscriber();
  if (!person.exists()) return;
  X12.CurrentLoopLabel = QStringLiteral("  LOOP 2330A  ");
  const QString policy = otherPolicy().policyNumber;
  X12.write(WriteNM1(X12, {.entity = QStringLiteral("IL"),
                           .type = QStringLiteral("1"),
                           .name = person.text(QStringLiteral("Last Name")),
                           .first = person.text(QStringLiteral("First Name")),
                           .middle = person.text(QStringLiteral("Middle Initial")),
                           .idQualifier = QStringLiteral("MI"),
                           .id = policy}));
  X12.write(WriteN3(X12, person.text(QStringLiteral("Street 1")), person.text(QStringLiteral("Street 2"))));
  X12.write(WriteN4(X12, person.text(QStringLiteral("City")), person.text(QStringLiteral("State")).toUpper(),
                    person.text(QStringLiteral("Zip Code")), person.text(QStringLiteral("Country")).toUpper()));
  if (policy.isEmpty())
    AddError(QStringLiteral("Chart Number ") + claim.text(QStringLiteral("Chart Number")) +
             QStringLiteral(" and Case Number ") + QString::number(claim.integer(QStringLiteral("Case Number"))) +
             QStringLiteral(" does not have a policy number."));
  if (!StatePasses(person.text(QStringLiteral("State"))))
    AddError(QStringLiteral("The Other Subscriber has an invalid state. For claim ") + claimNumber(claim));
}

void Tfrm837p::Build2330B(const QString& claimType) {
  const QueryRow& claim = Ctx.Claim;
  const QueryRow& other = Ctx.OtherInsurance;
  // Loop 2320 has reported a carrier that is not there.
  if (!other.exists()) return;
  X12.CurrentLoopLabel = QStringLiteral("  LOOP 2330B  ");
  const bool secondary = claimType != QLatin1String("P");

  QString payerId;
  if (secondary)
    payerId = other.text(QStringLiteral("PrimaryClaimsPayerID"));
  else if (!other.text(QStringLiteral("EMC Extra 1")).isEmpty() &&
           Ctx.BillingGroup.text(QStringLiteral("Type")) == QLatin1String("Medicare"))
    payerId = other.text(QStringLiteral("EMC Extra 1"));
  else
    payerId = other.text(QStringLiteral("SecondaryClaimsPayerID"));
  if (payerId.isEmpty()) payerId = QStringLiteral("99999");

  const QString name = other.text(QStringLiteral("Name"));
  if (name.isEmpty())
    AddError(QStringLiteral("Claim %1: the other payer %2 has no name.").arg(ClaimId(), other.text(QStringLiteral("Code"))));
  X12.write(WriteNM1(X12, {.entity = QStringLiteral("PR"),
                           .type = QStringLiteral("2"),
                           .name = name,
                           .idQualifier = QStringLiteral("PI"),
                           .id = payerId}));
  const QString city = other.text(QStringLiteral("City"));
  const QString state = other.text(QStringLiteral("State"));
  X12.write(WriteN3(X12, other.text(QStringLiteral("Street 1")), other.text(QStringLiteral("Street 2"))));
  X12.write(WriteN4(X12, city, state.toUpper(), other.text(QStringLiteral("Zip Code")), QString()));
  if (!city.isEmpty() && !state.isEmpty() && !InCodeList(state.toUpper(), QString::fromLatin1(ValidStateCodes)))
    AddError(QStringLiteral("The Other Insurance has an invalid state. For claim ") + claimNumber(claim));

  if (partnerCode() == QLatin1String("AVAILITY") && secondary &&
      Ctx.BillingGroup.text(QStringLiteral("SecondaryClaimsPayerID")) == kAvailitySecondaryPayer) {
    const QString extra2 = other.text(QStringLiteral("EMC Extra 2"));
    if (extra2.startsWith(QLatin1String("2U "))) X12.write(WriteREF(X12, QStringLiteral("2U"), extra2.mid(3)));
  }
  if (secondary) {
    const QString payerClaim = claim.text(QStringLiteral("PC Claim Number 1"));
    if (!payerClaim.isEmpty()) X12.write(WriteREF(X12, QStringLiteral("F8"), payerClaim));
  }
}

void Tfrm837p::Build2330D() {
  const QueryRow& group = Ctx.BillingGroup;
  const QueryRow ids =
      Query(QStringLiteral("qryEDI_ID_oth"), kEdiIdSql)
          .first({{QStringLiteral("id"),
                   GetEDI_ID_prv(PracticeDb(), group.text(QStringLiteral("Provider")),
                                 Ctx.Claim.text(QStringLiteral("Insurance Carrier 2")),
                                 Ctx.OtherInsurance.text(QStringLiteral("Insurance Class")),
                                 group.text(QStringLiteral("Facility")))}});
  if (!ids.exists()) return;
  // The loop names no one: it exists only for the other payer's own numbers
  // of the rendering provider.
  QList<LegacyId> sent;
  for (int i = 1; i <= 3; ++i) {
    const LegacyId id{ids.text(QStringLiteral("Legacy %1").arg(i)), ids.text(QStringLiteral("Legacy Qualifier %1").arg(i))};
    if (!id.value.isEmpty() && InCodeList(id.qualifier, kRenderingLegacyQualifiers)) sent << id;
  }
  if (sent.isEmpty()) return;
  X12.CurrentLoopLabel = QStringLiteral("  LOOP 2330D  ");
  X12.write(WriteNM1(X12, {.entity = QStringLiteral("82"), .type = QStringLiteral("1")}));
  for (const LegacyId& id : std::as_const(sent)) X12.write(WriteREF(X12, id.qualifier, id.value));
}

QString Tfrm837p::Build2430(const QString&) { return WriteLineAdjudication(QString()); }
