#include <gtest/gtest.h>

#include <QApplication>
#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "platform/RegistryStore.h"
#include "shell/ReceiverSettings.h"
#include "app/StartupSteps.h"
#include "shell/TfrmLogin.h"
#include "app/TfrmMain.h"
#include "app/Startup.h"
#include "shell/WindowRegistry.h"
#include "tests/support/DialogScript.h"
#include "tests/support/PracticeTestSupport.h"
#include "tests/support/TestEnv.h"
#include "tools/PracticeFixture.h"

namespace {

using TestDialogs::script;
using TestDialogs::dialogLog;

void addUser(PracticeFixture& f, const FixtureValue& code, const FixtureValue& password) {
  f.add("MWSEC", {{"Code", code}, {"Password", password}});
}

}  // namespace

// The start-up step: the switch comes from the user settings file while the
// setup window is not there, the user code is kept, and a failure shows
// "Login Failed." once.
TEST(Login, StartupStep) {
  PracticeFixture f(TestEnv::makeDir("practice"));
  addUser(f, "JDOE", "SECRET");
  ReceiverSettings& rs = receiverSettings();
  rs.DataPath = f.dataPath();
  rs.UserSettingsFile = TestEnv::makeDir("user") + "P_S.ini";

  script({"JDOE", "SECRET", "JDOE", "WRONG"});
  EXPECT_TRUE(runLoginStep());  // switch off: nothing asked
  EXPECT_EQ(rs.UserCode, "");
  EXPECT_EQ(dialogLog(), "");

  IniFile ini(rs.UserSettingsFile);
  ini.writeBool("frmSetup", "cbUseSecurity", true);
  ASSERT_TRUE(ini.save());
  EXPECT_TRUE(runLoginStep());
  EXPECT_EQ(rs.UserCode, "JDOE");
  EXPECT_FALSE(dialogLog().contains("Login Failed."));

  EXPECT_FALSE(runLoginStep());
  EXPECT_EQ(rs.UserCode, "");
  EXPECT_EQ(dialogLog().count("Login Failed."), 1);
}

// The whole start-up on a practice with users: a right code and password
// reach the ready state with "User: <code>"; a wrong password shows "Login
// Failed." once and ends the program before any command is enabled; with the
// switch off no login is asked for.
TEST(Login, StartupSequence) {
  struct Case {
    const char* name;
    bool security;
    QStringList script;
    bool ready;
    QString userCaption;
  };
  const QList<Case> cases = {
      {"right", true, {"joe", "pw"}, true, "User: JOE"},
      {"wrong", true, {"JOE", "WRONG"}, false, ""},
      {"off", false, {"JOE", "PW"}, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PracticeTestSupport::RootedPractice practice(QStringLiteral("%1/MediData").arg(c.name));
    PracticeFixture& fixture = practice.fixture;
    fixture.add("MWECR", {{"Code", "NAV"}, {"Extra 1", "NAVICURE"}, {"Submitter ID 1", "RFM20417"}});
    fixture.add("MWSEC", {{"Code", "JOE"}, {"Password", "PW"}});
    QFile::remove(qEnvironmentVariable("SABLECREST_DIALOG_LOG"));
    script(c.script);
    Dialogs::resetScript();
    receiverSettings() = ReceiverSettings();

    PracticeTestSupport::WindowsDestroyedAtEnd windows;
    ASSERT_FALSE(runStartup({"NAV", fixture.dataFolder()}, "/opt/Tobrin/sablecrest-edi").ended);
    // The switch as the user settings keep it; the ready phase loads it.
    IniFile user(receiverSettings().UserSettingsFile);
    user.writeBool("frmSetup", "cbUseSecurity", c.security);
    ASSERT_TRUE(user.save());

    TfrmMain* main = win().frmMain;
    main->MedisoftTimerTimer();
    EXPECT_EQ(main->IsReady(), c.ready);
    EXPECT_EQ(main->LoginFailed(), !c.ready);
    EXPECT_EQ(main->ProgramEnded(), !c.ready);
    EXPECT_EQ(main->lblUser->text(), c.userCaption);
    EXPECT_EQ(receiverSettings().UserCode, c.ready && c.security ? "JOE" : "");
    const QString log = dialogLog();
    EXPECT_EQ(log.count("Login Failed."), c.ready ? 0 : 1) << log.toStdString();
    EXPECT_EQ(log.contains("INPUT Login|"), c.security) << log.toStdString();
    EXPECT_FALSE(log.contains("WRONG") || log.contains("=> PW") || log.contains("=> pw")) << log.toStdString();
    if (c.ready) {
      EXPECT_TRUE(main->IsCommandEnabled("SendClaims1"));
    } else {
      EXPECT_FALSE(main->IsCommandEnabled("SendClaims1"));
      EXPECT_FALSE(main->IsCommandEnabled("ProgramSetup"));
      EXPECT_FALSE(log.contains("MAINWINDOW \"Sablecrest\"")) << log.toStdString();
    }
  }
}
