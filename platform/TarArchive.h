#pragma once
#include <QDateTime>
#include <QString>
#include <memory>
#include <stdexcept>

class QIODevice;

// Gzip-compressed tar archives (libarchive), the format of the report backups.
// Nothing here touches the disk beyond the archive itself and the files it is
// handed: where entries land is the caller's choice, after it has looked at
// what each entry is.
namespace TarArchive {

class ArchiveError : public std::runtime_error {
 public:
  explicit ArchiveError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
  QString message() const { return message_; }

 private:
  QString message_;
};

struct Entry {
  enum class Kind { File, Folder, Link, Special };  // Link: symbolic or hard; Special: devices, pipes, sockets
  QString path;  // as the archive names it
  Kind kind = Kind::File;
  qint64 size = 0;
  QDateTime modified;
};

// Writes an archive to path (the caller names a temporary file and renames it).
class Writer {
 public:
  explicit Writer(const QString& path);  // throws ArchiveError
  ~Writer();
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  // A folder entry, and a file entry with the bytes and time of source.
  void addFolder(const QString& path, const QDateTime& modified);
  void addFile(const QString& path, const QString& source);
  // Finishes the archive; the file is whole only after this.
  void close();

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};

// Reads the entries of an archive in order.
class Reader {
 public:
  explicit Reader(const QString& path);  // throws ArchiveError
  ~Reader();
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // The next entry; false at the end. Throws ArchiveError for a damaged archive.
  bool next(Entry& entry);
  // Copies the current file entry's bytes into out.
  void readData(QIODevice& out);

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};

}  // namespace TarArchive
