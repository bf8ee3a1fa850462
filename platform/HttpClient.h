#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>

// The program's one HTTP client, over libcurl. Every request blocks until it
// is over; while a transfer runs, progress() is emitted and window events are
// processed now and then, so a progress window repaints.
//
// Rules it keeps for its callers:
// - Only http and https; HTTPS certificates are verified against the system's
//   authorities. The proxy is the environment's (http_proxy, no_proxy ...),
//   else none.
// - getFile() writes the body to a hidden temporary file beside the target
//   and renames it into place only when the answer is 2xx, the body is whole
//   (as long as the server announced) and the caller's check accepts the
//   file; otherwise the temporary file is deleted, the target is left as it
//   was, and lastError() names the address and the fault ("... answered 404").
//
// - Tests reach servers they start on loopback without changing the address
//   the program asks for: under a dialog script (headless runs and tests
//   only), SABLECREST_TEST_HTTP_PORT names the port every request connects
//   to, whatever port its address names.
//
//   HttpClient http;
//   http.setHost(host); http.setPort(8080);
//   if (!http.getFile("/updates5/updates5.txt", folder + "updates5.txt")) show(http.lastError());
class HttpClient : public QObject {
  Q_OBJECT
 public:
  struct Reply {
    bool ok = false;     // the server answered (any status)
    long status = 0;     // HTTP status
    QByteArray body;
    QString error;       // why it failed, when it did
  };
  // Looks at the whole downloaded file before it is placed; returns empty when
  // it is fit, else the fault ("is not a code table").
  using FileCheck = std::function<QString(const QString& tempPath)>;

  explicit HttpClient(QObject* parent = nullptr);

  void setHost(const QString& host) { m_host = host; }
  QString host() const { return m_host; }
  void setPort(int port) { m_port = port; }  // 0: the scheme's own
  int port() const { return m_port; }
  void setTimeout(int ms) { m_timeoutMs = ms; }  // whole request; 0: none
  // true (the default): the environment's proxy when it names one; false: no
  // proxy at all, whatever the environment says.
  void setUseProxy(bool use) { m_useProxy = use; }
  bool useProxy() const { return m_useProxy; }

  // The address of a path on the host and port: "http://host:port" + path, the
  // path taken as given (a doubled '/' stays).
  QUrl urlFor(const QString& path) const;

  // GET of path into targetFile (see the class comment). True when placed.
  bool getFile(const QString& path, const QString& targetFile, const FileCheck& check = {});
  // GET of a whole address into memory; ok is false only when no answer came.
  Reply get(const QUrl& url);

  long lastStatus() const { return m_lastStatus; }
  QString lastError() const { return m_lastError; }

  // One blocking form post (only http and https; certificates verified).
  static Reply postForm(const QUrl& url, const QByteArray& body, const QString& contentType, int timeoutMs = 30000);
  static bool isWebUrl(const QUrl& url);
  // Whether the HTTP library can be started on this computer.
  static bool available();

 signals:
  void progress(qint64 position, qint64 total);

 private:
  friend struct HttpCallbacks;
  void onProgress(qint64 now, qint64 total);

  QString m_host;
  int m_port = 0;
  int m_timeoutMs = 0;
  bool m_useProxy = true;
  long m_lastStatus = 0;
  QString m_lastError;
  qint64 m_lastPump = 0;
};
