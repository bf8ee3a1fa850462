// The wiring app/ makes between windows of different layers once every window
// exists: a lower window reads a higher window's value through a hook.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>

#include "app/Startup.h"
#include "app/TfrmMain.h"
#include "claims/Tfrm837.h"
#include "shell/TfrmSetup.h"
#include "shell/WindowRegistry.h"
#include "tests/support/DialogScript.h"
#include "tests/support/PracticeTestSupport.h"

TEST(WindowWiring, ProgramSetupReadsTheClaimOptionFor4010Claims) {
  PracticeTestSupport::WindowsDestroyedAtEnd windows;
  createAllWindows();
  TfrmSetup& setup = *win().frmSetup;
  ASSERT_TRUE(setup.include4010Claims);
  for (bool checked : {true, false, true}) {
    win().frm837->cbInclude4010Claims->setChecked(checked);
    EXPECT_EQ(setup.include4010Claims(), checked);
  }
}

TEST(WindowWiring, UpdateERAOfTheProgramSetupRunsTheViewersCodeTableUpdate) {
  PracticeTestSupport::WindowsDestroyedAtEnd windows;
  createAllWindows();
  win().frmSetup->Button6->click();
  // No update server is configured here: the viewer's update says so itself.
  EXPECT_EQ(TestDialogs::messages(),
            QStringList{"MESSAGE [OK] The ERA code tables cannot be downloaded: no update server is set. => OK"});
}

TEST(WindowWiring, TheMainWindowsEra835ShowsTheEraSetup) {
  PracticeTestSupport::WindowsDestroyedAtEnd windows;
  createAllWindows();
  TestDialogs::script({"Cancel"});
  win().frmMain->ERA835SetupClick();
  EXPECT_TRUE(TestDialogs::dialogLog().contains("CHOICE 835 Remittance Application Setup [Cancel|Save] => Cancel"))
      << TestDialogs::dialogLog().toStdString();
}
