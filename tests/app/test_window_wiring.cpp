// The wiring app/ makes between windows of different layers once every window
// exists: a lower window reads a higher window's value through a hook.
#include <gtest/gtest.h>

#include <QCheckBox>

#include "app/Startup.h"
#include "claims/Tfrm837.h"
#include "shell/TfrmSetup.h"
#include "shell/WindowRegistry.h"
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
