#pragma once
#include <QDialog>
#include <QString>
#include <QStringList>
#include <memory>

class Database;
class QComboBox;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;

// "EDI Receiver": the practice's EDI receivers (MWECR "Code" and "Name"), for
// choosing the receiver the program works for. The picker has its own
// connection to the practice database, opened for one choice.
class TfrmSrchReceiver : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmSrchReceiver(QWidget* parent = nullptr);
  ~TfrmSrchReceiver() override;

  QTableView* grdReceivers;
  QLineEdit* Edit1;       // search text; upper-cases what is typed
  QComboBox* ComboBox1;   // order: "Code" or "Name"
  QPushButton* btnSelect;  // "&Select"
  QPushButton* btnCancel;  // "&Cancel"

  // Shows the picker for the practice database at dataPath and returns the
  // chosen receiver's code, or empty when none was chosen. Under a dialog
  // script the script names the code to choose (one of those offered, else
  // nothing is chosen) or says "Cancel". A database error is shown with its
  // message and nothing is chosen.
  QString GetReceiver(const QString& dataPath);
  // How many receivers the last GetReceiver offered.
  int ReceiverCount() const;

  // Reads the receivers, ordered by "Code", into the grid.
  void Load(Database& db);
  // The codes in the grid's current order.
  QStringList Codes() const;
  // Typing in the search edit: the text is upper-cased and the nearest row
  // by the current order (the first whose key is not less, letter case
  // ignored; else the last row) becomes current.
  void Edit1Change(const QString& text);
  // Choosing the order (0 "Code", 1 "Name"): the rows are ordered by that
  // field and the row whose key equals the search text becomes current.
  void ComboBox1Change(int index);
  QString CurrentCode() const;
  bool SelectRow(const QString& code);
  // "&Select" (or a double click): the current row's code is the result.
  void btnSelectClick();
  // "&Cancel": nothing is chosen.
  void btnCancelClick();
  QString Result() const { return result_; }

 private:
  int orderColumn() const;
  void sortBy(int column);
  void setCurrentRow(int row);

  QStandardItemModel* model_;
  QString result_;
};
