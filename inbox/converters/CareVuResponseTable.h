#pragma once
#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QStringList>

// The claim responses of a CAREVU CSV file in memory (the inbox's dxMemData1):
// 38 text columns of fixed widths, rows kept sorted by PayerID and then by
// OrigCHClaimID. One table serves the process; each CSV report shown
// replaces its rows.
class CareVuResponseTable : public QAbstractTableModel {
  Q_OBJECT
 public:
  struct Column {
    const char* name;
    int width;
  };
  static const QList<Column>& columns();
  static int columnNamed(const QString& name);  // -1 when there is none

  using QAbstractTableModel::QAbstractTableModel;

  // Replaces the rows by those of a tab-separated file whose first line names
  // the columns; a column the table lacks is left out, a value longer than
  // its column is cut, empty lines are no rows. Throws std::runtime_error
  // naming the file when it cannot be read.
  void loadFromFile(const QString& path);
  void clear();

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  QString value(int row, const QString& column) const;

 private:
  QList<QStringList> rows_;
};

// The one table of the process.
CareVuResponseTable& careVuResponses();
