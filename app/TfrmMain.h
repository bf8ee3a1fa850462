#pragma once
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class InstanceLock;
class QAction;
class QMenu;
class QTimer;
class QToolBar;
class QToolButton;
struct ReceiverSettings;
class TfrmPracticeManagement;

// The main window. Its creation refuses a second start and tests the
// program's name; its start-up timer forms the working folders once the
// practice link has filled the receiver settings and, once every window
// exists, loads the settings, logs the user in and enables the commands.
class TfrmMain : public QMainWindow {
  Q_OBJECT
 public:
  explicit TfrmMain(QWidget* parent = nullptr);
  ~TfrmMain() override;  // releases the single-instance lock

  static constexpr const char* kInitializingCaption = "Sablecrest... Initializing windows";
  static constexpr const char* kReadyCaption = "Sablecrest";
  static constexpr const char* kMutexName = "MyMutex3";
  static constexpr int kTimerInterval = 1000;

  // Menu items and actions (objectName = the name).
  QAction* Updates1;
  QAction* BackupReports2;
  QAction* FileMaintenace1;
  QAction* Exit1;
  QAction* SendClaims1;
  QAction* PrimaryEOBs1;
  QAction* DownloadReports1;
  QAction* ViewClaimResponses1;
  QAction* ViewERA8351;
  QAction* OpenSavedReport1;
  QAction* ViewArchivedReports1;
  QAction* ViewOutputwindow1;  // hidden
  QAction* ProgramSetup;
  QAction* ClaimsSetup;
  QAction* ERA835Setup;
  QAction* ConnectionSetup;
  QMenu* mnuUtility;
  QAction* Utility1;  // the submenu's item
  QAction* updatePPN;
  QAction* Updatev3receiverstoV4;
  QAction* FixG2qualifiersfor2010BB1;
  QAction* RemoveGridSettings1;
  QAction* SetICD10EffectiveDates1;
  QAction* OnlineHelp1;
  QAction* Clearinghouse1;
  QAction* AboutSablecrest1;
  QAction* ExitProgram;
  QAction* lblVersion;  // "EDI Version: " + the program's version
  QAction* lblUser;     // "User: " + the user after a login
  QAction* OnlineSupport;  // opens the online-help page

  QToolBar* ToolBar1;
  QToolButton* tbSendClaims;
  QToolButton* tbPrimaryEOB;
  QToolButton* tbDownload;
  QToolButton* tbViewClaimResponses;
  QToolButton* tbViewERA835;
  QToolButton* tbNewEligibilityBatch;  // hidden, disabled, no command
  QToolButton* tbEligibility;          // hidden, disabled, no command
  QToolButton* tbProgramSetup;
  QToolButton* tbClaimsSetup;
  QToolButton* tbERA835Setup;
  QToolButton* tbConnectionSetup;
  QToolButton* tbUpdates;
  QToolButton* tbExit;

  QTimer* MedisoftTimer;  // 1000 ms, off until the name test passes

  // The window's creation: false when another instance runs (its message was
  // shown and the program must end). Otherwise it tests the program's name
  // (programPath: the running program's full path), switches the timer on
  // when it passes, sets the version caption and shows the window.
  bool FormCreate();
  bool FormCreate(const QString& programPath);
  // The name test: the whole upper-cased path holds "TOBRIN".
  static bool ExecutableNameAccepted(const QString& programPath);

  // One tick of the start-up timer: the folder phase, then the ready phase
  // when it is due. Safe while windows of the registry do not exist yet.
  void MedisoftTimerTimer();
  // Whether the practice link has named a partner and submitter (the folder
  // phase can run), and whether the working paths are formed.
  static bool ReceiverKnown();
  static bool WorkingPathsKnown();
  // Forms UserProductDirectory, WorkingDirectory, EDIReportsDirectory and
  // SharedProductDirectory from the application-data folder (the program's
  // folder when that is empty) and the root data folder.
  static void FormWorkingFolders(ReceiverSettings& rs, const QString& appDataFolder, const QString& programFolder);
  // The windows the ready phase needs all exist.
  static bool ReadyWindowsExist();
  bool IsReady() const { return ready_; }
  bool LoginFailed() const { return loginFailed_; }

  // Ends the program from the running start-up (login failure, the setup's
  // restart): leaves the event loop with exitCode.
  void EndProgram(int exitCode);
  bool ProgramEnded() const { return programEnded_; }

  // The names of the commands (menu items, actions, tool buttons) that are
  // enabled and not hidden, in menu and tool-bar order.
  QStringList EnabledCommands() const;
  bool IsCommandEnabled(const QString& name) const;
  // Writes the caption and the enabled commands to the dialog log.
  void LogState() const;

  // Commands.
  void Updates1Click();
  void BackupReports2Click();
  void FileMaintenace1Click();
  void Exit1Click();
  void SendClaims1Click();
  void PrimaryEOBs1Click();
  void DownloadReports1Click();
  void ViewClaimResponses1Click();
  void ViewERA8351Click();
  void OpenSavedReport1Click();
  void ViewArchivedReports1Click();
  void ViewOutputwindow1Click();
  void ProgramSetupClick();
  void ClaimsSetupClick();
  void ERA835SetupClick();
  void ConnectionSetupClick();
  void updatePPNClick();
  void Updatev3receiverstoV4Click();
  void FixG2qualifiersfor2010BB1Click();
  void RemoveGridSettings1Click();
  void SetICD10EffectiveDates1Click();
  void OnlineHelp1Click();
  void Clearinghouse1Click();
  void AboutSablecrest1Click();
  void ExitProgramExecute();
  void lblVersionClick();
  // The program setup's update run (silent: no message when there is no
  // update); its error is shown. True when the updater was started and the
  // program is ending.
  bool RunUpdateCheck(bool silent);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  bool FolderPhase();
  void ReadyPhase();
  void enableCommand(const QString& name);
  // Runs a change through the practice link with its database open (else
  // says it is not open); a database error is shown.
  void ChangePractice(const std::function<void(TfrmPracticeManagement&)>& change) const;

  std::unique_ptr<InstanceLock> mutex_;
  bool loginFailed_ = false;
  bool ready_ = false;
  bool programEnded_ = false;
};
