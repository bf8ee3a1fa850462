// The report index statements that only maintenance runs: dates set from the
// files, kinds changed in bulk, and the Date column switched between a date
// and a timestamp.
#include <QRegularExpression>

#include "inbox/ReportIndex.h"

namespace {

const QString kRebuilt = QStringLiteral("ediFiles_rebuilt");

}  // namespace

void ReportIndex::updtDate(const QString& dat, const QString& fil) {
  db().run(statement(QStringLiteral(R"(UPDATE "ediFiles" SET "Date" = :dat WHERE "FileName" = :fil)")),
           {{"dat", dat}, {"fil", fil}}, kTable);
}

void ReportIndex::delStoredRow(const QString& fil) {
  db().run(statement(QStringLiteral(R"(DELETE FROM "ediFiles" WHERE "FileName" = :fil)")), {{"fil", fil}}, kTable);
}

void ReportIndex::updtFileExtOf(const QString& ex, int typ, const QString& whereExt, int whereType) {
  db().exec(QStringLiteral(R"(UPDATE "ediFiles" SET "EXT" = :ex, "Type" = :typ WHERE "EXT" = :wext AND "Type" = :wtyp)"),
            {{"ex", ex}, {"typ", typ}, {"wext", whereExt}, {"wtyp", whereType}}, kTable);
}

bool ReportIndex::dateIsTimestamp() {
  dateValue(QDateTime());  // learns the column's declared type on first use
  return dateIsTimestamp_ == 1;
}

void ReportIndex::modDateField() { rebuildWithDateType(true); }

void ReportIndex::modDateFieldToDate() { rebuildWithDateType(false); }

void ReportIndex::rebuildWithDateType(bool timestamp) {
  // SQLite cannot change a column's type in place: the table is built anew
  // with every column as it is declared, except Date.
  statements_.clear();
  Database& d = db();
  static const QRegularExpression plainType(QStringLiteral(R"(^[A-Za-z0-9 (),]*$)"));
  Transaction unit(d);
  d.exec(QStringLiteral("DROP TABLE IF EXISTS ") + Database::quoted(kRebuilt), {}, kTable);
  QStringList definitions, targets, sources;
  for (const QVariantMap& col : d.rows(QStringLiteral(R"(PRAGMA table_info("ediFiles"))"))) {
    const QString name = col.value(QStringLiteral("name")).toString();
    QString type = col.value(QStringLiteral("type")).toString();
    if (!plainType.match(type).hasMatch())
      throw DbError(QStringLiteral("The column %1 of the report index has a type that cannot be rebuilt.").arg(name), 0, kTable);
    QString source = Database::quoted(name);
    if (name.compare(QLatin1String("Date"), Qt::CaseInsensitive) == 0) {
      type = timestamp ? QStringLiteral("TIMESTAMP") : QStringLiteral("DATE");
      source = timestamp ? QStringLiteral(R"(CASE WHEN LENGTH("Date") = 10 THEN "Date" || ' 00:00:00' ELSE "Date" END)")
                         : QStringLiteral(R"(SUBSTR("Date", 1, 10))");
    }
    definitions << Database::quoted(name) + u' ' + type;
    targets << Database::quoted(name);
    sources << source;
  }
  if (definitions.isEmpty()) throw DbError(QStringLiteral("The report index has no table ediFiles."), 0, kTable);
  d.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(Database::quoted(kRebuilt), definitions.join(QStringLiteral(", "))), {},
         kTable);
  d.exec(QStringLiteral(R"(INSERT INTO %1 (%2) SELECT %3 FROM "ediFiles")")
             .arg(Database::quoted(kRebuilt), targets.join(QStringLiteral(", ")), sources.join(QStringLiteral(", "))),
         {}, kTable);
  d.exec(QStringLiteral(R"(DROP TABLE "ediFiles")"), {}, kTable);
  d.exec(QStringLiteral(R"(ALTER TABLE %1 RENAME TO "ediFiles")").arg(Database::quoted(kRebuilt)), {}, kTable);
  for (const QString& s : IndexEDIFiles().split(u';'))
    if (!s.trimmed().isEmpty()) d.exec(s.trimmed(), {}, kTable);
  unit.commit();
  dateIsTimestamp_ = -1;
}
