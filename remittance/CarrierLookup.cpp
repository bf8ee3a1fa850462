#include "remittance/CarrierLookup.h"

#include <QComboBox>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>

#include "platform/Database.h"
#include "shell/TfrmPracticeManagement.h"
#include "shell/WindowRegistry.h"

QStringList carrierLookupColumns() {
  return {QStringLiteral("Code"), QStringLiteral("Name"), QStringLiteral("Street 1"), QStringLiteral("Street 2"),
          QStringLiteral("City"), QStringLiteral("State"), QStringLiteral("Zip Code")};
}

QList<QVariantMap> practiceCarriers() {
  TfrmPracticeManagement* gateway = win().frmPracticeManagement;
  if (!gateway || !gateway->isPracticeOpen()) return {};
  QStringList columns;
  for (const QString& c : carrierLookupColumns()) columns << Database::quoted(c);
  return gateway->practiceDb().rows(
      QStringLiteral(R"(SELECT %1 FROM "MWINS" ORDER BY "Code")").arg(columns.join(QStringLiteral(", "))));
}

QWidget* CarrierLookupDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const {
  auto* box = new QComboBox(parent);
  auto* list = new QStandardItemModel(box);
  const QStringList columns = carrierLookupColumns();
  list->setHorizontalHeaderLabels(columns);
  list->appendRow(QList<QStandardItem*>{new QStandardItem(), new QStandardItem()});
  for (const QVariantMap& carrier : carriers_) {
    QList<QStandardItem*> items;
    for (const QString& c : columns) items << new QStandardItem(carrier.value(c).toString());
    list->appendRow(items);
  }
  auto* view = new QTableView(box);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->verticalHeader()->hide();
  view->horizontalHeader()->setStretchLastSection(true);
  box->setModel(list);
  box->setView(view);
  box->setModelColumn(1);  // the line shows the Name
  view->setMinimumWidth(640);
  return box;
}

void CarrierLookupDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  auto* box = static_cast<QComboBox*>(editor);
  const QString code = index.data(Qt::EditRole).toString();
  int at = 0;
  for (int i = 0; i < carriers_.size(); ++i)
    if (carriers_.at(i).value(QStringLiteral("Code")).toString() == code) at = i + 1;
  box->setCurrentIndex(at);
}

void CarrierLookupDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
  auto* box = static_cast<QComboBox*>(editor);
  const int at = box->currentIndex();
  const QString code = at >= 1 && at <= carriers_.size() ? carriers_.at(at - 1).value(QStringLiteral("Code")).toString()
                                                          : QString();
  model->setData(index, code, Qt::EditRole);
}
