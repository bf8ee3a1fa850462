#pragma once
// A practice and the receiver settings as the program's start-up finds and
// leaves them, for tests of the windows and routines that read them. Header
// only: it needs the shell library, which the test binaries above it link.
#include "platform/RegistryStore.h"
#include "shell/ReceiverSettings.h"
#include "app/Startup.h"
#include "shell/WindowRegistry.h"
#include "tests/support/TestEnv.h"
#include "tools/PracticeFixture.h"

namespace PracticeTestSupport {

// The root data folder and the product's shared, user, working and reports
// folders of the receiver's partner and submitter (set those first), laid out
// as start-up lays them out below the test's temporary folder:
// root/, root/Sablecrest/, data/Sablecrest/, data/Sablecrest/<partner>_<submitter>/
// and root/Sablecrest/<partner>_<submitter>/.
inline void makeProductFolders(ReceiverSettings& rs) {
  const QString receiver = rs.receiverFolderName();
  rs.RootDataPath = TestEnv::makeDir("root");
  rs.SharedProductDirectory = TestEnv::makeDir("root/Sablecrest");
  rs.UserProductDirectory = TestEnv::makeDir("data/Sablecrest");
  rs.WorkingDirectory = TestEnv::makeDir("data/Sablecrest/" + receiver);
  rs.EDIReportsDirectory = TestEnv::makeDir("root/Sablecrest/" + receiver);
}

// A root data folder (below the test's temporary folder) holding one practice,
// "Tutor", of the current data version, and named to start-up as the practice
// program's root data path; the receiver rows are the test's.
struct RootedPractice {
  QString root;
  PracticeFixture fixture;

  explicit RootedPractice(const QString& rootName = QStringLiteral("MediData"))
      : root(TestEnv::makeDir(rootName)), fixture(root + "Tutor") {
    fixture.add("MWOPT", {{"Data Version Number", 19}});
    RegistryStore::writeString("Software\\Medisoft", "Root Data Path", root);
  }
};

// Destroys every window start-up made when the test's scope ends.
struct WindowsDestroyedAtEnd {
  WindowsDestroyedAtEnd() = default;
  WindowsDestroyedAtEnd(const WindowsDestroyedAtEnd&) = delete;
  WindowsDestroyedAtEnd& operator=(const WindowsDestroyedAtEnd&) = delete;
  ~WindowsDestroyedAtEnd() { destroyAllWindows(); }
};

}  // namespace PracticeTestSupport
