#pragma once
// What every fuzz target shares: include this header once, in the target's
// only source file, and define LLVMFuzzerTestOneInput. The header defines
// LLVMFuzzerInitialize, which gives the process its own temporary HOME and
// XDG folders, scripted dialogs and an offscreen QApplication before the first
// input, as the tests have.
//
// A target checks more than "no crash": FUZZ_CHECK states what must hold for
// every input (split pieces join back to their text, an amount survives its
// round trip); a broken one prints what failed and aborts, which libFuzzer
// reports as a finding and the replay test as a failure.
//
// State kept across inputs (a window, a receiver's folders) is made once and
// never destroyed, `static T& t = *new T;`: at exit Qt's own statics (the
// database driver's connection table among them) go before a target's would.
#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#define FUZZ_CHECK(condition, what)                                                                     \
  do {                                                                                                  \
    if (!(condition)) {                                                                                 \
      std::fprintf(stderr, "FUZZ_CHECK failed at %s:%d: %s\n  %s\n", __FILE__, __LINE__, #condition,   \
                   QString(what).toLocal8Bit().constData());                                           \
      std::abort();                                                                                     \
    }                                                                                                   \
  } while (false)

namespace Fuzz {

// The process's temporary root (in memory where /dev/shm exists, so that the
// file-filing targets are not held up by the disk's flushes).
inline QString root() {
  static std::unique_ptr<QTemporaryDir> dir;
  if (!dir) {
    const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    dir = std::make_unique<QTemporaryDir>(base + QStringLiteral("/sablecrest-fuzz-XXXXXX"));
  }
  return dir->path() + QLatin1Char('/');
}

// A folder below the root, created empty (its former content removed).
inline QString freshDir(const QString& relative) {
  QDir folder(root() + relative);
  folder.removeRecursively();
  QDir().mkpath(folder.path());
  return folder.path() + QLatin1Char('/');
}

inline QString writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  FUZZ_CHECK(f.open(QIODevice::WriteOnly | QIODevice::Truncate), path);
  FUZZ_CHECK(f.write(bytes) == bytes.size(), path);
  return path;
}

inline QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline QByteArray bytes(const uint8_t* data, size_t size) {
  return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

inline void initialise() {
  const QString base = root();
  for (const char* sub : {"home", "config", "data", "cache", "runtime", "documents", "print"})
    QDir().mkpath(base + QLatin1String(sub));
  QFile::setPermissions(base + QStringLiteral("runtime"),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  qputenv("HOME", (base + QStringLiteral("home")).toUtf8());
  qputenv("XDG_CONFIG_HOME", (base + QStringLiteral("config")).toUtf8());
  qputenv("XDG_DATA_HOME", (base + QStringLiteral("data")).toUtf8());
  qputenv("XDG_CACHE_HOME", (base + QStringLiteral("cache")).toUtf8());
  qputenv("XDG_RUNTIME_DIR", (base + QStringLiteral("runtime")).toUtf8());
  qputenv("XDG_DOCUMENTS_DIR", (base + QStringLiteral("documents")).toUtf8());
  qputenv("SABLECREST_PRINT_DIR", (base + QStringLiteral("print")).toUtf8());
  qputenv("SABLECREST_NOW", "2026-03-04T09:00:00");
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Every dialog is answered with its first button, and nothing is logged:
  // the log would grow by a line at every input.
  QFile script(base + QStringLiteral("dialog-script.txt"));
  script.open(QIODevice::WriteOnly);
  qputenv("SABLECREST_DIALOG_SCRIPT", script.fileName().toUtf8());
  static int argc = 1;
  static char name[] = "fuzz";
  static char* argv[] = {name, nullptr};
  // Never destroyed: the windows a target keeps in statics outlive the last
  // input, and Qt's own clean-up at exit must not run before them.
  new QApplication(argc, argv);
}

}  // namespace Fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Fuzz::initialise();
  return 0;
}
