#include "tests/support/TestServers.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTcpServer>

#include <csignal>
#include <cstdlib>
#include <sys/types.h>
#include <unistd.h>

#include "tests/support/TestEnv.h"

namespace TestServers {
namespace {

int freeLoopbackPort() {
  QTcpServer probe;
  if (!probe.listen(QHostAddress::LocalHost, 0)) return 0;
  return probe.serverPort();
}

QString uniqueWorkFolder(const QString& kind) {
  static int counter = 0;
  return TestEnv::makeDir(QStringLiteral("servers/%1-%2").arg(kind).arg(++counter));
}

QString randomPassword() {
  // A blank and punctuation in it, as real passwords have.
  return QStringLiteral("pw %1!#").arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
}

// The server and anything it forks run in their own process group, so stopping
// takes the per-connection children too.
std::unique_ptr<QProcess> newServerProcess() {
  auto process = std::make_unique<QProcess>();
  process->setProcessChannelMode(QProcess::MergedChannels);
  process->setChildProcessModifier([] { ::setpgid(0, 0); });
  return process;
}

bool runTool(const QString& program, const QStringList& arguments, QString* output) {
  QProcess tool;
  tool.setProcessChannelMode(QProcess::MergedChannels);
  tool.start(program, arguments);
  const bool ok = tool.waitForFinished(20000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
  *output = QString::fromLocal8Bit(tool.readAll());
  return ok;
}

}  // namespace

Server::Server() : m_password(randomPassword()) {}

Server::~Server() { stop(); }

bool Server::isRunning() const { return m_process && m_process->state() == QProcess::Running; }

QString Server::remote(const QString& path) const { return path; }

QString Server::output() {
  if (m_process) m_output += m_process->readAll();
  return QString::fromLocal8Bit(m_output);
}

void Server::stop() {
  if (!m_process) return;
  if (m_process->state() != QProcess::NotRunning) {
    const qint64 pid = m_process->processId();
    if (pid > 0) ::kill(-pid_t(pid), SIGTERM);
    if (!m_process->waitForFinished(3000) && pid > 0) {
      ::kill(-pid_t(pid), SIGKILL);
      m_process->waitForFinished(3000);
    }
  }
  m_output += m_process->readAll();
  m_process.reset();
}

bool Server::waitForLine(const QByteArray& marker, QByteArray* line, int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  qsizetype scanned = 0;
  QByteArray seen;
  while (true) {
    seen += m_process->readAll();
    qsizetype at = seen.indexOf(marker, scanned);
    if (at >= 0) {
      const qsizetype lineStart = seen.lastIndexOf('\n', at) + 1;
      qsizetype end = seen.indexOf('\n', at);
      if (end < 0) end = seen.size();
      if (line) *line = seen.mid(lineStart, end - lineStart).trimmed();
      m_output += seen;
      return true;
    }
    scanned = qMax<qsizetype>(0, seen.size() - marker.size());
    if (m_process->state() == QProcess::NotRunning || deadline.hasExpired()) break;
    m_process->waitForReadyRead(int(qMin<qint64>(deadline.remainingTime(), 200)));
  }
  m_output += seen + m_process->readAll();
  return false;
}

void Server::makeLayout(const QStringList& folders) {
  for (const QString& folder : folders) QDir().mkpath(m_root + folder);
}

QStringList Server::operations() {
  // What the server printed may still wait in the pipe: QProcess reads it only when asked.
  if (m_process && m_process->state() == QProcess::Running)
    while (m_process->waitForReadyRead(100)) m_output += m_process->readAll();
  QStringList ops;
  for (const QString& line : output().split(u'\n')) {
    if (!line.startsWith(QLatin1String("OP "))) continue;
    const qsizetype space = line.indexOf(u' ', 3);
    if (space < 0) continue;
    // The path is a JSON string: read it inside an array.
    const QJsonDocument path = QJsonDocument::fromJson("[" + line.mid(space + 1).trimmed().toUtf8() + "]");
    ops << line.mid(3, space - 3) + u' ' + path.array().at(0).toString();
  }
  return ops;
}

QString Server::craftedFile(const CraftedListing& crafted) {
  if (crafted.folder.isEmpty()) return {};
  const QString file = m_work + QStringLiteral("crafted.json");
  QJsonObject json;
  json.insert(QStringLiteral("folder"), crafted.folder);
  json.insert(QStringLiteral("names"), QJsonArray::fromStringList(crafted.names));
  QFile out(file);
  if (!out.open(QIODevice::WriteOnly) || out.write(QJsonDocument(json).toJson()) < 0) {
    m_error = QStringLiteral("The crafted listing could not be written to ") + file;
    return {};
  }
  return file;
}

void Server::startPythonServer(const QStringList& arguments, const char* passwordVariable, const QString& what) {
  m_process = newServerProcess();
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QString::fromLatin1(passwordVariable), m_password);
  m_process->setProcessEnvironment(env);
  // The system's Python: the server libraries are installed as Debian packages there.
  m_process->start(QStringLiteral("/usr/bin/python3"), arguments);
  QByteArray line;
  if (!waitForLine("PORT ", &line, 10000)) {
    m_error = what + QStringLiteral(" did not start:\n") + QString::fromLocal8Bit(m_output);
    stop();
    return;
  }
  m_port = line.mid(line.indexOf("PORT ") + 5).trimmed().toInt();
}

// ---------------------------------------------------------------- SFTP with crafted listings

CraftedSftpServer::CraftedSftpServer(const QStringList& folders, const CraftedListing& crafted) {
  m_work = uniqueWorkFolder(QStringLiteral("crafted-sftp"));
  m_root = m_work + QStringLiteral("root/");
  QDir().mkpath(m_root);
  makeLayout(folders);
  QStringList arguments = {TestEnv::sourceDir() + QStringLiteral("tests/servers/sftp-crafted-server.py"),
                           QStringLiteral("--root"), m_root, QStringLiteral("--user"), m_user};
  if (!crafted.folder.isEmpty()) {
    const QString file = craftedFile(crafted);
    if (file.isEmpty()) return;
    arguments << QStringLiteral("--crafted") << file;
  }
  startPythonServer(arguments, "SFTP_TEST_PASSWORD", QStringLiteral("The SFTP server"));
}

// ---------------------------------------------------------------- SFTP

SftpServer::SftpServer(const QStringList& folders) {
  m_work = uniqueWorkFolder(QStringLiteral("sftp"));
  if (::getuid() == 0) {
    // sshd refuses a chroot folder with a parent that is not root's alone (so
    // nothing below /tmp); /run is root's and cleared at boot.
    QByteArray base = qgetenv("SABLECREST_SFTP_CHROOT_BASE");
    if (base.isEmpty()) base = "/run";
    QByteArray pattern = base + "/sablecrest-sftp-XXXXXX";
    if (::mkdtemp(pattern.data())) {
      m_root = QFile::decodeName(pattern) + u'/';
      QFile::setPermissions(m_root, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                        QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
      m_chrooted = true;
    } else {
      m_error = QStringLiteral("No chroot folder could be made below %1.").arg(QString::fromLocal8Bit(base));
      return;
    }
  } else {
    m_root = m_work + QStringLiteral("root/");
    QDir().mkpath(m_root);
  }
  makeLayout(folders);
  start(true);
}

SftpServer::~SftpServer() {
  stop();
  if (m_chrooted && !m_root.isEmpty()) QDir(m_root).removeRecursively();
}

QString SftpServer::remote(const QString& path) const {
  if (m_chrooted) return path;
  QString relative = path;
  while (relative.startsWith(u'/')) relative.remove(0, 1);
  return m_root + relative;
}

bool SftpServer::start(bool anyPort) {
  const QString script = TestEnv::sourceDir() + QStringLiteral("tests/servers/sftp-server.sh");
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (anyPort || m_port == 0) m_port = freeLoopbackPort();
    m_process = newServerProcess();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("SFTP_TEST_PASSWORD"), m_password);
    m_process->setProcessEnvironment(env);
    m_process->start(QStringLiteral("/bin/bash"),
                     {script, m_work, m_root.chopped(1), QString::number(m_port), m_user});
    if (waitForLine("Server listening on", nullptr, 10000)) {
      m_error.clear();
      return true;
    }
    stop();
    m_error = QStringLiteral("sshd did not start on port %1:\n%2").arg(m_port).arg(QString::fromLocal8Bit(m_output));
    // Another process took the port between our probe and sshd's bind: try another.
    if (!m_output.contains("Bind to port") && !m_output.contains("Cannot bind")) return false;
    if (!anyPort) return false;
  }
  return false;
}

bool SftpServer::restartWithNewHostKey() {
  stop();
  QFile::remove(m_work + QStringLiteral("ssh_host_ed25519_key"));
  QFile::remove(m_work + QStringLiteral("ssh_host_ed25519_key.pub"));
  m_output.clear();
  return start(false);
}

// ---------------------------------------------------------------- FTP / FTPS

FtpServer::FtpServer(Mode mode, const QStringList& folders, Listing listing, const CraftedListing& crafted)
    : m_mode(mode) {
  m_work = uniqueWorkFolder(QStringLiteral("ftp"));
  m_root = m_work + QStringLiteral("root/");
  QDir().mkpath(m_root);
  makeLayout(folders);

  QStringList arguments = {TestEnv::sourceDir() + QStringLiteral("tests/servers/ftp-server.py"),
                           QStringLiteral("--root"), m_root, QStringLiteral("--user"), m_user};
  if (listing == Listing::ListOnly) arguments << QStringLiteral("--no-mlsd");
  if (listing == Listing::Refused) arguments << QStringLiteral("--no-listing");
  if (!crafted.folder.isEmpty()) {
    const QString file = craftedFile(crafted);
    if (file.isEmpty()) return;
    arguments << QStringLiteral("--crafted") << file;
  }
  if (mode == Mode::Plain) {
    arguments << QStringLiteral("--mode") << QStringLiteral("ftp");
  } else {
    const QString certs = m_work + QStringLiteral("certs");
    QString toolOutput;
    if (!runTool(QStringLiteral("/bin/bash"), {TestEnv::sourceDir() + QStringLiteral("tests/servers/make-test-certs.sh"), certs},
                 &toolOutput)) {
      m_error = QStringLiteral("The test certificates could not be made:\n") + toolOutput;
      return;
    }
    m_caFile = certs + QStringLiteral("/ca.pem");
    arguments << QStringLiteral("--mode") << (mode == Mode::ExplicitTls ? QStringLiteral("explicit") : QStringLiteral("implicit"))
              << QStringLiteral("--cert") << certs + QStringLiteral("/server.pem") << QStringLiteral("--key")
              << certs + QStringLiteral("/server.key");
  }
  startPythonServer(arguments, "FTP_TEST_PASSWORD", QStringLiteral("The FTP server"));
}

HttpServer::HttpServer() {
  m_work = uniqueWorkFolder(QStringLiteral("http"));
  m_root = m_work + QStringLiteral("root/");
  QDir().mkpath(m_root);
  m_faultsFile = m_work + QStringLiteral("faults.json");
  writeFaults();
  m_process = newServerProcess();
  m_process->start(QStringLiteral("/usr/bin/python3"), {TestEnv::sourceDir() + QStringLiteral("tests/servers/http-server.py"),
                                                        QStringLiteral("--root"), m_root, QStringLiteral("--faults"), m_faultsFile});
  QByteArray line;
  if (!waitForLine("PORT ", &line, 10000)) {
    m_error = QStringLiteral("The HTTP server did not start:\n") + QString::fromLocal8Bit(m_output);
    stop();
    return;
  }
  m_port = line.mid(line.indexOf("PORT ") + 5).trimmed().toInt();
}

void HttpServer::writeFaults() {
  QFile f(m_faultsFile + QStringLiteral(".new"));
  if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    f.write(("{" + m_faults.join(QStringLiteral(", ")) + "}\n").toUtf8());
    f.close();
    QFile::remove(m_faultsFile);
    f.rename(m_faultsFile);
  }
}

void HttpServer::setStatus(const QString& path, int status) {
  m_faults << QStringLiteral("\"%1\": {\"status\": %2}").arg(path).arg(status);
  writeFaults();
}

void HttpServer::setStatusFor(const QString& host, const QString& path, int status) {
  m_faults << QStringLiteral("\"%1\": {\"status\": %2, \"host\": \"%3\"}").arg(path).arg(status).arg(host);
  writeFaults();
}

void HttpServer::setCut(const QString& path, int bytes) {
  m_faults << QStringLiteral("\"%1\": {\"cut\": %2}").arg(path).arg(bytes);
  writeFaults();
}

void HttpServer::clearFaults() {
  m_faults.clear();
  writeFaults();
}

QStringList HttpServer::hostRequests() {
  requests();
  QStringList out;
  for (const QString& line : output().split(QLatin1Char('\n')))
    if (line.startsWith(QLatin1String("FROM "))) out << line.mid(5).trimmed();
  return out;
}

QStringList HttpServer::requests() {
  // The server prints a request's line before it answers; what it printed
  // reaches the pipe soon after.
  if (m_process)
    while (m_process->waitForReadyRead(100)) m_output += m_process->readAll();
  QStringList out;
  for (const QString& line : output().split(QLatin1Char('\n')))
    if (line.startsWith(QLatin1String("GET "))) out << line.trimmed();
  return out;
}

}  // namespace TestServers
