#pragma once
#include <QDialog>
#include <QString>
#include <QStringList>

class Database;
class QLineEdit;
class QPushButton;
class QSortFilterProxyModel;
class QStandardItemModel;
class QTableView;

// A modal search over the practice's patients (MWPAT) or providers (MWPHY):
// the user narrows the list by typing and picks one row; the result is that
// row's chart number or provider code, or empty when nothing was chosen.
class TfrmPracticeSearch : public QDialog {
  Q_OBJECT
 public:
  enum class Kind { Patient, Provider };
  explicit TfrmPracticeSearch(Kind kind, QWidget* parent = nullptr);

  QLineEdit* edtSearch;     // narrows the list: rows with the text in any column
  QTableView* grdResults;
  QPushButton* btnOK;
  QPushButton* btnCancel;

  Kind kind() const { return kind_; }

  // Reads the rows of the practice database into the list.
  void Load(Database& db);
  // Narrows the list to the rows that contain text (no case) in any column;
  // the first remaining row becomes the selection.
  void SetSearchText(const QString& text);
  // The codes of the rows the list shows, in list order.
  QStringList VisibleCodes() const;
  // Selects the shown row with exactly this code; false when none is shown.
  bool SelectCode(const QString& code);
  // The selected row's code; empty when none is selected.
  QString SelectedCode() const;

  // Loads the rows and shows the search modally; returns the chosen code, or
  // empty on Cancel. Under a dialog script the script answers with the code
  // to choose (one of the codes offered, else nothing is chosen) or "Cancel".
  QString Execute(Database& db);

 private:
  void chooseRow();

  Kind kind_;
  QStandardItemModel* model_;
  QSortFilterProxyModel* proxy_;
};

// The searches of the claims dialog's chart and provider filter buttons.
// Database errors are thrown as DbError.
QString SearchPatient(Database& db, QWidget* parent = nullptr);
QString SearchProvider(Database& db, QWidget* parent = nullptr);
