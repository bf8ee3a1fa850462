// The real program, started headless with a dialog script, on fixture practices.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include "platform/RegistryStore.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TestEnv.h"
#include "tools/PracticeFixture.h"
#include "tools/SamplePractice.h"

namespace {

const QString kReady = QStringLiteral("MAINWINDOW \"Sablecrest\" enabled: ");
const QString kInitializing = QStringLiteral("MAINWINDOW \"Sablecrest... Initializing windows\" enabled: ");
const QString kInitialCommands = QStringLiteral("Exit1 ViewArchivedReports1 ExitProgram lblVersion lblUser tbExit");
const QString kAllCommands = QStringLiteral(
    "Updates1 BackupReports2 FileMaintenace1 Exit1 SendClaims1 PrimaryEOBs1 DownloadReports1 ViewClaimResponses1 "
    "ViewERA8351 OpenSavedReport1 ViewArchivedReports1 ProgramSetup ClaimsSetup ERA835Setup ConnectionSetup Utility1 "
    "OnlineHelp1 Clearinghouse1 AboutSablecrest1 ExitProgram lblVersion lblUser tbSendClaims tbPrimaryEOB tbDownload "
    "tbViewClaimResponses tbViewERA835 tbProgramSetup tbClaimsSetup tbERA835Setup tbConnectionSetup tbUpdates tbExit");

using TestProgram::tobrin;

// The start-up runs add the main window's states to what a run can tell.
class ProgramRun : public TestProgram::ProgramRun {
 public:
  ProgramRun(const QStringList& arguments, const QStringList& script = {}, const QString& program = tobrin())
      : TestProgram::ProgramRun(arguments, script, {}, program) {}

  // The lines of the dialogs the user saw and the main window's states.
  QStringList messagesAndStates() const {
    QStringList out;
    for (const QString& line : log())
      if (line.startsWith("MESSAGE") || line.startsWith("MAINWINDOW")) out << line;
    return out;
  }
  // Reached the ready state with every command, the initializing state
  // logged before it, and nothing said to the user on the way.
  void expectReady() const {
    EXPECT_EQ(linesStartingWith("MAINWINDOW"), QStringList({kInitializing + kInitialCommands, kReady + kAllCommands}));
    EXPECT_TRUE(linesStartingWith("MESSAGE").isEmpty()) << logText().toStdString();
  }
};

QString appData() { return qEnvironmentVariable("XDG_DATA_HOME") + "/"; }

// A root data folder with one practice holding one receiver.
struct Practice {
  QString root = TestEnv::makeDir("MediData");
  PracticeFixture fixture{root + "Office"};
  explicit Practice(const FixtureRow& receiver) {
    fixture.add("MWOPT", {{"Data Version Number", 19}});
    fixture.add("MWECR", receiver);
    RegistryStore::writeString("Software\\Medisoft", "Root Data Path", root);
  }
};

QString sampleRoot() {
  const QString root = TestEnv::makeDir("SampleRoot");
  SamplePractice::Options options;
  options.root = root;
  options.programFile = tobrin();
  SamplePractice::build(options);
  SamplePractice::makeCurrent(root);
  return root;
}

}  // namespace

TEST(ProgramStart, SamplePracticeBecomesReadyAndASecondStartIsRefused) {
  const QString root = sampleRoot();
  const QString practice = SamplePractice::dataFolder(root);
  const QString receiver = SamplePractice::receiverCode();
  const QString folderName = "NAVICURE_" + SamplePractice::submitterId();
  ProgramRun first({receiver, practice});
  ASSERT_TRUE(first.waitForLine(kReady)) << first.logText().toStdString();
  first.expectReady();

  EXPECT_TRUE(QFileInfo(appData() + "Sablecrest").isDir());                // user
  EXPECT_TRUE(QFileInfo(appData() + "Sablecrest/" + folderName).isDir());  // working
  EXPECT_TRUE(QFileInfo(root + "Sablecrest").isDir());                     // shared
  EXPECT_TRUE(QFileInfo(root + "Sablecrest/" + folderName).isDir());       // reports
  EXPECT_TRUE(QFileInfo(root + "Sablecrest/" + folderName + "/Archive").isDir());

  // The second start is given a practice folder without a database: had it
  // gone on to the practice link, it would say so.
  ProgramRun second({receiver, TestEnv::makeDir("NoPractice")});
  EXPECT_EQ(second.waitForExit(), 1);
  EXPECT_EQ(second.log(), QStringList({"MESSAGE [OK] Sablecrest is already running. => OK"}));
  EXPECT_TRUE(first.running());
}

TEST(ProgramStart, ReceiverWithoutPartnerStaysInitializing) {
  Practice p({{"Code", "NOP"}, {"Name", "No partner"}, {"Submitter ID 1", "S1"}});
  ProgramRun run({"NOP", p.fixture.dataFolder()});
  ASSERT_TRUE(run.waitForLine("MAINWINDOW")) << run.logText().toStdString();
  run.idle();
  EXPECT_TRUE(run.running());
  EXPECT_EQ(run.messagesAndStates(),
            QStringList({"MESSAGE [OK] A clearinghouse partner must be specified in the Extra 1 of the "
                         "Medisoft EDI receiver => OK",
                         kInitializing + kInitialCommands}));
  EXPECT_FALSE(QFileInfo::exists(appData() + "Sablecrest"));
}

TEST(ProgramStart, EmptySubmitterIsBlankSubmitterIdInEveryFolder) {
  Practice p({{"Code", "NAV"}, {"Extra 1", "NAVICURE"}, {"Submitter ID 1", ""}});
  ProgramRun run({"NAV", p.fixture.dataFolder()});
  ASSERT_TRUE(run.waitForLine(kReady)) << run.logText().toStdString();
  run.expectReady();
  EXPECT_TRUE(QFileInfo(appData() + "Sablecrest/NAVICURE_BLANKSUBMITTERID").isDir());
  EXPECT_TRUE(QFileInfo(p.root + "Sablecrest/NAVICURE_BLANKSUBMITTERID/Archive").isDir());
  EXPECT_EQ(QDir(p.root + "Sablecrest").entryList(QDir::Dirs | QDir::NoDotAndDotDot),
            QStringList({"NAVICURE_BLANKSUBMITTERID"}));
}

TEST(ProgramStart, NoCommandLineAndEmptyRegistryEndsWithTheMessage) {
  ProgramRun run({});
  EXPECT_EQ(run.waitForExit(), 1);
  EXPECT_EQ(run.log(), QStringList({"MESSAGE [OK] This program must be executed from within the Medisoft "
                                    "environment. Datapath:  Receiver:  => OK"}));
}

TEST(ProgramStart, OneParameterTakesTheReceiverFromTheRegistryOrThePicker) {
  const QString root = sampleRoot();
  const QString dataPath = SamplePractice::dataFolder(root) + "MWDDF.ADD";
  {
    // No receiver stored for the practice: the picker, again after Cancel,
    // and the choice is written back.
    ProgramRun run({"IGNORED"}, {"Cancel", SamplePractice::receiverCode()});
    ASSERT_TRUE(run.waitForLine(kReady)) << run.logText().toStdString();
    EXPECT_EQ(run.linesStartingWith("CHOICE"), QStringList({"CHOICE EDI Recievers " + dataPath + " [NAV] => Cancel",
                                                            "CHOICE EDI Recievers " + dataPath + " [NAV] => NAV"}));
    run.expectReady();
    EXPECT_EQ(RegistryStore::readString("Software\\Medisoft\\EMC Receiver", dataPath), "NAV");
  }
  // Now the registry store names it: no picker.
  ProgramRun again({"IGNORED"});
  ASSERT_TRUE(again.waitForLine(kReady)) << again.logText().toStdString();
  again.expectReady();
  EXPECT_TRUE(again.linesStartingWith("CHOICE").isEmpty());
}

TEST(ProgramStart, RenamedProgramStaysInitializing) {
  const QString root = sampleRoot();
  const QString copy = TestEnv::makeDir("renamed") + "edi-companion";
  ASSERT_TRUE(QFile::copy(tobrin(), copy));
  ProgramRun run({SamplePractice::receiverCode(), SamplePractice::dataFolder(root)}, {}, copy);
  ASSERT_TRUE(run.waitForLine("MAINWINDOW")) << run.logText().toStdString();
  run.idle();
  EXPECT_TRUE(run.running());
  EXPECT_EQ(run.messagesAndStates(),
            QStringList({"MESSAGE [OK] The program executable name has been changed. This program will "
                         "not function properly. => OK",
                         kInitializing + kInitialCommands}));
  EXPECT_FALSE(QFileInfo::exists(appData() + "Sablecrest"));
}
