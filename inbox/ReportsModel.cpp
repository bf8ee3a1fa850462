#include "inbox/ReportsModel.h"

#include <algorithm>

ReportsModel::ReportsModel(QObject* parent) : QAbstractTableModel(parent) {}

int ReportsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

int ReportsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant ReportsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rows_.size()) return {};
  const ReportRow& r = rows_.at(index.row());
  const int column = index.column();
  if (role == Qt::CheckStateRole) {
    if (column == ColPrinted) return r.Printed ? Qt::Checked : Qt::Unchecked;
    if (column == ColProcessed) return r.Processed ? Qt::Checked : Qt::Unchecked;
    return {};
  }
  if (role == Qt::EditRole) {
    switch (column) {
      case ColDate: return r.Date;
      case ColPrinted: return r.Printed;
      case ColProcessed: return r.Processed;
      case ColFileName: return r.FileName;
      case ColType: return r.Type;
      case ColEXT: return r.EXT;
    }
    return {};
  }
  if (role == Qt::DisplayRole) {
    switch (column) {
      case ColDate: return dayOf(r);
      case ColFileName: return r.FileName;
      case ColType: return r.Type;
      case ColEXT: return r.EXT;
    }
  }
  return {};
}

QVariant ReportsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
  static const char* const names[] = {"Date", "Printed", "Processed", "FileName", "Type", "EXT"};
  return section >= 0 && section < ColumnCount ? QString::fromLatin1(names[section]) : QVariant();
}

Qt::ItemFlags ReportsModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (index.column() == ColPrinted) f |= Qt::ItemIsUserCheckable;
  return f;
}

bool ReportsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || index.column() != ColPrinted || role != Qt::CheckStateRole) return false;
  // The row changes once the index holds the new mark.
  emit printedEdited(rows_.at(index.row()).FileName, value.toInt() == Qt::Checked);
  return false;
}

void ReportsModel::setRows(QList<ReportRow> rows) {
  std::stable_sort(rows.begin(), rows.end(),
                   [](const ReportRow& a, const ReportRow& b) { return a.FileName < b.FileName; });
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

int ReportsModel::rowOf(const QString& fileName) const {
  for (int i = 0; i < rows_.size(); ++i)
    if (rows_.at(i).FileName == fileName) return i;
  return -1;
}

void ReportsModel::setPrinted(int r, bool printed) {
  if (r < 0 || r >= rows_.size()) return;
  rows_[r].Printed = printed;
  emit dataChanged(index(r, ColPrinted), index(r, ColPrinted));
}

void ReportsModel::setProcessed(int r, bool processed) {
  if (r < 0 || r >= rows_.size()) return;
  rows_[r].Processed = processed;
  emit dataChanged(index(r, ColProcessed), index(r, ColProcessed));
}

// Views.

bool ReportView::shows(const ReportRow& row) const {
  if (!isFiltered()) return true;
  return types.contains(row.Type) || exts.contains(row.EXT);
}

ReportView ReportView::allFiles() { return {}; }
ReportView ReportView::responseReports() { return {QStringLiteral("All Reports"), {10, 8}, {QStringLiteral("TA1")}}; }
ReportView ReportView::claimFiles() { return {QStringLiteral("All 837"), {}, {QStringLiteral("837")}}; }
ReportView ReportView::ibrEbrDpr() {
  return {QStringLiteral("All IBR EBR DPR"), {}, {QStringLiteral("IBR"), QStringLiteral("EBR"), QStringLiteral("DPR")}};
}
ReportView ReportView::processable() {
  return {QStringLiteral("All Processable"),
          {},
          {QStringLiteral("IBR"), QStringLiteral("EBR"), QStringLiteral("DPR"), QStringLiteral("997"),
           QStringLiteral("277CA"), QStringLiteral("999")}};
}

// Filter and order.

ReportsFilter::ReportsFilter(QObject* parent) : QSortFilterProxyModel(parent) {}

void ReportsFilter::setView(const ReportView& view) {
  view_ = view;
  invalidateRowsFilter();
}

void ReportsFilter::setUserText(const QString& text) {
  userText_ = text;
  invalidateRowsFilter();
}

QString ReportsFilter::filterCaption() const {
  QStringList parts;
  if (view_.isFiltered()) parts << view_.caption;
  if (!userText_.isEmpty()) parts << QStringLiteral("\"%1\"").arg(userText_);
  return parts.join(QStringLiteral(" and "));
}

bool ReportsFilter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
  const auto* reports = qobject_cast<const ReportsModel*>(sourceModel());
  if (!reports || sourceParent.isValid() || sourceRow >= reports->rowCount()) return false;
  const ReportRow& row = reports->row(sourceRow);
  if (!view_.shows(row)) return false;
  if (userText_.isEmpty()) return true;
  for (const QString& text : {ReportsModel::dayOf(row), row.FileName, QString::number(row.Type), row.EXT})
    if (text.contains(userText_, Qt::CaseInsensitive)) return true;
  return false;
}

bool ReportsFilter::lessThan(const QModelIndex& left, const QModelIndex& right) const {
  const auto* reports = qobject_cast<const ReportsModel*>(sourceModel());
  if (!reports) return false;
  const ReportRow& a = reports->row(left.row());
  const ReportRow& b = reports->row(right.row());
  switch (left.column()) {
    case ReportsModel::ColDate: return ReportsModel::dayOf(a) < ReportsModel::dayOf(b);
    case ReportsModel::ColPrinted: return a.Printed < b.Printed;
    case ReportsModel::ColProcessed: return a.Processed < b.Processed;
    case ReportsModel::ColFileName: return a.FileName < b.FileName;
    case ReportsModel::ColType: return a.Type < b.Type;
    case ReportsModel::ColEXT: return a.EXT < b.EXT;
  }
  return false;
}
