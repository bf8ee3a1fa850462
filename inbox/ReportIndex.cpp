#include "inbox/ReportIndex.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlRecord>
#include <cstdio>

#include "platform/FileFiling.h"

namespace {

constexpr int kSqliteConstraint = 19;

const QString kInsertColumns = QStringLiteral(
    R"("FileName", "EXT", "Type", "Date", "Printed", "Processed", "APPLIED", "PAYERNAME", "CHECK", "AMOUNT")");
const QString kInsertValues = QStringLiteral(":fname, :exte, :typ, :dat, :prnted, :proc, :app, :paynam, :chk, :amt");
const QString kSelectColumns = QStringLiteral(
    R"("Date", "Printed", "Processed", "FileName", "Type", "EXT", "APPLIED", "PAYERNAME", "CHECK", "AMOUNT")");

QVariant field(const QSqlRecord& rec, const char* name) {
  const int i = rec.indexOf(QLatin1String(name));
  return i >= 0 ? rec.value(i) : QVariant();
}

ReportRow rowFrom(const QSqlRecord& rec) {
  ReportRow r;
  r.FileName = field(rec, "FileName").toString();
  r.EXT = field(rec, "EXT").toString();
  r.Type = field(rec, "Type").toInt();
  r.Date = field(rec, "Date").toString();
  r.Printed = field(rec, "Printed").toInt() != 0;
  r.Processed = field(rec, "Processed").toInt() != 0;
  r.Applied = field(rec, "APPLIED").toInt() != 0;
  r.PayerName = field(rec, "PAYERNAME").toString();
  r.Check = field(rec, "CHECK").toString();
  r.Amount = field(rec, "AMOUNT").toString();
  return r;
}

}  // namespace

QString ReportIndex::mkEDIFiles() {
  return QStringLiteral(R"(CREATE TABLE "ediFiles" (
  "FileName" VARCHAR(200),
  "EXT" VARCHAR(10),
  "Type" INTEGER,
  "Date" DATE,
  "Printed" INTEGER,
  "Processed" INTEGER,
  "PAYERNAME" VARCHAR(64),
  "CHECK" VARCHAR(32),
  "AMOUNT" VARCHAR(15),
  "APPLIED" INTEGER
);
)") + IndexEDIFiles();
}

QString ReportIndex::IndexEDIFiles() {
  return QStringLiteral(R"(CREATE UNIQUE INDEX "FILENAME" ON "ediFiles" ("FileName");
CREATE INDEX "PAYER" ON "ediFiles" ("PAYERNAME");
CREATE INDEX "TYPE" ON "ediFiles" ("Type", "Date", "FileName");
CREATE INDEX "DATE" ON "ediFiles" ("Date", "Type", "FileName");
)");
}

QString ReportIndex::mkPlacements() {
  return QStringLiteral(R"(CREATE TABLE "ediPlacements" (
  "FileName" VARCHAR(200),
  "Staged" VARCHAR(64)
);
)");
}

QString ReportIndex::IndexUpperNames() {
  return QStringLiteral(R"(CREATE INDEX IF NOT EXISTS "UPPERNAME" ON "ediFiles" (UPPER("FileName")))");
}

QList<ColumnUpgrade> ReportIndex::update_v2() {
  return {{QStringLiteral("Tracked"), QStringLiteral("INTEGER"), 0},
          {QStringLiteral("TrackFailed"), QStringLiteral("INTEGER"), 0}};
}

void ReportIndex::setFolder(const QString& folder) {
  if (folder == folder_) return;
  close();
  folder_ = folder;
}

ReportIndex::~ReportIndex() { close(); }

void ReportIndex::close() {
  retirePlacements();
  statements_.clear();
  db_.reset();
  dateIsTimestamp_ = -1;
  liveChecked_ = false;
}

Database& ReportIndex::db() {
  if (!db_) {
    if (folder_.isEmpty()) throw DbError(QStringLiteral("The report index has no folder."), 0, kTable);
    db_ = Database::openFolder(folder_);
    // Every intake commits once. A journal kept at its size with its header
    // zeroed (and synced) at commit spares the folder an entry created and
    // removed per file, and the disk the size changes a truncation forces
    // into every sync; it is as safe on a shared folder as the deleted one.
    // The limit keeps a large upgrade from leaving a large journal behind.
    db_->scalar(QStringLiteral("PRAGMA journal_mode = PERSIST"));
    db_->scalar(QStringLiteral("PRAGMA journal_size_limit = 1048576"));
    completePlacements();
  }
  return *db_;
}

namespace {

// A name from the placements table joins the index's folder only when it is
// a plain file name: the table lies in a shared folder.
bool plainName(const QString& name) {
  return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
         !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

}  // namespace

void ReportIndex::completePlacements() {
  // Recovery never keeps the index from opening: what it cannot finish now
  // (another desktop holds the lock) it finishes at a later opening.
  try {
    if (!db_->tableExists(kPlacements)) return;
    const QList<QVariantMap> rows = db_->rows(QStringLiteral(R"(SELECT "FileName", "Staged" FROM "ediPlacements")"));
    if (rows.isEmpty()) return;
    QStringList settled;
    bool moved = false;
    for (const QVariantMap& r : rows) {
      const QString name = r.value(QStringLiteral("FileName")).toString();
      const QString staged = r.value(QStringLiteral("Staged")).toString();
      if (!plainName(name) || !plainName(staged) || !FileFiling::isTemporaryName(staged)) {
        settled << staged;
        continue;
      }
      const QString from = QDir(folder_).filePath(staged);
      if (QFileInfo::exists(from)) {
        if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(QDir(folder_).filePath(name)).constData()) != 0)
          continue;
        moved = true;
      }
      settled << staged;
    }
    // The records go only once the renames that complete them are durable.
    if (moved && !FileFiling::SyncFolder(folder_)) return;
    if (settled.isEmpty()) return;
    Transaction unit(*db_);
    QSqlQuery drop = db_->prepare(QStringLiteral(R"(DELETE FROM "ediPlacements" WHERE "Staged" = :staged)"));
    for (const QString& staged : settled) db_->run(drop, {{"staged", staged}}, kPlacements);
    unit.commit();
  } catch (const std::exception&) {
  }
}

void ReportIndex::retirePlacements() {
  // Records go only once the renames that complete them are durable; those
  // left stay until the next opening finds their copies gone and drops them.
  const QStringList placed = placed_;
  placed_.clear();
  if (placed.isEmpty() || !db_ || !FileFiling::SyncFolder(folder_)) return;
  try {
    Transaction unit(*db_);
    QSqlQuery drop = db_->prepare(QStringLiteral(R"(DELETE FROM "ediPlacements" WHERE "Staged" = :staged)"));
    for (const QString& staged : placed) db_->run(drop, {{"staged", staged}}, kPlacements);
    unit.commit();
  } catch (const std::exception&) {
  }
}

QSqlQuery& ReportIndex::statement(const QString& sql) {
  auto it = statements_.find(sql);
  if (it == statements_.end()) it = statements_.insert(sql, db().prepare(sql));
  return *it;
}

bool ReportIndex::tableExists() { return db().tableExists(kTable); }

void ReportIndex::create() {
  if (!tableExists()) db().ensureTable(kTable, mkEDIFiles());
  dateIsTimestamp_ = -1;
}

void ReportIndex::createLive() {
  if (liveChecked_) return;
  if (!tableExists()) upgrade();
  db().ensureTable(kPlacements, mkPlacements());
  db().exec(IndexUpperNames(), {}, kTable);
  liveChecked_ = true;
}

bool ReportIndex::hasTracked() {
  return tableExists() && db().columns(kTable).contains(QStringLiteral("Tracked"), Qt::CaseInsensitive);
}

void ReportIndex::upgrade() {
  statements_.clear();
  db().ensureTable(kTable, mkEDIFiles(), update_v2());
  dateIsTimestamp_ = -1;
}

QString ReportIndex::dateValue(const QDateTime& time) {
  if (dateIsTimestamp_ < 0) {
    dateIsTimestamp_ = 0;
    // Maintenance may turn the column into a timestamp and back; the declared
    // type says which it is now.
    for (const QVariantMap& col : db().rows(QStringLiteral(R"(PRAGMA table_info("ediFiles"))")))
      if (col.value(QStringLiteral("name")).toString().compare(QLatin1String("Date"), Qt::CaseInsensitive) == 0)
        dateIsTimestamp_ = col.value(QStringLiteral("type")).toString().contains(QLatin1String("TIME"), Qt::CaseInsensitive);
  }
  return time.toString(dateIsTimestamp_ ? QStringLiteral("yyyy-MM-dd HH:mm:ss") : QStringLiteral("yyyy-MM-dd"));
}

void ReportIndex::insert(const ReportRow& row, bool tracked) {
  QString sql = QStringLiteral(R"(INSERT INTO "ediFiles" ()") + kInsertColumns;
  if (tracked) sql += QStringLiteral(R"(, "Tracked", "TrackFailed")");
  sql += QStringLiteral(") VALUES (") + kInsertValues;
  if (tracked) sql += QStringLiteral(", :trk, :trkf");
  sql += QLatin1Char(')');
  QVariantMap p{{"fname", row.FileName}, {"exte", row.EXT},      {"typ", row.Type},
                {"dat", row.Date},       {"prnted", int(row.Printed)}, {"proc", int(row.Processed)},
                {"app", int(row.Applied)}, {"paynam", row.PayerName}, {"chk", row.Check},
                {"amt", row.Amount}};
  if (tracked) {
    p.insert(QStringLiteral("trk"), 0);
    p.insert(QStringLiteral("trkf"), 0);
  }
  try {
    db().run(statement(sql), p, kTable);
  } catch (const DbError& e) {
    if (e.nativeCode() == kSqliteConstraint) throw DbError(QString::fromLatin1(kDuplicateMessage), e.nativeCode(), kTable);
    throw;
  }
}

void ReportIndex::qryAddFile(const ReportRow& row) { insert(row, true); }

void ReportIndex::qryAddFileArchive(const ReportRow& row) { insert(row, false); }

QList<ReportRow> ReportIndex::select(const QString& sql, const QVariantMap& params, bool keep) {
  QSqlQuery once;
  QSqlQuery& q = keep ? statement(sql) : (once = db().prepare(sql));
  db().run(q, params, kTable);
  QList<ReportRow> out;
  while (q.next()) out << rowFrom(q.record());
  q.finish();
  return out;
}

QList<ReportRow> ReportIndex::qrySingleReport(const QString& fil) {
  return select(QStringLiteral(R"(SELECT * FROM "ediFiles" WHERE "FileName" = :fil)"), {{"fil", fil}});
}

QList<ReportRow> ReportIndex::tblReports() {
  return select(QStringLiteral(R"(SELECT * FROM "ediFiles" ORDER BY "FileName")"));
}

void ReportIndex::qryDelreport(const QString& fil) {
  db().run(statement(QStringLiteral(R"(DELETE FROM "ediFiles" WHERE UPPER("FileName") = :fil)")), {{"fil", fil}},
           kTable);
}

void ReportIndex::updtPrinted(bool stat, const QString& fil) {
  db().exec(QStringLiteral(R"(UPDATE "ediFiles" SET "Printed" = :stat WHERE "FileName" = :fil)"),
            {{"stat", int(stat)}, {"fil", fil}}, kTable);
}

void ReportIndex::updtProcessed(bool stat, const QString& fil) {
  db().exec(QStringLiteral(R"(UPDATE "ediFiles" SET "Processed" = :stat WHERE "FileName" = :fil)"),
            {{"stat", int(stat)}, {"fil", fil}}, kTable);
}

void ReportIndex::updtAllPrinted() {
  db().exec(QStringLiteral(R"(UPDATE "ediFiles" SET "Printed" = 1 WHERE "Printed" = 0)"), {}, kTable);
}

void ReportIndex::updtAllProcessed() {
  db().exec(QStringLiteral(R"(UPDATE "ediFiles" SET "Processed" = 1 WHERE "Processed" = 0)"), {}, kTable);
}

QList<ReportRow> ReportIndex::qryUnprinted() {
  return select(QStringLiteral(R"(SELECT * FROM "ediFiles" WHERE "Printed" = 0 AND "Type" = 10
    AND "EXT" <> 'XML' AND "EXT" <> 'PDF')"));
}

QList<ReportRow> ReportIndex::qryUnprintedPDFs() {
  return select(QStringLiteral(R"(SELECT * FROM "ediFiles" WHERE "Printed" = 0 AND "EXT" = 'PDF')"));
}

QList<ReportRow> ReportIndex::qryUnprocessed() {
  return select(QStringLiteral(R"(SELECT * FROM "ediFiles" WHERE "Processed" = 0
    AND (("Type" = 10 AND "EXT" = 'RSP') OR "EXT" IN ('997', 'IBR', 'EBR', 'DPR')) ORDER BY "FileName")"));
}

QList<ReportRow> ReportIndex::qryNoExt() {
  return select(QStringLiteral(R"(SELECT * FROM "ediFiles" WHERE "EXT" IS NULL OR "EXT" = '')"));
}

void ReportIndex::updtFileExt(const QString& ex, int typ, const QString& fil) {
  db().exec(QStringLiteral(R"(UPDATE "ediFiles" SET "EXT" = :ex, "Type" = :typ WHERE "FileName" = :fil)"),
            {{"ex", ex}, {"typ", typ}, {"fil", fil}}, kTable);
}

QList<ReportRow> ReportIndex::qryReportsx(const QString& selection, const QVariantMap& params) {
  // The condition is program text; a second statement can never ride along.
  if (selection.contains(QLatin1Char(';')))
    throw DbError(QStringLiteral("A report selection holds more than one statement."), 0, kTable);
  return select(QStringLiteral(R"(SELECT %1 FROM "ediFiles"
%2
ORDER BY "Date", "Type", "FileName")")
                    .arg(kSelectColumns, selection),
                params, false);
}

void ReportIndex::replaceRow(const ReportRow& row, const std::function<void()>& inUnit) {
  Transaction unit(db());
  qryDelreport(row.FileName.toUpper());
  qryAddFile(row);
  if (inUnit) inUnit();
  unit.commit();
}

void ReportIndex::fileStaged(const ReportRow& row, FileFiling::StagedCopy& copy, const std::function<void()>& inUnit) {
  // The database's commit is the unit's commit point. Before it, the copy's
  // bytes and its staged name are durable (the one folder sync also makes the
  // renames of the filings before durable, so their records go in this
  // transaction); after it, a crash before the rename leaves a committed
  // record that the next opening completes. No row ever stands for a copy
  // that could be lost, and no earlier file is replaced before its row is.
  // The copy goes to disk while the transaction writes and syncs its journal
  // and pages; the commit waits for it only at its commit point.
  createLive();
  try {
    copy.startSync();
    Transaction unit(db());
    qryDelreport(row.FileName.toUpper());
    qryAddFile(row);
    QSqlQuery& drop = statement(QStringLiteral(R"(DELETE FROM "ediPlacements" WHERE "Staged" = :staged)"));
    for (const QString& staged : placed_) db().run(drop, {{"staged", staged}}, kPlacements);
    db().run(statement(QStringLiteral(R"(DELETE FROM "ediPlacements" WHERE "FileName" = :fname)")),
             {{"fname", row.FileName}}, kPlacements);
    db().run(statement(QStringLiteral(R"(INSERT INTO "ediPlacements" ("FileName", "Staged") VALUES (:fname, :staged))")),
             {{"fname", row.FileName}, {"staged", copy.stagedName()}}, kPlacements);
    if (inUnit) inUnit();
    unit.commit([&copy] { return copy.awaitSync(); });
  } catch (...) {
    const bool synced = copy.awaitSync();
    settle(copy);
    if (!synced) copy.throwSyncFailure();
    throw;
  }
  placed_.clear();
  copy.placeRecorded();  // a failure leaves the record for the next opening
  placed_ << copy.stagedName();
}

void ReportIndex::settle(FileFiling::StagedCopy& copy) {
  // A failed commit may still have committed (a sync that failed after the
  // commit point was written): reopening rolls back or keeps it, and places
  // the copy when its record stands; a copy no record names is removed.
  copy.keep();
  try {
    close();
    Database& reopened = db();
    const bool recorded = !reopened
                               .rows(QStringLiteral(R"(SELECT "Staged" FROM "ediPlacements" WHERE "Staged" = :staged)"),
                                     {{"staged", copy.stagedName()}})
                               .isEmpty();
    if (!recorded && QFileInfo::exists(QDir(folder_).filePath(copy.stagedName()))) copy.undo();
  } catch (const std::exception&) {
    // Undecided: the copy stays for the next opening to settle.
  }
}
