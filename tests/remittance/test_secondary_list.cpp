// The secondary claims list: the claims waiting for their primary payer's
// remittance, and the way into the entry windows.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QTreeWidget>

#include "tests/remittance/RemitEntryPractice.h"

using TestDialogs::script;

namespace {

QStringList column(const TfrmRemitInfo& list, int c) {
  QStringList out;
  for (int i = 0; i < list.ListView1->topLevelItemCount(); ++i) out << list.ListView1->topLevelItem(i)->text(c);
  return out;
}

QTreeWidgetItem* itemOf(const TfrmRemitInfo& list, qint64 claim) {
  for (int i = 0; i < list.ListView1->topLevelItemCount(); ++i)
    if (list.ListView1->topLevelItem(i)->text(0) == QString::number(claim)) return list.ListView1->topLevelItem(i);
  return nullptr;
}

}  // namespace

TEST(SecondaryList, ListsTheClaimsWaitingForTheirPrimaryRemittance) {
  RemitPractice p;
  const qint64 waiting = p.claim("ZED00000", {{"Secondary Billing Date", FixtureValue()}});
  const qint64 billedBefore = p.claim("ABE00000", {{"Secondary Billing Date", "2025-01-15"},
                                                   {"Secondary Submission Cnt", 2}});
  p.claim("NOREC000", {{"EMC Receiver 2", FixtureValue()}});
  p.claim("PAPER000", {{"Secondary Billing Method", "P"}});
  p.claim("SENT0000", {{"Claim Status 2", "2"}});
  p.claim("OPEN0000", {{"Claim Status 1", "2"}});
  TfrmRemitInfo& list = *p.list;
  list.FormShow();

  QStringList titles;
  QList<int> widths;
  for (int c = 0; c < list.ListView1->columnCount(); ++c) {
    titles << list.ListView1->headerItem()->text(c);
    widths << list.ListView1->columnWidth(c);
  }
  EXPECT_EQ(titles, QStringList({"Status", "Chart Number", "Insurance Carrier 2", "EMC Receiver 2",
                                 "Secondary Billing Date", "Initial Billing Date 2", "Secondary Submission Cnt",
                                 "Date Created"}));
  EXPECT_EQ(widths, QList<int>({64, 96, 152, 112, 176, 176, 192, 96}));

  EXPECT_EQ(column(list, 0), QStringList({QString::number(waiting), QString::number(billedBefore)}));
  const QTreeWidgetItem* first = list.ListView1->topLevelItem(0);
  EXPECT_EQ(first->text(1), "ZED00000");
  EXPECT_EQ(first->text(2), "BCB");
  EXPECT_EQ(first->text(3), "EDI01");
  EXPECT_EQ(first->text(4), "");
  EXPECT_EQ(first->text(5), "01/03/2025");
  EXPECT_EQ(first->text(6), "0");
  EXPECT_EQ(first->text(7), "01/02/2025");
  EXPECT_EQ(list.ListView1->topLevelItem(1)->text(4), "01/15/2025");
  EXPECT_EQ(list.ListView1->topLevelItem(1)->text(6), "2");
  // The first claim is selected.
  EXPECT_EQ(list.ListView1->currentItem(), first);
  EXPECT_EQ(list.lblCurClaim->text(), "Now editing claim " + QString::number(waiting));
  EXPECT_EQ(list.mnuChangeStatus2->title(), "Change Status 2 for claim " + QString::number(waiting));

  // By chart, and back.
  list.cbSecondaryIndex->setCurrentIndex(1);
  list.cbSecondaryIndexChange();
  EXPECT_EQ(column(list, 1), QStringList({"ABE00000", "ZED00000"}));
  list.cbSecondaryIndex->setCurrentIndex(0);
  list.cbSecondaryIndexChange();
  EXPECT_EQ(column(list, 1), QStringList({"ZED00000", "ABE00000"}));
}

TEST(SecondaryList, TicksTheClaimsThatMeetTheMinimum) {
  RemitPractice p;
  const qint64 ready = p.claim("CH01");
  const qint64 undated = p.claim("CH02");
  const qint64 none = p.claim("CH03");
  p.f.add("MWERC", {{"Chart Number", "CH01"}, {"Claim Number", ready}, {"Adjudication Date", "2025-01-20"},
                    {"Payer Amount Paid", "80.00"}});
  p.f.add("MWERC", {{"Chart Number", "CH02"}, {"Claim Number", undated}, {"Payer Amount Paid", "80.00"}});
  // A row of another chart does not count.
  p.f.add("MWERC", {{"Chart Number", "CH09"}, {"Claim Number", none}, {"Adjudication Date", "2025-01-20"},
                    {"Payer Amount Paid", "80.00"}});
  p.list->FormShow();
  EXPECT_EQ(itemOf(*p.list, ready)->checkState(0), Qt::Checked);
  EXPECT_EQ(itemOf(*p.list, undated)->checkState(0), Qt::Unchecked);
  EXPECT_EQ(itemOf(*p.list, none)->checkState(0), Qt::Unchecked);
}

TEST(SecondaryList, StatusTwoChangesRemoveTheClaimAtOnce) {
  RemitPractice p;
  const qint64 a = p.claim("CH01"), b = p.claim("CH02"), c = p.claim("CH03");
  TfrmRemitInfo& list = *p.list;
  list.FormShow();
  list.ListView1->setCurrentItem(itemOf(list, b));
  list.Done1->trigger();
  auto status2 = [&](qint64 claim) {
    return p.f.db().scalar(R"(SELECT "Claim Status 2" FROM "MWCLA" WHERE "Claim Number" = :c)", {{"c", claim}})
        .toString();
  };
  EXPECT_EQ(status2(b), "6");
  EXPECT_EQ(column(list, 0), QStringList({QString::number(a), QString::number(c)}));
  EXPECT_EQ(list.SecondaryRows().size(), 2);

  const struct {
    QAction* entry;
    const char* status;
  } entries[] = {{list.Hold1, "0"}, {list.Challenge1, "4"}, {list.Alert1, "5"}};
  for (const auto& e : entries) {
    p.claim("CH04");
    list.FormShow();
    const qint64 claim = list.ListView1->topLevelItem(0)->text(0).toLongLong();
    list.ListView1->setCurrentItem(list.ListView1->topLevelItem(0));
    e.entry->trigger();
    EXPECT_EQ(status2(claim), e.status);
    EXPECT_EQ(itemOf(list, claim), nullptr);
  }
  EXPECT_EQ(status2(a), "0");
  EXPECT_EQ(status2(c), "4");
  // Nothing selected: nothing changes.
  list.FormShow();
  const int before = list.ListView1->topLevelItemCount();
  list.ListView1->clearSelection();
  list.Done1->trigger();
  EXPECT_EQ(list.ListView1->topLevelItemCount(), before);
}

TEST(SecondaryList, TheButtonsNeedASelectedClaim) {
  RemitPractice p;
  TfrmRemitInfo& list = *p.list;
  // An empty list: the buttons do nothing at all.
  list.FormShow();
  EXPECT_EQ(list.ListView1->topLevelItemCount(), 0);
  EXPECT_EQ(list.ListView1->currentItem(), nullptr);
  list.btnBasicClick();
  list.btnAdvancedClick();
  EXPECT_TRUE(p.newMessages().isEmpty());

  p.claim("CH01");
  list.FormShow();
  list.ListView1->clearSelection();
  list.btnBasicClick();
  list.btnAdvancedClick();
  EXPECT_EQ(p.newMessages(),
            QStringList(2, "MESSAGE [OK] You must select a claim by clicking on the Claim Number from the list. => OK"));
}

TEST(SecondaryList, TheClaimLevelEntryTicksAndDeleteClearsTheBox) {
  RemitPractice p;
  const qint64 claim = p.claim("CH01");
  const qint64 entry = p.charge(claim);
  p.pay(entry, "-80.00", "2025-01-20");
  TfrmRemitInfo& list = *p.list;
  list.FormShow();
  EXPECT_EQ(itemOf(list, claim)->checkState(0), Qt::Unchecked);
  script({"Save", "Delete", "Yes"});
  list.btnAdvancedClick();
  EXPECT_EQ(itemOf(list, claim)->checkState(0), Qt::Checked);
  list.btnAdvancedClick();
  EXPECT_EQ(itemOf(list, claim)->checkState(0), Qt::Unchecked);
  EXPECT_TRUE(p.mwerc(claim).isEmpty());

  // The line-level entry's best guess records the minimum too.
  p.f.db().exec(R"(UPDATE "MWTRN" SET "Allowed Amount" = :a WHERE "Entry Number" = :e)",
                {{"a", QVariant::fromValue(Money::parse("80").raw())}, {"e", entry}});
  script({"Best Guess", "Close"});
  list.btnBasicClick();
  EXPECT_EQ(itemOf(list, claim)->checkState(0), Qt::Checked);
  EXPECT_EQ(p.mwert(entry).size(), 1);
}

TEST(SecondaryList, ShownModallyItReloadsEachTime) {
  RemitPractice p;
  p.claim("CH01");
  script({"Close"});
  p.list->ShowModal();
  EXPECT_EQ(p.list->ListView1->topLevelItemCount(), 1);
  p.claim("CH02");
  p.list->ShowModal();
  EXPECT_EQ(p.list->ListView1->topLevelItemCount(), 2);
  EXPECT_TRUE(TestDialogs::dialogLog().contains("CHOICE Secondary EDI Claims List [Close|Basic|Adv Claim Level] => Close"));
}
