// The WCEDI routine against a real sshd on loopback: claims by type into
// /837P/IN or /837I/IN, attachments into /Attachments and /Attachments/IN,
// reports from /837P/Out/ and /837I/Out/.
#include "tests/transfer/RoutinesTestSupport.h"

using namespace TransferTest;

namespace {

// The full set of remote folders. Tests that need the server to refuse an upload pass a shorter
// list instead.
const QStringList kLayout = {"837P/IN", "837P/Out", "837I/IN", "837I/Out", "Attachments/IN"};

// The server's host reaches the routine through the "WCEDI Host" setting, which is why call() does
// not pass it on.
struct Wcedi : SftpReceiver {
  explicit Wcedi(const QStringList& layout = kLayout) : SftpReceiver("WCEDI", layout) {
    setSetting("WCEDI Host", sftp.host());
  }
  // An empty file makes the call a receive. Attachments are left out by default, so a test has to
  // name a folder to have any sent.
  bool call(const QString& file, const QString& claimType, const QString& attachments = QString()) {
    return ftp().ftpWCEDI(file, sftp.user(), sftp.password(), QString(), claimType, work(), attachments, 0);
  }
};

// An attachments folder as the program setup names it, holding these files.
QString attachmentsWith(const QStringList& names) {
  const QString folder = TestEnv::makeDir("attachments");
  // Each file contains its own name, which lets a test tell a fresh upload from an older copy.
  for (const QString& name : names) EXPECT_TRUE(writeFile(folder + name, "attachment " + name.toUtf8()));
  return folder;
}

}  // namespace

TEST(Wcedi, ClaimsGoIntoTheirTypesInboundFolder) {
  Wcedi w;
  REQUIRE_SFTP(w);
  serve(w.sftp, "837P/Out/ACK0001.997", "ACK0001.997");
  const QString professional = placeClaim("PROF.837");
  EXPECT_TRUE(w.call(professional, "P")) << w.ftp().StatusText().toStdString();
  const QString institutional = placeClaim("INST.837");
  EXPECT_TRUE(w.call(institutional, "I")) << w.ftp().StatusText().toStdString();

  EXPECT_EQ(entries(w.sftp.path("837P/IN")), QStringList{"PROF.837"});
  EXPECT_EQ(entries(w.sftp.path("837I/IN")), QStringList{"INST.837"});
  EXPECT_EQ(w.ftp().windowTitle(), QString("FTP Transmit.SSH  127.0.0.1:%1").arg(w.sftp.port()));
  EXPECT_EQ(indexedNames(), QStringList({"INST.837", "PROF.837"}));
  EXPECT_TRUE(QFile::exists(w.sftp.path("837P/Out/ACK0001.997"))) << "a send downloads nothing";
  EXPECT_TRUE(messages().isEmpty()) << dialogLog().toStdString();
}

// Archives go to /Attachments and other files to /Attachments/IN. The ending is compared without
// letter case, as notes.zip shows next to BATCH.ZIP.
TEST(Wcedi, AttachmentsGoToTheirTwoFoldersAndMoveIntoUploaded) {
  Wcedi w({"837P/IN", "Attachments/IN"});
  REQUIRE_SFTP(w);
  const QString folder = attachmentsWith({"SCAN1.PDF", "BATCH.ZIP", "notes.zip"});
  // An earlier copy of the same name is replaced.
  ASSERT_TRUE(writeFile(folder + "uploaded/SCAN1.PDF", "older copy"));
  // A subfolder is not an attachment, so it must neither be sent nor moved.
  TestEnv::makeDir("attachments/sub");

  // The setting names the folder without its trailing separator.
  EXPECT_TRUE(w.call(placeClaim(), "P", folder.chopped(1))) << w.ftp().StatusText().toStdString();

  EXPECT_EQ(entries(w.sftp.path("837P/IN")), QStringList{"000000123.837"});
  EXPECT_EQ(entries(w.sftp.path("Attachments/IN")), QStringList{"SCAN1.PDF"});
  // IN is listed as well because it is itself a folder inside /Attachments.
  EXPECT_EQ(entries(w.sftp.path("Attachments")), QStringList({"BATCH.ZIP", "IN", "notes.zip"}));
  EXPECT_EQ(readFile(w.sftp.path("Attachments/IN/SCAN1.PDF")), "attachment SCAN1.PDF");
  EXPECT_EQ(entries(folder), QStringList({"sub", "uploaded"}));
  EXPECT_EQ(entries(folder + "uploaded"), QStringList({"BATCH.ZIP", "SCAN1.PDF", "notes.zip"}));
  // The new content proves that the move overwrote the file already in uploaded instead of
  // stopping at it.
  EXPECT_EQ(readFile(folder + "uploaded/SCAN1.PDF"), "attachment SCAN1.PDF");
  EXPECT_TRUE(messages().isEmpty()) << dialogLog().toStdString();
}

// One refused attachment must not hold up the next: SCAN1.PDF stays in place with a message naming
// it, while BATCH.ZIP is sent and moved.
TEST(Wcedi, AttachmentTheServerRefusesStaysAndTheClaimStillCounts) {
  // No /Attachments/IN: only the archive has somewhere to go.
  Wcedi w({"837P/IN", "Attachments"});
  REQUIRE_SFTP(w);
  const QString folder = attachmentsWith({"SCAN1.PDF", "BATCH.ZIP"});

  EXPECT_TRUE(w.call(placeClaim(), "P", folder)) << "the claim file's upload decides the result";

  EXPECT_TRUE(w.ftp().FSendSucceeded);
  EXPECT_EQ(entries(w.sftp.path("Attachments")), QStringList{"BATCH.ZIP"});
  EXPECT_EQ(entries(folder), QStringList({"SCAN1.PDF", "uploaded"}));
  EXPECT_EQ(entries(folder + "uploaded"), QStringList{"BATCH.ZIP"});
  ASSERT_EQ(messageTexts().size(), 1) << dialogLog().toStdString();
  EXPECT_TRUE(messageTexts()[0].startsWith("The attachment SCAN1.PDF was not sent")) << messageTexts()[0].toStdString();
  EXPECT_EQ(indexedNames(), QStringList{"000000123.837"});
}

TEST(Wcedi, AttachmentsWaitWhenTheClaimFileWasNotSent) {
  // No /837P/IN: the claim file is refused.
  Wcedi w({"837I/IN", "Attachments/IN"});
  REQUIRE_SFTP(w);
  const QString folder = attachmentsWith({"SCAN1.PDF"});
  const QString claim = placeClaim();

  EXPECT_FALSE(w.call(claim, "P", folder));

  EXPECT_TRUE(entries(w.sftp.path("Attachments/IN")).isEmpty());
  EXPECT_EQ(entries(folder), QStringList{"SCAN1.PDF"});
  EXPECT_TRUE(QFile::exists(claim));
  EXPECT_TRUE(indexedNames().isEmpty());
  // A single message for the claim shows that the attachments were not tried.
  EXPECT_EQ(messages().size(), 1) << dialogLog().toStdString();
}

// A folder setting that leads nowhere counts as having no attachments: the claim goes out, no
// message appears and the folder is not created.
TEST(Wcedi, MissingAttachmentsFolderSendsOnlyTheClaim) {
  Wcedi w;
  REQUIRE_SFTP(w);

  EXPECT_TRUE(w.call(placeClaim(), "P", TestEnv::tempRoot() + "/no-such-folder"));

  EXPECT_EQ(entries(w.sftp.path("837P/IN")), QStringList{"000000123.837"});
  EXPECT_TRUE(entries(w.sftp.path("Attachments/IN")).isEmpty());
  EXPECT_FALSE(QFileInfo::exists(TestEnv::tempRoot() + "/no-such-folder"));
  EXPECT_TRUE(messages().isEmpty()) << dialogLog().toStdString();
}

// The same window receives twice, first with downloads switched off and then on, so the setting
// has to be read at each call.
TEST(Wcedi, ReceiveEmptiesBothOutFoldersAndHonoursDoNotDownload) {
  Wcedi w;
  REQUIRE_SFTP(w);
  serve(w.sftp, "837P/Out/ACK0001.997", "ACK0001.997");
  serve(w.sftp, "837I/Out/ACK0002.999", "ACK0002.999");

  w.setup().cbNoDownload->setChecked(true);
  EXPECT_FALSE(w.call(QString(), QString()));
  EXPECT_EQ(w.ftp().FDownloadCount, 0);
  EXPECT_TRUE(QFile::exists(w.sftp.path("837P/Out/ACK0001.997")));

  w.setup().cbNoDownload->setChecked(false);
  EXPECT_FALSE(w.call(QString(), QString()));
  // One file from each Out folder. The result of the call is false in both runs, so only the
  // counter tells them apart.
  EXPECT_EQ(w.ftp().FDownloadCount, 2) << w.ftp().StatusText().toStdString();
  EXPECT_TRUE(w.ftp().FDownloaded);
  EXPECT_TRUE(entries(w.sftp.path("837P/Out")).isEmpty());
  EXPECT_TRUE(entries(w.sftp.path("837I/Out")).isEmpty());
  EXPECT_EQ(indexedNames(), QStringList({"ACK0001.997", "ACK0002.999"}));
  // The downloaded files must have been handed on, leaving nothing behind in the work folder.
  EXPECT_TRUE(entries(work()).isEmpty());
}
