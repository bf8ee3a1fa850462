#include "inbox/ReportIndex.h"

#include <QSqlRecord>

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

QList<ColumnUpgrade> ReportIndex::update_v2() {
  return {{QStringLiteral("Tracked"), QStringLiteral("INTEGER"), 0},
          {QStringLiteral("TrackFailed"), QStringLiteral("INTEGER"), 0}};
}

void ReportIndex::setFolder(const QString& folder) {
  if (folder == folder_) return;
  close();
  folder_ = folder;
}

void ReportIndex::close() {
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
  }
  return *db_;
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
  if (!qrySingleReport(row.FileName).isEmpty()) qryDelreport(row.FileName);
  qryAddFile(row);
  if (inUnit) inUnit();
  unit.commit();
}
