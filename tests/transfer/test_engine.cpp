// The routine engine with routine descriptions of the kinds the routine
// table holds, against the loopback FTP/FTPS server.
#include "tests/support/TestServers.h"
#include "tests/transfer/TransferTestSupport.h"

using namespace TransferTest;
using namespace TransferRoutines;
using TestServers::FtpServer;

namespace {

const char* kPartner = "TESTHOUSE";

Routine baseRoutine(FtpClient::Protocol protocol) {
  Routine r;
  r.name = "ftpTestHouse";
  r.partner = kPartner;
  r.protocol = protocol;
  r.port = 21;
  r.profile = Profile::B;
  r.idleTimeout = 20;
  r.caption = "FTP Transmit  {host}";
  return r;
}

Args argsFor(const TestServers::Server& server, const QString& file = QString(), int mode = 0) {
  Args a;
  a.FileName = file;
  a.Login = server.user();
  a.Password = server.password();
  a.Host = server.host();
  a.LocalFolder = work();
  a.Mode = mode;
  return a;
}

QString claimFile(const QString& name = "CLAIM.837") {
  const QString path = work() + name;
  EXPECT_TRUE(writeFile(path, "ISA*00*claim~"));
  return path;
}

}  // namespace

TEST(RoutineEngine, FtpsServerOfAnUnknownAuthorityIsRefused) {
  Receiver r(kPartner);
  FtpServer ftps(FtpServer::Mode::ExplicitTls, {"IN"});
  ASSERT_TRUE(ftps.isRunning()) << ftps.error().toStdString();
  setSetting(QString(kPartner) + " Port", QString::number(ftps.port()));
  Routine routine = baseRoutine(FtpClient::Protocol::FtpsExplicit);
  routine.upload.enabled = true;
  routine.upload.remoteFolder = "IN";
  const QString claim = claimFile();

  EXPECT_FALSE(run(r.ftp(), routine, argsFor(ftps, claim)));
  EXPECT_TRUE(entries(ftps.path("IN")).isEmpty());
  ASSERT_EQ(messages().size(), 1) << dialogLog().toStdString();
  EXPECT_TRUE(messages()[0].contains("certificate")) << messages()[0].toStdString();
  EXPECT_EQ(r.ftp().windowTitle(), "FTP Transmit  127.0.0.1");

  // Trusted once the practice's authority is configured.
  setSetting("FTPS CA File", ftps.caFile());
  EXPECT_TRUE(run(r.ftp(), routine, argsFor(ftps, claim))) << r.ftp().StatusText().toStdString();
  EXPECT_EQ(readFile(ftps.path("IN/CLAIM.837")), QByteArray("ISA*00*claim~"));
  EXPECT_FALSE(r.ftp().StatusText().contains(ftps.password()));
}

TEST(RoutineEngine, CheckedFoldersAreUsedByTheirListedNames) {
  Receiver r(kPartner);
  FtpServer ftp(FtpServer::Mode::Plain, {"Inbound", "Outbound/sub", "Archive"});
  ASSERT_TRUE(ftp.isRunning()) << ftp.error().toStdString();
  ASSERT_TRUE(writeFile(ftp.path("Outbound/R1.TXT"), "report one"));
  setSetting(QString(kPartner) + " Port", QString::number(ftp.port()));

  Routine routine = baseRoutine(FtpClient::Protocol::Ftp);
  routine.upload.enabled = true;
  routine.upload.check = {"", "INBOUND", "The inbound directory could not be found on the server."};
  routine.upload.remoteFolder = "inbound";
  routine.download.when = DownloadWhen::EveryCall;
  Source outbound;
  outbound.folder = "outbound";
  outbound.check = {"", "OUTBOUND", "Outbound directory could not be found."};
  outbound.filesOnly = true;
  Source optional;
  optional.folder = "optional";
  optional.check = {"", "OPTIONAL", ""};  // no message when missing
  routine.download.sources = {outbound, optional};
  routine.download.after = AfterFetch::Move;
  routine.download.moveTo = "Archive";
  routine.download.counts = false;
  routine.download.handOver = false;

  // A send call in active mode that also empties the outbound folder.
  EXPECT_TRUE(run(r.ftp(), routine, argsFor(ftp, claimFile(), 1))) << r.ftp().StatusText().toStdString();

  EXPECT_TRUE(QFile::exists(ftp.path("Inbound/CLAIM.837")));
  EXPECT_TRUE(QFile::exists(ftp.path("Archive/R1.TXT")));
  EXPECT_FALSE(QFile::exists(ftp.path("Outbound/R1.TXT")));
  EXPECT_EQ(readFile(work() + "R1.TXT"), QByteArray("report one")) << "not handed over: it waits for the inbox";
  EXPECT_TRUE(QFile::exists(work() + "CLAIM.837")) << "the sent file is not handed over by this routine";
  EXPECT_EQ(r.ftp().FDownloadCount, 0);
  EXPECT_TRUE(r.ftp().FDownloaded);
  EXPECT_TRUE(messages().isEmpty()) << dialogLog().toStdString();
}

TEST(RoutineEngine, NestedFolderCheckAndAMissingUploadFolder) {
  Receiver r(kPartner);
  FtpServer ftp(FtpServer::Mode::Plain, {"TEST/claims"});
  ASSERT_TRUE(ftp.isRunning()) << ftp.error().toStdString();
  setSetting(QString(kPartner) + " Port", QString::number(ftp.port()));
  Routine routine = baseRoutine(FtpClient::Protocol::Ftp);
  routine.upload.enabled = true;
  routine.upload.check = {"TEST/", "CLAIMS", "The inbound claims directory could not be found.", true};
  routine.upload.remoteFolder = "TEST/CLAIMS/";

  EXPECT_TRUE(run(r.ftp(), routine, argsFor(ftp, claimFile())));
  EXPECT_TRUE(QFile::exists(ftp.path("TEST/claims/CLAIM.837")));
  EXPECT_EQ(r.ftp().FTransferPhase, 1);

  // The same routine where production keeps its claims elsewhere.
  routine.hooks.chooseUpload = [](TransferRoutines::Run&, Upload& upload) {
    upload.check = {"CLAIMS/", "INPUT", "The inbound claims directory could not be found.", true};
    upload.remoteFolder = "CLAIMS/INPUT";
  };
  ASSERT_TRUE(writeFile(ftp.path("CLAIMS/other.txt"), "x"));
  const QString second = claimFile("SECOND.837");
  EXPECT_FALSE(run(r.ftp(), routine, argsFor(ftp, second)));
  EXPECT_EQ(r.ftp().FTransferPhase, 0);
  EXPECT_TRUE(QFile::exists(second));
  ASSERT_EQ(messages().size(), 1) << dialogLog().toStdString();
  EXPECT_TRUE(messages()[0].contains("The inbound claims directory could not be found.")) << messages()[0].toStdString();
}

TEST(RoutineEngine, KeptFilesAreFetchedAgainAndCounted) {
  Receiver r(kPartner);
  FtpServer ftp(FtpServer::Mode::Plain, {"responses"}, FtpServer::Listing::ListOnly);
  ASSERT_TRUE(ftp.isRunning()) << ftp.error().toStdString();
  ASSERT_TRUE(writeFile(ftp.path("responses/R1.RSP"), "one"));
  ASSERT_TRUE(writeFile(ftp.path("responses/R2.RSP"), "two"));
  setSetting(QString(kPartner) + " Port", QString::number(ftp.port()));
  Routine routine = baseRoutine(FtpClient::Protocol::Ftp);
  routine.download.when = DownloadWhen::ReceiveCalls;
  Source responses;
  responses.folder = "responses";
  responses.fetch = [](const FtpDirItem& item) { return item.name != "R2.RSP"; };
  routine.download.sources = {responses};
  routine.download.after = AfterFetch::Keep;
  routine.download.handOver = false;
  QStringList fetched;
  routine.hooks.beforeFetch = [&](TransferRoutines::Run& call, const QString& remote) {
    fetched << remote;
    call.status("Getting file " + remote);
  };

  EXPECT_FALSE(run(r.ftp(), routine, argsFor(ftp)));
  EXPECT_EQ(fetched, QStringList{"/responses/R1.RSP"});
  EXPECT_EQ(r.ftp().FDownloadCount, 1);
  EXPECT_TRUE(QFile::exists(ftp.path("responses/R1.RSP")));
  EXPECT_EQ(readFile(work() + "R1.RSP"), QByteArray("one"));
  EXPECT_FALSE(QFile::exists(work() + "R2.RSP"));
  EXPECT_TRUE(r.ftp().StatusText().contains("Getting file /responses/R1.RSP"));
}

TEST(RoutineEngine, RoutineTableHoldsNavicure) {
  const Routine* navicure = find("FTPNAVICURE");
  ASSERT_NE(navicure, nullptr);
  EXPECT_EQ(navicure->partner, "NAVICURE");
  EXPECT_EQ(navicure->protocol, FtpClient::Protocol::Sftp);
  EXPECT_EQ(navicure->profile, Profile::A);
  EXPECT_EQ(find("ftpNoSuchHouse"), nullptr);
  EXPECT_EQ(portSetting("NAVICURE", 22), 22);
  setSetting("NAVICURE Port", "not a port");
  EXPECT_EQ(portSetting("NAVICURE", 22), 22);
  setSetting("NAVICURE Port", "2222");
  EXPECT_EQ(portSetting("NAVICURE", 22), 2222);
}
