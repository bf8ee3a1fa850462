// The program setup's update run against an update server on loopback: the
// list decides whether there is an update, the fallback address stands in for
// a failing main one, and an updater is started only with a good signature.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QRegularExpression>
#include <QTcpServer>

#include "platform/RegistryStore.h"
#include "shell/TfrmSetup.h"
#include "shell/UpdateChecker.h"
#include "shell/UpdateFile.h"
#include "shell/Vorland.h"
#include "tests/support/DialogScript.h"
#include "tests/support/SigningKey.h"
#include "tests/support/TestEnv.h"
#include "tests/support/TestServers.h"

namespace {

using TestDialogs::messages;

const QString kNoUpdate = "MESSAGE [OK] There are no updates available at this time. => OK";
const QString kUpdateQuestion =
    "An update is available for this program. Would you like to exit this progam and download the update?";

void writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  f.write(bytes);
}

QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A program file carrying the version block the build embeds in the program.
QByteArray programBytes(const QString& version) {
  return QByteArray("\x7f" "ELF-ish padding ") + QByteArray("\x02Sablecrest") + "FileVersion\x02" + version.toLatin1() +
         "\x03 more padding";
}

int closedPort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  return probe.serverPort();
}

QStringList runLines() {
  QStringList out;
  for (const QString& line : TestDialogs::dialogLog().split('\n', Qt::SkipEmptyParts))
    if (line.startsWith("RUN ")) out << line;
  return out;
}

// An update server with its list and signed updaters, the publisher's key
// named as the installation's signing key, and a program folder holding the
// running program "tobrin".
int siteCount = 0;

void clearLog() {
  QFile f(qEnvironmentVariable("SABLECREST_DIALOG_LOG"));
  f.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

struct UpdateSite {
  int number = ++siteCount;
  TestServers::HttpServer http;
  TestSigning::Publisher publisher{QString("gpg-publisher-%1").arg(number)};
  QString folder = TestEnv::makeDir(QString("program-%1").arg(number));
  TfrmSetup setup;

  explicit UpdateSite(const QString& programVersion = "5.2.3.1") {
    EXPECT_TRUE(http.isRunning()) << http.error().toStdString();
    EXPECT_TRUE(publisher.ok()) << publisher.output().toStdString();
    qputenv("SABLECREST_TEST_HTTP_PORT", QByteArray::number(http.port()));
    hosts("127.0.0.1", "127.0.0.1");
    RegistryStore::writeString(Vorland::kProductKey, "Update Signing Key", publisher.keyFile());
    writeFile(folder + "tobrin", programBytes(programVersion));
    setup.updateChecker().ProgramFile = folder + "tobrin";
  }
  ~UpdateSite() { qunsetenv("SABLECREST_TEST_HTTP_PORT"); }

  void hosts(const QString& main, const QString& fallback) {
    RegistryStore::writeString(Vorland::kProductKey, "Update Host", main);
    RegistryStore::writeString(Vorland::kProductKey, "Update Fallback Host", fallback);
  }
  void list(const QByteArray& text) { writeFile(http.path("updates5/updates5.txt"), text); }
  // An updater on the server; signer null: no signature beside it.
  void updater(const QString& name, const QByteArray& bytes, TestSigning::Publisher* signer) {
    const QString file = http.path("updates5/" + name);
    writeFile(file, bytes);
    QFile::remove(file + ".sig");
    if (signer) {
      EXPECT_TRUE(signer->sign(file)) << signer->output().toStdString();
    }
  }
  void signedUpdaters() {
    updater("UPDATEME4.EXE", "#!/bin/sh\necho updater 4\n", &publisher);
    updater("UPDATEME.EXE", "#!/bin/sh\necho updater 5\n", &publisher);
  }
  bool forced() {
    setup.cbForceUpdate->setChecked(true);
    return setup.CheckUpdates(true);
  }
};

}  // namespace

TEST(ProgramUpdates, NewerMajorMinorOrReleaseIsAnUpdateAndTheBuildIsNot) {
  struct Case {
    const char* program;
    bool update;
  };
  for (const Case& c : {Case{"5.2.3.1", false}, Case{"5.2.2.99", true}, Case{"5.1.9.9", true}, Case{"5.2.4.0", false}}) {
    TestDialogs::script(c.update ? QStringList{"No"} : QStringList{});
    clearLog();
    UpdateSite site(c.program);
    site.list("FILE;TOBRIN.EXE;x;5;2;3;9;0;x\n");
    site.signedUpdaters();
    EXPECT_FALSE(site.setup.CheckUpdates(false)) << c.program;
    const QStringList shown = messages();
    ASSERT_FALSE(shown.isEmpty()) << c.program;
    if (c.update)
      EXPECT_EQ(shown.last(), "MESSAGE [Yes|No] " + kUpdateQuestion + " => No") << c.program;
    else
      EXPECT_EQ(shown, QStringList({kNoUpdate})) << c.program;
    EXPECT_EQ(site.setup.updateChecker().AvailableVersion, "5.2.3.9");
    EXPECT_TRUE(runLines().isEmpty());
    // The list of the check stays beside the program.
    EXPECT_EQ(readFile(site.folder + "updates5.txt"), "FILE;TOBRIN.EXE;x;5;2;3;9;0;x\n");
  }
}

TEST(ProgramUpdates, FirstRecordOfTheFileDecidesAndOtherKindsAreSkipped) {
  UpdateSite site("5.0.0.0");
  site.list("NEWS;TOBRIN.EXE;x;9;0;0;0;0;x\n"
            "FILE;UPDATEME4.EXE;x;9;0;0;0;0;x\n"
            "FILE;TOBRIN.EXE;x;4;9;9;9;0;x\n"
            "FILE;TOBRIN.EXE;x;6;0;0;0;0;x\n");
  EXPECT_FALSE(site.setup.updateChecker().UpdateAvailable(QString()));
  EXPECT_EQ(site.setup.updateChecker().AvailableVersion, "4.9.9.9");
  EXPECT_FALSE(site.setup.CheckUpdates(false));
  EXPECT_EQ(messages(), QStringList({kNoUpdate}));
}

TEST(ProgramUpdates, ListLineCutAfterTheEighthFieldStopsTheRunNamingTheLine) {
  UpdateSite site;
  site.list("FILE;TOBRIN.EXE;x;5;2;3;9;0;\n");
  try {
    site.setup.CheckUpdates(false);
    FAIL() << "the cut list was read";
  } catch (const UpdateFileError& e) {
    EXPECT_TRUE(e.message().contains(site.folder + "updates5.txt")) << e.message().toStdString();
    EXPECT_TRUE(e.message().contains("line 1 ")) << e.message().toStdString();
    EXPECT_TRUE(e.message().endsWith(": FILE;TOBRIN.EXE;x;5;2;3;9;0;")) << e.message().toStdString();
  }
  EXPECT_TRUE(messages().isEmpty());
}

TEST(ProgramUpdates, PortEightyIsTheOneTheRequestNames) {
  UpdateSite site;
  site.list("FILE;TOBRIN.EXE;x;5;2;3;9;0;x\n");
  site.setup.CheckUpdates(true);
  site.setup.cbUse80->setChecked(true);
  site.setup.CheckUpdates(true);
  // Port 80 is the default of http, which a request names by naming none.
  EXPECT_EQ(site.http.hostRequests(),
            QStringList({"127.0.0.1:8080 /updates5/updates5.txt", "127.0.0.1 /updates5/updates5.txt"}));
}

TEST(ProgramUpdates, FailingMainAddressIsFollowedByTheFallback) {
  struct Case {
    const char* main;
    const char* asked;  // what the server saw of the main address
  };
  for (const Case& c : {Case{"127.0.0.2", nullptr}, Case{"localhost", "localhost:8080 /updates5/updates5.txt"}}) {
    clearLog();
    UpdateSite site;
    site.hosts(c.main, "127.0.0.1");
    site.list("FILE;TOBRIN.EXE;x;5;2;3;9;0;x\n");
    site.http.setStatusFor("localhost", "/updates5/updates5.txt", 404);
    EXPECT_FALSE(site.setup.CheckUpdates(false)) << c.main;
    EXPECT_EQ(messages(), QStringList({kNoUpdate})) << c.main;
    QStringList expected;
    if (c.asked) expected << c.asked;
    expected << "127.0.0.1:8080 /updates5/updates5.txt";
    EXPECT_EQ(site.http.hostRequests(), expected) << c.main;
    EXPECT_EQ(readFile(site.folder + "updates5.txt"), "FILE;TOBRIN.EXE;x;5;2;3;9;0;x\n");
  }
}

TEST(ProgramUpdates, NeitherAddressAnsweringRaisesAndLeavesNoListToBeRead) {
  UpdateSite site;
  qputenv("SABLECREST_TEST_HTTP_PORT", QByteArray::number(closedPort()));
  writeFile(site.folder + "updates5.txt", "FILE;TOBRIN.EXE;x;9;0;0;0;0;x\n");  // an earlier check's
  EXPECT_THROW(site.setup.CheckUpdates(true), UpdateError);
  EXPECT_FALSE(QFile::exists(site.folder + "updates5.txt"));
  // An error page is no list either.
  qputenv("SABLECREST_TEST_HTTP_PORT", QByteArray::number(site.http.port()));
  site.http.setStatus("/updates5/updates5.txt", 500);
  try {
    site.setup.CheckUpdates(true);
    FAIL() << "an error page was read as the list";
  } catch (const UpdateError& e) {
    EXPECT_TRUE(e.message().contains("500")) << e.message().toStdString();
  }
  EXPECT_FALSE(QFile::exists(site.folder + "updates5.txt"));
}

TEST(ProgramUpdates, InstallationWithoutAnUpdateServerChecksNothing) {
  UpdateSite site;
  site.hosts("", "");
  EXPECT_FALSE(site.setup.CheckUpdates(true));
  EXPECT_TRUE(messages().isEmpty());
  EXPECT_FALSE(site.setup.CheckUpdates(false));
  ASSERT_EQ(messages().size(), 1);
  EXPECT_TRUE(messages()[0].contains("No update server is set")) << messages()[0].toStdString();
  EXPECT_TRUE(site.http.requests().isEmpty());
}

TEST(ProgramUpdates, ForcedUpdateStartsTheSignedUpdaterWithTheNewProgramsAddress) {
  UpdateSite site;
  site.list("FILE;TOBRIN.EXE;x;5;2;3;0;0;x\n");  // no newer version
  site.signedUpdaters();
  EXPECT_TRUE(site.forced());
  EXPECT_EQ(runLines(), QStringList({"RUN " + site.folder + "UPDATEME4.EXE http://127.0.0.1/updates5/tobrin"}));
  EXPECT_TRUE(messages().isEmpty()) << messages().join('\n').toStdString();
  EXPECT_EQ(readFile(site.folder + "UPDATEME4.EXE"), "#!/bin/sh\necho updater 4\n");
  EXPECT_TRUE(QFileInfo(site.folder + "UPDATEME4.EXE").isExecutable());
  EXPECT_TRUE(QFile::exists(site.folder + "UPDATEME4.EXE.sig"));
  EXPECT_TRUE(QFile::exists(site.folder + "UPDATEME.EXE"));
  EXPECT_TRUE(site.http.requests().contains("GET /updates5//UPDATEME4.EXE"));
  // Nothing half-fetched stays behind.
  EXPECT_EQ(QDir(site.folder).entryList(QDir::Files | QDir::Hidden).filter(QRegularExpression("^\\.")), QStringList());

  // With only the main address set, the new program is fetched from there.
  clearLog();
  site.hosts("localhost", "");
  EXPECT_TRUE(site.forced());
  EXPECT_EQ(runLines(), QStringList({"RUN " + site.folder + "UPDATEME4.EXE http://localhost/updates5/tobrin"}));
}

TEST(ProgramUpdates, UpdaterWithoutAGoodSignatureIsNeitherPlacedNorStarted) {
  TestSigning::Publisher other("gpg-other");
  ASSERT_TRUE(other.ok()) << other.output().toStdString();
  enum class Fault { Missing, Wrong, OtherKey };
  for (Fault fault : {Fault::Missing, Fault::Wrong, Fault::OtherKey}) {
    UpdateSite site;
    site.list("FILE;TOBRIN.EXE;x;5;2;3;0;0;x\n");
    site.signedUpdaters();
    const QString served = site.http.path("updates5/UPDATEME4.EXE");
    if (fault == Fault::Missing) QFile::remove(served + ".sig");
    if (fault == Fault::Wrong) writeFile(served, "#!/bin/sh\necho something else\n");  // signed before
    if (fault == Fault::OtherKey) {
      ASSERT_TRUE(other.sign(served));
    }
    EXPECT_FALSE(site.forced());
    EXPECT_EQ(messages(), QStringList({"MESSAGE [OK] UPDATEME4.EXE has no valid signature and was not started. => OK"}));
    EXPECT_TRUE(runLines().isEmpty());
    EXPECT_FALSE(QFile::exists(site.folder + "UPDATEME4.EXE"));
    EXPECT_FALSE(QFile::exists(site.folder + "UPDATEME4.EXE.sig"));
    TestDialogs::script({});
    clearLog();
  }
}

TEST(ProgramUpdates, PlacedUpdaterIsCheckedAgainBeforeEveryStart) {
  UpdateSite site;
  site.list("FILE;TOBRIN.EXE;x;5;2;3;0;0;x\n");
  site.signedUpdaters();
  ASSERT_TRUE(site.forced());
  // Changed on disk after it was placed: the next start refuses it.
  writeFile(site.folder + "UPDATEME4.EXE", "#!/bin/sh\necho tampered\n");
  EXPECT_FALSE(site.forced());
  EXPECT_EQ(messages(), QStringList({"MESSAGE [OK] UPDATEME4.EXE has no valid signature and was not started. => OK"}));
  EXPECT_EQ(runLines().size(), 1);  // the first start only
  EXPECT_FALSE(QFile::exists(site.folder + "UPDATEME4.EXE"));
}

TEST(ProgramUpdates, UpdaterFoundInAnyLetterCaseIsNotFetchedAgain) {
  UpdateSite site;
  site.list("FILE;TOBRIN.EXE;x;5;2;3;0;0;x\n");
  writeFile(site.folder + "updateme4.exe", "#!/bin/sh\necho updater 4\n");
  ASSERT_TRUE(site.publisher.sign(site.folder + "updateme4.exe"));
  writeFile(site.folder + "UpdateMe.exe", "#!/bin/sh\necho updater 5\n");
  EXPECT_TRUE(site.forced());
  EXPECT_EQ(runLines(), QStringList({"RUN " + site.folder + "updateme4.exe http://127.0.0.1/updates5/tobrin"}));
  EXPECT_EQ(site.http.requests(), QStringList({"GET /updates5/updates5.txt"}));
}

TEST(ProgramUpdates, WindowsUpdaterAndMissingSigningKeyStartNothing) {
  {
    UpdateSite site;
    site.list("FILE;TOBRIN.EXE;x;5;2;3;0;0;x\n");
    site.signedUpdaters();
    QByteArray pe(128, '\0');
    pe[0] = 'M';
    pe[1] = 'Z';
    pe[0x3c] = 0x40;
    pe.replace(0x40, 4, QByteArray("PE\0\0", 4));
    site.updater("UPDATEME4.EXE", pe, &site.publisher);
    EXPECT_FALSE(site.forced());
    EXPECT_EQ(messages(), QStringList({"MESSAGE [OK] UPDATEME4.EXE is a Windows program and cannot be started on this "
                                       "computer. => OK"}));
    EXPECT_TRUE(runLines().isEmpty());
  }
  TestDialogs::script({});
  clearLog();
  {
    UpdateSite site;
    site.list("FILE;TOBRIN.EXE;x;5;2;3;0;0;x\n");
    site.signedUpdaters();
    RegistryStore::writeString(Vorland::kProductKey, "Update Signing Key", "");
    EXPECT_FALSE(site.forced());
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages()[0].contains("UPDATEME4.EXE was not started: no update signing key is set"))
        << messages()[0].toStdString();
    EXPECT_TRUE(runLines().isEmpty());
    EXPECT_FALSE(QFile::exists(site.folder + "UPDATEME4.EXE"));
  }
}

TEST(ProgramUpdates, VersionFiveOptionFetchesItsUpdaterOnlyWithAGoodSignature) {
  UpdateSite site;
  site.updater("updateme.exe", "#!/bin/sh\necho updater 5\n", &site.publisher);
  TestDialogs::script({"Yes"});
  site.setup.cbUseVersion5->setChecked(true);
  EXPECT_EQ(readFile(site.folder + "updateme.exe"), "#!/bin/sh\necho updater 5\n");
  EXPECT_TRUE(QFile::exists(site.folder + "updateme.exe.sig"));
  EXPECT_TRUE(site.http.requests().contains("GET /updates5//updateme.exe"));

  QFile::remove(site.folder + "updateme.exe");
  QFile::remove(site.http.path("updates5/updateme.exe.sig"));
  site.setup.cbUseVersion5->setChecked(false);
  TestDialogs::script({"Yes"});
  clearLog();
  site.setup.cbUseVersion5->setChecked(true);
  EXPECT_EQ(messages(), QStringList({"MESSAGE [Yes|No] Update program version 5 is not present. Do you want to download "
                                     "it now? => Yes",
                                     "MESSAGE [OK] updateme.exe has no valid signature and was not started. => OK"}));
  EXPECT_FALSE(QFile::exists(site.folder + "updateme.exe"));
}
