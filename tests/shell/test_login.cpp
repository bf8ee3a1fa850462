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
#include "shell/TfrmLogin.h"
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

// The check against MWSEC compares code and password exactly as stored.
TEST(Login, CredentialsCompareAsStored) {
  PracticeFixture f(TestEnv::makeDir("practice"));
  addUser(f, "JDOE", "SECRET");
  addUser(f, "MIXED", "Secret");
  addUser(f, "NOPASS", FixtureValue());
  addUser(f, "TRAIL", "PW ");
  struct Case { const char* code; const char* password; bool ok; };
  const QList<Case> cases = {
      {"JDOE", "SECRET", true},   {"JDOE", "SECRE", false},  {"JDOE", "secret", false},
      {"jdoe", "SECRET", false},  {"JDOE ", "SECRET", false}, {"NOBODY", "", false},
      {"NOPASS", "", true},       {"NOPASS", "X", false},     {"MIXED", "SECRET", false},
      {"MIXED", "Secret", true},  {"TRAIL", "PW", false},     {"TRAIL", "PW ", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1/%2").arg(c.code, c.password).toStdString());
    EXPECT_EQ(TfrmLogin::CheckCredentials(f.db(), c.code, c.password), c.ok);
  }
}

// Both edits upper-case what is typed, so a lower-case name finds the user
// and a stored password with lower-case letters can never be typed.
TEST(Login, ScriptedLoginUpperCasesAndMasksPassword) {
  PracticeFixture f(TestEnv::makeDir("practice"));
  addUser(f, "JDOE", "SECRET");
  addUser(f, "MIXED", "Secret");
  script({"jdoe", "secret", "MIXED", "Secret", "JDOE", "WRONG"});
  TfrmLogin login;
  EXPECT_TRUE(login.Login(f.db(), true));
  EXPECT_TRUE(login.DialogShown());
  EXPECT_EQ(login.LoggedInUser(), "JDOE");
  EXPECT_FALSE(login.Login(f.db(), true));
  EXPECT_EQ(login.LoggedInUser(), "");
  EXPECT_FALSE(login.Login(f.db(), true));
  EXPECT_EQ(login.LoggedInUser(), "");
  // Nothing typed stays in the dialog afterwards.
  EXPECT_EQ(login.mePassword->text(), "");

  const QString log = dialogLog();
  EXPECT_TRUE(log.contains("INPUT Login|User Name => jdoe")) << log.toStdString();
  EXPECT_TRUE(log.contains("INPUT Login|Password: => ***")) << log.toStdString();
  for (const char* secret : {"secret", "SECRET", "Secret", "WRONG"})
    EXPECT_FALSE(log.contains(secret)) << secret << "\n" << log.toStdString();
}

// Cancel or an empty user name never logs in, even when a user with an empty
// code and password exists.
TEST(Login, CancelOrEmptyNameNeverLogsIn) {
  PracticeFixture f(TestEnv::makeDir("practice"));
  addUser(f, "", "");
  addUser(f, FixtureValue(), FixtureValue());
  addUser(f, "JDOE", "SECRET");
  script({"Cancel", "JDOE", "Cancel", "\"\"", "\"\"", "JDOE", "SECRET"});
  TfrmLogin login;
  EXPECT_FALSE(login.Login(f.db(), true));  // Cancel on the name
  EXPECT_FALSE(login.Login(f.db(), true));  // Cancel on the password
  EXPECT_FALSE(login.Login(f.db(), true));  // empty name and password
  EXPECT_EQ(login.LoggedInUser(), "");
  EXPECT_TRUE(login.Login(f.db(), true));
  EXPECT_EQ(login.LoggedInUser(), "JDOE");
  EXPECT_FALSE(TfrmLogin::CheckCredentials(f.db(), "", ""));
}

// Security off, or a practice without users: no dialog, no user.
TEST(Login, NoDialogWithoutSecurityOrUsers) {
  PracticeFixture f(TestEnv::makeDir("practice"));
  script({"JDOE", "SECRET"});
  TfrmLogin login;
  EXPECT_TRUE(login.Login(f.db(), true));
  EXPECT_FALSE(login.DialogShown());
  EXPECT_EQ(login.LoggedInUser(), "");
  addUser(f, "JDOE", "SECRET");
  EXPECT_TRUE(login.Login(f.db(), false));
  EXPECT_FALSE(login.DialogShown());
  EXPECT_EQ(login.LoggedInUser(), "");
  EXPECT_EQ(dialogLog(), "");
}

// The window itself without a script: typing upper-cases, OK confirms,
// Cancel and the close box empty the edits and never log in, Ctrl+F1 fills
// in the support user with an empty password.
TEST(Login, ModalWindow) {
  PracticeFixture f(TestEnv::makeDir("practice"));
  addUser(f, "JDOE", "SECRET");
  addUser(f, "VORLAND", "");
  addUser(f, "", "");
  qunsetenv("SABLECREST_DIALOG_SCRIPT");
  TfrmLogin login;
  EXPECT_EQ(login.windowTitle(), "Login");
  EXPECT_EQ(login.mePassword->echoMode(), QLineEdit::Password);
  EXPECT_TRUE(login.Button1->isDefault());
  EXPECT_EQ(login.Action1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F1));

  auto then = [&login](std::function<void()> what) {
    QTimer::singleShot(0, [&login, what] {
      if (QApplication::activeModalWidget() != &login) {
        ADD_FAILURE() << "the login is not the modal window";
        QWidget* other = QApplication::activeModalWidget();
        (other ? other : static_cast<QWidget*>(&login))->close();
        return;
      }
      EXPECT_EQ(login.focusWidget(), login.edtUserName);
      what();
    });
  };
  then([&] {
    login.edtUserName->insert("jdoe");
    login.mePassword->insert("secret");
    EXPECT_EQ(login.edtUserName->text(), "JDOE");
    EXPECT_EQ(login.mePassword->text(), "SECRET");
    login.Button1->click();
  });
  EXPECT_TRUE(login.Login(f.db(), true));
  EXPECT_EQ(login.LoggedInUser(), "JDOE");

  then([&] {
    login.edtUserName->insert("jdoe");
    login.mePassword->insert("secret");
    login.Button2->click();
    EXPECT_EQ(login.edtUserName->text(), "");
    EXPECT_EQ(login.mePassword->text(), "");
  });
  EXPECT_FALSE(login.Login(f.db(), true));

  then([&] {
    login.edtUserName->insert("jdoe");
    login.mePassword->insert("secret");
    login.close();
  });
  EXPECT_FALSE(login.Login(f.db(), true));

  then([&] {
    login.edtUserName->insert("jdoe");
    login.Action1->trigger();
  });
  EXPECT_TRUE(login.Login(f.db(), true));
  EXPECT_EQ(login.LoggedInUser(), "VORLAND");
}

// The support user name is a setting of the shared global file.
TEST(Login, SupportUserNameIsASetting) {
  ReceiverSettings& rs = receiverSettings();
  rs.GlobalSettingsFile.clear();
  EXPECT_EQ(TfrmLogin::SupportUserName(), "VORLAND");
  rs.GlobalSettingsFile = TestEnv::makeDir("shared") + "SBCR.ini";
  EXPECT_EQ(TfrmLogin::SupportUserName(), "VORLAND");
  IniFile ini(rs.GlobalSettingsFile);
  ini.writeString("frmLogin", "SupportUserName", "helpdesk");
  ASSERT_TRUE(ini.save());
  EXPECT_EQ(TfrmLogin::SupportUserName(), "HELPDESK");

  TfrmLogin login;
  login.mePassword->setText("X");
  login.Action1Execute();
  EXPECT_EQ(login.result(), QDialog::Accepted);
  EXPECT_EQ(login.UserName(), "HELPDESK");
  EXPECT_EQ(login.Password(), "");
}
