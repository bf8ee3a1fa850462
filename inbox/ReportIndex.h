#pragma once
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSqlQuery>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>

#include "platform/Database.h"

namespace FileFiling {
class StagedCopy;
}

// One row of the report index "ediFiles".
struct ReportRow {
  QString FileName;  // upper case, no folder; the file lies in the index's folder
  QString EXT;
  int Type = 0;      // 5 transmission, 8 acknowledgement (older rows), 9 old 835 XML, 10 report
  QString Date;      // 'YYYY-MM-DD', or 'YYYY-MM-DD HH:MM:SS' while the column is a timestamp
  bool Printed = false;
  bool Processed = false;
  bool Applied = false;
  QString PayerName;
  QString Check;
  QString Amount;
};

// A connection to the report index of one folder (the reports folder, or its
// Archive folder): the table "ediFiles" in that folder's database, and the
// statements the inbox runs on it. The database is opened on first use and
// stays open until close() or until the connection is pointed elsewhere.
// Every statement runs by itself; only replaceRow() is one unit. Column names
// are spelled as created: "FileName", "EXT", "Type", "Date", "Printed",
// "Processed", "PAYERNAME", "CHECK", "AMOUNT", "APPLIED", "Tracked", "TrackFailed".
class ReportIndex {
 public:
  static constexpr const char* kTable = "ediFiles";
  // Placements: the staged copy (a temporary name in the index's folder) that
  // a filing's committed row stands for until it is renamed into place.
  static constexpr const char* kPlacements = "ediPlacements";
  // Message of a second row with the same FileName (archiving recognises it).
  static constexpr const char* kDuplicateMessage = "The key value supplied for ediFiles:FILENAME is not unique.";

  // The table and its four indexes as first created.
  static QString mkEDIFiles();
  // The four index statements alone, for a rebuild.
  static QString IndexEDIFiles();
  // The later columns "Tracked" and "TrackFailed", false on every old row.
  static QList<ColumnUpgrade> update_v2();

  // The placements table and the index of upper-cased names that the
  // intake's deletes go through (a live index only).
  static QString mkPlacements();
  static QString IndexUpperNames();

  ReportIndex() = default;
  ~ReportIndex();
  ReportIndex(const ReportIndex&) = delete;
  ReportIndex& operator=(const ReportIndex&) = delete;

  // Points the connection at a folder; an open database of another folder is
  // closed. Opening the database completes the placements a crash left
  // behind: each staged copy still there is renamed over its file, so the
  // row and the file are the new pair.
  void setFolder(const QString& folder);
  QString folder() const { return folder_; }
  bool isOpen() const { return db_ != nullptr; }
  void close();
  Database& db();  // opens the folder's database when needed (throws DbError)

  bool tableExists();
  // Creates the table in its first form (mkEDIFiles) when it is missing: the
  // form of an archive index.
  void create();
  // Creates a live index when it is missing, with its tracking columns, so
  // that intake can record into it at once; an existing table is left as it is.
  void createLive();
  bool hasTracked();
  // Creates the table when missing and adds "Tracked" and "TrackFailed".
  void upgrade();

  // Inserts one row into a live index (Tracked and TrackFailed false).
  void qryAddFile(const ReportRow& row);
  // The same insert into an archive index, which has no tracking columns.
  void qryAddFileArchive(const ReportRow& row);
  QList<ReportRow> qrySingleReport(const QString& fil);
  // Every row in file-name order: the table as the inbox grid shows it.
  QList<ReportRow> tblReports();
  // Deletes the rows whose upper-cased FileName is fil.
  void qryDelreport(const QString& fil);
  void updtPrinted(bool stat, const QString& fil);
  void updtProcessed(bool stat, const QString& fil);
  void updtAllPrinted();
  void updtAllProcessed();
  QList<ReportRow> qryUnprinted();      // Type 10, EXT neither XML nor PDF
  QList<ReportRow> qryUnprintedPDFs();
  QList<ReportRow> qryUnprocessed();    // Type 10 RSP, or EXT 997/IBR/EBR/DPR; by FileName
  QList<ReportRow> qryNoExt();
  void updtFileExt(const QString& ex, int typ, const QString& fil);
  // Rows ordered by Date, Type, FileName. selection is the program's own
  // condition text (e.g. R"(WHERE "Type" = :typ)"), never a value: every value
  // is a named parameter in params.
  QList<ReportRow> qryReportsx(const QString& selection = QString(), const QVariantMap& params = {});

  // Maintenance (ReportIndexMaintenance.cpp).
  void updtDate(const QString& dat, const QString& fil);
  // Deletes the row stored under exactly this FileName, through the FILENAME
  // index (qryDelreport compares upper-cased names, through an index of its
  // own only in a live index).
  void delStoredRow(const QString& fil);
  // Sets EXT and Type on every row of one EXT and Type.
  void updtFileExtOf(const QString& ex, int typ, const QString& whereExt, int whereType);
  // Whether the Date column is a timestamp now.
  bool dateIsTimestamp();
  // Date becomes a timestamp (a stored date gets the time 00:00:00), or a
  // date again (stored times are cut): the table is built anew beside the
  // old one with every column and row, and renamed into place with its
  // indexes, in one transaction.
  void modDateField();
  void modDateFieldToDate();

  // The intake's unit: in one transaction, removes the rows named
  // row.FileName (any letter case), inserts row and runs inUnit (the filing
  // of the file); an exception from either leaves the earlier rows as they were.
  void replaceRow(const ReportRow& row, const std::function<void()>& inUnit);
  // The intake's unit for a copy staged in the index's folder: the copy's
  // name is made durable, then one transaction removes the rows named
  // row.FileName (any letter case), inserts row, records the placement and
  // runs inUnit; after the commit the copy is renamed over its file. An
  // exception before the commit leaves the earlier row and file as they were
  // and removes the copy; a commit whose outcome is unknown is settled by
  // reopening the index, which places the copy when the row was committed.
  void fileStaged(const ReportRow& row, FileFiling::StagedCopy& copy, const std::function<void()>& inUnit);

  // The value the Date column stores for a time: the date alone while the
  // column is of type Date, the date and time while it is a timestamp.
  QString dateValue(const QDateTime& time);

 private:
  void insert(const ReportRow& row, bool tracked);
  void completePlacements();
  void retirePlacements();
  void settle(FileFiling::StagedCopy& copy);
  // keep: the statement is prepared once and kept for the open database.
  QList<ReportRow> select(const QString& sql, const QVariantMap& params = {}, bool keep = true);
  void rebuildWithDateType(bool timestamp);
  QSqlQuery& statement(const QString& sql);

  QString folder_;
  std::unique_ptr<Database> db_;
  QHash<QString, QSqlQuery> statements_;  // prepared once per open database
  int dateIsTimestamp_ = -1;  // -1 not yet known
  bool liveChecked_ = false;  // createLive() ran on the open database
  // Staged names placed since the last folder sync: their records go in the
  // next filing's transaction, once that filing's sync made the renames durable.
  QStringList placed_;
};
