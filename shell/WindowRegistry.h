#pragma once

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
class TfrmBackupRestore;

// Every window of the program exists once for the life of the process, created
// at start-up in the order of the members below (app/Startup.cpp fills the
// table), and is reached through here. Only pointers live here: a window that
// must start work of a window of a higher layer emits a signal that app/
// connects, so no subsystem includes one above it.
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
  // Our own window in place of the maker's backup and restore dialog.
  TfrmBackupRestore* frmBackupRestore = nullptr;
};

WindowRegistry& win();
