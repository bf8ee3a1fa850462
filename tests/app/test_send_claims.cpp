// Sending claims end to end: the real program, headless with a dialog script,
// on the sample practice, its NAVICURE receiver pointed at the loopback sshd.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <functional>

#include "claims/WorkTables.h"
#include "platform/Database.h"
#include "platform/IniFile.h"
#include "platform/RegistryStore.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TestEnv.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestServers.h"
#include "tests/support/X12Structure.h"
#include "tools/SamplePractice.h"

namespace {

using TestProgram::ProgramRun;
using TestProgram::tobrin;
QString appData() { return qEnvironmentVariable("XDG_DATA_HOME") + "/"; }
QString reportFixture(const QString& name) { return TestEnv::sourceDir() + "tests/fixtures/reports/" + name; }


// The sample practice, its receiver logging on to the server.
struct Sample {
  QString root = TestEnv::makeDir("SampleRoot");
  QString dataFolder;
  QString receiver = SamplePractice::receiverCode();
  QString folderName;  // <partner>_<submitter>

  Sample(const TestServers::Server& server, const QString& mode, const QString& partner = "NAVICURE",
         const std::function<void(SamplePractice::Options&)>& choose = {}) {
    SamplePractice::Options options;
    options.root = root;
    options.programFile = tobrin();
    if (choose) choose(options);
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
  QVariantMap claimOf(const QString& chart) const {
    auto db = Database::openPractice(dataFolder + "MWDDF.ADD");
    return db->rows("SELECT * FROM \"MWCLA\" WHERE \"Chart Number\" = :chart", {{":chart", chart}}).value(0);
  }
  // "Billed To Insured 1" or "2" of the claim's charges, in entry order.
  QList<bool> billedTo(const QString& chart, int payer) const {
    auto db = Database::openPractice(dataFolder + "MWDDF.ADD");
    QList<bool> out;
    for (const QVariantMap& r :
         db->rows(QStringLiteral("SELECT \"Billed To Insured %1\" AS b FROM \"MWTRN\" WHERE \"Chart Number\" = :chart "
                                 "AND \"Transaction Type\" = 'A' ORDER BY \"Entry Number\"")
                      .arg(payer),
                  {{":chart", chart}}))
      out << r.value("b").toBool();
    return out;
  }
  QStringList notesOf(const QString& chart) const {
    auto db = Database::openPractice(dataFolder + "MWDDF.ADD");
    QStringList out;
    for (const QVariantMap& r : db->rows("SELECT \"Description\" FROM \"MWTRN\" WHERE \"Chart Number\" = :chart "
                                         "AND \"Procedure Code\" = 'ZNOTE' ORDER BY \"Entry Number\"",
                                         {{":chart", chart}}))
      out << r.value("Description").toString();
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
  ProgramRun run(sample.arguments(), {"Send Claims", "Yes"}, kSend);
  ASSERT_EQ(run.waitForExit(60000), 0) << run.logText().toStdString();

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
  ProgramRun run(sample.arguments(), {"Send Claims", "Yes"}, kSend);
  ASSERT_EQ(run.waitForExit(60000), 0) << run.logText().toStdString();
  ASSERT_EQ(filesIn(sftp.path("IN")).size(), 1) << run.logText().toStdString();
  EXPECT_EQ(sample.batchFiles().size(), 1);
  EXPECT_EQ(sample.claimsWaiting(), 6);
}

TEST(SendClaimsApp, AnsweringNoDeletesTheFileAndRecordsNothing) {
  TestServers::SftpServer sftp({"IN", "out/ACK"});
  REQUIRE_SERVER(sftp);
  Sample sample(sftp, "Production");
  ProgramRun run(sample.arguments(), {"Send Claims", "No"}, kSend);
  ASSERT_EQ(run.waitForExit(60000), 0) << run.logText().toStdString();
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
  ProgramRun run(sample.arguments(), {"Send Claims", "Yes"}, kSend);
  ASSERT_EQ(run.waitForExit(60000), 0) << run.logText().toStdString();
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
  ProgramRun run(sample.arguments(), {"Send Claims", "Yes"}, kSend);
  ASSERT_EQ(run.waitForExit(60000), 0) << run.logText().toStdString();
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

  ProgramRun run(sample.arguments(), {"Send Claims", "Yes"}, kSend);
  ASSERT_EQ(run.waitForExit(60000), 0) << run.logText().toStdString();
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
  ProgramRun run(sample.arguments(), {}, {"DownloadReports1"});
  ASSERT_EQ(run.waitForExit(60000), 0) << run.logText().toStdString();
  EXPECT_EQ(run.messages(), QStringList({"2 Reports downloaded."})) << run.logText().toStdString();
  EXPECT_TRUE(filesIn(sftp.path("out/ACK")).isEmpty());
  EXPECT_TRUE(filesIn(sftp.path("out/RPT")).isEmpty());
  EXPECT_EQ(sample.indexed(), QStringList({"ACK0001.997", "ACK0002.999"}));
  EXPECT_TRUE(filesIn(sample.reports()).contains("ACK0001.997"));
}

TEST(SendClaimsApp, SecondarySendsBillTheSecondPayerAndMarkIt) {
  TestServers::SftpServer sftp({"IN", "out/ACK"});
  REQUIRE_SERVER(sftp);
  Sample sample(sftp, "Production", "NAVICURE", [](SamplePractice::Options& o) { o.otherPayerClaims = true; });
  const QString professional = SamplePractice::secondaryChart();
  const QString institutional = SamplePractice::institutionalSecondaryChart();
  ProgramRun run(sample.arguments(),
                 {"Secondary", "Send Claims", "Yes", "OK", "Institutional (UB)", "Send Claims", "Yes", "OK"}, kSend);
  ASSERT_EQ(run.waitForExit(60000), 0) << run.logText().toStdString();
  EXPECT_EQ(run.messages(), QStringList({"Do you wish to send claims now?", "No reports were downloaded.",
                                         "Do you wish to send claims now?", "No reports were downloaded."}))
      << run.logText().toStdString();

  // Two files went out, each a well-formed interchange of its guide.
  QStringList sent = filesIn(sftp.path("IN"));
  sent.sort();
  ASSERT_EQ(sent.size(), 2);
  for (const QString& name : sent) {
    QFile f(sftp.path("IN/" + name));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(f.readAll());
    const QString version = name.startsWith('6') ? "005010X222A1" : "005010X223A2";
    EXPECT_EQ(X12Structure::Check837(text, version), QStringList()) << name.toStdString();
    EXPECT_TRUE(text.contains("~SVD*")) << name.toStdString();
  }
  EXPECT_EQ(sample.batchFiles().size(), 2);

  const QDate today = QDate::currentDate();
  int batch = 0;
  for (const QString& chart : {professional, institutional}) {
    const QVariantMap c = sample.claimOf(chart);
    EXPECT_EQ(c.value("Claim Status 2").toString(), "2") << chart.toStdString();
    EXPECT_EQ(c.value("Batch Number 2").toInt(), ++batch) << chart.toStdString() << ": a new batch per send";
    EXPECT_EQ(c.value("Secondary Billing Date").toString(), today.toString(Qt::ISODate)) << chart.toStdString();
    EXPECT_EQ(c.value("Secondary Submission Cnt").toInt(), 1) << chart.toStdString();
    EXPECT_EQ(c.value("Claim Status 1").toString(), "6") << chart.toStdString();
    EXPECT_EQ(sample.billedTo(chart, 2), QList<bool>({true, true})) << chart.toStdString();
  }
  EXPECT_EQ(sample.claimsWaiting(), 7) << "the primary claims wait as they did";
}

TEST(SendClaimsApp, APrimarySendWithACrossoverMarksTheSecondPayerToo) {
  TestServers::SftpServer sftp({"IN", "out/ACK"});
  REQUIRE_SERVER(sftp);
  Sample sample(sftp, "Production", "NAVICURE", [](SamplePractice::Options& o) {
    o.claims = 2;
    o.otherPayerClaims = true;
  });
  {
    auto db = Database::openPractice(sample.dataFolder + "MWDDF.ADD");
    db->exec("UPDATE \"MWOPT\" SET \"Create Billing Notes\" = 1, \"Billing Note Code\" = 'ZNOTE'");
    db->exec("INSERT INTO \"MWPRO\" (\"Code 1\", \"Description\", \"Type\") VALUES ('ZNOTE', 'Billing note', 'M')");
  }
  const QString crossover = SamplePractice::crossoverChart();
  ASSERT_EQ(sample.claimsWaiting(), 3);
  ProgramRun run(sample.arguments(), {"Send Claims", "Yes"}, kSend);
  ASSERT_EQ(run.waitForExit(60000), 0) << run.logText().toStdString();
  const QStringList sent = filesIn(sftp.path("IN"));
  ASSERT_EQ(sent.size(), 1) << run.logText().toStdString();
  QFile f(sftp.path("IN/" + sent[0]));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString text = QString::fromLatin1(f.readAll());
  EXPECT_EQ(X12Structure::Check837(text, "005010X222A1"), QStringList());
  EXPECT_TRUE(text.contains("~SBR*S*18*G7710******BL~")) << "the crossover names its second payer";

  EXPECT_EQ(sample.claimsWaiting(), 0);
  auto db = Database::openPractice(sample.dataFolder + "MWDDF.ADD");
  const QList<QVariantMap> billed = db->rows(
      "SELECT \"Chart Number\", \"Batch Number 1\", \"Batch Number 2\", \"Claim Status 2\" FROM \"MWCLA\" "
      "WHERE \"Claim Status 1\" = '2' ORDER BY \"Claim Number\"");
  ASSERT_EQ(billed.size(), 3);
  // The secondary claim of the sample went to its first payer in batch 1.
  for (const QVariantMap& c : billed) EXPECT_EQ(c.value("Batch Number 1").toInt(), 2) << "one batch for all three";
  const QVariantMap c = sample.claimOf(crossover);
  EXPECT_EQ(c.value("Batch Number 2").toInt(), 1);
  EXPECT_EQ(c.value("Claim Status 2").toString(), "2");
  EXPECT_EQ(sample.billedTo(crossover, 2), QList<bool>({true}));
  EXPECT_EQ(sample.notesOf(crossover), QStringList({"MCR01 Was Billed", "2nd Ins Billed as Crossover"}));
  EXPECT_EQ(sample.notesOf("SMIJO000"), QStringList({"MCR01 Was Billed", "MCR01 Was Billed"}));
}
