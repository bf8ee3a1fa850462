#include "platform/FtpClient.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryFile>
#include <QTimeZone>
#include <QUrl>

#include <curl/curl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <unistd.h>

#include "platform/Clock.h"
#include "platform/Folders.h"

struct FtpClient::Operation {
  QString what;                 // names the operation in messages
  bool started = false;         // passed the checks; finish() may touch the connection
  bool reportsProgress = false;
  bool upload = false;
  QFile* source = nullptr;      // upload
  QIODevice* sink = nullptr;    // download
  QByteArray collected;         // listing text
  bool dataStarted = false;     // the upload's first byte was asked for: the remote file exists now
  bool sinkFailed = false;
  QString sinkError;
  curl_slist* quote = nullptr;
  char errbuf[CURL_ERROR_SIZE] = {};

  ~Operation() {
    if (quote) curl_slist_free_all(quote);
  }
};

// libcurl calls these plain functions; they hand over to the client.
struct FtpClientCallbacks {
  static int progress(void* client, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal, curl_off_t ulNow) {
    return static_cast<FtpClient*>(client)->onProgress(dlTotal, dlNow, ulTotal, ulNow);
  }
  static int debug(CURL*, curl_infotype type, char* data, size_t size, void* client) {
    static_cast<FtpClient*>(client)->onDebug(int(type), data, size);
    return 0;
  }
  static int hostKey(CURL*, const curl_khkey*, const curl_khkey* found, curl_khmatch, void* client) {
    QByteArray blob = found->len ? QByteArray(found->key, int(found->len))
                                 : QByteArray::fromBase64(QByteArray(found->key));
    return static_cast<FtpClient*>(client)->onHostKey(blob);
  }
  static size_t write(char* data, size_t size, size_t count, void* operation) {
    auto* op = static_cast<FtpClient::Operation*>(operation);
    const qint64 bytes = qint64(size * count);
    if (!op) return 0;
    if (!op->sink) {
      op->collected.append(data, bytes);
      return size_t(bytes);
    }
    if (op->sink->write(data, bytes) != bytes) {
      op->sinkFailed = true;
      op->sinkError = op->sink->errorString();
      return 0;
    }
    return size_t(bytes);
  }
  static size_t read(char* buffer, size_t size, size_t count, void* operation) {
    auto* op = static_cast<FtpClient::Operation*>(operation);
    if (!op) return CURL_READFUNC_ABORT;
    op->dataStarted = true;
    const qint64 got = op->source->read(buffer, qint64(size * count));
    if (got < 0) {
      op->sinkFailed = true;
      op->sinkError = op->source->errorString();
      return CURL_READFUNC_ABORT;
    }
    return size_t(got);
  }
};

namespace {

CURL* handle(void* curl) { return static_cast<CURL*>(curl); }

void initCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool hasLineBreakOrNul(const QString& text) {
  return text.contains(u'\r') || text.contains(u'\n') || text.contains(QChar(0));
}

// Errors after which the connection cannot be trusted to be there any more.
bool endsConnection(int code) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_LOGIN_DENIED:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_SSH:
    case FtpClient::ErrorHostKey:
      return true;
    default:
      return false;
  }
}

int monthNumber(const QString& token) {
  static const QStringList months = {"jan", "feb", "mar", "apr", "may", "jun",
                                     "jul", "aug", "sep", "oct", "nov", "dec"};
  return int(months.indexOf(token.toLower())) + 1;  // 0 when not a month
}

// The type name at the start of an SSH public key blob ("ssh-ed25519", ...).
QString keyTypeOf(const QByteArray& blob) {
  if (blob.size() < 4) return {};
  const auto* b = reinterpret_cast<const unsigned char*>(blob.constData());
  const quint32 length = (quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | quint32(b[3]);
  if (length == 0 || length > 64 || qsizetype(length) + 4 > blob.size()) return {};
  return QString::fromLatin1(blob.mid(4, int(length)));
}

QString fingerprintOf(const QByteArray& blob) {
  QByteArray digest = QCryptographicHash::hash(blob, QCryptographicHash::Sha256).toBase64();
  while (digest.endsWith('=')) digest.chop(1);
  return QStringLiteral("SHA256:") + QString::fromLatin1(digest);
}

}  // namespace

FtpClient::FtpClient(QObject* parent) : QObject(parent) { initCurlOnce(); }

FtpClient::~FtpClient() {
  if (m_curl) curl_easy_cleanup(handle(m_curl));
}

int FtpClient::port() const {
  if (m_port > 0) return m_port;
  switch (m_protocol) {
    case Protocol::Sftp: return 22;
    case Protocol::FtpsImplicit: return 990;
    default: return 21;
  }
}

QString FtpClient::knownHostsFile() const {
  return m_knownHostsFile.isEmpty() ? Folders::userConfig() + QStringLiteral("known_hosts") : m_knownHostsFile;
}

bool FtpClient::protocolAvailable(Protocol protocol) {
  const char* wanted = protocol == Protocol::Sftp ? "sftp" : protocol == Protocol::Ftp ? "ftp" : "ftps";
  const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
  for (const char* const* p = info ? info->protocols : nullptr; p && *p; ++p)
    if (std::strcmp(*p, wanted) == 0) return true;
  return false;
}

bool FtpClient::isSafeRemoteName(const QString& name) {
  if (name.isEmpty() || name == u"." || name == u"..") return false;
  for (const QChar ch : name)
    if (ch == u'/' || ch == u'\\' || ch.category() == QChar::Other_Control) return false;
  return true;
}

bool FtpClient::isSafeRemotePath(const QString& path) {
  const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
  if (parts.isEmpty()) return false;
  for (qsizetype i = 0; i < parts.size(); ++i)
    if (!isSafeRemoteName(parts[i]) && !(i == 0 && parts[i] == u"." && !path.startsWith(u'/'))) return false;
  return true;
}

QString FtpClient::remoteFileName(const QString& remotePath) {
  return remotePath.mid(remotePath.lastIndexOf(u'/') + 1);
}

QString FtpClient::protocolName() const {
  switch (m_protocol) {
    case Protocol::Sftp: return QStringLiteral("SFTP");
    case Protocol::Ftp: return QStringLiteral("FTP");
    case Protocol::FtpsExplicit: return QStringLiteral("FTP over SSL");
    case Protocol::FtpsImplicit: return QStringLiteral("FTP over SSL (implicit)");
  }
  return {};
}

QString FtpClient::hostForUrl() const {
  return m_host.contains(u':') && !m_host.startsWith(u'[') ? u'[' + m_host + u']' : m_host;
}

QString FtpClient::where() const { return hostForUrl() + u':' + QString::number(port()); }

QString FtpClient::mask(const QString& text) const {
  if (m_password.isEmpty()) return text;
  QString masked = text;
  return masked.replace(m_password, QStringLiteral("****"));
}

void FtpClient::setState(State state) {
  if (m_state == state) return;
  m_state = state;
  emit stateChanged(state);
}

bool FtpClient::activeModeUsable() const {
  if (m_protocol == Protocol::Ftp && !m_tlsWhenOffered) return true;
  // Before 8.1.0 libcurl never starts TLS on a data connection the server
  // opened, so an active-mode FTPS transfer hangs until it times out.
  return curl_version_info(CURLVERSION_NOW)->version_num >= 0x080100;
}

QString FtpClient::url(const QString& remotePath, bool asFolder) const {
  const bool sftp = m_protocol == Protocol::Sftp;
  const QString scheme = sftp ? QStringLiteral("sftp") : m_protocol == Protocol::FtpsImplicit ? QStringLiteral("ftps")
                                                                                              : QStringLiteral("ftp");
  QStringList parts;
  for (const QString& part : remotePath.split(u'/', Qt::SkipEmptyParts))
    parts << QString::fromLatin1(QUrl::toPercentEncoding(part));
  QString path = parts.join(u'/');
  if (asFolder && !path.isEmpty()) path += u'/';
  const bool absolute = remotePath.startsWith(u'/');
  // SFTP URLs are absolute, "~" is the login folder. FTP URLs are relative to
  // the login folder; an encoded '/' makes the path absolute.
  QString prefix;
  if (sftp)
    prefix = absolute ? QStringLiteral("/") : QStringLiteral("/~/");
  else
    prefix = absolute ? QStringLiteral("/%2F") : QStringLiteral("/");
  if (!sftp && absolute && path.isEmpty()) path = QStringLiteral("/");
  return scheme + QStringLiteral("://") + where() + prefix + path;
}

QString FtpClient::sftpQuoted(const QString& path) const {
  QString escaped = path;
  escaped.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
  return u'"' + escaped + u'"';
}

void FtpClient::applyCommonOptions(Operation& op) {
  CURL* c = handle(m_curl);
  curl_easy_reset(c);  // keeps the live connection for reuse
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, op.errbuf);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_USERNAME, m_login.toUtf8().constData());
  curl_easy_setopt(c, CURLOPT_PASSWORD, m_password.toUtf8().constData());
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, long(m_connectTimeout));
  if (m_idleTimeout > 0) {
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, long(m_idleTimeout));
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(m_idleTimeout));
  }
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &FtpClientCallbacks::progress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, this);
  curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
  curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, &FtpClientCallbacks::debug);
  curl_easy_setopt(c, CURLOPT_DEBUGDATA, this);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &FtpClientCallbacks::write);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &op);
  if (m_protocol == Protocol::Sftp) {
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "sftp");
    // Password only: libcurl would otherwise offer the user's own SSH keys.
    curl_easy_setopt(c, CURLOPT_SSH_AUTH_TYPES, long(CURLSSH_AUTH_PASSWORD | CURLSSH_AUTH_KEYBOARD));
    curl_easy_setopt(c, CURLOPT_SSH_KNOWNHOSTS, QFile::encodeName(knownHostsFile()).constData());
    curl_easy_setopt(c, CURLOPT_SSH_KEYFUNCTION, &FtpClientCallbacks::hostKey);
    curl_easy_setopt(c, CURLOPT_SSH_KEYDATA, this);
  } else {
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "ftp,ftps");
    curl_easy_setopt(c, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_SINGLECWD));
    if (!m_passive && activeModeUsable()) curl_easy_setopt(c, CURLOPT_FTPPORT, "-");
    if (m_protocol != Protocol::Ftp || m_tlsWhenOffered) {
      curl_easy_setopt(c, CURLOPT_USE_SSL, long(m_protocol == Protocol::Ftp ? CURLUSESSL_TRY : CURLUSESSL_ALL));
      curl_easy_setopt(c, CURLOPT_FTPSSLAUTH, long(CURLFTPAUTH_TLS));
      curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
      curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
      if (!m_caFile.isEmpty()) curl_easy_setopt(c, CURLOPT_CAINFO, QFile::encodeName(m_caFile).constData());
    }
  }
}

bool FtpClient::begin(Operation& op) {
  if (m_busy) {
    // Refused without touching the running operation's state.
    m_lastCode = ErrorBusy;
    m_lastError = op.what + QStringLiteral(": another transfer is still running on this connection.");
    emit done(m_lastCode, m_lastError);
    return false;
  }
  op.started = true;
  m_cancel = false;
  m_disconnectAfter = false;
  m_hostKeyError.clear();
  if (m_state != State::Connected || !m_curl)
    return finish(op, ErrorNotConnected, op.what + QStringLiteral(": not connected."));
  return true;
}

bool FtpClient::checkRemotePath(const QString& path, Operation& op) {
  if (path.isEmpty() || hasLineBreakOrNul(path))
    return finish(op, ErrorBadArgument,
                  op.what + QStringLiteral(": the remote path is empty or holds a line break or NUL."));
  return true;
}

bool FtpClient::perform(Operation& op) {
  m_busy = true;
  m_op = &op;
  m_lastPosition = m_lastTotal = -1;
  CURL* c = handle(m_curl);
  const CURLcode rc = curl_easy_perform(c);
  // The operation's buffers go away with it; libcurl must not keep pointing
  // at them (closing the connection later may still report into the error
  // buffer).
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, nullptr);
  curl_easy_setopt(c, CURLOPT_QUOTE, nullptr);
  curl_easy_setopt(c, CURLOPT_POSTQUOTE, nullptr);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, nullptr);
  curl_easy_setopt(c, CURLOPT_READDATA, nullptr);
  m_op = nullptr;
  m_busy = false;
  m_lastCode = int(rc);
  return rc == CURLE_OK;
}

bool FtpClient::finish(Operation& op, int code, const QString& error) {
  m_lastCode = code;
  m_lastError = code ? mask(error) : QString();
  if (op.started && code != 0 && (endsConnection(code) || m_state == State::Connecting)) m_disconnectAfter = true;
  if (op.started && m_disconnectAfter) {
    m_disconnectAfter = false;
    closeConnection();
  }
  emit done(m_lastCode, m_lastError);
  return code == 0;
}

QString FtpClient::describeFailure(const Operation& op, int code) const {
  if (code == ErrorHostKey || (!m_hostKeyError.isEmpty() && code == CURLE_PEER_FAILED_VERIFICATION))
    return m_hostKeyError;
  if (op.sinkFailed) return op.what + QStringLiteral(": the local file could not be written or read: ") + op.sinkError;
  const QString detail = op.errbuf[0] ? QString::fromUtf8(op.errbuf).trimmed()
                                      : QString::fromUtf8(curl_easy_strerror(CURLcode(code)));
  switch (code) {
    case CURLE_ABORTED_BY_CALLBACK:
      return op.what + QStringLiteral(" was stopped: the connection was closed with Disconnect.");
    case CURLE_LOGIN_DENIED:
      return QStringLiteral("The server %1 refused the login of user \"%2\": the user name or password is wrong (%3).")
          .arg(where(), m_login, detail);
    case CURLE_COULDNT_RESOLVE_HOST:
      return QStringLiteral("The host name \"%1\" could not be found (%2).").arg(m_host, detail);
    case CURLE_COULDNT_CONNECT:
      return QStringLiteral("Could not connect to %1 (%2): %3.").arg(where(), protocolName(), detail);
    case CURLE_PEER_FAILED_VERIFICATION:
      return QStringLiteral("The certificate of %1 could not be verified, so the connection was refused: %2.")
          .arg(where(), detail);
    case CURLE_SSL_CONNECT_ERROR:
      return QStringLiteral("The secure connection to %1 could not be set up: %2.").arg(where(), detail);
    case CURLE_OPERATION_TIMEDOUT:
      return op.what + QStringLiteral(" timed out: ") + detail + u'.';
    case CURLE_REMOTE_FILE_NOT_FOUND:
      return op.what + QStringLiteral(": the remote file or folder was not found (") + detail + QStringLiteral(").");
    case CURLE_REMOTE_ACCESS_DENIED:
      return op.what + QStringLiteral(": the server refused access (") + detail + QStringLiteral(").");
    case CURLE_UPLOAD_FAILED:
      return op.what + QStringLiteral(": the server refused the file (") + detail + QStringLiteral(").");
    case CURLE_QUOTE_ERROR:
      return op.what + QStringLiteral(": the server refused the command (") + detail + QStringLiteral(").");
    default:
      return op.what + QStringLiteral(" failed: ") + detail + u'.';
  }
}

void FtpClient::closeConnection() {
  if (m_curl) {
    CURL* c = handle(m_curl);
    if (m_busy) return;  // never under a running transfer; the operation closes it when it returns
    // Closing sends QUIT on FTP; do not let a dead server hold the window.
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, 5L);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 1L);
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, nullptr);
    curl_easy_setopt(c, CURLOPT_VERBOSE, 0L);
    curl_easy_cleanup(c);
    m_curl = nullptr;
  }
  setState(State::Disconnected);
}

void FtpClient::disconnectFromServer() {
  if (m_busy) {
    m_cancel = true;
    m_disconnectAfter = true;
    emit message(QStringLiteral("Disconnecting: the running transfer is stopped."));
    return;
  }
  if (m_state != State::Disconnected || m_curl) {
    closeConnection();
    emit message(QStringLiteral("Disconnected from %1.").arg(where()));
  }
}

bool FtpClient::performFailed(Operation& op) {
  int code = m_lastCode;
  const QString text = describeFailure(op, code);
  if (code == CURLE_ABORTED_BY_CALLBACK)
    code = ErrorCancelled;
  else if (!m_hostKeyError.isEmpty())
    code = ErrorHostKey;
  else if (op.sinkFailed)
    code = ErrorLocalFile;
  return finish(op, code, text);
}

namespace {

QString joinRemote(const QString& folder, const QString& name) {
  return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

}  // namespace

bool FtpClient::connectToServer() {
  Operation op;
  op.what = QStringLiteral("Connecting to %1 (%2)").arg(where(), protocolName());
  if (m_busy) return begin(op);  // refused
  closeConnection();
  op.started = true;
  m_cancel = false;
  m_disconnectAfter = false;
  m_hostKeyError.clear();

  static const QRegularExpression hostPattern(QStringLiteral("^[A-Za-z0-9._:\\[\\]-]+$"));
  if (!hostPattern.match(m_host).hasMatch())
    return finish(op, ErrorBadArgument, QStringLiteral("The host name \"%1\" can not be used.").arg(m_host));
  if (hasLineBreakOrNul(m_login) || hasLineBreakOrNul(m_password))
    return finish(op, ErrorBadArgument, QStringLiteral("The user name or password holds a line break or NUL."));
  if (m_protocol == Protocol::Sftp) {
    // libcurl reads the known hosts before asking us about the key; give it a file.
    const QString known = knownHostsFile();
    QDir().mkpath(QFileInfo(known).absolutePath());
    if (!QFileInfo::exists(known)) {
      QFile create(known);
      if (create.open(QIODevice::WriteOnly | QIODevice::Append)) create.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
  }

  m_curl = curl_easy_init();
  if (!m_curl) return finish(op, CURLE_FAILED_INIT, op.what + QStringLiteral(": the transfer library could not start."));
  setState(State::Connecting);
  emit message(op.what + QStringLiteral(" as %1").arg(m_login));
  if (!m_passive && !activeModeUsable())
    emit message(QStringLiteral("Active mode is not available for FTP over SSL here; passive mode is used."));
  applyCommonOptions(op);
  CURL* c = handle(m_curl);
  if (m_protocol == Protocol::Sftp) {
    curl_easy_setopt(c, CURLOPT_URL, url(QStringLiteral("/"), true).toUtf8().constData());
  } else {
    curl_easy_setopt(c, CURLOPT_URL, url(QString(), true).toUtf8().constData());
    // FEAT tells whether the server offers MLSD; "*" lets a server without FEAT pass.
    op.quote = curl_slist_append(op.quote, "*FEAT");
    curl_easy_setopt(c, CURLOPT_QUOTE, op.quote);
  }
  curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
  m_featureLines.clear();
  m_collectFeatures = true;
  m_tlsInUse = m_protocol == Protocol::FtpsImplicit;
  m_awaitingAuthReply = false;
  const bool ok = perform(op);
  m_collectFeatures = false;
  const bool tls = m_protocol == Protocol::FtpsExplicit || m_protocol == Protocol::FtpsImplicit ||
                   (m_protocol == Protocol::Ftp && m_tlsWhenOffered && (m_tlsInUse || m_lastCode == CURLE_PEER_FAILED_VERIFICATION));
  if (!ok) {
    const QString text = describeFailure(op, m_lastCode);
    if (tls && m_lastCode == CURLE_PEER_FAILED_VERIFICATION) emit hostCertificate(text, false);
    emit connected(m_lastCode == CURLE_ABORTED_BY_CALLBACK ? int(ErrorCancelled)
                   : m_hostKeyError.isEmpty()             ? m_lastCode
                                                          : int(ErrorHostKey),
                   mask(text));
    return performFailed(op);
  }
  if (m_protocol == Protocol::FtpsExplicit) m_tlsInUse = true;
  if (tls) emit hostCertificate(QStringLiteral("The certificate of %1 was verified.").arg(where()), true);
  m_useMlsd = false;
  for (const QString& line : std::as_const(m_featureLines))
    if (line.trimmed().startsWith(QLatin1String("MLST"), Qt::CaseInsensitive)) m_useMlsd = true;
  setState(State::Connected);
  emit connected(0, QStringLiteral("Connected to %1.").arg(where()));
  return finish(op, 0, {});
}

bool FtpClient::listDir(const QString& remoteFolder) {
  Operation op;
  op.what = QStringLiteral("Listing %1").arg(remoteFolder);
  m_items.clear();
  if (!begin(op) || !checkRemotePath(remoteFolder, op)) return false;
  applyCommonOptions(op);
  CURL* c = handle(m_curl);
  curl_easy_setopt(c, CURLOPT_URL, url(remoteFolder, true).toUtf8().constData());
  const bool mlsd = m_protocol != Protocol::Sftp && m_useMlsd;
  if (mlsd) curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, "MLSD");
  if (m_protocol == Protocol::Sftp) emit command(QStringLiteral("LIST ") + remoteFolder);
  if (!perform(op)) return performFailed(op);
  m_items = mlsd ? parseMlsdListing(op.collected) : parseUnixListing(op.collected, Clock::now());
  return finish(op, 0, {});
}

bool FtpClient::putFile(const QString& localFile, const QString& remoteFolder) {
  const QString name = QFileInfo(localFile).fileName();
  Operation op;
  op.what = QStringLiteral("Sending %1 to %2").arg(localFile, remoteFolder);
  if (!begin(op) || !checkRemotePath(remoteFolder, op)) return false;
  if (!isSafeRemoteName(name))
    return finish(op, ErrorUnsafeName, op.what + QStringLiteral(": the file name can not be used on the server."));
  QFile file(localFile);
  if (!file.open(QIODevice::ReadOnly))
    return finish(op, ErrorLocalFile, op.what + QStringLiteral(": the file could not be opened: ") + file.errorString());
  op.upload = true;
  op.reportsProgress = true;
  op.source = &file;
  const QString remote = joinRemote(remoteFolder, name);
  applyCommonOptions(op);
  CURL* c = handle(m_curl);
  curl_easy_setopt(c, CURLOPT_URL, url(remote, false).toUtf8().constData());
  curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(c, CURLOPT_READFUNCTION, &FtpClientCallbacks::read);
  curl_easy_setopt(c, CURLOPT_READDATA, &op);
  curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(file.size()));
  if (m_protocol == Protocol::Sftp) emit command(QStringLiteral("PUT ") + remote);
  if (perform(op)) return finish(op, 0, {});

  const int failedCode = m_lastCode;
  if (op.dataStarted) {
    // The server holds a cut-off file under the real name now; a clearinghouse
    // would take it for a complete claim file.
    const bool closeAfter = m_disconnectAfter;
    m_cancel = false;
    Operation cleanup;
    cleanup.what = QStringLiteral("Removing the incomplete upload %1").arg(remote);
    cleanup.started = true;
    const QStringList commands = m_protocol == Protocol::Sftp ? QStringList{QStringLiteral("rm ") + sftpQuoted(remote)}
                                                              : QStringList{QStringLiteral("DELE ") + remote};
    if (runQuote(cleanup, commands))
      emit message(QStringLiteral("The incomplete upload %1 was removed from the server.").arg(remote));
    else
      emit message(QStringLiteral("The incomplete upload %1 could not be removed from the server: %2")
                       .arg(remote, describeFailure(cleanup, m_lastCode)));
    m_disconnectAfter = m_disconnectAfter || closeAfter;
  }
  m_lastCode = failedCode;
  return performFailed(op);
}

bool FtpClient::getFile(const QString& localFolder, const QString& remoteFile) {
  const QString name = remoteFileName(remoteFile);
  Operation op;
  op.what = QStringLiteral("Fetching %1").arg(remoteFile);
  if (!begin(op) || !checkRemotePath(remoteFile, op)) return false;
  if (!isSafeRemoteName(name))
    return finish(op, ErrorUnsafeName,
                  op.what + QStringLiteral(": the name \"%1\" can not be used as a local file name; the file was not fetched.")
                                .arg(name));
  if (!isSafeRemotePath(remoteFile))
    return finish(op, ErrorUnsafeName,
                  op.what + QStringLiteral(": a folder of the path is not a plain name (\"..\", \".\", a '\\' or a control "
                                           "character); the file was not fetched."));
  if (!QFileInfo(localFolder).isDir())
    return finish(op, ErrorLocalFile, op.what + QStringLiteral(": the local folder %1 does not exist.").arg(localFolder));
  const QString folder = Folders::withSlash(localFolder);
  const QString target = folder + name;
  // Hidden, so that nothing that picks up the folder's files takes it for a
  // finished download.
  QTemporaryFile temp(folder + u'.' + name + QStringLiteral(".XXXXXX.part"));
  if (!temp.open())
    return finish(op, ErrorLocalFile, op.what + QStringLiteral(": no file can be written in %1: %2").arg(folder, temp.errorString()));
  op.sink = &temp;
  op.reportsProgress = true;
  applyCommonOptions(op);
  CURL* c = handle(m_curl);
  curl_easy_setopt(c, CURLOPT_URL, url(remoteFile, false).toUtf8().constData());
  if (m_protocol == Protocol::Sftp) emit command(QStringLiteral("GET ") + remoteFile);
  if (!perform(op)) return performFailed(op);
  // The server's copy may be deleted right after this returns: the file must
  // be on disk before it takes the real name.
  if (!temp.flush() || ::fsync(temp.handle()) != 0)
    return finish(op, ErrorLocalFile, op.what + QStringLiteral(": %1 could not be written: %2").arg(target, temp.errorString()));
  if (std::rename(QFile::encodeName(temp.fileName()).constData(), QFile::encodeName(target).constData()) != 0)
    return finish(op, ErrorLocalFile,
                  op.what + QStringLiteral(": %1 could not be put in place: %2").arg(target, QString::fromLocal8Bit(strerror(errno))));
  temp.setAutoRemove(false);
  return finish(op, 0, {});
}

bool FtpClient::deleteFile(const QString& remoteFile) {
  Operation op;
  op.what = QStringLiteral("Deleting %1").arg(remoteFile);
  if (!begin(op) || !checkRemotePath(remoteFile, op)) return false;
  const QStringList commands = m_protocol == Protocol::Sftp ? QStringList{QStringLiteral("rm ") + sftpQuoted(remoteFile)}
                                                            : QStringList{QStringLiteral("DELE ") + remoteFile};
  return runQuote(op, commands) ? finish(op, 0, {}) : performFailed(op);
}

bool FtpClient::renameFile(const QString& remoteFrom, const QString& remoteTo) {
  Operation op;
  op.what = QStringLiteral("Renaming %1 to %2").arg(remoteFrom, remoteTo);
  if (!begin(op) || !checkRemotePath(remoteFrom, op) || !checkRemotePath(remoteTo, op)) return false;
  const QStringList commands =
      m_protocol == Protocol::Sftp
          ? QStringList{QStringLiteral("rename ") + sftpQuoted(remoteFrom) + u' ' + sftpQuoted(remoteTo)}
          : QStringList{QStringLiteral("RNFR ") + remoteFrom, QStringLiteral("RNTO ") + remoteTo};
  return runQuote(op, commands) ? finish(op, 0, {}) : performFailed(op);
}

bool FtpClient::runQuote(Operation& op, const QStringList& commands) {
  applyCommonOptions(op);
  for (const QString& command : commands) op.quote = curl_slist_append(op.quote, command.toUtf8().constData());
  CURL* c = handle(m_curl);
  // On a reused FTP connection the server's current folder is where the last
  // transfer went; after the request libcurl is back in the login folder, so
  // relative paths in the commands mean what they say.
  curl_easy_setopt(c, m_protocol == Protocol::Sftp ? CURLOPT_QUOTE : CURLOPT_POSTQUOTE, op.quote);
  curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
  curl_easy_setopt(c, CURLOPT_URL,
                   url(m_protocol == Protocol::Sftp ? QStringLiteral("/") : QString(), true).toUtf8().constData());
  if (m_protocol == Protocol::Sftp)
    for (const QString& command : commands) emit this->command(command);
  return perform(op);
}

int FtpClient::onProgress(qint64 dlTotal, qint64 dlNow, qint64 ulTotal, qint64 ulNow) {
  if (m_op && m_op->reportsProgress) {
    const qint64 position = m_op->upload ? ulNow : dlNow;
    const qint64 total = m_op->upload ? ulTotal : dlTotal;
    if (position != m_lastPosition || total != m_lastTotal) {
      m_lastPosition = position;
      m_lastTotal = total;
      emit progress(position, total);
    }
  }
  // Let the window repaint and take a click on "Disconnect"; libcurl calls
  // this many times a second, so pumping every time would only cost.
  static QElapsedTimer clock;
  if (!clock.isValid()) clock.start();
  if (!m_cancel && QCoreApplication::instance() && clock.elapsed() - m_lastEventPump >= 15) {
    m_lastEventPump = clock.elapsed();
    QCoreApplication::processEvents();
  }
  return m_cancel ? 1 : 0;
}

void FtpClient::onDebug(int type, const char* data, size_t size) {
  if (type != CURLINFO_HEADER_OUT && type != CURLINFO_HEADER_IN) return;
  const QString text = QString::fromUtf8(data, qsizetype(size));
  for (QString line : text.split(u'\n')) {
    if (line.endsWith(u'\r')) line.chop(1);
    if (line.isEmpty()) continue;
    if (type == CURLINFO_HEADER_OUT) {
      if (line.startsWith(QLatin1String("AUTH "), Qt::CaseInsensitive)) m_awaitingAuthReply = true;
      // The user's name goes first: said here, the warning comes before the password.
      if (m_protocol == Protocol::Ftp && m_tlsWhenOffered && !m_tlsInUse && line.startsWith(QLatin1String("USER "), Qt::CaseInsensitive))
        emit message(QStringLiteral("The password goes to %1 unencrypted (the server offers no TLS).").arg(m_host));
      if (line.startsWith(QLatin1String("PASS "), Qt::CaseInsensitive) || line.compare(QLatin1String("PASS"), Qt::CaseInsensitive) == 0)
        line = QStringLiteral("PASS ****");
      emit command(mask(line));
    } else {
      // "234" accepts AUTH: the control connection turns to TLS now.
      if (m_awaitingAuthReply && line.size() >= 4 && line[3] == u' ') {
        m_awaitingAuthReply = false;
        if (line.startsWith(QLatin1String("234"))) m_tlsInUse = true;
      }
      if (m_collectFeatures) m_featureLines << line;
      emit reply(mask(line));
    }
  }
}

int FtpClient::onHostKey(const QByteArray& blob) {
  const QString type = keyTypeOf(blob);
  const QString fingerprint = fingerprintOf(blob);
  const QString host = m_host.toLower();
  // OpenSSH's spelling: a bare name for port 22, "[name]:port" otherwise.
  const QString name = port() == 22 ? host : u'[' + host + QStringLiteral("]:") + QString::number(port());
  const QString file = knownHostsFile();
  if (type.isEmpty()) {
    m_hostKeyError = QStringLiteral("The server %1 offered a host key that can not be read; the connection was refused.").arg(where());
    emit hostFingerprint(fingerprint, false);
    return CURLKHSTAT_REJECT;
  }

  bool known = false;
  QFile in(file);
  if (in.open(QIODevice::ReadOnly)) {
    while (!in.atEnd()) {
      const QString line = QString::fromUtf8(in.readLine()).trimmed();
      if (line.isEmpty() || line.startsWith(u'#') || line.startsWith(u'@')) continue;
      const QStringList fields = line.split(QRegularExpression(QStringLiteral("\\s+")));
      if (fields.size() < 3) continue;
      const QStringList hosts = fields[0].toLower().split(u',');
      if (!hosts.contains(name)) continue;
      known = true;
      if (fields[1] == type && QByteArray::fromBase64(fields[2].toLatin1()) == blob) {
        emit hostFingerprint(fingerprint, true);
        return CURLKHSTAT_FINE;
      }
    }
  }
  if (known) {
    m_hostKeyError = QStringLiteral(
                         "The host key of %1 is not the one recorded at an earlier connection (offered %2 %3); "
                         "the connection was refused. If the server's key was changed on purpose, remove its line "
                         "from %4.")
                         .arg(where(), type, fingerprint, file);
    emit hostFingerprint(fingerprint, false);
    return CURLKHSTAT_REJECT;
  }
  // First connection to this host: trust the key and remember it.
  QFile out(file);
  const QByteArray record = name.toUtf8() + ' ' + type.toLatin1() + ' ' + blob.toBase64() + '\n';
  if (!out.open(QIODevice::WriteOnly | QIODevice::Append) || out.write(record) != record.size() || !out.flush()) {
    m_hostKeyError = QStringLiteral("The host key of %1 could not be recorded in %2 (%3); the connection was refused.")
                         .arg(where(), file, out.errorString());
    emit hostFingerprint(fingerprint, false);
    return CURLKHSTAT_REJECT;
  }
  emit message(QStringLiteral("First connection to %1: its host key %2 %3 is recorded.").arg(where(), type, fingerprint));
  emit hostFingerprint(fingerprint, true);
  return CURLKHSTAT_FINE;
}

namespace {

// A folder holds a name once. The SFTP transport now and then delivers a whole
// listing twice in one answer (seen under load); taken as it came, every
// report in it would be fetched, counted and deleted twice.
QList<FtpDirItem> onceEach(QList<FtpDirItem> items) {
  QSet<QString> seen;
  items.removeIf([&seen](const FtpDirItem& item) {
    if (seen.contains(item.name)) return true;
    seen.insert(item.name);
    return false;
  });
  return items;
}

}  // namespace

QList<FtpDirItem> FtpClient::parseUnixListing(const QByteArray& text, const QDateTime& now) {
  static const QRegularExpression tokenPattern(QStringLiteral("\\S+"));
  static const QRegularExpression timePattern(QStringLiteral("^(\\d{1,2}):(\\d{2})$"));
  static const QRegularExpression yearPattern(QStringLiteral("^\\d{4}$"));
  QList<FtpDirItem> items;
  for (QByteArray raw : text.split('\n')) {
    if (raw.endsWith('\r')) raw.chop(1);
    const QString line = QString::fromUtf8(raw);
    if (line.isEmpty() || !QStringLiteral("-dlbcps").contains(line[0])) continue;
    QList<QRegularExpressionMatch> tokens;
    for (auto it = tokenPattern.globalMatch(line); it.hasNext();) tokens << it.next();
    // permissions, links, owner[, group], size, month, day, time or year, name
    for (qsizetype i = 3; i + 2 < tokens.size(); ++i) {
      const int month = monthNumber(tokens[i].captured());
      bool dayOk = false, sizeOk = false;
      const int day = tokens[i + 1].captured().toInt(&dayOk);
      const qint64 size = tokens[i - 1].captured().toLongLong(&sizeOk);
      const QString when = tokens[i + 2].captured();
      const auto time = timePattern.match(when);
      if (!month || !dayOk || day < 1 || day > 31 || !sizeOk || (!time.hasMatch() && !yearPattern.match(when).hasMatch()))
        continue;
      QString name = line.mid(tokens[i + 2].capturedEnd() + 1);
      FtpDirItem item;
      item.kind = line[0] == u'd' ? FtpDirItem::Folder : line[0] == u'l' ? FtpDirItem::Link : FtpDirItem::File;
      if (item.kind == FtpDirItem::Link && name.contains(QLatin1String(" -> "))) name = name.left(name.indexOf(QLatin1String(" -> ")));
      if (name.isEmpty() || name == u"." || name == u"..") break;
      item.name = name;
      item.size = size;
      if (time.hasMatch()) {
        // Recent entries carry no year: the latest one not in the future.
        QDateTime stamp(QDate(now.date().year(), month, day), QTime(time.captured(1).toInt(), time.captured(2).toInt()));
        if (stamp > now.addDays(1)) stamp = stamp.addYears(-1);
        item.modified = stamp;
      } else {
        item.modified = QDateTime(QDate(when.toInt(), month, day), QTime(0, 0));
      }
      items << item;
      break;
    }
  }
  return onceEach(std::move(items));
}

QList<FtpDirItem> FtpClient::parseMlsdListing(const QByteArray& text) {
  QList<FtpDirItem> items;
  for (QByteArray raw : text.split('\n')) {
    if (raw.endsWith('\r')) raw.chop(1);
    const QString line = QString::fromUtf8(raw);
    const qsizetype space = line.indexOf(u' ');
    if (space <= 0) continue;
    const QString name = line.mid(space + 1);
    FtpDirItem item;
    QString type;
    for (const QString& fact : line.left(space).split(u';', Qt::SkipEmptyParts)) {
      const qsizetype eq = fact.indexOf(u'=');
      if (eq <= 0) continue;
      const QString key = fact.left(eq).toLower();
      const QString value = fact.mid(eq + 1);
      if (key == u"type")
        type = value.toLower();
      else if (key == u"size" || key == u"sizd")
        item.size = value.toLongLong();
      else if (key == u"modify") {
        QDateTime stamp = QDateTime::fromString(value.left(14), QStringLiteral("yyyyMMddHHmmss"));
        stamp.setTimeZone(QTimeZone::utc());
        item.modified = stamp;
      }
    }
    if (type == u"cdir" || type == u"pdir" || name.isEmpty() || name == u"." || name == u"..") continue;
    if (type == u"dir")
      item.kind = FtpDirItem::Folder;
    else if (type.contains(QLatin1String("link")))
      item.kind = FtpDirItem::Link;
    else
      item.kind = FtpDirItem::File;
    item.name = name;
    items << item;
  }
  return onceEach(std::move(items));
}
