#pragma once
#include <QDialog>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariantMap>
#include <optional>

#include "platform/Money.h"

class Database;
class EntryRowsModel;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QToolButton;

// "Claim Payment Detail": the primary payer's adjudication of one claim, the
// claim's MWERC row, keyed in, corrected or deleted by hand. The secondary
// claim builders send what it holds as the other payer's information (the
// date, the paid amount, the MOA remarks and amounts). Opened by the
// secondary claims list.
class TfrmRemitCLA : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmRemitCLA(QWidget* parent = nullptr);
  ~TfrmRemitCLA() override;

  static constexpr int kGroups = 2;  // the window edits adjustment groups 1 and 2
  static constexpr int kRows = 6;

  QTabWidget* PageControl1;  // "General", "MOA", "CAS 1", "CAS 2"
  QLabel* lblChart;
  QLabel* lblClm;
  QPushButton* btnSave;    // "&Save"
  QPushButton* btnCancel;  // "C&ancel" (also Escape)
  QPushButton* btnDelete;  // "Delete"

  // "General".
  QDateEdit* edtAdjDate;
  QToolButton* sbAdjudDate;
  QLineEdit* edtPayerAmtPaid;  // read-only: the posted primary payments
  QToolButton* sbPayTotal;
  QLineEdit* edtPatientAmtPaid;
  QLineEdit* edtHCPCSPayable;
  QLineEdit* edtESRDPaid;
  QLineEdit* edtNonPayablePCB;
  QLineEdit* edtRRate;
  QLineEdit* edtTax;
  QLineEdit* edtPreTax;
  QLineEdit* edtDiscount;
  QLineEdit* edtPerDayLimit;
  QLineEdit* edtPatientResponsible;

  // "MOA".
  QLineEdit* edtRemark[5];  // edtRemark1..5, upper case
  QTableView* grdMOA;       // the remark code table ERAMOAREMARKS of the shared product folder
  QPlainTextEdit* mmoMOA;   // DESCRIPTION of the table's current row

  // "CAS 1" and "CAS 2": cb1GroupCode, edt1Reason1 .. edt2Units6.
  QComboBox* cbGroupCode[kGroups];
  QLineEdit* edtReason[kGroups][kRows];
  QLineEdit* edtAmount[kGroups][kRows];
  QLineEdit* edtUnits[kGroups][kRows];

  // Loads the claim and shows the window modally; returns when it is closed.
  // Under a dialog script the script presses the buttons, one answer each
  // ("Cancel", the default, "Save" or "Delete").
  void ShowDetail(qint64 claimNumber, const QString& chartNumber);
  // ShowDetail without showing: false (after its message) when the claim
  // number is below 1.
  bool OpenDetail(qint64 claimNumber, const QString& chartNumber);
  // The claim has a first MWERC row with both "Adjudication Date" and "Payer
  // Amount Paid" set: it meets the minimum for a secondary claim.
  bool CheckMinimum(qint64 claimNumber, const QString& chartNumber);

  void StatusDetail(bool enabled);
  void ClearDetail();
  // The amount test of the claim-level boxes: not empty, a money value, and
  // at most two decimals.
  static bool ValidateCurr(const QString& text);

  // The fields of the claim's row that "&Save" writes, by field name; every
  // field starts null.
  static QVariantMap ClearSQLParam();

  // "&Save": updates the claim's rows, or inserts one when it had none. True
  // when written (the window closes); false when a box holds what cannot be
  // stored: the message named the tab, row and box, nothing was written and
  // the window stays open with what was typed.
  bool btnSaveClick();
  // "Delete": after the question, every MWERC row of the claim goes.
  void btnDeleteClick();
  void btnCancelClick();
  void sbPayTotalClick();
  void sbAdjudDateClick();
  // The remark lookup: the remark table moves to the row whose code is the
  // box's text.
  void LocateRemark(const QString& code);
  // The remark table's current code, empty when it is closed or empty.
  QString CurrentRemarkCode() const;

  qint64 ClaimNumber() const { return claim_; }
  QString ChartNumber() const { return chart_; }
  // How many MWERC rows the claim had when it was loaded (qryERCLA).
  int LoadedRowCount() const { return int(loaded_.size()); }

 public slots:
  void reject() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Database& practice();
  // The eleven amount boxes of "General" and their fields.
  QList<QPair<QLineEdit*, QString>> amountBoxes() const;
  // Every box and drop-down that StatusDetail switches.
  QList<QWidget*> boxes() const;
  QList<QVariantMap> qryERCLA(qint64 claimNumber, const QString& chartNumber);
  void loadRow(const QVariantMap& row);
  // The remark code table, opened on the code tables of the shared product folder.
  void qryMOA();
  // The claim's rows updated with the values (every row of the chart and
  // claim), a new row inserted with them, the claim's rows deleted.
  void updtERC(const QVariantMap& values);
  void tblMWERC(const QVariantMap& values);
  void qryDel();
  void showRemark(int row);
  // The values "&Save" writes, or the message that names what cannot be stored.
  std::optional<QVariantMap> savedValues(QString& error);
  void runModal();

  qint64 claim_ = 0;
  QString chart_;
  QList<QVariantMap> loaded_;
  EntryRowsModel* remarks_;
  bool remarksOpen_ = false;
};
