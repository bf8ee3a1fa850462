#pragma once
#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QVariantMap>

class QWidget;

// What the primary-remittance entry windows share of their look: the boxes
// that are switched on and off together, and read-only grids over rows of
// the practice database.
namespace EntryWidgets {

// Enables or disables a box, in the window colour when enabled and the
// button-face colour when disabled, so a switched-off box looks it.
void setBoxStatus(QWidget* box, bool enabled);

}  // namespace EntryWidgets

// A read-only grid model over rows read from the practice database. Each
// column shows one field under its title; money fields show their amount
// ("0.00;-0.00"), logical fields a check box, null fields nothing.
class EntryRowsModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum class Kind { Text, Money, Logical };
  struct Column {
    QString field;
    QString title;
    Kind kind = Kind::Text;
  };

  explicit EntryRowsModel(QList<Column> columns, QObject* parent = nullptr);

  void setRows(const QList<QVariantMap>& rows);
  const QList<QVariantMap>& rows() const { return rows_; }
  const QList<Column>& columnList() const { return columns_; }
  // The column of a field, -1 when the grid does not show it.
  int columnOf(const QString& field) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

 private:
  QList<Column> columns_;
  QList<QVariantMap> rows_;
};
