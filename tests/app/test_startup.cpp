// The main window and the start-up sequence, in process.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QMenu>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "platform/InstanceLock.h"
#include "platform/RegistryStore.h"
#include "shell/ReceiverSettings.h"
#include "app/TfrmMain.h"
#include "shell/TfrmPracticeManagement.h"
#include "shell/TfrmSetup.h"
#include "shell/TfrmSplash.h"
#include "shell/Vorland.h"
#include "app/Startup.h"
#include "shell/WindowRegistry.h"
#include "tests/support/DialogScript.h"
#include "tests/support/PracticeTestSupport.h"
#include "tests/support/TestEnv.h"
#include "tools/PracticeFixture.h"

namespace {

const QString kProgram = QStringLiteral("/opt/Tobrin/sablecrest-edi");
const QStringList kInitialCommands = {"Exit1", "ViewArchivedReports1", "ExitProgram", "lblVersion", "lblUser",
                                      "tbExit"};

using PracticeTestSupport::RootedPractice;
using TestDialogs::messages;
using TestDialogs::script;
using Windows = PracticeTestSupport::WindowsDestroyedAtEnd;

QStringList logLines() { return TestDialogs::dialogLog().split('\n', Qt::SkipEmptyParts); }

struct Practice : RootedPractice {
  explicit Practice(const FixtureRow& receiver) { fixture.add("MWECR", receiver); }
};

FixtureRow navicure(const FixtureValue& submitter = "RFM20417") {
  return {{"Code", "NAV"}, {"Name", "Navicure"}, {"Extra 1", "NAVICURE"}, {"Submitter ID 1", submitter}};
}

}  // namespace

TEST(MainWindow, CommandsCaptionsAndInitialStates) {
  TfrmMain main;
  EXPECT_EQ(main.windowTitle(), "Sablecrest... Initializing windows");
  EXPECT_EQ(main.EnabledCommands(), kInitialCommands);
  EXPECT_FALSE(main.MedisoftTimer->isActive());
  EXPECT_EQ(main.MedisoftTimer->interval(), 1000);

  struct Item {
    const char* name;
    const char* caption;
    const char* hint;
  };
  const Item items[] = {
      {"Updates1", "Check for program updates", "Check for Program Updates"},
      {"FileMaintenace1", "File Maintenace", ""},
      {"Exit1", "Exit", "Exit Sablecrest"},
      {"PrimaryEOBs1", "Primary EOBs", "Entery Primary EOBs for EMC Secondaries"},
      {"ViewERA8351", "View ERA 835", "View 835 ERA Reports"},
      {"ProgramSetup", "Program Setup", "Program Options"},
      {"ClaimsSetup", "Claims 837", "Electronic Claims Options"},
      {"ConnectionSetup", "Connection", "Connection Options"},
      {"FixG2qualifiersfor2010BB1", "Fix G2 qualifiers for loop 2010BB ", ""},
      {"Clearinghouse1", "Clearinghouse/EDI Vendor", ""},
      {"ExitProgram", "Exit", "Exit Sablecrest"},
      {"lblVersion", "EDI Version", ""},
  };
  for (const Item& i : items) {
    auto* a = main.findChild<QAction*>(i.name);
    ASSERT_NE(a, nullptr) << i.name;
    EXPECT_EQ(a->text(), QString(i.caption)) << i.name;
    if (*i.hint) {
      EXPECT_EQ(a->toolTip(), QString(i.hint)) << i.name;
    }
  }
  EXPECT_FALSE(main.ViewOutputwindow1->isVisible());
  EXPECT_TRUE(main.lblUser->text().isEmpty());

  // The tool bar: buttons in order, each showing its item's caption.
  QStringList order;
  for (QAction* a : main.ToolBar1->actions()) {
    if (a->isSeparator()) {
      order << "|";
      continue;
    }
    order << main.ToolBar1->widgetForAction(a)->objectName();
  }
  EXPECT_EQ(order, QStringList({"tbSendClaims", "tbPrimaryEOB", "tbDownload", "tbViewClaimResponses", "|",
                                "tbViewERA835", "tbNewEligibilityBatch", "tbEligibility", "|", "tbProgramSetup",
                                "tbClaimsSetup", "tbERA835Setup", "tbConnectionSetup", "|", "tbUpdates", "tbExit"}));
  EXPECT_EQ(main.tbUpdates->text(), "Check for program updates");
  EXPECT_EQ(main.tbExit->toolTip(), "Exit Sablecrest");
  EXPECT_TRUE(main.tbEligibility->isHidden());
  EXPECT_FALSE(main.tbNewEligibilityBatch->isEnabled());
  EXPECT_EQ(main.tbNewEligibilityBatch->text(), "New Eligibility Batch");
}

TEST(MainWindow, ExecutableNameTestIsOnTheWholeUpperCasedPath) {
  EXPECT_TRUE(TfrmMain::ExecutableNameAccepted("/usr/bin/tobrin"));
  EXPECT_TRUE(TfrmMain::ExecutableNameAccepted("/opt/Tobrin/edi-companion"));
  EXPECT_TRUE(TfrmMain::ExecutableNameAccepted("/home/x/TOBRINS/a"));
  EXPECT_FALSE(TfrmMain::ExecutableNameAccepted("/usr/bin/tobri-n"));
  EXPECT_FALSE(TfrmMain::ExecutableNameAccepted(""));
}

TEST(MainWindow, RenamedProgramStaysWithoutItsTimer) {
  TfrmMain main;
  ASSERT_TRUE(main.FormCreate("/opt/edi/companion"));
  EXPECT_EQ(messages(), QStringList({"MESSAGE [OK] The program executable name has been changed. This program will "
                                     "not function properly. => OK"}));
  EXPECT_FALSE(main.MedisoftTimer->isActive());
  EXPECT_EQ(main.lblVersion->text(), "EDI Version: " + Vorland::GetFileVersionString());
  EXPECT_TRUE(main.isVisible());
}

TEST(MainWindow, SecondStartIsRefused) {
  InstanceLock first(TfrmMain::kMutexName);
  ASSERT_TRUE(first.tryLock());
  {
    TfrmMain main;
    EXPECT_FALSE(main.FormCreate(kProgram));
    EXPECT_TRUE(main.ProgramEnded());
    EXPECT_FALSE(main.MedisoftTimer->isActive());
    EXPECT_FALSE(main.isVisible());
  }
  EXPECT_EQ(messages(), QStringList({"MESSAGE [OK] Sablecrest is already running. => OK"}));
  // The refused window must not have released the running instance's lock.
  InstanceLock third(TfrmMain::kMutexName);
  EXPECT_FALSE(third.tryLock());
}

TEST(MainWindow, LockIsReleasedWhenTheMainWindowGoes) {
  {
    TfrmMain main;
    ASSERT_TRUE(main.FormCreate(kProgram));
    EXPECT_TRUE(main.MedisoftTimer->isActive());
    InstanceLock other(TfrmMain::kMutexName);
    EXPECT_FALSE(other.tryLock());
  }
  InstanceLock later(TfrmMain::kMutexName);
  EXPECT_TRUE(later.tryLock());
}

TEST(MainWindow, WorkingFoldersFallBackToTheProgramFolder) {
  ReceiverSettings rs;
  rs.PartnerCode = "NAVICURE";
  rs.SubmitterID = "S1";
  rs.RootDataPath = "/srv/MediData/";
  TfrmMain::FormWorkingFolders(rs, "/home/u/.local/share/", "/opt/prog/");
  EXPECT_EQ(rs.UserProductDirectory, "/home/u/.local/share/Sablecrest/");
  EXPECT_EQ(rs.WorkingDirectory, "/home/u/.local/share/Sablecrest/NAVICURE_S1/");
  EXPECT_EQ(rs.EDIReportsDirectory, "/srv/MediData/Sablecrest/NAVICURE_S1/");
  EXPECT_EQ(rs.SharedProductDirectory, "/srv/MediData/Sablecrest/");
  TfrmMain::FormWorkingFolders(rs, "", "/opt/prog/");
  EXPECT_EQ(rs.UserProductDirectory, "/opt/prog/Sablecrest/");
  EXPECT_EQ(rs.WorkingDirectory, "/opt/prog/Sablecrest/NAVICURE_S1/");

  rs.formSettingsFiles("1.0.0.0");
  EXPECT_EQ(rs.ReceiverSettingsFile, "/srv/MediData/Sablecrest/NAVICURE_S1.ini");
  EXPECT_EQ(rs.UserSettingsFile, "/opt/prog/Sablecrest/NAVICURE_S1.ini");
  EXPECT_EQ(rs.GlobalSettingsFile, "/srv/MediData/Sablecrest/SBCR.ini");
  EXPECT_EQ(rs.InboxSettingsFile, "/opt/prog/Sablecrest/NAVICURE_S1_1.ini");
}

TEST(Startup, ReachesTheReadyStateWithEveryCommand) {
  Practice p(navicure());
  Windows windows;
  const StartupOutcome outcome = runStartup({"NAV", p.fixture.dataFolder()}, kProgram);
  ASSERT_FALSE(outcome.ended);
  const WindowRegistry& r = win();
  ASSERT_NE(r.frmICDVerChoice, nullptr);
  const ReceiverSettings& rs = receiverSettings();
  // The working paths were formed before the inbox was created.
  const QString appData = qEnvironmentVariable("XDG_DATA_HOME") + "/";
  EXPECT_EQ(rs.UserProductDirectory, appData + "Sablecrest/");
  EXPECT_EQ(rs.WorkingDirectory, appData + "Sablecrest/NAVICURE_RFM20417/");
  EXPECT_EQ(rs.SharedProductDirectory, p.root + "Sablecrest/");
  EXPECT_EQ(rs.EDIReportsDirectory, p.root + "Sablecrest/NAVICURE_RFM20417/");
  for (const QString& folder : {rs.WorkingDirectory, rs.EDIReportsDirectory, rs.EDIReportsDirectory + "Archive/"})
    EXPECT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();
  EXPECT_EQ(rs.ReceiverSettingsFile, p.root + "Sablecrest/NAVICURE_RFM20417.ini");
  EXPECT_EQ(rs.UserSettingsFile, appData + "Sablecrest/NAVICURE_RFM20417.ini");
  EXPECT_EQ(rs.GlobalSettingsFile, p.root + "Sablecrest/SBCR.ini");
  EXPECT_EQ(rs.PracticeReceiverSettingsFile, p.fixture.dataFolder() + "NAV.ini");
  EXPECT_EQ(rs.InboxSettingsFile,
            appData + "Sablecrest/NAVICURE_RFM20417_" + Vorland::GetFileVersionString().left(1) + ".ini");

  TfrmMain* main = r.frmMain;
  EXPECT_EQ(main->windowTitle(), "Sablecrest... Initializing windows");
  EXPECT_EQ(main->EnabledCommands(), kInitialCommands);
  ASSERT_TRUE(main->MedisoftTimer->isActive());

  main->MedisoftTimerTimer();  // the first tick once every window exists
  EXPECT_TRUE(main->IsReady());
  EXPECT_FALSE(main->MedisoftTimer->isActive());
  EXPECT_EQ(main->windowTitle(), "Sablecrest");
  QStringList expected = {"Updates1",         "BackupReports2",      "FileMaintenace1", "Exit1",
                          "SendClaims1",      "PrimaryEOBs1",        "DownloadReports1", "ViewClaimResponses1",
                          "ViewERA8351",      "OpenSavedReport1",    "ViewArchivedReports1", "ProgramSetup",
                          "ClaimsSetup",      "ERA835Setup",         "ConnectionSetup", "Utility1",
                          "OnlineHelp1",      "Clearinghouse1",      "AboutSablecrest1", "ExitProgram",
                          "lblVersion",       "lblUser",             "tbSendClaims",    "tbPrimaryEOB",
                          "tbDownload",       "tbViewClaimResponses", "tbViewERA835",   "tbProgramSetup",
                          "tbClaimsSetup",    "tbERA835Setup",       "tbConnectionSetup", "tbUpdates",
                          "tbExit"};
  EXPECT_EQ(main->EnabledCommands(), expected);
  EXPECT_EQ(r.frmSetup->lblWorkDir->text(), "Working Directory: " + rs.WorkingDirectory);
  EXPECT_EQ(r.frmSetup->lblgReportDir->text(), "EDI Reports Directory: " + rs.EDIReportsDirectory);
  EXPECT_TRUE(messages().isEmpty()) << messages().join('\n').toStdString();
  EXPECT_EQ(logLines().last(), "MAINWINDOW \"Sablecrest\" enabled: " + expected.join(' '));
}

TEST(Startup, EmptySubmitterNamesEveryFolderAndFileBlank) {
  Practice p(navicure(FixtureValue()));
  Windows windows;
  ASSERT_FALSE(runStartup({"NAV", p.fixture.dataFolder()}, kProgram).ended);
  const ReceiverSettings& rs = receiverSettings();
  EXPECT_EQ(rs.SubmitterID, "BLANKSUBMITTERID");
  for (const QString& path : {rs.WorkingDirectory, rs.EDIReportsDirectory, rs.ReceiverSettingsFile,
                              rs.UserSettingsFile, rs.InboxSettingsFile})
    EXPECT_TRUE(path.contains("/NAVICURE_BLANKSUBMITTERID")) << path.toStdString();
  EXPECT_TRUE(QFileInfo(rs.WorkingDirectory).isDir());
  EXPECT_TRUE(QFileInfo(p.root + "Sablecrest/NAVICURE_BLANKSUBMITTERID/Archive").isDir());
}

TEST(Startup, WithoutPartnerStaysInitializing) {
  Practice p({{"Code", "NAV"}, {"Submitter ID 1", "S1"}});
  Windows windows;
  ASSERT_FALSE(runStartup({"NAV", p.fixture.dataFolder()}, kProgram).ended);
  TfrmMain* main = win().frmMain;
  main->MedisoftTimerTimer();
  EXPECT_FALSE(main->IsReady());
  EXPECT_EQ(main->windowTitle(), "Sablecrest... Initializing windows");
  EXPECT_EQ(main->EnabledCommands(), kInitialCommands);
  EXPECT_TRUE(receiverSettings().UserProductDirectory.isEmpty());
  EXPECT_EQ(messages().size(), 1);
}

TEST(Startup, RenamedProgramNeverFormsTheWorkingFolders) {
  Practice p(navicure());
  Windows windows;
  ASSERT_FALSE(runStartup({"NAV", p.fixture.dataFolder()}, "/opt/edi/companion").ended);
  TfrmMain* main = win().frmMain;
  EXPECT_FALSE(main->MedisoftTimer->isActive());
  EXPECT_TRUE(receiverSettings().WorkingDirectory.isEmpty());
  EXPECT_EQ(main->EnabledCommands(), kInitialCommands);
  // The practice link still ran: its reports folder exists.
  EXPECT_TRUE(QFileInfo(p.root + "Sablecrest/NAVICURE_RFM20417/Archive").isDir());
}

TEST(Startup, NoPracticeEndsTheProgramBeforeTheOtherWindows) {
  Windows windows;
  const StartupOutcome outcome = runStartup({}, kProgram);
  EXPECT_TRUE(outcome.ended);
  EXPECT_EQ(win().frm837Claims, nullptr);
  EXPECT_EQ(messages().size(), 1);
}

TEST(Startup, LoginFailureEndsTheProgramBeforeAnyCommand) {
  Practice p(navicure());
  p.fixture.add("MWSEC", {{"Code", "JOE"}, {"Password", "PW"}});
  script({"JOE", "WRONG"});
  Windows windows;
  ASSERT_FALSE(runStartup({"NAV", p.fixture.dataFolder()}, kProgram).ended);
  // The security switch as the settings keep it, and on the setup window.
  IniFile user(receiverSettings().UserSettingsFile);
  user.writeBool(TfrmSetup::kSection, "cbUseSecurity", true);
  ASSERT_TRUE(user.save());
  win().frmSetup->cbUseSecurity->setChecked(true);

  TfrmMain* main = win().frmMain;
  main->MedisoftTimerTimer();
  EXPECT_TRUE(main->LoginFailed());
  EXPECT_TRUE(main->ProgramEnded());
  EXPECT_FALSE(main->IsReady());
  EXPECT_EQ(main->EnabledCommands(), kInitialCommands);
  EXPECT_EQ(messages(), QStringList({"MESSAGE [OK] Login Failed. => OK"}));
}

TEST(Startup, DownloadReportsWithoutASubmitterSaysSo) {
  TfrmMain main;
  main.DownloadReports1Click();  // no submitter yet
  EXPECT_EQ(messages(), QStringList({"MESSAGE [OK] You do not have a submitter ID 1 for this EMC/EDI Receiver. => OK"}));
}

TEST(Startup, AboutBoxShowsTheProgramVersion) {
  Windows windows;
  createAllWindows();
  win().frmMain->AboutSablecrest1Click();
  EXPECT_TRUE(win().frmSplash->btnClose->isVisibleTo(win().frmSplash));
  const QStringList lines = logLines();
  ASSERT_GE(lines.size(), 3);
  EXPECT_EQ(lines[0], "LOG SHOW About");
  EXPECT_EQ(lines[2], "LOG   Version: " + Vorland::GetFileVersionString());
}

TEST(Startup, OnlineHelpOpensTheConfiguredPage) {
  TfrmMain main;
  main.OnlineHelp1Click();
  RegistryStore::writeString("Software\\Sablecrest", "Online Help Page", "https://help.example.test/edi");
  main.OnlineHelp1Click();
  const QStringList lines = logLines();
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(lines[0].contains("\"Online Help Page\"")) << lines[0].toStdString();
  EXPECT_EQ(lines[1], "OPEN https://help.example.test/edi");
}
