// Where a clearinghouse's routine departs from the others: its own root,
// folders, skip rules and status lines, against loopback servers laid out as
// that clearinghouse's.
#include <QCheckBox>
#include <QLineEdit>
#include <QProgressBar>

#include "claims/Tfrm837Claims.h"

#include "tests/transfer/RoutineHouses.h"
#include "transfer/routines/RoutineFamilies.h"

using namespace TransferTest;
using TestServers::FtpServer;
using TestServers::Server;

namespace {

// The lines of the log that are one of wanted, in log order.
QStringList linesAmong(TfrmFtp& ftp, const QStringList& wanted) {
  QStringList found;
  for (const QString& line : logLines(ftp))
    if (wanted.contains(line)) found << line;
  return found;
}

}  // namespace

// Runs the same send at the server's root and inside an account folder, with the account path
// given with and without its closing slash.
TEST(P2pLink, SendPutsIntoInboundAndEmptiesOutboundButTemp) {
  struct Case {
    QString receiverFilePath;
    // "/acct/" and "/acct" must both lead to "acct/", so a missing closing slash may not change
    // the folder that is used.
    QString folder;  // the account's folder below "/"
  } cases[] = {{"", ""}, {"/acct/", "acct/"}, {"/acct", "acct/"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.receiverFilePath.toStdString());
    // The folder "old" inside OUTBOUND checks that a directory among the reports is neither
    // fetched nor removed.
    HouseReceiver r("ftpP2P", ServerKind::Sftp, {c.folder + "Inbound", c.folder + "OUTBOUND/old"});
    REQUIRE_HOUSE(r);
    Server& s = *r.server;
    // Three files wait, but "Temp" is skipped by its name. That leaves two to fetch, which is the
    // count expected below.
    for (const char* name : {"R1.997", "R2.TXT", "Temp"}) serve(s, c.folder + "OUTBOUND/" + name, "ACK0001.997");
    const QString claim = placeClaim();

    EXPECT_TRUE(r.ftp().ftpP2P(claim, s.user(), s.password(), s.host(), work(), c.receiverFilePath, 0))
        << r.ftp().StatusText().toStdString();

    EXPECT_TRUE(QFile::exists(s.path(c.folder + "Inbound/000000123.837")));
    EXPECT_EQ(entries(s.path(c.folder + "OUTBOUND")), QStringList({"Temp", "old"}));
    EXPECT_EQ(r.ftp().FDownloadCount, 2);
    QStringList inWork = entries(work());
    EXPECT_EQ(inWork, QStringList({"000000123.837", "R1.997", "R2.TXT"})) << "nothing is handed over";
    // The caption shows the path as it was passed in, not the completed root: "/acct" stays
    // without its closing slash, and only an empty path turns into "/".
    EXPECT_EQ(r.ftp().windowTitle(), "FTP Transmit.SSH  127.0.0.1" + (c.receiverFilePath.isEmpty() ? "/" : c.receiverFilePath));
    // The root's folder names close the log (after the disconnect's own line).
    const QStringList lines = logLines(r.ftp());
    // Stops the test before the last two lines are cut out of a log that is too short to hold
    // them.
    ASSERT_GE(lines.size(), 3);
    QStringList last = lines.mid(lines.size() - 2);
    // Sorted, so the check does not depend on the order in which the server lists the two folders.
    // The names are expected in upper case although the server holds "Inbound".
    last.sort();
    EXPECT_EQ(last, QStringList({"INBOUND", "OUTBOUND"})) << r.ftp().StatusText().toStdString();
    EXPECT_TRUE(messages().isEmpty()) << dialogLog().toStdString();
  }
  // The same rule checked directly on the helper: a missing closing slash is added, and an empty
  // path becomes "/".
  EXPECT_EQ(TransferRoutines::p2pRoot("/acct"), "/acct/");
  EXPECT_EQ(TransferRoutines::p2pRoot(""), "/");
}

TEST(IPlexus, DoNotDownloadReportsConnectsListsTheRootAndDisconnects) {
  HouseReceiver r("ftpIPlexus", ServerKind::Sftp, {"Incoming", "Outgoing"});
  REQUIRE_HOUSE(r);
  Server& s = *r.server;
  serve(s, "Outgoing/R1.997", "ACK0001.997");
  r.setup().cbNoDownload->setChecked(true);

  EXPECT_FALSE(r.ftp().ftpIPlexus(QString(), s.user(), s.password(), s.host(), work(), 0));

  EXPECT_TRUE(QFile::exists(s.path("Outgoing/R1.997")));
  EXPECT_TRUE(entries(work()).isEmpty());
  // Steps are put at the top of the log, so this step standing first means that no later step,
  // such as listing the outbound folder, followed it.
  EXPECT_TRUE(r.ftp().StatusText().startsWith("Get root file list.\n")) << r.ftp().StatusText().toStdString();
  EXPECT_TRUE(r.ftp().StatusText().contains("LIST /"));
  EXPECT_EQ(r.ftp().ftpConn->state(), FtpClient::State::Disconnected);

  // Unchecked, each step is a new first line.
  r.setup().cbNoDownload->setChecked(false);
  r.ftp().ftpIPlexus(QString(), s.user(), s.password(), s.host(), work(), 0);
  // Read from the bottom up: root list, outbound list, list received, then the file.
  EXPECT_EQ(logLines(r.ftp()).mid(0, 4),
            QStringList({"Getting file R1.997", "Got list.", "Get outbound file list.", "Get root file list."}));
  EXPECT_EQ(indexedNames(), QStringList{"R1.997"});
}

TEST(PracticeInsight, ResponsesStayOnTheServerAndTheDispatchCountsThem) {
  HouseReceiver r("ftpPINSIGHT", ServerKind::Sftp, {"batches", "responses"});
  REQUIRE_HOUSE(r);
  Server& s = *r.server;
  serve(s, "responses/R1.997", "ACK0001.997");
  serve(s, "responses/R2.997", "ACK0001.997");
  // ReceiveOnly() takes no arguments, so the host comes from this setting and the login from the
  // receiver's record. The setting's key uses another name than the routine does.
  setSetting("PRACTICEINSIGHT Host", s.host());
  receiverSettings().SubmitterID = s.user();
  receiverSettings().SubmitterPassword = s.password();

  win().frm837Claims->ReceiveOnly();

  EXPECT_EQ(messageTexts(), QStringList{"2 Reports downloaded."}) << r.ftp().StatusText().toStdString();
  EXPECT_EQ(indexedNames(), QStringList({"R1.997", "R2.997"}));
  // Both reports are still on the server although both were indexed, so here fetching does not
  // delete.
  EXPECT_EQ(entries(s.path("responses")), QStringList({"R1.997", "R2.997"}));
}

TEST(Ens, SendWithoutOutStillEmpties835AndReceiveFetchesOut) {
  // OUT is left out on purpose. The send has to report that and still go on to the 835 folder.
  HouseReceiver r("ftpENS", ServerKind::FtpsImplicit, {"IN", "835"});
  REQUIRE_HOUSE(r);
  Server& s = *r.server;
  serve(s, "835/ERA1.835", "ACK0001.997");
  const QString claim = placeClaim();

  // The send counts as successful because the claim arrived; the missing report folder only brings
  // up a message.
  EXPECT_TRUE(r.ftp().ftpENS(claim, s.user(), s.password(), s.host(), work(), 0)) << r.ftp().StatusText().toStdString();

  EXPECT_TRUE(QFile::exists(s.path("IN/000000123.837")));
  EXPECT_EQ(messageTexts(), QStringList{"Outbound directory could not be found."});
  EXPECT_TRUE(entries(s.path("835")).isEmpty());
  EXPECT_TRUE(QFile::exists(work() + "ERA1.835")) << "not handed over";
  EXPECT_TRUE(r.ftp().ftpConn->tlsInUse());

  // Created while the server is running, so the second call on the same receiver finds the folder
  // that the first one missed.
  ASSERT_TRUE(QDir().mkpath(s.path("OUT")));
  serve(s, "OUT/ABC.TXT", "ACK0001.997");
  EXPECT_FALSE(r.ftp().ftpENS(QString(), s.user(), s.password(), s.host(), work(), 0));
  // Only ABC.TXT is counted. ERA1.835 came in during the send before it and is not added to this
  // call's count.
  EXPECT_EQ(r.ftp().FDownloadCount, 1);
  EXPECT_TRUE(QFile::exists(work() + "ABC.TXT"));
  EXPECT_FALSE(QFile::exists(s.path("OUT/ABC.TXT")));
  // The server's own record shows that the file went through a delete command on its full path.
  EXPECT_TRUE(s.operations().contains("DELE /OUT/ABC.TXT")) << s.operations().join(", ").toStdString();
}

TEST(PaySpan, RootFilesAreFetchedRemovedAndHandedOverAndTheFolderStays) {
  // The reports lie directly in the root, next to this folder, so the routine must tell files from
  // directories there.
  HouseReceiver r("ftpPAYSPAN", ServerKind::Sftp, {"archive"});
  REQUIRE_HOUSE(r);
  Server& s = *r.server;
  serve(s, "ERA1.835", "ACK0001.997");
  serve(s, "ERA2.997", "ACK0001.997");

  // This routine takes no file argument: it only receives, and it returns false even though two
  // files arrive.
  EXPECT_FALSE(r.ftp().ftpPAYSPAN(s.user(), s.password(), s.host(), work(), 0));

  EXPECT_EQ(r.ftp().FDownloadCount, 2) << r.ftp().StatusText().toStdString();
  EXPECT_EQ(entries(s.path("")), QStringList{"archive"});
  EXPECT_FALSE(QFile::exists(work() + "ERA1.835"));
  EXPECT_FALSE(QFile::exists(work() + "ERA2.997"));
  EXPECT_TRUE(indexedNames().contains("ERA2.997")) << "handed over";
  EXPECT_EQ(r.ftp().windowTitle(), QString("ftp.SSH  127.0.0.1:%1").arg(s.port()));
  // Newest step first, so "Got list." stands above the request it answers.
  EXPECT_EQ(linesAmong(r.ftp(), {"Get root file list.", "Got list."}), QStringList({"Got list.", "Get root file list."}));
}

TEST(PayerHost, RootFilesAreFetchedOverTlsAndDeletedAndNotHandedOver) {
  HouseReceiver r("ftpAETNA", ServerKind::FtpsExplicit, {"old"});
  REQUIRE_HOUSE(r);
  Server& s = *r.server;
  serve(s, "ERA1.835", "ACK0001.997");
  // The passive mode of the connection must follow this check box, which is verified after the
  // call.
  r.setup().chkPassiveFTP->setChecked(true);
  // An earlier caption is put in place to show that this routine leaves the window's title alone.
  r.ftp().setWindowTitle("FTP Transmit.SSH  earlier.host:22");

  EXPECT_FALSE(r.ftp().ftpAETNA(QString(), s.user(), s.password(), s.host(), work()));

  EXPECT_EQ(r.ftp().FDownloadCount, 1) << r.ftp().StatusText().toStdString();
  EXPECT_EQ(entries(s.path("")), QStringList{"old"});
  // The file stays in the working folder, where PaySpan's are handed over.
  EXPECT_TRUE(QFile::exists(work() + "ERA1.835"));
  EXPECT_TRUE(r.ftp().ftpConn->passive());
  EXPECT_EQ(r.ftp().ftpConn->idleTimeout(), 240);
  EXPECT_EQ(r.ftp().windowTitle(), "FTP Transmit.SSH  earlier.host:22");
  EXPECT_TRUE(messages().isEmpty()) << dialogLog().toStdString();
}

TEST(PayerHost, AListingErrorIsShownAndTheRoutineDisconnects) {
  // The server refuses to list, so the login works but the routine never learns which files are
  // there.
  HouseReceiver r("ftpAETNA", ServerKind::FtpsExplicit, {}, FtpServer::Listing::Refused);
  REQUIRE_HOUSE(r);
  Server& s = *r.server;
  serve(s, "ERA1.835", "ACK0001.997");

  EXPECT_FALSE(r.ftp().ftpAETNA(QString(), s.user(), s.password(), s.host(), work()));

  // Must stop the test on a mismatch, since the next line reads the first message and would go out
  // of range on an empty list.
  ASSERT_EQ(messages().size(), 1) << dialogLog().toStdString();
  EXPECT_TRUE(messages()[0].contains("Listing /")) << messages()[0].toStdString();
  EXPECT_EQ(r.ftp().ftpConn->state(), FtpClient::State::Disconnected);
  // After a failed listing nothing may be deleted from the server.
  EXPECT_TRUE(QFile::exists(s.path("ERA1.835")));
}

// The receive pass: a connection address that is the payer host (in any
// letter case) fetches from it first, then from the partner's server at the
// same address (here one server plays both).
TEST(PayerHost, TheReceivePassRunsItBeforeThePartnersRoutine) {
  HouseReceiver r("ftpTMHP", ServerKind::FtpsExplicit, {"dropbox", "download/batch"});
  REQUIRE_HOUSE(r);
  Server& s = *r.server;
  serve(s, "ERA1.835", "ACK0001.997");
  serve(s, "download/batch/R1.27S", "ACK0001.997");
  // Differs from the address entered below only in letter case ("localhost" and "LocalHost"),
  // which is the comparison under test.
  setSetting("AETNA Host", "localhost");
  // Points the payer host at the same server as the partner, so both routines leave their traces
  // in one list of operations.
  setSetting("AETNA Port", QString::number(s.port()));
  r.setup().edtFTPAddress->setText("LocalHost");
  receiverSettings().SubmitterID = s.user();
  receiverSettings().SubmitterPassword = s.password();

  win().frm837Claims->ReceiveOnly();

  // One file from each routine: the message adds up both fetches.
  EXPECT_EQ(messageTexts(), QStringList{"2 Reports downloaded."}) << r.ftp().StatusText().toStdString();
  // The order is the point here. Each file is deleted right after it is fetched, and the payer
  // host's file is finished before the partner's is touched.
  EXPECT_EQ(s.operations(), QStringList({"RETR /ERA1.835", "DELE /ERA1.835", "RETR /download/batch/R1.27S",
                                          "DELE /download/batch/R1.27S"}));
  EXPECT_TRUE(QFile::exists(work() + "ERA1.835")) << "the payer host's files wait for the inbox";
  EXPECT_TRUE(indexedNames().contains("R1.27S"));
}
