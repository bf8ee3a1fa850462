#pragma once
#include <QDialog>
#include <QList>
#include <QString>
#include <QVariantMap>

class Database;
class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// "Secondary EDI Claims List": the claims that wait for their primary payer's
// remittance before they can be billed electronically to the secondary payer
// ("Claim Status 1" done, "Claim Status 2" waiting, billed electronically to a
// second receiver). A ticked claim has what the secondary claim needs at the
// least; from here the user opens the line-level ("Basic") or claim-level
// ("Adv Claim Level") entry for it, or changes its secondary status. Shown
// modally by the main window's "Primary EOBs"; it loads itself at each showing.
class TfrmRemitInfo : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmRemitInfo(QWidget* parent = nullptr);

  QComboBox* cbSecondaryIndex;  // "Sort By": "Claim Number" (at start), "Chart Number"
  QLabel* lblCurClaim;          // "Now editing claim " + the selected claim
  QPushButton* btnBasic;        // "Basic": the line-level entry
  QPushButton* btnAdvanced;     // "Adv Claim Level": the claim-level entry
  QPushButton* btnClose;        // "&Close" (also Escape)
  QTreeWidget* ListView1;       // one checkable item per claim
  QMenu* PopupMenu1;
  QMenu* mnuChangeStatus2;      // "Change Claim Status 2" / "Change Status 2 for claim " + number
  QAction* Hold1;               // "0"
  QAction* Challenge1;          // "4"
  QAction* Alert1;              // "5"
  QAction* Done1;               // "6"

  // The fields of qrySecondary, in order; the first is the item's text.
  static const QStringList& SecondaryFields();

  // Loads the list (columns, claims, first item selected) and shows the
  // window modally. Under a dialog script the script presses the buttons on
  // the selected item ("Close", the default, "Basic", "Adv Claim Level").
  void ShowModal();
  // The showing without the window: columns, the list, the first item selected.
  void FormShow();
  // Builds the list from qrySecondary in the chosen order.
  void FillList();
  // "Sort By" changed: the claims in the new order.
  void cbSecondaryIndexChange();

  void btnBasicClick();
  void btnAdvancedClick();
  // The pop-up's sub-entries: the selected claim's "Claim Status 2" becomes
  // status and the claim leaves the list.
  void ChangeStatus2(const QString& status);

  // qrySecondary as last read.
  const QList<QVariantMap>& SecondaryRows() const { return rows_; }
  // The claim number of an item, and its chart number.
  static qint64 ClaimOf(const QTreeWidgetItem* item);
  static QString ChartOf(const QTreeWidgetItem* item);

 private:
  Database& practice();
  // qrySecondary (re)opened in the chosen order.
  void qrySecondary();
  // "Claim Status 2" of the claim set to status.
  void updtStat2(const QString& status, qint64 claimNumber);
  void setColumns();
  void currentItemChanged(QTreeWidgetItem* item);
  void showEntry(bool claimLevel);
  bool checkMinimum(const QTreeWidgetItem* item);

  QList<QVariantMap> rows_;
};
