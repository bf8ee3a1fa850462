// The primary payer's posted payments of a claim, which the secondary claim
// builders send and the primary-remittance entry offers.
#include <gtest/gtest.h>

#include "shell/PrimaryPayments.h"
#include "tests/support/TestEnv.h"
#include "tools/PracticeFixture.h"

namespace {

struct Payments {
  PracticeFixture f{TestEnv::makeDir("practice")};

  qint64 charge(qint64 claim, const char* amount = "100.00") {
    return f.add("MWTRN", {{"Chart Number", "CH01"}, {"Claim Number", claim}, {"Transaction Type", "A"},
                           {"Amount", amount}, {"Date From", "2025-01-02"}});
  }
  // A payment transaction and its application to a charge.
  qint64 pay(qint64 charge, const char* amount, const FixtureValue& date, const char* type = "I",
             const char* whoPaid = "1") {
    const qint64 payment = f.add("MWTRN", {{"Chart Number", "CH01"}, {"Transaction Type", type}, {"Amount", amount},
                                           {"Date From", date}, {"Who Paid", whoPaid}});
    f.add("MWPAX", {{"Payment Reference", payment}, {"Charge Reference", charge}, {"Payment Amount", amount},
                    {"Who Paid", whoPaid}});
    return payment;
  }
};

}  // namespace

TEST(PrimaryPayments, OnlyThePrimaryPayersPaymentsOfTheClaimCount) {
  Payments p;
  const qint64 first = p.charge(12), second = p.charge(12), other = p.charge(13);
  p.pay(first, "-50.00", "2025-01-20");
  p.pay(second, "-30.00", "2025-01-10");
  // Not payments of the primary payer on this claim: an adjustment, the
  // second payer's payment, a payment applied to another claim.
  p.pay(first, "-7.00", "2025-02-01", "P");
  p.pay(second, "-9.00", "2025-02-02", "I", "2");
  p.pay(other, "-11.00", "2025-02-03");

  PrimaryPayments payments(p.f.db());
  EXPECT_EQ(payments.qryPaytotal(12), Money::parse("-80"));
  EXPECT_EQ(payments.qryAdjDate(12), QList<QDate>({QDate(2025, 1, 10), QDate(2025, 1, 20)}));
  EXPECT_EQ(payments.latestPaymentDate(12), QDate(2025, 1, 20));

  const PrimaryPayments::ChargePayments line = payments.qryPrimPayDetail(first);
  EXPECT_EQ(line.total, Money::parse("-50"));
  EXPECT_EQ(line.latestDate, QDate(2025, 1, 20));
  EXPECT_EQ(payments.qryPrimPayDetail(other).total, Money::parse("-11"));
  // The statements are prepared once and run again.
  EXPECT_EQ(payments.qryPaytotal(13), Money::parse("-11"));
  EXPECT_EQ(payments.qryPaytotal(12), Money::parse("-80"));
}

TEST(PrimaryPayments, NoPaymentIsZeroAndNoDate) {
  Payments p;
  const qint64 unpaid = p.charge(12);
  const qint64 undated = p.charge(14);
  p.pay(undated, "-20.00", FixtureValue());

  PrimaryPayments payments(p.f.db());
  EXPECT_EQ(payments.qryPaytotal(12), Money());
  EXPECT_TRUE(payments.qryAdjDate(12).isEmpty());
  EXPECT_EQ(payments.latestPaymentDate(12), std::nullopt);
  EXPECT_EQ(payments.qryPrimPayDetail(unpaid).total, Money());
  EXPECT_EQ(payments.qryPrimPayDetail(unpaid).latestDate, std::nullopt);
  EXPECT_EQ(payments.qryPaytotal(99), Money());
  // A payment without a date still counts; it only gives no date.
  EXPECT_EQ(payments.qryPaytotal(14), Money::parse("-20"));
  EXPECT_EQ(payments.latestPaymentDate(14), std::nullopt);
}
