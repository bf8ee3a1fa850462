#pragma once
#include <QList>
#include <QStyledItemDelegate>
#include <QVariantMap>

// The practice's insurance carriers (MWINS, through the practice gateway) as
// the 835 viewer's carrier look-up offers them: Code, Name, Street 1,
// Street 2, City, State and Zip Code, in code order.
QList<QVariantMap> practiceCarriers();
// The columns of the look-up's drop-down list.
QStringList carrierLookupColumns();

// The carrier cell's editor: a drop-down list of the carriers showing every
// look-up column, whose line shows the chosen carrier's Name; the cell's
// value is its Code. The first entry is no carrier.
class CarrierLookupDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  explicit CarrierLookupDelegate(QObject* parent = nullptr) : QStyledItemDelegate(parent) {}
  void setCarriers(const QList<QVariantMap>& carriers) { carriers_ = carriers; }
  const QList<QVariantMap>& carriers() const { return carriers_; }

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

 private:
  QList<QVariantMap> carriers_;
};
