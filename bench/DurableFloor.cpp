#include "DurableFloor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace DurableFloor {

namespace {

bool writeAll(int fd, const QByteArray& bytes) {
  for (qsizetype done = 0; done < bytes.size();) {
    const ssize_t put = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += put;
  }
  return true;
}

bool fileOne(const QByteArray& folder, const File& file) {
  const QByteArray target = folder + '/' + QFile::encodeName(file.name);
  const QByteArray temp = folder + "/.floor-" + QFile::encodeName(file.name);
  const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool written = writeAll(fd, file.bytes) && ::fsync(fd) == 0;
  ::close(fd);
  if (!written || ::rename(temp.constData(), target.constData()) != 0) return false;
  const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return false;
  const bool synced = ::fsync(dir) == 0;
  ::close(dir);
  return synced;
}

}  // namespace

double fileAll(const QString& folder, const QList<File>& files) {
  const QByteArray native = QFile::encodeName(folder);
  ::mkdir(native.constData(), 0755);
  QElapsedTimer timer;
  timer.start();
  for (const File& file : files) {
    if (!fileOne(native, file)) {
      std::fprintf(stderr, "floor: cannot file %s in %s: %s\n", qPrintable(file.name), native.constData(),
                   std::strerror(errno));
      return -1;
    }
  }
  return double(timer.nsecsElapsed()) / 1e9;
}

}  // namespace DurableFloor
