#include "platform/TarArchive.h"

#include <QFile>
#include <QFileInfo>

#ifdef SABLECREST_HAVE_LIBARCHIVE
#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>
#endif

namespace TarArchive {

#ifdef SABLECREST_HAVE_LIBARCHIVE

namespace {

QString archiveError(struct archive* a, const QString& what) {
  const char* text = archive_error_string(a);
  return what + QStringLiteral(": ") + (text ? QString::fromUtf8(text) : QStringLiteral("unknown error"));
}

}  // namespace

struct Writer::Impl {
  struct archive* a = nullptr;
  QString path;
  bool closed = false;
};

Writer::Writer(const QString& path) : d(std::make_unique<Impl>()) {
  d->path = path;
  d->a = archive_write_new();
  archive_write_add_filter_gzip(d->a);
  archive_write_set_format_pax_restricted(d->a);
  if (archive_write_open_filename(d->a, QFile::encodeName(path).constData()) != ARCHIVE_OK)
    throw ArchiveError(archiveError(d->a, QStringLiteral("The archive %1 cannot be written").arg(path)));
}

Writer::~Writer() {
  if (!d->closed) archive_write_close(d->a);
  archive_write_free(d->a);
}

void Writer::addFolder(const QString& path, const QDateTime& modified) {
  archive_entry* e = archive_entry_new();
  archive_entry_set_pathname_utf8(e, path.toUtf8().constData());
  archive_entry_set_filetype(e, AE_IFDIR);
  archive_entry_set_perm(e, 0755);
  archive_entry_set_mtime(e, modified.toSecsSinceEpoch(), 0);
  const int rc = archive_write_header(d->a, e);
  archive_entry_free(e);
  if (rc != ARCHIVE_OK) throw ArchiveError(archiveError(d->a, QStringLiteral("%1 cannot be added to %2").arg(path, d->path)));
}

void Writer::addFile(const QString& path, const QString& source) {
  QFile in(source);
  if (!in.open(QIODevice::ReadOnly))
    throw ArchiveError(QStringLiteral("%1 cannot be read: %2").arg(source, in.errorString()));
  const QFileInfo info(source);
  archive_entry* e = archive_entry_new();
  archive_entry_set_pathname_utf8(e, path.toUtf8().constData());
  archive_entry_set_filetype(e, AE_IFREG);
  archive_entry_set_perm(e, 0644);
  archive_entry_set_size(e, in.size());
  archive_entry_set_mtime(e, info.lastModified().toSecsSinceEpoch(), 0);
  const int rc = archive_write_header(d->a, e);
  archive_entry_free(e);
  if (rc != ARCHIVE_OK) throw ArchiveError(archiveError(d->a, QStringLiteral("%1 cannot be added to %2").arg(path, d->path)));
  while (!in.atEnd()) {
    const QByteArray chunk = in.read(1 << 16);
    if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
      throw ArchiveError(QStringLiteral("%1 cannot be read: %2").arg(source, in.errorString()));
    if (archive_write_data(d->a, chunk.constData(), size_t(chunk.size())) != chunk.size())
      throw ArchiveError(archiveError(d->a, QStringLiteral("%1 cannot be added to %2").arg(path, d->path)));
  }
}

void Writer::close() {
  d->closed = true;
  if (archive_write_close(d->a) != ARCHIVE_OK)
    throw ArchiveError(archiveError(d->a, QStringLiteral("The archive %1 cannot be finished").arg(d->path)));
}

struct Reader::Impl {
  struct archive* a = nullptr;
  QString path;
};

Reader::Reader(const QString& path) : d(std::make_unique<Impl>()) {
  d->path = path;
  d->a = archive_read_new();
  archive_read_support_filter_all(d->a);
  archive_read_support_format_tar(d->a);
  archive_read_support_format_gnutar(d->a);
  if (archive_read_open_filename(d->a, QFile::encodeName(path).constData(), 1 << 16) != ARCHIVE_OK)
    throw ArchiveError(archiveError(d->a, QStringLiteral("The archive %1 cannot be read").arg(path)));
}

Reader::~Reader() { archive_read_free(d->a); }

bool Reader::next(Entry& entry) {
  archive_entry* e = nullptr;
  const int rc = archive_read_next_header(d->a, &e);
  if (rc == ARCHIVE_EOF) return false;
  if (rc < ARCHIVE_WARN) throw ArchiveError(archiveError(d->a, QStringLiteral("The archive %1 is damaged").arg(d->path)));
  const char* utf8 = archive_entry_pathname_utf8(e);
  entry.path = utf8 ? QString::fromUtf8(utf8) : QFile::decodeName(archive_entry_pathname(e));
  entry.size = archive_entry_size(e);
  entry.modified = QDateTime::fromSecsSinceEpoch(archive_entry_mtime(e));
  if (archive_entry_hardlink(e) || archive_entry_symlink(e)) {
    entry.kind = Entry::Kind::Link;
  } else {
    switch (archive_entry_filetype(e)) {
      case AE_IFREG: entry.kind = Entry::Kind::File; break;
      case AE_IFDIR: entry.kind = Entry::Kind::Folder; break;
      case AE_IFLNK: entry.kind = Entry::Kind::Link; break;
      default: entry.kind = Entry::Kind::Special; break;
    }
  }
  return true;
}

void Reader::readData(QIODevice& out) {
  char buffer[1 << 16];
  for (;;) {
    const la_ssize_t n = archive_read_data(d->a, buffer, sizeof buffer);
    if (n == 0) return;
    if (n < 0) throw ArchiveError(archiveError(d->a, QStringLiteral("The archive %1 is damaged").arg(d->path)));
    if (out.write(buffer, n) != n) throw ArchiveError(QStringLiteral("A file of %1 cannot be written: %2").arg(d->path, out.errorString()));
  }
}

#else

struct Writer::Impl {};
struct Reader::Impl {};
Writer::Writer(const QString&) { throw ArchiveError(QStringLiteral("This build cannot write archives.")); }
Writer::~Writer() = default;
void Writer::addFolder(const QString&, const QDateTime&) {}
void Writer::addFile(const QString&, const QString&) {}
void Writer::close() {}
Reader::Reader(const QString&) { throw ArchiveError(QStringLiteral("This build cannot read archives.")); }
Reader::~Reader() = default;
bool Reader::next(Entry&) { return false; }
void Reader::readData(QIODevice&) {}

#endif

}  // namespace TarArchive
