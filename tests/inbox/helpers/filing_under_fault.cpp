// An import of the files waiting in a receiver's working folder, run while
// every forced write of the process (fsync and fdatasync, the intake's own
// and the database engine's) is counted from the start of the import to its
// end; the n-th one either ends the process on the spot, as a crash would
// (kill), or fails with an input/output error (fail). With count it prints how
// many forced writes the import made. The receiver's folders are laid out as
// the inbox tests lay them out below ROOT.
//   filing_under_fault count|kill|fail N ROOT
#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/Startup.h"
#include "inbox/TfrmPostTransmit.h"
#include "shell/ReceiverSettings.h"
#include "shell/WindowRegistry.h"

namespace {

enum class Mode { Count, Kill, Fail };
Mode g_mode = Mode::Count;
long g_at = 0;
bool g_armed = false;
// The copy's bytes are flushed on a thread of their own, beside the database's.
std::atomic<long> g_seen{0};

// Whether the forced write about to happen is the one to hit; ends the
// process there in kill mode.
bool hit() {
  if (!g_armed) return false;
  if (++g_seen != g_at || g_mode == Mode::Count) return false;
  if (g_mode == Mode::Kill) ::kill(::getpid(), SIGKILL);
  errno = EIO;
  return true;
}

template <typename F>
F real(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

QString folder(const QString& root, const QString& relative) {
  const QString path = QDir(root).filePath(relative) + QLatin1Char('/');
  QDir().mkpath(path);
  return path;
}

}  // namespace

extern "C" int fsync(int fd) {
  static auto next = real<int (*)(int)>("fsync");
  return hit() ? -1 : next(fd);
}

extern "C" int fdatasync(int fd) {
  static auto next = real<int (*)(int)>("fdatasync");
  return hit() ? -1 : next(fd);
}

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: filing_under_fault count|kill|fail N ROOT\n");
    return 2;
  }
  const QByteArray mode(argv[1]);
  g_mode = mode == "kill" ? Mode::Kill : mode == "fail" ? Mode::Fail : Mode::Count;
  g_at = std::atol(argv[2]);
  QApplication app(argc, argv);
  const QString root = QString::fromLocal8Bit(argv[3]);
  const QString partner = QStringLiteral("AVAILITY");

  ReceiverSettings& rs = receiverSettings();
  rs.PartnerCode = partner;
  rs.SubmitterID = "SUB01";
  rs.ReceiverCode = "EDI01";
  rs.RootDataPath = folder(root, "root");
  rs.SharedProductDirectory = folder(root, "root/Sablecrest");
  rs.DataDirectory = folder(root, "root/Practice");
  rs.PracticeProductDirectory = folder(root, "root/Practice/Sablecrest");
  rs.UserProductDirectory = folder(root, "data/Sablecrest");
  rs.WorkingDirectory = folder(root, "data/Sablecrest/" + partner + "_SUB01");
  rs.EDIReportsDirectory = folder(root, "root/Sablecrest/" + partner + "_SUB01");
  createAllWindows();
  TfrmPostTransmit& inbox = *win().frmPostTransmit;
  inbox.PrepareAfterSettings();

  g_armed = true;
  inbox.ImportNew(rs.WorkingDirectory, rs.EDIReportsDirectory);
  g_armed = false;
  if (g_mode == Mode::Count) std::printf("%ld\n", g_seen.load());
  destroyAllWindows();
  return 0;
}
