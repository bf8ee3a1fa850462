#pragma once
#include <QDialog>

class AdjustmentMappingsModel;
class CarrierRulesModel;
class ChoiceDelegate;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class QTableView;
class QTreeView;

// "835 Remittance Application Setup": the ERA options that steer the 835
// viewer, the reader, the review and the posting (tab "Options"), and the
// carriers' posting rules with their adjustment mappings (tab
// "Adjustments"). Other windows read the option controls live, by name, so a
// change counts for the next command even before it is saved.
//
// Options are kept by tag in PracticeReceiverSettingsFile, section
// "frm835Setup": tag 100 (check boxes default off, the combo box item 0) and
// tag 101 (check boxes default on, item 1); edits default to empty. They are
// loaded once the receiver is known (LoadOptions, start-up's ready phase),
// saved by "&Save" and loaded again by "&Cancel". Grid edits are written when
// their row is left and on every way out of the window, "&Cancel" included.
class Tfrm835Setup : public QDialog {
  Q_OBJECT
 public:
  explicit Tfrm835Setup(QWidget* parent = nullptr);
  ~Tfrm835Setup() override;

  static constexpr const char* kSection = "frm835Setup";
  static constexpr int kTagOff = 100;  // check boxes default off
  static constexpr int kTagOn = 101;   // check boxes default on
  static constexpr const char* kInternalUseWarning =
      "This feature will affect custom statement notes created in the Adjustments screen. The content of the note will "
      "be added, but it will not show up on Patient Statements.";

  QTabWidget* PageControl1;
  QWidget* tabOptions;
  QWidget* tabAdjustments;

  // Options.
  QCheckBox* cbDefDate;
  QCheckBox* cbPrinterPrompt;
  QCheckBox* cbRecordAdj;
  QCheckBox* cbRecordAdjIUO;  // enabled only while cbRecordAdj is checked
  QCheckBox* cbUpdateClaimStatusDenied;
  QCheckBox* cbAddDeniedNote;
  QLineEdit* edtDeniedNote;  // upper case
  QCheckBox* cbUsePrefix;    // offered only to the submitters of ChartPrefixSubmitters
  QLineEdit* edtPrefix;      // enabled only while cbUsePrefix is checked
  QCheckBox* cbShowAdjustments;
  QCheckBox* cbMarkAllComplete;
  QCheckBox* cbApplyMMAdjPay;
  QCheckBox* cbApplyPaymentWithLevelAdjs;
  QCheckBox* cbHideArchive;
  QCheckBox* cbProcCode1;
  QCheckBox* cbCreateTasks;
  QLabel* lblDefDepositCode;
  QComboBox* cbDefDepositCode;  // "A".."Z", "1".."9", "0"
  QCheckBox* cbSaveReasonNotes;
  QMenu* PopupMenu1;
  QAction* ShowPaxFixButton1;  // "Show Pax Fix Button"
  QPushButton* Button1;        // "Pax Fix", hidden until the pop-up shows it
  QPushButton* btnSave;
  QPushButton* btnCancel;

  // Adjustments: the carriers (level 1) and, under the current carrier, its
  // mappings grouped by group code (level 2).
  QTableView* gridCarriers;
  QTreeView* gridAdjustments;
  CarrierRulesModel* carrierRules;
  AdjustmentMappingsModel* adjustmentMappings;
  ChoiceDelegate* creditChoice;
  ChoiceDelegate* adjustmentCodeChoice;

  // The deposit code chosen ("A" when none is).
  QString DefaultDepositCode() const;
  // Whether a submitter is offered "Use Chart Prefix": its ID occurs in the
  // setting (each ID followed by a blank); an empty ID never is.
  static bool OffersChartPrefix(const QString& submitterID, const QString& chartPrefixSubmitters);

  // Tag settings of one group.
  bool SaveINI(const QString& fileName, int tag);
  void LoadINI(const QString& section, const QString& fileName, int baseTag, int tag);
  // Both groups from PracticeReceiverSettingsFile (nothing while it is not known).
  void LoadOptions();

  // Modal showing: FormShow, then the window until it closes. Under a dialog
  // script the script's answer "Save" or "Cancel" (default) closes it.
  int ShowModal();

  void btnSaveClick();    // grid edits written, options saved, window closed
  void btnCancelClick();  // options loaded again, window closed; grid edits kept
  void FormShow();
  void FormClose();
  void cbRecordAdjToggled(bool checked);
  void cbRecordAdjIUOClick();  // the warning when checked
  void cbUsePrefixToggled(bool checked);
  void ShowPaxFixButton1Click();
  // "Pax Fix": fetches PayCrossRef.exe when the program folder lacks it, then
  // starts it (no arguments) once its signature checks out.
  void Button1Click();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void carrierChanged();
  void postGridEdits();
};
