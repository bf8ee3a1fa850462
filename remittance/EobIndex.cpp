#include "remittance/EobIndex.h"

#include <QDate>
#include <QRegularExpression>
#include <optional>

#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/Money.h"
#include "shell/X12FileHelpers.h"

namespace EobIndex {

namespace {

struct Column {
  const char* name;
  const char* type;
  int width;  // characters of a text column, 0 for the others
};

// Table order of the columns.
const Column kColumns[] = {
    {"Applied", "INTEGER", 0},
    {"Printed", "INTEGER", 0},
    {"Recorded", "INTEGER", 0},
    {"Archived", "INTEGER", 0},
    {"PaymentDate", "DATE", 0},
    {"PaymentAmount", "INTEGER", 0},
    {"MedisoftInsuranceCode", "VARCHAR(10)", 10},
    {"PayerName", "VARCHAR(60)", 60},
    {"PayeeName", "VARCHAR(60)", 60},
    {"Check_EFT_Number", "VARCHAR(60)", 60},
    {"PayerID", "VARCHAR(80)", 80},
    {"PayerSecondID", "VARCHAR(80)", 80},
    {"PayeeID", "VARCHAR(80)", 80},
    {"PayeeSecondID", "VARCHAR(80)", 80},
    {"PaymentMethod", "VARCHAR(3)", 3},
    {"Credit_Debit", "VARCHAR(1)", 1},
    {"InterchangeControl", "VARCHAR(15)", 15},
    {"TransactionSetControl", "VARCHAR(15)", 15},
    {"FileName", "VARCHAR(200)", 200},
    {"DepositID", "INTEGER", 0},
    {"ID", "INTEGER PRIMARY KEY AUTOINCREMENT", 0},
    {"BPR10", "VARCHAR(10)", 10},
    {"BPR11", "VARCHAR(9)", 9},
    {"TRN03", "VARCHAR(10)", 10},
    {"TRN04", "VARCHAR(30)", 30},
    {"GroupControl", "VARCHAR(15)", 15},
};

struct IndexDef {
  const char* name;
  const char* columns;
  bool unique;
};

const IndexDef kIndexes[] = {
    {"IDXFILENAME", R"("FileName", "InterchangeControl", "GroupControl", "TransactionSetControl")", true},
    {"IDXPAYER", R"("PayerName", "PaymentDate")", false},
    {"IDXNUMBER", R"("Check_EFT_Number")", false},
    {"IDXPRINTED", R"("Printed")", false},
    {"IDXAPPLIED", R"("Applied")", false},
    {"IDXRECORDED", R"("Recorded")", false},
    {"IDXPAYEENAME", R"("PayeeName")", false},
    {"IDXPAYERNAME", R"("PayerName")", false},
    {"IDXDATE", R"("PaymentDate", "PayerName")", false},
};

int widthOf(const QString& column) {
  for (const Column& c : kColumns)
    if (column == QLatin1String(c.name)) return c.width;
  return 0;
}

// The width declared for a text column ("CHAR(30)" gives 30), 0 when none.
int declaredWidth(const QString& type) {
  static const QRegularExpression width(QStringLiteral(R"(\((\d+)\))"));
  const QRegularExpressionMatch m = width.match(type);
  return m.hasMatch() ? m.captured(1).toInt() : 0;
}

QStringList tableStatements() {
  QStringList defs;
  for (const Column& c : kColumns) defs << QStringLiteral("  \"%1\" %2").arg(QLatin1String(c.name), QLatin1String(c.type));
  return {QStringLiteral("CREATE TABLE \"EOBS\" (\n%1\n)").arg(defs.join(QStringLiteral(",\n")))};
}

QStringList indexStatements() {
  QStringList out;
  for (const IndexDef& i : kIndexes)
    out << QStringLiteral("CREATE %1INDEX \"%2\" ON \"EOBS\" (%3)")
               .arg(i.unique ? QStringLiteral("UNIQUE ") : QString(), QLatin1String(i.name), QLatin1String(i.columns));
  return out;
}

QString script(const QStringList& statements) { return statements.join(QStringLiteral(";\n")) + QStringLiteral(";\n"); }

// Declared types of the table's columns, by name.
QVariantMap columnTypes(Database& db) {
  QVariantMap out;
  for (const QVariantMap& col : db.rows(QStringLiteral(R"(PRAGMA table_info("EOBS"))")))
    out.insert(col.value(QStringLiteral("name")).toString(), col.value(QStringLiteral("type")));
  return out;
}

bool narrower(const QVariantMap& types, const char* column, int width) {
  const auto it = types.constFind(QLatin1String(column));
  if (it == types.constEnd()) return false;
  const int declared = declaredWidth(it->toString());
  return declared > 0 && declared < width;
}

// Widens text columns by building the table anew beside the old one and
// copying the rows over, keying each by its old ID; the table's counter
// carries on from where the old one stood, so no ID is ever used twice.
void rebuildWider(Database& db, const QStringList& oldColumns) {
  const QString old = QStringLiteral("EOBS_before_upgrade");
  for (const QVariantMap& idx :
       db.rows(QStringLiteral("SELECT \"name\" FROM \"sqlite_master\" WHERE \"type\" = 'index' AND \"tbl_name\" = :t "
                              "AND \"sql\" IS NOT NULL"),
               {{"t", QStringLiteral("EOBS")}}))
    db.exec(QStringLiteral("DROP INDEX %1").arg(Database::quoted(idx.value(QStringLiteral("name")).toString())));
  const QVariant counter =
      db.scalar(QStringLiteral("SELECT \"seq\" FROM \"sqlite_sequence\" WHERE \"name\" = :t"), {{"t", QStringLiteral("EOBS")}});
  db.exec(QStringLiteral("ALTER TABLE \"EOBS\" RENAME TO %1").arg(Database::quoted(old)));
  for (const QString& s : tableStatements() + indexStatements()) db.exec(s, {}, kTable);
  QStringList shared;
  for (const Column& c : kColumns)
    if (oldColumns.contains(QLatin1String(c.name), Qt::CaseInsensitive)) shared << Database::quoted(QLatin1String(c.name));
  db.exec(QStringLiteral("INSERT INTO \"EOBS\" (%1) SELECT %1 FROM %2").arg(shared.join(QStringLiteral(", ")), Database::quoted(old)),
          {}, kTable);
  db.exec(QStringLiteral("DROP TABLE %1").arg(Database::quoted(old)));
  if (counter.isValid() && !counter.isNull()) {
    const qint64 seq = counter.toLongLong();
    db.exec(QStringLiteral("DELETE FROM \"sqlite_sequence\" WHERE \"name\" = :t"), {{"t", QStringLiteral("EOBS")}});
    const QVariant top = db.scalar(QStringLiteral("SELECT MAX(\"ID\") FROM \"EOBS\""));
    db.exec(QStringLiteral("INSERT INTO \"sqlite_sequence\" (\"name\", \"seq\") VALUES (:t, :s)"),
            {{"t", QStringLiteral("EOBS")}, {"s", qMax(seq, top.isNull() ? qint64(0) : top.toLongLong())}});
  }
}

// Whether the unique index already keys a check by its group too; an older
// one refuses the second group's set whose ST02 repeats the first group's.
bool identityIndexHasGroup(Database& db) {
  for (const QVariantMap& col : db.rows(QStringLiteral(R"(PRAGMA index_info("IDXFILENAME"))")))
    if (col.value(QStringLiteral("name")).toString().compare(QLatin1String("GroupControl"), Qt::CaseInsensitive) == 0)
      return true;
  return false;
}

void rebuildIdentityIndex(Database& db) {
  db.exec(QStringLiteral(R"(DROP INDEX IF EXISTS "IDXFILENAME")"));
  for (const QString& s : indexStatements())
    if (s.contains(QLatin1String("\"IDXFILENAME\""))) db.exec(s, {}, kTable);
}

QVariant cut(const QString& column, const QString& value) {
  const int width = widthOf(column);
  return width > 0 && value.size() > width ? value.left(width) : value;
}

// CCYYMMDD as a date; invalid when it is none.
QDate paymentDate(const QString& text) {
  if (text.size() < 8) return QDate();
  bool y = false, m = false, d = false;
  const QDate date(text.mid(0, 4).toInt(&y), text.mid(4, 2).toInt(&m), text.mid(6, 2).toInt(&d));
  return y && m && d ? date : QDate();
}

}  // namespace

QString mkERAEOB() { return script(tableStatements() + indexStatements()); }

QString qryIndexEOBs() { return script(indexStatements()); }

void ensureTable(Database& db) {
  Transaction unit(db);
  // Rows indexed before the group was part of a check's identity keep an
  // empty GroupControl, which matches a set of any group.
  db.ensureTable(kTable, mkERAEOB(),
                 {{QStringLiteral("Archived"), QStringLiteral("INTEGER"), 0},
                  {QStringLiteral("GroupControl"), QStringLiteral("VARCHAR(15)"), QStringLiteral("")}});
  const QVariantMap types = columnTypes(db);
  if (narrower(types, "Check_EFT_Number", 60) || narrower(types, "TransactionSetControl", 15))
    rebuildWider(db, types.keys());
  else if (!identityIndexHasGroup(db))
    rebuildIdentityIndex(db);
  unit.commit();
}

QList<QVariantMap> ReadTransactionSets(const QStringList& lines, const QString& fileName, char elementSeparator,
                                       char segmentTerminator, QStringList* warnings) {
  const QString file = QStringLiteral("The 835 file %1").arg(fileName);
  if (lines.isEmpty()) throw EobFileError(file + QStringLiteral(" is not an X12 file: it is empty."));
  if (const QString problem = IsaProblem(lines.first()); !problem.isEmpty())
    throw EobFileError(file + QStringLiteral(" is not an X12 file: %1.").arg(problem));
  if (const qsizetype at = FirstOverlongSegment(lines); at >= 0)
    throw EobFileError(file + QStringLiteral(" cannot be read: segment %1 is longer than %2 characters.")
                                  .arg(at + 1)
                                  .arg(kMaxX12SegmentLength));

  QList<QVariantMap> sets;
  QStringList incomplete;  // what is wrong with the file, gathered
  QStringList badAmounts;
  QVariantMap row;
  bool inSet = false;
  bool haveBpr = false, haveTrn = false;
  QString badAmount;  // BPR02 of the set in progress when it is no amount
  QString interchange;
  bool haveInterchange = false;
  QString group;
  bool haveGroup = false;
  const QChar e = QLatin1Char(elementSeparator);
  auto put = [&row](const char* column, const QString& value) {
    row.insert(QLatin1String(column), cut(QLatin1String(column), value));
  };
  auto setControl = [&row] { return row.value(QStringLiteral("TransactionSetControl")).toString(); };
  // A set still open when its interchange, group or file ends, or when the
  // next set begins, was cut off: its check would be indexed from part of it.
  auto cutOff = [&] {
    if (inSet) incomplete << QStringLiteral("no SE segment after ST control number %1").arg(setControl());
    inSet = false;
  };

  for (QString line : lines) {
    if (segmentTerminator != 0) line.remove(QLatin1Char(segmentTerminator));
    const QStringList el = SplitOnChar(line, e);
    auto at = [&el](int i) { return i < el.size() ? el.at(i) : QString(); };
    const QString& id = el.first();

    if (id == QLatin1String("ISA") || id == QLatin1String("GS") || id == QLatin1String("GE") ||
        id == QLatin1String("IEA"))
      cutOff();
    if (id == QLatin1String("ISA")) {
      interchange = at(13);
      haveInterchange = el.size() > 13;
      haveGroup = false;
    }
    if (id == QLatin1String("GS")) {
      group = at(6);
      haveGroup = el.size() > 6;
    }
    if (id == QLatin1String("ST")) {
      cutOff();
      row.clear();
      inSet = true;
      haveBpr = haveTrn = false;
      badAmount.clear();
      row.insert(QStringLiteral("Printed"), 0);
      row.insert(QStringLiteral("Applied"), 0);
      row.insert(QStringLiteral("Recorded"), 0);
      row.insert(QStringLiteral("Archived"), 0);
      row.insert(QStringLiteral("DepositID"), 0);
      put("FileName", fileName);
      if (haveInterchange) put("InterchangeControl", interchange);
      if (haveGroup) put("GroupControl", group);
      if (el.size() > 2) put("TransactionSetControl", at(2));
    }
    if (!inSet) continue;  // what stands outside a set is reset by the next ST
    if (id == QLatin1String("BPR")) {
      haveBpr = true;
      badAmount.clear();
      // An empty BPR02 is a payment of 0; a present one that is no amount is
      // left empty rather than made a 0 the payer never sent.
      if (at(2).trimmed().isEmpty()) {
        row.insert(QStringLiteral("PaymentAmount"), qlonglong(0));
      } else if (const std::optional<Money> amount = Money::tryParse(at(2))) {
        row.insert(QStringLiteral("PaymentAmount"), qlonglong(amount->raw()));
      } else {
        row.insert(QStringLiteral("PaymentAmount"), QVariant(QMetaType::fromType<qlonglong>()));
        try {
          Money::parse(at(2));
        } catch (const MoneyError& error) {
          badAmount = QString::fromStdString(error.what());
        }
      }
      if (el.size() > 3) put("Credit_Debit", at(3));
      if (el.size() > 4) put("PaymentMethod", at(4));
      const QDate paid = paymentDate(at(16));
      row.insert(QStringLiteral("PaymentDate"), (paid.isValid() ? paid : Clock::today()).toString(Qt::ISODate));
      if (el.size() > 10) put("BPR10", at(10));
      if (el.size() > 11) put("BPR11", at(11));
    }
    if (id == QLatin1String("TRN")) {
      haveTrn = true;
      if (el.size() > 2) put("Check_EFT_Number", at(2));
      if (el.size() > 3) put("TRN03", at(3));
      if (el.size() > 4) put("TRN04", at(4));
    }
    if (id == QLatin1String("N1") && at(1) == QLatin1String("PR")) {
      if (el.size() > 2) put("PayerName", at(2));
      put("PayerID", at(4));
    }
    if (id == QLatin1String("REF") && at(1) == QLatin1String("2U") && el.size() > 2) put("PayerSecondID", at(2));
    if (id == QLatin1String("N1") && at(1) == QLatin1String("PE")) {
      if (el.size() > 2) put("PayeeName", at(2));
      put("PayeeID", at(4));
    }
    if (id == QLatin1String("REF") && at(1) == QLatin1String("TJ") && el.size() > 2) put("PayeeSecondID", at(2));
    if (id == QLatin1String("SE")) {
      // The payment (BPR) and the check or transfer number (TRN) are what a
      // check is; a set without them is no check the user could post.
      if (!haveBpr || !haveTrn)
        incomplete << QStringLiteral("transaction set %1 has no %2 segment")
                          .arg(setControl(), !haveBpr && !haveTrn ? QStringLiteral("BPR and no TRN")
                                             : !haveBpr           ? QStringLiteral("BPR")
                                                                  : QStringLiteral("TRN"));
      if (!badAmount.isEmpty())
        badAmounts << QStringLiteral("%1: the payment amount of check %2 (transaction set %3) cannot be read (BPR02 %4); "
                                     "the check is indexed without an amount.")
                          .arg(file, row.value(QStringLiteral("Check_EFT_Number")).toString(), setControl(), badAmount);
      put("MedisoftInsuranceCode", QString());
      sets << row;
      row.clear();
      inSet = false;
    }
  }
  cutOff();
  if (sets.isEmpty() && incomplete.isEmpty()) incomplete << QStringLiteral("it holds no transaction set");
  if (!incomplete.isEmpty())
    throw EobFileError(file + QStringLiteral(" is incomplete: %1.").arg(incomplete.join(QStringLiteral("; "))));
  if (warnings) *warnings << badAmounts;
  return sets;
}

QString describeSet(const QVariantMap& row) {
  return QStringLiteral("file %1, interchange %2, group %3, transaction set %4")
      .arg(row.value(QStringLiteral("FileName")).toString(), row.value(QStringLiteral("InterchangeControl")).toString(),
           row.value(QStringLiteral("GroupControl")).toString(),
           row.value(QStringLiteral("TransactionSetControl")).toString());
}

CheckIdentity CheckIdentity::of(const QVariantMap& row) {
  return {row.value(QStringLiteral("FileName")).toString(), row.value(QStringLiteral("InterchangeControl")).toString(),
          row.value(QStringLiteral("GroupControl")).toString(),
          row.value(QStringLiteral("TransactionSetControl")).toString()};
}

bool CheckIdentity::isSet(const QString& isa13, const QString& gs06, const QString& st02) const {
  // Compared as stored: the row holds each value cut to its column's width.
  auto same = [](const char* column, const QString& stored, const QString& read) {
    return stored == cut(QLatin1String(column), read).toString();
  };
  return same("InterchangeControl", InterchangeControl, isa13) &&
         (GroupControl.isEmpty() || same("GroupControl", GroupControl, gs06)) &&
         same("TransactionSetControl", TransactionSetControl, st02);
}

void RebuildIndexes(Database& db) {
  Transaction unit(db);
  for (const QVariantMap& idx :
       db.rows(QStringLiteral("SELECT \"name\" FROM \"sqlite_master\" WHERE \"type\" = 'index' AND \"tbl_name\" = :t "
                              "AND \"sql\" IS NOT NULL"),
               {{"t", QString::fromLatin1(kTable)}}))
    db.exec(QStringLiteral("DROP INDEX %1").arg(Database::quoted(idx.value(QStringLiteral("name")).toString())), {}, kTable);
  for (const QString& s : indexStatements()) db.exec(s, {}, kTable);
  unit.commit();
}

int updtConv(Database& db, const CheckMarks& marks, const QString& isa13, const QString& st02, const QString& bpr16,
             const QString& bpr02) {
  const std::optional<Money> amount = Money::tryParse(bpr02);
  const QDate paid = paymentDate(bpr16);
  QSqlQuery q = db.exec(QStringLiteral(R"(UPDATE "EOBS" SET "Printed" = :prn, "Applied" = :app, "Recorded" = :rec,
  "Archived" = :arc WHERE "InterchangeControl" = :isa AND "TransactionSetControl" = :st
  AND "PaymentAmount" = :amt AND "PaymentDate" = :dat)"),
                        {{"prn", int(marks.Printed)},
                         {"app", int(marks.Applied)},
                         {"rec", int(marks.Recorded)},
                         {"arc", int(marks.Archived)},
                         {"isa", isa13},
                         {"st", st02},
                         {"amt", qlonglong(amount ? amount->raw() : 0)},
                         {"dat", (paid.isValid() ? paid : Clock::today()).toString(Qt::ISODate)}},
                        kTable);
  return q.numRowsAffected();
}

}  // namespace EobIndex
