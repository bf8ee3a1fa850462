#include "autopost/CheckGridModels.h"

#include "platform/Database.h"
#include "platform/Money.h"
#include "remittance/WorkingTables.h"

WorkingRowsModel::WorkingRowsModel(const QString& table, const QStringList& columns, QObject* parent)
    : QAbstractTableModel(parent), table_(table), columns_(columns) {
  const WorkingTables::Table& t = WorkingTables::table(table);
  for (const QString& name : columns_) {
    int kind = int(WorkingTables::Kind::Text);
    for (const WorkingTables::Column& c : t.columns)
      if (c.name == name) kind = int(c.kind);
    kinds_ << kind;
  }
}

void WorkingRowsModel::load(Database& db, const QString& where, const QVariantMap& params, const QString& order) {
  QStringList cols;
  for (const QString& c : columns_) cols << Database::quoted(c);
  QString sql = QStringLiteral("SELECT %1 FROM %2").arg(cols.join(", "), Database::quoted(table_));
  if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where;
  if (!order.isEmpty()) sql += QStringLiteral(" ORDER BY ") + order;
  beginResetModel();
  rows_ = db.rows(sql, params);
  endResetModel();
}

void WorkingRowsModel::clear() {
  beginResetModel();
  rows_.clear();
  endResetModel();
}

int WorkingRowsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

int WorkingRowsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(columns_.size()); }

QVariant WorkingRowsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rows_.size()) return {};
  const QVariant v = rows_.at(index.row()).value(columns_.at(index.column()));
  const auto kind = WorkingTables::Kind(kinds_.at(index.column()));
  if (kind == WorkingTables::Kind::Logical) {
    if (role == Qt::CheckStateRole) return !v.isNull() && v.toLongLong() != 0 ? Qt::Checked : Qt::Unchecked;
    return {};
  }
  if (role != Qt::DisplayRole) return {};
  if (v.isNull()) return QString();
  if (kind == WorkingTables::Kind::Money) return Money::fromRaw(v.toLongLong()).toFixed(2);
  if (kind == WorkingTables::Kind::Quantity) return Money::fromRaw(v.toLongLong()).toString();
  return v.toString();
}

QVariant WorkingRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < columns_.size())
    return columns_.at(section);
  return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags WorkingRowsModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

namespace CheckGridColumns {

QStringList claims() {
  return {"PatientControl",     "Status",           "PostingReason",        "ClaimStatusDescription",
          "TotalChargeAmount",  "TotalPaymentAmount", "PatientResponsibility", "PatientLastName",
          "PatientFirstName",   "PatientMiddleName", "PatientIDQual",        "PatientID",
          "PayerClaimControl",  "ClaimStatus",       "ClmSeq",               "ClaimIndicatorCode",
          "InsuredLastName",    "InsuredFirstName",  "InsuredMiddleName",    "InsuredIDQual",
          "InsuredID",          "InsuredLastNameC",  "InsuredFirstNameC",    "InsuredMiddleNameC",
          "InsuredIDC",         "ProviderLastName",  "ProviderFirstName",    "ProviderIDQual",
          "ProviderID",         "CasePrintStatement", "CaseSecondaryInsurance", "CrossOverCarrierName",
          "CrossOverCarrierIDQual", "CrossOverCarrierID", "PriorityPayerName", "PriorityPayerIDQual",
          "PriorityPayerID",    "ID2100"};
}

QStringList lines() {
  return {"Status",        "PostingReason", "Apply",          "DateFrom",       "DateTo",       "ProcedureCode",
          "Mod1",          "Mod2",          "ChargeAmount",   "AllowedAmount",  "PaymentAmount", "AmountToApply",
          "Mod3",          "Mod4",          "Description",    "ProcedureQual",  "Quantity",     "ProcedureCode1",
          "ProcedureQual1", "RevenueCode",  "Mod11",          "Mod21",          "Mod31",        "Mod41",
          "Description1",  "Quantity1",     "Charge_EntryNumber", "Payment_EntryNumber", "ID2100", "ID2110"};
}

QStringList adjustments() {
  return {"Status", "PostingReason", "Apply", "AdjustmentAmount", "GroupCode", "ReasonCode", "Description",
          "Quantity", "ID2100", "ID2110", "Adjustment_EntryNumber", "InsuranceCode", "AmountToApply"};
}

QStringList remarks() { return {"RemarkCode", "Description", "InsuranceCode", "ID2100", "ID2110", "Qualifier"}; }

}  // namespace CheckGridColumns
