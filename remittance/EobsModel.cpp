#include "remittance/EobsModel.h"

#include <QDate>
#include <algorithm>

#include "platform/Money.h"

namespace {

const char* const kColumnNames[] = {"Applied",         "Recorded",      "Printed",       "Archived",
                                    "PaymentDate",     "PaymentAmount", "MedisoftInsuranceCode",
                                    "PayerName",       "PayeeName",     "PaymentMethod", "Check_EFT_Number",
                                    "PayerID",         "PayerSecondID", "PayeeID",       "PayeeSecondID",
                                    "Credit_Debit",    "InterchangeControl", "TransactionSetControl",
                                    "FileName",        "DepositID",     "ID",            "BPR10",
                                    "BPR11",           "TRN03",         "TRN04"};
static_assert(sizeof(kColumnNames) / sizeof(kColumnNames[0]) == EobsModel::ColumnCount);

bool isLogical(int column) {
  return column == EobsModel::Applied || column == EobsModel::Recorded || column == EobsModel::Printed ||
         column == EobsModel::Archived;
}

bool isEditable(int column) {
  return column == EobsModel::Printed || column == EobsModel::Archived || column == EobsModel::MedisoftInsuranceCode;
}

// The list order of the index (IDXDATE: payment date, payer name); rows of
// one day and payer keep the order they were indexed in.
bool listOrder(const QVariantMap& a, const QVariantMap& b) {
  const QString da = a.value(QStringLiteral("PaymentDate")).toString();
  const QString db = b.value(QStringLiteral("PaymentDate")).toString();
  if (da != db) return da < db;
  const QString pa = a.value(QStringLiteral("PayerName")).toString();
  const QString pb = b.value(QStringLiteral("PayerName")).toString();
  if (pa != pb) return pa < pb;
  return a.value(QStringLiteral("ID")).toLongLong() < b.value(QStringLiteral("ID")).toLongLong();
}

}  // namespace

QString EobsModel::columnName(int column) {
  return column >= 0 && column < ColumnCount ? QString::fromLatin1(kColumnNames[column]) : QString();
}

int EobsModel::columnOf(const QString& name) {
  for (int c = 0; c < ColumnCount; ++c)
    if (name == QLatin1String(kColumnNames[c])) return c;
  return -1;
}

EobsModel::EobsModel(QObject* parent) : QAbstractTableModel(parent) {}

void EobsModel::setRows(QList<QVariantMap> rows) {
  std::stable_sort(rows.begin(), rows.end(), listOrder);
  beginResetModel();
  rows_ = std::move(rows);
  pending_.clear();
  endResetModel();
}

int EobsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }
int EobsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariantMap EobsModel::row(int r) const {
  if (r < 0 || r >= rows_.size()) return {};
  QVariantMap out = rows_.at(r);
  const auto it = pending_.constFind(out.value(QStringLiteral("ID")).toLongLong());
  if (it != pending_.constEnd())
    for (auto v = it->constBegin(); v != it->constEnd(); ++v) out.insert(v.key(), v.value());
  return out;
}

qint64 EobsModel::idAt(int r) const {
  return r >= 0 && r < rows_.size() ? rows_.at(r).value(QStringLiteral("ID")).toLongLong() : 0;
}

int EobsModel::rowOfId(qint64 id) const {
  for (int r = 0; r < rows_.size(); ++r)
    if (rows_.at(r).value(QStringLiteral("ID")).toLongLong() == id) return r;
  return -1;
}

QVariant EobsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rows_.size()) return {};
  const int column = index.column();
  const QVariant value = row(index.row()).value(columnName(column));
  if (isLogical(column)) {
    if (role == Qt::CheckStateRole)
      // An empty flag (an index row older than the flag) shows as neither.
      return value.isNull() ? Qt::PartiallyChecked : (value.toInt() != 0 ? Qt::Checked : Qt::Unchecked);
    if (role == Qt::EditRole) return value;
    return {};
  }
  if (role == Qt::EditRole) return value;
  if (role == Qt::TextAlignmentRole && (column == PaymentAmount || column == DepositID || column == ID))
    return int(Qt::AlignRight | Qt::AlignVCenter);
  if (role != Qt::DisplayRole) return {};
  if (value.isNull()) return QString();
  switch (column) {
    case PaymentDate: {
      const QDate d = QDate::fromString(value.toString(), Qt::ISODate);
      return d.isValid() ? d.toString(QStringLiteral("M/d/yyyy")) : value.toString();
    }
    case PaymentAmount:
      return Money::fromRaw(value.toLongLong()).format(QStringLiteral("#,##0.00"));
    case MedisoftInsuranceCode: {
      const QString code = value.toString();
      const auto it = carrierNames_.constFind(code);
      return it != carrierNames_.constEnd() ? *it : code;
    }
    default:
      return value;
  }
}

QVariant EobsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
  return columnName(section);
}

Qt::ItemFlags EobsModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (isEditable(index.column()))
    f |= isLogical(index.column()) ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
  return f;
}

bool EobsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || index.row() >= rows_.size() || !isEditable(index.column())) return false;
  const int column = index.column();
  if (isLogical(column)) {
    if (role != Qt::CheckStateRole && role != Qt::EditRole) return false;
    const bool on = role == Qt::CheckStateRole ? value.toInt() == Qt::Checked : value.toBool();
    editValue(index.row(), columnName(column), int(on));
    return true;
  }
  if (role != Qt::EditRole) return false;
  const QString code = value.toString().trimmed();
  if (code == row(index.row()).value(columnName(column)).toString()) return true;
  emit carrierEdited(index.row(), code);
  editValue(index.row(), columnName(column), code);
  return true;
}

void EobsModel::setCarrierNames(const QHash<QString, QString>& names) {
  carrierNames_ = names;
  if (!rows_.isEmpty()) emit dataChanged(index(0, MedisoftInsuranceCode), index(int(rows_.size()) - 1, MedisoftInsuranceCode));
}

void EobsModel::editValue(int r, const QString& column, const QVariant& value) {
  if (r < 0 || r >= rows_.size()) return;
  pending_[idAt(r)].insert(column, value);
  changed(r, columnOf(column));
}

void EobsModel::acceptPending(qint64 id) {
  const auto it = pending_.find(id);
  if (it == pending_.end()) return;
  const int r = rowOfId(id);
  if (r >= 0)
    for (auto v = it->constBegin(); v != it->constEnd(); ++v) rows_[r].insert(v.key(), v.value());
  pending_.erase(it);
  if (r >= 0) changed(r, -1);
}

void EobsModel::discardPending(qint64 id) {
  if (pending_.remove(id) == 0) return;
  const int r = rowOfId(id);
  if (r >= 0) changed(r, -1);
}

void EobsModel::discardAllPending() {
  const QList<qint64> ids = pending_.keys();
  for (qint64 id : ids) discardPending(id);
}

void EobsModel::setStored(int r, const QString& column, const QVariant& value) {
  if (r < 0 || r >= rows_.size()) return;
  rows_[r].insert(column, value);
  changed(r, columnOf(column));
}

void EobsModel::changed(int r, int column) {
  if (column < 0)
    emit dataChanged(index(r, 0), index(r, ColumnCount - 1));
  else
    emit dataChanged(index(r, column), index(r, column));
}

EobsFilter::EobsFilter(QObject* parent) : QSortFilterProxyModel(parent) { setDynamicSortFilter(false); }

void EobsFilter::clear() {
  column_ = -1;
  value_ = QVariant();
  caption_.clear();
  invalidateRowsFilter();
}

void EobsFilter::setCondition(int column, const QVariant& value, const QString& caption) {
  column_ = column;
  value_ = value;
  caption_ = caption;
  invalidateRowsFilter();
}

bool EobsFilter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
  if (column_ < 0) return true;
  const QVariant stored = sourceModel()->index(sourceRow, column_, sourceParent).data(Qt::EditRole);
  if (stored.isNull()) return false;
  if (isLogical(column_)) return (stored.toInt() != 0) == value_.toBool();
  return stored.toString() == value_.toString();
}

bool EobsFilter::lessThan(const QModelIndex& left, const QModelIndex& right) const {
  const QVariant a = left.data(Qt::EditRole);
  const QVariant b = right.data(Qt::EditRole);
  if (a.isNull() || b.isNull()) return a.isNull() && !b.isNull();
  switch (left.column()) {
    case EobsModel::PaymentAmount:
    case EobsModel::DepositID:
    case EobsModel::ID:
    case EobsModel::Applied:
    case EobsModel::Recorded:
    case EobsModel::Printed:
    case EobsModel::Archived:
      return a.toLongLong() < b.toLongLong();
    default:
      return a.toString() < b.toString();
  }
}
