// Posting a reviewed check into the sample practice: one unit, landed once
// or not at all.
#include <gtest/gtest.h>

#include <QDir>
#include <QSysInfo>
#include <QTimer>

#include "autopost/PaymentWriters.h"
#include "shell/TfrmOutput.h"
#include "tests/autopost/AutopostTestSupport.h"
#include "tests/support/TestFiles.h"
#include "tools/PracticeSchema.h"

using namespace AutopostTestSupport;


TEST(Posting, APaidAndADeniedClaimPostAsThePracticeStoresThem) {
  Posting p;
  p.read(paidAndDeniedClaims());
  p.reviewAndPost();
  EXPECT_EQ(p.autopost().modalResult(), ModalResult::Yes);

  const QList<QVariantMap> deposits = p.db().rows(R"(SELECT * FROM "MWDEP")");
  ASSERT_EQ(deposits.size(), 1);
  const QVariantMap& d = deposits[0];
  EXPECT_EQ(d["Description"].toString(), "ERA AutoApply 1/31/2025");
  EXPECT_EQ(d["Payor Type"].toString(), "Insurance");
  EXPECT_EQ(d["Payment Method"].toString(), "Electronic");
  EXPECT_EQ(d["Deposit Code"].toString(), "A");
  EXPECT_EQ(d["Check Number"].toString(), "EFT12345");
  EXPECT_EQ(d["Payment Amount"].toLongLong(), money("90"));
  EXPECT_EQ(d["Unapplied Amount"].toLongLong(), 0);
  EXPECT_EQ(d["Deposit Date"].toString(), "2025-01-31");
  EXPECT_EQ(QStringList({d["Payment Code"].toString(), d["Adjustment Code"].toString(), d["Withhold Code"].toString(),
                         d["Deductible Code"].toString(), d["Take Back Code"].toString()}),
            QStringList({"MCPAY", "ADJ", "WH", "DED", "TB"}));
  EXPECT_EQ(d["Insurance Code"].toString(), "MCR01");
  EXPECT_EQ(d["Payor Name"].toString(), "Medicare Part B");
  EXPECT_EQ(p.check().era1000()["DepositID"].toLongLong(), d["Entry Number"].toLongLong());

  struct Written {
    const char* code;
    const char* type;
    const char* amount;
    const char* description;
    qint64 charge;
    const char* applied;
  };
  const Written expected[] = {{"MCPAY", "I", "-80", "1/6/2025 Ins Payment", 1, "-80"},
                              {"ADJ", "T", "-65", "1/6/2025 Ins Adj CO-45", 1, "-65"},
                              {"DED", "P", "0", "1/6/2025 Ins Ded 20.00", 1, "-20"},
                              {"MCPAY", "I", "-10", "1/6/2025 Ins Payment", 2, "-10"},
                              {"ADJ", "T", "-2", "1/6/2025 Ins Adj CO-45", 2, "-2"}};
  const QList<QVariantMap> trn = postedTransactions(p.db());
  ASSERT_EQ(trn.size(), 5);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const QVariantMap& t = trn[i];
    EXPECT_EQ(t["Procedure Code"].toString(), expected[i].code);
    EXPECT_EQ(t["Transaction Type"].toString(), expected[i].type);
    EXPECT_EQ(t["Amount"].toLongLong(), money(expected[i].amount));
    EXPECT_EQ(t["Description"].toString(), expected[i].description);
    EXPECT_EQ(t["Chart Number"].toString(), "SMIJO000");
    EXPECT_EQ(t["Case Number"].toInt(), 1);
    EXPECT_EQ(t["Claim Number"].toInt(), 0);
    EXPECT_EQ(t["Date From"].toString(), "2025-01-31");
    EXPECT_EQ(t["Document Number"].toString(), "2501060001");
    EXPECT_EQ(t["Who Paid"].toString(), "1");
    EXPECT_EQ(t["Unapplied Amount"].toLongLong(), 0);
    EXPECT_EQ(t["Deposit ID"].toLongLong(), d["Entry Number"].toLongLong());
    const QList<QVariantMap> pax =
        p.db().rows(R"(SELECT * FROM "MWPAX" WHERE "Payment Reference" = :e)", {{"e", t["Entry Number"]}});
    ASSERT_EQ(pax.size(), 1);
    EXPECT_EQ(pax[0]["Charge Reference"].toLongLong(), expected[i].charge);
    EXPECT_EQ(pax[0]["Payment Amount"].toLongLong(), money(expected[i].applied));
  }
  const QVariantMap c1 = p.practiceRow("MWTRN", "Entry Number", 1);
  EXPECT_EQ(c1["Insurance 1 Amount Paid"].toLongLong(), money("-80"));
  EXPECT_EQ(c1["Insurance 1 Paid"].toInt(), 1);
  EXPECT_EQ(c1["Adjustment Amount"].toLongLong(), money("-65"));
  EXPECT_EQ(c1["Allowed Amount"].toLongLong(), money("100"));
  const QVariantMap c2 = p.practiceRow("MWTRN", "Entry Number", 2);
  EXPECT_EQ(c2["Insurance 1 Amount Paid"].toLongLong(), money("-10"));
  EXPECT_EQ(c2["Insurance 1 Paid"].toInt(), 1);
  EXPECT_EQ(c2["Adjustment Amount"].toLongLong(), money("-2"));
  EXPECT_EQ(c2["Allowed Amount"].toLongLong(), money("10"));
  EXPECT_EQ(p.practiceRow("MWCLA", "Claim Number", 1)["Claim Status 1"].toString(), "6");

  const QVariantMap patient = p.practiceRow("MWPAT", "Chart Number", "SMIJO000");
  EXPECT_EQ(patient["Patient Reference Balance"].toLongLong(), money("-157"));
  EXPECT_EQ(patient["Last Payment Amount"].toLongLong(), money("-10"));
  EXPECT_EQ(patient["Date of Last Payment"].toString(), "2025-01-31");
  EXPECT_EQ(patient["Patient_Remainder_Balance"].toLongLong(), 0);

  const QString denial = "MEDICARE PART B Denied this claim on 01-31-2025\r Check number EFT12345\r Check Amount $90.00\r";
  const QVariantMap denied = p.practiceRow("MWCLA", "Claim Number", 3);
  EXPECT_EQ(denied["Claim Status 1"].toString(), "5");
  EXPECT_EQ(denied["Comment"].toString(), denial);
  for (int charge : {5, 6, 7}) EXPECT_EQ(p.practiceRow("MWTRN", "Entry Number", charge)["Documentation"].toString(), denial);
  const QVariantMap untouched = p.practiceRow("MWCLA", "Claim Number", 2);
  EXPECT_EQ(untouched["Claim Status 1"].toString(), "1");
  EXPECT_EQ(untouched["Comment"].toString(), "");
  EXPECT_TRUE(p.autopost().windowTitle().startsWith("835 Autopost... Completed in 00:00:"));
  // The run ends with the posting report of what it posted.
  const QString report = QDir(qEnvironmentVariable("SABLECREST_PRINT_DIR")).filePath("Autopost Detail Report-1.pdf");
  EXPECT_TRUE(TestDialogs::dialogLog().contains("LOG PRINT " + report)) << TestDialogs::dialogLog().toStdString();
  EXPECT_TRUE(TestFiles::squeezedLines(TestFiles::pdfText(report)).contains("Total Payments Applied: 90.00"))
      << TestFiles::pdfText(report).toStdString();

  // Entry numbers in the working tables: nothing is posted twice.
  EXPECT_GT(p.line(1, 1)["Payment_EntryNumber"].toLongLong(), 11);
  for (const QVariantMap& a : p.adjustments(1, 1)) EXPECT_GT(a["Adjustment_EntryNumber"].toLongLong(), 11);
  const auto before = practiceSnapshot(p.db());
  p.reviewAndPost();
  EXPECT_EQ(practiceSnapshot(p.db()), before);
}

TEST(Posting, AFailureInsideTheUnitLeavesEverythingAsItWasAndTheNextPostLandsOnce) {
  Posting p;
  p.read(paidAndDeniedClaims());
  p.review();
  // The second line's application is refused by the database.
  p.db().exec(R"(CREATE TRIGGER "refuse_second_line" BEFORE INSERT ON "MWPAX" WHEN NEW."Charge Reference" = 2
                 BEGIN SELECT RAISE(ABORT, 'injected failure'); END)");
  const auto practiceBefore = practiceSnapshot(p.db());
  const auto workingBefore = workingSnapshot(p.workDb());
  win().frmOutput->Clear();
  EXPECT_FALSE(p.post());
  EXPECT_NE(p.autopost().modalResult(), ModalResult::Yes);
  EXPECT_EQ(practiceSnapshot(p.db()), practiceBefore);
  EXPECT_EQ(workingSnapshot(p.workDb()), workingBefore);
  const QString log = win().frmOutput->Text();
  EXPECT_TRUE(log.contains("An error occured applying payment reference information")) << log.toStdString();
  EXPECT_TRUE(log.contains("injected failure")) << log.toStdString();
  EXPECT_TRUE(log.contains("claim 1 (SMIJO000-1), line 2")) << log.toStdString();
  EXPECT_FALSE(TestDialogs::dialogLog().contains("Autopost Detail Report"));

  p.db().exec(R"(DROP TRIGGER "refuse_second_line")");
  ASSERT_TRUE(p.post());
  EXPECT_EQ(postedTransactions(p.db()).size(), 5);
  EXPECT_EQ(p.db().scalar(R"(SELECT COUNT(*) FROM "MWDEP")").toInt(), 1);
  EXPECT_EQ(p.db().scalar(R"(SELECT COUNT(*) FROM "MWPAX")").toInt(), 5);
}

TEST(PaymentWriters, EachWriterStoresThePracticesSigns) {
  Posting p;
  const qint64 deposit = p.practice.add("MWDEP", {{"Payment Amount", "100"}, {"Unapplied Amount", "100"}});
  auto row = [&](const QString& t, const QString& k, const QVariant& v) { return p.practiceRow(t, k, v); };
  PostingContext context{QDate(2025, 1, 31), "", QDateTime(QDate(2025, 2, 3), QTime(10, 0)), QDate(2025, 2, 3)};
  {
    Transaction unit(p.db());
    PaymentWriters w(p.db(), context);
    const qint64 adj = w.AddPayDetail(1, 1, Money::parse("30"), Money::parse("20"), deposit, "EFT1", "ADJ", "adj", false, false);
    ASSERT_GT(adj, 0);
    const QVariantMap t = row("MWTRN", "Entry Number", adj);
    EXPECT_EQ(t["Amount"].toLongLong(), money("-30"));
    EXPECT_EQ(t["Unapplied Amount"].toLongLong(), money("-10"));
    EXPECT_EQ(row("MWPAX", "Payment Reference", adj)["Payment Amount"].toLongLong(), money("-20"));
    EXPECT_EQ(row("MWTRN", "Entry Number", 1)["Adjustment Amount"].toLongLong(), money("-20"));
    w.flush();
    EXPECT_EQ(row("MWPAT", "Chart Number", "SMIJO000")["Patient Reference Balance"].toLongLong(), money("-30"));
    EXPECT_EQ(row("MWDEP", "Entry Number", deposit)["Unapplied Amount"].toLongLong(), money("100"));

    p.db().exec(R"(UPDATE "MWTRN" SET "Insurance 1 Paid" = 1 WHERE "Entry Number" = 2)");
    const qint64 back = w.AddReversalDetail(2, 1, Money::parse("-50"), Money::parse("-50"), deposit, "EFT1", "TB",
                                            "back", true, true);
    const QVariantMap b = row("MWTRN", "Entry Number", back);
    EXPECT_EQ(b["Amount"].toLongLong(), money("50"));
    EXPECT_EQ(b["Unapplied Amount"].toLongLong(), 0);
    EXPECT_EQ(row("MWPAX", "Payment Reference", back)["Payment Amount"].toLongLong(), money("50"));
    w.flush();
    EXPECT_EQ(row("MWDEP", "Entry Number", deposit)["Unapplied Amount"].toLongLong(), money("150"));
    EXPECT_EQ(row("MWPAT", "Chart Number", "SMIJO000")["Patient Reference Balance"].toLongLong(), money("20"));
    const QVariantMap charge = row("MWTRN", "Entry Number", 2);
    EXPECT_EQ(charge["Insurance 1 Paid"].toInt(), 0);
    EXPECT_EQ(charge["Adjustment Amount"].toLongLong(), money("50"));
    EXPECT_EQ(charge["Insurance 1 Amount Paid"].toLongLong(), 0);
    ASSERT_EQ(w.flagChanges().size(), 1);
    EXPECT_EQ(w.flagChanges()[0].before.toInt(), 1);
    unit.commit();
  }
  // The gate: nothing is written.
  const auto before = practiceSnapshot(p.db());
  Transaction unit(p.db());
  PaymentWriters w(p.db(), context);
  EXPECT_EQ(w.AddPayDetail(1, 1, Money::parse("5"), Money::parse("5"), deposit, "", "NOCODE", "", true, false), 0);
  for (int sequence : {0, 4})
    EXPECT_EQ(w.AddPayDetail(1, sequence, Money::parse("5"), Money::parse("5"), deposit, "", "MCPAY", "", true, false), 0);
  EXPECT_EQ(w.AddReversalDetail(0, 1, Money::parse("5"), Money::parse("5"), deposit, "", "TB", "", true, true), 0);
  EXPECT_EQ(w.AddPayDetail(777, 1, Money::parse("5"), Money::parse("5"), deposit, "", "MCPAY", "", true, false), 0);
  w.flush();
  unit.commit();
  EXPECT_EQ(practiceSnapshot(p.db()), before);
}

TEST(Posting, AnAdjustmentThatWouldLeaveACreditFollowsTheCarriersRule) {
  Posting p;
  p.mapAdjustment("PR", "2", "DED");
  // 165.00 charged, 80.00 paid: a CO of 100.00 would leave a credit, a PR of
  // the same size is the patient's and posts.
  p.read({"CLP*SMIJO000-1*1*165*80*100~", "SVC*HC:99214*165*80~", "DTM*472*20250106~", "CAS*CO*45*100~",
          "CAS*PR*2*100~", "REF*6R*1~"});
  p.reviewAndPost();
  const QList<QVariantMap> adj = p.adjustments(1, 1);
  EXPECT_EQ(adj[0]["Status"].toString(), "Can not be posted");
  EXPECT_EQ(adj[0]["PostingReason"].toString(), "Adjustment causes credit");
  EXPECT_EQ(adj[0]["Apply"].toInt(), 0);
  EXPECT_EQ(adj[0]["Adjustment_EntryNumber"].toInt(), 0);
  EXPECT_GT(adj[1]["Adjustment_EntryNumber"].toInt(), 0);
}

TEST(Posting, ACodelessOneCentAdjustmentOfASecondaryClaimThatWouldLeaveACreditIsHeld) {
  Posting p;
  p.db().exec(R"(UPDATE "MWCLA" SET "Insurance Carrier 1" = 'BCB01', "Insurance Carrier 2" = 'MCR01' WHERE "Claim Number" = 1)");
  p.db().exec(R"(UPDATE "MWTRN" SET "Amount" = :a WHERE "Entry Number" = 1)", {{"a", money("0.01")}});
  const qint64 paid = p.practice.add("MWTRN", {{"Chart Number", "SMIJO000"}, {"Transaction Type", "I"}, {"Amount", "-0.01"}});
  p.practice.add("MWPAX", {{"Payment Reference", paid}, {"Charge Reference", 1}, {"Payment Amount", "-0.01"}, {"Who Paid", "1"}});
  p.setRule("Apply1CentCharges", 1);
  p.setRule("WhenAdjustmentCausesCredit", "Over Apply");
  p.mapAdjustment("CO", "45", "", false);
  p.read({"CLP*SMIJO000-1*2*0.01*0*0~", "SVC*HC:99214*0.01*0~", "DTM*472*20250106~", "CAS*CO*45*0.01~", "REF*6R*1~"});
  p.reviewAndPost();
  const QVariantMap a = p.adjustments(1, 1).value(0);
  EXPECT_EQ(p.claim(1)["ClmSeq"].toInt(), 2);
  EXPECT_EQ(a["PostingReason"].toString(), "Adjustment causes credit (Ins ");
  EXPECT_EQ(a["Apply"].toInt(), 0);
  EXPECT_EQ(a["Adjustment_EntryNumber"].toInt(), 0);
}

TEST(Posting, AChallengedAdjustmentPutsTheClaimInChallengeEvenUnapplied) {
  Posting p;
  p.mapAdjustment("CO", "50", "ADJ", false);
  p.mapping()->exec(R"(UPDATE "APADJS" SET "ChallengeClaim" = 1 WHERE "ReasonCode" = '50')");
  p.read({"CLP*SMIJO000-1*1*165*80*0~", "SVC*HC:99214*165*80~", "DTM*472*20250106~", "CAS*CO*50*85~", "REF*6R*1~"});
  p.reviewAndPost();
  const QVariantMap claim = p.practiceRow("MWCLA", "Claim Number", 1);
  EXPECT_EQ(claim["Claim Status 1"].toString(), "4");
  EXPECT_EQ(claim["Comment"].toString(),
            "MEDICARE PART B Made Adjustment to this claim on 01-31-2025\r Check number EFT12345\r Check Amount "
            "$90.00\rCO-50 These are non-covered services\r");
  EXPECT_EQ(p.claim(1)["ChallengeClaim"].toInt(), 1);
  EXPECT_EQ(p.adjustments(1, 1).value(0)["Adjustment_EntryNumber"].toInt(), 0);
}

TEST(Posting, MarkingChargesCompleteLeavesTheGuarantorOpenOnlyForACredit) {
  for (const auto& [adjustment, guarantorPaid] : {std::pair{"2.01", 1}, std::pair{"2.02", 0}}) {
    SCOPED_TRACE(adjustment);
    Posting p;
    p.setup().cbMarkAllComplete->setChecked(true);
    p.setRule("WhenAdjustmentCausesCredit", "Over Apply");  // the adjustment posts in full
    p.read({"CLP*SMIJO000-1*1*12*10*0~", "SVC*HC:36415*12*10~", "DTM*472*20250106~",
            QString("CAS*CO*45*%1~").arg(adjustment), "REF*6R*2~"});
    p.reviewAndPost();
    const QVariantMap charge = p.practiceRow("MWTRN", "Entry Number", 2);
    for (const char* flag : {"Insurance 1 Paid", "Insurance 2 Paid", "Insurance 3 Paid", "Attorney Paid"})
      EXPECT_EQ(charge[flag].toInt(), 1) << flag;
    EXPECT_EQ(charge["Guarantor Paid"].toInt(), guarantorPaid);
  }
}

TEST(Posting, RestsBelowACentOfDepositsBecomeZero) {
  Posting p;
  const qint64 half = p.practice.add("MWDEP", {{"Unapplied Amount", "0.005"}});
  const qint64 cent = p.practice.add("MWDEP", {{"Unapplied Amount", "0.01"}});
  p.read({"CLP*SMIJO000-1*1*12*10*0~", "SVC*HC:36415*12*10~", "DTM*472*20250106~", "REF*6R*2~"},
         header("10.004", "CHK"));
  p.reviewAndPost();
  const QVariantMap deposit = p.practiceRow("MWDEP", "Entry Number", p.check().era1000()["DepositID"]);
  EXPECT_EQ(deposit["Payment Method"].toString(), "Check");
  EXPECT_EQ(deposit["Unapplied Amount"].toLongLong(), 0);
  EXPECT_EQ(p.practiceRow("MWDEP", "Entry Number", half)["Unapplied Amount"].toLongLong(), 0);
  EXPECT_EQ(p.practiceRow("MWDEP", "Entry Number", cent)["Unapplied Amount"].toLongLong(), money("0.01"));
}

TEST(Posting, ACheckWithoutCarrierOrDepositIsNotPosted) {
  Posting p;
  p.read(paidAndDeniedClaims());
  p.review();
  const auto before = practiceSnapshot(p.db());
  p.check().setEra1000("InsuranceCode", "");
  EXPECT_FALSE(p.post());
  EXPECT_TRUE(TestDialogs::dialogLog().contains("Unable to post EOB, Insurance Company Unknown"));
  EXPECT_EQ(practiceSnapshot(p.db()), before);
  p.check().setEra1000("InsuranceCode", "MCR01");
  p.check().setEra1000("DepositID", 999);
  EXPECT_FALSE(p.post());
  EXPECT_TRUE(TestDialogs::dialogLog().contains("EOB was not posted. Unable to find Deposit."));
  EXPECT_NE(p.autopost().modalResult(), ModalResult::Yes);
  EXPECT_EQ(practiceSnapshot(p.db()), before);
}

TEST(Posting, APatientAnotherUserHoldsIsWaitedForThenTheCheckPostsOnce) {
  Posting p;
  p.read(paidAndDeniedClaims());
  p.review();
  auto locks = p.mapping();
  RecordLocks table(*locks);  // makes the lock table
  locks->exec(R"(INSERT INTO "RecordLocks" ("TableName", "RowKey", "Owner", "Host", "Process", "LockedAt")
                 VALUES ('MWPAT', 'SMIJO000', 'frontdesk', 'other-desktop', 4242, '2025-02-03 09:00:00'))");
  // The other user closes the patient while the message is up.
  int waits = 0;
  QTimer release;
  QObject::connect(&release, &QTimer::timeout, [&] {
    if (++waits == 2) locks->exec(R"(DELETE FROM "RecordLocks" WHERE "Host" = 'other-desktop')");
  });
  release.start(5);
  ASSERT_TRUE(p.post());
  EXPECT_TRUE(TestDialogs::dialogLog().contains(
      "Patient SMIJO000 is locked by another user. Autopost can not continue until the record is closed by the other user."));
  EXPECT_EQ(postedTransactions(p.db()).size(), 5);
  EXPECT_EQ(p.db().scalar(R"(SELECT COUNT(*) FROM "MWDEP")").toInt(), 1);
  // The posting let go of its own locks.
  EXPECT_EQ(locks->scalar(R"(SELECT COUNT(*) FROM "RecordLocks")").toInt(), 0);
}

TEST(Posting, ADatabaseAnotherUserIsWritingIsWaitedFor) {
  Posting p;
  p.read(paidAndDeniedClaims());
  p.review();
  auto other = Database::openPractice(p.practice.dataPath());
  other->begin();
  QTimer::singleShot(0, [&] { other->commit(); });
  ASSERT_TRUE(p.post());
  EXPECT_TRUE(TestDialogs::dialogLog().contains("is locked by another user. Autopost can not continue"));
  EXPECT_EQ(postedTransactions(p.db()).size(), 5);
}
