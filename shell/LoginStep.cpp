#include <QAction>
#include <QMenu>
#include <memory>

#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "shell/ReceiverSettings.h"
#include "shell/StartupHooks.h"
#include "shell/TfrmLogin.h"
#include "shell/TfrmMain.h"
#include "shell/TfrmSetup.h"
#include "shell/WindowRegistry.h"

#include <QCheckBox>

namespace {

// The setup window holds the switch once its settings are loaded; before the
// window exists the user settings file holds the same value.
bool securitySwitchOn() {
  if (TfrmSetup* setup = win().frmSetup) return setup->cbUseSecurity->isChecked();
  const QString file = receiverSettings().UserSettingsFile;
  if (file.isEmpty()) return false;
  return IniFile(file).readBool(TfrmSetup::kSection, QStringLiteral("cbUseSecurity"), false);
}

// The main window's menu item lblUser, found by its name.
void showUserOnMainWindow(const QString& caption) {
  TfrmMain* main = win().frmMain;
  if (!main) return;
  for (QObject* item : main->findChildren<QObject*>(QStringLiteral("lblUser"))) {
    if (auto* action = qobject_cast<QAction*>(item)) action->setText(caption);
    else if (auto* menu = qobject_cast<QMenu*>(item)) menu->setTitle(caption);
  }
}

}  // namespace

bool runLoginStep() {
  ReceiverSettings& rs = receiverSettings();
  rs.UserCode.clear();
  if (!securitySwitchOn()) return true;

  std::unique_ptr<TfrmLogin> own;
  TfrmLogin* dialog = win().frmLogin;
  if (!dialog) {
    own = std::make_unique<TfrmLogin>();
    dialog = own.get();
  }
  // Errors opening the practice database or MWSEC reach the start-up sequence.
  std::unique_ptr<Database> db = Database::openPractice(rs.DataPath);
  if (!dialog->Login(*db, true)) {
    Dialogs::showMessage(QStringLiteral("Login Failed."));
    return false;
  }
  rs.UserCode = dialog->LoggedInUser();
  if (dialog->DialogShown()) showUserOnMainWindow(QStringLiteral("User: ") + rs.UserCode);
  return true;
}
