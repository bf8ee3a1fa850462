// The other payer of an institutional claim: loops 2320, 2330A and 2330B of
// secondary and crossover claims and the first payer's line adjudication
// 2430 with the line's revenue code.
#include <gtest/gtest.h>

#include "tests/claims/test_institutional_fixture.h"

namespace {

// Claim 12 billed second to a hospital Blue Cross plan after Medicare Part A
// (id 12345) paid 80.00 of its 100.00 charge on 20 January 2025 and wrote off
// 20.00 (CO 45).
struct SecondaryHospitalClaim : InstitutionalPractice {
  SecondaryHospitalClaim() {
    addCarrier("BCI", "Blue Cross/Shield", "73106");
    set("MWCAS", "Insurance Carrier #2", "BCI");
    set("MWCAS", "Insured #2", "CH01");
    set("MWCAS", "Insured Relationship #2", "Self");
    set("MWCAS", "Policy Number #2", "XPH700123");
    for (const auto& [column, value] : {std::pair{"Claim Status 1", "6"}, std::pair{"Claim Status 2", "1"},
                                        std::pair{"Insurance Carrier 2", "BCI"}, std::pair{"EMC Receiver 2", "UB01"},
                                        std::pair{"Secondary Billing Method", "E"}})
      set("MWCLA", column, value);
    set("MWTRN", "Insurance 2 Responsible", 1);
    set("MWTRN", "Amount", 1000000);
    entry = practice.db().scalar(R"(SELECT "Entry Number" FROM "MWTRN")").toLongLong();
    const qint64 payment = practice.add("MWTRN", {{"Chart Number", "CH01"}, {"Case Number", 5},
                                                  {"Transaction Type", "I"}, {"Amount", "-80.00"},
                                                  {"Date From", "2025-01-20"}, {"Who Paid", "1"}});
    practice.add("MWPAX", {{"Payment Reference", payment}, {"Charge Reference", entry},
                           {"Payment Amount", "-80.00"}, {"Who Paid", "1"}});
    practice.add("MWERC", {{"Chart Number", "CH01"}, {"Claim Number", 12}});
    practice.add("MWERT", {{"Entry Number", entry}, {"Chart Number", "CH01"}, {"Claim Number", 12},
                           {"Group Code", "CO"}, {"Reason Code 1", "45"}, {"Amount 1", "20.00"}, {"Units 1", 0}});
  }
  static QStringList from(const QStringList& segs, const QString& first, const QString& stop) {
    QStringList out;
    bool in = false;
    for (const QString& s : segs) {
      if (s.startsWith(first)) in = true;
      if (in && s.startsWith(stop)) break;
      if (in) out << s;
    }
    return out;
  }
  qint64 entry = 0;
};

}  // namespace

TEST(InstitutionalOtherPayer, SecondaryClaimReportsTheFirstPayerAndItsLineAdjudication) {
  SecondaryHospitalClaim p;
  // The claim's payer number of the second payer goes with the other payer.
  p.set("MWCAS", "PC Claim Number 2", "BC-5521");
  const QString file = p.plainBuild("S");
  ASSERT_TRUE(p.lastResult) << p.builder.ErrorText.toStdString();
  EXPECT_EQ(X12Structure::Check837(file, "005010X223A2"), QStringList());
  const QStringList segs = X12Structure::Segments(file);
  EXPECT_EQ(SecondaryHospitalClaim::from(segs, "SBR*P", "LX*"),
            QStringList({"SBR*P*18*GRP1******MA", "AMT*D*80", "OI***Y***Y",
                         "NM1*IL*1*SMITH*JOHN****MI*1EG4TE5MK72", "N3*418 W MONROE ST", "N4*SPRINGFIELD*IL*62704",
                         "REF*SY*123456789", "NM1*PR*2*MCA INSURANCE*****PI*12345", "N3*PO BOX 1",
                         "N4*INDIANAPOLIS*IN*462066475", "REF*2U*BC-5521"}));
  // SVD04 is the revenue code the line sent, not the procedure's.
  EXPECT_TRUE(segs.contains("SV2*0450*HC:99213*100*UN*1"));
  EXPECT_EQ(SecondaryHospitalClaim::from(segs, "SVD*", "SE*"),
            QStringList({"SVD*12345*80*HC:99213*0450*1", "CAS*CO*45*20", "DTP*573*D8*20250120"}));
}

TEST(InstitutionalOtherPayer, MedicareSecondaryPayerTypeGoesWithTheFirstPayer) {
  SecondaryHospitalClaim p;
  // Medicare is billed second, behind the patient's employer plan.
  p.addCarrier("MCB", "Medicare", "04111");
  p.set("MWCAS", "Insurance Carrier #2", "MCB");
  p.set("MWCLA", "Insurance Carrier 2", "MCB");
  p.set("MWCAS", "Insurance_Type_Code", "47");
  const QString file = p.plainBuild("S");
  ASSERT_TRUE(p.lastResult) << p.builder.ErrorText.toStdString();
  EXPECT_EQ(X12Structure::Check837(file, "005010X223A2"), QStringList());
  const QStringList segs = X12Structure::Segments(file);
  EXPECT_EQ(segs.filter("SBR*"), QStringList({"SBR*S*18*******MB", "SBR*P*18*GRP1**47****MA"}));
}

TEST(InstitutionalOtherPayer, LinesThatDoNotBalanceAndMissingNumbersStopTheFile) {
  {
    SecondaryHospitalClaim p;
    p.set("MWERT", "Amount 1", 150000);
    const InstitutionalPractice::Result r = p.run("S");
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.hasError("CAS Adjustment Amounts are out of balance with the charge amount. Review the Primary pay "
                           "information adjustment amounts to correct this issue. Chart Number: CH01 Claim Number:12"))
        << r.errors.toStdString();
    EXPECT_TRUE(r.has("SVD*12345*80*HC:99213*0450*1"));
  }
  {
    // The guide requires the other subscriber's identifier.
    SecondaryHospitalClaim p;
    p.set("MWCAS", "Policy Number #1", "");
    const InstitutionalPractice::Result r = p.run("S");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.errorLines(), QStringList({"Chart Number CH01 and Case Number 5 does not have a policy number."}));
    EXPECT_TRUE(QDir(receiverSettings().WorkingDirectory).entryList(QDir::Files).isEmpty());
  }
}

TEST(InstitutionalOtherPayer, CrossoverClaimNamesTheSecondPayer) {
  InstitutionalPractice p;
  p.addCarrier("BCI", "Blue Cross/Shield", "73106");
  p.set("MWCAS", "Insurance Carrier #2", "BCI");
  p.set("MWCAS", "Insured #2", "CH01");
  p.set("MWCAS", "Insured Relationship #2", "Self");
  p.set("MWCAS", "Policy Number #2", "XPH700123");
  p.set("MWCAS", "Group Number #2", "H2001");
  p.set("MWCAS", "Policy #2 Crossover Claim", 1);
  p.set("MWCLA", "Insurance Carrier 2", "BCI");
  const QString file = p.plainBuild("P");
  ASSERT_TRUE(p.lastResult) << p.builder.ErrorText.toStdString();
  EXPECT_EQ(X12Structure::Check837(file, "005010X223A2"), QStringList());
  const QStringList segs = X12Structure::Segments(file);
  EXPECT_EQ(SecondaryHospitalClaim::from(segs, "SBR*S", "LX*"),
            QStringList({"SBR*S*18*H2001******BL", "OI***Y***Y", "NM1*IL*1*SMITH*JOHN****MI*XPH700123",
                         "N3*418 W MONROE ST", "N4*SPRINGFIELD*IL*62704", "REF*SY*123456789",
                         "NM1*PR*2*BCI INSURANCE*****PI*73106", "N3*PO BOX 1", "N4*INDIANAPOLIS*IN*462066475"}));
  auto db = Database::openFolder(receiverSettings().PracticeProductDirectory);
  EXPECT_EQ(db->scalar(R"(SELECT "CrossOver" FROM "Claims" WHERE "ClaimNumber" = 12)").toInt(), 1);
}
