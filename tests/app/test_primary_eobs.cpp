// The main window's "Primary EOBs": the secondary claims list of the running
// program's practice.
#include <gtest/gtest.h>

#include <QTreeWidget>

#include "app/Startup.h"
#include "app/TfrmMain.h"
#include "remittance/TfrmRemitInfo.h"
#include "shell/WindowRegistry.h"
#include "tests/support/DialogScript.h"
#include "tests/support/PracticeTestSupport.h"

TEST(PrimaryEOBs, TheMainWindowShowsTheSecondaryClaimsList) {
  PracticeTestSupport::RootedPractice p;
  p.fixture.add("MWECR", {{"Code", "NAV"}, {"Name", "Navicure"}, {"Extra 1", "NAVICURE"}, {"Submitter ID 1", "RFM1"}});
  const qint64 claim = p.fixture.add("MWCLA", {{"Chart Number", "CH01"}, {"EMC Receiver 2", "NAV"},
                                               {"Secondary Billing Method", "E"}, {"Claim Status 1", "6"},
                                               {"Claim Status 2", "1"}});
  PracticeTestSupport::WindowsDestroyedAtEnd windows;
  ASSERT_FALSE(runStartup({"NAV", p.fixture.dataFolder()}, "/opt/Tobrin/tobrin").ended);
  win().frmMain->MedisoftTimerTimer();
  ASSERT_TRUE(win().frmMain->IsReady());
  TestDialogs::script({"Close"});
  win().frmMain->PrimaryEOBs1Click();
  EXPECT_TRUE(TestDialogs::messages().isEmpty()) << TestDialogs::messages().join('\n').toStdString();
  EXPECT_TRUE(TestDialogs::dialogLog().contains("CHOICE Secondary EDI Claims List [Close|Basic|Adv Claim Level] => Close"));
  ASSERT_EQ(win().frmRemitInfo->ListView1->topLevelItemCount(), 1);
  EXPECT_EQ(win().frmRemitInfo->ListView1->topLevelItem(0)->text(0), QString::number(claim));
}
