// The review of a read check: claims, lines and line adjustments against the
// sample practice's patients and charges.
#include <gtest/gtest.h>

#include <functional>

#include "tests/autopost/AutopostTestSupport.h"

using namespace AutopostTestSupport;

namespace {

// A one-line claim of SMIJO000's first charge (99214 of 2025-01-06).
QStringList firstCharge(const QString& clp02, const QStringList& extra = {}) {
  // The amounts balance: 165 charged less the adjustment of 85 leaves the 80 paid. Segments in
  // extra follow the REF and so belong to this line, unless they open a new claim.
  return QStringList{"CLP*SMIJO000-1*" + clp02 + "*165*80*0~", "SVC*HC:99214*165*80~", "DTM*472*20250106~",
                     "CAS*CO*45*85~", "REF*6R*1~"} +
         extra;
}

// One row of the verdict table: the segments to read, a change to make first, and what the review
// must store on the claim.
struct ClaimCase {
  const char* name;
  QStringList claims;
  // Runs on the fresh fixture before the read; an empty function means the sample is used as it
  // is.
  std::function<void(SampleCheck&)> before;
  const char* status;
  const char* reason;
  // The payer's position the review settles on, which may differ from CLP02. It is 0 where no
  // position was determined.
  int clmSeq;
};

}  // namespace

TEST(ClaimReview, EachClaimGetsTheVerdictOfTheFirstRuleThatDecides) {
  // The adjustment of 10 stands before the first SVC and so belongs to the claim. With two lines
  // there is no telling which one it falls on, unlike the one-line case further down, which can be
  // posted without any setting.
  const QStringList twoLinesWithClaimAdjustment = {
      "CLP*SMIJO000-1*1*177*90*0~", "CAS*CO*45*10~",     "SVC*HC:99214*165*80~", "DTM*472*20250106~",
      "REF*6R*1~",                  "SVC*HC:36415*12*10~", "REF*6R*2~"};
  // Several cases differ from a neighbour in one setting or one segment, so a changed verdict
  // points to the rule behind it. Keep such pairs together when adding cases.
  const QList<ClaimCase> cases = {
      {"primary", firstCharge("1"), {}, "Can be posted", "", 1},
      {"forwarded primary", firstCharge("19"), {}, "Can be posted", "", 1},
      {"secondary",
       firstCharge("2"),
       [](SampleCheck& c) {
         // The sample claim has the check's payer first. Swapping the carriers makes it second,
         // which agrees with CLP02 = 2 and gives ClmSeq 2; the next case leaves the swap out and
         // gets 1.
         c.db().exec(R"(UPDATE "MWCLA" SET "Insurance Carrier 1" = 'BCB01', "Insurance Carrier 2" = 'MCR01' WHERE "Claim Number" = 1)");
       },
       "Can be posted", "", 2},
      // The check's payer is the claim's first: the payer-ID rule makes it primary.
      {"secondary of the claim's primary payer", firstCharge("2"), {}, "Can be posted", "", 1},
      {"denied", firstCharge("4"), {}, "Can not be posted", "Non-Payment of claim", 1},
      {"reversal without ApplyReversals", firstCharge("22"), {}, "Can not be posted", "Non-Payment of claim", 1},
      // The payer ID of the charge's claim (MCR01 first) moves a reversal to the primary payer.
      {"reversal with ApplyReversals", firstCharge("22"), [](SampleCheck& c) { c.setRule("ApplyReversals", 1); },
       "Can be posted", "", 1},
      {"reversal whose line matches no charge",
       {"CLP*SMIJO000-1*22*165*-80*0~", "SVC*HC:99214*165*-80~", "DTM*472*20250106~"},
       [](SampleCheck& c) { c.setRule("ApplyReversals", 1); }, "Can be posted", "Can not be completely posted", 0},
      {"claim-level adjustments with two lines", twoLinesWithClaimAdjustment, {}, "Can not be posted",
       "Claim Level Adjustments Exist", 1},
      {"claim-level adjustments allowed", twoLinesWithClaimAdjustment,
       [](SampleCheck& c) { c.setup().cbApplyPaymentWithLevelAdjs->setChecked(true); }, "Can be posted", "", 1},
      {"claim-level adjustment with one line", firstCharge("1", {}).mid(0, 1) + QStringList{"CAS*CO*45*85~"} +
                                                   firstCharge("1").mid(1),
       {}, "Can be posted", "", 1},
      {"prefix", firstCharge("1"),
       [](SampleCheck& c) {
         // The prefix is compared only when the box is ticked, so both settings are needed. The
         // account SMIJO000-1 does not begin with XY.
         c.setup().cbUsePrefix->setChecked(true);
         c.setup().edtPrefix->setText("XY");
       },
       "Can not be posted", "Account Prefix did not match", 0},
      {"unknown chart", {"CLP*NOBODY00-1*1*165*80*0~", "SVC*HC:99214*165*80~", "REF*6R*1~"}, {}, "Can not be posted",
       "Chart Number not found.", 0},
  };
  for (const ClaimCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new fixture for each case keeps rules, carriers and settings changed by one case out of
    // the next.
    SampleCheck s;
    if (c.before) c.before(s);
    s.read(c.claims);
    s.review();
    const QVariantMap claim = s.claim(1);
    // Converted to std::string so that the texts are compared by content and printed legibly when
    // they differ.
    EXPECT_EQ(claim["Status"].toString().toStdString(), c.status);
    EXPECT_EQ(claim["PostingReason"].toString().toStdString(), c.reason);
    // The status does not determine ClmSeq: the reversal without a matching charge can be posted
    // and still has 0, while a denied claim has 1.
    EXPECT_EQ(claim["ClmSeq"].toInt(), c.clmSeq);
    // A claim held back leaves none of its lines applied.
    if (QString(c.status) != "Can be posted") {
      // The whole table can be checked because each case reads a single claim.
      for (const QVariantMap& l : s.rows("ERA2110")) EXPECT_EQ(l["Apply"].toInt(), 0);
    }
  }
}

TEST(ClaimReview, ADeniedClaimsLinesAreStillMatched) {
  SampleCheck s;
  s.read(paidAndDeniedClaims());
  s.review();
  const QVariantMap denied = s.claim(2);
  EXPECT_EQ(denied["Status"].toString(), "Can not be posted");
  EXPECT_EQ(denied["PostingReason"].toString(), "Non-Payment of claim");
  // The account GARMA000-3 yields the chart and claim 3, and the case number 2 comes with them. A
  // denied claim needs these too, as the tasks made after a posting refer to chart and case.
  EXPECT_EQ(denied["Medisoft_ClaimNumber"].toInt(), 3);
  EXPECT_EQ(denied["Medisoft_ChartNumber"].toString(), "GARMA000");
  EXPECT_EQ(denied["Medisoft_CaseNumber"].toInt(), 2);
  const QVariantMap line = s.line(2, 1);
  // The charge is found although the claim is held back; only Status and Apply stop the line from
  // being posted.
  EXPECT_EQ(line["Charge_EntryNumber"].toInt(), 5);
  EXPECT_EQ(line["Status"].toString(), "Can not be posted");
  EXPECT_EQ(line["Apply"].toInt(), 0);
  // The paid claim: both lines and their mapped adjustments postable.
  EXPECT_EQ(s.claim(1)["Status"].toString(), "Can be posted");
  EXPECT_EQ(s.claim(1)["CasePrintStatement"].toInt(), 1);
  for (int n : {1, 2}) {
    EXPECT_EQ(s.line(1, n)["Status"].toString(), "Can be posted");
    EXPECT_EQ(s.line(1, n)["Apply"].toInt(), 1);
    // Each adjustment carries its own verdict, so a postable line alone would not prove that its
    // adjustments go along. The reason code is printed to tell which one failed.
    for (const QVariantMap& a : s.adjustments(1, n)) {
      EXPECT_EQ(a["Status"].toString(), "Can be posted") << a["ReasonCode"].toString().toStdString();
      EXPECT_EQ(a["Apply"].toInt(), 1);
    }
  }
}

TEST(ClaimReview, TheCrossoverMarkFollowsTheClaimStatus) {
  // CLP02 19 is a primary claim forwarded to a further payer and sets the mark; 1 is a primary
  // claim without forwarding and clears it.
  for (const auto& [clp02, crossover] : {std::pair{"19", 1}, std::pair{"1", 0}}) {
    SCOPED_TRACE(clp02);
    SampleCheck s;
    // The mark starts at the opposite of the expected value: 0 for status 19 and 1 for status 1.
    // The test therefore passes only if the review writes it in both directions.
    s.db().exec(R"(UPDATE "MWCAS" SET "Policy #2 Crossover Claim" = :v WHERE "Case Number" = 1)", {{"v", 1 - crossover}});
    s.setRule("ModifyCrossOverStatus", 1);
    s.read(firstCharge(clp02));
    s.review();
    EXPECT_EQ(s.claim(1)["ClmSeq"].toInt(), 1);
    EXPECT_EQ(s.practiceRow("MWCAS", "Case Number", 1)["Policy #2 Crossover Claim"].toInt(), crossover);
  }
}

TEST(ClaimReview, ChargesAreFoundByTheirIdentifierOrByQuery) {
  // charge is the stored entry number, also for lines that fail. An identifier is kept even when
  // it leads nowhere, as 5 and 999 show, while a failed query leaves 0.
  struct LineCase {
    const char* name;
    QStringList claims;
    bool alternativeLookup;
    const char* status;
    const char* reason;
    int charge;
  };
  // Claim 2 of SMIJO000 (2025-01-27) gets a second 99213 so that the query
  // finds two charges.
  const QList<LineCase> cases = {
      {"identifier", firstCharge("1"), false, "Can be posted", "", 1},
      {"identifier of another chart's charge",
       {"CLP*SMIJO000-1*1*110*80*0~", "SVC*HC:99213*110*80~", "DTM*472*20250108~", "REF*6R*5~"}, false,
       "Can not be posted", "Chart Number mismatch", 5},
      {"identifier not in the practice", {"CLP*SMIJO000-1*1*165*80*0~", "SVC*HC:99214*165*80~", "REF*6R*999~"}, false,
       "Can not be posted", "Charge could not be found", 999},
      {"found by query", {"CLP*SMIJO000-1*1*165*80*0~", "SVC*HC:99214*165*80~", "DTM*472*20250106~"}, true,
       "Can be posted", "Charge ID found by query", 1},
      {"not found by query", {"CLP*SMIJO000-1*1*165*80*0~", "SVC*HC:99215*165*80~", "DTM*472*20250106~"}, true,
       "Can not be posted", "Charge ID not found by query", 0},
      // The cascade's reason is stored cut to its 30 characters.
      {"modifier cascade", {"CLP*SMIJO000-2*1*110*80*0~", "SVC*HC:99213:25:59*110*80~", "DTM*472*20250127~"}, true,
       "Can not be posted", "Charge ID not found by query M", 0},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    SampleCheck s;
    // Same chart, date and procedure as the sample's own 99213 of claim 2. It is added for all
    // cases, but the other lines ask for another code or date and are not affected by it.
    s.practice.add("MWTRN", {{"Chart Number", "SMIJO000"}, {"Case Number", 1}, {"Claim Number", 2},
                             {"Date From", "2025-01-27"}, {"Procedure Code", "99213"}, {"Transaction Type", "A"},
                             {"Amount", "110"}, {"Insurance 1 Responsible", true}});
    // The rule is written in both directions, so the result does not depend on the sample's
    // default.
    s.setRule("UseAlternativeLookup", int(c.alternativeLookup));
    s.read(c.claims);
    s.review();
    const QVariantMap line = s.line(1, 1);
    EXPECT_EQ(line["Status"].toString(), c.status);
    EXPECT_EQ(line["PostingReason"].toString(), c.reason);
    EXPECT_EQ(line["Charge_EntryNumber"].toInt(), c.charge);
    // "Charge ID not found by query M" is exactly 30 characters long, so that case sits on the
    // limit.
    EXPECT_EQ(line["PostingReason"].toString().size() <= 30, true);
  }
}

TEST(ClaimReview, IdenticalLinesGetTheChargesOfTheQueryInOrderByBestGuess) {
  SampleCheck s;
  // The new charge's entry number is assigned on insert and is kept here for the comparison below.
  const qint64 second = s.practice.add("MWTRN", {{"Chart Number", "SMIJO000"}, {"Case Number", 1}, {"Claim Number", 2},
                                                 {"Date From", "2025-01-27"}, {"Procedure Code", "99213"},
                                                 {"Transaction Type", "A"}, {"Amount", "110"},
                                                 {"Insurance 1 Responsible", true}});
  s.setRule("UseAlternativeLookup", 1);
  // LX01 and LX02 are not entry numbers, so both lines fall to the query. Both are the same 99213
  // for 110 on the same day, and each query finds the same two charges.
  s.read({"CLP*SMIJO000-2*1*220*160*0~", "SVC*HC:99213*110*80~", "DTM*472*20250127~", "REF*6R*LX01~",
          "SVC*HC:99213*110*80~", "DTM*472*20250127~", "REF*6R*LX02~"});
  s.review();
  EXPECT_EQ(s.line(1, 1)["Charge_EntryNumber"].toInt(), 3);  // the sample's 99213 of claim 2
  // The second line must move on to the next charge. Taking the first match again would put both
  // payments on charge 3 and leave this one unpaid.
  EXPECT_EQ(s.line(1, 2)["Charge_EntryNumber"].toInt(), second);
  for (int n : {1, 2}) {
    // This reason differs from "Charge ID found by query", the text for a single match, so a user
    // can see which lines were assigned by order alone.
    EXPECT_EQ(s.line(1, n)["PostingReason"].toString(), "Charge ID found by best guess");
    EXPECT_EQ(s.line(1, n)["Status"].toString(), "Can be posted");
    EXPECT_EQ(s.line(1, n)["Apply"].toInt(), 1);
  }
}

TEST(ClaimReview, ZeroPaidLinesAreAppliedOnlyByAZeroPaymentMappingOrTheOneCentRule) {
  // adjustmentReason is the reason stored on the line's first adjustment; lineApply is the line's
  // own Apply flag.
  struct ZeroCase {
    const char* name;
    std::function<void(SampleCheck&)> before;
    QStringList claims;
    int lineApply;
    const char* adjustmentReason;
  };
  // Nothing is paid and the whole 165 is adjusted off, so the line has no payment to post and the
  // adjustment's mapping decides whether it is applied.
  const QStringList zeroPaid = {"CLP*SMIJO000-1*1*165*0*0~", "SVC*HC:99214*165*0~", "DTM*472*20250106~",
                                "CAS*CO*45*165~", "REF*6R*1~"};
  const QList<ZeroCase> cases = {
      {"no zero-payment mapping", {}, zeroPaid, 0, ""},
      {"zero-payment mapping", [](SampleCheck& c) { c.mapAdjustment("CO", "45", "ADJ", true, true); }, zeroPaid, 1, ""},
      {"one-cent charge",
       [](SampleCheck& c) {
         // The rule alone is not enough: the practice's charge must be one cent as well, so it is
         // lowered to match the 0.01 on the claim.
         c.setRule("Apply1CentCharges", 1);
         c.db().exec(R"(UPDATE "MWTRN" SET "Amount" = :a WHERE "Entry Number" = 1)", {{"a", money("0.01")}});
       },
       {"CLP*SMIJO000-1*1*0.01*0*0~", "SVC*HC:99214*0.01*0~", "DTM*472*20250106~", "CAS*CO*45*0.01~", "REF*6R*1~"}, 1,
       "ADJ Apply 1 cent Charge"},
  };
  for (const ZeroCase& c : cases) {
    SCOPED_TRACE(c.name);
    SampleCheck s;
    if (c.before) c.before(s);
    s.read(c.claims);
    s.review();
    // The status is the same in all three cases. What differs is Apply, so a line can be postable
    // and still not be selected.
    EXPECT_EQ(s.line(1, 1)["Status"].toString(), "Can be posted");
    EXPECT_EQ(s.line(1, 1)["Apply"].toInt(), c.lineApply);
    // value(0) yields an empty map when there is no adjustment, so the test fails by comparison or
    // passes on an empty reason instead of reading out of range.
    EXPECT_EQ(s.adjustments(1, 1).value(0)["PostingReason"].toString(), c.adjustmentReason);
  }
}

TEST(ClaimReview, AdjustmentsFollowTheirMappings) {
  SampleCheck s;
  // 80 paid plus adjustments of 60, 5 and 20 make up the 165 charged. The first CAS packs two
  // reasons, 45 and 50, which become separate adjustments, so three rows are expected in segment
  // order.
  s.read({"CLP*SMIJO000-1*1*165*80*0~", "SVC*HC:99214*165*80~", "DTM*472*20250106~", "CAS*CO*45*60*CO*50*5~",
          "CAS*OA*23*20~", "REF*6R*1~"});
  // CO-50 is mapped without Apply; OA-23 has a mapping with Apply but no code.
  s.mapAdjustment("CO", "50", "ADJ", false);
  s.mapAdjustment("OA", "23", "", true);
  // The mappings were changed after the read, so the review has to look them up itself instead of
  // relying on what the read found.
  s.review();
  const QList<QVariantMap> adj = s.adjustments(1, 1);
  ASSERT_EQ(adj.size(), 3);
  EXPECT_EQ(adj[0]["Status"].toString(), "Can be posted");
  EXPECT_EQ(adj[1]["Status"].toString(), "Will not be posted");
  EXPECT_EQ(adj[1]["PostingReason"].toString(), "Not marked to apply Primary");
  EXPECT_EQ(adj[2]["Status"].toString(), "Will not be posted");
  EXPECT_EQ(adj[2]["PostingReason"].toString(), "No adjustment code");
  // An adjustment held back by its mapping has its own Apply cleared; the first one, with a usable
  // mapping, stays postable beside it.
  for (int i : {1, 2}) EXPECT_EQ(adj[i]["Apply"].toInt(), 0);
}

TEST(ClaimReview, AReviewOfAPostedCheckKeepsPostedLinesAndFindsPaymentsMadeElsewhere) {
  SampleCheck s;
  s.read(paidAndDeniedClaims());
  s.review();
  // Line 1 was posted (its entry number kept); line 2's payment is in the
  // practice already, posted by hand.
  s.workDb().exec(R"(UPDATE "ERA2110" SET "Payment_EntryNumber" = 9001, "PostingReason" = 'kept' WHERE "ID2100" = 1 AND "ID2110" = 1)");
  // Payments are stored negative, so the line's 10 is matched by -10. Who Paid 1 stands for the
  // same payer position as the check's.
  const qint64 payment = s.practice.add("MWTRN", {{"Chart Number", "SMIJO000"}, {"Transaction Type", "I"},
                                                  {"Procedure Code", "MCPAY"}, {"Amount", "-10"}, {"Who Paid", "1"}});
  s.practice.add("MWPAX", {{"Payment Reference", payment}, {"Charge Reference", 2}, {"Payment Amount", "-10"},
                           {"Who Paid", "1"}});
  s.review();
  EXPECT_EQ(s.line(1, 1)["Status"].toString(), "Can be posted");
  // "kept" is a marker no review would produce. Its survival shows that the line with an entry
  // number was not judged again.
  EXPECT_EQ(s.line(1, 1)["PostingReason"].toString(), "kept");
  EXPECT_EQ(s.line(1, 2)["Status"].toString(), "Can not be posted");
  EXPECT_EQ(s.line(1, 2)["PostingReason"].toString(), "Similar payment exists");
  EXPECT_EQ(s.line(1, 2)["Apply"].toInt(), 0);
  // One line is postable and the other is not, so the claim itself carries the hint that a
  // remainder will be left.
  EXPECT_EQ(s.claim(1)["PostingReason"].toString(), "Can not be completely posted");
}

TEST(ClaimReview, WithoutTheCarriersRulesItSaysSoAndGoesOn) {
  SampleCheck s;
  // Removed before the read, so neither the read nor the review finds rules for the carrier.
  s.mapping()->exec(R"(DELETE FROM "InsuranceCodes")");
  s.read(firstCharge("1"));
  s.review();
  EXPECT_TRUE(TestDialogs::messages().join('\n').contains("Code Not found"));
  EXPECT_EQ(s.claim(1)["Status"].toString(), "Can be posted");
}

TEST(ClaimReview, AReviewThatStopsStoresNothingNamesTheClaimAndLeavesPostOff) {
  SampleCheck s;
  s.read(paidAndDeniedClaims());
  s.review();
  // Post must be enabled after the good review; otherwise finding it disabled at the end would
  // prove nothing.
  ASSERT_TRUE(s.autopost().tbPost->isEnabled());
  // A marker status in every claim row: any verdict stored by the failed review, even for the
  // claim before the failing one, would overwrite it.
  s.workDb().exec(R"(UPDATE "ERA2100" SET "Status" = 'as before')");
  const QList<QVariantMap> before = s.rows("ERA2110");
  // GARMA000's case reads as a value the database refuses (an integer
  // overflow), so the review fails at its claim.
  s.db().exec(R"(ALTER TABLE "MWCAS" RENAME TO "MWCAS_T")");
  // The view takes over the table's name, so the review reads it unawares. SQLite's abs fails on
  // the smallest 64-bit integer, and the CASE evaluates it for case 2 alone, so claim 1 is
  // reviewed without trouble. The number is built by subtraction because its positive part does
  // not fit an integer literal.
  s.db().exec(R"(CREATE VIEW "MWCAS" AS SELECT "Case Number", "Insurance Carrier #2",
                   CASE WHEN "Case Number" = 2 THEN abs(-9223372036854775807 - 1) ELSE "Print Patient Statements" END
                     AS "Print Patient Statements" FROM "MWCAS_T")");
  // Switched off by hand because the first review had enabled it; the stopped review must not
  // enable it again.
  s.autopost().tbPost->setEnabled(false);
  EXPECT_EQ(s.autopost().ShowAdjustments(true), ModalResult::Cancel);
  EXPECT_FALSE(s.autopost().tbPost->isEnabled());
  EXPECT_TRUE(TestDialogs::messages().join('\n').contains("The review stopped at claim 2 (GARMA000-3)"))
      << TestDialogs::dialogLog().toStdString();
  for (const QVariantMap& c : s.rows("ERA2100")) EXPECT_EQ(c["Status"].toString(), "as before");
  // Claim 1's lines had already been reviewed when claim 2 failed, so equality here means the
  // review is stored as a whole or not at all.
  EXPECT_EQ(s.rows("ERA2110"), before);
}
