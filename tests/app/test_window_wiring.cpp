// The wiring app/ makes between windows of different layers once every window
// exists: a lower window reads a higher window's value through a hook.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QTextEdit>
#include <QPushButton>

#include "app/Startup.h"
#include "app/TfrmMain.h"
#include "claims/Tfrm837.h"
#include "inbox/TfrmPostTransmit.h"
#include "platform/Database.h"
#include "autopost/Tfrm835Autopost.h"
#include "remittance/Tfrm835View.h"
#include "shell/ReceiverSettings.h"
#include "shell/TfrmBackupRestore.h"
#include "shell/TfrmVendorCH.h"
#include "shell/TfrmSetup.h"
#include "shell/WindowRegistry.h"
#include "tests/support/DialogScript.h"
#include "tests/support/PracticeTestSupport.h"

TEST(WindowWiring, ProgramSetupReadsTheClaimOptionFor4010Claims) {
  PracticeTestSupport::WindowsDestroyedAtEnd windows;
  createAllWindows();
  TfrmSetup& setup = *win().frmSetup;
  ASSERT_TRUE(setup.include4010Claims);
  for (bool checked : {true, false, true}) {
    win().frm837->cbInclude4010Claims->setChecked(checked);
    EXPECT_EQ(setup.include4010Claims(), checked);
  }
}

TEST(WindowWiring, UpdateERAOfTheProgramSetupRunsTheViewersCodeTableUpdate) {
  PracticeTestSupport::WindowsDestroyedAtEnd windows;
  createAllWindows();
  win().frmSetup->Button6->click();
  // No update server is configured here: the viewer's update says so itself.
  EXPECT_EQ(TestDialogs::messages(),
            QStringList{"MESSAGE [OK] The ERA code tables cannot be downloaded: no update server is set. => OK"});
}

TEST(WindowWiring, TheMainWindowsEra835ShowsTheEraSetup) {
  PracticeTestSupport::WindowsDestroyedAtEnd windows;
  createAllWindows();
  TestDialogs::script({"Cancel"});
  win().frmMain->ERA835SetupClick();
  EXPECT_TRUE(TestDialogs::dialogLog().contains("CHOICE 835 Remittance Application Setup [Cancel|Save] => Cancel"))
      << TestDialogs::dialogLog().toStdString();
}

TEST(WindowWiring, ViewEra835OpensTheViewerOnThe835FolderAndHandsTheExportFolderToTheInbox) {
  PracticeTestSupport::WindowsDestroyedAtEnd windows;
  createAllWindows();
  ReceiverSettings& rs = receiverSettings();
  rs.PartnerCode = "NAVICURE";
  rs.SubmitterID = "SUB1";
  PracticeTestSupport::makeProductFolders(rs);
  const QString exportFolder = TestEnv::makeDir("Era Export");
  win().frmSetup->edtERAExport->setText(exportFolder.chopped(1));
  win().frmPostTransmit->EraExportDir.clear();

  win().frmMain->ViewERA8351Click();
  EXPECT_TRUE(TestDialogs::dialogLog().contains("SHOW 835 Viewer")) << TestDialogs::dialogLog().toStdString();
  EXPECT_EQ(win().frm835View->IndexFolder(), rs.EDIReportsDirectory + "835/");
  EXPECT_EQ(win().frm835View->EraExportDir, exportFolder);
  EXPECT_EQ(win().frmPostTransmit->EraExportDir, exportFolder);
  EXPECT_EQ(win().frm835View->autopost, static_cast<AutopostWindow*>(win().frm835Autopost));
}

TEST(WindowWiring, RestoreOfTheReportsClosesEveryIndexConnectionAndOpensTheInboxAgain) {
  PracticeTestSupport::WindowsDestroyedAtEnd windows;
  createAllWindows();
  ReceiverSettings& rs = receiverSettings();
  rs.PartnerCode = "NAVICURE";
  rs.SubmitterID = "SUB1";
  PracticeTestSupport::makeProductFolders(rs);
  TfrmPostTransmit& inbox = *win().frmPostTransmit;
  inbox.PrepareAfterSettings();
  inbox.connPostTransmit.db();
  inbox.connPostTransmitArchive.db();
  win().frm835View->conn835 = Database::openFolder(rs.EDIReportsDirectory + "835/");

  emit win().frmBackupRestore->reportIndexesCloseRequested();
  EXPECT_FALSE(inbox.connPostTransmit.isOpen());
  EXPECT_FALSE(inbox.connPostTransmitArchive.isOpen());
  EXPECT_FALSE(win().frm835View->conn835);

  emit win().frmBackupRestore->reportIndexesReopenRequested();
  EXPECT_EQ(inbox.connPostTransmit.folder(), rs.EDIReportsDirectory);
  EXPECT_TRUE(inbox.connPostTransmit.tableExists());
}

TEST(WindowWiring, TheMainWindowOpensTheVendorAndBackupWindows) {
  PracticeTestSupport::WindowsDestroyedAtEnd windows;
  createAllWindows();
  receiverSettings().PartnerCode = "CLAIMMD";
  win().frmMain->Clearinghouse1Click();
  EXPECT_EQ(win().frmVendorCH->mmoCHDetails->toPlainText(), "ClaimMD\n\n\n\n");
  win().frmMain->BackupReports2Click();
  const QString log = TestDialogs::dialogLog();
  EXPECT_TRUE(log.contains("LOG SHOW frmVendorCH")) << log.toStdString();
  EXPECT_TRUE(log.contains("CHOICE Backup or Restore Reports [Close|Backup|Restore] => Close")) << log.toStdString();
}
