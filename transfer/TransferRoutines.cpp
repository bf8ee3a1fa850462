#include "transfer/TransferRoutines.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFileInfo>

#include <exception>

#include "inbox/TfrmPostTransmit.h"
#include "platform/Dialogs.h"
#include "platform/Folders.h"
#include "platform/RegistryStore.h"
#include "shell/WindowRegistry.h"
#include "transfer/TfrmFTPSetup.h"
#include "transfer/TfrmFtp.h"
#include "transfer/routines/RoutineFamilies.h"

namespace TransferRoutines {

namespace {

const QString kSettingsKey = QStringLiteral("Software\\Sablecrest");

}  // namespace

bool run(TfrmFtp& window, const Routine& routine, Args args) {
  Run call(window, routine, std::move(args));
  return call.execute();
}

QString defaultHost(const QString& partner, bool production) {
  return RegistryStore::readString(kSettingsKey, partner + (production ? QStringLiteral(" Host") : QStringLiteral(" Test Host")))
      .trimmed();
}

int portSetting(const QString& partner, int builtIn) {
  bool ok = false;
  const int port = RegistryStore::readString(kSettingsKey, partner + QStringLiteral(" Port")).trimmed().toInt(&ok);
  return ok && port > 0 && port < 65536 ? port : builtIn;
}

QString caFileSetting() { return RegistryStore::readString(kSettingsKey, QStringLiteral("FTPS CA File")).trimmed(); }

// ---------------------------------------------------------------------------

Run::Run(TfrmFtp& window, const Routine& routine, Args args) : window_(window), routine_(routine), args_(std::move(args)) {
  args_.ClaimType = args_.ClaimType.toUpper();
}

FtpClient& Run::client() { return *window_.ftpConn; }

bool Run::connected() const { return window_.ftpConn->state() == FtpClient::State::Connected; }

bool Run::noDownload() const {
  const TfrmFTPSetup* setup = win().frmFTPSetup;
  return setup && setup->cbNoDownload && setup->cbNoDownload->isChecked();
}

void Run::status(const QString& line) { window_.AddStatus(line); }

void Run::statusTop(const QString& line) {
  window_.AddStatusTop(line);
  QCoreApplication::processEvents();
}

void Run::message(const QString& text) { Dialogs::showMessage(text); }

// A file handed to the inbox is moved into the reports folder, so it must be
// one of this call's own files: the working folder is compared on real paths,
// so neither ".." nor a link leads out of it.
bool Run::liesInWorkingFolder(const QString& path) const {
  const QString folder = QFileInfo(args_.LocalFolder).canonicalFilePath();
  const QFileInfo file(path);
  return !folder.isEmpty() && file.isFile() && QFileInfo(file.absolutePath()).canonicalFilePath() == folder;
}

void Run::handOver(const QString& path) {
  TfrmPostTransmit* inbox = win().frmPostTransmit;
  if (!inbox) return;
  if (!liesInWorkingFolder(path)) {
    status(QStringLiteral("%1 is not handed to the report inbox: it does not lie in the working folder %2.")
               .arg(printable(path), args_.LocalFolder));
    return;
  }
  try {
    inbox->AddFile(path, false);
  } catch (const std::exception& e) {
    // The file stays in the working folder; the inbox takes it at its next import.
    message(QString::fromUtf8(e.what()));
  }
}

QString Run::printable(const QString& name) {
  QString shown;
  for (const QChar ch : name) {
    if (ch.category() != QChar::Other_Control) {
      shown += ch;
      continue;
    }
    switch (ch.unicode()) {
      case '\r': shown += QStringLiteral("\\r"); break;
      case '\n': shown += QStringLiteral("\\n"); break;
      case '\t': shown += QStringLiteral("\\t"); break;
      case 0: shown += QStringLiteral("\\0"); break;
      default: shown += QStringLiteral("\\x%1").arg(ch.unicode(), 2, 16, QLatin1Char('0'));
    }
  }
  return shown;
}

bool Run::admitListedName(const FtpDirItem& item) {
  if (FtpClient::isSafeRemoteName(item.name)) return true;
  // A listing is the server's word: a name that is no plain name would reach
  // beyond the folder it was listed in, on the server or on this desktop.
  status(QStringLiteral("Skipping unsafe file name ") + printable(item.name));
  return false;
}

QString Run::join(const QString& folder, const QString& name) {
  if (folder.isEmpty()) return name;
  if (name.isEmpty()) return folder;
  QString tail = name;
  while (tail.startsWith(u'/')) tail.remove(0, 1);
  return folder.endsWith(u'/') ? folder + tail : folder + u'/' + tail;
}

QString Run::below(const QString& relative) const { return join(root_, relative); }

const QList<FtpDirItem>* Run::listing(const QString& folder) {
  auto it = listings_.constFind(folder);
  if (it != listings_.constEnd()) return &it.value();
  if (!window_.ftpConn->listDir(folder)) {
    message(window_.ftpConn->lastError());
    return nullptr;
  }
  return &listings_.insert(folder, window_.ftpConn->dirItems()).value();
}

QString Run::findFolder(const FolderCheck& check) {
  const QList<FtpDirItem>* items = listing(below(check.listedIn));
  if (!items) return {};
  for (const FtpDirItem& item : *items)
    if (item.isFolder() && item.name.compare(check.name, Qt::CaseInsensitive) == 0) return item.name;
  if (!check.missingMessage.isEmpty()) message(check.missingMessage);
  return {};
}

QString Run::resolved(const QString& relative, const FolderCheck& check, const QString& listedName) const {
  QStringList parts = relative.split(u'/');
  qsizetype at = check.listedIn.split(u'/', Qt::SkipEmptyParts).size();
  // Count only the non-empty parts up to the checked folder's place.
  for (qsizetype i = 0, seen = 0; i < parts.size(); ++i) {
    if (parts[i].isEmpty()) continue;
    if (seen++ == at) {
      if (parts[i].compare(check.name, Qt::CaseInsensitive) == 0) parts[i] = listedName;
      break;
    }
  }
  return parts.join(u'/');
}

void Run::configure() {
  FtpClient& c = client();
  c.setIdleTimeout(routine_.profile == Profile::A ? 0 : routine_.idleTimeout);
  c.setPassive(routine_.alwaysPassive || args_.Mode != 1);
  c.setProtocol(routine_.protocol);
  if (routine_.portFrom != PortFrom::Component) c.setPort(port_);
  c.setLogin(args_.Login);
  c.setPassword(args_.Password);
  c.setHostname(args_.Host);
  c.setCaFile(caFileSetting());
  c.setTlsWhenOffered(routine_.protocol == FtpClient::Protocol::Ftp && routine_.tlsWhenOffered);
}

bool Run::connect() {
  if (args_.Host.isEmpty()) {
    message(QStringLiteral("No server is known for %1: the FTP Address of the EDI receiver is empty and the setting "
                           "\"%1 Host\" is not set.")
                .arg(routine_.partner));
    window_.FSendSucceeded = false;
    return false;
  }
  if (!client().connectToServer()) {
    message(client().lastError());
    window_.FSendSucceeded = false;
    return false;
  }
  return connected();
}

void Run::uploadStep() {
  window_.FTransferPhase = 1;
  if (routine_.hooks.beforeUpload) routine_.hooks.beforeUpload(*this);
  Upload upload = routine_.upload;
  if (routine_.hooks.chooseUpload) routine_.hooks.chooseUpload(*this, upload);
  // A hook that found no folder for this call (and said why) sends nothing.
  if (!upload.enabled) {
    window_.FSendSucceeded = false;
    if (routine_.hooks.afterUpload) routine_.hooks.afterUpload(*this);
    return;
  }
  QString folder;
  bool folderKnown = true;
  if (upload.check.active()) {
    const QString listed = findFolder(upload.check);
    folderKnown = !listed.isEmpty();
    if (folderKnown) folder = below(resolved(upload.remoteFolder, upload.check, listed));
  } else {
    folder = below(upload.remoteFolder);
  }
  if (!folderKnown) {
    window_.FSendSucceeded = false;
    if (upload.check.missingResetsPhase) window_.FTransferPhase = 0;
  } else {
    if (routine_.hooks.beforePut) routine_.hooks.beforePut(*this, folder);
    const bool sent = client().putFile(args_.FileName, folder);
    window_.FSendSucceeded = sent;
    if (!sent) {
      message(client().lastError());
    } else {
      if (routine_.hooks.afterPut) routine_.hooks.afterPut(*this, folder);
      // Only a file the server took is a sent file; a failed one stays in the
      // working folder, and the claims dialog deletes it and marks nothing.
      if (upload.handOver && window_.FSendSucceeded) handOver(args_.FileName);
    }
  }
  if (routine_.hooks.afterUpload) routine_.hooks.afterUpload(*this);
}

void Run::downloadStep() {
  window_.FTransferPhase = 2;
  if (!connected()) return;
  if (!QFileInfo(args_.LocalFolder).isDir()) {
    message(QStringLiteral("The working folder %1 does not exist, so no reports were downloaded.").arg(args_.LocalFolder));
    return;
  }
  for (const Source& source : routine_.download.sources) {
    if (!connected()) return;
    downloadSource(source);
  }
}

void Run::downloadSource(const Source& source) {
  QString folder;
  if (source.check.active()) {
    const QString listed = findFolder(source.check);
    if (listed.isEmpty()) return;
    folder = below(resolved(source.folder, source.check, listed));
  } else {
    folder = below(source.folder);
  }
  if (!source.walkSubfolders) {
    fetchFolder(source, folder);
    return;
  }
  if (!client().listDir(folder)) {
    message(client().lastError());
    return;
  }
  const QList<FtpDirItem> items = client().dirItems();
  if (routine_.hooks.listed) routine_.hooks.listed(*this, folder, items);
  // The subfolders keep the names the server listed: on a server that tells
  // letter case, only those names reach them.
  QStringList subfolders;
  for (const FtpDirItem& item : items) {
    if (item.name == u"." || item.name == u"..") continue;
    if ((source.walk ? source.walk(item) : isFolderNotHidden(item)) && admitListedName(item)) subfolders << item.name;
  }
  for (const QString& name : std::as_const(subfolders)) {
    if (!connected()) return;
    fetchFolder(source, join(folder, name));
  }
}

void Run::fetchFolder(const Source& source, const QString& folder) {
  if (!source.announce.isEmpty()) statusTop(source.announce);
  if (routine_.hooks.beforeList) routine_.hooks.beforeList(*this, folder);
  if (!client().listDir(folder)) {
    message(client().lastError());
    return;
  }
  const QList<FtpDirItem> items = client().dirItems();
  if (routine_.hooks.listed) routine_.hooks.listed(*this, folder, items);
  for (const FtpDirItem& item : items) {
    if (!connected()) return;
    if (item.name == u"." || item.name == u"..") continue;
    if (!admitListedName(item)) continue;
    if (source.filesOnly && item.isFolder()) continue;
    if (source.fetch && !source.fetch(item)) continue;
    if (routine_.hooks.admit && !routine_.hooks.admit(*this, item)) continue;
    fetchEntry(folder, item);
  }
}

void Run::fetchEntry(const QString& folder, const FtpDirItem& item) {
  const QString remote = join(folder, item.name);
  if (routine_.hooks.beforeFetch) routine_.hooks.beforeFetch(*this, remote);
  // A fetch that failed left nothing under the file's name, and the server
  // keeps its copy for the next call.
  const bool arrived = client().getFile(args_.LocalFolder, remote);
  if (routine_.hooks.afterFetch) routine_.hooks.afterFetch(*this, remote);
  if (!arrived) return;
  const QString local = Folders::withSlash(args_.LocalFolder) + item.name;
  const Download& download = routine_.download;
  if (download.counts) ++window_.FDownloadCount;
  window_.FDownloaded = true;
  switch (download.after) {
    case AfterFetch::Delete:
      if (!client().deleteFile(remote))
        status(QStringLiteral("%1 was downloaded but could not be removed from the server: %2")
                   .arg(remote, client().lastError()));
      break;
    case AfterFetch::Move: {
      const QString target = join(below(download.moveTo), item.name);
      if (!client().renameFile(remote, target))
        status(QStringLiteral("%1 was downloaded but could not be moved to %2 on the server: %3")
                   .arg(remote, target, client().lastError()));
      break;
    }
    case AfterFetch::Keep:
      break;
  }
  if (download.handOver) handOver(local);
}

bool Run::execute() {
  TfrmFtp& w = window_;
  if (args_.Host.isEmpty() && routine_.hasDefaultHost) args_.Host = defaultHost(routine_.partner);
  root_ = routine_.hooks.root ? routine_.hooks.root(*this) : QStringLiteral("/");
  switch (routine_.portFrom) {
    case PortFrom::Routine: port_ = portSetting(routine_.partner, routine_.port); break;
    case PortFrom::Arguments: port_ = args_.Port; break;
    case PortFrom::Component: port_ = w.ftpConn->port(); break;
  }

  QString caption = routine_.hooks.caption ? routine_.hooks.caption(*this) : routine_.caption;
  if (!caption.isEmpty()) {
    caption.replace(QLatin1String("{host}"), args_.Host).replace(QLatin1String("{port}"), QString::number(port_));
    w.setWindowTitle(caption);
  }
  w.ShowWindow();
  w.FDownloaded = false;
  w.FSendSucceeded = false;

  if (!w.SetupFTP()) {
    message(QStringLiteral("The FTP component is not setup properly."));
  } else {
    w.FTransferPhase = 0;
    listings_.clear();
    configure();
    if (connect()) {
      if (routine_.listRootAfterConnect) rootListing();
      if (routine_.hooks.afterConnect) routine_.hooks.afterConnect(*this);
      const Upload& upload = routine_.upload;
      if (sending() && upload.enabled && !(upload.onlyWhenDownloadsAllowed && noDownload()) && connected())
        uploadStep();
      const Download& download = routine_.download;
      const bool downloads = download.when == DownloadWhen::EveryCall ||
                             (download.when == DownloadWhen::ReceiveCalls && !sending());
      if (downloads && !(download.honoursNoDownload && noDownload())) downloadStep();
      client().disconnectFromServer();
      if (routine_.hooks.atEnd) routine_.hooks.atEnd(*this);
    }
  }
  const bool result = w.FSendSucceeded;
  w.hide();
  return result;
}

}  // namespace TransferRoutines
