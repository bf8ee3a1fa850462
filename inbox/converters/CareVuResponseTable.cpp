#include "inbox/converters/CareVuResponseTable.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <stdexcept>

#include "platform/FileFiling.h"

const QList<CareVuResponseTable::Column>& CareVuResponseTable::columns() {
  static const QList<Column> kColumns = {
      {"OrigCHClaimID", 55},
      {"Claim ID", 55},
      {"CH Claim", 55},
      {"Repriced Claim ID", 55},
      {"Submitter", 25},
      {"Primary ID", 25},
      {"FileID", 25},
      {"BatchID", 50},
      {"Payer ICN", 55},
      {"SndrID", 25},
      {"Sender Name", 75},
      {"PayerID", 25},
      {"ClmOfc", 75},
      {"Payer Name", 75},
      {"Resp Dt", 15},
      {"Status", 25},
      {"Rcd", 55},
      {"Fld", 55},
      {"Seq", 55},
      {"Message Text", 255},
      {"MsgID", 55},
      {"CH", 55},
      {"ProcDT", 55},
      {"Time", 10},
      {"1st DOS", 15},
      {"Clm Amt", 25},
      {"AccountID", 25},
      {"Patient Last name", 55},
      {"Pt First", 55},
      {"InsuredID", 55},
      {"Ins Last name", 55},
      {"Ins First", 55},
      {"ProviderID", 55},
      {"Provider Last name", 55},
      {"Prov First", 55},
      {"I", 55},
      {"CH File ID", 55},
      {"Submitted Date", 15},
  };
  return kColumns;
}

int CareVuResponseTable::columnNamed(const QString& name) {
  const QList<Column>& all = columns();
  for (int i = 0; i < all.size(); ++i)
    if (name.trimmed().compare(QLatin1String(all[i].name), Qt::CaseInsensitive) == 0) return i;
  return -1;
}

void CareVuResponseTable::clear() {
  beginResetModel();
  rows_.clear();
  endResetModel();
}

void CareVuResponseTable::loadFromFile(const QString& path) {
  QString text;
  try {
    text = FileFiling::ReadFileText(path);
  } catch (const std::exception&) {
    throw std::runtime_error(
        QStringLiteral("The file %1 could not be read.").arg(QDir::toNativeSeparators(path)).toStdString());
  }
  const QStringList lines = FileFiling::SplitLines(text);
  QList<QStringList> rows;
  if (!lines.isEmpty()) {
    // Where each field of a line goes: its column in the table, or -1.
    QList<int> target;
    for (const QString& name : lines.first().split(u'\t')) target << columnNamed(name);
    const QList<Column>& all = columns();
    for (qsizetype i = 1; i < lines.size(); ++i) {
      if (lines.at(i).isEmpty()) continue;
      QStringList row(all.size());
      const QStringList fields = lines.at(i).split(u'\t');
      for (qsizetype f = 0; f < fields.size() && f < target.size(); ++f)
        if (target.at(f) >= 0) row[target.at(f)] = fields.at(f).left(all[target.at(f)].width);
      rows << row;
    }
  }
  const int payer = columnNamed(QStringLiteral("PayerID"));
  const int claim = columnNamed(QStringLiteral("OrigCHClaimID"));
  std::stable_sort(rows.begin(), rows.end(), [&](const QStringList& a, const QStringList& b) {
    if (a.at(payer) != b.at(payer)) return a.at(payer) < b.at(payer);
    return a.at(claim) < b.at(claim);
  });
  beginResetModel();
  rows_ = rows;
  endResetModel();
}

int CareVuResponseTable::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

int CareVuResponseTable::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(columns().size()); }

QVariant CareVuResponseTable::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return QVariant();
  return rows_.at(index.row()).at(index.column());
}

QVariant CareVuResponseTable::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columns().size())
    return QVariant();
  return QLatin1String(columns().at(section).name);
}

QString CareVuResponseTable::value(int row, const QString& column) const {
  const int c = columnNamed(column);
  return c < 0 || row < 0 || row >= rows_.size() ? QString() : rows_.at(row).at(c);
}

CareVuResponseTable& careVuResponses() {
  static CareVuResponseTable table;
  return table;
}
