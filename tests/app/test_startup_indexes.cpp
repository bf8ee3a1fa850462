// Start-up prepares the report inbox's index and the 835 index once the
// working paths are known, so files handed over before the inbox is first
// opened are recorded.
#include <gtest/gtest.h>

#include <QFileInfo>

#include "platform/Database.h"
#include "shell/ReceiverSettings.h"
#include "app/Startup.h"
#include "shell/WindowRegistry.h"
#include "tests/support/PracticeTestSupport.h"

namespace {
const QString kProgram = QStringLiteral("/opt/Tobrin/sablecrest-edi");
}

TEST(StartupIndexes, InboxAndEraIndexesExistAfterStartUp) {
  PracticeTestSupport::RootedPractice p;
  p.fixture.add("MWECR", {{"Code", "NAV"}, {"Extra 1", "NAVICURE"}, {"Submitter ID 1", "RFM20417"}});
  PracticeTestSupport::WindowsDestroyedAtEnd windows;
  ASSERT_FALSE(runStartup({"NAV", p.fixture.dataFolder()}, kProgram).ended);

  const QString reports = receiverSettings().EDIReportsDirectory;
  ASSERT_FALSE(reports.isEmpty());
  ASSERT_TRUE(QFileInfo::exists(Database::folderDatabaseFile(reports)));
  EXPECT_TRUE(Database::openFolder(reports)->tableExists("ediFiles"));
  EXPECT_TRUE(Database::openFolder(reports + "835/")->tableExists("EOBS"));
}
