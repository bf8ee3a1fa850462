// The primary payer's remittance of a check recorded into MWERC and MWERT.
#include <gtest/gtest.h>

#include "tests/autopost/AutopostTestSupport.h"

using namespace AutopostTestSupport;

namespace {

// MWERC is read in rowid order, so the tests can index claims by the order they were written.
QList<QVariantMap> erc(Database& db) { return db.rows(R"(SELECT * FROM "MWERC" ORDER BY rowid)"); }
// Ordering by Unique ID fixes the positions that the tests index, such as lines[0] and lines[1].
// Without it a comparison row by row would depend on how the database happens to return them.
QList<QVariantMap> ert(Database& db) { return db.rows(R"(SELECT * FROM "MWERT" ORDER BY "Unique ID")"); }

// Joins read, review and Record835 in the order the recording needs. The return value is
// Record835's own, so a test can tell a refusal (false) from a run that had nothing to record
// (true).
struct Recording : Posting {
  // As the viewer's Record: the silent review, then the records.
  bool record(const QStringList& claims) {
    read(claims);
    // An EXPECT is used because ASSERT macros return without a value and so do not compile in a
    // function returning bool. A review that fails is reported, and the recording still runs.
    EXPECT_EQ(autopost().ShowAdjustments(true), ModalResult::Ok);
    return autopost().Record835();
  }
};

}  // namespace

TEST(RemittanceRecords, TheCheckOfAPaidAndADeniedClaimRecordsThePaidOne) {
  Recording r;
  ASSERT_TRUE(r.record(paidAndDeniedClaims()));
  const QList<QVariantMap> claims = erc(r.db());
  // Two claims are read but one row is expected: the denied claim gets no MWERC row.
  ASSERT_EQ(claims.size(), 1);
  EXPECT_EQ(claims[0]["Claim Number"].toInt(), 1);
  EXPECT_EQ(claims[0]["Chart Number"].toString(), "SMIJO000");
  EXPECT_EQ(claims[0]["Adjudication Date"].toString(), "2025-01-31");
  EXPECT_EQ(claims[0]["Payer Amount Paid"].toLongLong(), money("90"));
  EXPECT_EQ(claims[0]["Patient Responsible"].toLongLong(), money("20"));
  // Columns the remittance gives no value for must be null, not zero or an empty string, so that
  // "not reported" stays distinct from "reported as 0".
  for (const char* unset : {"Reimbursement Rate", "HCPCS Payable", "Remark Code 1", "ESRD Paid", "1 Group Code"})
    EXPECT_TRUE(claims[0][unset].isNull()) << unset;
  const QList<QVariantMap> lines = ert(r.db());
  ASSERT_EQ(lines.size(), 3);
  struct Expected {
    int charge;
    const char* group;
    const char* reason;
    const char* amount;
  };
  // One MWERT row is expected per group code of a line. Charge 1 has CO and PR and so gives two
  // rows, charge 2 has CO alone, which makes three rows from two lines.
  const Expected expected[] = {{1, "CO", "45", "65"}, {1, "PR", "1", "20"}, {2, "CO", "45", "2"}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(lines[i]["Entry Number"].toInt(), expected[i].charge);
    EXPECT_EQ(lines[i]["Group Code"].toString(), expected[i].group);
    EXPECT_EQ(lines[i]["Reason Code 1"].toString(), expected[i].reason);
    EXPECT_EQ(lines[i]["Amount 1"].toLongLong(), money(expected[i].amount));
    EXPECT_TRUE(lines[i]["Reason Code 2"].isNull());
  }
  EXPECT_EQ(r.practiceRow("MWTRN", "Entry Number", 1)["Allowed Amount"].toLongLong(), money("100"));
  // Recording again replaces the rows, also those keyed in by hand.
  r.practice.add("MWERT", {{"Entry Number", 2}, {"Chart Number", "SMIJO000"}, {"Claim Number", 1}, {"Group Code", "OA"}});
  // The folder is closed and opened again without a new review, so the second recording has to
  // work from what the working folder stores.
  r.autopost().CloseWorkingFolder();
  r.autopost().OpenWorkingFolder(r.view().EOBWorkingFolder(r.checkID), QDate(2025, 1, 31));
  ASSERT_TRUE(r.autopost().Record835());
  EXPECT_EQ(erc(r.db()).size(), 1);
  QList<QVariantMap> again = ert(r.db());
  // Three rows prove replacement: appending to the three earlier rows and the OA row would give 3
  // + 1 + 3 = 7, and sparing the OA row would give 4.
  ASSERT_EQ(again.size(), 3);
  for (int i = 0; i < 3; ++i) {
    // Rows written anew may get new ids, so Unique ID is dropped from both sides before the rest
    // is compared.
    again[i].remove("Unique ID");
    QVariantMap first = lines[i];
    first.remove("Unique ID");
    EXPECT_EQ(again[i], first);
  }
}

TEST(RemittanceRecords, AdjustmentsArePackedIntoGroupsOfSixReasons) {
  Recording r;
  // The two CAS segments before the SVC belong to the claim, those after it to the line. In
  // CO*45*10**253*2 the empty quantity of reason 45 keeps its place, so 253 is read as the next
  // reason and not as a quantity.
  ASSERT_TRUE(r.record({"CLP*SMIJO000-1*1*165*53*50~", "CAS*CO*45*10**253*2~", "CAS*PR*1*50*2~", "SVC*HC:99214*165*53~",
                        "DTM*472*20250106~", "CAS*CO*1*1*1*2*1*1*3*1*1*4*1*1*5*1*1*6*1*1~", "CAS*CO*7*1~", "REF*6R*1~",
                        "AMT*AU*150~", "AMT*T*3~", "AMT*T*4~"}));
  const QVariantMap c = erc(r.db()).value(0);
  EXPECT_EQ(c["1 Group Code"].toString(), "CO");
  EXPECT_EQ(c["1 Reason Code 1"].toString(), "45");
  EXPECT_EQ(c["1 Amount 1"].toLongLong(), money("10"));
  EXPECT_EQ(c["1 Reason Code 2"].toString(), "253");
  EXPECT_EQ(c["1 Amount 2"].toLongLong(), money("2"));
  EXPECT_EQ(c["2 Group Code"].toString(), "PR");
  EXPECT_EQ(c["2 Reason Code 1"].toString(), "1");
  EXPECT_EQ(c["2 Amount 1"].toLongLong(), money("50"));
  EXPECT_EQ(c["2 Units 1"].toInt(), 2);
  EXPECT_TRUE(c["3 Group Code"].isNull());
  // Only the claim's own amounts: the line's AMT rows come after the SVC.
  EXPECT_TRUE(c["Coverage Amount"].isNull());
  const QList<QVariantMap> lines = ert(r.db());
  // The line has seven CO reasons and a row holds six. Reasons 1 to 6 fill the first row and 7
  // opens a second one, whose remaining slots stay null.
  ASSERT_EQ(lines.size(), 2);
  EXPECT_EQ(lines[0]["Reason Code 6"].toString(), "6");
  EXPECT_EQ(lines[1]["Reason Code 1"].toString(), "7");
  EXPECT_TRUE(lines[1]["Reason Code 2"].isNull());
}

TEST(RemittanceRecords, TheClaimsOwnAmountsAndMoaAreCarried) {
  Recording r;
  // Here the AMT segments precede the SVC and therefore count as the claim's. AMT*T comes twice,
  // with 3 and then 4, and the later one is the Tax that is kept.
  ASSERT_TRUE(r.record({"CLP*SMIJO000-1*1*165*80*0~", "MOA*0.8*12*MA01*N130~", "AMT*AU*150~", "AMT*T*3~", "AMT*T*4~",
                        "SVC*HC:99214*165*80~", "DTM*472*20250106~", "REF*6R*1~"}));
  const QVariantMap c = erc(r.db()).value(0);
  EXPECT_EQ(c["Reimbursement Rate"].toLongLong(), money("0.8"));
  EXPECT_EQ(c["HCPCS Payable"].toLongLong(), money("12"));
  EXPECT_EQ(c["Remark Code 1"].toString(), "MA01");
  EXPECT_EQ(c["Remark Code 2"].toString(), "N130");
  EXPECT_EQ(c["Coverage Amount"].toLongLong(), money("150"));
  EXPECT_EQ(c["Tax"].toLongLong(), money("4"));
}

TEST(RemittanceRecords, OnlyClaimsProcessedAsPrimaryAreRecorded) {
  struct Case {
    const char* name;
    QStringList claims;
    std::function<void(Recording&)> before;
  };
  // All three cases expect Record835 to succeed and write nothing: skipping a claim is not a
  // failure.
  const QList<Case> cases = {
      {"secondary", {"CLP*SMIJO000-1*2*165*80*0~", "SVC*HC:99214*165*80~", "DTM*472*20250106~", "REF*6R*1~"}, {}},
      {"primary claim of the second payer",
       {"CLP*SMIJO000-1*1*165*80*0~", "SVC*HC:99214*165*80~", "DTM*472*20250106~", "REF*6R*1~"},
       [](Recording& r) {
         // The claim says primary (CLP02 is 1), but swapping the carriers makes the check's payer,
         // MCR01, the claim's second one.
         r.db().exec(R"(UPDATE "MWCLA" SET "Insurance Carrier 1" = 'BCB01', "Insurance Carrier 2" = 'MCR01' WHERE "Claim Number" = 1)");
       }},
      {"another prefix", {"CLP*SMIJO000-1*1*165*80*0~", "SVC*HC:99214*165*80~", "DTM*472*20250106~", "REF*6R*1~"},
       [](Recording& r) {
         // SMIJO000-1 does not start with AB, so the claim is not taken as the practice's own.
         r.setup().cbUsePrefix->setChecked(true);
         r.setup().edtPrefix->setText("AB");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recording r;
    if (c.before) c.before(r);
    ASSERT_TRUE(r.record(c.claims));
    EXPECT_TRUE(erc(r.db()).isEmpty());
    EXPECT_TRUE(ert(r.db()).isEmpty());
  }
}

TEST(RemittanceRecords, ACheckWithoutCarrierOrAFailureKeepsEveryEarlierRecord) {
  Recording r;
  // Both rows belong to claim 1, the one being recorded. A recording that deleted old rows and
  // then failed would lose them.
  r.practice.add("MWERC", {{"Claim Number", 1}, {"Chart Number", "SMIJO000"}, {"Payer Amount Paid", "5"}});
  r.practice.add("MWERT", {{"Entry Number", 1}, {"Chart Number", "SMIJO000"}, {"Claim Number", 1}, {"Group Code", "OA"}});
  // Taken before the read, so the comparisons below also require that the review itself leaves the
  // practice unchanged.
  const auto before = practiceSnapshot(r.db());
  r.read(paidAndDeniedClaims());
  ASSERT_EQ(r.autopost().ShowAdjustments(true), ModalResult::Ok);
  r.check().setEra1000("InsuranceCode", "");
  EXPECT_FALSE(r.autopost().Record835());
  EXPECT_TRUE(TestDialogs::dialogLog().contains("Unable to post EOB, Insurance Company Unknown"));
  EXPECT_EQ(practiceSnapshot(r.db()), before);
  // With the carrier back, the next attempt gets past the carrier check and reaches the inserts.
  r.check().setEra1000("InsuranceCode", "MCR01");
  // The trigger refuses charge 2, whose row comes after the two of charge 1. The recording thus
  // fails midway, and the snapshot can match only if the deletions and earlier inserts are rolled
  // back.
  r.db().exec(R"(CREATE TRIGGER "refuse" BEFORE INSERT ON "MWERT" WHEN NEW."Entry Number" = 2
                 BEGIN SELECT RAISE(ABORT, 'injected failure'); END)");
  EXPECT_THROW(r.autopost().Record835(), DbError);
  EXPECT_EQ(practiceSnapshot(r.db()), before);
}
