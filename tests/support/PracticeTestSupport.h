#pragma once
// Receiver settings as the program's start-up leaves them, for tests of the
// windows and routines that read them.
#include "shell/ReceiverSettings.h"
#include "tests/support/TestEnv.h"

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

}  // namespace PracticeTestSupport
