// Undoing a posted check: exactly what the posting wrote comes out again, in
// one unit.
#include <gtest/gtest.h>

#include "shell/TfrmOutput.h"
#include "tests/autopost/AutopostTestSupport.h"

using namespace AutopostTestSupport;

namespace {

// What the undo leaves as the posting wrote it, and what it may touch.
bool keptAsPosted(const QString& table, const QString& column) {
  // When the undo starts or stops restoring a column, this list has to change with it: a column
  // missing here is required to be back at its value before the posting.
  static const QMap<QString, QStringList> kept = {
      {"MWTRN", {"Allowed Amount", "Documentation", "User Code", "Date Modified"}},
      {"MWCLA", {"Claim Status 1", "Comment", "User Code"}},
      {"MWPAT", {"Last Payment Amount", "Date of Last Payment", "Patient_Remainder_Balance", "User Code"}},
  };
  // A table without an entry yields an empty list, so all its columns must match.
  return kept.value(table).contains(column);
}

// Every practice row equals the snapshot but for the columns the undo keeps
// as posted; the deposit row stays.
void expectAsBefore(const QMap<QString, QList<QVariantMap>>& before, const QMap<QString, QList<QVariantMap>>& after) {
  // Tables and columns are taken from the earlier snapshot, and rows are paired by position. This
  // relies on both snapshots listing rows in the same order.
  for (auto it = before.cbegin(); it != before.cend(); ++it) {
    if (it.key() == "MWDEP") continue;
    const QList<QVariantMap>& rows = after.value(it.key());
    // Guards the indexing below; a table missing afterwards counts as having no rows. The ASSERT
    // leaves this helper only, and the calling test goes on.
    ASSERT_EQ(rows.size(), it.value().size()) << it.key().toStdString();
    for (int i = 0; i < rows.size(); ++i)
      for (auto c = it.value()[i].cbegin(); c != it.value()[i].cend(); ++c)
        if (!keptAsPosted(it.key(), c.key())) {
          EXPECT_EQ(rows[i].value(c.key()), c.value()) << it.key().toStdString() << " row " << i << " "
                                                       << c.key().toStdString();
        }
  }
}

}  // namespace

TEST(Undo, APostedCheckComesOutExactlyAndPostsAgainTheSameWay) {
  Posting p;
  p.read(paidAndDeniedClaims());
  // Taken after the read and before the review, as the state the undo has to lead back to.
  const auto beforePosting = practiceSnapshot(p.db());
  p.reviewAndPost();
  // Remembered before the undo, since the checks below need the entry number to find the deposit
  // row and to see that the reference survives.
  const qint64 deposit = p.check().era1000()["DepositID"].toLongLong();
  const QList<QVariantMap> posted = postedTransactions(p.db());
  ASSERT_EQ(posted.size(), 5);

  // Answers are given in the order of the questions: yes to the undo, no to clearing the deposit
  // reference.
  TestDialogs::script({"Yes", "No"});
  p.autopost().ToolButton3Click();
  EXPECT_TRUE(TestDialogs::dialogLog().contains("Do you want to undo this 835?"));
  EXPECT_TRUE(TestDialogs::dialogLog().contains("Do you want to clear the Deposit reference?"));
  EXPECT_EQ(p.autopost().modalResult(), ModalResult::Cancel);
  EXPECT_TRUE(postedTransactions(p.db()).isEmpty());
  EXPECT_EQ(p.db().scalar(R"(SELECT COUNT(*) FROM "MWPAX")").toInt(), 0);
  for (int charge : {1, 2}) {
    const QVariantMap c = p.practiceRow("MWTRN", "Entry Number", charge);
    EXPECT_EQ(c["Insurance 1 Amount Paid"].toLongLong(), 0);
    EXPECT_EQ(c["Insurance 1 Paid"].toInt(), 0);
    EXPECT_EQ(c["Adjustment Amount"].toLongLong(), 0);
  }
  // Allowed amounts stay as posted: for charge 2 that is the 12 charged less the adjustment of 2.
  // They are among the columns listed in keptAsPosted.
  EXPECT_EQ(p.practiceRow("MWTRN", "Entry Number", 1)["Allowed Amount"].toLongLong(), money("100"));
  EXPECT_EQ(p.practiceRow("MWTRN", "Entry Number", 2)["Allowed Amount"].toLongLong(), money("10"));
  const QVariantMap patient = p.practiceRow("MWPAT", "Chart Number", "SMIJO000");
  EXPECT_EQ(patient["Patient Reference Balance"].toLongLong(), 0);
  EXPECT_EQ(patient["Last Payment Amount"].toLongLong(), money("-10"));
  EXPECT_EQ(patient["Date of Last Payment"].toString(), "2025-01-31");
  // Both payments are released, so the deposit again has its full 80 + 10 = 90 to apply.
  EXPECT_EQ(p.practiceRow("MWDEP", "Entry Number", deposit)["Unapplied Amount"].toLongLong(), money("90"));
  EXPECT_EQ(p.check().era1000()["DepositID"].toLongLong(), deposit);
  EXPECT_EQ(p.practiceRow("MWCLA", "Claim Number", 1)["Claim Status 1"].toString(), "6");
  EXPECT_EQ(p.practiceRow("MWCLA", "Claim Number", 3)["Claim Status 1"].toString(), "5");
  EXPECT_TRUE(p.practiceRow("MWCLA", "Claim Number", 3)["Comment"].toString().startsWith("MEDICARE PART B Denied"));
  // After the single values, the full comparison catches side effects in columns no one thought of
  // naming.
  expectAsBefore(beforePosting, practiceSnapshot(p.db()));
  for (int n : {1, 2}) {
    const QVariantMap l = p.line(1, n);
    EXPECT_EQ(l["Status"].toString(), "Can not be posted");
    EXPECT_EQ(l["Apply"].toInt(), 0);
    EXPECT_EQ(l["Payment_EntryNumber"].toInt(), 0);
    // The amount to apply returns to the line's full payment, ready for the next review.
    EXPECT_EQ(l["AmountToApply"], l["PaymentAmount"]);
    for (const QVariantMap& a : p.adjustments(1, n)) {
      EXPECT_EQ(a["Status"].toString(), "Can not be posted");
      EXPECT_EQ(a["PostingReason"].toString(), "");
      EXPECT_EQ(a["Apply"].toInt(), 0);
      // The entry number must go back to 0, because a line that still has one is taken as posted
      // by the next review and left alone.
      EXPECT_EQ(a["Adjustment_EntryNumber"].toInt(), 0);
    }
  }

  p.reviewAndPost();
  const QList<QVariantMap> again = postedTransactions(p.db());
  ASSERT_EQ(again.size(), 5);
  for (int i = 0; i < 5; ++i) {
    // The transactions are written anew with higher entry numbers, not restored, so ids are
    // compared by order and the remaining columns by value.
    EXPECT_GT(again[i]["Entry Number"].toLongLong(), posted.last()["Entry Number"].toLongLong());
    for (const char* column : {"Procedure Code", "Amount", "Description", "Unapplied Amount", "Deposit ID"})
      EXPECT_EQ(again[i][column], posted[i][column]) << column;
  }
  // The reference was kept, so the second posting uses the same deposit and adds no row.
  EXPECT_EQ(p.db().scalar(R"(SELECT COUNT(*) FROM "MWDEP")").toInt(), 1);
}

TEST(Undo, ChargesMarkedCompleteGetTheirEarlierFlagsBack) {
  Posting p;
  p.setup().cbMarkAllComplete->setChecked(true);
  p.setRule("WhenAdjustmentCausesCredit", "Over Apply");
  p.read({"CLP*SMIJO000-1*1*12*10*0~", "SVC*HC:36415*12*10~", "DTM*472*20250106~", "CAS*CO*45*2~", "REF*6R*2~"});
  // The flags are compared with this row rather than with zero, as the undo has to bring back
  // whatever stood there before.
  const QVariantMap before = p.practiceRow("MWTRN", "Entry Number", 2);
  p.reviewAndPost();
  // Proves that the posting did change a flag; without this the comparison after the undo could
  // pass on untouched values.
  EXPECT_EQ(p.practiceRow("MWTRN", "Entry Number", 2)["Guarantor Paid"].toInt(), 1);
  TestDialogs::script({"Yes", "No"});
  p.autopost().ToolButton3Click();
  const QVariantMap after = p.practiceRow("MWTRN", "Entry Number", 2);
  for (const char* flag : {"Insurance 1 Paid", "Insurance 2 Paid", "Insurance 3 Paid", "Attorney Paid", "Guarantor Paid"})
    EXPECT_EQ(after[flag], before[flag]) << flag;
}

TEST(Undo, NoChangesNothingAndClearingTheDepositReferenceMakesTheNextPostingANewDeposit) {
  Posting p;
  p.read(paidAndDeniedClaims());
  p.reviewAndPost();
  const auto posted = practiceSnapshot(p.db());
  // The working database is compared as well, since an undo would change the check's lines there
  // along with the practice.
  const auto working = workingSnapshot(p.workDb());
  // One answer is enough: declining the undo ends it before the deposit question.
  TestDialogs::script({"No"});
  p.autopost().ToolButton3Click();
  EXPECT_EQ(practiceSnapshot(p.db()), posted);
  EXPECT_EQ(workingSnapshot(p.workDb()), working);

  TestDialogs::script({"Yes", "Yes"});
  p.autopost().ToolButton3Click();
  EXPECT_EQ(p.check().era1000()["DepositID"].toInt(), 0);
  // Clearing the reference drops the link on the check, but the deposit row stays in the practice.
  EXPECT_EQ(p.db().scalar(R"(SELECT COUNT(*) FROM "MWDEP")").toInt(), 1);
  p.reviewAndPost();
  // The check no longer points to a deposit, so posting creates another with the same description
  // beside the old one: 1 + 1 = 2.
  EXPECT_EQ(p.db().scalar(R"(SELECT COUNT(*) FROM "MWDEP" WHERE "Description" = 'ERA AutoApply 1/31/2025')").toInt(), 2);
}

TEST(Undo, ATakeBackOfAReversalFallsBackByWhatItTook) {
  Posting p;
  p.setRule("ApplyReversals", 1);
  p.setRule("PaymentTakebackCode", "TB");
  // The flag starts at 1 so that the reversal has something to clear and the undo something to
  // restore.
  p.db().exec(R"(UPDATE "MWTRN" SET "Insurance 1 Paid" = 1 WHERE "Entry Number" = 1)");
  // A reversal with all amounts negative, and a check total of -50 to agree with the -50 paid on
  // its one line.
  p.read({"CLP*SMIJO000-1*22*-165*-50*0~", "SVC*HC:99214*-165*-50~", "DTM*472*20250106~", "REF*6R*1~"}, header("-50"));
  p.reviewAndPost();
  const QVariantMap takeBack = postedTransactions(p.db()).value(0);
  EXPECT_EQ(takeBack["Transaction Type"].toString(), "V");
  // The take-back has the opposite sign of a payment: the payer's -50 becomes a transaction of
  // +50, which puts 50 back on the charge and on the patient's balance.
  EXPECT_EQ(takeBack["Amount"].toLongLong(), money("50"));
  const qint64 deposit = p.check().era1000()["DepositID"].toLongLong();
  EXPECT_EQ(p.practiceRow("MWTRN", "Entry Number", 1)["Adjustment Amount"].toLongLong(), money("50"));
  EXPECT_EQ(p.practiceRow("MWTRN", "Entry Number", 1)["Insurance 1 Paid"].toInt(), 0);
  // The deposit of -50 is used up by the take-back of 50: -50 + 50 = 0. The undo must return it to
  // -50 and not to +50, which a routine that treats amounts as payments would produce.
  EXPECT_EQ(p.practiceRow("MWDEP", "Entry Number", deposit)["Unapplied Amount"].toLongLong(), 0);
  EXPECT_EQ(p.practiceRow("MWPAT", "Chart Number", "SMIJO000")["Patient Reference Balance"].toLongLong(), money("50"));

  TestDialogs::script({"Yes", "No"});
  p.autopost().ToolButton3Click();
  EXPECT_TRUE(postedTransactions(p.db()).isEmpty());
  EXPECT_EQ(p.practiceRow("MWTRN", "Entry Number", 1)["Adjustment Amount"].toLongLong(), 0);
  EXPECT_EQ(p.practiceRow("MWTRN", "Entry Number", 1)["Insurance 1 Paid"].toInt(), 1);
  EXPECT_EQ(p.practiceRow("MWDEP", "Entry Number", deposit)["Unapplied Amount"].toLongLong(), money("-50"));
  EXPECT_EQ(p.practiceRow("MWPAT", "Chart Number", "SMIJO000")["Patient Reference Balance"].toLongLong(), 0);
}

TEST(Undo, ClaimsWithoutPayerAndTransactionsGoneMeanwhileAreLeftAsTheyAre) {
  Posting p;
  // The added claim balances (50 paid and 60 adjusted make 110) and posts to charge 3, so its rows
  // can be told apart from those of the first claim.
  p.read(paidAndDeniedClaims() + QStringList{"CLP*SMIJO000-2*1*110*50*0~", "SVC*HC:99213*110*50~", "DTM*472*20250127~",
                                             "CAS*CO*45*60~", "REF*6R*3~"});
  p.reviewAndPost();
  // The third claim is taken off its payer; line 1's payment is deleted in
  // the practice program.
  p.workDb().exec(R"(UPDATE "ERA2100" SET "ClmSeq" = 0 WHERE "ID2100" = 3)");
  // Read before the deletion, because the number is needed afterwards to look for the row left
  // behind.
  const qint64 payment = p.line(1, 1)["Payment_EntryNumber"].toLongLong();
  // Only the transaction is deleted; its application row in MWPAX stays.
  p.db().exec(R"(DELETE FROM "MWTRN" WHERE "Entry Number" = :e)", {{"e", payment}});
  TestDialogs::script({"Yes", "No"});
  p.autopost().ToolButton3Click();
  EXPECT_EQ(p.line(1, 1)["Payment_EntryNumber"].toLongLong(), payment);
  EXPECT_EQ(p.line(1, 1)["Status"].toString(), "Can be posted");
  for (const QVariantMap& a : p.adjustments(1, 1)) EXPECT_EQ(a["Adjustment_EntryNumber"].toInt(), 0);
  EXPECT_EQ(p.line(1, 2)["Payment_EntryNumber"].toInt(), 0);
  // ClmSeq 0 gives no payer position to undo for, so the claim is passed over and stays posted.
  EXPECT_GT(p.line(3, 1)["Payment_EntryNumber"].toInt(), 0);
  // Charge 3 keeps both applications, the payment of 50 and the adjustment of 60.
  EXPECT_EQ(p.db().scalar(R"(SELECT COUNT(*) FROM "MWPAX" WHERE "Charge Reference" = 3)").toInt(), 2);
  // The payment the practice deleted keeps its application row.
  EXPECT_EQ(p.db().scalar(R"(SELECT COUNT(*) FROM "MWPAX" WHERE "Payment Reference" = :e)", {{"e", payment}}).toInt(), 1);
}

TEST(Undo, AFailureInsideChangesNothingAndNamesTheClaimAndLine) {
  Posting p;
  p.read(paidAndDeniedClaims());
  p.reviewAndPost();
  p.db().exec(R"(CREATE TRIGGER "keep_second_line" BEFORE DELETE ON "MWPAX" WHEN OLD."Charge Reference" = 2
                 BEGIN SELECT RAISE(ABORT, 'injected failure'); END)");
  const auto practiceBefore = practiceSnapshot(p.db());
  const auto workingBefore = workingSnapshot(p.workDb());
  // A single answer, because the deposit question must not be reached after a failure.
  TestDialogs::script({"Yes"});
  p.autopost().ToolButton3Click();
  EXPECT_EQ(practiceSnapshot(p.db()), practiceBefore);
  // Practice and working data are separate databases and must fall back together. If one kept the
  // changes, the check's lines would name transactions that no longer exist, or the other way
  // round.
  EXPECT_EQ(workingSnapshot(p.workDb()), workingBefore);
  EXPECT_TRUE(TestDialogs::dialogLog().contains("claim 1 (SMIJO000-1), line 2")) << TestDialogs::dialogLog().toStdString();
  EXPECT_TRUE(TestDialogs::dialogLog().contains("injected failure"));
  EXPECT_FALSE(TestDialogs::dialogLog().contains("Do you want to clear the Deposit reference?"));
}
