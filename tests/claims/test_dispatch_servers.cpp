// The dispatch and the send pipeline with the real NAVICURE routine against
// the loopback sshd laid out as that clearinghouse's server.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "claims/Tfrm837.h"
#include "platform/RegistryStore.h"
#include "shell/TfrmSetup.h"
#include "tests/claims/test_claims_dialog_fixture.h"
#include "tests/support/TestServers.h"
#include "transfer/TfrmFtp.h"

using namespace claimsdialogtest;

namespace {

const QString kSettings = QStringLiteral("Software\\Sablecrest");

QString reportFixture(const QString& name) { return TestEnv::sourceDir() + "tests/fixtures/reports/" + name; }

// The sample practice's receiver logs on to the server; the NAVICURE
// routine's host and port settings point at it.
ReceiverChanges onServer(const TestServers::Server& server, const QString& mode) {
  ReceiverChanges c = receiver("NAVICURE", mode);
  c.submitterId = server.user();
  c.password = server.password();
  RegistryStore::writeString(kSettings, "NAVICURE Host", server.host());
  RegistryStore::writeString(kSettings, "NAVICURE Port", QString::number(server.port()));
  return c;
}

// Whether the reports folder's index holds a row for the file.
bool indexed(const QString& fileName) {
  auto db = Database::openFolder(receiverSettings().EDIReportsDirectory);
  return db->tableExists("ediFiles") &&
         db->scalar("SELECT COUNT(*) FROM \"ediFiles\" WHERE \"FileName\" = :f", {{":f", fileName.toUpper()}}).toInt() == 1;
}

}  // namespace

TEST(DispatchOnServer, SendPutsTheFileIntoINAndHandsItToTheInbox) {
  TestServers::SftpServer sftp({"IN", "out/ACK"});
  ASSERT_TRUE(sftp.isRunning()) << sftp.error().toStdString();
  if (!sftp.chrooted()) GTEST_SKIP() << "the routine's folders are below the server's own root only when chrooted";
  QFile::copy(reportFixture("ACK0001.997"), sftp.path("out/ACK/ACK0001.997"));
  SampleProgram p(onServer(sftp, "Test"));
  ASSERT_TRUE(p.ready) << logText().toStdString();
  const ReceiverSettings& rs = receiverSettings();
  const QString file = rs.WorkingDirectory + "000000123.837";
  ASSERT_TRUE(QFile::copy(reportFixture("000000123.837"), file));

  EXPECT_TRUE(p.dialog().TransmitClaims(file)) << logText().toStdString();
  EXPECT_TRUE(QFile::exists(sftp.path("IN/000000123.837")));
  EXPECT_TRUE(QFile::exists(sftp.path("out/ACK/ACK0001.997"))) << "a send call downloads nothing";
  EXPECT_FALSE(QFile::exists(file)) << "the inbox took the sent file";
  EXPECT_TRUE(QFile::exists(rs.EDIReportsDirectory + "000000123.837"));
  EXPECT_TRUE(indexed("000000123.837"));
  EXPECT_TRUE(messageTexts().isEmpty()) << logText().toStdString();
}

TEST(DispatchOnServer, AMissingServerFolderIsNotSent) {
  TestServers::SftpServer sftp({"out/ACK"});
  ASSERT_TRUE(sftp.isRunning()) << sftp.error().toStdString();
  if (!sftp.chrooted()) GTEST_SKIP() << "the routine's folders are below the server's own root only when chrooted";
  SampleProgram p(onServer(sftp, "Test"));
  ASSERT_TRUE(p.ready) << logText().toStdString();
  const QString file = receiverSettings().WorkingDirectory + "000000123.837";
  ASSERT_TRUE(QFile::copy(reportFixture("000000123.837"), file));

  EXPECT_FALSE(p.dialog().TransmitClaims(file));
  const QStringList texts = messageTexts();
  ASSERT_FALSE(texts.isEmpty());
  EXPECT_EQ(texts.last(), "The file was not sent.");
  EXPECT_TRUE(QFile::exists(file)) << "the caller deletes it";
  EXPECT_FALSE(indexed("000000123.837"));
}

TEST(DispatchOnServer, ReceiveFetchesEveryWaitingFileAndShowsTheCount) {
  TestServers::SftpServer sftp({"IN", "out/ACK", "out/RPT", "out/.hidden"});
  ASSERT_TRUE(sftp.isRunning()) << sftp.error().toStdString();
  if (!sftp.chrooted()) GTEST_SKIP() << "the routine's folders are below the server's own root only when chrooted";
  QFile::copy(reportFixture("ACK0001.997"), sftp.path("out/ACK/ACK0001.997"));
  QFile::copy(reportFixture("ACK0002.999"), sftp.path("out/RPT/ACK0002.999"));
  QFile::copy(reportFixture("ACK0002.999"), sftp.path("out/.hidden/HIDDEN.999"));
  SampleProgram p(onServer(sftp, "Test"));
  ASSERT_TRUE(p.ready) << logText().toStdString();
  const ReceiverSettings& rs = receiverSettings();

  p.dialog().btnDownload->click();
  EXPECT_EQ(messageTexts(), QStringList({"2 Reports downloaded."}));
  EXPECT_FALSE(QFile::exists(sftp.path("out/ACK/ACK0001.997")));
  EXPECT_FALSE(QFile::exists(sftp.path("out/RPT/ACK0002.999")));
  EXPECT_TRUE(QFile::exists(sftp.path("out/.hidden/HIDDEN.999")));
  EXPECT_TRUE(QFile::exists(rs.EDIReportsDirectory + "ACK0001.997"));
  EXPECT_TRUE(indexed("ACK0001.997"));
  EXPECT_TRUE(indexed("ACK0002.999"));

  clearLog();
  p.dialog().btnDownload->click();
  EXPECT_EQ(messageTexts(), QStringList({"No reports were downloaded."}));
}

TEST(DispatchOnServer, SendClaimsInProductionSendsMarksRecordsAndFetchesTheReports) {
  TestServers::SftpServer sftp({"IN", "out/ACK"});
  ASSERT_TRUE(sftp.isRunning()) << sftp.error().toStdString();
  if (!sftp.chrooted()) GTEST_SKIP() << "the routine's folders are below the server's own root only when chrooted";
  QFile::copy(reportFixture("ACK0001.997"), sftp.path("out/ACK/ACK0001.997"));
  SampleProgram p(onServer(sftp, "Production"));
  ASSERT_TRUE(p.ready) << logText().toStdString();
  const ReceiverSettings& rs = receiverSettings();
  ASSERT_EQ(p.waitingClaims(), 6);

  script({"Yes"});
  EXPECT_EQ(p.dialog().SendClaims(), Tfrm837Claims::SendOutcome::Sent) << logText().toStdString();
  const QStringList sent = QDir(sftp.path("IN")).entryList(QDir::Files);
  ASSERT_EQ(sent.size(), 1);
  const QString name = sent[0];
  EXPECT_TRUE(name.endsWith(".837"));
  EXPECT_TRUE(QFile::exists(rs.EDIReportsDirectory + name.toUpper()));
  EXPECT_TRUE(indexed(name));
  ASSERT_EQ(p.batchRows().size(), 1);
  EXPECT_EQ(p.batchRows()[0].value("FileName").toString(), name);
  EXPECT_EQ(p.waitingClaims(), 0);
  EXPECT_FALSE(QFile::exists(sftp.path("out/ACK/ACK0001.997"))) << "the receive pass after the send";
  EXPECT_TRUE(indexed("ACK0001.997"));
  EXPECT_EQ(messageTexts(), QStringList({"Do you wish to send claims now?", "1 Reports downloaded."}));
}
