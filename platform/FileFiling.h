#pragma once
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <stdexcept>
#include <thread>

// Filing files into folders the way a desktop copy does (the copy keeps the
// file's times), made safe against a crash or a full disk halfway: a copy is
// written beside its target under a temporary name, flushed to disk and only
// then renamed over the target, so the target is always either the old file
// or the whole new one, and a source is deleted only once its copy is durable.
// Where a system compares file names upper-cased, a file of the same name in
// another letter case is found, and replaced rather than twinned.
namespace FileFiling {

// A copy, rename or read that failed, naming the file and the reason.
class FileFilingError : public std::runtime_error {
 public:
  explicit FileFilingError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
  QString message() const { return message_; }

 private:
  QString message_;
};

// Temporary copies carry a name of their own, so that listings can skip them.
bool isTemporaryName(const QString& name);

// The lines of a text as a classic string list reads them: CR, LF or CR LF end
// a line; a last line without a break counts, a trailing break adds none.
QStringList SplitLines(const QString& text);
// The file's bytes as Latin-1 text; throws FileFilingError when it cannot be read.
QString ReadFileText(const QString& path);

// The path of an existing file whose name matches the path's name without
// regard to case (the exact name first); empty when there is none.
QString FindFileNoCase(const QString& path);
// Whether two paths name the same existing file (the same inode).
bool sameFile(const QString& a, const QString& b);
// Whether two paths are the same entry of the same folder.
bool samePath(const QString& a, const QString& b);

QDateTime FileModified(const QString& path);
// Sets the file's modification time; false when it could not be set.
bool SetFileModified(const QString& path, const QDateTime& time);

// Files a copy of source into folder under name; files whose names differ from
// name only in letter case are removed afterwards, the source excepted. Throws
// FileFilingError when it fails; the target is then as it was. A source that
// already is the target is left alone.
void CopyInto(const QString& source, const QString& folder, const QString& name);
// Removes from folder the files whose names differ from name only in letter
// case, except the file keepAlso names (a path) when it is one of them.
void RemoveTwins(const QString& folder, const QString& name, const QString& keepAlso = QString());

// The names in one folder by their upper-cased form, listed once: a run that
// files many files into a folder of years of reports removes each one's
// twins of other letter case without listing the folder for every file.
// Names the run files are noted as it goes; a name another program adds
// after the listing is found by the next run's listing.
class FolderNames {
 public:
  explicit FolderNames(const QString& folder);
  QString folder() const { return folder_; }
  // RemoveTwins through the listing; name is noted as present afterwards.
  void removeTwins(const QString& name, const QString& keepAlso = QString());

 private:
  QString folder_;
  QHash<QString, QStringList> byUpper_;
};

// CopyInto, then deletes the source once its copy is in place.
void MoveInto(const QString& source, const QString& folder, const QString& name);
// A copy to a path the user chose, overwriting: written beside the target and
// renamed over it, so a failed copy leaves the target as it was and no part of
// the copy behind. The user's folder is not one the system files into: files
// whose names differ from the target's only in letter case are left alone.
// Throws FileFilingError when it fails.
void CopyTo(const QString& source, const QString& target);

// Makes the entries of a folder (names placed, renamed or removed) durable;
// false when the system refuses (errno says why).
bool SyncFolder(const QString& folder);

// The steps of CopyInto for callers that do more work between copying and
// renaming: stage a temporary copy, then place it, then finish (or undo).
// A caller that deletes the source afterwards says so with sourceGoes: the
// stage is then a second name of the source's own data (flushed to disk) where
// the file system allows it, and a copy only where it does not.
class StagedCopy {
 public:
  // When the copy's bytes go to disk: as it is staged, or with its name
  // (startSync()), for a caller that has other work to do
  // before it needs them there.
  enum class Flush { AtStaging, WithName };
  StagedCopy(const QString& source, const QString& folder, const QString& name, bool sourceGoes = false,
             Flush flush = Flush::AtStaging);  // throws FileFilingError
  // Stages content in place of the source's bytes (a source converted on its
  // way in); the copy still gets the source's times. The source is only read.
  StagedCopy(const QString& source, const QByteArray& content, const QString& folder, const QString& name,
             Flush flush = Flush::AtStaging);
  ~StagedCopy();  // undoes what was not finished
  StagedCopy(const StagedCopy&) = delete;
  StagedCopy& operator=(const StagedCopy&) = delete;

  // Renames the copy over the target, keeping the file it replaces aside
  // until finish() or undo().
  void place();
  // Puts back the file the copy replaced (or removes the copy when there was
  // none); before place() it discards the temporary copy.
  void undo();
  // Drops the replaced file, removes twins of other letter case (unless told
  // not to) and makes the folder's entries durable.
  void finish(bool removeTwins = true);
  // finish() leaving the folder's entries to the caller, who places many
  // copies into one folder and then makes them durable with SyncFolder once.
  void finishUnsynced(bool removeTwins = true);
  QString target() const { return target_; }

  // For a caller whose own record names the copy before it is placed (a
  // committed row that a recovery after a crash completes by renaming the
  // copy): the staged copy's file name in the folder, startSync() to make
  // the copy's bytes and that name durable, then placeRecorded() to rename it
  // over the target with nothing kept aside. A copy whose record may have
  // been committed is kept (keep()) rather than removed when this object goes.
  // The sync runs on a thread of its own, so that the disk works on the copy
  // while the caller writes its record; awaitSync() waits for it (true when
  // the copy and its name are durable) and throwSyncFailure() names what
  // could not be written. The object waits for it before it goes.
  QString stagedName() const;
  void startSync();
  bool awaitSync();
  void throwSyncFailure() const;
  void placeRecorded();   // throws FileFilingError; the copy then stays staged
  void keep();

 private:
  // Writes the temporary copy through fill (given the open file and the path
  // to name in errors) and names it.
  void stage(const std::function<void(int fd, const QString& path)>& fill);
  // The staged copy's bytes (unless flushed already) and the folder's entries
  // to disk; the path that failed otherwise.
  bool syncNow(QString* failedPath);
  enum class State { Staged, Placed, Done, Kept };
  QString source_, folder_, target_, temp_, aside_;
  State state_ = State::Staged;
  bool flushed_ = true;
  struct SyncResult {
    bool synced = false;
    int error = 0;
    QString failedPath;
  } syncResult_;
  std::thread syncing_;
};

}  // namespace FileFiling
