#include "app/StartupSteps.h"

#include <QAction>
#include <QCheckBox>
#include <memory>

#include "app/TfrmMain.h"
#include "claims/Tfrm837.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "remittance/Tfrm835Setup.h"
#include "shell/ReceiverSettings.h"
#include "shell/TfrmLogin.h"
#include "shell/TfrmPracticeManagement.h"
#include "shell/TfrmSetup.h"
#include "shell/WindowRegistry.h"

namespace {

// The setup window holds the switch once its settings are loaded; before the
// window exists the user settings file holds the same value.
bool securitySwitchOn() {
  if (TfrmSetup* setup = win().frmSetup) return setup->cbUseSecurity->isChecked();
  const QString file = receiverSettings().UserSettingsFile;
  if (file.isEmpty()) return false;
  return IniFile(file).readBool(TfrmSetup::kSection, QStringLiteral("cbUseSecurity"), false);
}

void showUserOnMainWindow(const QString& caption) {
  if (TfrmMain* main = win().frmMain) main->lblUser->setText(caption);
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
  // The practice link's connection; without the link (a tool, a test) the
  // practice database at DataPath. Errors opening it or MWSEC reach the
  // start-up sequence.
  std::unique_ptr<Database> ownDb;
  Database* db = nullptr;
  if (TfrmPracticeManagement* link = win().frmPracticeManagement; link && link->isPracticeOpen()) {
    db = &link->practiceDb();
  } else {
    ownDb = Database::openPractice(rs.DataPath);
    db = ownDb.get();
  }
  if (!dialog->Login(*db, true)) {
    Dialogs::showMessage(QStringLiteral("Login Failed."));
    return false;
  }
  rs.UserCode = dialog->LoggedInUser();
  if (dialog->DialogShown()) showUserOnMainWindow(QStringLiteral("User: ") + rs.UserCode);
  return true;
}

// The ready phase's "&Cancel" of the program setup: its three settings files
// are read now that the receiver and the product folders are known.
void loadProgramSettings() {
  WindowRegistry& w = win();
  if (w.frmSetup) w.frmSetup->btnCancelClick();
  // The claim options load while their window is created; when the practice
  // link had not named their file by then, they load now.
  if (w.frm837 && w.frm837->loadedFrom().isEmpty() && !receiverSettings().PracticeReceiverSettingsFile.isEmpty())
    w.frm837->LoadOptions();
  // The ERA options wait for the practice and the receiver, known by now.
  if (w.frm835Setup) w.frm835Setup->LoadOptions();
}

void runAutomaticUpdateCheck() {
  TfrmSetup* setup = win().frmSetup;
  if (!setup) return;
  // The updater replaces the program, which must not be running then.
  if (setup->CheckUpdates(true))
    if (TfrmMain* main = win().frmMain) main->EndProgram(0);
}
