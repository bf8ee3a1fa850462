#include "shell/TfrmBackupRestore.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QVBoxLayout>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/FileFiling.h"
#include "platform/Folders.h"
#include "platform/TarArchive.h"
#include "shell/ReceiverSettings.h"

TfrmBackupRestore::RestoreFaultHook TfrmBackupRestore::restoreFaultHook = nullptr;

namespace {

using TarArchive::ArchiveError;
using TarArchive::Entry;

const QString kFilter = QStringLiteral("Report backups (*.tar.gz);;All Files (*)");
const QStringList kJournalSuffixes = {QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")};

class RestoreError : public std::runtime_error {
 public:
  explicit RestoreError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
  QString message() const { return message_; }

 private:
  QString message_;
};

QString native(const QString& path) { return QDir::toNativeSeparators(path); }

bool renameOver(const QString& from, const QString& to) {
  return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

QString lastSystemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

bool flushToDisk(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadWrite) && ::fsync(f.handle()) == 0;
}

// A database's journal files beside it are part of the database while it is
// open; a consistent copy of the database stands for them.
bool isJournalOfDatabase(const QString& path) {
  for (const QString& suffix : kJournalSuffixes)
    if (path.endsWith(suffix) && Database::isDatabaseFile(path.chopped(suffix.size()))) return true;
  return false;
}

// Our own half-written files (staged copies, downloads) never go into a backup.
bool isTemporary(const QString& name) {
  return FileFiling::isTemporaryName(name) || (name.startsWith(u'.') && name.endsWith(QLatin1String(".part")));
}

// The entry's path inside the reports folder, or why it cannot be restored.
QString safeRelativePath(const Entry& entry, QString* refusal) {
  QString path = entry.path;
  if (path.startsWith(u'/')) {
    *refusal = QStringLiteral("is an absolute path");
    return {};
  }
  while (path.startsWith(QLatin1String("./"))) path.remove(0, 2);
  while (path.endsWith(u'/')) path.chop(1);
  const QStringList parts = path.split(u'/');
  if (parts.contains(QStringLiteral(".."))) {
    *refusal = QStringLiteral("leads out of the reports folder through \"..\"");
    return {};
  }
  if (entry.kind == Entry::Kind::Link) {
    *refusal = QStringLiteral("is a link");
    return {};
  }
  if (entry.kind == Entry::Kind::Special) {
    *refusal = QStringLiteral("is a device or other special file");
    return {};
  }
  if (parts.contains(QString()) || parts.contains(QStringLiteral("."))) {
    QStringList kept;
    for (const QString& p : parts)
      if (!p.isEmpty() && p != QLatin1String(".")) kept << p;
    path = kept.join(u'/');
  }
  return path;
}

struct ArchivedEntry {
  QString path;  // relative to the reports folder
  bool folder = false;
};

// One replacement of the reports folder, undone in reverse unless committed.
class Replacement {
 public:
  Replacement(const QString& reports, const QString& aside) : reports_(reports), aside_(aside) {}
  ~Replacement() {
    if (!committed_) undo();
  }

  void makeFolder(const QString& relative) {
    QStringList missing;
    for (QString dir = QDir::cleanPath(reports_ + relative); !QFileInfo::exists(dir) && dir.startsWith(QDir::cleanPath(reports_));
         dir = QFileInfo(dir).path())
      missing.prepend(dir);
    for (const QString& dir : missing) {
      if (!QDir().mkdir(dir)) throw RestoreError(QStringLiteral("The folder %1 cannot be made.").arg(native(dir)));
      createdFolders_.prepend(dir);
    }
    if (!QFileInfo(reports_ + relative).isDir())
      throw RestoreError(QStringLiteral("%1 is a file in the reports folder, where the archive holds a folder.")
                             .arg(native(reports_ + relative)));
  }

  void putAside(const QString& relative) {
    const QString target = reports_ + relative;
    if (!QFileInfo::exists(target)) return;
    if (QFileInfo(target).isDir())
      throw RestoreError(QStringLiteral("%1 is a folder in the reports folder, where the archive holds a file.")
                             .arg(native(target)));
    const QString kept = aside_ + relative;
    QDir().mkpath(QFileInfo(kept).path());
    if (!renameOver(target, kept))
      throw RestoreError(QStringLiteral("%1 cannot be replaced: %2").arg(native(target), lastSystemError()));
    asideFiles_.prepend(relative);
  }

  void place(const QString& staged, const QString& relative) {
    const QString target = reports_ + relative;
    if (!renameOver(staged, target))
      throw RestoreError(QStringLiteral("%1 cannot be put in place: %2").arg(native(target), lastSystemError()));
    placed_.prepend(relative);
  }

  void commit() { committed_ = true; }

 private:
  void undo() {
    for (const QString& relative : placed_) QFile::remove(reports_ + relative);
    for (const QString& relative : asideFiles_) renameOver(aside_ + relative, reports_ + relative);
    for (const QString& dir : createdFolders_) QDir().rmdir(dir);
  }

  QString reports_, aside_;
  QStringList placed_, asideFiles_, createdFolders_;
  bool committed_ = false;
};

// The entries of an archive, every one of them checked; the first that cannot
// be restored stops the reading with a message naming it.
QList<ArchivedEntry> readEntries(const QString& archivePath) {
  QList<ArchivedEntry> entries;
  TarArchive::Reader reader(archivePath);
  Entry entry;
  while (reader.next(entry)) {
    QString refusal;
    const QString relative = safeRelativePath(entry, &refusal);
    if (!refusal.isEmpty())
      throw RestoreError(QStringLiteral("The archive %1 was not restored: its entry \"%2\" %3. The reports folder "
                                        "was not changed.")
                             .arg(native(archivePath), entry.path, refusal));
    if (relative.isEmpty()) continue;  // the archive's own top folder
    entries.append({relative, entry.kind == Entry::Kind::Folder});
  }
  return entries;
}

// Unpacks the checked entries into staging.
void unpack(const QString& archivePath, const QString& staging, const QList<ArchivedEntry>& checked) {
  TarArchive::Reader reader(archivePath);
  Entry entry;
  qsizetype index = 0;
  while (reader.next(entry)) {
    QString refusal;
    const QString relative = safeRelativePath(entry, &refusal);
    if (relative.isEmpty() && refusal.isEmpty()) continue;
    // The archive is read twice; it must say the same both times.
    if (!refusal.isEmpty() || index >= checked.size() || checked[index].path != relative)
      throw RestoreError(QStringLiteral("The archive %1 changed while it was read.").arg(native(archivePath)));
    ++index;
    const QString target = staging + relative;
    if (entry.kind == Entry::Kind::Folder) {
      QDir().mkpath(target);
      continue;
    }
    QDir().mkpath(QFileInfo(target).path());
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
      throw RestoreError(QStringLiteral("%1 cannot be written: %2").arg(native(target), out.errorString()));
    reader.readData(out);
    if (!out.flush() || ::fsync(out.handle()) != 0)
      throw RestoreError(QStringLiteral("%1 cannot be written: %2").arg(native(target), out.errorString()));
    out.close();
    FileFiling::SetFileModified(target, entry.modified);
  }
}

}  // namespace

TfrmBackupRestore::TfrmBackupRestore(QWidget* parent) : QDialog(parent) {
  setObjectName("frmBackupRestore");
  setWindowTitle(kCaption);
  lblReportsFolder = new QLabel(this);
  lblReportsFolder->setObjectName("lblReportsFolder");
  lblReportsFolder->setWordWrap(true);
  btnBackup = new QPushButton("&Backup", this);
  btnBackup->setObjectName("btnBackup");
  btnRestore = new QPushButton("&Restore", this);
  btnRestore->setObjectName("btnRestore");
  btnClose = new QPushButton("&Close", this);
  btnClose->setObjectName("btnClose");
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnBackup);
  buttons->addWidget(btnRestore);
  buttons->addStretch();
  buttons->addWidget(btnClose);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblReportsFolder);
  layout->addLayout(buttons);
  connect(btnBackup, &QPushButton::clicked, this, &TfrmBackupRestore::btnBackupClick);
  connect(btnRestore, &QPushButton::clicked, this, &TfrmBackupRestore::btnRestoreClick);
  connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

QString TfrmBackupRestore::reportsFolder() const { return receiverSettings().EDIReportsDirectory; }

QString TfrmBackupRestore::SuggestedArchiveName() {
  return receiverSettings().receiverFolderName() + QStringLiteral("-reports-") +
         Clock::today().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".tar.gz");
}

bool TfrmBackupRestore::Backup(const QString& reportsFolder, const QString& archivePath) {
  const QString reports = Folders::withSlash(reportsFolder);
  if (reports.isEmpty() || !QFileInfo(reports).isDir()) {
    Dialogs::showMessage(QStringLiteral("The reports folder %1 does not exist, so there is nothing to back up.").arg(native(reports)));
    return false;
  }
  const QFileInfo target(archivePath);
  try {
    // The list is taken before the archive is begun, so an archive written
    // into the reports folder never holds itself.
    QStringList folders, files;
    QDirIterator it(reports, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
      it.next();
      const QFileInfo info = it.fileInfo();
      const QString relative = QDir(reports).relativeFilePath(info.absoluteFilePath());
      if (info.isDir()) folders << relative;
      else if (info.isFile() && !isTemporary(info.fileName()) && !isJournalOfDatabase(info.absoluteFilePath()))
        files << relative;
    }
    folders.sort();
    files.sort();

    QTemporaryDir snapshots(QDir::tempPath() + QStringLiteral("/sablecrest-backup-XXXXXX"));
    QTemporaryFile partial(target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".XXXXXX.part"));
    if (!snapshots.isValid() || !partial.open())
      throw ArchiveError(QStringLiteral("The archive %1 cannot be written: %2").arg(native(archivePath), partial.errorString()));
    partial.close();
    {
      TarArchive::Writer writer(partial.fileName());
      for (const QString& folder : folders) writer.addFolder(folder, QFileInfo(reports + folder).lastModified());
      int copies = 0;
      for (const QString& file : files) {
        const QString source = reports + file;
        if (Database::isDatabaseFile(source)) {
          const QString copy = snapshots.filePath(QString::number(++copies));
          Database::snapshot(source, copy);
          FileFiling::SetFileModified(copy, QFileInfo(source).lastModified());
          writer.addFile(file, copy);
        } else {
          writer.addFile(file, source);
        }
      }
      writer.close();
    }
    if (!flushToDisk(partial.fileName()) || !renameOver(partial.fileName(), archivePath))
      throw ArchiveError(QStringLiteral("The archive %1 cannot be put in place: %2").arg(native(archivePath), lastSystemError()));
    partial.setAutoRemove(false);
    Dialogs::showMessage(QStringLiteral("The reports of %1 were backed up to %2 (%3 files).")
                             .arg(native(reports), native(archivePath))
                             .arg(files.size()));
    return true;
  } catch (const ArchiveError& e) {
    Dialogs::showMessage(e.message());
  } catch (const DbError& e) {
    Dialogs::showMessage(QStringLiteral("The reports were not backed up: ") + e.message());
  }
  return false;
}

bool TfrmBackupRestore::Restore(const QString& reportsFolder, const QString& archivePath) {
  const QString reports = Folders::withSlash(reportsFolder);
  if (reports.isEmpty()) {
    Dialogs::showMessage(QStringLiteral("The EDI reports folder is not known, so no reports can be restored."));
    return false;
  }
  QList<ArchivedEntry> entries;
  try {
    entries = readEntries(archivePath);
  } catch (const RestoreError& e) {
    Dialogs::showMessage(e.message());
    return false;
  } catch (const ArchiveError& e) {
    Dialogs::showMessage(e.message());
    return false;
  }
  qsizetype fileCount = 0;
  for (const ArchivedEntry& e : entries) fileCount += e.folder ? 0 : 1;
  if (fileCount == 0) {
    Dialogs::showMessage(QStringLiteral("The archive %1 holds no reports.").arg(native(archivePath)));
    return false;
  }
  if (!Dialogs::askYesNo(QStringLiteral("Restore the reports of %1 into %2? Files of the same name are replaced.")
                             .arg(native(archivePath), native(reports))))
    return false;

  QDir().mkpath(reports);
  // Staging and the replaced files lie beside the reports folder, on the same
  // file system, so that every move is a rename.
  const QFileInfo folderInfo(QDir::cleanPath(reports));
  const QString parent = folderInfo.absolutePath() + u'/';
  QTemporaryDir staging(parent + u'.' + folderInfo.fileName() + QStringLiteral(".restore-XXXXXX"));
  QTemporaryDir aside(parent + u'.' + folderInfo.fileName() + QStringLiteral(".replaced-XXXXXX"));
  if (!staging.isValid() || !aside.isValid()) {
    Dialogs::showMessage(QStringLiteral("No staging folder can be made in %1, so the reports were not restored.").arg(native(parent)));
    return false;
  }
  emit reportIndexesCloseRequested();
  QString failure;
  try {
    unpack(archivePath, Folders::withSlash(staging.path()), entries);
    Replacement replacement(reports, Folders::withSlash(aside.path()));
    for (const ArchivedEntry& e : entries) {
      if (e.folder) {
        replacement.makeFolder(e.path);
        continue;
      }
      replacement.makeFolder(QFileInfo(e.path).path() == QLatin1String(".") ? QString() : QFileInfo(e.path).path());
      replacement.putAside(e.path);
      // A journal left beside an older copy of a database would be played
      // into the restored one.
      for (const QString& suffix : kJournalSuffixes) replacement.putAside(e.path + suffix);
      replacement.place(Folders::withSlash(staging.path()) + e.path, e.path);
      if (restoreFaultHook) restoreFaultHook(e.path);
    }
    replacement.commit();
  } catch (const RestoreError& e) {
    failure = e.message();
  } catch (const ArchiveError& e) {
    failure = e.message();
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  }
  emit reportIndexesReopenRequested();
  if (!failure.isEmpty()) {
    Dialogs::showMessage(QStringLiteral("The reports were not restored; the reports folder was not changed. ") + failure);
    return false;
  }
  Dialogs::showMessage(QStringLiteral("The reports of %1 were restored into %2 (%3 files).")
                           .arg(native(archivePath), native(reports))
                           .arg(fileCount));
  return true;
}

void TfrmBackupRestore::btnBackupClick() {
  const QString reports = reportsFolder();
  if (reports.isEmpty()) {
    Dialogs::showMessage(QStringLiteral("The EDI reports folder is not known, so there is nothing to back up."));
    return;
  }
  const auto chosen = Dialogs::saveFile(QStringLiteral("Backup Reports"), Folders::myDocuments() + SuggestedArchiveName(), kFilter);
  if (chosen) Backup(reports, *chosen);
}

void TfrmBackupRestore::btnRestoreClick() {
  const QString reports = reportsFolder();
  if (reports.isEmpty()) {
    Dialogs::showMessage(QStringLiteral("The EDI reports folder is not known, so no reports can be restored."));
    return;
  }
  const auto chosen = Dialogs::openFile(QStringLiteral("Restore Reports"), Folders::myDocuments(), kFilter);
  if (chosen) Restore(reports, *chosen);
}

int TfrmBackupRestore::ShowModal() {
  lblReportsFolder->setText(QStringLiteral("Reports folder: ") + native(reportsFolder()));
  if (!Dialogs::isScripted()) return exec();
  Dialogs::log(QStringLiteral("SHOW %1").arg(windowTitle()));
  for (;;) {
    const auto answer = Dialogs::scriptedChoice(windowTitle(), {"Close", "Backup", "Restore"});
    if (!answer || *answer == QLatin1String("Close")) break;
    if (*answer == QLatin1String("Backup")) btnBackupClick();
    else if (*answer == QLatin1String("Restore")) btnRestoreClick();
    else break;
  }
  return QDialog::Rejected;
}
