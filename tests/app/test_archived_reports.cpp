// The main window's "View Archived Reports": the report inbox on the Archive
// folder of the receiver's reports, available from the start.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

#include "inbox/TfrmPostTransmit.h"
#include "platform/RegistryStore.h"
#include "shell/ReceiverSettings.h"
#include "app/TfrmMain.h"
#include "shell/TfrmSetup.h"
#include "app/Startup.h"
#include "shell/WindowRegistry.h"
#include "tests/support/DialogScript.h"
#include "tests/support/PracticeTestSupport.h"
#include "tests/support/TestEnv.h"

namespace {

const QString kProgram = QStringLiteral("/opt/Tobrin/sablecrest-edi");

using PracticeTestSupport::RootedPractice;
using TestDialogs::messages;
using Windows = PracticeTestSupport::WindowsDestroyedAtEnd;

QStringList logLines() { return TestDialogs::dialogLog().split('\n', Qt::SkipEmptyParts); }

}  // namespace

TEST(ArchivedReports, OpensTheInboxOnTheArchiveFolderWhileInitializing) {
  RootedPractice p;
  p.fixture.add("MWECR", {{"Code", "NAV"}, {"Extra 1", "NAVICURE"}, {"Submitter ID 1", "RFM20417"}});
  Windows windows;
  ASSERT_FALSE(runStartup({"NAV", p.fixture.dataFolder()}, kProgram).ended);
  TfrmMain* main = win().frmMain;
  ASSERT_FALSE(main->IsReady());
  const QString era = TestEnv::makeDir("era");
  win().frmSetup->edtERAExport->setText(era.chopped(1));

  main->ViewArchivedReports1->trigger();

  TfrmPostTransmit* inbox = win().frmPostTransmit;
  const QString archive = receiverSettings().EDIReportsDirectory + "Archive/";
  EXPECT_EQ(inbox->connPostTransmit.folder(), archive);
  EXPECT_EQ(inbox->EraExportDir, era);
  EXPECT_TRUE(logLines().contains("LOG SHOW " + inbox->windowTitle())) << logLines().join('\n').toStdString();
  EXPECT_TRUE(messages().isEmpty()) << messages().join('\n').toStdString();
}

TEST(ArchivedReports, WithoutAReportsFolderNothingIsOpenedBelowTheCurrentFolder) {
  // A receiver code that cannot be a folder name stops the practice link
  // before it forms the reports folder.
  RootedPractice p;
  p.fixture.add("MWECR", {{"Code", "N/1"}, {"Extra 1", "NAVICURE"}, {"Submitter ID 1", "RFM20417"}});
  Windows windows;
  const QString cwd = TestEnv::makeDir("cwd");
  const QString before = QDir::currentPath();
  QDir::setCurrent(cwd);
  ASSERT_FALSE(runStartup({"N/1", p.fixture.dataFolder()}, kProgram).ended);
  ASSERT_TRUE(receiverSettings().EDIReportsDirectory.isEmpty());

  win().frmMain->ViewArchivedReports1->trigger();
  QDir::setCurrent(before);

  const QStringList shown = messages();
  ASSERT_EQ(shown.size(), 2) << shown.join('\n').toStdString();
  EXPECT_TRUE(shown.last().contains("The EDI reports folder is not known")) << shown.last().toStdString();
  EXPECT_FALSE(logLines().contains("LOG SHOW " + win().frmPostTransmit->windowTitle()));
  EXPECT_TRUE(QDir(cwd).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}
