// The JOPARI, OFFICEALLY, ATA and MDONLINE routines against a real sshd on
// loopback: one inbound folder for claims and one or two outbound folders for
// reports, each looked up in the root listing before it is used.
#include "tests/transfer/RoutinesTestSupport.h"

using namespace TransferTest;

namespace {

using RoutineCall = bool (TfrmFtp::*)(const QString&, const QString&, const QString&, const QString&, const QString&,
                                      int);

// One clearinghouse: its routine, the folders its server holds (in the
// letter case of the test server, which need not be the routine's), and what
// the routine does with them.
struct House {
  const char* partner;
  RoutineCall routine;
  QString inbound;                 // the server's claim folder
  QStringList outbound;            // the server's report folders
  QString inboundMissing;          // the message when the claim folder is missing
  QString outboundMissing;         // the message when the first report folder is missing
  bool downloadsInSend;            // reports are fetched after the upload of a send too
  bool handsOverDownloads;         // fetched reports go to the inbox (else they stay in the working folder)
};

const House kJopari{"JOPARI", &TfrmFtp::ftpJopari, "upload", {"download"},
                    "The upload directory could not be found on the server.", "Download directory could not be found.",
                    true, false};
const House kOfficeAlly{"OFFICEALLY", &TfrmFtp::ftpOfficeAlly, "Inbound", {"Outbound"},
                        "The inbound directory could not be found on the server.",
                        "Outbound directory could not be found.", false, true};
const House kAta{"ATA", &TfrmFtp::ftpATA, "INBOUND", {"OUTBOUND"},
                 "The inbound directory could not be found on the server.", "Outbound directory could not be found.",
                 true, false};
const House kMdOnline{"MDONLINE", &TfrmFtp::ftpMDOnline, "inbox", {"outbox", "outboxeras"},
                      "The inbox directory could not be found on the server.", "Outbox directory could not be found.",
                      true, false};

struct Outbound : SftpReceiver {
  const House& house;
  Outbound(const House& h, const QStringList& layout) : SftpReceiver(h.partner, layout), house(h) {}
  explicit Outbound(const House& h) : Outbound(h, QStringList{h.inbound} + h.outbound) {}
  bool call(const QString& file) {
    return (ftp().*house.routine)(file, sftp.user(), sftp.password(), sftp.host(), work(), 0);
  }
};

// A send while a report waits in every outbound folder, then the dispatch's
// receive call.
void sendThenReceive(const House& h) {
  Outbound o(h);
  REQUIRE_SFTP(o);
  QStringList waiting;
  for (qsizetype i = 0; i < h.outbound.size(); ++i) {
    const QString name = QString("ACK%1.997").arg(i + 1, 4, 10, QChar('0'));
    serve(o.sftp, h.outbound[i] + "/" + name, "ACK0001.997");
    waiting << name;
  }
  const QString claim = placeClaim();
  const QByteArray sent = readFile(claim);

  EXPECT_TRUE(o.call(claim)) << o.ftp().StatusText().toStdString();

  EXPECT_EQ(readFile(o.sftp.path(h.inbound + "/000000123.837")), sent);
  EXPECT_EQ(o.ftp().windowTitle(), QString("FTP Transmit.SSH  127.0.0.1:%1").arg(o.sftp.port()));
  EXPECT_EQ(o.ftp().ftpConn->idleTimeout(), 120);
  EXPECT_TRUE(QFile::exists(claim)) << "the sent file is not handed over";
  EXPECT_TRUE(indexedNames().isEmpty());
  const int fetchedInSend = h.downloadsInSend ? int(waiting.size()) : 0;
  EXPECT_EQ(o.ftp().FDownloadCount, fetchedInSend);
  EXPECT_EQ(o.ftp().FDownloaded, fetchedInSend > 0);

  EXPECT_FALSE(o.call(QString()));

  EXPECT_EQ(o.ftp().FDownloadCount, int(waiting.size()) - fetchedInSend) << o.ftp().StatusText().toStdString();
  for (const QString& folder : h.outbound) EXPECT_TRUE(entries(o.sftp.path(folder)).isEmpty()) << folder.toStdString();
  QStringList inWork = entries(work());
  inWork.removeAll("000000123.837");
  if (h.handsOverDownloads) {
    EXPECT_TRUE(inWork.isEmpty()) << inWork.join(", ").toStdString();
    EXPECT_EQ(indexedNames(), waiting);
  } else {
    EXPECT_EQ(inWork, waiting) << "fetched reports wait in the working folder for the inbox";
    EXPECT_TRUE(indexedNames().isEmpty());
  }
  EXPECT_TRUE(messages().isEmpty()) << dialogLog().toStdString();
}

// A server without the claim folder: the send fails with the routine's
// message and nothing is uploaded; the reports still come where the routine
// fetches them in a send.
void missingInboundFolder(const House& h) {
  Outbound o(h, h.outbound + QStringList{"elsewhere"});
  REQUIRE_SFTP(o);
  serve(o.sftp, h.outbound[0] + "/ACK0001.997", "ACK0001.997");
  const QString claim = placeClaim();

  EXPECT_FALSE(o.call(claim));

  EXPECT_EQ(messageTexts(), QStringList{h.inboundMissing});
  EXPECT_TRUE(entries(o.sftp.path("elsewhere")).isEmpty());
  EXPECT_TRUE(QFile::exists(claim));
  EXPECT_EQ(o.ftp().FDownloadCount, h.downloadsInSend ? 1 : 0);
}

// A receive call to a server without the report folder.
void missingOutboundFolder(const House& h) {
  Outbound o(h, {h.inbound, "elsewhere"});
  REQUIRE_SFTP(o);
  serve(o.sftp, "elsewhere/ACK0001.997", "ACK0001.997");

  EXPECT_FALSE(o.call(QString()));

  EXPECT_EQ(messageTexts(), QStringList{h.outboundMissing});
  EXPECT_EQ(o.ftp().FDownloadCount, 0);
  EXPECT_FALSE(o.ftp().FDownloaded);
  EXPECT_TRUE(QFile::exists(o.sftp.path("elsewhere/ACK0001.997")));
  EXPECT_TRUE(entries(work()).isEmpty());
}

}  // namespace

TEST(Jopari, SendEmptiesTheDownloadFolderTooAndNothingIsHandedOver) { sendThenReceive(kJopari); }
TEST(Jopari, MissingUploadFolder) { missingInboundFolder(kJopari); }
TEST(Jopari, MissingDownloadFolder) { missingOutboundFolder(kJopari); }

TEST(OfficeAlly, SendUploadsAndTheReceiveCallFetchesAndHandsOver) { sendThenReceive(kOfficeAlly); }
TEST(OfficeAlly, MissingInboundFolder) { missingInboundFolder(kOfficeAlly); }
TEST(OfficeAlly, MissingOutboundFolderOnAReceiveCall) { missingOutboundFolder(kOfficeAlly); }

TEST(Ata, SendEmptiesTheOutboundFolderTooAndNothingIsHandedOver) { sendThenReceive(kAta); }
TEST(Ata, MissingInboundFolder) { missingInboundFolder(kAta); }
TEST(Ata, MissingOutboundFolder) { missingOutboundFolder(kAta); }

TEST(MdOnline, SendEmptiesOutboxAndOutboxErasTooAndNothingIsHandedOver) { sendThenReceive(kMdOnline); }
TEST(MdOnline, MissingInboxFolder) { missingInboundFolder(kMdOnline); }
TEST(MdOnline, MissingOutboxFolder) { missingOutboundFolder(kMdOnline); }

TEST(MdOnline, WithoutOutboxErasOnlyTheOutboxIsReadWithNoMessage) {
  Outbound o(kMdOnline, {"inbox", "outbox"});
  REQUIRE_SFTP(o);
  serve(o.sftp, "outbox/ACK0001.997", "ACK0001.997");

  o.call(QString());

  EXPECT_EQ(o.ftp().FDownloadCount, 1) << o.ftp().StatusText().toStdString();
  EXPECT_EQ(entries(work()), QStringList{"ACK0001.997"});
  EXPECT_TRUE(messages().isEmpty()) << dialogLog().toStdString();
}

TEST(Ata, SendingLinesFrameTheUploadStepWhetherOrNotTheFolderIsThere) {
  Outbound o(kAta);
  REQUIRE_SFTP(o);
  for (const bool present : {true, false}) {
    SCOPED_TRACE(present);
    if (!present) {
      ASSERT_TRUE(QDir(o.sftp.path("INBOUND")).removeRecursively());
    }
    const QString claim = placeClaim();

    EXPECT_EQ(o.call(claim), present);

    const QString log = o.ftp().StatusText();
    const qsizetype sending = log.indexOf("Sending file. /inbound/" + claim);
    const qsizetype finished = log.indexOf("Sending file finished.");
    EXPECT_GE(sending, 0) << log.toStdString();
    EXPECT_GT(finished, sending) << log.toStdString();
  }
  EXPECT_EQ(messageTexts(), QStringList{kAta.inboundMissing});
}

TEST(DoNotDownloadReports, TheOutboundRoutinesFetchAnywayAndOfficeAllySendsNothing) {
  struct Case {
    const House& house;
    QString inbound, outbound;
    bool sendGoes;
  } cases[] = {{kJopari, "upload", "download", true},
               {kAta, "INBOUND", "OUTBOUND", true},
               {kMdOnline, "inbox", "outbox", true},
               {kOfficeAlly, "INBOUND", "OUTBOUND", false}};
  // One server plays each clearinghouse in turn: it holds every folder.
  Outbound o(kJopari, {"upload", "download", "INBOUND", "OUTBOUND", "inbox", "outbox"});
  REQUIRE_SFTP(o);
  o.setup().cbNoDownload->setChecked(true);
  for (const Case& k : cases) {
    const House& h = k.house;
    SCOPED_TRACE(h.partner);
    setSetting(QString(h.partner) + " Port", QString::number(o.sftp.port()));
    const QString claim = placeClaim(QString(h.partner) + ".837");
    serve(o.sftp, k.outbound + "/" + h.partner + ".997", "ACK0001.997");
    QFile::remove(qEnvironmentVariable("SABLECREST_DIALOG_LOG"));

    EXPECT_EQ((o.ftp().*h.routine)(claim, o.sftp.user(), o.sftp.password(), o.sftp.host(), work(), 0), k.sendGoes);
    EXPECT_EQ(QFile::exists(o.sftp.path(k.inbound + "/" + h.partner + ".837")), k.sendGoes);
    EXPECT_TRUE(messages().isEmpty()) << dialogLog().toStdString();

    (o.ftp().*h.routine)(QString(), o.sftp.user(), o.sftp.password(), o.sftp.host(), work(), 0);
    EXPECT_FALSE(QFile::exists(o.sftp.path(k.outbound + "/" + h.partner + ".997"))) << "fetched despite the check box";
  }
}
