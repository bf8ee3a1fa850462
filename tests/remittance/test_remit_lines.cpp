// The line-level primary remittance entry: each charge's MWERT adjustment
// groups, its unexplained balance, and the claim-level date and paid amount.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "tests/remittance/RemitEntryPractice.h"

using TestDialogs::script;

namespace {

// The dialog prepared as a new group and filled; what tbNew does before it
// shows the dialog and saves.
void newGroup(RemitPractice& p, const QString& group, const QList<QStringList>& rows) {
  TfrmNewCAS& d = *p.dialog;
  d.ClearDetail();
  d.StatusDetail(true);
  p.lines->lblID->setText(TfrmRemitTRN::kNewGroup);
  d.SelectGroupCode(group);
  for (int k = 0; k < rows.size(); ++k) {
    d.edtReasonCode[k]->setText(rows[k].value(0));
    d.edtAmount[k]->setText(rows[k].value(1));
    d.edtUnits[k]->setText(rows[k].value(2));
  }
}

// The Part's charge: 100.00 billed, 80.00 allowed, paid 80.00 by the primary payer.
struct PaidClaim {
  explicit PaidClaim(RemitPractice& p) {
    claim = p.claim();
    entry = p.charge(claim, "100.00", {{"Allowed Amount", "80.00"}});
    p.pay(entry, "-80.00", "2025-01-20");
  }
  qint64 claim = 0, entry = 0;
};

}  // namespace

TEST(RemitLines, RefusesAnInvalidClaimAndOneWithoutCharges) {
  RemitPractice p;
  const qint64 empty = p.claim();
  p.f.add("MWTRN", {{"Chart Number", "CH01"}, {"Claim Number", empty}, {"Transaction Type", "I"}, {"Amount", "-5"}});
  EXPECT_FALSE(p.lines->OpenDetail(0, "CH01"));
  p.lines->ShowDetail(empty, "CH01");
  EXPECT_EQ(p.newMessages(), QStringList({"MESSAGE [OK] The claim selected was invalid. => OK",
                                          "MESSAGE [OK] This claim does not have transactions. => OK"}));
}

TEST(RemitLines, BestGuessExplainsThePaidChargeAndSavesTheClaimLevel) {
  RemitPractice p;
  const PaidClaim c(p);
  TfrmRemitTRN& w = *p.lines;
  ASSERT_TRUE(w.OpenDetail(c.claim, "CH01"));
  EXPECT_EQ(w.lblBalance->text(), "Unexplained Balance: 20.00");
  EXPECT_EQ(w.edtPayerAmtPaid->text(), "80");
  EXPECT_EQ(w.edtAdjDate->date(), QDate(2025, 1, 20));
  EXPECT_TRUE(w.CheckBalance());  // nothing recorded yet

  w.tbAutoClick();
  const QList<QVariantMap> groups = p.mwert(c.entry);
  ASSERT_EQ(groups.size(), 1);
  EXPECT_EQ(groups[0]["Group Code"].toString(), "CO");
  EXPECT_EQ(groups[0]["Reason Code 1"].toString(), "45");
  EXPECT_EQ(RemitPractice::amount(groups[0]["Amount 1"]), "20.00");
  EXPECT_EQ(groups[0]["Units 1"].toLongLong(), 0);
  EXPECT_EQ(groups[0]["Chart Number"].toString(), "CH01");
  EXPECT_EQ(groups[0]["Claim Number"].toLongLong(), c.claim);
  EXPECT_TRUE(groups[0]["Reason Code 2"].isNull());
  EXPECT_EQ(w.lblBalance->text(), "Unexplained Balance: 0.00");
  const QList<QVariantMap> remittance = p.mwerc(c.claim);
  ASSERT_EQ(remittance.size(), 1);
  EXPECT_EQ(RemitPractice::amount(remittance[0]["Payer Amount Paid"]), "80.00");
  EXPECT_EQ(remittance[0]["Adjudication Date"].toString(), "2025-01-20");
  EXPECT_TRUE(w.CheckBalance());
  EXPECT_TRUE(p.newMessages().isEmpty());

  // A second claim-level save updates the row the first inserted.
  w.edtAdjDate->setDate(QDate(2025, 1, 22));
  w.btnSaveClick();
  ASSERT_EQ(p.mwerc(c.claim).size(), 1);
  EXPECT_EQ(p.mwerc(c.claim)[0]["Adjudication Date"].toString(), "2025-01-22");
}

TEST(RemitLines, BestGuessLeavesChargesThatAreRecordedOrUnpaid) {
  RemitPractice p;
  const qint64 claim = p.claim();
  const qint64 recorded = p.charge(claim, "100.00", {{"Allowed Amount", "80.00"}});
  const qint64 unpaid = p.charge(claim, "60.00", {{"Allowed Amount", "50.00"}});
  // Deductible posted as an adjustment: allowed 80, paid 60, deductible 20.
  const qint64 deductible = p.charge(claim, "100.00", {{"Allowed Amount", "80.00"}});
  // The last charge: its allowed-amount group explains it, and the posted
  // deductible adjustment must not be added on top.
  const qint64 last = p.charge(claim, "100.00", {{"Allowed Amount", "70.00"}});
  p.pay(recorded, "-80.00", "2025-01-20");
  p.f.add("MWERT", {{"Entry Number", recorded}, {"Chart Number", "CH01"}, {"Claim Number", claim},
                    {"Group Code", "OA"}, {"Reason Code 1", "23"}, {"Amount 1", "20.00"}});
  p.pay(deductible, "-60.00", "2025-01-20");
  p.pay(deductible, "-20.00", "2025-01-20", "P");
  p.pay(last, "-70.00", "2025-01-20");
  p.pay(last, "-10.00", "2025-01-20", "P");
  TfrmRemitTRN& w = *p.lines;
  ASSERT_TRUE(w.OpenDetail(claim, "CH01"));
  w.tbAutoClick();
  EXPECT_EQ(p.mwert(recorded).size(), 1);
  EXPECT_TRUE(p.mwert(unpaid).isEmpty());
  const QList<QVariantMap> d = p.mwert(deductible);
  ASSERT_EQ(d.size(), 2);
  EXPECT_EQ(d[0]["Group Code"].toString() + "/" + d[0]["Reason Code 1"].toString() + "/" +
                RemitPractice::amount(d[0]["Amount 1"]),
            "CO/45/20.00");
  EXPECT_EQ(d[1]["Group Code"].toString() + "/" + d[1]["Reason Code 1"].toString() + "/" +
                RemitPractice::amount(d[1]["Amount 1"]),
            "PR/1/20.00");
  const QList<QVariantMap> l = p.mwert(last);
  ASSERT_EQ(l.size(), 1);
  EXPECT_EQ(RemitPractice::amount(l[0]["Amount 1"]), "30.00");
  EXPECT_EQ(w.CurrentCharge(), w.ChargeCount() - 1);
  EXPECT_EQ(w.CalculateBalance(), Money());
  EXPECT_TRUE(p.newMessages().isEmpty());
}

TEST(RemitLines, TheDialogNormalisesWhatWasTypedBeforeItIsStored) {
  struct Case {
    const char* amount;
    const char* units;
    const char* storedAmount;
    qint64 storedUnits;
  };
  const Case cases[] = {{"150", "2", "150.00", 2}, {"12.5", "", "12.50", 0},  {"-5", "1", "0.00", 1},
                        {"12.345", "x", "0.00", 0}, {"1.2.3", "3", "0.00", 3}, {".5", "-1", "0.50", -1}};
  RemitPractice p;
  const qint64 claim = p.claim();
  const qint64 entry = p.charge(claim, "1000.00");
  TfrmRemitTRN& w = *p.lines;
  ASSERT_TRUE(w.OpenDetail(claim, "CH01"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.amount);
    newGroup(p, "CO", {{"45", c.amount, c.units}});
    w.SaveCAS();
    const QVariantMap row = p.mwert(entry).last();
    EXPECT_EQ(RemitPractice::amount(row["Amount 1"]), c.storedAmount);
    EXPECT_EQ(row["Units 1"].toLongLong(), c.storedUnits);
  }
  EXPECT_EQ(p.mwert(entry).size(), int(std::size(cases)));
}

TEST(RemitLines, ANewGroupNeedsAGroupAndAFirstReason) {
  RemitPractice p;
  const qint64 claim = p.claim();
  const qint64 entry = p.charge(claim);
  TfrmRemitTRN& w = *p.lines;
  ASSERT_TRUE(w.OpenDetail(claim, "CH01"));
  newGroup(p, "CO", {{"", "5"}, {"45", "10"}});
  w.SaveCAS();
  newGroup(p, "", {{"45", "10"}});
  w.SaveCAS();
  EXPECT_TRUE(p.mwert(entry).isEmpty());
  // Rows after the first are stored only with a reason.
  newGroup(p, "PR", {{"1", "10", "1"}, {"", "7", "2"}, {"2", "5"}});
  w.SaveCAS();
  const QList<QVariantMap> rows = p.mwert(entry);
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0]["Group Code"].toString(), "PR");
  EXPECT_TRUE(rows[0]["Reason Code 2"].isNull());
  EXPECT_TRUE(rows[0]["Amount 2"].isNull());
  EXPECT_EQ(rows[0]["Reason Code 3"].toString(), "2");
  EXPECT_EQ(RemitPractice::amount(rows[0]["Amount 3"]), "5.00");
  EXPECT_EQ(w.lblBalance->text(), "Unexplained Balance: 85.00");
}

TEST(RemitLines, NewEditAndDeleteThroughTheDialog) {
  RemitPractice p;
  const qint64 claim = p.claim();
  const qint64 entry = p.charge(claim);
  TfrmRemitTRN& w = *p.lines;
  ASSERT_TRUE(w.OpenDetail(claim, "CH01"));
  // Cancelled or saved empty: nothing; the dialog comes up as a CO group.
  script({"Cancel", "Save"});
  w.tbNewClick();
  w.tbNewClick();
  EXPECT_TRUE(p.mwert(entry).isEmpty());
  EXPECT_EQ(p.dialog->GroupCode(), "");
  // Edit without a group does nothing.
  w.tbEditClick();
  EXPECT_EQ(w.lblID->text(), TfrmRemitTRN::kNewGroup);

  newGroup(p, "CO", {{"45", "30"}});
  w.SaveCAS();
  ASSERT_EQ(p.mwert(entry).size(), 1);
  const QString id = p.mwert(entry)[0]["Unique ID"].toString();
  w.LoadDetail();
  EXPECT_EQ(w.lblID->text(), id);
  EXPECT_EQ(p.dialog->GroupCode(), "CO");
  EXPECT_EQ(p.dialog->edtAmount[0]->text(), "30.00");
  EXPECT_EQ(p.dialog->edtUnits[0]->text(), "0");
  EXPECT_FALSE(p.dialog->edtAmount[0]->isEnabled());

  // Editing rewrites every row of the group, an emptied one included.
  p.dialog->StatusDetail(true);
  p.dialog->SelectGroupCode("OA");
  p.dialog->edtAmount[0]->setText("25");
  p.dialog->edtReasonCode[1]->setText("253");
  p.dialog->edtAmount[1]->setText("5");
  w.SaveCAS();
  QList<QVariantMap> rows = p.mwert(entry);
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0]["Group Code"].toString(), "OA");
  EXPECT_EQ(RemitPractice::amount(rows[0]["Amount 1"]), "25.00");
  EXPECT_EQ(rows[0]["Reason Code 2"].toString(), "253");
  EXPECT_EQ(rows[0]["Reason Code 3"].toString(), "");
  EXPECT_EQ(RemitPractice::amount(rows[0]["Amount 3"]), "0.00");

  script({"No", "Yes"});
  w.tbDeleteClick();
  EXPECT_EQ(p.mwert(entry).size(), 1);
  w.tbDeleteClick();
  EXPECT_TRUE(p.mwert(entry).isEmpty());
  EXPECT_EQ(w.lblBalance->text(), "Unexplained Balance: 100.00");
  EXPECT_EQ(p.newMessages(), QStringList({"MESSAGE [Yes|No] Are you sure you want to delete this entry? => No",
                                          "MESSAGE [Yes|No] Are you sure you want to delete this entry? => Yes"}));
}

TEST(RemitLines, ASavedGroupThatBalancesTheChargeMovesToTheNext) {
  RemitPractice p;
  const qint64 claim = p.claim();
  p.charge(claim, "50.00");
  p.charge(claim, "40.00");
  TfrmRemitTRN& w = *p.lines;
  ASSERT_TRUE(w.OpenDetail(claim, "CH01"));
  newGroup(p, "CO", {{"45", "20"}});
  w.SaveCAS();
  EXPECT_EQ(w.CurrentCharge(), 0);
  newGroup(p, "CO", {{"45", "30"}});
  w.SaveCAS();
  EXPECT_EQ(w.CurrentCharge(), 1);
  EXPECT_EQ(w.lblBalance->text(), "Unexplained Balance: 40.00");
  newGroup(p, "PR", {{"2", "40"}});
  w.SaveCAS();
  EXPECT_EQ(w.CurrentCharge(), 1);
  EXPECT_EQ(w.lblBalance->text(), "Unexplained Balance: 0.00");
}

TEST(RemitLines, StandardGroupsAndTheirRefusals) {
  RemitPractice p;
  const qint64 claim = p.claim();
  const qint64 other = p.charge(claim, "100.00", {{"Transaction Type", "E"}, {"Allowed Amount", "90.00"}});
  const qint64 balanced = p.charge(claim, "10.00");
  const qint64 deductible = p.charge(claim, "100.00");
  p.pay(balanced, "-10.00", "2025-01-20");
  p.pay(deductible, "-60.00", "2025-01-20");
  p.pay(deductible, "0.00", "2025-01-20", "P");
  TfrmRemitTRN& w = *p.lines;
  ASSERT_TRUE(w.OpenDetail(claim, "CH01"));
  // A type "E" charge: no new group, but its allowed-amount group.
  w.tbNewClick();
  script({"Save"});
  w.tbAllowedClick();
  EXPECT_EQ(p.newMessages(), QStringList({"MESSAGE [OK] This transaction is not a charge. => OK"}));
  ASSERT_EQ(p.mwert(other).size(), 1);
  EXPECT_EQ(RemitPractice::amount(p.mwert(other)[0]["Amount 1"]), "10.00");

  // Nothing left to explain.
  w.GotoCharge(1);
  w.tbCoInsuranceClick();
  w.tbDeductibleClick();
  EXPECT_EQ(p.newMessages(), QStringList({"MESSAGE [OK] The balance is 0. => OK",
                                          "MESSAGE [OK] The balance is 0. => OK"}));
  EXPECT_TRUE(p.mwert(balanced).isEmpty());

  // A deductible adjustment of 0.00 gives way to the balance.
  w.GotoCharge(2);
  script({"Save"});
  w.tbDeductibleClick();
  ASSERT_EQ(p.mwert(deductible).size(), 1);
  EXPECT_EQ(p.mwert(deductible)[0]["Group Code"].toString(), "PR");
  EXPECT_EQ(p.mwert(deductible)[0]["Reason Code 1"].toString(), "1");
  EXPECT_EQ(RemitPractice::amount(p.mwert(deductible)[0]["Amount 1"]), "40.00");
  // An over-explained charge offers a negative co-insurance, which the dialog
  // will not store as such.
  newGroup(p, "CO", {{"45", "12.34"}});
  w.SaveCAS();
  EXPECT_EQ(w.lblBalance->text(), "Unexplained Balance: -12.34");
  script({"Save"});
  w.tbCoInsuranceClick();
  EXPECT_EQ(RemitPractice::amount(p.mwert(deductible).last()["Amount 1"]), "0.00");
  EXPECT_EQ(p.mwert(deductible).last()["Reason Code 1"].toString(), "2");

  // An allowed amount not below the amount billed adds nothing.
  const qint64 allowedAll = p.charge(claim, "50.00", {{"Allowed Amount", "50.00"}});
  ASSERT_TRUE(w.OpenDetail(claim, "CH01"));
  w.GotoCharge(3);
  w.tbAllowedClick();
  EXPECT_TRUE(p.mwert(allowedAll).isEmpty());
  EXPECT_EQ(p.newMessages().size(), 1);
}

TEST(RemitLines, AStoredGroupCodeThatIsNoneOfTheFiveSaysSo) {
  RemitPractice p;
  const qint64 claim = p.claim();
  const qint64 entry = p.charge(claim);
  p.f.add("MWERT", {{"Entry Number", entry}, {"Chart Number", "CH01"}, {"Claim Number", claim},
                    {"Group Code", "ZZ"}, {"Reason Code 1", "45"}, {"Amount 1", "5.00"}});
  TfrmRemitTRN& w = *p.lines;
  ASSERT_TRUE(w.OpenDetail(claim, "CH01"));
  EXPECT_EQ(p.newMessages(), QStringList({"MESSAGE [OK] Invalid Group Code => OK"}));
  EXPECT_EQ(p.dialog->GroupCode(), "");
  EXPECT_EQ(p.dialog->edtReasonCode[0]->text(), "45");
  // Saved from there, the group code is emptied.
  script({"Save"});
  w.tbEditClick();
  EXPECT_EQ(p.mwert(entry)[0]["Group Code"].toString(), "");
}

TEST(RemitLines, ClosingAsksOnlyWhileTheClaimDoesNotBalance) {
  RemitPractice p;
  const qint64 claim = p.claim();
  const qint64 over = p.charge(claim, "100.00");
  const qint64 under = p.charge(claim, "100.00");
  auto group = [&](qint64 entry, const char* amount) {
    p.f.add("MWERT", {{"Entry Number", entry}, {"Chart Number", "CH01"}, {"Claim Number", claim},
                      {"Group Code", "CO"}, {"Reason Code 1", "45"}, {"Amount 1", amount}});
  };
  TfrmRemitTRN& w = *p.lines;
  ASSERT_TRUE(w.OpenDetail(claim, "CH01"));
  // Nothing recorded.
  EXPECT_TRUE(w.CloseQuery());
  // Off by 5.00 and by -5.00: the claim adds up.
  group(over, "95.00");
  group(under, "105.00");
  EXPECT_TRUE(w.CloseQuery());
  EXPECT_TRUE(p.newMessages().isEmpty());

  // Off by 5.00 only: asked; No keeps the window and writes the claim level
  // into the row the claim has, and inserts none.
  const qint64 open = p.claim("CH02");
  const qint64 charge = p.charge(open, "100.00", {}, "CH02");
  p.f.add("MWERT", {{"Entry Number", charge}, {"Chart Number", "CH02"}, {"Claim Number", open},
                    {"Group Code", "CO"}, {"Reason Code 1", "45"}, {"Amount 1", "95.00"}});
  ASSERT_TRUE(w.OpenDetail(open, "CH02"));
  EXPECT_FALSE(w.CheckBalance());
  EXPECT_TRUE(w.CheckBalance(claim));
  script({"No", "No", "Yes"});
  EXPECT_FALSE(w.CloseQuery());
  EXPECT_TRUE(p.mwerc(open).isEmpty());
  p.f.add("MWERC", {{"Chart Number", "CH02"}, {"Claim Number", open}});
  EXPECT_FALSE(w.CloseQuery());
  EXPECT_EQ(RemitPractice::amount(p.mwerc(open).value(0)["Payer Amount Paid"]), "0.00");
  EXPECT_EQ(p.mwerc(open).value(0)["Adjudication Date"].toString(), "2025-02-03");
  EXPECT_TRUE(w.CloseQuery());
  const QString question =
      "MESSAGE [Yes|No] Your are not done with all transactions. Do you want to quit any way? => ";
  EXPECT_EQ(p.newMessages(), QStringList({question + "No", question + "No", question + "Yes"}));
}

TEST(RemitLines, TheAllowedAmountIsEditedOverItsCell) {
  RemitPractice p;
  const qint64 claim = p.claim();
  const qint64 entry = p.charge(claim, "100.00", {{"Allowed Amount", "80.00"}});
  TfrmRemitTRN& w = *p.lines;
  ASSERT_TRUE(w.OpenDetail(claim, "CH01"));
  w.BeginAllowedEdit();
  ASSERT_TRUE(w.AllowedEditActive());
  EXPECT_EQ(w.edtAllowed->text(), "80.00");
  w.edtAllowed->setText("75.5");
  w.EndAllowedEdit();
  EXPECT_FALSE(w.AllowedEditActive());
  EXPECT_EQ(RemitPractice::amount(p.trn(entry)["Allowed Amount"]), "75.50");
  EXPECT_EQ(RemitPractice::amount(w.Charge()["Allowed Amount"]), "75.50");

  for (const char* bad : {"abc", "-1", "1.234"}) {
    w.BeginAllowedEdit();
    w.edtAllowed->setText(bad);
    w.EndAllowedEdit();
  }
  EXPECT_EQ(RemitPractice::amount(p.trn(entry)["Allowed Amount"]), "75.50");
  EXPECT_EQ(p.newMessages().size(), 3);

  // The allowed-amount command stores a pending edit first.
  w.BeginAllowedEdit();
  w.edtAllowed->setText("60");
  w.tbAllowedClick();  // the dialog answers Cancel
  EXPECT_EQ(RemitPractice::amount(p.trn(entry)["Allowed Amount"]), "60.00");
  EXPECT_EQ(p.dialog->edtAmount[0]->text(), "");
}

TEST(RemitLines, ShownModallyTheScriptPressesTheToolButtons) {
  RemitPractice p;
  const PaidClaim c(p);
  script({"Best Guess", "Close"});
  p.lines->ShowDetail(c.claim, "CH01");
  ASSERT_EQ(p.mwert(c.entry).size(), 1);
  EXPECT_EQ(p.mwerc(c.claim).size(), 1);
  EXPECT_EQ(p.lines->ChargeCount(), 0);
  EXPECT_TRUE(TestDialogs::dialogLog().contains("CHOICE Transaction Payment Detail [Close|New|"));
}
