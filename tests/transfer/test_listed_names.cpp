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
QString below(const QString& folder, const QString& name) { return folder.isEmpty() ? name : folder + "/" + name; }

// The server's SETTINGS.INI that "../SETTINGS.INI" in folder reaches; at the
// root, ".." is the root itself, where such a file would be an offered one.
QString reachedSettings(const QString& folder) {
  const QString parent = QFileInfo("/" + folder).path().mid(1);
  return folder.isEmpty() ? QString() : below(parent, "SETTINGS.INI");
}

void layHostileFolder(const TestServers::Server& server, const QString& folder) {
  serve(server, below(folder, "GOOD.997"), "ACK0001.997");
  if (!folder.isEmpty()) {
    ASSERT_TRUE(writeFile(server.path(reachedSettings(folder)), "server settings"));
  }
  ASSERT_TRUE(writeFile(server.path(below(folder, "sub/NESTED.TXT")), "nested"));
}

// A user's file beside the working folder, where "<working folder>/../SETTINGS.INI" points.
QString besideWorkingFolder() { return QDir::cleanPath(work() + "../SETTINGS.INI"); }

// What every hostile listing must leave: the report alone came, the crafted
// entries were never asked for and are still there, the log names each.
void expectOnlyTheReport(TestServers::Server& server, const QString& folder, const QString& log,
                         const QStringList& skippedLines = kSkippedLines) {
  EXPECT_FALSE(QFile::exists(server.path(below(folder, "GOOD.997"))));
  EXPECT_EQ(readFile(server.path(reachedSettings(folder))), "server settings");
  EXPECT_TRUE(QFile::exists(server.path(below(folder, "sub/NESTED.TXT"))));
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

enum class Kind { Sftp, Ftp, FtpsExplicit, FtpsImplicit };

// One downloading row of the routine table, with the folder a report waits
// in on its clearinghouse's server.
struct Row {
  const char* routine;
  Kind kind;
  QString reportFolder;    // below the server's "/"; empty: the root
  QStringList layout;      // the server's other folders
  bool handsOver;          // the report goes to the inbox (else it waits in the working folder)
  const char* afterFetch;  // what the server is asked after the fetch: "DELE", "RNFR" or "" (kept)
  int port = 0;            // for a routine that takes its port from the call
  QString extra{};         // the routine's further input
};

QList<Row> downloadingRows() {
  return {
      {"ftpNavicure", Kind::Sftp, "out/ACK", {"IN"}, true, "DELE"},
      {"ftpCareVu", Kind::Sftp, "out/ACK", {"IN"}, true, "DELE", -1},
      {"ftpWCEDI", Kind::Sftp, "837P/Out", {"837I/Out"}, true, "DELE"},
      {"ftpRealMed", Kind::Sftp, "clearinghouse/ERA/OUTPUT", {}, true, "DELE", 0, "Test"},
      {"ftpJopari", Kind::Sftp, "download", {"upload"}, false, "DELE"},
      {"ftpOfficeAlly", Kind::Sftp, "OUTBOUND", {"INBOUND"}, true, "DELE"},
      {"ftpATA", Kind::Sftp, "OUTBOUND", {"INBOUND"}, false, "DELE"},
      {"ftpMDOnline", Kind::Sftp, "outbox", {"inbox"}, false, "DELE"},
      {"ftpP2P", Kind::Sftp, "OUTBOUND", {"Inbound"}, false, "DELE"},
      {"ftpIPlexus", Kind::Sftp, "Outgoing", {"Incoming"}, true, "DELE"},
      {"ftpPAYSPAN", Kind::Sftp, "", {}, true, "DELE"},
      {"ftpPINSIGHT", Kind::Sftp, "responses", {"batches"}, true, ""},
      {"ftpZirMed", Kind::Sftp, "Download", {"Upload", "Download/Archive"}, true, "RNFR"},
      {"ftpENS", Kind::FtpsImplicit, "OUT", {"IN"}, false, "DELE"},
      {"ftpAETNA", Kind::FtpsExplicit, "", {}, false, "DELE"},
      {"ftpCAPARIO", Kind::Sftp, "reports", {"claims", "elg", "era"}, true, "DELE"},
      {"ftpAVAILITY", Kind::Sftp, "ReceiveFiles", {"SendFiles"}, true, "DELE"},
      {"ftpGEDI", Kind::Sftp, "csrreports", {"claims"}, true, "DELE"},
      {"ftpTMHP", Kind::Ftp, "download/batch", {"dropbox"}, true, "DELE"},
  };
}

std::unique_ptr<TestServers::Server> craftedServer(const Row& row) {
  const QStringList layout = row.reportFolder.isEmpty() ? row.layout : QStringList{row.reportFolder} + row.layout;
  const CraftedListing crafted{"/" + row.reportFolder, kCrafted};
  switch (row.kind) {
    case Kind::Sftp: return std::make_unique<CraftedSftpServer>(layout, crafted);
    case Kind::Ftp: return std::make_unique<FtpServer>(FtpServer::Mode::Plain, layout, FtpServer::Listing::Mlsd, crafted);
    case Kind::FtpsExplicit:
      return std::make_unique<FtpServer>(FtpServer::Mode::ExplicitTls, layout, FtpServer::Listing::Mlsd, crafted);
    case Kind::FtpsImplicit:
      return std::make_unique<FtpServer>(FtpServer::Mode::ImplicitTls, layout, FtpServer::Listing::Mlsd, crafted);
  }
  return nullptr;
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
    QFile::remove(qEnvironmentVariable("SABLECREST_DIALOG_LOG"));
    std::unique_ptr<TestServers::Server> server = craftedServer(row);
    TestServers::Server& sftp = *server;
    ASSERT_TRUE(sftp.isRunning()) << sftp.error().toStdString();
    layHostileFolder(sftp, row.reportFolder);
    ASSERT_TRUE(writeFile(besideWorkingFolder(), "user settings"));
    setSetting(routine->partner + " Port", QString::number(sftp.port()));
    setSetting(routine->partner + " Host", sftp.host());
    setSetting("FTPS CA File", sftp.caFile());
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
    const QString report = "/" + below(row.reportFolder, "GOOD.997");
    QStringList expected = {QString(row.kind == Kind::Sftp ? "GET " : "RETR ") + report};
    if (*row.afterFetch) expected << QString(row.afterFetch) + " " + report;
    EXPECT_EQ(ops, expected) << ops.join(", ").toStdString();
    QStringList skipped = kSkippedLines;
    // A lone CR ends a line of an FTP listing (see above).
    if (row.kind != Kind::Sftp) skipped.removeAll("Skipping unsafe file name EVIL\\rNAME.TXT");
    for (const QString& line : skipped) EXPECT_TRUE(r.ftp().StatusText().contains(line)) << line.toStdString();
    EXPECT_EQ(readFile(besideWorkingFolder()), "user settings");
    EXPECT_TRUE(messages().isEmpty()) << dialogLog().toStdString();
  }
  for (const TransferRoutines::Routine& routine : TransferRoutines::routines())
    if (routine.download.when != TransferRoutines::DownloadWhen::Never) {
      EXPECT_TRUE(covered.contains(routine.name)) << routine.name.toStdString() << " has no case here";
    }
}
