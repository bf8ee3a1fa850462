#pragma once
#include <QDialog>
#include <QString>

class QComboBox;
class QLineEdit;
class QPushButton;

// "New Adjustment Group": one claim adjustment group (group code and up to six
// reasons with their amounts and units) of a charge, as the line-level
// remittance window adds or edits it. The window prepares the dialog before
// each showing (emptied, or loaded with the group being edited) and reads it
// back when the dialog was saved; the dialog writes nothing itself.
class TfrmNewCAS : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmNewCAS(QWidget* parent = nullptr);

  static constexpr int kRows = 6;

  QComboBox* cbGroupCode;  // the five groups, sorted; the group code is the first two characters
  QLineEdit* edtReasonCode[kRows];  // edtReasonCode1..6 (row 1: at most 5 characters)
  QLineEdit* edtAmount[kRows];      // edtAmount1..6
  QLineEdit* edtUnits[kRows];       // edtUnits1..6 (row 1: at most 5 characters)
  QPushButton* btnSave;             // "&Save": sets the saved mark and closes
  QPushButton* btnCancel;           // "Cancel" (also Escape): empties the group choice and closes

  // The saved mark: set by "&Save" (or F3 in the group list or on "Cancel"),
  // cleared before every showing, so a dialog closed any other way writes nothing.
  bool Saved = false;

  // Shows the dialog modally after clearing the saved mark; returns the mark.
  // Under a dialog script the script answers "Save" or "Cancel" (the default).
  bool Execute();

  // The group code of the chosen item ("CO"), empty when none is chosen.
  QString GroupCode() const;
  // Chooses the item whose first two characters are code; false (and nothing
  // chosen) when code is empty or names none of the five groups.
  bool SelectGroupCode(const QString& code);

  // Disables every box and the group list and empties them.
  void ClearDetail();
  // Enables or disables every box and the group list, in the window colour
  // when enabled and the button-face colour when disabled.
  void StatusDetail(bool enabled);
  // Enables or disables the two buttons.
  void EnableButtons(bool enabled);
  // The dialog's amount test: not empty, only digits and '.', and at most two
  // characters after the first '.'. A minus sign makes an amount invalid.
  static bool ValidateCurr(const QString& text);
  // Normalises the rows before a save: a row without a reason has its amount
  // and units emptied; every amount that is not a valid amount becomes "0.00"
  // and every units box that is not a whole number "0".
  void ValidateEntry();

  void btnSaveClick();
  void btnCancelClick();

 public slots:
  void reject() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};
