#pragma once
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

// One entry of a remote folder listing.
struct FtpDirItem {
  enum Kind { Folder = 0, File = 1, Link = 2 };
  QString name;          // as the server lists it; see FtpClient::isSafeRemoteName before using it locally
  qint64 size = -1;      // -1 when the listing gives none
  QDateTime modified;    // invalid when the listing gives none
  Kind kind = File;
  bool isFolder() const { return kind == Folder; }
};

// The program's FTP / SFTP / FTPS connection, over libcurl.
//
// Every operation blocks until it is over and ends with done(code, text); code
// 0 is success, and the operation's result and lastError() tell the same. While
// an operation runs, window events keep being processed (from the transfer's
// progress callback), so a status window repaints and its "Disconnect" button
// works: disconnectFromServer() called then stops the running transfer, and the
// operation returns false once it has cleaned up. An operation started while
// another one runs is refused.
//
// Safety rules the class keeps for its callers:
// - SFTP host keys are trusted on first use and recorded in the known-hosts
//   file (Folders::userConfig() + "known_hosts" unless set); a host whose key
//   differs from the recorded one is refused.
// - FTPS certificates are verified against the system's authorities, or the CA
//   file given.
// - The password goes to libcurl as an option, never into a URL, and never into
//   a log line or an error text ("PASS ****").
// - A download is written to a hidden temporary file beside the target and
//   renamed into place only when the transfer succeeded, so a failed or stopped
//   download leaves nothing under the file's name.
// - A remote file name that is not safe as a local file name (see
//   isSafeRemoteName) is never joined into a local path; getFile refuses a
//   remote path whose file part or any folder part is not a plain name, so a
//   name from a listing can never step out of the folder it was listed in.
// - Remote paths or names with a line break or NUL are refused everywhere (they
//   would split an FTP command).
class FtpClient : public QObject {
  Q_OBJECT
 public:
  enum class Protocol { Ftp = 0, Sftp = 1, FtpsExplicit = 3, FtpsImplicit = 4 };
  enum class State { Disconnected = 0, Connecting = 1, Connected = 4 };

  // done()/lastErrorCode() values: 0, a libcurl error code, or one of these.
  enum Error {
    NoError = 0,
    ErrorBusy = 1001,            // another operation of this connection is running
    ErrorNotConnected = 1002,
    ErrorBadArgument = 1003,     // a host, login, password or remote path that cannot be used
    ErrorUnsafeName = 1004,      // a remote name that must not become a local file name
    ErrorLocalFile = 1005,       // the local file or folder could not be read or written
    ErrorHostKey = 1006,         // SFTP host key refused or not recordable
    ErrorCancelled = 1007,       // stopped by disconnectFromServer()
  };

  explicit FtpClient(QObject* parent = nullptr);
  ~FtpClient() override;

  // Settings, taken by the next connectToServer().
  void setProtocol(Protocol protocol) { m_protocol = protocol; }
  Protocol protocol() const { return m_protocol; }
  void setHostname(const QString& host) { m_host = host; }
  QString hostname() const { return m_host; }
  void setPort(int port) { m_port = port; }      // 0: the protocol's usual port (21, 22, 990)
  int port() const;                              // the port a connection uses
  void setLogin(const QString& login) { m_login = login; }
  QString login() const { return m_login; }
  void setPassword(const QString& password) { m_password = password; }  // never readable again
  void setPassive(bool passive) { m_passive = passive; }  // FTP and FTPS data connections
  bool passive() const { return m_passive; }
  void setCaFile(const QString& pemFile) { m_caFile = pemFile; }  // empty: the system's authorities
  // Plain FTP only: ask the server for TLS (AUTH TLS) and use it, with its
  // certificate verified, whenever the server offers it; only a server that
  // refuses TLS is spoken to in plain, and then the status lines say that the
  // password goes unencrypted. A certificate that does not verify ends the
  // connection: there is no falling back to plain once TLS was offered.
  void setTlsWhenOffered(bool on) { m_tlsWhenOffered = on; }
  bool tlsWhenOffered() const { return m_tlsWhenOffered; }
  // Whether the connection that is up runs over TLS.
  bool tlsInUse() const { return m_tlsInUse; }
  QString caFile() const { return m_caFile; }
  void setKnownHostsFile(const QString& file) { m_knownHostsFile = file; }
  QString knownHostsFile() const;
  // A transfer during which nothing moves for this long is given up (0: never).
  void setIdleTimeout(int seconds) { m_idleTimeout = seconds; }
  int idleTimeout() const { return m_idleTimeout; }
  void setConnectTimeout(int seconds) { m_connectTimeout = seconds; }

  // Opens the connection and logs in. For plain FTP and FTPS it also learns
  // whether the server lists folders in the machine-readable form (MLSD).
  bool connectToServer();
  // Lists a remote folder; the entries are then in dirItems() ("." and ".."
  // left out). Folder paths starting with '/' are absolute, others relative to
  // the login folder.
  bool listDir(const QString& remoteFolder);
  const QList<FtpDirItem>& dirItems() const { return m_items; }
  // Stores localFile in remoteFolder under the local file's own name. An upload
  // that fails once data has begun to flow is removed from the server again, so
  // no cut-off file stays there looking complete.
  bool putFile(const QString& localFile, const QString& remoteFolder);
  // Fetches remoteFile into localFolder + its remote name, replacing a file of
  // that name only when the whole file arrived.
  bool getFile(const QString& localFolder, const QString& remoteFile);
  bool deleteFile(const QString& remoteFile);
  bool renameFile(const QString& remoteFrom, const QString& remoteTo);
  // Closes the connection. During an operation (called from a slot while the
  // transfer runs) it stops the transfer; the connection is closed as soon as
  // the operation has cleaned up.
  void disconnectFromServer();

  State state() const { return m_state; }
  bool isBusy() const { return m_busy; }
  int lastErrorCode() const { return m_lastCode; }
  QString lastError() const { return m_lastError; }

  // True when the transfer library at hand speaks the protocol.
  static bool protocolAvailable(Protocol protocol);
  // True when name is a plain name, safe as a file name in a local folder and
  // as one step of a remote path: not empty, not "." or "..", and without
  // '/', '\\' or a control character (NUL, CR, LF, TAB, ...). Dots inside a
  // name are fine.
  static bool isSafeRemoteName(const QString& name);
  // True when every part of a remote path between '/' is a plain name
  // (isSafeRemoteName); a leading "." (the login folder) is allowed.
  static bool isSafeRemotePath(const QString& path);
  // The last component of a remote path ("/out/ACK/a.txt" -> "a.txt").
  static QString remoteFileName(const QString& remotePath);
  // Listing parsers, public for their tests.
  static QList<FtpDirItem> parseUnixListing(const QByteArray& text, const QDateTime& now);
  static QList<FtpDirItem> parseMlsdListing(const QByteArray& text);

 signals:
  void stateChanged(FtpClient::State state);
  void connected(int errorCode, const QString& errorText);
  void done(int errorCode, const QString& errorText);
  void progress(qint64 position, qint64 total);
  void command(const QString& line);   // a command sent (FTP), or the operation begun (SFTP); password masked
  void reply(const QString& line);     // a reply line received (FTP)
  void message(const QString& line);   // anything else worth a status line
  void hostFingerprint(const QString& fingerprint, bool accepted);
  void hostCertificate(const QString& errorText, bool accepted);

 private:
  struct Operation;
  friend struct FtpClientCallbacks;

  bool begin(Operation& op);
  bool finish(Operation& op, int code, const QString& error);
  bool perform(Operation& op);
  bool performFailed(Operation& op);
  void applyCommonOptions(Operation& op);
  QString url(const QString& remotePath, bool asFolder) const;
  QString hostForUrl() const;
  QString where() const;
  QString protocolName() const;
  QString describeFailure(const Operation& op, int code) const;
  QString mask(const QString& text) const;
  QString sftpQuoted(const QString& path) const;
  bool checkRemotePath(const QString& path, Operation& op);
  bool runQuote(Operation& op, const QStringList& commands);
  void closeConnection();
  void setState(State state);
  bool activeModeUsable() const;

  // libcurl callbacks, forwarded here.
  int onProgress(qint64 dlTotal, qint64 dlNow, qint64 ulTotal, qint64 ulNow);
  void onDebug(int type, const char* data, size_t size);
  int onHostKey(const QByteArray& keyBlob);

  Protocol m_protocol = Protocol::Sftp;
  QString m_host;
  int m_port = 0;
  QString m_login;
  QString m_password;
  bool m_passive = true;
  bool m_tlsWhenOffered = false;
  bool m_tlsInUse = false;
  bool m_awaitingAuthReply = false;
  QString m_caFile;
  QString m_knownHostsFile;
  int m_idleTimeout = 0;
  int m_connectTimeout = 30;

  void* m_curl = nullptr;   // CURL*, alive while connected: it keeps the connection for the next operation
  State m_state = State::Disconnected;
  bool m_busy = false;
  bool m_cancel = false;
  bool m_disconnectAfter = false;
  bool m_useMlsd = false;
  bool m_collectFeatures = false;
  QStringList m_featureLines;
  Operation* m_op = nullptr;
  QList<FtpDirItem> m_items;
  int m_lastCode = 0;
  QString m_lastError;
  QString m_hostKeyError;
  qint64 m_lastPosition = -1;
  qint64 m_lastTotal = -1;
  qint64 m_lastEventPump = 0;
};
