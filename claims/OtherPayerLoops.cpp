// The other payer's loops that both 837 forms write alike: loop 2320 (the
// other subscriber's SBR, the amount the first payer paid, OI and MOA), the
// other subscriber's patient row and name of loop 2330A, and the line
// adjudication loop 2430 of a secondary claim. Each form adds its own 2330A
// and 2330B details (professional/Loop2320.cpp, institutional/Loop2320.cpp).
#include <QList>
#include <array>

#include "claims/Claim837Builder.h"
#include "claims/ClaimElementRules.h"
#include "claims/x12/ANSI5010Segments.h"
#include "platform/Database.h"
#include "shell/PrimaryPayments.h"

using namespace ANSI5010Segments;

namespace {

const QString kOtherInsuranceSql = QStringLiteral("SELECT * FROM \"MWINS\" WHERE \"Code\" = :cod");
const QString kOtherSubscriberSql = QStringLiteral("SELECT * FROM \"MWPAT\" WHERE \"Chart Number\" = :chart");
// The first payer's adjustment groups of a charge, in the order they were
// recorded.
const QString kAdjustmentRowsSql = QStringLiteral(
    "SELECT * FROM \"MWERT\" WHERE \"Entry Number\" = :ent AND \"Chart Number\" = :chart AND \"Claim Number\" = :claim "
    "ORDER BY \"Unique ID\"");

// The adjustment group codes the guide allows in a line's CAS.
const QString kAdjustmentGroups = QStringLiteral(";CO;CR;OA;PI;PR;");
// A line adjudication carries at most five CAS segments.
constexpr int kMaxAdjustmentGroups = 5;

// A whole number of units, halves to the even one (2.5 gives 2, 3.5 gives 4).
QString wholeUnits(Quantity units) {
  const qint64 raw = units.raw();
  const qint64 scale = Quantity::fromInt(1).raw();
  const qint64 magnitude = raw < 0 ? -raw : raw;
  qint64 whole = magnitude / scale;
  const qint64 rest = magnitude % scale;
  if (rest * 2 > scale || (rest * 2 == scale && whole % 2 == 1)) ++whole;
  return QString::number(raw < 0 ? -whole : whole);
}

// The procedure code of a charge in a payer's code set, as the line sends it.
QString procedureCodeInSet(const QueryRow& charge, const QString& codeSet) {
  QString column = QStringLiteral("Code 1");
  if (codeSet == QLatin1String("2"))
    column = QStringLiteral("Code 2");
  else if (codeSet == QLatin1String("3"))
    column = QStringLiteral("Code 3");
  return charge.text(column).left(5).toUpper();
}

}  // namespace

PrimaryPayments& Claim837Builder::Payments() {
  if (!payments_) payments_ = std::make_unique<PrimaryPayments>(PracticeDb());
  return *payments_;
}

// ---------------------------------------------------------------------------
// Loop 2320

void Claim837Builder::Build2320(const QString& claimType) {
  const QueryRow& claim = Ctx.Claim;
  const bool secondary = claimType == QLatin1String("S");
  X12.CurrentLoopLabel = QStringLiteral("  LOOP 2320  ");
  const QString code = claim.text(secondary ? "Insurance Carrier 1" : "Insurance Carrier 2");
  Ctx.OtherInsurance = Query(QStringLiteral("qryOtherInsurance"), kOtherInsuranceSql).first({{"cod", code}});
  // Without the carrier's row there is no other payer to name in 2330B, and
  // a claim that names none is rejected.
  if (!Ctx.OtherInsurance.exists()) {
    AddError(QStringLiteral("Claim %1: the other payer \"%2\" is not an insurance carrier of the practice, so the "
                            "other payer's loops cannot be written.")
                 .arg(ClaimId(), code));
    return;
  }

  X12.write(BuildSBR2(claimType));
  if (secondary) {
    // The practice stores payments as negative amounts; the guide wants what
    // was paid.
    const Money paid = !claim.isNull("Payer Amount Paid")
                           ? claim.money("Payer Amount Paid").abs()
                           : Payments().qryPaytotal(claim.integer("Claim Number")).abs();
    Ctx.OtherPayerPaid = paid;
    X12.write(WriteAMT(X12, QStringLiteral("D"), paid));
  }
  X12.write(BuildOI());
  if (secondary)
    X12.write(WriteMOA(X12, claim.money("Reimbursement Rate"), claim.money("HCPCS Payable"),
                       {claim.text("Remark Code 1"), claim.text("Remark Code 2"), claim.text("Remark Code 3"),
                        claim.text("Remark Code 4"), claim.text("Remark Code 5")},
                       claim.money("ESRD Paid"), claim.money("Professional Component Billed")));
}

QString Claim837Builder::BuildSBR2(const QString& claimType) {
  const bool secondary = claimType == QLatin1String("S");
  const OtherPolicy policy = otherPolicy();
  // The institutional guide carries the Medicare secondary payer type here,
  // in the loop of the payer that pays before Medicare.
  const QString sbr05 = form() == ClaimForm::Institutional && secondary &&
                                Ctx.BillingGroup.text("Type") == QLatin1String("Medicare")
                            ? GetSBR05()
                            : QString();
  return WriteSBR(X12, secondary ? QStringLiteral("P") : QStringLiteral("S"),
                  ClaimElementRules::GetOtherPayerSBR02(policy.relationship, form()),
                  ClaimElementRules::GetOtherPayerSBR03(policy.groupNumber), Ctx.OtherInsurance.text("Plan Name"),
                  sbr05, ClaimElementRules::GetOtherPayerSBR09(Ctx.OtherInsurance.text("Type"), form()));
}

QString Claim837Builder::BuildOI() {
  const bool signature = Ctx.Claim.flag("pSignatureOnFile");
  return WriteOI(X12, signature ? QStringLiteral("Y") : QStringLiteral("N"), QString(),
                 signature ? QStringLiteral("Y") : QStringLiteral("I"));
}

// ---------------------------------------------------------------------------
// Loop 2330A

const QueryRow& Claim837Builder::OpenOtherSubscriber() {
  const OtherPolicy policy = otherPolicy();
  QString chart = policy.insured;
  if (chart.isEmpty() || chart == Ctx.Claim.text("pChartNumber")) chart = Ctx.Claim.text("Chart Number");
  Ctx.OtherSubscriber = Query(QStringLiteral("qryOtherSubscriber"), kOtherSubscriberSql).first({{"chart", chart}});
  // Loop 2330A is required in every 2320.
  if (!Ctx.OtherSubscriber.exists())
    AddError(QStringLiteral("Claim %1: the other subscriber %2 is not a patient of the practice, so the other "
                            "subscriber's loop cannot be written.")
                 .arg(ClaimId(), chart));
  else if (Ctx.OtherSubscriber.text("Last Name").isEmpty())
    AddError(QStringLiteral("Claim %1: the other subscriber %2 has no last name.").arg(ClaimId(), chart));
  return Ctx.OtherSubscriber;
}

// ---------------------------------------------------------------------------
// Loop 2430

QString Claim837Builder::WriteLineAdjudication(const QString& productId) {
  const QueryRow& charge = Ctx.Charge;
  const QueryRow& claim = Ctx.Claim;
  const QueryRow& other = Ctx.OtherInsurance;
  const qint64 entry = charge.integer("Entry Number");
  const QString chart = charge.text("Chart Number");
  const qint64 claimNumber = claim.integer("Claim Number");
  X12.CurrentLoopLabel = QStringLiteral("  LOOP 2430  ");

  const PrimaryPayments::ChargePayments payments = Payments().qryPrimPayDetail(entry);
  const QString code = procedureCodeInSet(charge, other.text("Procedure Code Set"));
  if (code.isEmpty())
    AddError(QStringLiteral("Claim %1: charge %2 has no procedure code in the other payer's code set.")
                 .arg(ClaimId())
                 .arg(entry));

  // The adjustments as the CAS segments send them: the groups whose first
  // reason is given, each with the slots that have a reason. The balance must
  // hold over every amount recorded and over those sent, so a file that
  // passes balances for the second payer too.
  struct Group {
    QString code;
    QString text;  // the unfinished CAS text
  };
  QList<Group> groups;
  try {
    Money adjusted, recorded;
    bool negativeAdjustment = false;
    for (const QueryRow& row : Query(QStringLiteral("qryMWERT"), kAdjustmentRowsSql)
                                   .all({{"ent", entry}, {"chart", chart}, {"claim", charge.integer("Claim Number")}})) {
      for (int slot = 1; slot <= 6; ++slot) recorded = recorded + row.money(QStringLiteral("Amount %1").arg(slot));
      if (row.text("Reason Code 1").isEmpty()) continue;
      Group g{row.text("Group Code"), QString()};
      for (int slot = 1; slot <= 6; ++slot) {
        const QString reason = row.text(QStringLiteral("Reason Code %1").arg(slot));
        if (reason.isEmpty()) continue;
        const Money amount = row.money(QStringLiteral("Amount %1").arg(slot));
        negativeAdjustment = negativeAdjustment || amount.isNegative();
        adjusted = adjusted + amount;
        // Units are whole numbers in the remittance rows.
        g.text = WriteCAS(g.text, g.code, reason, Quantity::fromInt(row.integer(QStringLiteral("Units %1").arg(slot))),
                          amount);
      }
      groups << g;
    }

    SVDFields svd;
    svd.payerId = other.text("PrimaryClaimsPayerID").isEmpty() ? QStringLiteral("99999")
                                                               : other.text("PrimaryClaimsPayerID");
    svd.paid = payments.total;
    svd.procedure = code;
    for (int i = 0; i < 4; ++i) svd.modifiers[size_t(i)] = charge.text(QStringLiteral("Modifier %1").arg(i + 1));
    svd.productId = productId;
    svd.paidUnits = wholeUnits(charge.money("Units"));
    X12.write(WriteSVD(X12, svd));
    Ctx.LinesPaid = Ctx.LinesPaid + payments.total.abs();
    ++Ctx.LinesAdjudicated;

    const Money amount = charge.money("Amount");
    if (amount - recorded + payments.total != Money() || amount - adjusted + payments.total != Money())
      AddError(QStringLiteral("CAS Adjustment Amounts are out of balance with the charge amount. Review the Primary "
                              "pay information adjustment amounts to correct this issue. Chart Number: ") +
               chart + QStringLiteral(" Claim Number:") + QString::number(claimNumber));
    // The segments send magnitudes: a take-back or a negative adjustment
    // would reach the second payer as a payment or a positive adjustment.
    if (payments.total > Money())
      AddError(QStringLiteral("Claim %1: the primary payer's payments on charge %2 add up to a take-back of %3, which "
                              "a secondary claim cannot report.")
                   .arg(ClaimId())
                   .arg(entry)
                   .arg(payments.total.toString()));
    if (negativeAdjustment)
      AddError(QStringLiteral("Claim %1: charge %2 has a negative adjustment amount in the primary pay information, "
                              "which a secondary claim cannot report.")
                   .arg(ClaimId())
                   .arg(entry));
  } catch (const std::exception&) {
    AddError(QStringLiteral("Trouble creating primary payment information in secondary claim. ") + chart);
  }

  if (groups.size() > kMaxAdjustmentGroups)
    AddError(QStringLiteral("Claim %1: charge %2 has %3 adjustment groups in the primary pay information; a line "
                            "takes at most %4.")
                 .arg(ClaimId())
                 .arg(entry)
                 .arg(groups.size())
                 .arg(kMaxAdjustmentGroups));
  for (const Group& g : std::as_const(groups)) {
    if (!InCodeList(g.code, kAdjustmentGroups))
      AddError(QStringLiteral("Claim %1: charge %2 has the adjustment group code \"%3\", which is not one of CO, CR, "
                              "OA, PI, PR.")
                   .arg(ClaimId())
                   .arg(entry)
                   .arg(g.code));
    X12.write(X12.FinishSegment(g.text));
  }

  // The date the first payer adjudicated the claim: its remittance's, else
  // the day of its latest payment.
  QString paidOn = FormatDateValue(claim.date("Adjudication Date"));
  if (paidOn.isEmpty())
    if (const auto latest = Payments().latestPaymentDate(claimNumber)) paidOn = FormatDateValue(*latest);
  if (paidOn.isEmpty())
    AddErrorOnce(QStringLiteral("Claim %1 has neither an Adjudication Date nor a primary payment, so the date the "
                                "primary payer paid its lines is unknown.")
                     .arg(ClaimId()));
  else
    X12.write(WriteDTP(X12, QStringLiteral("573"), paidOn));
  return code;
}

void Claim837Builder::checkOtherPayerBalance() {
  if (!Ctx.OtherPayerPaid || Ctx.LinesAdjudicated == 0) return;
  if (*Ctx.OtherPayerPaid != Ctx.LinesPaid)
    AddError(QStringLiteral("The primary payer's paid amount is out of balance with the paid amounts of the service "
                            "lines. Review the Primary pay information paid amounts to correct this issue. Chart "
                            "Number: ") +
             Ctx.Claim.text("Chart Number") + QStringLiteral(" Claim Number:") +
             QString::number(Ctx.Claim.integer("Claim Number")));
}
