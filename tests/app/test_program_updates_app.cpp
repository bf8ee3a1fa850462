// Program updates in the real program: the forced update from "EDI Version"
// and the automatic check at start-up, against an update server on loopback.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpServer>

#include "platform/RegistryStore.h"
#include "shell/Vorland.h"
#include "tests/support/PracticeTestSupport.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/SigningKey.h"
#include "tests/support/TestEnv.h"
#include "tests/support/TestServers.h"

namespace {

using TestProgram::ProgramRun;

void writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  f.write(bytes);
}

// A practice with a NAVICURE receiver, and the program copied into a folder
// of its own, where updates are downloaded.
struct Installation {
  PracticeTestSupport::RootedPractice p;
  QString folder = TestEnv::makeDir("installed");
  QString program = folder + "tobrin";
  Installation() {
    p.fixture.add("MWECR", {{"Code", "NAV"}, {"Extra 1", "NAVICURE"}, {"Submitter ID 1", "SUB1"}});
    EXPECT_TRUE(QFile::copy(TestProgram::tobrin(), program));
    QFile::setPermissions(program, QFile::permissions(TestProgram::tobrin()));
  }
  QStringList arguments() const { return {"NAV", p.fixture.dataFolder()}; }
};

void hosts(const QString& main, const QString& fallback) {
  RegistryStore::writeString(Vorland::kProductKey, "Update Host", main);
  RegistryStore::writeString(Vorland::kProductKey, "Update Fallback Host", fallback);
}

}  // namespace

TEST(ProgramUpdatesRun, ForcedUpdateStartsTheSignedUpdaterAndTheProgramEnds) {
  Installation installed;
  TestServers::HttpServer http;
  ASSERT_TRUE(http.isRunning()) << http.error().toStdString();
  TestSigning::Publisher publisher;
  ASSERT_TRUE(publisher.ok()) << publisher.output().toStdString();
  hosts("127.0.0.1", "127.0.0.1");
  RegistryStore::writeString(Vorland::kProductKey, "Update Signing Key", publisher.keyFile());
  // No newer version: the start-up check finds none, the forced one goes on.
  writeFile(http.path("updates5/updates5.txt"), "FILE;TOBRIN.EXE;x;1;0;0;0;0;x\n");
  for (const char* name : {"UPDATEME4.EXE", "UPDATEME.EXE"}) {
    writeFile(http.path(QString("updates5/") + name), "#!/bin/sh\nexit 0\n");
    ASSERT_TRUE(publisher.sign(http.path(QString("updates5/") + name)));
  }
  qputenv("SABLECREST_TEST_HTTP_PORT", QByteArray::number(http.port()));
  ProgramRun run(installed.arguments(), {"Yes"}, {"lblVersion", "Clearinghouse1"}, installed.program);
  EXPECT_EQ(run.waitForExit(), 0) << run.logText().toStdString();
  qunsetenv("SABLECREST_TEST_HTTP_PORT");
  EXPECT_EQ(run.linesStartingWith("RUN "),
            QStringList({"RUN " + installed.folder + "UPDATEME4.EXE http://127.0.0.1/updates5/tobrin"}));
  EXPECT_EQ(run.messages(), QStringList({"Do you want to force update this program."}));
  // The program ended with the update: the next command never ran.
  EXPECT_TRUE(run.linesStartingWith("COMMANDS DONE").isEmpty());
  EXPECT_FALSE(run.logText().contains("SHOW frmVendorCH"));
}

TEST(ProgramUpdatesRun, UpdateServerDownAtStartUpIsShownAndTheProgramBecomesReady) {
  Installation installed;
  int closed;
  {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    closed = probe.serverPort();
  }
  hosts("127.0.0.2", "127.0.0.1");
  qputenv("SABLECREST_TEST_HTTP_PORT", QByteArray::number(closed));
  ProgramRun run(installed.arguments(), {}, {}, installed.program);
  const bool ready = run.waitForLine("MAINWINDOW \"Sablecrest\" enabled: ");
  qunsetenv("SABLECREST_TEST_HTTP_PORT");
  ASSERT_TRUE(ready) << run.logText().toStdString();
  const QStringList shown = run.messages();
  ASSERT_EQ(shown.size(), 1) << run.logText().toStdString();
  // Port 80 is the setup's default ("Use Port 80 when downloading updates").
  EXPECT_TRUE(shown[0].contains("http://127.0.0.2:80/updates5/updates5.txt could not be fetched")) << shown[0].toStdString();
  EXPECT_TRUE(shown[0].contains("http://127.0.0.1:80/updates5/updates5.txt could not be fetched")) << shown[0].toStdString();
  EXPECT_TRUE(run.linesStartingWith("MAINWINDOW \"Sablecrest\" enabled: Updates1 BackupReports2 FileMaintenace1 ").size() == 1)
      << run.logText().toStdString();
}
