#pragma once
#include <QAction>
#include <QDate>
#include <QDialog>
#include <QStringList>
#include <QSet>
#include <QUrl>
#include <functional>
#include <memory>

class Database;
class UpdateChecker;
class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

// A browse action: opens its URL (a folder or a web address) with the desktop's opener.
class BrowseURLAction : public QAction {
  Q_OBJECT
 public:
  using QAction::QAction;
  QString URL;
  bool Execute();
};

// A run action: starts FileName with Parameters as its argument list (never a shell).
class FileRunAction : public QAction {
  Q_OBJECT
 public:
  using QAction::QAction;
  QString FileName;
  QStringList Parameters;
  bool Execute();
};

// "Setup": the program's option window. Other windows read its controls
// directly (export folders, print options, the security switch) and execute
// its actions (OpenWorkDir, RunFixPax). Settings are kept by tag in three
// files: group 100 in ReceiverSettingsFile, 200 in UserSettingsFile and 301 in
// GlobalSettingsFile, all in section "frmSetup".
class TfrmSetup : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmSetup(QWidget* parent = nullptr);
  ~TfrmSetup() override;

  QTabWidget* PageControl1;

  // "Paths"
  QWidget* tabPaths;
  QLabel* lblDataPath;
  QLabel* lblWorkDir;     // click opens the folder
  QLabel* lblgReportDir;  // click opens the folder
  QLabel* lblDataDir;     // click opens the folder

  // "&Directory Settings"
  QWidget* tabExport;
  QLineEdit* edt837Export;
  QPushButton* Button5;
  QLineEdit* edtERAExport;
  QPushButton* Button2;
  QLineEdit* edt270Export;
  QPushButton* Button1;
  QLineEdit* edtAttachments;
  QPushButton* Button3;
  QCheckBox* cbEligUpload;

  // "&Updates/Support"
  QWidget* tabUpdatesSupport;
  QGroupBox* gbUpdates;
  QCheckBox* cbAutoupdate;
  QCheckBox* cbUseProxy;
  QCheckBox* cbUse80;
  QCheckBox* cbForceUpdate;  // hidden
  QCheckBox* cbUseVersion5;
  QCheckBox* cbUpdtHTTP;     // disabled: set by the update check
  QGroupBox* gbSupport;
  QLineEdit* edtLogmein123;  // remote-support PIN
  QLabel* Label41;           // "Connect"
  QLabel* lblCallingCard;    // hidden, no command
  QPushButton* Button6;      // "Update ERA"

  // "U&tility"
  QWidget* tabUtility;
  QDateEdit* dtRebillFrom;
  QDateEdit* dtRebillTo;
  QPushButton* Button4;  // "Primary"
  QPushButton* Button7;  // "ICD Version"

  // "&General"
  QWidget* tabGeneral;
  QCheckBox* cbUseSecurity;
  QSpinBox* seLinesPerPage;
  QCheckBox* cbAdjPageLengthEPS;
  QCheckBox* cbLinesPerPageTest;
  QCheckBox* cbAltPrintAll;  // disabled
  QLabel* lblLastMaint;      // hidden
  QLabel* lblDataVersion;    // hidden
  QLabel* lblReceiver;       // hidden

  // Bottom panel.
  QLabel* Label3;
  QPushButton* btnSave;
  QPushButton* btnCancel;

  // Actions other windows execute.
  BrowseURLAction* OpenWorkDir;
  BrowseURLAction* openReportDir;
  BrowseURLAction* openDataDir;
  FileRunAction* RunFixPax;

  static constexpr const char* kSection = "frmSetup";
  // The remote-support page: value "Remote Support Page" of Software\Sablecrest.
  static constexpr const char* kRemoteSupportValue = "Remote Support Page";
  static constexpr const char* kRemoteSupportDefault = "https://secure.logmeinrescue.com/Customer/Code.aspx";
  static constexpr const char* kOlderProgramFile = "QUENLO3.EXE";

  // Saves the three groups ("&Save"); nothing before the receiver settings and
  // product folders are known. False when a file could not be written (shown).
  bool SaveSettings();
  void btnSaveClick();
  // Waits for the receiver settings and product folders, then loads the three
  // groups ("&Cancel"; clicked twice by the start-up sequence). False when the
  // wait ended without them (no partner, or the program is ending).
  bool LoadSettings();
  void btnCancelClick();

  // Fills the path labels and the folders of the open-folder actions.
  void FillPathLabels();
  // What showing the window does (also run by ShowModal under a script).
  void FormShow();
  // Shows the window modally on its "Paths" page. True when it closed with
  // OK and the security change needs the program to end now. Under a dialog
  // script the script answers with the button to press ("Cancel" or "Save").
  bool Execute();
  bool RestartRequired() const { return restartRequired_; }

  // The update port: 80 while "Use Port 80 when downloading updates" is on, else 8080.
  int UpdatePort() const;

  // Program updates (shell/ProgramUpdates.cpp). The update run: whether the
  // list holds a newer version of this program, or "Force Update" is checked;
  // then the updater programs are fetched as needed and, when forced or the
  // user agrees, the updater is started with the address of the new program.
  // Returns true when the updater was started: the program must end now.
  // silent: no message when there is no update. Throws UpdateError when the
  // update server can be reached at neither address, UpdateFileError for a
  // list that cannot be read.
  bool CheckUpdates(bool silent);
  // Fetches fileName from the server's update folder into the program's
  // folder, its detached signature (fileName + ".sig") beside it. The file is
  // placed only when the signature verifies against the key of "Update Signing
  // Key"; a refused one is not placed and false is returned. Throws
  // UpdateError when neither address serves the file.
  bool DownloadUpdate(const QString& fileName, bool useProxy);
  // Whether the HTTP client can be started.
  bool SetupHTTP();
  // Starts the updater fileName of the program's folder (found in any letter
  // case) once its signature verifies again, with the new program's address
  // as its one argument. False, with the reason shown, when it was not started.
  bool RunUpdater(const QString& fileName);
  // The checker of the table of windows, or the window's own when there is none.
  UpdateChecker& updateChecker();

  // "Select" buttons: choose a folder for the edit.
  void SelectFolder(QLineEdit* edit);

  // Remote support: posts the PIN to the remote-support page in the output
  // window's web view and shows that window.
  void Logmeinsupport();
  static QUrl RemoteSupportUrl();  // the configured page

  // "Update ERA": asks for the ERA code tables to be brought up to date
  // (updateERASupportRequested, which app/ connects to the 835 viewer).
  void Button6Click();

  // "Primary": marks again as ready to send the primary claims billed
  // electronically between the two dates. Asks first; shows the count or the
  // database error.
  void Button4Click();
  void MarkClaimsReadyToSend(Database& db, bool include4010Receivers);
  // The statement itself: claims of receivers whose program is prog or prog2,
  // billed (by day) from..to; returns the number of claims changed.
  static int RebillPrimaryClaims(Database& db, const QDate& from, const QDate& to, const QString& prog,
                                 const QString& prog2);
  // "ICD Version": every carrier to ICD-10 from 10/1/2015.
  void Button7Click();
  void SetICDVersion(Database& db);
  static void UpdateDiagVer(Database& db);

  // Whether a receiver's "Program File" names the program exeName: base names
  // compared without case, a trailing ".exe" ignored.
  static bool IsProgramFile(const QString& programFile, const QString& exeName);

  // The claim option "Include 4010 claims" that "Primary" honours; it belongs
  // to the claim options window, so app/ hands it in. Unset, it reads false.
  std::function<bool()> include4010Claims;

 signals:
  void updateERASupportRequested();

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void cbUseSecurityToggled(bool checked);
  void cbUseVersion5Toggled(bool checked);
  // Says why the downloaded program fileName was not placed or started.
  void ShowUpdateRefused(const QString& fileName);

  QSet<QString> refusedUpdates_;  // upper-cased names refused for their signature in this run
  std::unique_ptr<UpdateChecker> ownChecker_;
  bool securityAtShow_ = false;
  bool restartRequired_ = false;
  QString openDialogFolder_;  // the folder picker's last starting folder
};
