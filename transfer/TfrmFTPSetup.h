#pragma once
#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QWidget;
class RadioGroup;

// "Connection Setup": the identity the system logs on to the clearinghouse
// with, and the options of every transfer, which the dispatch and the
// routines read from these controls while they run. Options are kept by tag
// in section "frmFTPSetup": tags 100, 102 and 200 in ReceiverSettingsFile,
// tag 101 (the PaySpan account) in PracticeReceiverSettingsFile, read from
// ReceiverSettingsFile too when the first has no PaySpan user.
//
// The PaySpan password and the passphrase are stored protected (SecretStore,
// key in SharedProductDirectory, so every desktop sharing the settings can
// read them); a value written in the clear earlier is read as it is and
// stored protected at the next "Save".
class TfrmFTPSetup : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmFTPSetup(QWidget* parent = nullptr);

  QTabWidget* PageControl1;

  // "Connection Settings"
  QWidget* tabConnection;
  QCheckBox* chkPassiveFTP;     // "Use Active Mode FTP." (checked: active mode)
  QCheckBox* cbNoDownload;      // "Do not download Reports."
  QCheckBox* cbNoTReports;
  RadioGroup* rgEncryptionType; // hidden; always its first entry
  QLineEdit* edtSubmitterID;    // read-only
  QLineEdit* edtPassword;       // read-only, masked
  QLineEdit* edtFTPAddress;     // read-only
  QPushButton* btnSetupFTP;
  QCheckBox* cb271Only;         // hidden, never set

  // "PaySpan"
  QWidget* tabPaySpan;
  QLineEdit* edtPayspanUser;
  QLineEdit* edtPaySpanPwd;     // masked

  // "PGP Setup", never shown
  QWidget* tabPGP;
  QLabel* lblRecKeyID;
  QLabel* lblSndKeyID;
  QLineEdit* edtgpgReceiver;
  QLineEdit* edtgpgSender;
  QLineEdit* edtP;              // passphrase, masked

  QPushButton* btnSave;
  QPushButton* btnCancel;

  static constexpr const char* kSection = "frmFTPSetup";
  // Partners whose routines honour "Do not download Reports.".
  static constexpr const char* kNoDownloadPartners = "AVAILITY CAREVU CAPARIO IPLEXUS";

  // Creation's second half, run at creation when the receiver settings and
  // product folders are known already, else by the start-up sequence once
  // they are: fills the identity fields, sets
  // whether "Do not download Reports." can be changed, and loads the saved
  // options ("Cancel"). False, with nothing loaded, when they are still not
  // known (no partner).
  bool LoadAfterSettings();
  // Fills the identity fields from the receiver settings and enables
  // "Do not download Reports." for the partners that honour it.
  void FillFromReceiver();

  // Writes every control of the tag into fileName, secrets protected. False,
  // with the reason shown, when the file cannot be written or a secret
  // cannot be protected (then nothing is written).
  bool SaveINI(const QString& fileName, int tag);
  // Reads every control of the tag from fileName; a missing key gives the
  // default (unchecked, empty). Protected secrets are unprotected.
  void LoadINI(const QString& fileName, int tag);

  // "Cancel": reloads the saved options and closes.
  void btnCancelClick();
  // "Save": saves (once the receiver settings are known) and closes. False
  // when a file could not be written.
  bool btnSaveClick();
  // "Setup FTP".
  void btnSetupFTPClick();

  // What showing the window does.
  void FormShow();
  // Shown modally by the main window's "Connection" command. Under a dialog
  // script the script answers with the button to press ("Cancel" or "Save").
  int ShowModal();

 protected:
  void reject() override;

 private:
  bool SettingsKnown() const;
  void LoadOptions();
  bool ProtectSharedPaySpanPassword();
};
