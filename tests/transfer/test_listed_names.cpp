// A listing is the server's word. Servers that list "../SETTINGS.INI",
// "sub/NESTED.TXT" or names with control characters beside a report: the
// routines fetch, count, delete and hand over only the report, over SFTP, FTP
// and FTPS; the crafted entries stay on the server, are never asked for, and
// the status log names each one; nothing beside the working folder moves.
#include <QLineEdit>

#include "claims/Tfrm837Claims.h"
#include "tests/transfer/RoutinesTestSupport.h"
#include "transfer/routines/RoutineFamilies.h"

using namespace TransferTest;
using TestServers::CraftedListing;
using TestServers::CraftedSftpServer;
using TestServers::FtpServer;

namespace {

// The names a hostile server offers; those that reach a real file on the
// server (the first two) are backed by one, so trusting them would really
// fetch and delete it.
const QStringList kCrafted = {"../SETTINGS.INI", "sub/NESTED.TXT", "../../X", "EVIL\rNAME.TXT", "TAB\tNAME.TXT",
                              "back\\slash.txt", "ESC\x1bNAME.TXT"};
const QStringList kSkippedLines = {"Skipping unsafe file name ../SETTINGS.INI",
                                   "Skipping unsafe file name sub/NESTED.TXT",
                                   "Skipping unsafe file name ../../X",
                                   "Skipping unsafe file name EVIL\\rNAME.TXT",
                                   "Skipping unsafe file name TAB\\tNAME.TXT",
                                   "Skipping unsafe file name back\\slash.txt",
                                   "Skipping unsafe file name ESC\\x1bNAME.TXT"};

// The server side of a hostile folder: the report, and the real files the
// traversing names reach.
void layHostileFolder(const TestServers::Server& server, const QString& folder) {
  serve(server, folder + "/GOOD.997", "ACK0001.997");
  const QString parent = QFileInfo("/" + folder).path();
  ASSERT_TRUE(writeFile(server.path(parent.mid(1) + (parent == "/" ? "" : "/") + "SETTINGS.INI"), "server settings"));
  ASSERT_TRUE(writeFile(server.path(folder + "/sub/NESTED.TXT"), "nested"));
}

// A user's file beside the working folder, where "<working folder>/../SETTINGS.INI" points.
QString besideWorkingFolder() { return QDir::cleanPath(work() + "../SETTINGS.INI"); }

// What every hostile listing must leave: the report alone came, the crafted
// entries were never asked for and are still there, the log names each.
void expectOnlyTheReport(TestServers::Server& server, const QString& folder, const QString& log,
                         const QStringList& skippedLines = kSkippedLines) {
  const QString parent = QFileInfo("/" + folder).path();
  EXPECT_FALSE(QFile::exists(server.path(folder + "/GOOD.997")));
  EXPECT_EQ(readFile(server.path(parent.mid(1) + (parent == "/" ? "" : "/") + "SETTINGS.INI")), "server settings");
  EXPECT_TRUE(QFile::exists(server.path(folder + "/sub/NESTED.TXT")));
  const QStringList ops = server.operations();
  EXPECT_EQ(ops.filter("GOOD.997").size(), 2) << ops.join(", ").toStdString();  // fetched, then deleted
  EXPECT_EQ(ops.size(), 2) << ops.join(", ").toStdString();
  for (const QString& line : skippedLines) EXPECT_TRUE(log.contains(line)) << line.toStdString() << "\n" << log.toStdString();
  EXPECT_EQ(readFile(besideWorkingFolder()), "user settings");
  EXPECT_FALSE(QFile::exists(reports() + "SETTINGS.INI"));
  EXPECT_FALSE(QFile::exists(work() + "SETTINGS.INI"));
}

}  // namespace

// Through the receive dispatch, as the user's "Download Reports" runs it.
TEST(ListedNames, HostileSftpListingBringsOnlyTheReport) {
  Receiver r("OFFICEALLY");
  CraftedSftpServer sftp({"INBOUND", "OUTBOUND"}, CraftedListing{"/OUTBOUND", kCrafted});
  ASSERT_TRUE(sftp.isRunning()) << sftp.error().toStdString();
  layHostileFolder(sftp, "OUTBOUND");
  ASSERT_TRUE(writeFile(besideWorkingFolder(), "user settings"));
  setSetting("OFFICEALLY Host", sftp.host());
  setSetting("OFFICEALLY Port", QString::number(sftp.port()));
  receiverSettings().SubmitterID = sftp.user();
  receiverSettings().SubmitterPassword = sftp.password();

  win().frm837Claims->ReceiveOnly();

  EXPECT_EQ(messageTexts(), QStringList{"1 Reports downloaded."}) << r.ftp().StatusText().toStdString();
  EXPECT_EQ(indexedNames(), QStringList{"GOOD.997"});
  expectOnlyTheReport(sftp, "OUTBOUND", r.ftp().StatusText());
}

// LIST and MLSD listings, in plain FTP and over TLS, through the routine engine.
TEST(ListedNames, HostileFtpListingsBringOnlyTheReport) {
  struct Case {
    FtpServer::Mode mode;
    FtpServer::Listing listing;
    FtpClient::Protocol protocol;
    const char* name;
  } cases[] = {
      {FtpServer::Mode::Plain, FtpServer::Listing::Mlsd, FtpClient::Protocol::Ftp, "FTP, MLSD"},
      {FtpServer::Mode::Plain, FtpServer::Listing::ListOnly, FtpClient::Protocol::Ftp, "FTP, LIST"},
      {FtpServer::Mode::ExplicitTls, FtpServer::Listing::Mlsd, FtpClient::Protocol::FtpsExplicit, "FTPS, MLSD"},
      {FtpServer::Mode::ImplicitTls, FtpServer::Listing::ListOnly, FtpClient::Protocol::FtpsImplicit, "FTPS, LIST"},
  };
  Receiver r("TESTHOUSE");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FtpServer ftp(c.mode, {"outbound"}, c.listing, CraftedListing{"/outbound", kCrafted});
    ASSERT_TRUE(ftp.isRunning()) << ftp.error().toStdString();
    layHostileFolder(ftp, "outbound");
    ASSERT_TRUE(writeFile(besideWorkingFolder(), "user settings"));
    setSetting("TESTHOUSE Port", QString::number(ftp.port()));
    setSetting("FTPS CA File", ftp.caFile());
    TransferRoutines::Routine routine;
    routine.name = "ftpTestHouse";
    routine.partner = "TESTHOUSE";
    routine.protocol = c.protocol;
    routine.download.when = TransferRoutines::DownloadWhen::ReceiveCalls;
    routine.download.sources = {TransferRoutines::plainSource("outbound")};
    TransferRoutines::Args args;
    args.Login = ftp.user();
    args.Password = ftp.password();
    args.Host = ftp.host();
    args.LocalFolder = work();

    EXPECT_FALSE(TransferRoutines::run(r.ftp(), routine, args));

    EXPECT_EQ(r.ftp().FDownloadCount, 1) << r.ftp().StatusText().toStdString();
    EXPECT_EQ(indexedNames(), QStringList{"GOOD.997"});
    // libcurl reads an FTP listing as text, where a lone CR ends a line: that
    // name arrives cut at it ("EVIL"), and no such file is there to fetch.
    QStringList skipped = kSkippedLines;
    skipped.removeAll("Skipping unsafe file name EVIL\\rNAME.TXT");
    expectOnlyTheReport(ftp, "outbound", r.ftp().StatusText(), skipped);
    EXPECT_TRUE(messages().isEmpty()) << dialogLog().toStdString();
  }
}

// Should a listed name ever get past the check, the hand-over still takes only
// files of the working folder (compared on real paths, so a link leads nowhere).
TEST(ListedNames, HandOverTakesOnlyFilesOfTheWorkingFolder) {
  Receiver r("TESTHOUSE");
  TransferRoutines::Routine routine;
  routine.name = "ftpTestHouse";
  routine.partner = "TESTHOUSE";
  TransferRoutines::Args args;
  args.LocalFolder = work();
  TransferRoutines::Run call(r.ftp(), routine, args);
  ASSERT_TRUE(writeFile(besideWorkingFolder(), "user settings"));
  ASSERT_TRUE(writeFile(work() + "R1.997", readFile(fixture("ACK0001.997"))));
  const QString outside = TestEnv::makeDir("elsewhere");
  ASSERT_TRUE(writeFile(outside + "R2.997", readFile(fixture("ACK0001.997"))));
  ASSERT_TRUE(QFile::link(outside, work() + "linked"));

  for (const QString& path : {work() + "../SETTINGS.INI", work() + "linked/R2.997", outside + "R2.997"}) {
    SCOPED_TRACE(path.toStdString());
    EXPECT_FALSE(call.liesInWorkingFolder(path));
    call.handOver(path);
  }
  EXPECT_TRUE(call.liesInWorkingFolder(work() + "R1.997"));
  call.handOver(work() + "R1.997");

  EXPECT_EQ(indexedNames(), QStringList{"R1.997"});
  EXPECT_EQ(readFile(besideWorkingFolder()), "user settings");
  EXPECT_TRUE(QFile::exists(outside + "R2.997"));
  EXPECT_EQ(r.ftp().StatusText().count("is not handed to the report inbox"), 3) << r.ftp().StatusText().toStdString();
}

namespace {

// One downloading row of the routine table, with the folder a report waits
// in on its clearinghouse's server.
struct Row {
  const char* routine;
  QString reportFolder;    // below the server's "/"
  QStringList layout;      // the server's other folders
  bool handsOver;          // the report goes to the inbox (else it waits in the working folder)
  const char* afterFetch;  // what the server is asked after the fetch: "DELE", "RNFR" or "" (kept)
  int port = 0;            // for a routine that takes its port from the call
  QString extra;           // the routine's further input
};

QList<Row> downloadingRows() {
  return {
      {"ftpNavicure", "out/ACK", {"IN"}, true, "DELE"},
      {"ftpCareVu", "out/ACK", {"IN"}, true, "DELE", -1},
      {"ftpWCEDI", "837P/Out", {"837I/Out"}, true, "DELE"},
      {"ftpRealMed", "clearinghouse/ERA/OUTPUT", {}, true, "DELE", 0, "Test"},
      {"ftpJopari", "download", {"upload"}, false, "DELE"},
      {"ftpOfficeAlly", "OUTBOUND", {"INBOUND"}, true, "DELE"},
      {"ftpATA", "OUTBOUND", {"INBOUND"}, false, "DELE"},
      {"ftpMDOnline", "outbox", {"inbox"}, false, "DELE"},
  };
}

}  // namespace

// The check sits in the engine, so every row that downloads passes through
// it; a row added to the table without a case here fails the test.
TEST(ListedNames, EveryDownloadingRoutineOfTheTableSkipsCraftedNames) {
  QStringList covered;
  for (const Row& row : downloadingRows()) {
    SCOPED_TRACE(row.routine);
    covered << row.routine;
    const TransferRoutines::Routine* routine = TransferRoutines::find(row.routine);
    ASSERT_NE(routine, nullptr);
    Receiver r(routine->partner);
    CraftedSftpServer sftp(QStringList{row.reportFolder} + row.layout, CraftedListing{"/" + row.reportFolder, kCrafted});
    ASSERT_TRUE(sftp.isRunning()) << sftp.error().toStdString();
    layHostileFolder(sftp, row.reportFolder);
    ASSERT_TRUE(writeFile(besideWorkingFolder(), "user settings"));
    setSetting(routine->partner + " Port", QString::number(sftp.port()));
    setSetting(routine->partner + " Host", sftp.host());
    TransferRoutines::Args args;
    args.Login = sftp.user();
    args.Password = sftp.password();
    args.Host = sftp.host();
    args.LocalFolder = work();
    args.Port = row.port < 0 ? sftp.port() : row.port;
    args.Extra = row.extra;

    TransferRoutines::run(r.ftp(), *routine, args);

    EXPECT_TRUE(r.ftp().FDownloaded) << r.ftp().StatusText().toStdString();
    EXPECT_EQ(r.ftp().FDownloadCount, 1);
    if (row.handsOver) {
      EXPECT_EQ(indexedNames(), QStringList{"GOOD.997"});
      EXPECT_TRUE(entries(work()).isEmpty()) << entries(work()).join(", ").toStdString();
    } else {
      EXPECT_TRUE(indexedNames().isEmpty());
      EXPECT_EQ(entries(work()), QStringList{"GOOD.997"});
    }
    const QStringList ops = sftp.operations();
    const QString report = "/" + row.reportFolder + "/GOOD.997";
    QStringList expected = {"GET " + report};
    if (*row.afterFetch) expected << QString(row.afterFetch) + " " + report;
    EXPECT_EQ(ops, expected) << ops.join(", ").toStdString();
    for (const QString& line : kSkippedLines)
      EXPECT_TRUE(r.ftp().StatusText().contains(line)) << line.toStdString();
    EXPECT_EQ(readFile(besideWorkingFolder()), "user settings");
    EXPECT_TRUE(messages().isEmpty()) << dialogLog().toStdString();
  }
  for (const TransferRoutines::Routine& routine : TransferRoutines::routines())
    if (routine.download.when != TransferRoutines::DownloadWhen::Never)
      EXPECT_TRUE(covered.contains(routine.name)) << routine.name.toStdString() << " has no case here";
}
