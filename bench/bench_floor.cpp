// The durable-write floor alone: files N files of about 2 KiB into a folder
// (write, sync, rename, sync the folder), then the same names again over
// them, and prints both times. bench_intake measures the same floor over its
// own files in its own run; this program shows the floor by itself.
//   bench_floor [files] [folder]
#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>
#include <cstdio>

#include "DurableFloor.h"

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 1000;
  QTemporaryDir scratch(QDir::tempPath() + "/sablecrest-floor-XXXXXX");
  const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : scratch.path() + "/floor";
  QList<DurableFloor::File> files;
  for (int i = 0; i < count; ++i) files.append({QStringLiteral("REPORT%1.RSP").arg(i), QByteArray(2000, 'x')});
  const double fresh = DurableFloor::fileAll(folder, files);
  const double again = DurableFloor::fileAll(folder, files);
  if (fresh < 0 || again < 0) return 1;
  std::printf("floor, new files       %5d files in %.3f s: %8.1f files/s\n", count, fresh, count / fresh);
  std::printf("floor, replaced files  %5d files in %.3f s: %8.1f files/s\n", count, again, count / again);
  return 0;
}
