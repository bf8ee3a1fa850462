#pragma once
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <memory>

// Real file-transfer servers on loopback for the transfer tests, started by the
// scripts in tests/servers/ and stopped when the object goes away. Each server
// gets a free port, a fresh random password, its own folders below the test's
// temporary root, and the remote folder layout given (folders relative to the
// server's "/", e.g. {"IN", "out/ACK", "out/ERA"}).
//
//   TestServers::SftpServer sftp({"IN", "out/ACK"});
//   ASSERT_TRUE(sftp.isRunning()) << sftp.error();
//   client.setHostname(sftp.host()); client.setPort(sftp.port()); ...
//   client.putFile(file, sftp.remote("/IN"));
//   EXPECT_TRUE(QFile::exists(sftp.path("IN/CLAIMS.837")));
namespace TestServers {

// Entries that a server's listing of one folder offers beside what the folder
// really holds, as a hostile or broken server would ("../SETTINGS.INI",
// "sub/NESTED.TXT", names with control characters).
struct CraftedListing {
  QString folder;  // below the server's "/", e.g. "/out/ACK"
  QStringList names;
};

class Server {
 public:
  virtual ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  bool isRunning() const;
  QString error() const { return m_error; }  // why it did not start, with the server's output
  QString host() const { return QStringLiteral("127.0.0.1"); }
  int port() const { return m_port; }
  QString user() const { return m_user; }
  QString password() const { return m_password; }
  QString caFile() const { return m_caFile; }        // FTPS: the test CA that signed the server's certificate
  QString rootFolder() const { return m_root; }      // local folder holding the server's "/", ends with '/'
  QString path(const QString& relative) const { return m_root + relative; }  // local path below the root
  // The path a client uses for a path below the server's "/" ("/IN" -> "/IN",
  // or the root's real path where the server cannot present its own "/").
  virtual QString remote(const QString& path) const;
  QString output();                                  // what the server printed so far
  // What clients asked the servers that report it (the pyftpdlib and the
  // crafted-listing SFTP server) to fetch, store, delete or move, in order:
  // "RETR /out/A.TXT", "DELE /out/A.TXT" (SFTP: GET, PUT, DELE, RNFR).
  QStringList operations();
  void stop();

 protected:
  Server();
  bool waitForLine(const QByteArray& marker, QByteArray* line, int timeoutMs);
  void makeLayout(const QStringList& folders);
  // Writes crafted into a file for a server's --crafted option; empty when there is nothing to craft.
  QString craftedFile(const CraftedListing& crafted);
  // Starts a server script that prints "PORT <n>" once it listens.
  void startPythonServer(const QStringList& arguments, const char* passwordVariable, const QString& what);

  std::unique_ptr<QProcess> m_process;
  QByteArray m_output;
  QString m_error;
  QString m_work;
  QString m_root;
  QString m_user = QStringLiteral("clearinghouse");
  QString m_password;
  QString m_caFile;
  int m_port = 0;
};

// OpenSSH's sshd with internal-sftp and password login, ed25519 host key made
// per run. Run as root the session is chrooted into the root folder (which then
// lies below /run, as sshd demands root-owned parents), so "/IN" is ROOT/IN;
// run as another user it is not (remote() gives the real paths then).
class SftpServer : public Server {
 public:
  explicit SftpServer(const QStringList& folders = {});
  ~SftpServer() override;
  bool chrooted() const { return m_chrooted; }
  QString remote(const QString& path) const override;
  // Stops the server and starts it again on the same port with a newly made
  // host key, as a server whose key was replaced.
  bool restartWithNewHostKey();

 private:
  bool start(bool anyPort);
  bool m_chrooted = false;
};

// paramiko: an SFTP server whose listing of crafted.folder also offers
// crafted.names. The client sees the root folder as "/" whoever runs the
// tests, and paths resolve below it as on a chrooted server ("/../X" is "/X").
class CraftedSftpServer : public Server {
 public:
  explicit CraftedSftpServer(const QStringList& folders, const CraftedListing& crafted = {});
};

// pyftpdlib: plain FTP, explicit FTPS (TLS required on control and data
// connections) or implicit FTPS, with a CA and server certificate made per run.
class FtpServer : public Server {
 public:
  enum class Mode { Plain, ExplicitTls, ImplicitTls };
  // ListOnly: an older server without MLSD; Refused: the user may not list folders.
  enum class Listing { Mlsd, ListOnly, Refused };
  // Plain refuses AUTH TLS, as a server that offers no TLS. crafted: see CraftedListing.
  explicit FtpServer(Mode mode, const QStringList& folders = {}, Listing listing = Listing::Mlsd,
                     const CraftedListing& crafted = {});

 private:
  Mode m_mode;
};

// A plain HTTP server (tests/servers/http-server.py) serving the files below
// its root folder by path; put files with path(). Every request's path as sent
// is kept (requests()); setFault() makes a path answer a status or arrive cut
// off after a number of bytes.
//
//   TestServers::HttpServer http;
//   writeFile(http.path("updates5/data/ERAadjReasons.adt"), table);
//   client.setHost(http.host()); client.setPort(http.port());
class HttpServer : public Server {
 public:
  HttpServer();
  // The path as the client sends it ("/updates5//data/x.adt").
  void setStatus(const QString& path, int status);
  // The same only for requests whose Host header names host ("127.0.0.1").
  void setStatusFor(const QString& host, const QString& path, int status);
  void setCut(const QString& path, int bytes);
  void clearFaults();
  QStringList requests();  // "GET <path>" lines, in order
  QStringList hostRequests();  // "<Host header> <path>" of each request, in order

 private:
  void writeFaults();
  QString m_faultsFile;
  QStringList m_faults;  // JSON members
};

}  // namespace TestServers
