#include "app/TfrmMain.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "claims/Tfrm837.h"
#include "claims/Tfrm837Claims.h"
#include "inbox/TfrmPostTransmit.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/Folders.h"
#include "platform/InstanceLock.h"
#include "platform/Launcher.h"
#include "remittance/Tfrm835Setup.h"
#include "remittance/Tfrm835View.h"
#include "remittance/TfrmRemitInfo.h"
#include "shell/ReceiverSettings.h"
#include "app/StartupSteps.h"
#include "shell/TfrmBackupRestore.h"
#include "shell/TfrmOutput.h"
#include "shell/TfrmPracticeManagement.h"
#include "shell/TfrmSetup.h"
#include "shell/TfrmSplash.h"
#include "shell/TfrmVendorCH.h"
#include "shell/Vorland.h"
#include "shell/WindowRegistry.h"
#include "transfer/TfrmFTPSetup.h"

namespace {

const QString kProductFolder = QStringLiteral("Sablecrest/");

// The grid layouts of the report inbox, the 835 viewer and the auto-post window.
const char* const kGridSettingsKeys[] = {"frmPostTransmit\\GridSettings", "frm835View\\GridSettings",
                                         "frm835AutoPost\\GridSettings"};

// The commands the ready phase enables, in its order.
const char* const kReadyCommands[] = {
    "OnlineHelp1",          "Clearinghouse1",   "Utility1",     "OpenSavedReport1", "BackupReports2",
    "FileMaintenace1",      "Updates1",         "tbUpdates",    "ConnectionSetup",  "tbConnectionSetup",
    "ClaimsSetup",          "tbClaimsSetup",    "SendClaims1",  "tbSendClaims",     "DownloadReports1",
    "tbDownload",           "AboutSablecrest1", "PrimaryEOBs1", "tbPrimaryEOB",     "ViewClaimResponses1",
    "tbViewClaimResponses", "ViewERA8351",      "tbViewERA835", "ERA835Setup",      "tbERA835Setup",
    "ProgramSetup",         "tbProgramSetup",
};

// Every command of the window in menu order, then the tool bar's buttons.
const char* const kAllCommands[] = {
    // File
    "Updates1", "BackupReports2", "FileMaintenace1", "Exit1",
    // Activities
    "SendClaims1", "PrimaryEOBs1", "DownloadReports1", "ViewClaimResponses1", "ViewERA8351", "OpenSavedReport1",
    "ViewArchivedReports1", "ViewOutputwindow1",
    // Setup
    "ProgramSetup", "ClaimsSetup", "ERA835Setup", "ConnectionSetup", "Utility1",
    // Help, the actions and the bar's items
    "OnlineHelp1", "Clearinghouse1", "AboutSablecrest1", "ExitProgram", "lblVersion", "lblUser",
    // Tool bar
    "tbSendClaims", "tbPrimaryEOB", "tbDownload", "tbViewClaimResponses", "tbViewERA835", "tbNewEligibilityBatch",
    "tbEligibility", "tbProgramSetup", "tbClaimsSetup", "tbERA835Setup", "tbConnectionSetup", "tbUpdates", "tbExit",
};

void showError(const QString& message) {
  Dialogs::message(message, {Dialogs::Button::Ok}, std::nullopt, Dialogs::Icon::Error);
}

// Headless runs under a dialog script: SABLECREST_COMMANDS names commands
// (objectNames, separated by blanks or ';') that are triggered in order once
// the program is ready, as a user would choose them; then the program ends.
void runScriptedCommands(TfrmMain& window) {
  if (!Dialogs::isScripted()) return;
  const QStringList names =
      qEnvironmentVariable("SABLECREST_COMMANDS").split(QRegularExpression(QStringLiteral("[\\s;]+")), Qt::SkipEmptyParts);
  if (names.isEmpty()) return;
  QTimer::singleShot(0, &window, [&window, names] {
    for (const QString& name : names) {
      Dialogs::logEntry(QStringLiteral("COMMAND ") + name);
      if (auto* action = window.findChild<QAction*>(name)) action->trigger();
      // A command that ends the program (an update started) ends the run.
      if (window.ProgramEnded()) return;
    }
    Dialogs::logEntry(QStringLiteral("COMMANDS DONE"));
    window.close();
  });
}

}  // namespace

TfrmMain::TfrmMain(QWidget* parent) : QMainWindow(parent) {
  setObjectName("frmMain");
  setWindowTitle(kInitializingCaption);
  resize(900, 120);

  auto item = [this](QMenu* menu, const char* name, const QString& caption, const QString& hint, bool enabled,
                     void (TfrmMain::*handler)()) {
    auto* a = new QAction(caption, this);
    a->setObjectName(name);
    if (!hint.isEmpty()) {
      a->setToolTip(hint);
      a->setStatusTip(hint);
    }
    a->setEnabled(enabled);
    if (menu) menu->addAction(a);
    if (handler) connect(a, &QAction::triggered, this, handler);
    return a;
  };

  QMenuBar* bar = menuBar();
  QMenu* file = bar->addMenu("&File");
  Updates1 =
      item(file, "Updates1", "Check for program updates", "Check for Program Updates", false, &TfrmMain::Updates1Click);
  BackupReports2 = item(file, "BackupReports2", "Backup or Restore Reports", {}, false, &TfrmMain::BackupReports2Click);
  FileMaintenace1 = item(file, "FileMaintenace1", "File Maintenace", {}, false, &TfrmMain::FileMaintenace1Click);
  file->addSeparator();
  Exit1 = item(file, "Exit1", "Exit", "Exit Sablecrest", true, &TfrmMain::Exit1Click);

  QMenu* activities = bar->addMenu("&Activities");
  SendClaims1 = item(activities, "SendClaims1", "Send Electronic Claims", {}, false, &TfrmMain::SendClaims1Click);
  PrimaryEOBs1 = item(activities, "PrimaryEOBs1", "Primary EOBs", "Entery Primary EOBs for EMC Secondaries", false,
                      &TfrmMain::PrimaryEOBs1Click);
  DownloadReports1 =
      item(activities, "DownloadReports1", "Download Reports", {}, false, &TfrmMain::DownloadReports1Click);
  ViewClaimResponses1 =
      item(activities, "ViewClaimResponses1", "View Claim Responses", {}, false, &TfrmMain::ViewClaimResponses1Click);
  ViewERA8351 =
      item(activities, "ViewERA8351", "View ERA 835", "View 835 ERA Reports", false, &TfrmMain::ViewERA8351Click);
  OpenSavedReport1 =
      item(activities, "OpenSavedReport1", "Open Saved Report", {}, false, &TfrmMain::OpenSavedReport1Click);
  ViewArchivedReports1 =
      item(activities, "ViewArchivedReports1", "View Archived Reports", {}, true, &TfrmMain::ViewArchivedReports1Click);
  ViewOutputwindow1 =
      item(activities, "ViewOutputwindow1", "View Output window", {}, true, &TfrmMain::ViewOutputwindow1Click);
  ViewOutputwindow1->setVisible(false);

  QMenu* setup = bar->addMenu("&Setup");
  ProgramSetup = item(setup, "ProgramSetup", "Program Setup", "Program Options", false, &TfrmMain::ProgramSetupClick);
  ClaimsSetup =
      item(setup, "ClaimsSetup", "Claims 837", "Electronic Claims Options", false, &TfrmMain::ClaimsSetupClick);
  ERA835Setup = item(setup, "ERA835Setup", "ERA 835", "ERA 835 Options", false, &TfrmMain::ERA835SetupClick);
  ConnectionSetup =
      item(setup, "ConnectionSetup", "Connection", "Connection Options", false, &TfrmMain::ConnectionSetupClick);
  mnuUtility = setup->addMenu("Utility");
  Utility1 = mnuUtility->menuAction();
  Utility1->setObjectName("Utility1");
  Utility1->setEnabled(false);
  updatePPN = item(mnuUtility, "updatePPN", "Update Insurance for PPN", {}, true, &TfrmMain::updatePPNClick);
  Updatev3receiverstoV4 = item(mnuUtility, "Updatev3receiverstoV4", "Update v3 receivers to V4", {}, true,
                               &TfrmMain::Updatev3receiverstoV4Click);
  FixG2qualifiersfor2010BB1 = item(mnuUtility, "FixG2qualifiersfor2010BB1", "Fix G2 qualifiers for loop 2010BB ", {},
                                   true, &TfrmMain::FixG2qualifiersfor2010BB1Click);
  RemoveGridSettings1 =
      item(mnuUtility, "RemoveGridSettings1", "Remove Grid Settings", {}, true, &TfrmMain::RemoveGridSettings1Click);
  SetICD10EffectiveDates1 = item(mnuUtility, "SetICD10EffectiveDates1", "Set ICD10 Effective Dates", {}, true,
                                 &TfrmMain::SetICD10EffectiveDates1Click);

  QMenu* help = bar->addMenu("&Help");
  OnlineHelp1 = item(help, "OnlineHelp1", "Online Help", {}, false, &TfrmMain::OnlineHelp1Click);
  Clearinghouse1 = item(help, "Clearinghouse1", "Clearinghouse/EDI Vendor", {}, false, &TfrmMain::Clearinghouse1Click);
  AboutSablecrest1 = item(help, "AboutSablecrest1", "About Sablecrest", {}, false, &TfrmMain::AboutSablecrest1Click);

  // Unnamed spacers stand before the version and the user.
  bar->addAction(QString())->setEnabled(false);
  lblVersion = item(nullptr, "lblVersion", "EDI Version", {}, true, &TfrmMain::lblVersionClick);
  bar->addAction(lblVersion);
  bar->addAction(QString())->setEnabled(false);
  lblUser = item(nullptr, "lblUser", QString(), {}, true, nullptr);
  bar->addAction(lblUser);

  ExitProgram = item(nullptr, "ExitProgram", "Exit", "Exit Sablecrest", true, &TfrmMain::ExitProgramExecute);
  OnlineSupport = new QAction(this);
  OnlineSupport->setObjectName("OnlineSupport");

  ToolBar1 = addToolBar("ToolBar1");
  ToolBar1->setObjectName("ToolBar1");
  ToolBar1->setMovable(false);
  ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
  auto button = [this](QAction* action, const char* name) {
    ToolBar1->addAction(action);
    auto* b = qobject_cast<QToolButton*>(ToolBar1->widgetForAction(action));
    b->setObjectName(name);
    return b;
  };
  tbSendClaims = button(SendClaims1, "tbSendClaims");
  tbPrimaryEOB = button(PrimaryEOBs1, "tbPrimaryEOB");
  tbDownload = button(DownloadReports1, "tbDownload");
  tbViewClaimResponses = button(ViewClaimResponses1, "tbViewClaimResponses");
  ToolBar1->addSeparator();
  tbViewERA835 = button(ViewERA8351, "tbViewERA835");
  auto* newBatch = item(nullptr, "", "New Eligibility Batch", "Send an Eligibility Batch", false, nullptr);
  tbNewEligibilityBatch = button(newBatch, "tbNewEligibilityBatch");
  newBatch->setVisible(false);
  auto* eligibility = item(nullptr, "", "Eligibility Requests", {}, false, nullptr);
  tbEligibility = button(eligibility, "tbEligibility");
  eligibility->setVisible(false);
  ToolBar1->addSeparator();
  tbProgramSetup = button(ProgramSetup, "tbProgramSetup");
  tbClaimsSetup = button(ClaimsSetup, "tbClaimsSetup");
  tbERA835Setup = button(ERA835Setup, "tbERA835Setup");
  tbConnectionSetup = button(ConnectionSetup, "tbConnectionSetup");
  ToolBar1->addSeparator();
  tbUpdates = button(Updates1, "tbUpdates");
  tbExit = button(ExitProgram, "tbExit");

  MedisoftTimer = new QTimer(this);
  MedisoftTimer->setObjectName("MedisoftTimer");
  MedisoftTimer->setInterval(kTimerInterval);
  connect(MedisoftTimer, &QTimer::timeout, this, &TfrmMain::MedisoftTimerTimer);
}

TfrmMain::~TfrmMain() {
  // FormDestroy: the next start may run.
  mutex_.reset();
}

bool TfrmMain::ExecutableNameAccepted(const QString& programPath) {
  return programPath.toUpper().contains(QLatin1String("TOBRIN"));
}

bool TfrmMain::FormCreate() { return FormCreate(Folders::programFile()); }

bool TfrmMain::FormCreate(const QString& programPath) {
  mutex_ = std::make_unique<InstanceLock>(QString::fromLatin1(kMutexName));
  if (!mutex_->tryLock()) {
    mutex_.reset();
    Dialogs::showMessage(QStringLiteral("Sablecrest is already running."));
    programEnded_ = true;
    return false;
  }
  // The claim builders pick this program's receivers by the program name
  // the receiver records hold, so a renamed program would find none.
  if (!ExecutableNameAccepted(programPath)) {
    Dialogs::showMessage(
        QStringLiteral("The program executable name has been changed. This program will not function properly."));
  } else {
    MedisoftTimer->start();
  }
  lblVersion->setText(QStringLiteral("EDI Version: ") + Vorland::ReadFileVersion(Folders::programFile()));
  show();
  QCoreApplication::processEvents();
  return true;
}

// Start-up timer.

bool TfrmMain::ReceiverKnown() {
  const ReceiverSettings& rs = receiverSettings();
  return !rs.PartnerMissing && !rs.PartnerCode.isEmpty() && !rs.SubmitterID.isEmpty();
}

bool TfrmMain::WorkingPathsKnown() {
  const ReceiverSettings& rs = receiverSettings();
  return !rs.PartnerCode.isEmpty() && !rs.SubmitterID.isEmpty() && !rs.SharedProductDirectory.isEmpty() &&
         !rs.UserProductDirectory.isEmpty();
}

void TfrmMain::FormWorkingFolders(ReceiverSettings& rs, const QString& appDataFolder, const QString& programFolder) {
  const QString base = Vorland::NormalizeFolder(appDataFolder.isEmpty() ? programFolder : appDataFolder);
  rs.UserProductDirectory = base + kProductFolder;
  rs.WorkingDirectory = rs.UserProductDirectory + rs.receiverFolderName() + u'/';
  rs.EDIReportsDirectory = rs.RootDataPath + kProductFolder + rs.receiverFolderName() + u'/';
  rs.SharedProductDirectory = rs.RootDataPath + kProductFolder;
}

bool TfrmMain::FolderPhase() {
  if (!ReceiverKnown()) return false;
  ReceiverSettings& rs = receiverSettings();
  FormWorkingFolders(rs, Vorland::GetAppDataFolder(), Vorland::GetProgramFolder());
  QDir().mkpath(rs.WorkingDirectory);
  QDir().mkpath(rs.EDIReportsDirectory);
  rs.formSettingsFiles(Vorland::GetFileVersionString());
  return true;
}

bool TfrmMain::ReadyWindowsExist() {
  const WindowRegistry& r = win();
  const void* const needed[] = {r.frm837Claims, r.frm837p,      r.frm837i,         r.frmRemitTRN,
                                r.frmRemitCLA,  r.frmRemitInfo, r.frmPostTransmit, r.frmPracticeManagement,
                                r.frmLogin,     r.frm835View,   r.frm835Adjs,      r.frm835Autopost,
                                r.frm835Setup,  r.frm835Rpt,    r.updateChecker,   r.frmSetup,
                                r.frmFTPSetup};
  for (const void* w : needed)
    if (!w) return false;
  return true;
}

void TfrmMain::MedisoftTimerTimer() {
  if (!FolderPhase()) return;
  if (WorkingPathsKnown() && ReadyWindowsExist()) ReadyPhase();
}

void TfrmMain::ReadyPhase() {
  // Off before anything that shows a dialog, so it never runs twice.
  MedisoftTimer->stop();
  try {
    loadProgramSettings();
    if (!runLoginStep()) {
      // The login step has shown "Login Failed.".
      loginFailed_ = true;
      EndProgram(1);
      return;
    }
    loadProgramSettings();
  } catch (const DbError& e) {
    // Without a finished login the commands stay off.
    showError(e.message());
    return;
  } catch (const std::exception& e) {
    showError(QString::fromUtf8(e.what()));
    return;
  }

  TfrmSetup* setup = win().frmSetup;
  if (setup && setup->cbAutoupdate && setup->cbAutoupdate->isChecked()) {
    // A check that cannot reach the update server must not leave the
    // program without its commands: its error is shown and start-up goes on.
    try {
      runAutomaticUpdateCheck();
    } catch (const DbError& e) {
      showError(e.message());
    } catch (const std::exception& e) {
      showError(QString::fromUtf8(e.what()));
    }
    if (programEnded_) return;
  }

  for (const char* name : kReadyCommands) enableCommand(QString::fromLatin1(name));
  if (setup) setup->FillPathLabels();
  setWindowTitle(kReadyCaption);
  ready_ = true;
  LogState();
  runScriptedCommands(*this);
}

void TfrmMain::enableCommand(const QString& name) {
  if (auto* action = findChild<QAction*>(name))
    action->setEnabled(true);
  else if (auto* widget = findChild<QWidget*>(name))
    widget->setEnabled(true);
}

void TfrmMain::EndProgram(int exitCode) {
  programEnded_ = true;
  MedisoftTimer->stop();
  QCoreApplication::exit(exitCode);
}

QStringList TfrmMain::EnabledCommands() const {
  QStringList names;
  for (const char* name : kAllCommands)
    if (IsCommandEnabled(QString::fromLatin1(name))) names << QString::fromLatin1(name);
  return names;
}

bool TfrmMain::IsCommandEnabled(const QString& name) const {
  if (auto* action = findChild<QAction*>(name)) return action->isEnabled() && action->isVisible();
  // A tool button the bar had no room for is still a command; only its
  // action says whether the window hides it.
  if (auto* button = findChild<QToolButton*>(name))
    return button->isEnabled() &&
           (button->defaultAction() ? button->defaultAction()->isVisible() : !button->isHidden());
  if (auto* widget = findChild<QWidget*>(name)) return widget->isEnabled() && !widget->isHidden();
  return false;
}

void TfrmMain::LogState() const {
  Dialogs::logEntry(QStringLiteral("MAINWINDOW \"%1\" enabled: %2").arg(windowTitle(), EnabledCommands().join(u' ')));
}

void TfrmMain::closeEvent(QCloseEvent* event) {
  MedisoftTimer->stop();
  event->accept();
  // Closing the main window ends the program, whatever else is open.
  QCoreApplication::quit();
}

// Commands.

bool TfrmMain::RunUpdateCheck(bool silent) {
  TfrmSetup* setup = win().frmSetup;
  if (!setup) return false;
  try {
    if (setup->CheckUpdates(silent)) {
      // The updater replaces the program, which must not be running then.
      EndProgram(0);
      return true;
    }
  } catch (const std::exception& e) {
    showError(QString::fromUtf8(e.what()));
  }
  return false;
}

void TfrmMain::Updates1Click() { RunUpdateCheck(false); }

void TfrmMain::BackupReports2Click() {
  if (TfrmBackupRestore* backup = win().frmBackupRestore) backup->ShowModal();
  activateWindow();
}

void TfrmMain::FileMaintenace1Click() {
  TfrmPostTransmit* inbox = win().frmPostTransmit;
  if (!inbox) return;
  // The maintenance shows its own error in place of the confirmation.
  if (inbox->FileMaintenance()) Dialogs::showMessage(QStringLiteral("Done."));
}
void TfrmMain::Exit1Click() { close(); }
void TfrmMain::SendClaims1Click() {
  if (Tfrm837Claims* claims = win().frm837Claims) claims->ShowModal();
}
void TfrmMain::PrimaryEOBs1Click() {
  if (TfrmRemitInfo* list = win().frmRemitInfo) list->ShowModal();
}

void TfrmMain::DownloadReports1Click() {
  if (receiverSettings().SubmitterID.isEmpty()) {
    Dialogs::showMessage(QStringLiteral("You do not have a submitter ID 1 for this EMC/EDI Receiver."));
    return;
  }
  if (Tfrm837Claims* claims = win().frm837Claims) claims->btnDownloadClick();
}

void TfrmMain::ViewClaimResponses1Click() {
  if (Tfrm837Claims* claims = win().frm837Claims) claims->btnViewReports->click();
}
void TfrmMain::ViewERA8351Click() {
  Tfrm835View* viewer = win().frm835View;
  if (!viewer) return;
  const ReceiverSettings& rs = receiverSettings();
  if (rs.EDIReportsDirectory.isEmpty()) {
    Dialogs::showMessage(QStringLiteral("The EDI reports folder is not known, so there are no 835 files to view."));
    return;
  }
  TfrmSetup* setup = win().frmSetup;
  viewer->ViewReports(rs.EDIReportsDirectory + QStringLiteral("835/"),
                      setup && setup->edtERAExport ? setup->edtERAExport->text() : QString());
}
void TfrmMain::OpenSavedReport1Click() {
  if (Tfrm837Claims* claims = win().frm837Claims) claims->Button4->click();
}
void TfrmMain::ViewArchivedReports1Click() {
  TfrmPostTransmit* inbox = win().frmPostTransmit;
  if (!inbox) return;
  const ReceiverSettings& rs = receiverSettings();
  // The command works from the start, also when the practice link stopped
  // before it formed the reports folder; "Archive/" alone would name a
  // folder below wherever the program was started.
  if (rs.EDIReportsDirectory.isEmpty()) {
    Dialogs::showMessage(
        QStringLiteral("The EDI reports folder is not known, so there are no archived reports to view."));
    return;
  }
  try {
    // Archiving is for the live reports only.
    if (auto* archive = inbox->findChild<QAction*>(QStringLiteral("ArchiveReports1"))) archive->setEnabled(false);
    TfrmSetup* setup = win().frmSetup;
    inbox->ViewReports(rs.EDIReportsDirectory + QStringLiteral("Archive/"),
                       setup && setup->edtERAExport ? setup->edtERAExport->text() : QString());
  } catch (const DbError& e) {
    showError(e.message());
  } catch (const std::exception& e) {
    showError(QString::fromUtf8(e.what()));
  }
}

void TfrmMain::ViewOutputwindow1Click() {
  if (TfrmOutput* output = win().frmOutput) output->ShowModal();
}

void TfrmMain::ProgramSetupClick() {
  TfrmSetup* setup = win().frmSetup;
  if (!setup) return;
  // Closed with OK after a change that needs a restart: the program ends.
  if (setup->Execute()) EndProgram(0);
}

void TfrmMain::ClaimsSetupClick() {
  if (Tfrm837* options = win().frm837) options->ShowModal();
}

void TfrmMain::ERA835SetupClick() {
  if (Tfrm835Setup* era = win().frm835Setup) era->ShowModal();
}
void TfrmMain::ConnectionSetupClick() {
  if (TfrmFTPSetup* connection = win().frmFTPSetup) connection->ShowModal();
}
void TfrmMain::ChangePractice(const std::function<void(TfrmPracticeManagement&)>& change) const {
  TfrmPracticeManagement* link = win().frmPracticeManagement;
  if (!link || !link->isPracticeOpen()) {
    Dialogs::showMessage(QStringLiteral("The practice database is not open."));
    return;
  }
  try {
    change(*link);
  } catch (const DbError& e) {
    showError(e.message());
  }
}

void TfrmMain::updatePPNClick() {
  // The PPN qualifier is Availity's alone.
  if (receiverSettings().PartnerCode != QLatin1String("AVAILITY")) return;
  if (Dialogs::message(QStringLiteral("Add \"FY FPPN22\" to Insurance Extra 2?"), {Dialogs::Button::Yes, Dialogs::Button::No},
                       std::nullopt, Dialogs::Icon::Information) != Dialogs::Button::Yes)
    return;
  const bool overwrite = Dialogs::askYesNo(QStringLiteral("Do you wish to overwrite existing values?"));
  ChangePractice([overwrite](TfrmPracticeManagement& link) {
    if (overwrite) link.updtPPN_ow();
    else link.updtPPN_now();
  });
}

void TfrmMain::Updatev3receiverstoV4Click() {
  // Receivers of the two older programs become this program's, which the
  // claim builders select receivers by.
  ChangePractice([](TfrmPracticeManagement& link) {
    link.updtV3(QStringLiteral("TOBRIN.EXE"), QStringLiteral("QUENLO.EXE"));
    link.updtV3(QStringLiteral("TOBRIN.EXE"), QStringLiteral("QUENLO3.EXE"));
  });
}

void TfrmMain::FixG2qualifiersfor2010BB1Click() {
  ChangePractice([](TfrmPracticeManagement& link) {
    link.disconnectPMMU();
    link.connectPMMU();
    // Provider rows, then practice rows; facility and referring rows keep theirs.
    for (int idType : {2, 1}) {
      const TfrmPracticeManagement::QualifierFix fix{QStringLiteral("G5"), QStringLiteral("G2"), idType};
      link.updtPinQualifiers(fix, fix, fix);
    }
    link.disconnectPMMU();
    Dialogs::showMessage(QStringLiteral("Update complete."));
  });
}

void TfrmMain::RemoveGridSettings1Click() {
  if (Dialogs::message(QStringLiteral("Are you sure you want to remove custom grid settings for all windows?"),
                       {Dialogs::Button::Yes, Dialogs::Button::No}, std::nullopt,
                       Dialogs::Icon::Question) != Dialogs::Button::Yes)
    return;
  for (const char* key : kGridSettingsKeys) Vorland::DeleteProductRegistryKey(QString::fromLatin1(key));
  Dialogs::showMessage(QStringLiteral("Restart the program to finish reseting default grid settings."));
}

void TfrmMain::SetICD10EffectiveDates1Click() {
  if (Dialogs::message(
          QStringLiteral("Would you like to change your ICD 10 effective date to Oct 1, 2015 for all your insurances?"),
          {Dialogs::Button::Yes, Dialogs::Button::No}, std::nullopt, Dialogs::Icon::Information) != Dialogs::Button::Yes)
    return;
  ChangePractice([](TfrmPracticeManagement& link) { link.UpdateDiagVer(); });
}

void TfrmMain::OnlineHelp1Click() {
  const QString url = Vorland::OnlineHelpURL().trimmed();
  if (url.isEmpty()) {
    Dialogs::showMessage(QStringLiteral(
        "No online help page is set: the registry value \"Online Help Page\" of Software\\Sablecrest is empty."));
    return;
  }
  OnlineSupport->setData(url);
  Launcher::open(url);
}

void TfrmMain::Clearinghouse1Click() {
  if (TfrmVendorCH* vendor = win().frmVendorCH) vendor->ShowModal();
}

void TfrmMain::AboutSablecrest1Click() {
  TfrmSplash* splash = win().frmSplash;
  if (!splash) return;
  splash->lblEDIVersion->setText(QStringLiteral("Version: ") + Vorland::GetFileVersionString());
  splash->btnClose->setVisible(true);
  splash->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  splash->ShowModal();
}

void TfrmMain::ExitProgramExecute() {
  MedisoftTimer->stop();
  close();
}

void TfrmMain::lblVersionClick() {
  if (!Dialogs::askYesNo(QStringLiteral("Do you want to force update this program."))) return;
  TfrmSetup* setup = win().frmSetup;
  if (!setup) return;
  setup->cbForceUpdate->setChecked(true);
  RunUpdateCheck(true);
  // A forced run that did not end the program must not force the next check.
  setup->cbForceUpdate->setChecked(false);
}
