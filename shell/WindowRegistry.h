#pragma once
#include <QStringList>

class TfrmMain;
class TfrmSplash;
class TfrmSrchReceiver;
class TfrmLogin;
class TfrmPracticeManagement;
class Tfrm837Claims;
class Tfrm837;
class Tfrm837p;
class Tfrm837i;
class TfrmPostTransmit;
class TfrmSetup;
class TfrmProgress;
class TfrmOutput;
class UpdateChecker;
class TfrmFTPSetup;
class TfrmFtp;
class TfrmVendorCH;
class TfrmReports;
class Tfrm835View;
class Tfrm835Autopost;
class Tfrm835Setup;
class TfrmRemitTRN;
class TfrmNewCAS;
class TfrmRemitCLA;
class Tfrm835Rpt;
class Tfrm835Adjs;
class TfrmRemitInfo;
class TfrmICDVerChoice;

// Every window of the program exists once for the life of the process, created
// at start-up in the order of the members below, and is reached through here.
struct WindowRegistry {
  TfrmMain* frmMain = nullptr;
  TfrmSplash* frmSplash = nullptr;
  TfrmSrchReceiver* frmSrchReceiver = nullptr;
  TfrmLogin* frmLogin = nullptr;
  TfrmPracticeManagement* frmPracticeManagement = nullptr;
  Tfrm837Claims* frm837Claims = nullptr;
  Tfrm837* frm837 = nullptr;
  Tfrm837p* frm837p = nullptr;
  Tfrm837i* frm837i = nullptr;
  TfrmPostTransmit* frmPostTransmit = nullptr;
  TfrmSetup* frmSetup = nullptr;
  TfrmProgress* frmProgress = nullptr;
  TfrmOutput* frmOutput = nullptr;
  UpdateChecker* updateChecker = nullptr;
  TfrmFTPSetup* frmFTPSetup = nullptr;
  TfrmFtp* frmFtp = nullptr;
  TfrmVendorCH* frmVendorCH = nullptr;
  TfrmReports* frmReports = nullptr;
  Tfrm835View* frm835View = nullptr;
  Tfrm835Autopost* frm835Autopost = nullptr;
  Tfrm835Setup* frm835Setup = nullptr;
  TfrmRemitTRN* frmRemitTRN = nullptr;
  TfrmNewCAS* frmNewCAS = nullptr;
  TfrmRemitCLA* frmRemitCLA = nullptr;
  Tfrm835Rpt* frm835Rpt = nullptr;
  Tfrm835Adjs* frm835Adjs = nullptr;
  TfrmRemitInfo* frmRemitInfo = nullptr;
  TfrmICDVerChoice* frmICDVerChoice = nullptr;
};

WindowRegistry& win();

// The program's start-up: creates every window in registry order, each with
// the steps its creation carries. The main window refuses a second start and
// starts its timer; the practice link finds the practice and fills the
// receiver settings; the report inbox and the connection setup are created
// only once the timer has formed the working paths (or no partner is set).
// After the last window the caller runs the event loop, and the timer's ready
// phase finishes start-up. When start-up has ended the program (another
// instance runs, no practice or receiver), ended is true and the windows
// created so far are still to be destroyed. parameters are the command
// line's without the program; programPath is the running program's path
// (empty: the real one), which its name tests look at.
struct StartupOutcome {
  bool ended = false;
  int exitCode = 0;
};
StartupOutcome runStartup(const QStringList& parameters, const QString& programPath = QString());

// Creates every window in registry order (the main window first) without the
// start-up steps. Safe to call once per process; tests call it to get the
// same set of windows the program has.
void createAllWindows();
// Destroys them in reverse order (end of the process or of a test).
void destroyAllWindows();
