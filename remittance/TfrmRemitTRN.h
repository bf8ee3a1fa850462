#pragma once
#include <QDialog>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <memory>

#include "platform/Money.h"

class Database;
class EntryRowsModel;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QToolButton;
class TfrmNewCAS;

// "Transaction Payment Detail": the primary payer's adjustments of each charge
// of one claim (its MWERT rows, one row per adjustment group), which the
// secondary claim builders send per service line. It shows each charge's
// unexplained balance (charge less primary payments less adjustments), adds
// and edits groups through the "New Adjustment Group" dialog, offers the
// allowed-amount, co-insurance and deductible groups and a best guess for the
// whole claim, corrects a charge's allowed amount, and saves the claim's
// adjudication date and payer amount paid into MWERC. Opened by the
// secondary claims list.
class TfrmRemitTRN : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmRemitTRN(QWidget* parent = nullptr);
  ~TfrmRemitTRN() override;

  // Tool bar.
  QToolButton* tbNew;          // "Add New Adjustment Group"
  QToolButton* tbEdit;         // "Edit Adjustment Group"
  QToolButton* tbDelete;       // "Delete Adjustment Group"
  QToolButton* tbAllowed;      // "Add Allowed Amount Adjustment"
  QToolButton* tbCoInsurance;  // "Add Co-Insurance Adjustment"
  QToolButton* tbDeductible;   // "Add Deductible Adjustment"
  QToolButton* tbAuto;         // "Best Guess Adjustments"
  QToolButton* ToolButton3;    // closes the window

  QTableView* grdCharges;   // "Charges" (qryERTRN)
  QTableView* grdMWERT;     // "Remittance Information" (qryMWERT)
  QTableView* grdPayAdj;    // "Adjustments and Deductibles in Medisoft" (qryPayAdj)
  QLineEdit* edtAllowed;    // the allowed-amount editor laid over its cell
  QLabel* lblBalance;       // "Unexplained Balance: " + the current charge's balance
  QLabel* lblID;            // hidden: "___" (a new group) or the "Unique ID" being edited
  QLineEdit* edtPayerAmtPaid;  // read-only
  QToolButton* sbPayTotal;
  QDateEdit* edtAdjDate;
  QToolButton* sbAdjudDate;
  QPushButton* btnSave;     // "Save": the claim-level row

  static constexpr const char* kNewGroup = "___";

  // Loads the claim and shows the window modally; returns when it is closed.
  // Under a dialog script the script presses the tool buttons ("Close", the
  // default, "New", "Edit", "Delete", "Allowed", "Co-Insurance",
  // "Deductible", "Best Guess", "Save").
  void ShowDetail(qint64 claimNumber, const QString& chartNumber);
  // ShowDetail without showing: false (after its message) for a claim number
  // below 1 or a claim without charges.
  bool OpenDetail(qint64 claimNumber, const QString& chartNumber);
  // Releases what OpenDetail opened.
  void CloseDetail();

  // The current charge's unexplained balance, rounded to cents.
  Money CalculateBalance();
  // Whether the claim (0: the window's claim) may be left without a question:
  // nothing recorded on its charges, or their balances add up to 0.
  bool CheckBalance(qint64 claimNumber = 0);
  // Writes the dialog's group as a new or changed MWERT row, then re-reads
  // the charge's rows and moves to the next charge once this one balances.
  void SaveCAS();
  // Loads the current MWERT row into the dialog.
  void LoadDetail();
  // Re-reads the current charge's MWERT rows, staying on the "Unique ID".
  void RefreshMWERT(const QVariant& uniqueId = QVariant());
  // The standard groups; withoutDialog saves without showing the dialog.
  void SaveAllowedAdj(bool withoutDialog);
  void SaveCoInsAdj(bool withoutDialog);
  void SaveDedAdj(bool withoutDialog);

  void tbNewClick();
  void tbEditClick();
  void tbDeleteClick();
  void tbAllowedClick();
  void tbCoInsuranceClick();
  void tbDeductibleClick();
  void tbAutoClick();
  // The claim-level "Save": the claim's MWERC row gets the box's payer amount
  // paid and the adjudication date (inserted when the claim has none).
  void btnSaveClick();
  void sbPayTotalClick();
  void sbAdjudDateClick();
  // Closing: true when the window may close (after the balance question).
  bool CloseQuery();

  // The allowed-amount editor: laid over the current charge's cell, and
  // hidden again, storing what was typed as the charge's "Allowed Amount".
  void BeginAllowedEdit();
  void EndAllowedEdit();
  bool AllowedEditActive() const;

  // The charges, the current charge and its rows.
  int ChargeCount() const;
  int CurrentCharge() const { return current_; }
  void GotoCharge(int row);
  QVariantMap Charge() const;
  const QList<QVariantMap>& Groups() const;  // the current charge's MWERT rows
  int CurrentGroup() const;
  void GotoGroup(int row);
  const QList<QVariantMap>& PrimaryAdjustments() const;  // qryPayAdj
  void ShowBalance();

  qint64 ClaimNumber() const { return claim_; }
  QString ChartNumber() const { return chart_; }

 public slots:
  // Escape, the close box and ToolButton3: closes after the balance question.
  void reject() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Database& practice();
  TfrmNewCAS& dialog();
  // The statements on the practice database.
  QList<QVariantMap> qryERTRN(qint64 claimNumber);  // the claim's charges ("A" to "H")
  QList<QVariantMap> qryMWERT(qint64 entry);        // a charge's groups, by "Unique ID"
  QList<QVariantMap> qryPayAdj(qint64 entry);       // a charge's primary adjustments
  qint64 addNewMWERT(const QVariantMap& values);    // returns the new "Unique ID"
  void updtMWERT(qint64 uniqueId, const QVariantMap& values);
  void delMWERT(const QVariant& uniqueId);
  void tblMWTRN(const QVariant& entry, Money allowed);  // the charge's "Allowed Amount"
  QList<QVariantMap> qryERCLA();                     // the claim's MWERC rows
  void qryAddERC(const QDate& adjudicated, Money paid);
  void updtERC(const QDate& adjudicated, Money paid);
  // The charges read again, staying on the charge with that "Entry Number".
  void openCharges(const QVariant& stayOnEntry = QVariant());
  void chargeMoved();
  // Empties and enables the dialog as a new group.
  void prepareNewGroup();
  // The balance of one charge row.
  Money balanceOf(const QVariantMap& charge);
  bool isChargeType(const QString& letters) const;
  void saveClaimLevel(bool updateOnly);
  void runModal();

  qint64 claim_ = 0;
  QString chart_;
  int current_ = -1;
  EntryRowsModel* charges_;
  EntryRowsModel* mwert_;
  EntryRowsModel* payAdj_;
  std::unique_ptr<TfrmNewCAS> ownDialog_;  // when the program's dialog does not exist (tests of one window)
  QVariant editEntry_;           // the charge the allowed-amount editor is open for
  bool followingGrid_ = false;   // the grids follow the window's current rows
};
