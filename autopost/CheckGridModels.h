#pragma once
#include <QAbstractTableModel>
#include <QList>
#include <QStringList>
#include <QVariantMap>

class Database;

// A read-only model over rows of one of a check's working tables, for the
// auto-post window's grid: the columns in the window's order, amounts with
// two decimals, logical columns as check boxes. The rows are read by load();
// the grid never edits them (the user changes the check only through the
// window's commands and the adjustment review).
class WorkingRowsModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  WorkingRowsModel(const QString& table, const QStringList& columns, QObject* parent = nullptr);

  // Reads the rows that match the condition (a WHERE text with bound
  // parameters, empty for every row) in the order given.
  void load(Database& db, const QString& where, const QVariantMap& params, const QString& order);
  void clear();

  QString table() const { return table_; }
  const QStringList& columns() const { return columns_; }
  const QVariantMap& rowAt(int row) const { return rows_.at(row); }
  int columnOf(const QString& name) const { return int(columns_.indexOf(name)); }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  QString table_;
  QStringList columns_;
  QList<int> kinds_;
  QList<QVariantMap> rows_;
};

// The column orders of the grid's views.
namespace CheckGridColumns {
QStringList claims();       // level 1: ERA2100
QStringList lines();        // level 2: ERA2110
QStringList adjustments();  // "Adjustment Reasons": CAS2110
QStringList remarks();      // "Remark Codes": LQ
}  // namespace CheckGridColumns
