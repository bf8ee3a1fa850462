// The REALMED routine against a real sshd on loopback: everything below the
// login's home folder; test claims into TEST/CLAIMS, production claims into
// CLAIMS/INPUT; reports from ERA/OUTPUT.
#include "tests/transfer/RoutinesTestSupport.h"

using namespace TransferTest;

namespace {

// Put directly in front of folder names, so the closing slash is needed.
const QString kHome = "clearinghouse/";
// Built from kHome when the program starts. Within one source file such constants are set up in
// the order they are written, so kHome has to stay above it.
const QStringList kLayout = {kHome + "TEST/CLAIMS", kHome + "CLAIMS/INPUT", kHome + "ERA/OUTPUT"};

struct RealMed : SftpReceiver {
  explicit RealMed(const QStringList& layout = kLayout) : SftpReceiver("REALMED", layout) {
    // call() passes an empty host, so the routine has to take the server's address from this
    // setting.
    setSetting("REALMED Host", sftp.host());
  }
  bool call(const QString& file, const QString& transMode) {
    return ftp().ftpRealMed(file, sftp.user(), sftp.password(), QString(), work(), transMode, 0);
  }
};

}  // namespace

TEST(RealMed, TransmissionModeChoosesTheClaimFolder) {
  RealMed m;
  REQUIRE_SFTP(m);
  // Waits through all the sends and must still be there at the end, which shows that a send does
  // not fetch reports.
  serve(m.sftp, kHome + "ERA/OUTPUT/ACK0001.997", "ACK0001.997");
  // Anything but the exact word "Production" ends in the test folder, including the lower-case
  // spelling and an empty mode. A mistyped mode therefore cannot reach the production folder.
  struct Case {
    QString transMode, file, folder;
  } cases[] = {
      {"Test", "TEST1.837", "TEST/CLAIMS"},
      {"Production", "PROD1.837", "CLAIMS/INPUT"},
      {"production", "TEST2.837", "TEST/CLAIMS"},  // only the exact word is production
      {"", "TEST3.837", "TEST/CLAIMS"},
  };
  // All cases share one server, so the files add up: three in TEST/CLAIMS and one in CLAIMS/INPUT.
  // Each case has its own file name to keep them apart.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.transMode.toStdString());
    const QString claim = placeClaim(k.file);
    EXPECT_TRUE(m.call(claim, k.transMode)) << m.ftp().StatusText().toStdString();
    EXPECT_TRUE(QFile::exists(m.sftp.path(kHome + k.folder + "/" + k.file)));
    EXPECT_FALSE(QFile::exists(claim)) << "handed over once it was sent";
  }
  EXPECT_EQ(entries(m.sftp.path(kHome + "TEST/CLAIMS")), QStringList({"TEST1.837", "TEST2.837", "TEST3.837"}));
  EXPECT_EQ(entries(m.sftp.path(kHome + "CLAIMS/INPUT")), QStringList{"PROD1.837"});
  EXPECT_EQ(indexedNames(), QStringList({"PROD1.837", "TEST1.837", "TEST2.837", "TEST3.837"}));
  EXPECT_EQ(m.ftp().windowTitle(), QString("FTP Transmit.SSH  127.0.0.1:%1").arg(m.sftp.port()));
  EXPECT_TRUE(QFile::exists(m.sftp.path(kHome + "ERA/OUTPUT/ACK0001.997"))) << "a send downloads nothing";
  EXPECT_TRUE(messages().isEmpty()) << dialogLog().toStdString();
}

TEST(RealMed, ClaimFolderOfTheModeMissingIsNoSend) {
  // Each mode finds only the other mode's folder.
  RealMed m({kHome + "TEST/INPUT", kHome + "CLAIMS/CLAIMS"});
  REQUIRE_SFTP(m);
  for (const QString mode : {"Test", "Production"}) {
    SCOPED_TRACE(mode.toStdString());
    // Drops the message of the mode before, so that exactly one is expected each time.
    QFile::remove(qEnvironmentVariable("SABLECREST_DIALOG_LOG"));
    const QString claim = placeClaim();

    EXPECT_FALSE(m.call(claim, mode));

    EXPECT_EQ(messageTexts(), QStringList{"The inbound claims directory could not be found."});
    // The transfer phase must be back at, or still on, zero when no upload took place.
    EXPECT_EQ(m.ftp().FTransferPhase, 0);
    EXPECT_TRUE(QFile::exists(claim)) << "an unsent file is not handed over";
  }
  EXPECT_TRUE(entries(m.sftp.path(kHome + "TEST/INPUT")).isEmpty());
  EXPECT_TRUE(entries(m.sftp.path(kHome + "CLAIMS/CLAIMS")).isEmpty());
  EXPECT_TRUE(indexedNames().isEmpty());
}

TEST(RealMed, ReceiveReadsTheOutputFolderWhateverDoNotDownloadSays) {
  // The server lists the folder in lower case: its listed name is the path.
  RealMed m({kHome + "TEST/CLAIMS", kHome + "ERA/output", kHome + "ERA/OTHER"});
  REQUIRE_SFTP(m);
  serve(m.sftp, kHome + "ERA/output/ACK0001.997", "ACK0001.997");
  serve(m.sftp, kHome + "ERA/output/STATUS.277", "STATUS.277");
  // A report in a neighbouring folder, which must be neither fetched nor counted: three files wait
  // below ERA, two are expected.
  serve(m.sftp, kHome + "ERA/OTHER/ACK0002.999", "ACK0002.999");
  m.setup().cbNoDownload->setChecked(true);

  EXPECT_FALSE(m.call(QString(), "Test"));

  EXPECT_EQ(m.ftp().FDownloadCount, 2) << m.ftp().StatusText().toStdString();
  EXPECT_TRUE(m.ftp().FDownloaded);
  EXPECT_TRUE(entries(m.sftp.path(kHome + "ERA/output")).isEmpty());
  EXPECT_TRUE(QFile::exists(m.sftp.path(kHome + "ERA/OTHER/ACK0002.999")));
  EXPECT_EQ(indexedNames(), QStringList({"ACK0001.997", "STATUS.277"}));
  const QString log = m.ftp().StatusText();
  EXPECT_TRUE(log.contains("Downloading files.")) << log.toStdString();
  // The path carries "output" as the server lists it, in lower case. On a server that
  // distinguishes letter case, a fixed "OUTPUT" would not find the file.
  EXPECT_TRUE(log.contains("Downloading /clearinghouse/ERA/output/ACK0001.997")) << log.toStdString();
  EXPECT_TRUE(log.contains("Downloading /clearinghouse/ERA/output/STATUS.277")) << log.toStdString();
  EXPECT_FALSE(log.contains("ERA Folder appears empty."));
  EXPECT_TRUE(messages().isEmpty()) << dialogLog().toStdString();
}

TEST(RealMed, EmptyEraFolderIsSaidInTheStatusLog) {
  // ERA exists but has no folder inside, so the lookup of the output folder ends one level too
  // early.
  RealMed m({kHome + "TEST/CLAIMS", kHome + "ERA"});
  REQUIRE_SFTP(m);

  EXPECT_FALSE(m.call(QString(), "Production"));

  EXPECT_EQ(m.ftp().FDownloadCount, 0);
  EXPECT_FALSE(m.ftp().FDownloaded);
  EXPECT_TRUE(m.ftp().StatusText().contains("ERA Folder appears empty.")) << m.ftp().StatusText().toStdString();
  // An empty ERA folder is noted in the status log only; it must not bring up a dialog.
  EXPECT_TRUE(messages().isEmpty()) << dialogLog().toStdString();
}
