#pragma once
#include <QDialog>

class Database;
class QPushButton;
class RadioGroup;

// "Choose ICD Version": asked when a build found payers without an ICD
// version. The send pipeline reads its result and choice and applies the
// choice to those payers of the practice.
class TfrmICDVerChoice : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmICDVerChoice(QWidget* parent = nullptr);

  RadioGroup* rgVersion;  // "Version": "ICD-9", "ICD-10 with Effective Date 10/1/2015" (default)
  QPushButton* btnOK;     // default button, result Accepted
  QPushButton* btnCancel; // Cancel key, result Rejected

  enum Version { ICD9 = 0, ICD10 = 1 };

  // Shows the window modally with ICD-10 chosen. Under a dialog script the
  // script answers with the entry to choose ("ICD-10 with Effective Date
  // 10/1/2015", the default, or "ICD-9") or "Cancel".
  int ShowModal();

  // The carriers without an ICD version ("Diagnosis Code Set" '1') become
  // ICD-10 carriers from 10/1/2015 (code set '3'), or ICD-9 carriers (code
  // set '2', no effective date). Returns the number of carriers changed.
  static int ApplyVersion(Database& practice, Version version);
};
