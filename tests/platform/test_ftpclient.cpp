#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTimer>
#include <QTimeZone>

#include <curl/curl.h>

#include <array>

#include "platform/Folders.h"
#include "platform/FtpClient.h"
#include "tests/support/TestEnv.h"
#include "tests/support/TestServers.h"

using TestServers::FtpServer;
using TestServers::Server;
using TestServers::SftpServer;

namespace {

const QStringList kLayout = {"IN", "out/ACK", "out/ERA", "out/.hidden"};

QByteArray randomBytes(int size) {
  QByteArray data(size, '\0');
  QRandomGenerator generator(size);  // repeatable content
  for (int i = 0; i < size; ++i) data[i] = char(generator.bounded(256));
  return data;
}

QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& data) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// A new empty folder below the test's temporary root.
QString freshDir(const QString& name) {
  static int counter = 0;
  return TestEnv::makeDir(QStringLiteral("%1-%2").arg(name).arg(++counter));
}

// Every entry of a folder, hidden ones included.
QStringList entriesOf(const QString& folder) {
  return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

const FtpDirItem* findItem(const QList<FtpDirItem>& items, const QString& name) {
  for (const FtpDirItem& item : items)
    if (item.name == name) return &item;
  return nullptr;
}

// A client set up for a test server, recording every line it would put in a
// status log.
struct Session {
  FtpClient client;
  QStringList log;
  QStringList commands;
  QList<int> doneCodes;

  Session(const Server& server, FtpClient::Protocol protocol, bool passive = true) {
    client.setProtocol(protocol);
    client.setHostname(server.host());
    client.setPort(server.port());
    client.setLogin(server.user());
    client.setPassword(server.password());
    client.setPassive(passive);
    client.setCaFile(server.caFile());
    client.setIdleTimeout(20);
    QObject::connect(&client, &FtpClient::command, [this](const QString& l) { log << l; commands << l; });
    QObject::connect(&client, &FtpClient::reply, [this](const QString& l) { log << l; });
    QObject::connect(&client, &FtpClient::message, [this](const QString& l) { log << l; });
    QObject::connect(&client, &FtpClient::connected, [this](int, const QString& l) { log << l; });
    QObject::connect(&client, &FtpClient::hostFingerprint, [this](const QString& l, bool) { log << l; });
    QObject::connect(&client, &FtpClient::hostCertificate, [this](const QString& l, bool) { log << l; });
    QObject::connect(&client, &FtpClient::done, [this](int code, const QString& l) {
      doneCodes << code;
      log << QStringLiteral("done.. %1 %2").arg(code).arg(l);
    });
  }
  QString logText() const { return log.join(u'\n'); }
};

// Put, list, get, rename and delete against a running server; the same steps
// for every protocol.
void roundTrip(const Server& server, Session& s) {
  ASSERT_TRUE(s.client.connectToServer()) << s.client.lastError().toStdString();
  EXPECT_EQ(s.client.state(), FtpClient::State::Connected);

  const QString local = freshDir("outgoing") + "CLAIMS 0001.837";
  const QByteArray claim = randomBytes(300 * 1024);
  ASSERT_TRUE(writeFile(local, claim));
  qint64 lastPosition = -1, lastTotal = -1;
  QObject::connect(&s.client, &FtpClient::progress, [&](qint64 p, qint64 t) { lastPosition = p; lastTotal = t; });
  ASSERT_TRUE(s.client.putFile(local, server.remote("/IN"))) << s.client.lastError().toStdString();
  EXPECT_EQ(readAll(server.path("IN/CLAIMS 0001.837")), claim) << "the uploaded file must be byte-identical";
  EXPECT_EQ(lastPosition, claim.size());
  EXPECT_EQ(lastTotal, claim.size());

  ASSERT_TRUE(s.client.listDir(server.remote("/IN")));
  const FtpDirItem* sent = findItem(s.client.dirItems(), "CLAIMS 0001.837");
  ASSERT_NE(sent, nullptr);
  EXPECT_EQ(sent->kind, FtpDirItem::File);
  EXPECT_EQ(sent->size, claim.size());
  EXPECT_TRUE(sent->modified.isValid());

  ASSERT_TRUE(writeFile(server.path("out/ACK/999 report.txt"), "ISA*00*~\n"));
  ASSERT_TRUE(s.client.listDir(server.remote("/out/")));
  QStringList folders;
  for (const FtpDirItem& item : s.client.dirItems()) {
    EXPECT_NE(item.name, ".");
    EXPECT_NE(item.name, "..");
    if (item.isFolder()) folders << item.name;
  }
  folders.sort();
  EXPECT_EQ(folders, QStringList({".hidden", "ACK", "ERA"}));

  const QString incoming = freshDir("incoming");
  ASSERT_TRUE(s.client.getFile(incoming, server.remote("/out/ACK/999 report.txt"))) << s.client.lastError().toStdString();
  EXPECT_EQ(readAll(incoming + "999 report.txt"), QByteArray("ISA*00*~\n"));
  EXPECT_EQ(entriesOf(incoming), QStringList{"999 report.txt"}) << "no temporary file may stay behind";

  ASSERT_TRUE(s.client.renameFile(server.remote("/IN/CLAIMS 0001.837"), server.remote("/IN/CLAIMS 0001.dat")))
      << s.client.lastError().toStdString();
  EXPECT_TRUE(QFile::exists(server.path("IN/CLAIMS 0001.dat")));
  ASSERT_TRUE(s.client.deleteFile(server.remote("/out/ACK/999 report.txt"))) << s.client.lastError().toStdString();
  EXPECT_FALSE(QFile::exists(server.path("out/ACK/999 report.txt")));
  ASSERT_TRUE(s.client.listDir(server.remote("/out/ACK")));
  EXPECT_TRUE(s.client.dirItems().isEmpty());

  s.client.disconnectFromServer();
  EXPECT_EQ(s.client.state(), FtpClient::State::Disconnected);
  EXPECT_FALSE(s.client.listDir(server.remote("/IN")));
  EXPECT_EQ(s.client.lastErrorCode(), FtpClient::ErrorNotConnected);
  EXPECT_FALSE(s.logText().contains(server.password())) << s.logText().toStdString();
}

// A loopback SFTP and a plain FTP server with the layout, for the tests that
// take the same steps over both protocols.
struct BothProtocols {
  struct Case {
    const Server& server;
    FtpClient::Protocol protocol;
    const char* name;
  };
  SftpServer sftp{kLayout};
  FtpServer ftp{FtpServer::Mode::Plain, kLayout};
  std::array<Case, 2> cases() const {
    return {{{sftp, FtpClient::Protocol::Sftp, "SFTP"}, {ftp, FtpClient::Protocol::Ftp, "FTP"}}};
  }
};

}  // namespace

TEST(FtpClientNames, SafeRemoteNames) {
  struct Case {
    QString name;
    bool safe;
  } cases[] = {
      {"REPORT.999", true}, {"with blank.txt", true}, {".profile", true}, {"a..b", true},
      {"", false}, {".", false}, {"..", false}, {"../etc", false}, {"a/b", false}, {"a\\b", false},
      {"line\nbreak", false}, {"cr\rname", false}, {QString("nul") + QChar(0) + "x", false},
      {"tab\tname", false}, {"esc\x1bname", false}, {"del\x7fname", false}, {QString("c1") + QChar(0x85), false},
      {"caf\u00e9.txt", true},
  };
  for (const Case& c : cases) EXPECT_EQ(FtpClient::isSafeRemoteName(c.name), c.safe) << c.name.toStdString();
  struct PathCase {
    QString path;
    bool safe;
  } paths[] = {
      {"/out/ACK/a.txt", true}, {"out/a.txt", true}, {"./import/a.txt", true}, {"/out//a.txt", true},
      {"/out/../a.txt", false}, {"/out/./a.txt", false}, {"/./a.txt", false}, {"../a.txt", false},
      {"/out/a\\b/c.txt", false}, {"/out/tab\tdir/c.txt", false}, {"/", false}, {"", false},
  };
  for (const PathCase& c : paths) EXPECT_EQ(FtpClient::isSafeRemotePath(c.path), c.safe) << c.path.toStdString();
  EXPECT_EQ(FtpClient::remoteFileName("/out/ACK/a.txt"), "a.txt");
  EXPECT_EQ(FtpClient::remoteFileName("a.txt"), "a.txt");
}

TEST(FtpClientListing, UnixListingsOfSeveralServers) {
  const QDateTime now(QDate(2026, 3, 10), QTime(9, 0));
  const QByteArray text =
      "total 12\r\n"
      "drwxr-xr-x    2 60123    60123        4096 Dec 21 17:39 ACK\r\n"             // OpenSSH, last year
      "drwxr-xr-x    3 60123    60123        4096 Mar  9 08:00 .\r\n"
      "drwxr-xr-x    4 0        0            4096 Mar  9 08:00 ..\r\n"
      "-rw-r--r--   1 root     root         1234 Mar 09 12:05 name with  blanks.txt\r\n"  // pyftpdlib
      "-rw-r--r-- 1 owner 77 Jan  2  2024 nogroup.txt\r\n"                          // no group column
      "lrwxrwxrwx    1 u        g              11 Feb  1 10:00 latest -> out/ERA/x\r\n"
      "this line is not a listing line\r\n";
  const QList<FtpDirItem> items = FtpClient::parseUnixListing(text, now);
  ASSERT_EQ(items.size(), 4);
  EXPECT_EQ(items[0].name, "ACK");
  EXPECT_EQ(items[0].kind, FtpDirItem::Folder);
  EXPECT_EQ(items[0].modified, QDateTime(QDate(2025, 12, 21), QTime(17, 39)));
  EXPECT_EQ(items[1].name, "name with  blanks.txt");
  EXPECT_EQ(items[1].size, 1234);
  EXPECT_EQ(items[1].kind, FtpDirItem::File);
  EXPECT_EQ(items[1].modified, QDateTime(QDate(2026, 3, 9), QTime(12, 5)));
  EXPECT_EQ(items[2].name, "nogroup.txt");
  EXPECT_EQ(items[2].size, 77);
  EXPECT_EQ(items[2].modified.date(), QDate(2024, 1, 2));
  EXPECT_EQ(items[3].name, "latest");
  EXPECT_EQ(items[3].kind, FtpDirItem::Link);
}

TEST(FtpClientListing, MachineReadableListing) {
  const QByteArray text =
      "type=cdir;modify=20260101000000;perm=el; /out\r\n"
      "type=pdir;modify=20260101000000;perm=el; /\r\n"
      "modify=20261221174105;perm=eldfmMTcp;size=4096;type=dir;unique=fe00; ACK\r\n"
      "Type=File;Size=6;Modify=20261221174105.123;perm=radfwMT; r e p.txt\r\n";
  const QList<FtpDirItem> items = FtpClient::parseMlsdListing(text);
  ASSERT_EQ(items.size(), 2);
  EXPECT_EQ(items[0].name, "ACK");
  EXPECT_TRUE(items[0].isFolder());
  EXPECT_EQ(items[1].name, "r e p.txt");
  EXPECT_EQ(items[1].size, 6);
  EXPECT_EQ(items[1].kind, FtpDirItem::File);
  EXPECT_EQ(items[1].modified, QDateTime(QDate(2026, 12, 21), QTime(17, 41, 5), QTimeZone::utc()));
}

// The SFTP transport now and then hands over a whole listing twice in one
// answer; each entry must still be fetched, counted and deleted once.
TEST(FtpClientListing, AListingDeliveredTwiceNamesEachEntryOnce) {
  const QDateTime now(QDate(2026, 12, 27), QTime(9, 0));
  const QByteArray once =
      "drwxr-xr-x    2 0        0            4096 Dec 27 01:50 .\n"
      "-rw-r--r--    1 0        0               1 Dec 27 01:50 R1.TXT\n"
      "-rw-r--r--    1 0        0               2 Dec 27 01:50 R2.TXT\n"
      "drwxr-xr-x    5 0        0            4096 Dec 27 01:50 ..\n";
  QStringList names;
  for (const FtpDirItem& item : FtpClient::parseUnixListing(once + once, now)) names << item.name;
  EXPECT_EQ(names, QStringList({"R1.TXT", "R2.TXT"}));
  const QByteArray machine = "type=file;size=1; R1.TXT\r\ntype=dir; ACK\r\n";
  names.clear();
  for (const FtpDirItem& item : FtpClient::parseMlsdListing(machine + machine)) names << item.name;
  EXPECT_EQ(names, QStringList({"R1.TXT", "ACK"}));
}

TEST(FtpClientSftp, RoundTripRecordsHostKeyOnFirstUse) {
  SftpServer server(kLayout);
  ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
  Session s(server, FtpClient::Protocol::Sftp);
  roundTrip(server, s);
  const QStringList known = QString::fromUtf8(readAll(Folders::userConfig() + "known_hosts")).split(u'\n');
  const QString record = QStringLiteral("[127.0.0.1]:%1 ssh-ed25519 ").arg(server.port());
  EXPECT_EQ(known.filter(record).size(), 1) << "a known host is recorded once: " << known.join(u'\n').toStdString();
}

TEST(FtpClientSftp, ChangedHostKeyIsRefusedAndNothingIsSent) {
  SftpServer server(kLayout);
  ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
  Session s(server, FtpClient::Protocol::Sftp);
  ASSERT_TRUE(s.client.connectToServer()) << s.client.lastError().toStdString();
  s.client.disconnectFromServer();

  ASSERT_TRUE(server.restartWithNewHostKey()) << server.error().toStdString();
  QList<bool> verdicts;
  QObject::connect(&s.client, &FtpClient::hostFingerprint, [&](const QString&, bool ok) { verdicts << ok; });
  EXPECT_FALSE(s.client.connectToServer());
  EXPECT_EQ(s.client.lastErrorCode(), FtpClient::ErrorHostKey);
  EXPECT_TRUE(s.client.lastError().contains("host key")) << s.client.lastError().toStdString();
  EXPECT_EQ(s.client.state(), FtpClient::State::Disconnected);
  EXPECT_EQ(verdicts, QList<bool>{false});

  const QString local = freshDir("outgoing") + "CLAIMS.837";
  ASSERT_TRUE(writeFile(local, "ISA*"));
  EXPECT_FALSE(s.client.putFile(local, server.remote("/IN")));
  EXPECT_TRUE(entriesOf(server.path("IN")).isEmpty());
  // The recorded key is kept: refusing must not overwrite it.
  const QStringList known = QString::fromUtf8(readAll(Folders::userConfig() + "known_hosts")).split(u'\n');
  EXPECT_EQ(known.filter(QStringLiteral("[127.0.0.1]:%1 ").arg(server.port())).size(), 1);
}

TEST(FtpClientSftp, WrongPasswordFailsWithMessage) {
  SftpServer server(kLayout);
  ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
  Session s(server, FtpClient::Protocol::Sftp);
  s.client.setPassword("not the password");
  EXPECT_FALSE(s.client.connectToServer());
  EXPECT_EQ(s.client.lastErrorCode(), int(CURLE_LOGIN_DENIED));
  EXPECT_TRUE(s.client.lastError().contains("refused the login")) << s.client.lastError().toStdString();
  EXPECT_EQ(s.client.state(), FtpClient::State::Disconnected);
  EXPECT_FALSE(s.logText().contains("not the password"));
}

TEST(FtpClientSftp, DisconnectDuringDownloadLeavesNoPartialFile) {
  SftpServer server(kLayout);
  ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
  const QByteArray big = randomBytes(16 * 1024 * 1024);
  ASSERT_TRUE(writeFile(server.path("out/ERA/BIG.835"), big));
  Session s(server, FtpClient::Protocol::Sftp);
  ASSERT_TRUE(s.client.connectToServer()) << s.client.lastError().toStdString();
  // As the window's "Disconnect" does, from inside the running transfer.
  qint64 stoppedAt = -1;
  QObject::connect(&s.client, &FtpClient::progress, [&](qint64 position, qint64) {
    if (stoppedAt < 0 && position > 0 && position < big.size()) {
      stoppedAt = position;
      s.client.disconnectFromServer();
    }
  });
  const QString incoming = freshDir("incoming");
  EXPECT_FALSE(s.client.getFile(incoming, server.remote("/out/ERA/BIG.835")));
  EXPECT_GT(stoppedAt, 0);
  EXPECT_EQ(s.client.lastErrorCode(), FtpClient::ErrorCancelled) << s.client.lastError().toStdString();
  EXPECT_EQ(s.client.state(), FtpClient::State::Disconnected);
  EXPECT_TRUE(entriesOf(incoming).isEmpty()) << entriesOf(incoming).join(", ").toStdString();
  EXPECT_EQ(QFileInfo(server.path("out/ERA/BIG.835")).size(), big.size()) << "the server's file stays in place";
}

TEST(FtpClientSftp, DisconnectDuringUploadRemovesTheCutOffFile) {
  SftpServer server(kLayout);
  ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
  const QString local = freshDir("outgoing") + "BIG.837";
  ASSERT_TRUE(writeFile(local, randomBytes(16 * 1024 * 1024)));
  Session s(server, FtpClient::Protocol::Sftp);
  ASSERT_TRUE(s.client.connectToServer()) << s.client.lastError().toStdString();
  bool stopped = false;
  QObject::connect(&s.client, &FtpClient::progress, [&](qint64 position, qint64 total) {
    if (!stopped && position > 0 && position < total) {
      stopped = true;
      s.client.disconnectFromServer();
    }
  });
  EXPECT_FALSE(s.client.putFile(local, server.remote("/IN")));
  EXPECT_TRUE(stopped);
  EXPECT_EQ(s.client.lastErrorCode(), FtpClient::ErrorCancelled);
  EXPECT_EQ(s.client.state(), FtpClient::State::Disconnected);
  EXPECT_TRUE(entriesOf(server.path("IN")).isEmpty()) << entriesOf(server.path("IN")).join(", ").toStdString();
  EXPECT_TRUE(QFile::exists(local));
}

TEST(FtpClientSftp, UnsafeRemoteNamesNeverBecomeLocalPaths) {
  SftpServer server(kLayout);
  ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
  // A name that is harmless on the server but a path on Windows-minded peers.
  ASSERT_TRUE(writeFile(server.path("out/ACK/..\\..\\evil.txt"), "x"));
  Session s(server, FtpClient::Protocol::Sftp);
  ASSERT_TRUE(s.client.connectToServer()) << s.client.lastError().toStdString();
  ASSERT_TRUE(s.client.listDir(server.remote("/out/ACK")));
  QStringList names;
  for (const auto& item : s.client.dirItems()) names << item.name;
  ASSERT_EQ(s.client.dirItems().size(), 1) << names.join(" | ").toStdString();
  const QString listed = s.client.dirItems()[0].name;
  EXPECT_EQ(listed, "..\\..\\evil.txt");

  const QString incoming = freshDir("incoming");
  for (const QString& remote : {server.remote("/out/ACK/") + listed, server.remote("/out/ACK/.."), server.remote("/out/ACK/")}) {
    EXPECT_FALSE(s.client.getFile(incoming, remote)) << remote.toStdString();
    EXPECT_EQ(s.client.lastErrorCode(), FtpClient::ErrorUnsafeName) << remote.toStdString();
  }
  EXPECT_TRUE(entriesOf(incoming).isEmpty());
  EXPECT_TRUE(entriesOf(TestEnv::tempRoot()).filter("evil").isEmpty());
  EXPECT_TRUE(QFile::exists(server.path("out/ACK/..\\..\\evil.txt")));
}

// A server resolves ".." itself, so a get of "/out/../SECRET.TXT" would fetch
// a file the listing of /out never offered.
TEST(FtpClientFtp, GetRefusesRemotePathsWithAFolderPartThatIsNoPlainName) {
  FtpServer server(FtpServer::Mode::Plain, {"out/ACK"});
  ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
  ASSERT_TRUE(writeFile(server.path("SECRET.TXT"), "not offered"));
  ASSERT_TRUE(writeFile(server.path("out/ACK/R1.TXT"), "offered"));
  Session s(server, FtpClient::Protocol::Ftp);
  ASSERT_TRUE(s.client.connectToServer()) << s.client.lastError().toStdString();
  const QString incoming = freshDir("incoming");
  for (const QString& remote : {QString("/out/../SECRET.TXT"), QString("/out/ACK/../../SECRET.TXT"),
                                QString("/out/./ACK/R1.TXT"), QString("/out/AC\\K/R1.TXT"), QString("/out/A\tCK/R1.TXT")}) {
    EXPECT_FALSE(s.client.getFile(incoming, remote)) << remote.toStdString();
    EXPECT_EQ(s.client.lastErrorCode(), FtpClient::ErrorUnsafeName) << remote.toStdString();
  }
  EXPECT_TRUE(entriesOf(incoming).isEmpty());
  EXPECT_TRUE(server.operations().isEmpty()) << "nothing was asked of the server: " << server.operations().join(", ").toStdString();
  EXPECT_TRUE(s.client.getFile(incoming, "/out/ACK/R1.TXT")) << s.client.lastError().toStdString();
  EXPECT_EQ(server.operations(), QStringList{"RETR /out/ACK/R1.TXT"});
}

TEST(FtpClientFailures, FailedTransfersSayWhyAndKeepTheConnection) {
  BothProtocols both;
  ASSERT_TRUE(both.sftp.isRunning()) << both.sftp.error().toStdString();
  ASSERT_TRUE(both.ftp.isRunning()) << both.ftp.error().toStdString();
  for (const auto& c : both.cases()) {
    SCOPED_TRACE(c.name);
    Session s(c.server, c.protocol);
    ASSERT_TRUE(s.client.connectToServer()) << s.client.lastError().toStdString();

    // A download that fails leaves an earlier local file of that name alone.
    const QString incoming = freshDir("incoming");
    ASSERT_TRUE(writeFile(incoming + "GONE.TXT", "earlier copy"));
    EXPECT_FALSE(s.client.getFile(incoming, c.server.remote("/out/ACK/GONE.TXT")));
    EXPECT_TRUE(s.client.lastError().contains("GONE.TXT")) << s.client.lastError().toStdString();
    EXPECT_EQ(readAll(incoming + "GONE.TXT"), QByteArray("earlier copy"));
    EXPECT_EQ(entriesOf(incoming), QStringList{"GONE.TXT"});

    // An upload into a folder the server does not have.
    const QString local = freshDir("outgoing") + "CLAIMS.837";
    ASSERT_TRUE(writeFile(local, "ISA*"));
    EXPECT_FALSE(s.client.putFile(local, c.server.remote("/NOPE")));
    EXPECT_NE(s.client.lastErrorCode(), 0);
    EXPECT_TRUE(s.client.lastError().contains("/NOPE")) << s.client.lastError().toStdString();
    EXPECT_FALSE(s.client.deleteFile(c.server.remote("/IN/none.txt")));
    EXPECT_TRUE(s.client.lastError().contains("none.txt")) << s.client.lastError().toStdString();
    EXPECT_EQ(s.doneCodes.count(0), 1) << "each failure is reported as done with its code";

    // The connection is still there for the next step.
    EXPECT_EQ(s.client.state(), FtpClient::State::Connected);
    EXPECT_TRUE(s.client.putFile(local, c.server.remote("/IN"))) << s.client.lastError().toStdString();
  }
}

TEST(FtpClientFtp, PlainFtpRoundTripPassiveAndActive) {
  for (bool passive : {true, false}) {
    SCOPED_TRACE(passive ? "passive" : "active");
    FtpServer server(FtpServer::Mode::Plain, kLayout);
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    Session s(server, FtpClient::Protocol::Ftp, passive);
    roundTrip(server, s);
    EXPECT_TRUE(s.commands.contains("PASS ****")) << s.logText().toStdString();
    EXPECT_TRUE(s.commands.contains("MLSD")) << "the server offers MLSD, so it is used";
    EXPECT_EQ(s.commands.filter(passive ? "EPSV" : "EPRT").isEmpty(), false) << s.logText().toStdString();
  }
}

TEST(FtpClientFtp, ServerWithoutMlsdIsListedWithList) {
  FtpServer server(FtpServer::Mode::Plain, kLayout, FtpServer::Listing::ListOnly);
  ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
  Session s(server, FtpClient::Protocol::Ftp);
  roundTrip(server, s);
  EXPECT_FALSE(s.commands.contains("MLSD"));
  EXPECT_TRUE(s.commands.contains("LIST")) << s.logText().toStdString();
}

TEST(FtpClientFtp, ExplicitAndImplicitFtpsRoundTrip) {
  for (auto mode : {FtpServer::Mode::ExplicitTls, FtpServer::Mode::ImplicitTls}) {
    const bool isExplicit = mode == FtpServer::Mode::ExplicitTls;
    SCOPED_TRACE(isExplicit ? "explicit" : "implicit");
    FtpServer server(mode, kLayout);
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    Session s(server, isExplicit ? FtpClient::Protocol::FtpsExplicit : FtpClient::Protocol::FtpsImplicit);
    QList<bool> verdicts;
    QObject::connect(&s.client, &FtpClient::hostCertificate, [&](const QString&, bool ok) { verdicts << ok; });
    roundTrip(server, s);
    EXPECT_EQ(verdicts.value(0), true);
    if (isExplicit) {
      EXPECT_TRUE(s.commands.contains("AUTH TLS")) << s.logText().toStdString();
    }
  }
}

TEST(FtpClientFtp, CertificateFromUnknownAuthorityIsRefused) {
  FtpServer server(FtpServer::Mode::ExplicitTls, kLayout);
  ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
  FtpServer other(FtpServer::Mode::ImplicitTls, {});
  ASSERT_TRUE(other.isRunning()) << other.error().toStdString();
  // The system's authorities, then another test CA: neither signed the certificate.
  for (const QString& ca : {QString(), other.caFile()}) {
    SCOPED_TRACE(ca.isEmpty() ? "system authorities" : "another CA");
    Session s(server, FtpClient::Protocol::FtpsExplicit);
    s.client.setCaFile(ca);
    QList<bool> verdicts;
    QObject::connect(&s.client, &FtpClient::hostCertificate, [&](const QString&, bool ok) { verdicts << ok; });
    EXPECT_FALSE(s.client.connectToServer());
    EXPECT_EQ(s.client.lastErrorCode(), int(CURLE_PEER_FAILED_VERIFICATION)) << s.client.lastError().toStdString();
    EXPECT_TRUE(s.client.lastError().contains("certificate")) << s.client.lastError().toStdString();
    EXPECT_EQ(verdicts, QList<bool>{false});
    EXPECT_EQ(s.client.state(), FtpClient::State::Disconnected);
    EXPECT_FALSE(s.commands.contains("PASS ****")) << "no login is sent to an unverified server";
  }
}

TEST(FtpClientFtp, WrongPasswordFailsWithMessageAndIsNeverLogged) {
  FtpServer server(FtpServer::Mode::Plain, kLayout);
  ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
  Session s(server, FtpClient::Protocol::Ftp);
  s.client.setPassword("Wrong Secret 42");
  EXPECT_FALSE(s.client.connectToServer());
  EXPECT_EQ(s.client.lastErrorCode(), int(CURLE_LOGIN_DENIED));
  EXPECT_TRUE(s.client.lastError().contains("refused the login")) << s.client.lastError().toStdString();
  EXPECT_TRUE(s.commands.contains("PASS ****"));
  EXPECT_FALSE(s.logText().contains("Wrong Secret 42")) << s.logText().toStdString();
  EXPECT_FALSE(s.logText().contains("Secret")) << s.logText().toStdString();
}

TEST(FtpClientFtp, LineBreaksInRemotePathsAreRefused) {
  FtpServer server(FtpServer::Mode::Plain, kLayout);
  ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
  ASSERT_TRUE(writeFile(server.path("IN/keep.txt"), "k"));
  Session s(server, FtpClient::Protocol::Ftp);
  ASSERT_TRUE(s.client.connectToServer()) << s.client.lastError().toStdString();
  EXPECT_FALSE(s.client.deleteFile("/IN/none.txt\r\nDELE /IN/keep.txt"));
  EXPECT_EQ(s.client.lastErrorCode(), FtpClient::ErrorBadArgument);
  EXPECT_FALSE(s.client.renameFile("/IN/keep.txt", "/IN/x\nDELE /IN/keep.txt"));
  EXPECT_EQ(s.client.lastErrorCode(), FtpClient::ErrorBadArgument);
  EXPECT_FALSE(s.client.listDir(QString("/IN") + QChar(0)));
  EXPECT_TRUE(QFile::exists(server.path("IN/keep.txt")));
  EXPECT_TRUE(s.commands.filter("DELE").isEmpty());
}

TEST(FtpClientFtp, DisconnectDuringFtpDownloadLeavesNoPartialFile) {
  FtpServer server(FtpServer::Mode::Plain, kLayout);
  ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
  const QByteArray big = randomBytes(16 * 1024 * 1024);
  ASSERT_TRUE(writeFile(server.path("out/ERA/BIG.835"), big));
  Session s(server, FtpClient::Protocol::Ftp);
  ASSERT_TRUE(s.client.connectToServer()) << s.client.lastError().toStdString();
  bool stopped = false;
  QObject::connect(&s.client, &FtpClient::progress, [&](qint64 position, qint64) {
    if (!stopped && position > 0 && position < big.size()) {
      stopped = true;
      s.client.disconnectFromServer();
    }
  });
  const QString incoming = freshDir("incoming");
  EXPECT_FALSE(s.client.getFile(incoming, "/out/ERA/BIG.835"));
  EXPECT_TRUE(stopped);
  EXPECT_EQ(s.client.lastErrorCode(), FtpClient::ErrorCancelled);
  EXPECT_TRUE(entriesOf(incoming).isEmpty());
  EXPECT_EQ(QFileInfo(server.path("out/ERA/BIG.835")).size(), big.size());
}

TEST(FtpClientFtp, OperationsWhileAnotherRunsAreRefused) {
  FtpServer server(FtpServer::Mode::Plain, kLayout);
  ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
  ASSERT_TRUE(writeFile(server.path("out/ERA/BIG.835"), randomBytes(8 * 1024 * 1024)));
  ASSERT_TRUE(writeFile(server.path("IN/keep.txt"), "k"));
  Session s(server, FtpClient::Protocol::Ftp);
  ASSERT_TRUE(s.client.connectToServer()) << s.client.lastError().toStdString();
  bool tried = false, nestedResult = true;
  int nestedCode = 0;
  QObject::connect(&s.client, &FtpClient::progress, [&](qint64 position, qint64) {
    if (!tried && position > 0) {
      tried = true;
      nestedResult = s.client.deleteFile("/IN/keep.txt");
      nestedCode = s.client.lastErrorCode();
    }
  });
  const QString incoming = freshDir("incoming");
  EXPECT_TRUE(s.client.getFile(incoming, "/out/ERA/BIG.835")) << s.client.lastError().toStdString();
  EXPECT_TRUE(tried);
  EXPECT_FALSE(nestedResult);
  EXPECT_EQ(nestedCode, FtpClient::ErrorBusy);
  EXPECT_TRUE(QFile::exists(server.path("IN/keep.txt")));
  EXPECT_EQ(QFileInfo(incoming + "BIG.835").size(), 8 * 1024 * 1024);
}

TEST(FtpClientResponsiveness, SilentServerCanBeLeftWithDisconnect) {
  // Accepts connections (the kernel does, without an event loop) and never
  // says a word: the login hangs until the user disconnects.
  QTcpServer silent;
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
  for (auto protocol : {FtpClient::Protocol::Sftp, FtpClient::Protocol::Ftp}) {
    FtpClient client;
    client.setProtocol(protocol);
    client.setHostname("127.0.0.1");
    client.setPort(silent.serverPort());
    client.setLogin("user");
    client.setPassword("secret");
    bool timerRan = false;
    QTimer::singleShot(300, &client, [&] {
      timerRan = true;  // window events keep running during the blocking call
      client.disconnectFromServer();
    });
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(client.connectToServer());
    EXPECT_TRUE(timerRan);
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(client.lastErrorCode(), FtpClient::ErrorCancelled) << client.lastError().toStdString();
    EXPECT_EQ(client.state(), FtpClient::State::Disconnected);
  }
}

TEST(FtpClientPaths, RelativePathsStartAtTheLoginFolder) {
  BothProtocols both;
  ASSERT_TRUE(both.sftp.isRunning()) << both.sftp.error().toStdString();
  ASSERT_TRUE(both.ftp.isRunning()) << both.ftp.error().toStdString();
  for (const auto& c : both.cases()) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(writeFile(c.server.path("out/ACK/a.txt"), "a"));
    Session s(c.server, c.protocol);
    ASSERT_TRUE(s.client.connectToServer()) << s.client.lastError().toStdString();
    // Leave the server in another folder first.
    ASSERT_TRUE(s.client.listDir(c.server.remote("/out/ACK")));
    const QString local = freshDir("outgoing") + "REL.837";
    ASSERT_TRUE(writeFile(local, "claim"));
    ASSERT_TRUE(s.client.putFile(local, "./IN")) << s.client.lastError().toStdString();
    EXPECT_EQ(readAll(c.server.path("IN/REL.837")), QByteArray("claim"));
    ASSERT_TRUE(s.client.listDir("out/ACK"));
    ASSERT_NE(findItem(s.client.dirItems(), "a.txt"), nullptr);
    const QString incoming = freshDir("incoming");
    ASSERT_TRUE(s.client.getFile(incoming, "out/ACK/a.txt")) << s.client.lastError().toStdString();
    EXPECT_EQ(readAll(incoming + "a.txt"), QByteArray("a"));
    ASSERT_TRUE(s.client.renameFile("./IN/REL.837", "IN/REL.dat")) << s.client.lastError().toStdString();
    ASSERT_TRUE(s.client.deleteFile("out/ACK/a.txt")) << s.client.lastError().toStdString();
    EXPECT_TRUE(QFile::exists(c.server.path("IN/REL.dat")));
    EXPECT_FALSE(QFile::exists(c.server.path("out/ACK/a.txt")));
  }
}
