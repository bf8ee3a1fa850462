#pragma once
#include <QDialog>

class Database;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class RadioGroup;

// "Claim Options": the single holder of the practice's claim-building choices.
// Every reader (claims dialog, builders, loop builders, transfer dispatch)
// reads the control it needs at the moment it needs it, e.g.
// win().frm837->cbInclude4010Claims->isChecked(),
// win().frm837->rgClaimType->itemIndex(), win().frm837->cmbIRQualifier->currentText(),
// win().frm837->edt2010ABex->text(). The options are kept per practice and
// receiver in PracticeReceiverSettingsFile, section "frm837" (groups 100, 101
// and 102, each loaded with base group 100).
class Tfrm837 : public QDialog {
  Q_OBJECT
 public:
  explicit Tfrm837(QWidget* parent = nullptr);

  QTabWidget* PageControl1;

  // "&General Setup"
  QComboBox* cbxTransMode;
  RadioGroup* rgClaimTypeDefault;
  RadioGroup* rgVerRptStyle;
  QCheckBox* cbInclude4010Claims;
  QCheckBox* cbBuildOnly;
  QCheckBox* cbPrinterPrompt;
  QLabel* lblUniquePracID;
  QLineEdit* edtUniquePracID;
  QComboBox* cmbIRQualifier;
  QComboBox* cmbISQualifier;

  // "More Settings"
  QCheckBox* cbCustom1000A;
  QCheckBox* cbUseClassName;
  QCheckBox* cbPayToProvider;
  QLineEdit* edt2010ABex;
  QCheckBox* cbUCPDesc;
  QLineEdit* edtUCPDesc;

  // "Professional"
  QCheckBox* cbSendProviderasBilling;
  QCheckBox* cbAmbulance;
  QCheckBox* cbSendPatient2310C;
  QCheckBox* cbAnesthesiaRelated;
  QCheckBox* cb2400CLIA;
  QCheckBox* cbEmpWC;
  QCheckBox* cbLegacyIDs;
  QLineEdit* edtLegacyIDPayers;

  // "&Institutional"
  QCheckBox* cbAdmissionDate;
  QCheckBox* cbUB04Defaults;
  QCheckBox* cbTHCIC;
  QCheckBox* cbSwapRefAssignedUB;
  RadioGroup* rgClaimType;
  QLineEdit* EDTCAREHCPC;
  QLineEdit* EDTCAIDHCPC;
  QLineEdit* EDTBLUEHCPC;

  QPushButton* btnSave;
  QPushButton* btnCancel;
  QPushButton* btnDefaults;  // hidden, no action

  static constexpr const char* kSection = "frm837";
  static constexpr const char* kDefault2010ABExclusions = ";86916;";
  static constexpr const char* kDefaultUCPCodes = ";J3301;99429;";

  // Reloads the saved options (discarding changes) and closes: "&Cancel", and
  // once at creation.
  void LoadOptions();
  void btnCancelClick();
  // Saves the options, takes the unique practice ID and, for the submitters
  // that use it, writes it into the receiver record "Extra 5" through db.
  // False when a settings file or the receiver record could not be written
  // (the error has been shown). "&Save" closes afterwards.
  bool SaveOptions(Database* practiceDb);
  void btnSaveClick();

  // Whether the partner and submitter use the unique practice ID.
  static bool UsesUniquePracticeID(const QString& partnerCode, const QString& submitterID);
  // The settings file the options were last loaded from (empty when none was known yet).
  QString loadedFrom() const { return loadedFrom_; }

  // Shows the window modally on its first page. Under a dialog script the
  // script answers with the button to press ("Cancel" or "Save").
  int ShowModal();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QString loadedFrom_;
};
