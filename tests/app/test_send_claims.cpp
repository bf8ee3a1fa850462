// Sending claims end to end: the real program, headless with a dialog script,
// on the sample practice, its NAVICURE receiver pointed at the loopback sshd.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include "claims/WorkTables.h"
#include "platform/Database.h"
#include "platform/IniFile.h"
#include "platform/RegistryStore.h"
#include "tests/support/TestEnv.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestServers.h"
#include "tools/SamplePractice.h"

namespace {

QString tobrin() { return TestEnv::binaryDir() + "app/tobrin"; }
QString appData() { return qEnvironmentVariable("XDG_DATA_HOME") + "/"; }
QString reportFixture(const QString& name) { return TestEnv::sourceDir() + "tests/fixtures/reports/" + name; }

// One run of the program: the commands it is to choose once ready, the
// answers of its dialogs, and what it told the user.
class ProgramRun {
 public:
  ProgramRun(const QStringList& arguments, const QStringList& commands, const QStringList& script) {
    static int count = 0;
    const QString dir = TestEnv::makeDir(QStringLiteral("run%1").arg(++count));
    log_ = dir + "dialog-log.txt";
    QFile s(dir + "script.txt");
    EXPECT_TRUE(s.open(QIODevice::WriteOnly));
    for (const QString& line : script) s.write(line.toUtf8() + '\n');
    s.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("SABLECREST_DIALOG_SCRIPT", s.fileName());
    env.insert("SABLECREST_DIALOG_LOG", log_);
    env.insert("SABLECREST_COMMANDS", commands.join(' '));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    process_.setProcessEnvironment(env);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(tobrin(), arguments);
    EXPECT_TRUE(process_.waitForStarted(10000));
  }
  ~ProgramRun() {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished(5000);
    }
  }
  // Waits for the program to end by itself; its exit code, or -1.
  int waitForExit(int timeoutMs = 60000) {
    if (!process_.waitForFinished(timeoutMs)) return -1;
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
  }
  QStringList log() const {
    QFile f(log_);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
  }
  QString logText() const { return log().join('\n'); }
  // The texts of the messages shown, without buttons and answers.
  QStringList messages() const {
    QStringList out;
    for (const QString& line : log()) {
      if (!line.startsWith("MESSAGE")) continue;
      QString text = line.mid(line.indexOf(']') + 2);
      out << text.left(text.lastIndexOf(" => "));
    }
    return out;
  }

 private:
  QProcess process_;
  QString log_;
};

// The sample practice, its receiver logging on to the server.
struct Sample {
  QString root = TestEnv::makeDir("SampleRoot");
  QString dataFolder;
  QString receiver = SamplePractice::receiverCode();
  QString folderName;  // <partner>_<submitter>

  Sample(const TestServers::Server& server, const QString& mode, const QString& partner = "NAVICURE") {
    SamplePractice::Options options;
    options.root = root;
    options.programFile = tobrin();
    SamplePractice::build(options);
    SamplePractice::makeCurrent(root);
    dataFolder = SamplePractice::dataFolder(root);
    auto db = Database::openPractice(dataFolder + "MWDDF.ADD");
    db->exec("UPDATE \"MWECR\" SET \"Extra 1\" = :partner, \"Transmission Mode\" = :mode, \"Submitter ID 1\" = :sub, "
             "\"Submitter Password 1\" = :pw WHERE \"Code\" = :code",
             {{":partner", partner},
              {":mode", mode},
              {":sub", server.user()},
              {":pw", server.password()},
              {":code", receiver}},
             "MWECR");
    folderName = partner + "_" + server.user();
    RegistryStore::writeString("Software\\Sablecrest", "NAVICURE Host", server.host());
    RegistryStore::writeString("Software\\Sablecrest", "NAVICURE Port", QString::number(server.port()));
  }

  QStringList arguments() const { return {receiver, dataFolder}; }
  QString working() const { return appData() + "Sablecrest/" + folderName + "/"; }
  QString reports() const { return root + "Sablecrest/" + folderName + "/"; }

  int claimsWaiting() const {
    auto db = Database::openPractice(dataFolder + "MWDDF.ADD");
    return db->scalar("SELECT COUNT(*) FROM \"MWCLA\" WHERE \"Claim Status 1\" = '1'").toInt();
  }
  int claimsBilled() const {
    auto db = Database::openPractice(dataFolder + "MWDDF.ADD");
    return db->scalar("SELECT COUNT(*) FROM \"MWCLA\" WHERE \"Claim Status 1\" = '2'").toInt();
  }
  QStringList batchFiles() const {
    auto db = WorkTables::open(dataFolder + "Sablecrest/");
    QStringList out;
    if (!db->tableExists("BatchIndex")) return out;
    for (const QVariantMap& row : db->rows("SELECT \"FileName\" FROM \"BatchIndex\"")) out << row.value("FileName").toString();
    return out;
  }
  QStringList indexed() const {
    auto db = Database::openFolder(reports());
    QStringList out;
    if (!db->tableExists("ediFiles")) return out;
    for (const QVariantMap& row : db->rows("SELECT \"FileName\" FROM \"ediFiles\" ORDER BY \"FileName\""))
      out << row.value("FileName").toString();
    return out;
  }
};

QStringList filesIn(const QString& folder) { return QDir(folder).entryList(QDir::Files); }

QStringList printedReports() {
  return QDir(qEnvironmentVariable("SABLECREST_PRINT_DIR")).entryList({"EMC Verification*.pdf"}, QDir::Files);
}

const QStringList kSend = {"SendClaims1"};

#define REQUIRE_SERVER(server)                                                        \
  ASSERT_TRUE((server).isRunning()) << (server).error().toStdString();                \
  if (!(server).chrooted()) GTEST_SKIP() << "the NAVICURE folders need a chrooted server"

}  // namespace

TEST(SendClaimsApp, ProductionSendBuildsPrintsSendsFilesRecordsAndMarks) {
  TestServers::SftpServer sftp({"IN", "out/ACK"});
  REQUIRE_SERVER(sftp);
  Sample sample(sftp, "Production");
  ASSERT_EQ(sample.claimsWaiting(), 6);
  ProgramRun run(sample.arguments(), kSend, {"Send Claims", "Yes"});
  ASSERT_EQ(run.waitForExit(), 0) << run.logText().toStdString();

  EXPECT_EQ(run.messages(), QStringList({"Do you wish to send claims now?", "No reports were downloaded."}))
      << run.logText().toStdString();
  EXPECT_EQ(printedReports().size(), 1) << "the verification report went to PDF";
  const QStringList sent = filesIn(sftp.path("IN"));
  ASSERT_EQ(sent.size(), 1);
  const QString name = sent[0];
  EXPECT_TRUE(name.endsWith(".837"));
  ASSERT_EQ(printedReports().size(), 1);
  EXPECT_TRUE(TestFiles::pdfText(qEnvironmentVariable("SABLECREST_PRINT_DIR") + "/" + printedReports()[0]).contains(name))
      << "the report names the file it verifies";
  QFile onServer(sftp.path("IN/" + name));
  ASSERT_TRUE(onServer.open(QIODevice::ReadOnly));
  EXPECT_TRUE(onServer.readAll().startsWith("ISA*"));
  EXPECT_TRUE(filesIn(sample.reports()).contains(name.toUpper()));
  EXPECT_EQ(sample.indexed(), QStringList({name.toUpper()}));
  EXPECT_EQ(sample.batchFiles(), QStringList({name}));
  EXPECT_EQ(sample.claimsWaiting(), 0);
  EXPECT_EQ(sample.claimsBilled(), 6);
}

TEST(SendClaimsApp, TestModeSendsAndRecordsButMarksNothing) {
  TestServers::SftpServer sftp({"IN", "out/ACK"});
  REQUIRE_SERVER(sftp);
  Sample sample(sftp, "Test");
  ProgramRun run(sample.arguments(), kSend, {"Send Claims", "Yes"});
  ASSERT_EQ(run.waitForExit(), 0) << run.logText().toStdString();
  ASSERT_EQ(filesIn(sftp.path("IN")).size(), 1) << run.logText().toStdString();
  EXPECT_EQ(sample.batchFiles().size(), 1);
  EXPECT_EQ(sample.claimsWaiting(), 6);
}

TEST(SendClaimsApp, AnsweringNoDeletesTheFileAndRecordsNothing) {
  TestServers::SftpServer sftp({"IN", "out/ACK"});
  REQUIRE_SERVER(sftp);
  Sample sample(sftp, "Production");
  ProgramRun run(sample.arguments(), kSend, {"Send Claims", "No"});
  ASSERT_EQ(run.waitForExit(), 0) << run.logText().toStdString();
  EXPECT_EQ(run.messages(), QStringList({"Do you wish to send claims now?"}));
  EXPECT_EQ(printedReports().size(), 1);
  EXPECT_TRUE(filesIn(sftp.path("IN")).isEmpty());
  EXPECT_TRUE(filesIn(sample.working()).isEmpty());
  EXPECT_TRUE(sample.indexed().isEmpty());
  EXPECT_TRUE(sample.batchFiles().isEmpty());
  EXPECT_EQ(sample.claimsWaiting(), 6);
}

TEST(SendClaimsApp, ATransferThatFailsIsNotSentAndMarksNothing) {
  // The server lacks the claim folder: the routine's put fails.
  TestServers::SftpServer sftp({"out/ACK"});
  REQUIRE_SERVER(sftp);
  Sample sample(sftp, "Production");
  ProgramRun run(sample.arguments(), kSend, {"Send Claims", "Yes"});
  ASSERT_EQ(run.waitForExit(), 0) << run.logText().toStdString();
  const QStringList texts = run.messages();
  ASSERT_FALSE(texts.isEmpty());
  EXPECT_EQ(texts.first(), "Do you wish to send claims now?");
  EXPECT_EQ(texts.last(), "The file was not sent.") << run.logText().toStdString();
  EXPECT_TRUE(filesIn(sample.working()).isEmpty()) << "the file is deleted";
  EXPECT_TRUE(sample.indexed().isEmpty());
  EXPECT_TRUE(sample.batchFiles().isEmpty());
  EXPECT_EQ(sample.claimsWaiting(), 6);
}

TEST(SendClaimsApp, AnUnknownPartnerWordIsNotSent) {
  TestServers::SftpServer sftp({"IN"});
  REQUIRE_SERVER(sftp);
  Sample sample(sftp, "Production", "NOSUCH");
  ProgramRun run(sample.arguments(), kSend, {"Send Claims", "Yes"});
  ASSERT_EQ(run.waitForExit(), 0) << run.logText().toStdString();
  EXPECT_EQ(run.messages(), QStringList({"Do you wish to send claims now?", "The file was not sent."}));
  EXPECT_TRUE(filesIn(sftp.path("IN")).isEmpty());
  EXPECT_TRUE(filesIn(sample.working()).isEmpty());
  EXPECT_TRUE(sample.batchFiles().isEmpty());
  EXPECT_EQ(sample.claimsWaiting(), 6);
}

TEST(SendClaimsApp, ManualUploadCopiesToTheExportFolderAndMarksWithoutATransfer) {
  TestServers::SftpServer sftp({"IN"});
  REQUIRE_SERVER(sftp);
  Sample sample(sftp, "Production");
  const QString exportFolder = TestEnv::makeDir("claims-export");
  IniFile options(sample.dataFolder + sample.receiver + ".ini");
  options.writeBool("frm837", "cbBuildOnly", true);
  ASSERT_TRUE(options.save());
  QDir().mkpath(appData() + "Sablecrest");
  IniFile user(appData() + "Sablecrest/" + sample.folderName + ".ini");
  user.writeString("frmSetup", "edt837Export", exportFolder);
  ASSERT_TRUE(user.save());

  ProgramRun run(sample.arguments(), kSend, {"Send Claims", "Yes"});
  ASSERT_EQ(run.waitForExit(), 0) << run.logText().toStdString();
  EXPECT_EQ(run.messages(), QStringList({"Do you wish to send claims now?"})) << run.logText().toStdString();
  EXPECT_TRUE(filesIn(sftp.path("IN")).isEmpty()) << "nothing is transferred";
  const QStringList exported = filesIn(exportFolder);
  ASSERT_EQ(exported.size(), 1);
  EXPECT_EQ(filesIn(sample.working()), exported) << "the built file stays for the upload";
  EXPECT_EQ(sample.batchFiles(), exported);
  EXPECT_EQ(sample.claimsBilled(), 6);
}

TEST(SendClaimsApp, DownloadReportsFetchesTheWaitingFilesIntoTheInbox) {
  TestServers::SftpServer sftp({"IN", "out/ACK", "out/RPT"});
  REQUIRE_SERVER(sftp);
  ASSERT_TRUE(QFile::copy(reportFixture("ACK0001.997"), sftp.path("out/ACK/ACK0001.997")));
  ASSERT_TRUE(QFile::copy(reportFixture("ACK0002.999"), sftp.path("out/RPT/ACK0002.999")));
  Sample sample(sftp, "Test");
  ProgramRun run(sample.arguments(), {"DownloadReports1"}, {});
  ASSERT_EQ(run.waitForExit(), 0) << run.logText().toStdString();
  EXPECT_EQ(run.messages(), QStringList({"2 Reports downloaded."})) << run.logText().toStdString();
  EXPECT_TRUE(filesIn(sftp.path("out/ACK")).isEmpty());
  EXPECT_TRUE(filesIn(sftp.path("out/RPT")).isEmpty());
  EXPECT_EQ(sample.indexed(), QStringList({"ACK0001.997", "ACK0002.999"}));
  EXPECT_TRUE(filesIn(sample.reports()).contains("ACK0001.997"));
}
