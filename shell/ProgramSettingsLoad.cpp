#include "claims/Tfrm837.h"
#include "shell/ReceiverSettings.h"
#include "shell/StartupHooks.h"
#include "shell/TfrmSetup.h"
#include "shell/WindowRegistry.h"

// The ready phase's "&Cancel" of the program setup: its three settings files
// are read now that the receiver and the product folders are known.
void loadProgramSettings() {
  WindowRegistry& w = win();
  if (w.frmSetup) w.frmSetup->btnCancelClick();
  // The claim options load while their window is created; when the practice
  // link had not named their file by then, they load now.
  if (w.frm837 && w.frm837->loadedFrom().isEmpty() && !receiverSettings().PracticeReceiverSettingsFile.isEmpty())
    w.frm837->LoadOptions();
}
