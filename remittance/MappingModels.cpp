#include "remittance/MappingModels.h"

#include <QComboBox>
#include <algorithm>
#include <memory>

#include "platform/Database.h"
#include "remittance/MappingTables.h"
#include "shell/TfrmPracticeManagement.h"
#include "shell/WindowRegistry.h"

namespace {

struct ColumnDef {
  const char* name;
  enum Kind { Text, Logical, ReadOnly } kind;
};

const ColumnDef kCarrierColumns[] = {
    {"InsuranceCode", ColumnDef::ReadOnly},      {"PaymentTakebackCode", ColumnDef::ReadOnly},
    {"Apply1CentCharges", ColumnDef::Logical},   {"UseAlternativeLookup", ColumnDef::Logical},
    {"WhenAdjustmentCausesCredit", ColumnDef::Text}, {"ModifyCrossOverStatus", ColumnDef::Logical},
    {"ApplyReversals", ColumnDef::Logical},
};

const ColumnDef kMappingColumns[] = {
    {"ReasonCode", ColumnDef::ReadOnly},     {"AdjustmentCode", ColumnDef::Text}, {"Apply", ColumnDef::Logical},
    {"ApplySecondary", ColumnDef::Logical},  {"ApplyZeroPayment", ColumnDef::Logical},
    {"ApplyReversal", ColumnDef::Logical},   {"ChallengeClaim", ColumnDef::Logical},
    {"StatementNote", ColumnDef::Text},
};

QString key(const char* name) { return QString::fromLatin1(name); }

bool isTrue(const QVariant& v) { return !v.isNull() && v.toLongLong() != 0; }

QVariant cellData(const QVariantMap& row, const ColumnDef& col, int role) {
  const QVariant v = row.value(key(col.name));
  if (col.kind == ColumnDef::Logical) {
    if (role == Qt::CheckStateRole) return isTrue(v) ? Qt::Checked : Qt::Unchecked;
    return {};
  }
  if (role == Qt::DisplayRole || role == Qt::EditRole) return v.isNull() ? QString() : v.toString();
  return {};
}

// The new value for a cell, or an invalid variant when the edit does not apply.
QVariant editedValue(const ColumnDef& col, const QVariant& value, int role) {
  if (col.kind == ColumnDef::Logical && role == Qt::CheckStateRole)
    return qlonglong(value.toInt() == Qt::Checked ? 1 : 0);
  if (col.kind == ColumnDef::Text && role == Qt::EditRole) return value.toString();
  return {};
}

Qt::ItemFlags cellFlags(const ColumnDef& col) {
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (col.kind == ColumnDef::Logical) f |= Qt::ItemIsUserCheckable;
  if (col.kind == ColumnDef::Text) f |= Qt::ItemIsEditable;
  return f;
}

// UPDATE of the editable columns of one row, by its key columns.
void writeRow(Database& db, const QString& table, const ColumnDef* cols, int count, const QStringList& keyColumns,
              const QVariantMap& row) {
  QStringList sets;
  QVariantMap params;
  for (int i = 0; i < count; ++i) {
    if (cols[i].kind == ColumnDef::ReadOnly) continue;
    const QString name = key(cols[i].name);
    sets << QStringLiteral("%1 = :v%2").arg(Database::quoted(name)).arg(i);
    params.insert(QStringLiteral("v%1").arg(i), row.value(name));
  }
  QStringList where;
  for (int i = 0; i < keyColumns.size(); ++i) {
    where << QStringLiteral("%1 = :k%2").arg(Database::quoted(keyColumns[i])).arg(i);
    params.insert(QStringLiteral("k%1").arg(i), row.value(keyColumns[i]));
  }
  db.exec(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
              .arg(Database::quoted(table), sets.join(QStringLiteral(", ")), where.join(QStringLiteral(" AND "))),
          params, table);
}

}  // namespace

// ---- CarrierRulesModel

CarrierRulesModel::CarrierRulesModel(QObject* parent) : QAbstractTableModel(parent) {}

void CarrierRulesModel::reload() {
  beginResetModel();
  rows_.clear();
  dirty_.clear();
  if (!folder_.isEmpty()) {
    std::unique_ptr<Database> db = Database::openFolder(folder_);
    if (db->tableExists(MappingTables::kInsuranceCodes))
      rows_ = db->rows(QStringLiteral(R"(SELECT * FROM "InsuranceCodes" ORDER BY "InsuranceCode")"));
  }
  endResetModel();
}

QString CarrierRulesModel::carrierAt(int row) const {
  return row >= 0 && row < rows_.size() ? rows_[row].value(QStringLiteral("InsuranceCode")).toString() : QString();
}

int CarrierRulesModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }
int CarrierRulesModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant CarrierRulesModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rows_.size()) return {};
  return cellData(rows_[index.row()], kCarrierColumns[index.column()], role);
}

bool CarrierRulesModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || index.row() >= rows_.size()) return false;
  const ColumnDef& col = kCarrierColumns[index.column()];
  QVariant v = editedValue(col, value, role);
  if (!v.isValid()) return false;
  if (index.column() == WhenAdjustmentCausesCredit && !MappingTables::creditChoices().contains(v.toString())) return false;
  rows_[index.row()].insert(key(col.name), v);
  dirty_.insert(index.row());
  emit dataChanged(index, index, {role});
  return true;
}

Qt::ItemFlags CarrierRulesModel::flags(const QModelIndex& index) const {
  return index.isValid() ? cellFlags(kCarrierColumns[index.column()]) : Qt::NoItemFlags;
}

QVariant CarrierRulesModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ColumnCount)
    return key(kCarrierColumns[section].name);
  return QAbstractTableModel::headerData(section, orientation, role);
}

bool CarrierRulesModel::submit() {
  if (dirty_.isEmpty() || folder_.isEmpty()) return true;
  std::unique_ptr<Database> db = Database::openFolder(folder_);
  Transaction unit(*db);
  for (int row : std::as_const(dirty_))
    writeRow(*db, MappingTables::kInsuranceCodes, kCarrierColumns, ColumnCount, {QStringLiteral("InsuranceCode")}, rows_[row]);
  unit.commit();
  dirty_.clear();
  return true;
}

// ---- AdjustmentMappingsModel

AdjustmentMappingsModel::AdjustmentMappingsModel(QObject* parent) : QAbstractItemModel(parent) {}

void AdjustmentMappingsModel::setCarrier(const QString& insuranceCode) {
  if (insuranceCode == carrier_ && !groups_.isEmpty()) return;
  submit();
  carrier_ = insuranceCode;
  reload();
}

void AdjustmentMappingsModel::reload() {
  beginResetModel();
  groups_.clear();
  dirty_.clear();
  if (!folder_.isEmpty() && !carrier_.isEmpty()) {
    std::unique_ptr<Database> db = Database::openFolder(folder_);
    if (db->tableExists(MappingTables::kAPADJS)) {
      const QList<QVariantMap> rows = db->rows(
          QStringLiteral(R"(SELECT * FROM "APADJS" WHERE "InsuranceCode" = :ins ORDER BY "GroupCode", "ReasonCode")"),
          {{"ins", carrier_}});
      for (const QVariantMap& r : rows) {
        const QString group = r.value(QStringLiteral("GroupCode")).toString();
        if (groups_.isEmpty() || groups_.last().groupCode != group) groups_.append({group, {}});
        groups_.last().rows << r;
      }
    }
  }
  endResetModel();
}

QModelIndex AdjustmentMappingsModel::mappingIndex(const QString& groupCode, const QString& reasonCode, int column) const {
  for (int g = 0; g < groups_.size(); ++g) {
    if (groups_[g].groupCode != groupCode) continue;
    for (int r = 0; r < groups_[g].rows.size(); ++r)
      if (groups_[g].rows[r].value(QStringLiteral("ReasonCode")).toString() == reasonCode)
        return index(r, column, index(g, 0));
  }
  return {};
}

// A mapping row's index carries its group's number + 1; a group row's carries 0.
QModelIndex AdjustmentMappingsModel::index(int row, int column, const QModelIndex& parent) const {
  if (column < 0 || column >= ColumnCount || row < 0) return {};
  if (!parent.isValid()) return row < groups_.size() ? createIndex(row, column, quintptr(0)) : QModelIndex();
  if (parent.internalId() != 0 || parent.row() >= groups_.size()) return {};
  return row < groups_[parent.row()].rows.size() ? createIndex(row, column, quintptr(parent.row() + 1)) : QModelIndex();
}

QModelIndex AdjustmentMappingsModel::parent(const QModelIndex& child) const {
  if (!child.isValid() || child.internalId() == 0) return {};
  return createIndex(int(child.internalId() - 1), 0, quintptr(0));
}

int AdjustmentMappingsModel::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid()) return int(groups_.size());
  if (parent.internalId() != 0 || parent.column() != 0 || parent.row() >= groups_.size()) return 0;
  return int(groups_[parent.row()].rows.size());
}

int AdjustmentMappingsModel::columnCount(const QModelIndex&) const { return ColumnCount; }

const QVariantMap* AdjustmentMappingsModel::rowAt(const QModelIndex& index) const {
  if (!index.isValid() || index.internalId() == 0) return nullptr;
  const int g = int(index.internalId() - 1);
  if (g >= groups_.size() || index.row() >= groups_[g].rows.size()) return nullptr;
  return &groups_[g].rows[index.row()];
}

QVariantMap* AdjustmentMappingsModel::rowAt(const QModelIndex& index) {
  return const_cast<QVariantMap*>(static_cast<const AdjustmentMappingsModel*>(this)->rowAt(index));
}

QVariant AdjustmentMappingsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  if (index.internalId() == 0) {
    if (index.column() == 0 && role == Qt::DisplayRole && index.row() < groups_.size())
      return QStringLiteral("GroupCode: %1").arg(groups_[index.row()].groupCode);
    return {};
  }
  const QVariantMap* row = rowAt(index);
  return row ? cellData(*row, kMappingColumns[index.column()], role) : QVariant();
}

bool AdjustmentMappingsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  QVariantMap* row = rowAt(index);
  if (!row) return false;
  const ColumnDef& col = kMappingColumns[index.column()];
  QVariant v = editedValue(col, value, role);
  if (!v.isValid()) return false;
  row->insert(key(col.name), v);
  dirty_.insert({int(index.internalId() - 1), index.row()});
  emit dataChanged(index, index, {role});
  return true;
}

Qt::ItemFlags AdjustmentMappingsModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  if (index.internalId() == 0) return Qt::ItemIsEnabled;
  return cellFlags(kMappingColumns[index.column()]);
}

QVariant AdjustmentMappingsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ColumnCount)
    return key(kMappingColumns[section].name);
  return QAbstractItemModel::headerData(section, orientation, role);
}

bool AdjustmentMappingsModel::submit() {
  if (dirty_.isEmpty() || folder_.isEmpty()) return true;
  std::unique_ptr<Database> db = Database::openFolder(folder_);
  Transaction unit(*db);
  for (const auto& [g, r] : std::as_const(dirty_))
    writeRow(*db, MappingTables::kAPADJS, kMappingColumns, ColumnCount,
             {QStringLiteral("InsuranceCode"), QStringLiteral("GroupCode"), QStringLiteral("ReasonCode")}, groups_[g].rows[r]);
  unit.commit();
  dirty_.clear();
  return true;
}

// ---- procedure codes and the choice editor

QList<QPair<QString, QString>> adjustmentProcedureCodes() {
  QList<QPair<QString, QString>> out;
  TfrmPracticeManagement* gateway = win().frmPracticeManagement;
  if (!gateway || !gateway->isPracticeOpen()) return out;
  for (const QVariantMap& r : gateway->practiceDb().rows(
           QStringLiteral(R"(SELECT "Code 1", "Description" FROM "MWPRO"
 WHERE "Type" IN (:p, :t, :u) AND ("Inactive" IS NULL OR "Inactive" = 0) ORDER BY "Code 1")"),
           {{"p", QStringLiteral("P")}, {"t", QStringLiteral("T")}, {"u", QStringLiteral("U")}}))
    out << qMakePair(r.value(QStringLiteral("Code 1")).toString(), r.value(QStringLiteral("Description")).toString());
  return out;
}

QWidget* ChoiceDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const {
  auto* box = new QComboBox(parent);
  box->setObjectName(QStringLiteral("cbChoice"));
  for (const auto& [value, description] : choices_)
    box->addItem(description.isEmpty() ? value : value + QStringLiteral("  ") + description, value);
  return box;
}

void ChoiceDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  auto* box = static_cast<QComboBox*>(editor);
  box->setCurrentIndex(box->findData(index.data(Qt::EditRole).toString()));
}

void ChoiceDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
  auto* box = static_cast<QComboBox*>(editor);
  if (box->currentIndex() >= 0) model->setData(index, box->currentData(), Qt::EditRole);
}
