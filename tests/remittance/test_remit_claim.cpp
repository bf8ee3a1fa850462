// The claim-level primary remittance entry: the claim's MWERC row as the
// secondary claim builders read it.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>

#include "remittance/CodeTables.h"
#include "tests/remittance/EraTestSupport.h"
#include "tests/remittance/RemitEntryPractice.h"

using TestDialogs::script;

TEST(RemitClaim, InvalidClaimIsRefused) {
  RemitPractice p;
  EXPECT_FALSE(p.claimLevel->OpenDetail(0, "CH01"));
  p.claimLevel->ShowDetail(-3, "CH01");
  EXPECT_EQ(p.newMessages(), QStringList({"MESSAGE [OK] The claim selected was invalid. => OK",
                                          "MESSAGE [OK] The claim selected was invalid. => OK"}));
  EXPECT_FALSE(p.claimLevel->CheckMinimum(0, "CH01"));
}

TEST(RemitClaim, PaymentFiguresReplaceTheStoredOnesOnScreen) {
  RemitPractice p;
  const qint64 paid = p.claim();
  const qint64 first = p.charge(paid), second = p.charge(paid);
  p.pay(first, "-50.00", "2025-01-10");
  p.pay(second, "-30.00", "2025-01-20");
  p.pay(second, "-5.00", "2025-01-25", "I", "2");  // the second payer's: not counted
  p.f.add("MWERC", {{"Chart Number", "CH01"}, {"Claim Number", paid}, {"Adjudication Date", "2024-12-01"},
                    {"Payer Amount Paid", "10.00"}, {"Patient Amount Paid", "0.5"}, {"Tax", "-12.5"},
                    {"HCPCS Payable", "0"}});
  TfrmRemitCLA& w = *p.claimLevel;
  ASSERT_TRUE(w.OpenDetail(paid, "CH01"));
  EXPECT_EQ(w.edtPayerAmtPaid->text(), "80");
  EXPECT_EQ(w.edtAdjDate->date(), QDate(2025, 1, 20));
  EXPECT_EQ(w.edtPatientAmtPaid->text(), ".5");
  EXPECT_EQ(w.edtHCPCSPayable->text(), "0");
  // A stored negative amount keeps its sign, so saving never flips it.
  EXPECT_EQ(w.edtTax->text(), "-12.5");
  EXPECT_EQ(w.edtESRDPaid->text(), "");
  EXPECT_EQ(w.lblClm->text(), QString::number(paid));
  EXPECT_EQ(w.lblChart->text(), "CH01");
  ASSERT_TRUE(w.btnSaveClick());
  const QVariantMap row = p.mwerc(paid).value(0);
  EXPECT_EQ(RemitPractice::amount(row["Payer Amount Paid"]), "80.00");
  EXPECT_EQ(row["Adjudication Date"].toString(), "2025-01-20");
  EXPECT_EQ(RemitPractice::amount(row["Tax"]), "-12.50");
  EXPECT_EQ(RemitPractice::amount(row["Patient Amount Paid"]), "0.50");
  EXPECT_EQ(RemitPractice::amount(row["ESRD Paid"]), "NULL");

  // Without primary payments: "0" and today.
  const qint64 unpaid = p.claim("CH02");
  p.charge(unpaid, "40.00", {}, "CH02");
  ASSERT_TRUE(w.OpenDetail(unpaid, "CH02"));
  EXPECT_EQ(w.edtPayerAmtPaid->text(), "0");
  EXPECT_EQ(w.edtAdjDate->date(), QDate(2025, 2, 3));
  EXPECT_EQ(w.edtTax->text(), "");
}

TEST(RemitClaim, AmountBoxesStoreValidAmountsAndEmptyTheOthers) {
  struct Case {
    const char* typed;
    const char* stored;  // "NULL" when the box is emptied
  };
  const Case cases[] = {{"100", "100.00"}, {"100.5", "100.50"}, {".5", "0.50"},   {"12.345", "NULL"},
                        {"-3.25", "-3.25"}, {"", "NULL"},        {"1,000", "NULL"}, {"abc", "NULL"}};
  RemitPractice p;
  // The claim without a row gets one inserted; the one with a row has it updated.
  const qint64 inserted = p.claim("CH01");
  const qint64 updated = p.claim("CH02");
  p.f.add("MWERC", {{"Chart Number", "CH02"}, {"Claim Number", updated}, {"Tax", "7.00"}, {"Discount Amount", "1"}});
  for (const qint64 claim : {inserted, updated}) {
    const QString chart = claim == inserted ? "CH01" : "CH02";
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.typed) + " on " + chart.toStdString());
      TfrmRemitCLA& w = *p.claimLevel;
      ASSERT_TRUE(w.OpenDetail(claim, chart));
      w.edtTax->setText(c.typed);
      w.edtDiscount->setText(c.typed);
      ASSERT_TRUE(w.btnSaveClick());
      if (QByteArray(c.stored) == "NULL") {
        EXPECT_EQ(w.edtTax->text(), "");
      }
      const QList<QVariantMap> rows = p.mwerc(claim);
      ASSERT_EQ(rows.size(), 1);
      EXPECT_EQ(RemitPractice::amount(rows[0]["Tax"]), c.stored);
      EXPECT_EQ(RemitPractice::amount(rows[0]["Discount Amount"]), c.stored);
    }
  }
  EXPECT_TRUE(p.newMessages().isEmpty());
}

TEST(RemitClaim, GroupsAreStoredOnlyWithTheirGroupCode) {
  RemitPractice p;
  const qint64 claim = p.claim();
  FixtureRow stored = {{"Chart Number", "CH01"}, {"Claim Number", claim}, {"1 Group Code", "CO"},
                       {"1 Reason Code 1", "45"}, {"1 Amount 1", "20.00"}, {"1 Units 1", 2},
                       {"2 Group Code", "XX"},    {"2 Reason Code 1", "1"}, {"3 Group Code", "PR"},
                       {"3 Reason Code 1", "3"},  {"Coverage Amount", "80.00"}};
  p.f.add("MWERC", stored);
  TfrmRemitCLA& w = *p.claimLevel;
  ASSERT_TRUE(w.OpenDetail(claim, "CH01"));
  EXPECT_EQ(w.cbGroupCode[0]->currentText(), "CO");
  EXPECT_EQ(w.edtReason[0][0]->text(), "45");
  EXPECT_EQ(w.edtAmount[0][0]->text(), "20");
  EXPECT_EQ(w.edtUnits[0][0]->text(), "2");
  EXPECT_EQ(w.edtAmount[0][1]->text(), "");
  // A stored code that is none of the items loads with nothing chosen.
  EXPECT_EQ(w.cbGroupCode[1]->currentText(), "");
  EXPECT_EQ(w.edtReason[1][0]->text(), "1");

  // Group 1 loses its code: its reasons are typed but nothing of it is kept.
  w.cbGroupCode[0]->setCurrentIndex(0);
  w.edtReason[0][1]->setText("253");
  w.edtAmount[0][1]->setText("5");
  ASSERT_TRUE(w.btnSaveClick());
  QVariantMap row = p.mwerc(claim).value(0);
  for (const QString& field : {QString("1 Group Code"), QString("1 Reason Code 1"), QString("1 Amount 1"),
                               QString("1 Units 1"), QString("1 Reason Code 2"), QString("2 Group Code"),
                               QString("2 Reason Code 1")})
    EXPECT_TRUE(row[field].isNull()) << field.toStdString();
  // What the window does not edit stays.
  EXPECT_EQ(row["3 Group Code"].toString(), "PR");
  EXPECT_EQ(RemitPractice::amount(row["Coverage Amount"]), "80.00");

  // Group 2 with a code: each reason with its amount, units only when given.
  ASSERT_TRUE(w.OpenDetail(claim, "CH01"));
  w.cbGroupCode[1]->setCurrentText("PR");
  w.edtReason[1][0]->setText("1");
  w.edtAmount[1][0]->setText("12.5");
  w.edtReason[1][2]->setText("2");
  w.edtAmount[1][2]->setText("-3");
  w.edtUnits[1][2]->setText("4");
  w.edtAmount[1][4]->setText("9");  // no reason: not stored
  ASSERT_TRUE(w.btnSaveClick());
  row = p.mwerc(claim).value(0);
  EXPECT_EQ(row["2 Group Code"].toString(), "PR");
  EXPECT_EQ(row["2 Reason Code 1"].toString(), "1");
  EXPECT_EQ(RemitPractice::amount(row["2 Amount 1"]), "12.50");
  EXPECT_TRUE(row["2 Units 1"].isNull());
  EXPECT_TRUE(row["2 Reason Code 2"].isNull());
  EXPECT_EQ(row["2 Reason Code 3"].toString(), "2");
  EXPECT_EQ(RemitPractice::amount(row["2 Amount 3"]), "-3.00");
  EXPECT_EQ(row["2 Units 3"].toLongLong(), 4);
  EXPECT_TRUE(row["2 Amount 5"].isNull());
}

TEST(RemitClaim, ASaveThatCannotBeStoredNamesTheBoxAndKeepsTheEntry) {
  struct Case {
    int group, row;
    const char* amount;
    const char* units;
    const char* message;
  };
  const Case cases[] = {
      {0, 1, "", "", "CAS 1, row 2, Amount: reason 96 has no amount. Nothing was saved."},
      {1, 0, "1.2.3", "", "CAS 2, row 1, Amount: \"1.2.3\" is not a valid amount for reason 96. Nothing was saved."},
      {0, 5, "10", "1.5", "CAS 1, row 6, Units: \"1.5\" is not a whole number of units for reason 96. Nothing was saved."},
  };
  RemitPractice p;
  const qint64 withRow = p.claim("CH01");
  const qint64 withoutRow = p.claim("CH02");
  p.f.add("MWERC", {{"Chart Number", "CH01"}, {"Claim Number", withRow}, {"Tax", "7.00"}});
  for (const qint64 claim : {withRow, withoutRow}) {
    const QString chart = claim == withRow ? "CH01" : "CH02";
    for (const Case& c : cases) {
      SCOPED_TRACE(c.message);
      TfrmRemitCLA& w = *p.claimLevel;
      ASSERT_TRUE(w.OpenDetail(claim, chart));
      w.edtTax->setText("99");
      w.cbGroupCode[c.group]->setCurrentText("CO");
      w.edtReason[c.group][c.row]->setText("96");
      w.edtAmount[c.group][c.row]->setText(c.amount);
      w.edtUnits[c.group][c.row]->setText(c.units);
      EXPECT_FALSE(w.btnSaveClick());
      EXPECT_EQ(p.newMessages(), QStringList({QStringLiteral("MESSAGE [OK] %1 => OK").arg(c.message)}));
      // Nothing written; the typed entry stays, switched on, on its tab.
      const QList<QVariantMap> rows = p.mwerc(claim);
      if (claim == withRow) {
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(RemitPractice::amount(rows[0]["Tax"]), "7.00");
        EXPECT_TRUE(rows[0]["1 Group Code"].isNull());
      } else {
        EXPECT_TRUE(rows.isEmpty());
      }
      EXPECT_EQ(w.edtTax->text(), "99");
      EXPECT_EQ(w.edtReason[c.group][c.row]->text(), "96");
      EXPECT_EQ(w.edtAmount[c.group][c.row]->text(), c.amount);
      EXPECT_TRUE(w.edtAmount[c.group][c.row]->isEnabled());
      EXPECT_EQ(w.PageControl1->currentIndex(), 2 + c.group);
      EXPECT_NE(w.result(), QDialog::Accepted);
    }
  }
}

TEST(RemitClaim, RemarkBoxesAreUpperCaseAndLookUpTheirCode) {
  RemitPractice p;
  const qint64 claim = p.claim();
  TfrmRemitCLA& w = *p.claimLevel;
  // Without the remark table nothing moves.
  ASSERT_TRUE(w.OpenDetail(claim, "CH01"));
  w.edtRemark[0]->setText("ma01");
  EXPECT_EQ(w.edtRemark[0]->text(), "MA01");
  EXPECT_EQ(w.CurrentRemarkCode(), "");

  // The remark table as the code-table download imports it.
  const QString file = TestEnv::makeDir("download") + "ERAMOAREMARKS.adt";
  EraTestSupport::writeCodeTable(file, "ERAMOAREMARKS", "DESCRIPTION",
                                 {{"MA130", "Your claim contains incomplete and/or invalid information."},
                                  {"M15", "Separately billed services have been bundled."},
                                  {"MA01", "Alert: If you do not agree with what we approved..."}});
  CodeTables::importFiles(*Database::openFolder(receiverSettings().SharedProductDirectory),
                          {{*CodeTables::find(CodeTables::kRemarks), file}}, false);
  ASSERT_TRUE(w.OpenDetail(claim, "CH01"));
  EXPECT_EQ(w.CurrentRemarkCode(), "M15");
  w.edtRemark[1]->setText("ma01");
  EXPECT_EQ(w.edtRemark[1]->text(), "MA01");
  EXPECT_EQ(w.CurrentRemarkCode(), "MA01");
  EXPECT_EQ(w.mmoMOA->toPlainText(), "Alert: If you do not agree with what we approved...");
  // No exact match: the table stays where it is.
  w.edtRemark[2]->setText("MA1");
  EXPECT_EQ(w.CurrentRemarkCode(), "MA01");
  ASSERT_TRUE(w.btnSaveClick());
  const QVariantMap row = p.mwerc(claim).value(0);
  EXPECT_EQ(row["Remark Code 2"].toString(), "MA01");
  EXPECT_EQ(row["Remark Code 3"].toString(), "MA1");
  EXPECT_EQ(row["Remark Code 1"].toString(), "");
  EXPECT_FALSE(row["Remark Code 1"].isNull());
}

TEST(RemitClaim, TwoRowsLoadNothingAndASaveUpdatesBoth) {
  RemitPractice p;
  const qint64 claim = p.claim();
  p.f.add("MWERC", {{"Chart Number", "CH01"}, {"Claim Number", claim}, {"Adjudication Date", "2025-01-05"},
                    {"Payer Amount Paid", "10.00"}, {"Tax", "1.00"}});
  p.f.add("MWERC", {{"Chart Number", "CH01"}, {"Claim Number", claim}, {"Tax", "2.00"}});
  TfrmRemitCLA& w = *p.claimLevel;
  EXPECT_TRUE(w.CheckMinimum(claim, "CH01"));
  ASSERT_TRUE(w.OpenDetail(claim, "CH01"));
  EXPECT_EQ(w.LoadedRowCount(), 2);
  EXPECT_EQ(w.edtTax->text(), "");
  EXPECT_EQ(w.edtPayerAmtPaid->text(), "0");
  w.edtTax->setText("3");
  ASSERT_TRUE(w.btnSaveClick());
  const QList<QVariantMap> rows = p.mwerc(claim);
  ASSERT_EQ(rows.size(), 2);
  for (const QVariantMap& row : rows) EXPECT_EQ(RemitPractice::amount(row["Tax"]), "3.00");

  // The first row decides the minimum.
  const qint64 other = p.claim("CH02");
  p.f.add("MWERC", {{"Chart Number", "CH02"}, {"Claim Number", other}, {"Adjudication Date", "2025-01-05"}});
  p.f.add("MWERC", {{"Chart Number", "CH02"}, {"Claim Number", other}, {"Adjudication Date", "2025-01-05"},
                    {"Payer Amount Paid", "10.00"}});
  EXPECT_FALSE(w.CheckMinimum(other, "CH02"));
  EXPECT_FALSE(w.CheckMinimum(other, "CH01"));
}

TEST(RemitClaim, DeleteAsksThenRemovesEveryRowOfTheClaim) {
  RemitPractice p;
  const qint64 claim = p.claim();
  const qint64 other = p.claim("CH02");
  p.f.add("MWERC", {{"Chart Number", "CH01"}, {"Claim Number", claim}, {"Adjudication Date", "2025-01-05"},
                    {"Payer Amount Paid", "10.00"}});
  p.f.add("MWERC", {{"Chart Number", "CH01"}, {"Claim Number", claim}});
  p.f.add("MWERC", {{"Chart Number", "CH02"}, {"Claim Number", other}});
  TfrmRemitCLA& w = *p.claimLevel;
  script({"No", "Yes"});
  ASSERT_TRUE(w.OpenDetail(claim, "CH01"));
  w.btnDeleteClick();
  EXPECT_EQ(p.mwerc(claim).size(), 2);
  w.btnDeleteClick();
  EXPECT_TRUE(p.mwerc(claim).isEmpty());
  EXPECT_EQ(p.mwerc(other).size(), 1);
  EXPECT_FALSE(w.CheckMinimum(claim, "CH01"));
  EXPECT_EQ(p.newMessages(),
            QStringList({"MESSAGE [Yes|No] Are you sure you want to delete this claim detail record? => No",
                         "MESSAGE [Yes|No] Are you sure you want to delete this claim detail record? => Yes"}));
}

TEST(RemitClaim, ShownModallyTheScriptPressesTheButtons) {
  RemitPractice p;
  const qint64 claim = p.claim();
  const qint64 entry = p.charge(claim);
  p.pay(entry, "-80.00", "2025-01-20");
  // Cancel writes nothing; Save writes and closes.
  script({"Cancel", "Save"});
  p.claimLevel->ShowDetail(claim, "CH01");
  EXPECT_TRUE(p.mwerc(claim).isEmpty());
  p.claimLevel->ShowDetail(claim, "CH01");
  const QList<QVariantMap> rows = p.mwerc(claim);
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(RemitPractice::amount(rows[0]["Payer Amount Paid"]), "80.00");
  EXPECT_EQ(rows[0]["Adjudication Date"].toString(), "2025-01-20");
  EXPECT_TRUE(p.claimLevel->CheckMinimum(claim, "CH01"));
  EXPECT_TRUE(TestDialogs::dialogLog().contains("CHOICE Claim Payment Detail [Cancel|Save|Delete] => Save"));
}

TEST(RemitClaim, ADatabaseErrorWritesNothingAndKeepsTheWindowOpen) {
  RemitPractice p;
  const qint64 claim = p.claim();
  TfrmRemitCLA& w = *p.claimLevel;
  ASSERT_TRUE(w.OpenDetail(claim, "CH01"));
  w.edtTax->setText("4");
  // Another program holds the practice database's write lock.
  auto other = Database::openPractice(p.f.dataPath());
  other->begin();
  p.link->practiceDb().setBusyTimeout(0);
  EXPECT_FALSE(w.btnSaveClick());
  other->rollback();
  const QStringList shown = p.newMessages();
  ASSERT_EQ(shown.size(), 1);
  EXPECT_TRUE(shown[0].startsWith("MESSAGE [OK] The claim detail could not be saved: ")) << shown[0].toStdString();
  EXPECT_TRUE(shown[0].endsWith(" Nothing was saved. => OK")) << shown[0].toStdString();
  EXPECT_TRUE(p.mwerc(claim).isEmpty());
  EXPECT_EQ(w.edtTax->text(), "4");
  EXPECT_TRUE(w.edtTax->isEnabled());
  // Once the lock is gone the same entry saves.
  EXPECT_TRUE(w.btnSaveClick());
  EXPECT_EQ(RemitPractice::amount(p.mwerc(claim).value(0)["Tax"]), "4.00");
}
