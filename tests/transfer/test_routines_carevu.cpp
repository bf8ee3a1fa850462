// The CAREVU routine against a real sshd on loopback: claims by type below
// IN, reports in the subfolders of out/, at the root of the clearinghouse's
// own servers and below the practice's home folder elsewhere.
#include "tests/transfer/PortForwarder.h"
#include "tests/transfer/RoutinesTestSupport.h"
#include "transfer/routines/RoutineFamilies.h"

using namespace TransferTest;
using TransferRoutines::careVuRoot;

namespace {

// The practice's home folder on a host that is not one of the clearinghouse's.
const QString kHome = "clearinghouse/clearinghouse_ftp/";

struct CareVu : SftpReceiver {
  explicit CareVu(const QStringList& layout) : SftpReceiver("CAREVU", layout) {}
  // Host empty: the default host, one of the known servers.
  bool call(const QString& file, const QString& claimType, const QString& host = QString(), int port = 0) {
    return ftp().ftpCareVu(file, sftp.user(), sftp.password(), host, claimType, work(), 0, port ? port : sftp.port());
  }
};

// The test server as the default host; any other name for it is then a host
// outside the known-server list.
void knownAsDefault(const CareVu& c) { setSetting("CAREVU Host", c.sftp.host()); }

}  // namespace

TEST(CareVu, RootByKnownServerComparedLetterForLetter) {
  const QString known = "10.1.2.3;sftp.clearing.test;edi.clearing.test";
  struct Case {
    QString host, expected;
  } cases[] = {
      {"10.1.2.3", "/"},
      {"edi.clearing.test", "/"},
      {"sftp.clearing.test", "/"},
      {"SFTP.clearing.test", "/ABC/ABC_ftp/"},  // another case is another host here
      {"clearing.test", "/ABC/ABC_ftp/"},       // a part of a known name is no known name
      {"10.1.2.3;x", "/ABC/ABC_ftp/"},
      {"other.example", "/ABC/ABC_ftp/"},
      {"", "/ABC/ABC_ftp/"},
  };
  for (const Case& c : cases) EXPECT_EQ(careVuRoot(c.host, "ABC", known), c.expected) << c.host.toStdString();

  Receiver r("CAREVU");
  EXPECT_EQ(TransferRoutines::careVuKnownServers(), "") << "no server is built in";
  setSetting("CAREVU Host", "sftp.clearing.test");
  setSetting("CAREVU Known Servers", "10.1.2.3;edi.clearing.test");
  EXPECT_EQ(careVuRoot("sftp.clearing.test", "ABC", TransferRoutines::careVuKnownServers()), "/")
      << "the default host is always one of the known servers";
  EXPECT_EQ(careVuRoot("10.1.2.3", "ABC", TransferRoutines::careVuKnownServers()), "/");
}

TEST(CareVu, ProfessionalClaimToTheDefaultHostGoesBelowTheRoot) {
  CareVu c({"IN/X12_837P_5010_A1", "IN/X12_837I_5010_A2", "out/ACK"});
  REQUIRE_SFTP(c);
  knownAsDefault(c);
  serve(c.sftp, "out/ACK/ACK0001.997", "ACK0001.997");
  const QString claim = placeClaim();
  const QByteArray sent = readFile(claim);

  EXPECT_TRUE(c.call(claim, "p")) << c.ftp().StatusText().toStdString();

  EXPECT_EQ(readFile(c.sftp.path("IN/X12_837P_5010_A1/000000123.837")), sent);
  EXPECT_TRUE(entries(c.sftp.path("IN/X12_837I_5010_A2")).isEmpty());
  EXPECT_EQ(c.ftp().windowTitle(), "FTP Transmit.SSH  127.0.0.1:2022");
  // Handed over once the put succeeded; a send downloads nothing.
  EXPECT_FALSE(QFile::exists(claim));
  EXPECT_EQ(indexedNames(), QStringList{"000000123.837"});
  EXPECT_TRUE(QFile::exists(c.sftp.path("out/ACK/ACK0001.997")));
  EXPECT_EQ(c.ftp().FDownloadCount, 0);
  EXPECT_TRUE(messages().isEmpty()) << dialogLog().toStdString();
}

TEST(CareVu, HostOutsideTheKnownServersUsesTheLoginsHomeFolder) {
  CareVu c({kHome + "IN/X12_837P_5010_A1", kHome + "out/ACK", kHome + "out/ERA", "IN/X12_837P_5010_A1"});
  REQUIRE_SFTP(c);
  setSetting("CAREVU Host", "sftp.clearing.test");
  serve(c.sftp, kHome + "out/ACK/ACK0001.997", "ACK0001.997");
  serve(c.sftp, kHome + "out/ERA/STATUS.277", "STATUS.277");
  const QString claim = placeClaim();

  EXPECT_TRUE(c.call(claim, "P", c.sftp.host())) << c.ftp().StatusText().toStdString();
  EXPECT_TRUE(QFile::exists(c.sftp.path(kHome + "IN/X12_837P_5010_A1/000000123.837")));
  EXPECT_TRUE(entries(c.sftp.path("IN/X12_837P_5010_A1")).isEmpty());

  // The receive call reads the reports below the same home folder.
  EXPECT_FALSE(c.call(QString(), QString(), c.sftp.host()));
  EXPECT_EQ(c.ftp().FDownloadCount, 2) << c.ftp().StatusText().toStdString();
  EXPECT_TRUE(c.ftp().FDownloaded);
  EXPECT_TRUE(entries(c.sftp.path(kHome + "out/ACK")).isEmpty());
  EXPECT_TRUE(entries(c.sftp.path(kHome + "out/ERA")).isEmpty());
  EXPECT_EQ(indexedNames(), QStringList({"000000123.837", "ACK0001.997", "STATUS.277"}));
  EXPECT_TRUE(messages().isEmpty()) << dialogLog().toStdString();
}

namespace {

// The clearinghouse's instructions write the institutional folder in lower
// case; servers list it either way, and a server that tells case has only its
// own name.
void institutionalClaimLandsIn(const QString& folder) {
  CareVu c({"IN/X12_837P_5010_A1", "IN/" + folder});
  REQUIRE_SFTP(c);
  knownAsDefault(c);
  const QString claim = placeClaim();

  EXPECT_TRUE(c.call(claim, "I")) << c.ftp().StatusText().toStdString();

  EXPECT_EQ(entries(c.sftp.path("IN/" + folder)), QStringList{"000000123.837"});
  EXPECT_TRUE(entries(c.sftp.path("IN/X12_837P_5010_A1")).isEmpty());
  EXPECT_FALSE(QFile::exists(claim));
  EXPECT_EQ(indexedNames(), QStringList{"000000123.837"});
}

}  // namespace

TEST(CareVu, InstitutionalClaimGoesToTheFolderListedInUpperCase) { institutionalClaimLandsIn("X12_837I_5010_A2"); }

TEST(CareVu, InstitutionalClaimGoesToTheFolderListedInLowerCase) { institutionalClaimLandsIn("x12_837i_5010_a2"); }

TEST(CareVu, MissingClaimFolderIsNoSendAndTheFileStays) {
  CareVu c({"IN/X12_837_OTHER"});
  REQUIRE_SFTP(c);
  knownAsDefault(c);
  struct Case {
    QString claimType, message;
  } cases[] = {
      {"P", "The inbound professional claims directory could not be found."},
      {"I", "The inbound institutional directory could not be found."},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.claimType.toStdString());
    const QString claim = placeClaim();
    QFile::remove(qEnvironmentVariable("SABLECREST_DIALOG_LOG"));

    EXPECT_FALSE(c.call(claim, k.claimType));

    EXPECT_EQ(messageTexts(), QStringList{k.message});
    EXPECT_EQ(c.ftp().FTransferPhase, 0) << "a missing claim folder puts the phase back to 0";
    EXPECT_TRUE(entries(c.sftp.path("IN/X12_837_OTHER")).isEmpty());
    // Not sent, so not filed as sent: the claims dialog deletes it.
    EXPECT_TRUE(QFile::exists(claim));
    EXPECT_TRUE(indexedNames().isEmpty());
  }
}

TEST(CareVu, ClaimTypeOtherThanPOrISendsNothing) {
  CareVu c({"IN/X12_837P_5010_A1", "IN/X12_837I_5010_A2"});
  REQUIRE_SFTP(c);
  knownAsDefault(c);
  const QString claim = placeClaim();

  EXPECT_FALSE(c.call(claim, "X"));

  ASSERT_EQ(messageTexts().size(), 1) << dialogLog().toStdString();
  EXPECT_TRUE(messageTexts()[0].contains("\"X\"")) << messageTexts()[0].toStdString();
  EXPECT_TRUE(entries(c.sftp.path("IN/X12_837P_5010_A1")).isEmpty());
  EXPECT_TRUE(entries(c.sftp.path("IN/X12_837I_5010_A2")).isEmpty());
  EXPECT_TRUE(QFile::exists(claim));
}

TEST(CareVu, ReceiveWalksTheVisibleSubfoldersOfOutAndHonoursDoNotDownload) {
  CareVu c({"IN/X12_837P_5010_A1", "out/ACK", "out/reports", "out/.hidden"});
  REQUIRE_SFTP(c);
  knownAsDefault(c);
  serve(c.sftp, "out/ACK/ACK0001.997", "ACK0001.997");
  serve(c.sftp, "out/reports/ACK0002.999", "ACK0002.999");
  serve(c.sftp, "out/.hidden/STATUS.277", "STATUS.277");

  c.setup().cbNoDownload->setChecked(true);
  EXPECT_FALSE(c.call(QString(), QString()));
  EXPECT_EQ(c.ftp().FDownloadCount, 0);
  EXPECT_TRUE(QFile::exists(c.sftp.path("out/ACK/ACK0001.997")));
  EXPECT_TRUE(entries(work()).isEmpty());

  c.setup().cbNoDownload->setChecked(false);
  EXPECT_FALSE(c.call(QString(), QString()));
  EXPECT_EQ(c.ftp().FDownloadCount, 2) << c.ftp().StatusText().toStdString();
  EXPECT_TRUE(c.ftp().FDownloaded);
  EXPECT_TRUE(entries(c.sftp.path("out/ACK")).isEmpty());
  EXPECT_TRUE(entries(c.sftp.path("out/reports")).isEmpty());
  EXPECT_TRUE(QFile::exists(c.sftp.path("out/.hidden/STATUS.277")));
  EXPECT_EQ(indexedNames(), QStringList({"ACK0001.997", "ACK0002.999"}));
  EXPECT_TRUE(entries(work()).isEmpty());
}

TEST(CareVu, PortFromTheReceiverBothPortsWithTheSameCaption) {
  CareVu c({"IN/X12_837P_5010_A1"});
  REQUIRE_SFTP(c);
  knownAsDefault(c);
  for (const int port : {2022, 22}) {
    SCOPED_TRACE(port);
    PortForwarder forward(port, c.sftp.port());
    if (!forward.isListening()) GTEST_SKIP() << forward.error();
    const QString claim = placeClaim(QString("PORT%1.837").arg(port));

    EXPECT_TRUE(c.call(claim, "P", QString(), port)) << c.ftp().StatusText().toStdString();

    EXPECT_GE(forward.connections(), 1) << "the connection went to port " << port;
    EXPECT_EQ(c.ftp().ftpConn->port(), port);
    EXPECT_EQ(c.ftp().windowTitle(), "FTP Transmit.SSH  127.0.0.1:2022");
    EXPECT_TRUE(QFile::exists(c.sftp.path(QString("IN/X12_837P_5010_A1/PORT%1.837").arg(port))));
  }
}
