// The clearinghouses that send and receive over one claim folder and one
// report folder, each against its own loopback server laid out as that
// clearinghouse's is: where a sent file lands and whether it goes to the inbox,
// whether a send fetches reports too, what a fetched report leaves on the
// server, the window's caption, and a missing claim folder.
#include "tests/transfer/RoutineHouses.h"

using namespace TransferTest;
using TestServers::Server;

namespace {

using Call = bool (*)(TfrmFtp&, const QString& file, const Server&);

// One row describes one clearinghouse, and both tests below run over all rows. A new clearinghouse
// needs only a new row, as long as its fields agree with each other: sentAs must begin with a
// folder spelled exactly as in layout.
struct House {
  const char* routine;
  ServerKind kind;
  QStringList layout;    // the server's folders, in its own letter case
  // Compared by content after the send. Its part before the first "/" also serves the second test
  // as the name of the claim folder to leave out.
  QString sentAs;        // where a sent claim file ends, below "/"
  bool handsOverSent;
  QString reports;       // the folder a report waits in
  // Three outcomes are told apart. Empty means the report is gone, the report's own path means it
  // was only copied (ftpPINSIGHT), and another path means it was moved (ftpZirMed, from Download
  // to Download/Archive).
  QString leftAt;        // where a fetched report stays on the server; empty: removed
  bool fetchesInSend;
  bool handsOverReports;
  QString caption;       // "%h" host, "%p" port; empty: the window keeps its caption
  // An empty file name makes it a receive call. The lambdas capture nothing, which is what lets
  // them convert to this plain function pointer.
  Call call;
};

const House kHouses[] = {
    {"ftpP2P", ServerKind::Sftp, {"Inbound", "OUTBOUND"}, "Inbound/000000123.837", false, "OUTBOUND", "", true, false,
     "FTP Transmit.SSH  %h/",
     [](TfrmFtp& f, const QString& file, const Server& s) {
       // The empty QString is the receiver file path. The root is then "/", which is the slash
       // that ends this row's caption.
       return f.ftpP2P(file, s.user(), s.password(), s.host(), work(), QString(), 0);
     }},
    {"ftpIPlexus", ServerKind::Sftp, {"Incoming", "Outgoing"}, "Incoming/000000123.837", true, "Outgoing", "", false, true,
     "ftp.SSH  %h:%p",
     [](TfrmFtp& f, const QString& file, const Server& s) {
       return f.ftpIPlexus(file, s.user(), s.password(), s.host(), work(), 0);
     }},
    {"ftpPINSIGHT", ServerKind::Sftp, {"batches", "responses"}, "batches/000000123.837", true, "responses",
     "responses/R1.997", false, true, "ftp.SSH  %h:%p",
     [](TfrmFtp& f, const QString& file, const Server& s) {
       return f.ftpPINSIGHT(file, s.user(), s.password(), s.host(), work(), 0);
     }},
    {"ftpZirMed", ServerKind::Sftp, {"Upload", "Download/Archive"}, "Upload/000000123.837", true, "Download",
     "Download/Archive/R1.997", false, true, "ftp.SSH  %h:%p",
     [](TfrmFtp& f, const QString& file, const Server& s) {
       return f.ftpZirMed(file, s.user(), s.password(), s.host(), work(), 0);
     }},
    {"ftpENS", ServerKind::FtpsImplicit, {"IN", "OUT"}, "IN/000000123.837", false, "OUT", "", true, false, "",
     [](TfrmFtp& f, const QString& file, const Server& s) {
       return f.ftpENS(file, s.user(), s.password(), s.host(), work(), 0);
     }},
    {"ftpCAPARIO", ServerKind::Sftp, {"claims", "reports", "elg", "era"}, "claims/000000123.837", true, "reports", "",
     false, true, "ftp.SSH  %h:%p",
     [](TfrmFtp& f, const QString& file, const Server& s) {
       // This routine takes one more argument than its neighbours: "837" goes with a claim file,
       // an empty string with a receive call.
       return f.ftpCAPARIO(file, s.user(), s.password(), s.host(), work(), file.isEmpty() ? QString() : "837", 0);
     }},
    {"ftpAVAILITY", ServerKind::Sftp, {"SendFiles", "ReceiveFiles"}, "SendFiles/000000123.837", true, "ReceiveFiles", "",
     false, true, "ftp.SSH  %h:%p",
     [](TfrmFtp& f, const QString& file, const Server& s) {
       return f.ftpAVAILITY(file, s.user(), s.password(), s.host(), work(), 0);
     }},
    {"ftpGEDI", ServerKind::Sftp, {"claims", "csrreports"}, "claims/000000123.837", false, "csrreports", "", false, true,
     "FTP Transmit.SSH %h",
     [](TfrmFtp& f, const QString& file, const Server& s) {
       return f.ftpGEDI(file, s.user(), s.password(), s.host(), work(), 0);
     }},
    {"ftpTMHP", ServerKind::Ftp, {"dropbox", "download/batch"}, "dropbox/000000123.dat", false, "download/batch", "",
     false, true, "FTP Transmit  %h",
     [](TfrmFtp& f, const QString& file, const Server& s) {
       return f.ftpTMHP(file, s.user(), s.password(), s.host(), work(), 0);
     }},
};

// Set before each send, so a routine that leaves the title alone is recognised by finding this
// text unchanged.
const char* kEarlierCaption = "FTP Transmit.SSH  earlier.host:22";

}  // namespace

// A send while a report waits, then the dispatch's receive call.
TEST(Houses, SendThenReceive) {
  for (const House& h : kHouses) {
    SCOPED_TRACE(h.routine);
    HouseReceiver r(h.routine, h.kind, h.layout);
    REQUIRE_HOUSE(r);
    const Server& s = *r.server;
    // The report waits before the send starts. A routine that fetches in a send then has something
    // to fetch, and one that does not can be seen to leave it.
    serve(s, h.reports + "/R1.997", "ACK0001.997");
    r.ftp().setWindowTitle(kEarlierCaption);
    const QString claim = placeClaim();
    // Read before the call, because a routine that hands the claim over takes it away from this
    // path.
    const QByteArray sent = readFile(claim);

    EXPECT_TRUE(h.call(r.ftp(), claim, s)) << r.ftp().StatusText().toStdString() << dialogLog().toStdString();

    EXPECT_EQ(readFile(s.path(h.sentAs)), sent);
    // A copy, since replace() changes the string in place. The earlier caption holds neither "%h"
    // nor "%p", so it passes through the replacements as it is.
    QString caption = h.caption.isEmpty() ? QString(kEarlierCaption) : h.caption;
    EXPECT_EQ(r.ftp().windowTitle(), caption.replace("%h", s.host()).replace("%p", QString::number(s.port())));
    EXPECT_EQ(QFile::exists(claim), !h.handsOverSent) << "the sent file goes to the inbox only where the routine hands it over";
    EXPECT_EQ(indexedNames(), h.handsOverSent ? QStringList{"000000123.837"} : QStringList());
    EXPECT_EQ(r.ftp().FDownloadCount, h.fetchesInSend ? 1 : 0);
    EXPECT_EQ(QFile::exists(s.path(h.reports + "/R1.997")), !h.fetchesInSend);
    // The receive call returns false even when it fetches a report, so the count and FDownloaded
    // carry the proof.
    if (!h.fetchesInSend) {
      EXPECT_FALSE(h.call(r.ftp(), QString(), s));
      EXPECT_EQ(r.ftp().FDownloadCount, 1) << r.ftp().StatusText().toStdString();
      EXPECT_TRUE(r.ftp().FDownloaded);
    }
    // True only for a report left in place. For ftpZirMed "Download/Archive/R1.997" differs from
    // "Download/R1.997", so the original must be gone and the next check finds it in the archive.
    EXPECT_EQ(QFile::exists(s.path(h.reports + "/R1.997")), h.leftAt == h.reports + "/R1.997");
    if (!h.leftAt.isEmpty()) {
      EXPECT_TRUE(QFile::exists(s.path(h.leftAt))) << h.leftAt.toStdString();
    }
    if (h.handsOverReports) {
      // Asks for the name among others, because the sent claim may be indexed as well.
      EXPECT_TRUE(indexedNames().contains("R1.997"));
      EXPECT_FALSE(QFile::exists(work() + "R1.997"));
    } else {
      EXPECT_EQ(readFile(work() + "R1.997"), readFile(fixture("ACK0001.997"))) << "it waits for the inbox";
    }
    EXPECT_TRUE(messages().isEmpty()) << dialogLog().toStdString();
  }
}

TEST(Houses, WithoutTheClaimFolderNothingIsSent) {
  for (const House& h : kHouses) {
    SCOPED_TRACE(h.routine);
    const QString claimFolder = h.sentAs.section('/', 0, 0);
    QStringList layout = h.layout;
    // The match is exact in letter case. For ftpCAPARIO, "claims/000000123.837" gives "claims",
    // and the server is left with reports, elg, era and elsewhere.
    layout.removeAll(claimFolder);
    // An empty folder that belongs to no routine, so an upload that went to the wrong place would
    // show up in it.
    layout << "elsewhere";
    HouseReceiver r(h.routine, h.kind, layout);
    REQUIRE_HOUSE(r);
    const QString claim = placeClaim();
    // Clears the dialog log, so the exact comparison below sees only the message of this row.
    QFile::remove(qEnvironmentVariable("SABLECREST_DIALOG_LOG"));

    EXPECT_FALSE(h.call(r.ftp(), claim, *r.server));

    EXPECT_EQ(messageTexts(), QStringList{"The inbound directory could not be found on the server."});
    EXPECT_TRUE(QFile::exists(claim)) << "not handed over";
    EXPECT_TRUE(indexedNames().isEmpty());
    EXPECT_TRUE(entries(r.server->path("")).contains("elsewhere"));
    EXPECT_FALSE(entries(r.server->path("")).contains("000000123.837"));
    EXPECT_TRUE(entries(r.server->path("elsewhere")).isEmpty());
  }
}
