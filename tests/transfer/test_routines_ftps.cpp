// The INGENIX and CLAIMSNET routines against a real FTP server with explicit
// TLS on loopback: claim files into /inbound and ./import, no downloads, and
// the window's caption left as the last routine set it.
#include "tests/transfer/RoutinesTestSupport.h"

using namespace TransferTest;
using TestServers::FtpServer;

namespace {

struct Ftps : Receiver {
  FtpServer ftps;
  Ftps(const QString& partner, const QStringList& layout)
      : Receiver(partner), ftps(FtpServer::Mode::ExplicitTls, layout) {
    setSetting("FTPS CA File", ftps.caFile());
    setSetting(partner + " Host", ftps.host());
    // The window keeps the caption of the transfer before.
    ftp().setWindowTitle("FTP Transmit.SSH  earlier.host:22");
  }
};

#define REQUIRE_FTPS(f) ASSERT_TRUE((f).ftps.isRunning()) << (f).ftps.error().toStdString()

}  // namespace

TEST(Ingenix, SendUsesThePortTheConnectionHasAndKeepsTheFile) {
  Ftps i("INGENIX", {"inbound", "outbound"});
  REQUIRE_FTPS(i);
  serve(i.ftps, "outbound/ACK0001.997", "ACK0001.997");
  // No port of its own: the connection's port from before the call.
  i.ftp().ftpConn->setPort(i.ftps.port());
  const QString claim = placeClaim();
  const QByteArray sent = readFile(claim);

  EXPECT_TRUE(i.ftp().ftpIngenix(claim, i.ftps.user(), i.ftps.password(), QString(), 0)) << i.ftp().StatusText().toStdString();

  EXPECT_EQ(readFile(i.ftps.path("inbound/000000123.837")), sent);
  EXPECT_EQ(i.ftp().ftpConn->protocol(), FtpClient::Protocol::FtpsExplicit);
  EXPECT_EQ(i.ftp().ftpConn->port(), i.ftps.port());
  EXPECT_EQ(i.ftp().windowTitle(), "FTP Transmit.SSH  earlier.host:22");
  EXPECT_TRUE(QFile::exists(claim)) << "the sent file is not handed over";
  EXPECT_TRUE(indexedNames().isEmpty());
  EXPECT_TRUE(QFile::exists(i.ftps.path("outbound/ACK0001.997"))) << "the routine downloads nothing";
  EXPECT_EQ(i.ftp().FDownloadCount, 0);
  EXPECT_TRUE(messages().isEmpty()) << dialogLog().toStdString();

  // A receive call transfers nothing.
  EXPECT_FALSE(i.ftp().ftpIngenix(QString(), i.ftps.user(), i.ftps.password(), QString(), 0));
  EXPECT_TRUE(QFile::exists(i.ftps.path("outbound/ACK0001.997")));
  EXPECT_TRUE(entries(work()).contains("000000123.837"));
  EXPECT_EQ(entries(work()).size(), 1);
}

TEST(Ingenix, RefusedPutIsShownAndIsNoSend) {
  Ftps i("INGENIX", {"elsewhere"});
  REQUIRE_FTPS(i);
  i.ftp().ftpConn->setPort(i.ftps.port());
  const QString claim = placeClaim();

  EXPECT_FALSE(i.ftp().ftpIngenix(claim, i.ftps.user(), i.ftps.password(), QString(), 0));

  EXPECT_FALSE(i.ftp().FSendSucceeded);
  EXPECT_EQ(messages().size(), 1) << dialogLog().toStdString();
  EXPECT_TRUE(entries(i.ftps.path("elsewhere")).isEmpty());
  EXPECT_TRUE(QFile::exists(claim));
}

TEST(ClaimsNet, SendGoesIntoImportBelowTheLoginFolder) {
  // A server that lists the folder in upper case is reached by that name.
  Ftps c("CLAIMSNET", {"IMPORT"});
  REQUIRE_FTPS(c);
  setSetting("CLAIMSNET Port", QString::number(c.ftps.port()));
  const QString claim = placeClaim();

  EXPECT_TRUE(c.ftp().ftpCLAIMSNET(claim, c.ftps.user(), c.ftps.password(), QString(), 0))
      << c.ftp().StatusText().toStdString();

  EXPECT_EQ(entries(c.ftps.path("IMPORT")), QStringList{"000000123.837"});
  EXPECT_EQ(c.ftp().windowTitle(), "FTP Transmit.SSH  earlier.host:22");
  EXPECT_TRUE(QFile::exists(claim)) << "the sent file is not handed over";
  EXPECT_TRUE(messages().isEmpty()) << dialogLog().toStdString();
}

TEST(ClaimsNet, MissingImportFolderIsNoSend) {
  Ftps c("CLAIMSNET", {"export"});
  REQUIRE_FTPS(c);
  setSetting("CLAIMSNET Port", QString::number(c.ftps.port()));
  const QString claim = placeClaim();

  EXPECT_FALSE(c.ftp().ftpCLAIMSNET(claim, c.ftps.user(), c.ftps.password(), QString(), 0));

  EXPECT_EQ(messageTexts(), QStringList{"The inbound directory could not be found on the server."});
  EXPECT_TRUE(entries(c.ftps.path("export")).isEmpty());
  EXPECT_TRUE(QFile::exists(claim));
}

TEST(ClaimsNet, ReceiveCallOnlyConnectsListsTheRootAndDisconnects) {
  Ftps c("CLAIMSNET", {"import", "export"});
  REQUIRE_FTPS(c);
  setSetting("CLAIMSNET Port", QString::number(c.ftps.port()));
  serve(c.ftps, "export/ACK0001.997", "ACK0001.997");

  EXPECT_FALSE(c.ftp().ftpCLAIMSNET(QString(), c.ftps.user(), c.ftps.password(), QString(), 0));

  EXPECT_EQ(c.ftp().FDownloadCount, 0);
  EXPECT_FALSE(c.ftp().FDownloaded);
  EXPECT_TRUE(QFile::exists(c.ftps.path("export/ACK0001.997")));
  EXPECT_TRUE(entries(work()).isEmpty());
  EXPECT_EQ(c.ftp().ftpConn->state(), FtpClient::State::Disconnected);
  EXPECT_TRUE(c.ftp().StatusText().contains("MLSD") || c.ftp().StatusText().contains("LIST"))
      << c.ftp().StatusText().toStdString();
  EXPECT_TRUE(messages().isEmpty()) << dialogLog().toStdString();
}
