#include "inbox/DownloadedFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <unistd.h>

#include "platform/Dialogs.h"
#include "shell/Vorland.h"

namespace {

bool looksEncrypted(const QString& ext) {
  return ext == QLatin1String("ASC") || ext == QLatin1String("PGP") || ext == QLatin1String("GPG");
}

// True when path is the file name in folder (the same file, not merely the
// same letters in another case: this file system tells case).
bool liesIn(const QString& path, const QString& folder) {
  const QFileInfo file(path);
  const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
  return !canonicalFolder.isEmpty() && QFileInfo(file.absolutePath()).canonicalFilePath() == canonicalFolder;
}

// Copies source beside target under a hidden temporary name and flushes it
// to disk, so nothing takes a half-copied file for the real one.
bool copyBeside(const QString& source, const QString& target, QString* tempName) {
  QFile in(source);
  if (!in.open(QIODevice::ReadOnly)) return false;
  const QFileInfo t(target);
  QTemporaryFile out(t.absolutePath() + QStringLiteral("/.") + t.fileName() + QStringLiteral(".XXXXXX.part"));
  if (!out.open()) return false;
  while (!in.atEnd()) {
    const QByteArray chunk = in.read(1 << 20);
    if (chunk.isEmpty() && in.error() != QFileDevice::NoError) return false;
    if (out.write(chunk) != chunk.size()) return false;
  }
  if (!out.flush() || ::fsync(out.handle()) != 0) return false;
  out.setPermissions(in.permissions());
  out.setAutoRemove(false);
  *tempName = out.fileName();
  return true;
}

// Puts from at to; without replace an existing to is never touched.
bool placeAt(const QString& from, const QString& to, bool replace) {
  const QByteArray f = QFile::encodeName(from), t = QFile::encodeName(to);
  if (replace) return std::rename(f.constData(), t.constData()) == 0;
  // A hard link fails when the name is taken, so no file is ever replaced.
  if (::link(f.constData(), t.constData()) != 0) return false;
  ::unlink(f.constData());
  return true;
}

// Moves source to target: renamed in one step on the same file system, else
// copied and then removed at its origin. False when target could not be made
// (among others because it exists and replace is false).
bool moveFile(const QString& source, const QString& target, bool replace) {
  const QByteArray s = QFile::encodeName(source), t = QFile::encodeName(target);
  if (replace) {
    if (std::rename(s.constData(), t.constData()) == 0) return true;
  } else {
    if (::link(s.constData(), t.constData()) == 0) {
      ::unlink(s.constData());
      return true;
    }
    if (errno == EEXIST) return false;
  }
  if (!replace && QFileInfo::exists(target)) return false;
  QString temp;
  if (!copyBeside(source, target, &temp)) return false;
  if (!placeAt(temp, target, replace)) {
    QFile::remove(temp);
    return false;
  }
  QFile::remove(source);
  return true;
}

}  // namespace

namespace DownloadedFiles {

void DecryptFileListGPG(const QString& TargetFolder, const QString& Passphrase, bool KeepExisting, QStringList& Files) {
  for (QString& entry : Files) {
    const QFileInfo info(entry);
    // The size from the file system: a report that only this user may not
    // write is still a report, not an empty file.
    if (info.isFile() && info.size() == 0) {
      QFile::remove(entry);
      continue;
    }
    if (!info.isFile()) continue;  // nothing there: the inbox ignores the entry
    DecryptFileGPG(TargetFolder, Passphrase, KeepExisting, entry);
  }
}

void DecryptFileGPG(const QString& TargetFolder, const QString& /*Passphrase*/, bool KeepExisting, QString& FilePath) {
  const QFileInfo info(FilePath);
  if (!info.isFile()) return;
  if (looksEncrypted(Vorland::GetFileExt3(FilePath))) {
    Dialogs::showMessage(QStringLiteral("File(s) might be encrypted"));
    return;
  }
  if (TargetFolder.isEmpty()) return;
  const QString target = Vorland::NormalizeFolder(TargetFolder) + info.fileName();
  if (liesIn(FilePath, TargetFolder)) {
    FilePath = target;
    return;
  }
  if (moveFile(FilePath, target, !KeepExisting)) FilePath = target;
}

}  // namespace DownloadedFiles
