#pragma once
#include <QAbstractTableModel>
#include <QList>
#include <QSortFilterProxyModel>
#include <QStringList>

#include "inbox/ReportIndex.h"

// The inbox grid's rows: the index table in view, in file-name order (the
// order of the table's FILENAME index). Printed is ticked in place; the model
// only announces the tick (printedEdited), and the window writes it to the
// index and then sets the row.
class ReportsModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum Column { ColDate, ColPrinted, ColProcessed, ColFileName, ColType, ColEXT, ColumnCount };

  explicit ReportsModel(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

  void setRows(QList<ReportRow> rows);  // sorted into file-name order
  void clear() { setRows({}); }
  const ReportRow& row(int r) const { return rows_.at(r); }
  const QList<ReportRow>& rows() const { return rows_; }
  int rowOf(const QString& fileName) const;  // -1 when absent
  void setPrinted(int r, bool printed);
  void setProcessed(int r, bool processed);

  // The day a row is dated (the Date column may hold a timestamp).
  static QString dayOf(const ReportRow& row) { return row.Date.left(10); }

 signals:
  void printedEdited(const QString& fileName, bool printed);

 private:
  QList<ReportRow> rows_;
};

// A view of the grid: a group of conditions of which any may hold (a Type
// among types, or an EXT among exts), with the caption the filter shows. A view
// without conditions shows every row.
struct ReportView {
  QString caption;
  QList<int> types;
  QStringList exts;

  bool isFiltered() const { return !types.isEmpty() || !exts.isEmpty(); }
  bool shows(const ReportRow& row) const;

  static ReportView allFiles();         // filter off
  static ReportView responseReports();  // "All Reports": Type 10, Type 8, or EXT TA1
  static ReportView claimFiles();       // "All 837"
  static ReportView ibrEbrDpr();        // "All IBR EBR DPR"
  static ReportView processable();      // "All Processable": IBR EBR DPR 997 277CA 999
};

// The grid's filter and order: the view's conditions, and the text the user
// typed into the filter box (a row shows when one of its columns contains it,
// letter case ignored). The Date column sorts by day; rows of the same day
// keep the file-name order of the table.
class ReportsFilter : public QSortFilterProxyModel {
  Q_OBJECT
 public:
  explicit ReportsFilter(QObject* parent = nullptr);

  void setView(const ReportView& view);
  const ReportView& view() const { return view_; }
  void setUserText(const QString& text);
  const QString& userText() const { return userText_; }
  // What the filter box shows: the view's caption and the typed text.
  QString filterCaption() const;

 protected:
  bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
  bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

 private:
  ReportView view_;
  QString userText_;
};
