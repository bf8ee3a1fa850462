#include "platform/FileFiling.h"

#include <dirent.h>
#include <stdio.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace FileFiling {

namespace {

// Temporary copies carry this prefix, so that a listing can tell them from
// the files they will become.
constexpr const char* kTempPrefix = ".sablecrest-";

QByteArray native(const QString& path) { return QFile::encodeName(path); }

QString errnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }

[[noreturn]] void fail(const QString& what, const QString& path) {
  throw FileFilingError(QStringLiteral("%1 %2: %3").arg(what, QDir::toNativeSeparators(path), errnoText()));
}

}  // namespace

bool sameFile(const QString& a, const QString& b) {
  struct stat sa {}, sb {};
  if (::stat(native(a).constData(), &sa) != 0 || ::stat(native(b).constData(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

namespace {

// A unique empty file in folder, created exclusively; returns its path and fd.
int makeTemp(const QString& folder, QString* path) {
  QByteArray templ = native(QDir(folder).filePath(QString::fromLatin1(kTempPrefix) + QStringLiteral("XXXXXX")));
  const int fd = ::mkstemp(templ.data());
  if (fd < 0) fail(QStringLiteral("Cannot create a file in"), folder);
  *path = QFile::decodeName(templ);
  return fd;
}

QString tempName(const QString& folder) {
  static const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  QString name = QString::fromLatin1(kTempPrefix);
  for (int i = 0; i < 8; ++i) name += QLatin1Char(digits[QRandomGenerator::global()->bounded(36)]);
  return QDir(folder).filePath(name);
}

// Gives an unnamed file (O_TMPFILE) a temporary name in folder; false when
// the system cannot.
bool linkTemp(int fd, const QString& folder, QString* path) {
  const QByteArray proc = "/proc/self/fd/" + QByteArray::number(fd);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const QString candidate = tempName(folder);
    if (::linkat(AT_FDCWD, proc.constData(), AT_FDCWD, native(candidate).constData(), AT_SYMLINK_FOLLOW) == 0) {
      *path = candidate;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

// Gives a regular file a second, temporary name in folder and flushes its
// data to disk; false where that cannot be (another file system, no hard
// links). The name comes first so that, where the file system journals its
// entries in order, the one flush carries it along; the caller still syncs
// the folder before any record names the copy.
bool linkSource(const QString& source, const QString& folder, QString* path, bool flush) {
  struct stat st {};
  if (::lstat(native(source).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  QString candidate;
  bool linked = false;
  for (int attempt = 0; attempt < 100 && !linked; ++attempt) {
    candidate = tempName(folder);
    if (::link(native(source).constData(), native(candidate).constData()) == 0) linked = true;
    else if (errno != EEXIST) return false;
  }
  if (!linked) return false;
  if (!flush) {
    *path = candidate;
    return true;
  }
  const int fd = ::open(native(candidate).constData(), O_RDONLY | O_CLOEXEC);
  const bool flushed = fd >= 0 && ::fdatasync(fd) == 0;
  if (fd >= 0) ::close(fd);
  if (!flushed) {
    ::unlink(native(candidate).constData());
    return false;
  }
  *path = candidate;
  return true;
}

// Renames from to a fresh temporary name in folder, never over another file.
bool renameAside(const QString& from, const QString& folder, QString* aside) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const QString candidate = tempName(folder);
    if (::renameat2(AT_FDCWD, native(from).constData(), AT_FDCWD, native(candidate).constData(), RENAME_NOREPLACE) == 0) {
      *aside = candidate;
      return true;
    }
    if (errno == EEXIST) continue;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the no-replace rename: claim a name first.
    const int fd = makeTemp(folder, aside);
    ::close(fd);
    if (::rename(native(from).constData(), native(*aside).constData()) == 0) return true;
    const int saved = errno;
    ::unlink(native(*aside).constData());
    aside->clear();
    errno = saved;
    return false;
  }
  errno = EEXIST;
  return false;
}

// Opens path with the extra flags and flushes it to disk, its data only or
// all of it; false with errno saying why when it cannot.
bool syncPath(const QString& path, int flags, bool dataOnly) {
  const int fd = ::open(native(path).constData(), O_RDONLY | O_CLOEXEC | flags);
  if (fd < 0) return false;
  const bool synced = (dataOnly ? ::fdatasync(fd) : ::fsync(fd)) == 0;
  const int saved = errno;
  ::close(fd);
  errno = saved;
  return synced;
}

bool syncData(const QString& path) { return syncPath(path, 0, true); }

bool syncFolder(const QString& folder) { return syncPath(folder, O_DIRECTORY, false); }

// Gives a written copy the source's times, as a file copy on the desktop
// keeps them, and the usual file mode; stage() flushes it to disk.
void finishContent(const struct stat& st, int outFd) {
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  ::futimens(outFd, times);
  // The temporary file starts private; the copy gets the usual file mode.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(outFd, 0666 & ~mask);
}

// Copies the bytes of source into fd and finishes the copy.
void copyContent(const QString& source, int outFd, const QString& tempPath) {
  const int in = ::open(native(source).constData(), O_RDONLY);
  if (in < 0) fail(QStringLiteral("Cannot read"), source);
  struct stat st {};
  ::fstat(in, &st);
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(in, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      const int saved = errno;
      ::close(in);
      errno = saved;
      fail(QStringLiteral("Cannot read"), source);
    }
    if (got == 0) break;
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = ::write(outFd, buffer + done, size_t(got - done));
      if (put < 0) {
        if (errno == EINTR) continue;
        const int saved = errno;
        ::close(in);
        errno = saved;
        fail(QStringLiteral("Cannot write"), tempPath);
      }
      done += put;
    }
  }
  ::close(in);
  finishContent(st, outFd);
}

// Writes content into fd in place of the source's bytes, then finishes it as
// a copy of the source.
void writeContent(const QString& source, const QByteArray& content, int outFd, const QString& tempPath) {
  struct stat st {};
  if (::stat(native(source).constData(), &st) != 0) fail(QStringLiteral("Cannot read"), source);
  for (qsizetype done = 0; done < content.size();) {
    const ssize_t put = ::write(outFd, content.constData() + done, size_t(content.size() - done));
    if (put < 0) {
      if (errno == EINTR) continue;
      fail(QStringLiteral("Cannot write"), tempPath);
    }
    done += put;
  }
  finishContent(st, outFd);
}

// Names in folder that equal name without regard to case, name itself first
// when present. Folders may hold years of files: entries of another byte
// length are passed over before any text is made of them.
QStringList namesNoCase(const QString& folder, const QString& name) {
  QStringList out;
  DIR* dir = ::opendir(native(folder).constData());
  if (!dir) return out;
  const QByteArray wanted = native(name);
  while (dirent* entry = ::readdir(dir)) {
    if (std::strlen(entry->d_name) != size_t(wanted.size())) continue;
    if (wanted == entry->d_name) {
      out.prepend(name);
      continue;
    }
    const QString other = QFile::decodeName(entry->d_name);
    if (other.compare(name, Qt::CaseInsensitive) == 0) out << other;
  }
  ::closedir(dir);
  return out;
}

// The names in folder that equal name without regard to case, name itself
// excepted.
QStringList otherCases(const QString& folder, const QString& name) {
  QStringList out = namesNoCase(folder, name);
  out.removeAll(name);
  return out;
}

void removeNames(const QString& folder, const QStringList& names, const QString& keepAlso) {
  for (const QString& other : names) {
    const QString twin = QDir(folder).filePath(other);
    if (keepAlso.isEmpty() || !sameFile(twin, keepAlso)) QFile::remove(twin);
  }
}

}  // namespace

void RemoveTwins(const QString& folder, const QString& name, const QString& keepAlso) {
  removeNames(folder, otherCases(folder, name), keepAlso);
}

FolderNames::FolderNames(const QString& folder) : folder_(folder) {
  DIR* dir = ::opendir(native(folder).constData());
  if (!dir) return;
  while (dirent* entry = ::readdir(dir)) {
    const QString name = QFile::decodeName(entry->d_name);
    if (name == QLatin1String(".") || name == QLatin1String("..") || isTemporaryName(name)) continue;
    byUpper_[name.toUpper()] << name;
  }
  ::closedir(dir);
}

void FolderNames::removeTwins(const QString& name, const QString& keepAlso) {
  QStringList& names = byUpper_[name.toUpper()];
  QStringList others;
  for (const QString& n : names)
    if (n != name) others << n;
  // Case folding of the listing and of the system may differ beyond ASCII:
  // the same test as a fresh listing decides.
  QStringList twins;
  for (const QString& n : others)
    if (n.compare(name, Qt::CaseInsensitive) == 0) twins << n;
  removeNames(folder_, twins, keepAlso);
  names = {name};
  for (const QString& n : others)
    if (!twins.contains(n)) names << n;
}

bool isTemporaryName(const QString& name) { return name.startsWith(QLatin1String(kTempPrefix)); }

QStringList SplitLines(const QString& text) {
  QStringList lines;
  qsizetype start = 0;
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = text.at(i);
    if (c != QLatin1Char('\r') && c != QLatin1Char('\n')) continue;
    lines << text.mid(start, i - start);
    if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n')) ++i;
    start = i + 1;
  }
  if (start < n) lines << text.mid(start);
  return lines;
}

QString ReadFileText(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    throw FileFilingError(QStringLiteral("Cannot read %1: %2").arg(QDir::toNativeSeparators(path), f.errorString()));
  const QByteArray bytes = f.readAll();
  if (f.error() != QFileDevice::NoError)
    throw FileFilingError(QStringLiteral("Cannot read %1: %2").arg(QDir::toNativeSeparators(path), f.errorString()));
  return QString::fromLatin1(bytes);
}

QString FindFileNoCase(const QString& path) {
  const QFileInfo info(path);
  if (info.isFile()) return path;
  const QString folder = info.path();
  for (const QString& other : namesNoCase(folder, info.fileName())) {
    const QString found = QDir(folder).filePath(other);
    if (QFileInfo(found).isFile()) return found;
  }
  return QString();
}

QDateTime FileModified(const QString& path) { return QFileInfo(path).lastModified(); }

bool SetFileModified(const QString& path, const QDateTime& time) {
  QFile f(path);
  if (!time.isValid() || !f.open(QIODevice::ReadOnly)) return false;
  return f.setFileTime(time, QFileDevice::FileModificationTime);
}

StagedCopy::StagedCopy(const QString& source, const QString& folder, const QString& name, bool sourceGoes, Flush flush)
    : source_(source), folder_(folder), target_(QDir(folder).filePath(name)), flushed_(flush == Flush::AtStaging) {
  if (!QFileInfo(folder).isDir()) {
    errno = ENOENT;
    fail(QStringLiteral("Cannot copy into"), folder);
  }
  // A file that moves keeps its data where it lies: a second name in the
  // target folder, once the data is on disk, is the whole copy.
  if (sourceGoes && linkSource(source, folder, &temp_, flushed_)) return;
  stage([&](int fd, const QString& path) { copyContent(source, fd, path); });
}

StagedCopy::StagedCopy(const QString& source, const QByteArray& content, const QString& folder, const QString& name,
                       Flush flush)
    : source_(source), folder_(folder), target_(QDir(folder).filePath(name)), flushed_(flush == Flush::AtStaging) {
  if (!QFileInfo(folder).isDir()) {
    errno = ENOENT;
    fail(QStringLiteral("Cannot copy into"), folder);
  }
  stage([&](int fd, const QString& path) { writeContent(source, content, fd, path); });
}

void StagedCopy::stage(const std::function<void(int fd, const QString& path)>& fill) {
  // Where the file system allows it the copy is written as an unnamed file
  // and named only once all its bytes are written, so a failure leaves no
  // partial copy behind. It is flushed after it is named: where the file
  // system journals its entries in order, the one flush then carries the
  // name too. Until a record names it, a temporary copy is only clutter a
  // crash may leave, skipped by every listing.
  auto flush = [this](int fd) {
    if (!flushed_ || ::fsync(fd) == 0) return;
    const int saved = errno;
    ::close(fd);
    ::unlink(native(temp_).constData());
    errno = saved;
    fail(QStringLiteral("Cannot write"), temp_);
  };
  const mode_t mask = ::umask(0);
  ::umask(mask);
  int fd = ::open(native(folder_).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666 & ~mask);
  if (fd >= 0) {
    try {
      fill(fd, target_);
    } catch (...) {
      ::close(fd);
      throw;
    }
    if (linkTemp(fd, folder_, &temp_)) {
      flush(fd);
      ::close(fd);
      return;
    }
    ::close(fd);
  }
  fd = makeTemp(folder_, &temp_);
  try {
    fill(fd, temp_);
  } catch (...) {
    ::close(fd);
    ::unlink(native(temp_).constData());
    throw;
  }
  flush(fd);
  if (::close(fd) != 0) {
    ::unlink(native(temp_).constData());
    fail(QStringLiteral("Cannot write"), temp_);
  }
}

StagedCopy::~StagedCopy() {
  awaitSync();
  if (state_ == State::Staged) ::unlink(native(temp_).constData());
  else if (state_ == State::Placed) undo();
}

QString StagedCopy::stagedName() const { return QFileInfo(temp_).fileName(); }

bool StagedCopy::syncNow(QString* failedPath) {
  if (!flushed_ && !syncData(temp_)) {
    *failedPath = temp_;
    return false;
  }
  if (!syncFolder(folder_)) {
    *failedPath = folder_;
    return false;
  }
  return true;
}

void StagedCopy::startSync() {
  if (syncing_.joinable()) return;
  syncResult_ = SyncResult{};
  auto sync = [this] {
    syncResult_.synced = syncNow(&syncResult_.failedPath);
    syncResult_.error = errno;
  };
  // Only this object's own fields are touched until awaitSync() joins. A
  // system out of threads gets the same work done here and now.
  try {
    syncing_ = std::thread(sync);
  } catch (const std::system_error&) {
    sync();
  }
}

bool StagedCopy::awaitSync() {
  if (!syncing_.joinable()) return syncResult_.synced;
  syncing_.join();
  if (syncResult_.synced) flushed_ = true;
  return syncResult_.synced;
}

void StagedCopy::throwSyncFailure() const {
  if (syncResult_.synced || syncResult_.failedPath.isEmpty()) return;
  errno = syncResult_.error;
  fail(syncResult_.failedPath == folder_ ? QStringLiteral("Cannot write the folder") : QStringLiteral("Cannot write"),
       syncResult_.failedPath);
}

void StagedCopy::placeRecorded() {
  if (state_ != State::Staged && state_ != State::Kept) return;
  // The record names the copy already: whatever happens here, the copy stays
  // for the recovery that completes the record, never removed with this object.
  state_ = State::Kept;
  if (::rename(native(temp_).constData(), native(target_).constData()) != 0) fail(QStringLiteral("Cannot replace"), target_);
  state_ = State::Done;
}

void StagedCopy::keep() {
  if (state_ == State::Staged) state_ = State::Kept;
}

void StagedCopy::place() {
  if (state_ != State::Staged) return;
  if (QFileInfo::exists(target_) && !renameAside(target_, folder_, &aside_)) {
    aside_.clear();
    fail(QStringLiteral("Cannot replace"), target_);
  }
  if (::rename(native(temp_).constData(), native(target_).constData()) != 0) {
    const int saved = errno;
    if (!aside_.isEmpty()) ::rename(native(aside_).constData(), native(target_).constData());
    aside_.clear();
    errno = saved;
    fail(QStringLiteral("Cannot replace"), target_);
  }
  state_ = State::Placed;
}

void StagedCopy::undo() {
  if (state_ == State::Staged || state_ == State::Kept) {
    ::unlink(native(temp_).constData());
  } else if (state_ == State::Placed) {
    if (!aside_.isEmpty())
      ::rename(native(aside_).constData(), native(target_).constData());
    else
      ::unlink(native(target_).constData());
  }
  state_ = State::Done;
}

void StagedCopy::finish(bool removeTwinsToo) {
  if (state_ != State::Placed) return;
  finishUnsynced(removeTwinsToo);
  syncFolder(folder_);
}

void StagedCopy::finishUnsynced(bool removeTwinsToo) {
  if (state_ != State::Placed) return;
  if (!aside_.isEmpty()) ::unlink(native(aside_).constData());
  if (removeTwinsToo) RemoveTwins(folder_, QFileInfo(target_).fileName(), source_);
  state_ = State::Done;
}

bool SyncFolder(const QString& folder) { return syncFolder(folder); }

bool samePath(const QString& a, const QString& b) {
  const QFileInfo ia(a), ib(b);
  return ia.fileName() == ib.fileName() && sameFile(ia.path(), ib.path());
}

void CopyInto(const QString& source, const QString& folder, const QString& name) {
  if (samePath(source, QDir(folder).filePath(name))) return;
  StagedCopy copy(source, folder, name);
  copy.place();
  copy.finish();
}

void MoveInto(const QString& source, const QString& folder, const QString& name) {
  if (samePath(source, QDir(folder).filePath(name))) return;
  StagedCopy copy(source, folder, name, true);
  copy.place();
  copy.finish();
  QFile::remove(source);
}

void CopyTo(const QString& source, const QString& target) {
  const QFileInfo info(target);
  if (samePath(source, target)) return;
  StagedCopy copy(source, info.path(), info.fileName());
  copy.place();
  copy.finish(false);
}

}  // namespace FileFiling
