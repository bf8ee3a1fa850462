#include "remittance/EntryWidgets.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

#include "platform/Money.h"

namespace EntryWidgets {

void setBoxStatus(QWidget* box, bool enabled) {
  box->setEnabled(enabled);
  QPalette palette = box->palette();
  const QPalette standard = QApplication::palette();
  const QColor colour = enabled ? standard.color(QPalette::Base) : standard.color(QPalette::Button);
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
    palette.setColor(group, QPalette::Base, colour);
  box->setPalette(palette);
}

}  // namespace EntryWidgets

EntryRowsModel::EntryRowsModel(QList<Column> columns, QObject* parent)
    : QAbstractTableModel(parent), columns_(std::move(columns)) {}

void EntryRowsModel::setRows(const QList<QVariantMap>& rows) {
  beginResetModel();
  rows_ = rows;
  endResetModel();
}

int EntryRowsModel::columnOf(const QString& field) const {
  for (int i = 0; i < columns_.size(); ++i)
    if (columns_[i].field == field) return i;
  return -1;
}

int EntryRowsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

int EntryRowsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(columns_.size());
}

QVariant EntryRowsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rows_.size() || index.column() >= columns_.size()) return {};
  const Column& column = columns_[index.column()];
  const QVariant value = rows_[index.row()].value(column.field);
  if (column.kind == Kind::Logical) {
    if (role == Qt::CheckStateRole) return value.toLongLong() != 0 ? Qt::Checked : Qt::Unchecked;
    return {};
  }
  if (role == Qt::TextAlignmentRole && column.kind == Kind::Money)
    return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
  if (role != Qt::DisplayRole) return {};
  if (value.isNull()) return QString();
  if (column.kind == Kind::Money) return Money::fromRaw(value.toLongLong()).format(QStringLiteral("0.00;-0.00"));
  return value.toString();
}

QVariant EntryRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columns_.size()) return {};
  return columns_[section].title;
}
