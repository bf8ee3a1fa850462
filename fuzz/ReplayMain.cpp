// Runs a fuzz target over committed inputs once, without libFuzzer: each
// argument is an input file or a folder of them. Built into the normal build,
// so the regression inputs are replayed by every test run.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
  QStringList inputs;
  for (int i = 1; i < argc; ++i) {
    const QString arg = QString::fromLocal8Bit(argv[i]);
    if (QFileInfo(arg).isDir()) {
      QStringList found;
      QDirIterator it(arg, QDir::Files, QDirIterator::Subdirectories);
      while (it.hasNext()) found << it.next();
      std::sort(found.begin(), found.end());
      inputs << found;
    } else if (QFileInfo(arg).isFile()) {
      inputs << arg;
    }
  }
  LLVMFuzzerInitialize(&argc, &argv);
  for (const QString& path : inputs) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
      std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
      return 1;
    }
    const QByteArray bytes = f.readAll();
    std::fprintf(stderr, "input %s (%lld bytes)\n", qPrintable(path), static_cast<long long>(bytes.size()));
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
  }
  std::printf("%lld inputs replayed\n", static_cast<long long>(inputs.size()));
  return 0;
}
