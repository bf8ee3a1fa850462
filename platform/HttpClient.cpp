#include "platform/HttpClient.h"

#include <curl/curl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/Dialogs.h"

namespace {

// Window events run at most this often during a transfer.
constexpr qint64 kPumpIntervalMs = 50;

size_t collectBody(char* data, size_t size, size_t count, void* out) {
  static_cast<QByteArray*>(out)->append(data, qsizetype(size * count));
  return size * count;
}

size_t writeToFile(char* data, size_t size, size_t count, void* out) {
  const qint64 n = qint64(size * count);
  return static_cast<QFile*>(out)->write(data, n) == n ? size * count : 0;
}

QString curlText(CURLcode rc, const char* errorText) {
  return QString::fromUtf8(errorText && errorText[0] ? errorText : curl_easy_strerror(rc));
}

// What every request of the program shares: the schemes, verified
// certificates (libcurl's default, kept explicit), the environment's proxy
// (libcurl reads it when no proxy is set), no signals.
// Under a dialog script only: the loopback port a test's server listens on,
// as libcurl's "any host, any port, to the same host at this port".
const QByteArray& testConnectTo() {
  static QByteArray rule;
  rule.clear();
  if (!Dialogs::isScripted()) return rule;
  bool ok = false;
  const int port = qEnvironmentVariable("SABLECREST_TEST_HTTP_PORT").trimmed().toInt(&ok);
  if (ok && port > 0 && port < 65536) rule = ":::" + QByteArray::number(port);
  return rule;
}

struct ConnectTo {
  curl_slist* list = nullptr;
  ~ConnectTo() { curl_slist_free_all(list); }
};

void commonOptions(CURL* curl, const QByteArray& address, char* errorText, int timeoutMs, ConnectTo& connectTo,
                   bool useProxy = true) {
  curl_easy_setopt(curl, CURLOPT_URL, address.constData());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, 30000L);
  if (timeoutMs > 0) curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(timeoutMs));
  if (!useProxy) curl_easy_setopt(curl, CURLOPT_PROXY, "");  // empty: none, also over the environment's
  if (const QByteArray& rule = testConnectTo(); !rule.isEmpty()) {
    connectTo.list = curl_slist_append(nullptr, rule.constData());
    curl_easy_setopt(curl, CURLOPT_CONNECT_TO, connectTo.list);
  }
}

}  // namespace

struct HttpCallbacks {
  static int progress(void* self, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t, curl_off_t) {
    static_cast<HttpClient*>(self)->onProgress(qint64(dlNow), qint64(dlTotal));
    return 0;
  }
};

HttpClient::HttpClient(QObject* parent) : QObject(parent) {}

bool HttpClient::isWebUrl(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

bool HttpClient::available() {
  CURL* probe = curl_easy_init();
  if (!probe) return false;
  curl_easy_cleanup(probe);
  return true;
}

QUrl HttpClient::urlFor(const QString& path) const {
  QString text = QStringLiteral("http://") + m_host;
  if (m_port > 0) text += QLatin1Char(':') + QString::number(m_port);
  text += path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path;
  return QUrl(text, QUrl::StrictMode);
}

void HttpClient::onProgress(qint64 now, qint64 total) {
  emit progress(now, total);
  const qint64 t = QDateTime::currentMSecsSinceEpoch();
  if (t - m_lastPump >= kPumpIntervalMs) {
    m_lastPump = t;
    QCoreApplication::processEvents();
  }
}

HttpClient::Reply HttpClient::get(const QUrl& url) {
  Reply reply;
  m_lastStatus = 0;
  m_lastError.clear();
  if (!isWebUrl(url)) {
    reply.error = m_lastError = QStringLiteral("Not a web address: %1").arg(url.toString());
    return reply;
  }
  CURL* curl = curl_easy_init();
  if (!curl) {
    reply.error = m_lastError = QStringLiteral("The HTTP client could not be started.");
    return reply;
  }
  const QByteArray address = url.toString(QUrl::FullyEncoded).toUtf8();
  char errorText[CURL_ERROR_SIZE] = {0};
  ConnectTo connectTo;
  commonOptions(curl, address, errorText, m_timeoutMs, connectTo, m_useProxy);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collectBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &HttpCallbacks::progress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
  const CURLcode rc = curl_easy_perform(curl);
  if (rc == CURLE_OK) {
    reply.ok = true;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
    m_lastStatus = reply.status;
  } else {
    reply.error = m_lastError = QStringLiteral("%1 could not be fetched: %2").arg(url.toString(), curlText(rc, errorText));
  }
  curl_easy_cleanup(curl);
  return reply;
}

bool HttpClient::getFile(const QString& path, const QString& targetFile, const FileCheck& check) {
  m_lastStatus = 0;
  m_lastError.clear();
  const QUrl url = urlFor(path);
  const QString where = url.toString();
  if (!isWebUrl(url)) {
    m_lastError = QStringLiteral("Not a web address: %1").arg(where);
    return false;
  }
  const QFileInfo target(targetFile);
  QTemporaryFile temp(target.absolutePath() + QStringLiteral("/.sablecrest-http-XXXXXX"));
  if (!temp.open()) {
    m_lastError = QStringLiteral("%1 could not be written: %2").arg(QDir::toNativeSeparators(targetFile), temp.errorString());
    return false;
  }
  CURL* curl = curl_easy_init();
  if (!curl) {
    m_lastError = QStringLiteral("The HTTP client could not be started.");
    return false;
  }
  const QByteArray address = url.toString(QUrl::FullyEncoded).toUtf8();
  char errorText[CURL_ERROR_SIZE] = {0};
  ConnectTo connectTo;
  commonOptions(curl, address, errorText, m_timeoutMs, connectTo, m_useProxy);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeToFile);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, static_cast<QFile*>(&temp));
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &HttpCallbacks::progress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
  const CURLcode rc = curl_easy_perform(curl);
  curl_off_t announced = -1, received = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &m_lastStatus);
  curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
  curl_easy_getinfo(curl, CURLINFO_SIZE_DOWNLOAD_T, &received);
  curl_easy_cleanup(curl);

  if (rc == CURLE_PARTIAL_FILE || (rc == CURLE_OK && announced >= 0 && received != announced)) {
    m_lastError = QStringLiteral("%1 was cut off: %2 of %3 bytes arrived.").arg(where).arg(qint64(received)).arg(qint64(announced));
    return false;
  }
  if (rc != CURLE_OK) {
    m_lastError = QStringLiteral("%1 could not be fetched: %2").arg(where, curlText(rc, errorText));
    return false;
  }
  if (m_lastStatus < 200 || m_lastStatus > 299) {
    m_lastError = QStringLiteral("%1 answered %2.").arg(where).arg(m_lastStatus);
    return false;
  }
  if (!temp.flush() || ::fsync(temp.handle()) != 0) {
    m_lastError = QStringLiteral("%1 could not be written: %2").arg(QDir::toNativeSeparators(targetFile), temp.errorString());
    return false;
  }
  temp.close();
  if (check) {
    const QString fault = check(temp.fileName());
    if (!fault.isEmpty()) {
      m_lastError = QStringLiteral("The file %1 from %2 %3.").arg(target.fileName(), where, fault);
      return false;
    }
  }
  // A rename over the target replaces it in one step: the name shows the old
  // file or the whole new one, never a part.
  const QByteArray from = QFile::encodeName(temp.fileName());
  const QByteArray to = QFile::encodeName(target.absoluteFilePath());
  if (std::rename(from.constData(), to.constData()) != 0) {
    m_lastError = QStringLiteral("%1 could not be put in place: %2").arg(QDir::toNativeSeparators(targetFile), QString::fromLocal8Bit(strerror(errno)));
    return false;
  }
  temp.setAutoRemove(false);
  return true;
}

HttpClient::Reply HttpClient::postForm(const QUrl& url, const QByteArray& body, const QString& contentType, int timeoutMs) {
  Reply reply;
  if (!isWebUrl(url)) {
    reply.error = QStringLiteral("Not a web address: %1").arg(url.toString());
    return reply;
  }
  CURL* curl = curl_easy_init();
  if (!curl) {
    reply.error = QStringLiteral("The HTTP client could not be started.");
    return reply;
  }
  const QByteArray address = url.toString(QUrl::FullyEncoded).toUtf8();
  const QByteArray header = "Content-Type: " + contentType.toUtf8();
  curl_slist* headers = curl_slist_append(nullptr, header.constData());
  char errorText[CURL_ERROR_SIZE] = {0};
  ConnectTo connectTo;
  commonOptions(curl, address, errorText, timeoutMs, connectTo);
  curl_easy_setopt(curl, CURLOPT_POST, 1L);
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.constData());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collectBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
  const CURLcode rc = curl_easy_perform(curl);
  if (rc == CURLE_OK) {
    reply.ok = true;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
  } else {
    reply.error = curlText(rc, errorText);
  }
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return reply;
}
