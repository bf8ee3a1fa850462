// The NAVICURE routine against a real sshd on loopback, with the program's
// windows and the report inbox's intake.
#include "tests/transfer/RoutinesTestSupport.h"

using namespace TransferTest;

namespace {

const QStringList kLayout = {"IN", "out/ACK", "out/ERA", "out/.hidden", "out/reports"};

// A NAVICURE receiver pointed at the test server.
struct Navicure : SftpReceiver {
  explicit Navicure(const QStringList& layout = kLayout) : SftpReceiver("NAVICURE", layout) {}
  bool send(const QString& file, const QString& password = QString()) {
    return ftp().ftpNavicure(file, sftp.user(), password.isEmpty() ? sftp.password() : password, sftp.host(), work(), 0);
  }
  bool receive() { return ftp().ftpNavicure(QString(), sftp.user(), sftp.password(), sftp.host(), work(), 0); }
};

}  // namespace

TEST(Navicure, SendPutsByteIdenticalFileIntoInAndHandsItOver) {
  Navicure n;
  REQUIRE_SFTP(n);
  ASSERT_TRUE(writeFile(n.sftp.path("out/ACK/WAITING.997"), readFile(fixture("ACK0001.997"))));
  const QString claim = placeClaim();
  const QByteArray sent = readFile(claim);

  EXPECT_TRUE(n.send(claim)) << n.ftp().StatusText().toStdString();

  EXPECT_TRUE(n.ftp().FSendSucceeded);
  EXPECT_EQ(readFile(n.sftp.path("IN/000000123.837")), sent) << "the uploaded file must be byte-identical";
  EXPECT_EQ(n.ftp().windowTitle(), QString("FTP Transmit.SSH  127.0.0.1:%1").arg(n.sftp.port()));
  EXPECT_FALSE(n.ftp().isVisible());
  // A send fetches nothing: the waiting report comes with the receive call.
  EXPECT_TRUE(QFile::exists(n.sftp.path("out/ACK/WAITING.997")));
  EXPECT_EQ(n.ftp().FDownloadCount, 0);
  EXPECT_FALSE(n.ftp().FDownloaded);
  // The sent file went through the intake: out of the working folder, into the index.
  EXPECT_FALSE(QFile::exists(claim));
  EXPECT_TRUE(QFile::exists(reports() + "000000123.837"));
  EXPECT_EQ(indexedNames(), QStringList{"000000123.837"});
  EXPECT_TRUE(messages().isEmpty()) << dialogLog().toStdString();
}

TEST(Navicure, EmptyHostTakesTheDefaultHostSetting) {
  Navicure n;
  REQUIRE_SFTP(n);
  const QString claim = placeClaim();
  setSetting("NAVICURE Host", n.sftp.host());
  EXPECT_TRUE(n.ftp().ftpNavicure(claim, n.sftp.user(), n.sftp.password(), QString(), work(), 0));
  EXPECT_TRUE(QFile::exists(n.sftp.path("IN/000000123.837")));
}

TEST(Navicure, NoHostAtAllSaysWhichSettingIsMissing) {
  Receiver r("NAVICURE");
  const QString claim = placeClaim();
  EXPECT_FALSE(r.ftp().ftpNavicure(claim, "SUB01", "pw", QString(), work(), 0));
  ASSERT_EQ(messages().size(), 1);
  EXPECT_TRUE(messages()[0].contains("\"NAVICURE Host\" is not set")) << messages()[0].toStdString();
  EXPECT_TRUE(QFile::exists(claim)) << "an unsent file is not handed over";
}

TEST(Navicure, ReceiveFetchesEverySubfolderRemovesAndHandsOver) {
  Navicure n;
  REQUIRE_SFTP(n);
  ASSERT_TRUE(writeFile(n.sftp.path("out/ACK/ACK0001.997"), readFile(fixture("ACK0001.997"))));
  ASSERT_TRUE(writeFile(n.sftp.path("out/ERA/STATUS.277"), readFile(fixture("STATUS.277"))));
  // A server that tells case: the folder is reached only by its listed name.
  ASSERT_TRUE(writeFile(n.sftp.path("out/reports/ACK0002.999"), readFile(fixture("ACK0002.999"))));
  ASSERT_TRUE(writeFile(n.sftp.path("out/.hidden/SECRET.TXT"), "not for us"));
  // A file straight in out/ is no report folder.
  ASSERT_TRUE(writeFile(n.sftp.path("out/README.TXT"), "hello"));
  // A folder inside a report folder is no report.
  ASSERT_TRUE(writeFile(n.sftp.path("out/ACK/nested/INNER.TXT"), "inner"));

  EXPECT_FALSE(n.receive()) << "a receive call never sends";

  EXPECT_EQ(n.ftp().FDownloadCount, 3) << n.ftp().StatusText().toStdString();
  EXPECT_TRUE(n.ftp().FDownloaded);
  EXPECT_FALSE(QFile::exists(n.sftp.path("out/ACK/ACK0001.997")));
  EXPECT_FALSE(QFile::exists(n.sftp.path("out/ERA/STATUS.277")));
  EXPECT_FALSE(QFile::exists(n.sftp.path("out/reports/ACK0002.999")));
  EXPECT_TRUE(QFile::exists(n.sftp.path("out/.hidden/SECRET.TXT"))) << "a folder whose name begins with . is not walked";
  EXPECT_TRUE(QFile::exists(n.sftp.path("out/README.TXT")));
  EXPECT_TRUE(QFile::exists(n.sftp.path("out/ACK/nested/INNER.TXT")));
  // Each file went through the intake into the reports folder and the index.
  EXPECT_TRUE(entries(work()).isEmpty()) << entries(work()).join(", ").toStdString();
  EXPECT_EQ(indexedNames(), QStringList({"ACK0001.997", "ACK0002.999", "STATUS.277"}));
  EXPECT_TRUE(QFile::exists(reports() + "ACK0002.999"));
  EXPECT_TRUE(messages().isEmpty()) << dialogLog().toStdString();
}

TEST(Navicure, DoNotDownloadReportsFetchesNothing) {
  Navicure n;
  REQUIRE_SFTP(n);
  ASSERT_TRUE(writeFile(n.sftp.path("out/ACK/ACK0001.997"), readFile(fixture("ACK0001.997"))));
  n.setup().cbNoDownload->setChecked(true);

  n.receive();

  EXPECT_EQ(n.ftp().FDownloadCount, 0);
  EXPECT_FALSE(n.ftp().FDownloaded);
  EXPECT_TRUE(QFile::exists(n.sftp.path("out/ACK/ACK0001.997")));
  EXPECT_TRUE(entries(work()).isEmpty());
  EXPECT_EQ(n.ftp().ftpConn->state(), FtpClient::State::Disconnected) << "it connected and disconnected";
  EXPECT_TRUE(n.ftp().StatusText().contains("Connected to")) << n.ftp().StatusText().toStdString();
}

TEST(Navicure, ChangedHostKeyIsRefusedAndNothingIsUploaded) {
  Navicure n;
  REQUIRE_SFTP(n);
  ASSERT_TRUE(n.send(placeClaim("FIRST.837")));
  ASSERT_TRUE(n.sftp.restartWithNewHostKey()) << n.sftp.error().toStdString();
  const QString second = placeClaim("SECOND.837");

  EXPECT_FALSE(n.send(second));

  EXPECT_FALSE(QFile::exists(n.sftp.path("IN/SECOND.837")));
  EXPECT_TRUE(QFile::exists(second)) << "the unsent file stays in the working folder";
  ASSERT_EQ(messages().size(), 1) << dialogLog().toStdString();
  EXPECT_TRUE(messages()[0].contains("not the one recorded")) << messages()[0].toStdString();
}

TEST(Navicure, WrongPasswordFailsWithMessageAndNoPasswordIsShown) {
  Navicure n;
  REQUIRE_SFTP(n);
  const QString claim = placeClaim();
  const QString wrong = "Wr0ng-Pa55word";

  EXPECT_FALSE(n.send(claim, wrong));

  EXPECT_FALSE(n.ftp().FSendSucceeded);
  EXPECT_TRUE(entries(n.sftp.path("IN")).isEmpty());
  EXPECT_TRUE(QFile::exists(claim));
  ASSERT_EQ(messages().size(), 1) << dialogLog().toStdString();
  EXPECT_TRUE(messages()[0].contains("refused the login")) << messages()[0].toStdString();
  for (const QString& shown : {n.ftp().StatusText(), dialogLog(), n.ftp().windowTitle()}) {
    EXPECT_FALSE(shown.contains(wrong)) << shown.toStdString();
    EXPECT_FALSE(shown.contains(n.sftp.password())) << shown.toStdString();
  }
}

TEST(Navicure, NoStatusLineShowsThePassword) {
  Navicure n;
  REQUIRE_SFTP(n);
  ASSERT_TRUE(writeFile(n.sftp.path("out/ACK/ACK0001.997"), readFile(fixture("ACK0001.997"))));
  ASSERT_TRUE(n.send(placeClaim()));
  const QString afterSend = n.ftp().StatusText();
  n.receive();
  for (const QString& shown : {afterSend, n.ftp().StatusText(), dialogLog()})
    EXPECT_FALSE(shown.contains(n.sftp.password())) << shown.toStdString();
  EXPECT_TRUE(afterSend.contains("done.. 0")) << afterSend.toStdString();
}

TEST(Navicure, FailedPutIsNotASendAndTheFileIsNotHandedOver) {
  // A server without the inbound folder refuses the file.
  Navicure n({"out/ACK"});
  REQUIRE_SFTP(n);
  const QString claim = placeClaim();

  EXPECT_FALSE(n.send(claim));

  EXPECT_FALSE(n.ftp().FSendSucceeded);
  EXPECT_TRUE(QFile::exists(claim)) << "the claims dialog deletes it; the inbox must not file it as sent";
  EXPECT_TRUE(indexedNames().isEmpty());
  ASSERT_EQ(messages().size(), 1) << dialogLog().toStdString();
  EXPECT_TRUE(messages()[0].contains("000000123.837")) << messages()[0].toStdString();
}

TEST(Navicure, DisconnectDuringDownloadLeavesNoPartialFileAndTheServerCopy) {
  Navicure n;
  REQUIRE_SFTP(n);
  const QByteArray big = randomBytes(16 * 1024 * 1024);
  ASSERT_TRUE(writeFile(n.sftp.path("out/ERA/BIG.835"), big));
  bool pressed = false;
  QObject::connect(n.ftp().ftpConn, &FtpClient::progress, [&](qint64 position, qint64 total) {
    if (!pressed && position > 0 && position < total) {
      pressed = true;
      n.ftp().Button2Click();  // the question is answered Yes
    }
  });

  n.receive();

  EXPECT_TRUE(pressed);
  EXPECT_TRUE(dialogLog().contains("Disconnecting before this process is through")) << dialogLog().toStdString();
  EXPECT_TRUE(entries(work()).isEmpty()) << entries(work()).join(", ").toStdString();
  EXPECT_EQ(QFileInfo(n.sftp.path("out/ERA/BIG.835")).size(), big.size());
  EXPECT_EQ(n.ftp().FDownloadCount, 0);
  EXPECT_FALSE(n.ftp().FDownloaded);
  EXPECT_FALSE(n.ftp().isVisible());
}

TEST(Navicure, DisconnectDuringUploadIsNoSend) {
  Navicure n;
  REQUIRE_SFTP(n);
  const QString claim = work() + "BIG.837";
  ASSERT_TRUE(writeFile(claim, randomBytes(16 * 1024 * 1024)));
  bool pressed = false;
  QObject::connect(n.ftp().ftpConn, &FtpClient::progress, [&](qint64 position, qint64 total) {
    if (!pressed && position > 0 && position < total) {
      pressed = true;
      n.ftp().Button2Click();
    }
  });

  EXPECT_FALSE(n.send(claim));

  EXPECT_TRUE(pressed);
  EXPECT_TRUE(entries(n.sftp.path("IN")).isEmpty()) << "the cut-off upload is removed";
  EXPECT_TRUE(QFile::exists(claim));
  EXPECT_TRUE(indexedNames().isEmpty());
}

TEST(Navicure, AnsweringNoLetsTheTransferGoOn) {
  Navicure n;
  REQUIRE_SFTP(n);
  const QByteArray big = randomBytes(8 * 1024 * 1024);
  ASSERT_TRUE(writeFile(n.sftp.path("out/ERA/BIG.TXT"), big));
  scriptAnswers({"No"});
  bool pressed = false;
  QObject::connect(n.ftp().ftpConn, &FtpClient::progress, [&](qint64 position, qint64 total) {
    if (!pressed && position > 0 && position < total) {
      pressed = true;
      n.ftp().Button2Click();
    }
  });

  n.receive();

  EXPECT_TRUE(pressed);
  EXPECT_TRUE(dialogLog().contains("=> No")) << dialogLog().toStdString();
  EXPECT_EQ(n.ftp().FDownloadCount, 1);
  EXPECT_FALSE(QFile::exists(n.sftp.path("out/ERA/BIG.TXT")));
}

TEST(TransferWindow, DisconnectWithoutConnectionClosesAtOnce) {
  Receiver r("NAVICURE");
  r.ftp().ShowWindow();
  ASSERT_TRUE(r.ftp().isVisible());
  r.ftp().Button2Click();
  EXPECT_FALSE(r.ftp().isVisible());
  EXPECT_TRUE(messages().isEmpty()) << "no question without a connection";
}

TEST(TransferWindow, ShowingEmptiesLogProgressAndCount) {
  Receiver r("NAVICURE");
  EXPECT_EQ(r.ftp().windowTitle(), "frmFtp");
  EXPECT_TRUE(r.ftp().SetupFTP());
  r.ftp().AddStatus("old line");
  r.ftp().FDownloadCount = 5;
  r.ftp().ShowWindow();
  EXPECT_TRUE(r.ftp().StatusText().isEmpty());
  EXPECT_EQ(r.ftp().FDownloadCount, 0);
  r.ftp().AddStatus("second");
  r.ftp().AddStatusTop("first");
  r.ftp().AddStatus("<b>third</b>");
  EXPECT_EQ(r.ftp().StatusText(), "first\nsecond\n<b>third</b>") << "lines are plain text";
  r.ftp().hide();
}
