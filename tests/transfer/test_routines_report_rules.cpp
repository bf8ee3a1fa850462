// The clearinghouses with report folders and skip rules of their own:
// CAPARIO's three folders, AVAILITY's report types, GATEWAYEDI's five folders
// and TMHP's drop box, batch folder and its TLS.
#include <QCheckBox>
#include <QProgressBar>

#include "tests/transfer/RoutineHouses.h"
#include "transfer/routines/RoutineFamilies.h"

using namespace TransferTest;
using TestServers::FtpServer;
using TestServers::Server;

// The layout has no reports folder, so the routine has to announce that one and go on with elg and
// era. In elg the .270 request must stay while the .271 response is fetched; in era only the files
// directly inside count, and the subfolder old keeps its content.
TEST(Capario, WithoutReportsTheOtherFoldersAreEmptiedAndRequestsStay) {
  HouseReceiver r("ftpCAPARIO", ServerKind::Sftp, {"claims", "elg", "era/old"});
  REQUIRE_HOUSE(r);
  Server& s = *r.server;
  serve(s, "elg/RESP.270", "ACK0001.997");
  serve(s, "elg/RESP.271", "ACK0001.997");
  serve(s, "era/ERA1.835", "ACK0001.997");
  serve(s, "era/old/KEPT.835", "ACK0001.997");

  // With an empty claim path the call only receives. The result is false even though two files
  // arrive, so success has to be read from the counter and the folders.
  EXPECT_FALSE(r.ftp().ftpCAPARIO(QString(), s.user(), s.password(), s.host(), work(), QString(), 0));

  EXPECT_EQ(messageTexts(), QStringList{"Outbound directory could not be found."});
  EXPECT_EQ(entries(s.path("elg")), QStringList{"RESP.270"});
  EXPECT_EQ(entries(s.path("era")), QStringList{"old"});
  EXPECT_TRUE(QFile::exists(s.path("era/old/KEPT.835")));
  // The two are RESP.271 and ERA1.835; RESP.270 is skipped and KEPT.835 lies one level too deep.
  EXPECT_EQ(r.ftp().FDownloadCount, 2);
  EXPECT_TRUE(indexedNames().contains("RESP.271")) << "handed over";
  const QString log = r.ftp().StatusText();
  EXPECT_FALSE(log.contains("Getting file RESP.270"));
  EXPECT_TRUE(log.contains("Getting file RESP.271"));
  // Newest first: the folders in order elg, era, after the root listing.
  const QStringList lines = logLines(r.ftp());
  const auto at = [&](const char* line) { return lines.indexOf(line); };
  // A smaller index means a later step here, so era was listed after elg, and elg after the root.
  EXPECT_LT(at("Get outbound file list for ERA/835."), at("Get outbound file list for eligibility.")) << log.toStdString();
  EXPECT_LT(at("Get outbound file list for eligibility."), at("Get root file list.")) << log.toStdString();
  // The missing folder must not leave a line claiming that it was listed.
  EXPECT_EQ(at("Get outbound file list for reports."), -1);
}

// The setting has to stop the routine after its root listing, before any report folder is opened,
// even though a report is waiting.
TEST(Capario, DoNotDownloadReportsOnlyListsTheRoot) {
  HouseReceiver r("ftpCAPARIO", ServerKind::Sftp, {"claims", "reports"});
  REQUIRE_HOUSE(r);
  Server& s = *r.server;
  serve(s, "reports/R1.997", "ACK0001.997");
  r.setup().cbNoDownload->setChecked(true);

  r.ftp().ftpCAPARIO(QString(), s.user(), s.password(), s.host(), work(), QString(), 0);

  EXPECT_TRUE(QFile::exists(s.path("reports/R1.997")));
  // The first line is the newest one, so nothing was logged after the root listing.
  EXPECT_EQ(logLines(r.ftp()).first(), "Get root file list.");
}

TEST(Availity, ReportTypesLeftOnTheServer) {
  // One set of six files is tried with the setting on and off. Switched on, five are skipped with
  // a line each and only C.999 arrives. Switched off, four arrive and the two 271 files still
  // stay, this time without a skip line.
  struct Case {
    bool noTReports;
    QStringList fetched;
    QStringList skippedLines;
  } cases[] = {
      {true,
       {"C.999"},
       {"Skipping file A.IBT", "Skipping file EPSJUNE.TXT", "Skipping file B.271", "Skipping file X.ibt", "Skipping file 271"}},
      {false, {"A.IBT", "C.999", "EPSJUNE.TXT", "X.ibt"}, {}},
  };
  const QStringList waiting = {"A.IBT", "EPSJUNE.TXT", "B.271", "C.999", "X.ibt", "271"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.noTReports);
    HouseReceiver r("ftpAVAILITY", ServerKind::Sftp, {"SendFiles", "ReceiveFiles"});
    REQUIRE_HOUSE(r);
    Server& s = *r.server;
    for (const QString& name : waiting) serve(s, "ReceiveFiles/" + name, "ACK0001.997");
    r.setup().cbNoTReports->setChecked(c.noTReports);
    win().frmPostTransmit->EraExportDir.clear();

    EXPECT_FALSE(r.ftp().ftpAVAILITY(QString(), s.user(), s.password(), s.host(), work(), 0));

    EXPECT_EQ(r.ftp().FDownloadCount, c.fetched.size()) << r.ftp().StatusText().toStdString();
    QStringList left = waiting;
    // What must remain is everything not fetched: 271 and B.271 in the second case. Sorting puts
    // the names in the order in which the folder is listed.
    for (const QString& name : c.fetched) left.removeAll(name);
    left.sort();
    EXPECT_EQ(entries(s.path("ReceiveFiles")), left);
    const QString log = r.ftp().StatusText();
    // The count, 5 or 0, rules out extra skip lines that the look-ups for single names would not
    // notice.
    EXPECT_EQ(log.count("Skipping file "), c.skippedLines.size()) << log.toStdString();
    for (const QString& line : c.skippedLines) EXPECT_TRUE(log.contains(line)) << line.toStdString();
    EXPECT_FALSE(log.contains("Getting file B.271") || log.contains("Getting file 271\n")) << "271s stay";
    EXPECT_EQ(r.ftp().cxProgressBar1->value(), 0);
    const QStringList lines = logLines(r.ftp());
    // In a list that runs newest first, the entry one place further on was logged just before. The
    // export folder's line therefore has to come directly ahead of the root listing.
    EXPECT_EQ(lines.lastIndexOf("ERA Export Directory....   "), lines.indexOf("Get root file list.") + 1)
        << "the export folder's line comes first, empty as the folder is";
  }
  // The tested value is in upper case: the extension with its dot for x.ibt, the whole name when
  // it has no dot, and the first three letters for a name beginning with eps, whose .TXT would not
  // identify it.
  EXPECT_EQ(TransferRoutines::availityTestValue("x.ibt"), ".IBT");
  EXPECT_EQ(TransferRoutines::availityTestValue("271"), "271");
  EXPECT_EQ(TransferRoutines::availityTestValue("epsjune.txt"), "EPS");
}

TEST(Availity, TheEraExportFolderOpensTheLog) {
  HouseReceiver r("ftpAVAILITY", ServerKind::Sftp, {"SendFiles", "ReceiveFiles"});
  REQUIRE_HOUSE(r);
  win().frmPostTransmit->EraExportDir = "/srv/era/";
  // With downloads off nothing follows the root listing, so the two lines under test are the
  // newest in the log.
  r.setup().cbNoDownload->setChecked(true);

  r.ftp().ftpAVAILITY(QString(), r.server->user(), r.server->password(), r.server->host(), work(), 0);

  EXPECT_EQ(logLines(r.ftp()).mid(0, 2), QStringList({"Get root file list.", "ERA Export Directory....   /srv/era/"}));
}

// Besides csrreports other folders are absent as well, but the exact comparison allows a single
// message. The two folders that do exist must still be emptied after it.
TEST(GatewayEdi, OnlyTheClaimStatusFolderIsMissedAloud) {
  HouseReceiver r("ftpGEDI", ServerKind::Sftp, {"claims", "remits", "reports"});
  REQUIRE_HOUSE(r);
  Server& s = *r.server;
  serve(s, "remits/835A.TXT", "ACK0001.997");
  serve(s, "reports/R1.997", "ACK0001.997");

  EXPECT_FALSE(r.ftp().ftpGEDI(QString(), s.user(), s.password(), s.host(), work(), 0));

  EXPECT_EQ(messageTexts(), QStringList{"Outbound directory csrreports could not be found."});
  EXPECT_TRUE(entries(s.path("remits")).isEmpty());
  EXPECT_TRUE(entries(s.path("reports")).isEmpty());
  EXPECT_EQ(r.ftp().FDownloadCount, 2);
  // Files are fetched and removed by absolute path, so neither command depends on the current
  // remote folder.
  EXPECT_TRUE(r.ftp().StatusText().contains("GET /remits/835A.TXT")) << r.ftp().StatusText().toStdString();
  EXPECT_TRUE(r.ftp().StatusText().contains("rm \"/remits/835A.TXT\""));
  EXPECT_EQ(indexedNames(), QStringList({"835A.TXT", "R1.997"}));
}

// The claim is stored in the root under its own name and then renamed into the drop box with its
// new ending. The folder is spelt DropBox here and dropbox in the later tests, and the routine has
// to find both.
TEST(Tmhp, SendGoesThroughTheRootIntoTheDropBox) {
  HouseReceiver r("ftpTMHP", ServerKind::Ftp, {"DropBox"});
  REQUIRE_HOUSE(r);
  Server& s = *r.server;
  const QString claim = placeClaim("X.837");

  EXPECT_TRUE(r.ftp().ftpTMHP(claim, s.user(), s.password(), s.host(), work(), 0)) << r.ftp().StatusText().toStdString();

  EXPECT_EQ(s.operations(), QStringList({"STOR /X.837", "RNFR /X.837"}));
  EXPECT_EQ(entries(s.path("DropBox")), QStringList{"X.dat"});
  EXPECT_TRUE(QFile::exists(claim)) << "the inbox is not called";
  EXPECT_TRUE(indexedNames().isEmpty());
  // The last three characters give way to "dat", whatever they are: "AB.X" keeps only "A" and
  // becomes "Adat", while "000000123.837" keeps its dot.
  EXPECT_EQ(TransferRoutines::tmhpDropName("AB.X"), "Adat");
  EXPECT_EQ(TransferRoutines::tmhpDropName("000000123.837"), "000000123.dat");
}

TEST(Tmhp, ReceiveTakesTheBatchResponsesButBidsAndFolders) {
  HouseReceiver r("ftpTMHP", ServerKind::Ftp, {"dropbox", "download/batch/OLD"});
  REQUIRE_HOUSE(r);
  Server& s = *r.server;
  serve(s, "download/batch/R1.27S", "ACK0001.997");
  serve(s, "download/batch/R2.BID", "ACK0001.997");
  // This routine downloads in spite of the setting: the count below is 1, not 0.
  r.setup().cbNoDownload->setChecked(true);

  EXPECT_FALSE(r.ftp().ftpTMHP(QString(), s.user(), s.password(), s.host(), work(), 0));

  EXPECT_EQ(r.ftp().FDownloadCount, 1) << r.ftp().StatusText().toStdString();
  EXPECT_EQ(entries(s.path("download/batch")), QStringList({"OLD", "R2.BID"}));
  EXPECT_EQ(indexedNames(), QStringList{"R1.27S"});
  // Keeping only folder changes and downloads pins the path: root, batch folder, one file. A
  // GetFile line for R2.BID or OLD would break the comparison.
  QStringList steps;
  for (const QString& line : logLines(r.ftp()))
    if (line.startsWith("looking in ") || line.startsWith("GetFile ")) steps << line;
  EXPECT_EQ(steps, QStringList({"looking in /", "looking in /download/batch", "GetFile /download/batch/R1.27S"}));
}

// The peer speaks plain FTP; the password goes over TLS wherever the server
// offers it, and only a server that refuses TLS hears it in plain.
TEST(Tmhp, TlsWheneverTheServerOffersIt) {
  // The cases are TLS with a certificate that can be verified, a server without TLS, and TLS whose
  // certificate cannot be verified. Only the last one must fail to send.
  struct Case {
    ServerKind kind;
    bool trustedAuthority;
    bool sent;
    bool tls;
    bool plainWarning;
  } cases[] = {
      {ServerKind::FtpsExplicit, true, true, true, false},
      {ServerKind::Ftp, true, true, false, true},
      {ServerKind::FtpsExplicit, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.kind) * 10 + c.trustedAuthority);
    HouseReceiver r("ftpTMHP", c.kind, {"dropbox"});
    REQUIRE_HOUSE(r);
    Server& s = *r.server;
    // Without the CA file the server's certificate cannot be checked, which makes the third case.
    if (!c.trustedAuthority) setSetting("FTPS CA File", QString());
    const QString claim = placeClaim("X.837");
    // Clears recorded dialogs so that the counts below belong to this call alone.
    QFile::remove(qEnvironmentVariable("SABLECREST_DIALOG_LOG"));

    EXPECT_EQ(r.ftp().ftpTMHP(claim, s.user(), s.password(), s.host(), work(), 0), c.sent)
        << r.ftp().StatusText().toStdString();

    EXPECT_EQ(QFile::exists(s.path("dropbox/X.dat")), c.sent);
    const QString log = r.ftp().StatusText();
    const QString warning = "The password goes to 127.0.0.1 unencrypted (the server offers no TLS).";
    EXPECT_EQ(log.contains(warning), c.plainWarning) << log.toStdString();
    if (c.plainWarning) {
      EXPECT_LT(log.indexOf(warning), log.indexOf("PASS ****"));
    }
    if (c.sent) {
      EXPECT_EQ(r.ftp().ftpConn->tlsInUse(), c.tls);
    }
    EXPECT_FALSE(log.contains(s.password()));
    if (!c.trustedAuthority) {
      // Asserted rather than expected, because the next line reads the first message.
      ASSERT_EQ(messages().size(), 1) << dialogLog().toStdString();
      EXPECT_TRUE(messages()[0].contains("certificate of 127.0.0.1")) << messages()[0].toStdString();
      EXPECT_TRUE(s.operations().isEmpty()) << "never plain after TLS was offered";
      // The login must not even begin: no user name may leave before the certificate is accepted.
      EXPECT_FALSE(log.contains("USER ")) << log.toStdString();
    } else {
      EXPECT_TRUE(messages().isEmpty()) << dialogLog().toStdString();
    }
  }
}
