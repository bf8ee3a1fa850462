#include "app/Startup.h"

#include <QCheckBox>
#include <QTimer>

#include "platform/Folders.h"
#include "shell/ReceiverSettings.h"
#include "shell/WindowRegistry.h"
#include "app/TfrmMain.h"
#include "shell/TfrmSplash.h"
#include "shell/TfrmSrchReceiver.h"
#include "shell/TfrmLogin.h"
#include "shell/TfrmPracticeManagement.h"
#include "claims/Tfrm837Claims.h"
#include "claims/Tfrm837.h"
#include "claims/professional/Tfrm837p.h"
#include "claims/institutional/Tfrm837i.h"
#include "inbox/TfrmPostTransmit.h"
#include "shell/TfrmSetup.h"
#include "shell/TfrmProgress.h"
#include "shell/TfrmOutput.h"
#include "shell/UpdateChecker.h"
#include "transfer/TfrmFTPSetup.h"
#include "transfer/TfrmFtp.h"
#include "shell/TfrmVendorCH.h"
#include "claims/TfrmReports.h"
#include "remittance/Tfrm835View.h"
#include "autopost/Tfrm835Autopost.h"
#include "remittance/Tfrm835Setup.h"
#include "remittance/TfrmRemitTRN.h"
#include "remittance/TfrmNewCAS.h"
#include "remittance/TfrmRemitCLA.h"
#include "remittance/Tfrm835Rpt.h"
#include "autopost/Tfrm835Adjs.h"
#include "remittance/TfrmRemitInfo.h"
#include "claims/TfrmICDVerChoice.h"
#include "shell/TfrmBackupRestore.h"

namespace {

// What start-up does between the creation of two windows.
struct StartupRun {
  QStringList parameters;
  QString programPath;
  bool run = false;
};

// The report inbox and the connection setup need the working paths while
// they are created; the main window's timer forms them, so this is where a
// tick of it falls. Without a partner, or with the timer off (a renamed
// program), they are created without them, as their waits would end.
void settleWorkingPaths() {
  TfrmMain* main = win().frmMain;
  if (!main || TfrmMain::WorkingPathsKnown()) return;
  if (main->MedisoftTimer->isActive()) main->MedisoftTimerTimer();
}

// Where a window of a lower layer needs a window above it, it says so by a
// signal or takes the value through a hook; the wiring is made here, once
// every window exists.
void connectWindows() {
  WindowRegistry& r = win();
  r.frmSetup->include4010Claims = [] {
    const Tfrm837* options = win().frm837;
    return options && options->cbInclude4010Claims->isChecked();
  };
  QObject::connect(r.frmSetup, &TfrmSetup::updateERASupportRequested, r.frm835View, &Tfrm835View::UpdateERASupport);
  // A restore replaces the index databases in the reports folder: nothing may
  // hold one open meanwhile, or it would go on writing into the replaced file.
  QObject::connect(r.frmBackupRestore, &TfrmBackupRestore::reportIndexesCloseRequested, r.frmBackupRestore, [] {
    WindowRegistry& w = win();
    w.frmPostTransmit->connPostTransmit.close();
    w.frmPostTransmit->connPostTransmitArchive.close();
    w.frm835View->conn835.reset();
    w.frmPracticeManagement->closePostTransmitDb();
  });
  QObject::connect(r.frmBackupRestore, &TfrmBackupRestore::reportIndexesReopenRequested, r.frmBackupRestore, [] {
    if (!receiverSettings().PartnerMissing) win().frmPostTransmit->PrepareAfterSettings();
  });
  r.frm835View->autopost = r.frm835Autopost;
  // The viewer keeps the ERA export folder it was opened with; the inbox's
  // intake copies every 835 there.
  QObject::connect(r.frm835View, &Tfrm835View::eraExportDirChanged, r.frmPostTransmit,
                   [](const QString& folder) { win().frmPostTransmit->EraExportDir = folder; });
}

StartupOutcome createWindows(const StartupRun& steps) {
  WindowRegistry& r = win();
  if (r.frmMain) return {};
  r.frmMain = new TfrmMain();
  if (steps.run && !r.frmMain->FormCreate(steps.programPath)) return {true, 1};
  r.frmSplash = new TfrmSplash();
  r.frmSrchReceiver = new TfrmSrchReceiver();
  r.frmLogin = new TfrmLogin();
  r.frmPracticeManagement = new TfrmPracticeManagement();
  if (steps.run &&
      r.frmPracticeManagement->FormCreate(steps.parameters, steps.programPath) ==
          TfrmPracticeManagement::LinkResult::EndProgram)
    return {true, 1};
  r.frm837Claims = new Tfrm837Claims();
  r.frm837 = new Tfrm837();
  r.frm837p = new Tfrm837p();
  r.frm837i = new Tfrm837i();
  if (steps.run) settleWorkingPaths();
  r.frmPostTransmit = new TfrmPostTransmit();
  // The inbox points its index at the reports folders once the working paths
  // are known; hand-overs from the transfer routines rely on it.
  if (steps.run && !receiverSettings().PartnerMissing) r.frmPostTransmit->PrepareAfterSettings();
  r.frmSetup = new TfrmSetup();
  r.frmProgress = new TfrmProgress();
  r.frmOutput = new TfrmOutput();
  r.updateChecker = new UpdateChecker();
  if (steps.run) settleWorkingPaths();
  r.frmFTPSetup = new TfrmFTPSetup();
  r.frmFtp = new TfrmFtp();
  r.frmVendorCH = new TfrmVendorCH();
  r.frmReports = new TfrmReports();
  r.frm835View = new Tfrm835View();
  if (steps.run && !receiverSettings().PartnerMissing) r.frm835View->FormCreate();
  r.frm835Autopost = new Tfrm835Autopost();
  r.frm835Setup = new Tfrm835Setup();
  r.frmRemitTRN = new TfrmRemitTRN();
  r.frmNewCAS = new TfrmNewCAS();
  r.frmRemitCLA = new TfrmRemitCLA();
  r.frm835Rpt = new Tfrm835Rpt();
  r.frm835Adjs = new Tfrm835Adjs();
  r.frmRemitInfo = new TfrmRemitInfo();
  r.frmICDVerChoice = new TfrmICDVerChoice();
  r.frmBackupRestore = new TfrmBackupRestore();
  connectWindows();
  if (steps.run) r.frmMain->LogState();
  return {};
}

}  // namespace

StartupOutcome runStartup(const QStringList& parameters, const QString& programPath) {
  return createWindows({parameters, programPath.isEmpty() ? Folders::programFile() : programPath, true});
}

void createAllWindows() { createWindows({}); }

void destroyAllWindows() {
  WindowRegistry& r = win();
  delete r.frmBackupRestore;
  r.frmBackupRestore = nullptr;
  delete r.frmICDVerChoice;
  r.frmICDVerChoice = nullptr;
  delete r.frmRemitInfo;
  r.frmRemitInfo = nullptr;
  delete r.frm835Adjs;
  r.frm835Adjs = nullptr;
  delete r.frm835Rpt;
  r.frm835Rpt = nullptr;
  delete r.frmRemitCLA;
  r.frmRemitCLA = nullptr;
  delete r.frmNewCAS;
  r.frmNewCAS = nullptr;
  delete r.frmRemitTRN;
  r.frmRemitTRN = nullptr;
  delete r.frm835Setup;
  r.frm835Setup = nullptr;
  delete r.frm835Autopost;
  r.frm835Autopost = nullptr;
  delete r.frm835View;
  r.frm835View = nullptr;
  delete r.frmReports;
  r.frmReports = nullptr;
  delete r.frmVendorCH;
  r.frmVendorCH = nullptr;
  delete r.frmFtp;
  r.frmFtp = nullptr;
  delete r.frmFTPSetup;
  r.frmFTPSetup = nullptr;
  delete r.updateChecker;
  r.updateChecker = nullptr;
  delete r.frmOutput;
  r.frmOutput = nullptr;
  delete r.frmProgress;
  r.frmProgress = nullptr;
  delete r.frmSetup;
  r.frmSetup = nullptr;
  delete r.frmPostTransmit;
  r.frmPostTransmit = nullptr;
  delete r.frm837i;
  r.frm837i = nullptr;
  delete r.frm837p;
  r.frm837p = nullptr;
  delete r.frm837;
  r.frm837 = nullptr;
  delete r.frm837Claims;
  r.frm837Claims = nullptr;
  delete r.frmPracticeManagement;
  r.frmPracticeManagement = nullptr;
  delete r.frmLogin;
  r.frmLogin = nullptr;
  delete r.frmSrchReceiver;
  r.frmSrchReceiver = nullptr;
  delete r.frmSplash;
  r.frmSplash = nullptr;
  delete r.frmMain;
  r.frmMain = nullptr;
}
