/*
 * Builds a throwaway practice database and fills it with rows given as loosely typed values. Every
 * value passes through convert(), which looks at the column's kind in the practice schema and
 * either yields the stored form or throws a FixtureError naming table, column and value.
 * PracticeFixture replaces the database file, creates the schema and adds rows one by one, while
 * PracticeInserter checks its columns once and then reuses a prepared statement. Both write
 * through the same Database, which has to outlive an inserter.
 */
#include "tools/PracticeFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>

#include "platform/RegistryStore.h"
#include "tools/PracticeSchema.h"

namespace {

const QString kPracticeFile = QStringLiteral("MWDDF.ADD");
const QString kMedisoftKey = QStringLiteral("Software\\Medisoft");

// An empty path stays empty instead of turning into "/", the file system root. The PracticeFixture
// constructor relies on this to notice that no folder was given.
QString withSlash(const QString& folder) {
  if (folder.isEmpty() || folder.endsWith('/')) return folder;
  return folder + '/';
}

// Since this never returns, the converters below can end in it without a return value. An amount
// is printed from money() because its variant is empty.
[[noreturn]] void refuse(const QString& table, const QString& column, const FixtureValue& value, const QString& why) {
  const QString shown = value.isMoney() ? value.money().toString() : value.variant().toString();
  throw FixtureError(QStringLiteral("%1.\"%2\": %3 (value \"%4\")").arg(table, column, why, shown));
}

// The stored type is compared, not whether QVariant could convert, since it would also turn text
// and logicals into numbers.
bool isWholeNumber(const QVariant& v) {
  return v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int;
}

bool isText(const QVariant& v) { return v.typeId() == QMetaType::QString; }

// All three accepted forms end as the raw integer of Money. A whole number counts currency units,
// so 125 is stored like "125.00" and not as a raw value of 125.
QVariant moneyValue(const QString& table, const QString& column, const FixtureValue& value) {
  if (value.isMoney()) return QVariant::fromValue<qint64>(value.money().raw());
  const QVariant& v = value.variant();
  if (isWholeNumber(v)) return QVariant::fromValue<qint64>(Money::fromInt(v.toLongLong()).raw());
  if (isText(v)) {
    const std::optional<Money> m = Money::tryParse(v.toString());
    if (!m) refuse(table, column, value, QStringLiteral("not an amount"));
    return QVariant::fromValue<qint64>(m->raw());
  }
  refuse(table, column, value, QStringLiteral("an amount must be decimal text, a Money or a whole number"));
}

// Numbers other than 0 and 1 are refused rather than taken as true. Text is compared without
// letter case or outer spaces, so " True " gives 1.
QVariant logicalValue(const QString& table, const QString& column, const FixtureValue& value) {
  const QVariant& v = value.variant();
  if (!value.isMoney()) {
    if (v.typeId() == QMetaType::Bool) return v.toBool() ? 1 : 0;
    if (isWholeNumber(v) && (v.toLongLong() == 0 || v.toLongLong() == 1)) return v.toInt();
    if (isText(v)) {
      const QString t = v.toString().trimmed().toLower();
      if (t == QLatin1String("1") || t == QLatin1String("true")) return 1;
      if (t == QLatin1String("0") || t == QLatin1String("false")) return 0;
    }
  }
  refuse(table, column, value, QStringLiteral("a logical field takes true or false"));
}

// Text has to be a whole number from end to end: " 42 " gives 42, while "42.0" is refused.
// Logicals are refused too, although QVariant could convert them.
QVariant integerValue(const QString& table, const QString& column, const FixtureValue& value) {
  const QVariant& v = value.variant();
  if (!value.isMoney()) {
    if (isWholeNumber(v)) return v.toLongLong();
    if (isText(v)) {
      bool ok = false;
      const qint64 n = v.toString().trimmed().toLongLong(&ok);
      if (ok) return n;
    }
  }
  refuse(table, column, value, QStringLiteral("not a whole number"));
}

// Text is parsed only to prove that the day exists and is then stored as given. "2024-02-30" has
// the right shape but is refused.
QVariant dateValue(const QString& table, const QString& column, const FixtureValue& value) {
  const QVariant& v = value.variant();
  if (!value.isMoney()) {
    if (v.typeId() == QMetaType::QDate && v.toDate().isValid()) return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    if (isText(v)) {
      const QDate d = QDate::fromString(v.toString(), QStringLiteral("yyyy-MM-dd"));
      if (d.isValid()) return v.toString();
    }
  }
  refuse(table, column, value, QStringLiteral("a date must be a QDate or 'YYYY-MM-DD'"));
}

QVariant dateTimeValue(const QString& table, const QString& column, const FixtureValue& value) {
  const QVariant& v = value.variant();
  const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss");
  if (!value.isMoney()) {
    if (v.typeId() == QMetaType::QDateTime && v.toDateTime().isValid()) return v.toDateTime().toString(format);
    // A plain date becomes the first moment of that day, normally 00:00:00. Text gets no such help
    // and must include the time with its seconds.
    if (v.typeId() == QMetaType::QDate && v.toDate().isValid())
      return v.toDate().startOfDay().toString(format);
    if (isText(v) && QDateTime::fromString(v.toString(), format).isValid()) return v.toString();
  }
  refuse(table, column, value, QStringLiteral("a date-time must be a QDateTime or 'YYYY-MM-DD HH:MM:SS'"));
}

// The number 12 becomes "12". A code with leading zeros has to be given as text, because a number
// has already lost them.
QVariant textValue(const QString& table, const QString& column, const FixtureValue& value) {
  const QVariant& v = value.variant();
  if (!value.isMoney()) {
    if (isText(v)) return v;
    if (isWholeNumber(v)) return QString::number(v.toLongLong());
  }
  refuse(table, column, value, QStringLiteral("a text field takes text"));
}

// The table is checked first so that the message can say which of the two names is wrong; kind()
// alone returns nothing in both cases.
PracticeSchema::Kind columnKind(const QString& table, const QString& column) {
  if (!PracticeSchema::hasTable(table)) throw FixtureError(QStringLiteral("The practice schema has no table %1").arg(table));
  const std::optional<PracticeSchema::Kind> kind = PracticeSchema::kind(table, column);
  if (!kind) throw FixtureError(QStringLiteral("The practice table %1 has no column \"%2\"").arg(table, column));
  return *kind;
}

// NULL is let through for every kind before the converters run, as none of them accepts an empty
// value. Without a default label the compiler can warn when a new kind is not handled.
QVariant convert(PracticeSchema::Kind kind, const QString& table, const QString& column, const FixtureValue& value) {
  if (value.isNull()) return QVariant();
  switch (kind) {
    case PracticeSchema::Kind::Money:
      return moneyValue(table, column, value);
    case PracticeSchema::Kind::Logical:
      return logicalValue(table, column, value);
    case PracticeSchema::Kind::Integer:
      return integerValue(table, column, value);
    case PracticeSchema::Kind::Date:
      return dateValue(table, column, value);
    case PracticeSchema::Kind::DateTime:
      return dateTimeValue(table, column, value);
    case PracticeSchema::Kind::Text:
      break;
  }
  return textValue(table, column, value);
}

}  // namespace

QVariant PracticeFixture::storedValue(const QString& table, const QString& column, const FixtureValue& value) {
  return convert(columnKind(table, column), table, column, value);
}

// Unknown names fail here, before any row is written. Placeholders are numbered, :p0, :p1 and so
// on, because column names contain spaces and signs that a placeholder cannot.
PracticeInserter::PracticeInserter(Database& db, const QString& table, const QStringList& columns)
    : db_(db), table_(PracticeSchema::table(table).name), columns_(columns) {
  QStringList quoted, marks;
  for (int i = 0; i < columns.size(); ++i) {
    kinds_ << columnKind(table_, columns[i]);
    quoted << Database::quoted(columns[i]);
    marks << QStringLiteral(":p%1").arg(i);
  }
  query_ = db_.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                           .arg(Database::quoted(table_), quoted.join(','), marks.join(',')));
}

qint64 PracticeInserter::insert(const QList<FixtureValue>& values) {
  // A short row must not get through: the statement would keep the previous row's values in the
  // places left unbound.
  if (values.size() != columns_.size())
    throw FixtureError(QStringLiteral("%1: %2 values given for %3 columns").arg(table_).arg(values.size()).arg(columns_.size()));
  // Bound by position: the statement is run for many rows, and the columns
  // were checked once when it was prepared.
  for (int i = 0; i < values.size(); ++i) query_.bindValue(i, convert(kinds_[i], table_, columns_[i], values[i]));
  db_.run(query_, {}, table_);
  return query_.lastInsertId().toLongLong();
}

PracticeFixture::PracticeFixture(const QString& dataFolder) : folder_(withSlash(dataFolder)) {
  if (folder_.isEmpty()) throw FixtureError(QStringLiteral("No practice data folder was given."));
  if (!QDir().mkpath(folder_)) throw FixtureError(QStringLiteral("The folder %1 could not be created.").arg(folder_));
  // The side files have to go along with the database, since SQLite could otherwise apply an old
  // journal or write-ahead log to the new file.
  for (const QString& leftover : {kPracticeFile, kPracticeFile + "-journal", kPracticeFile + "-wal", kPracticeFile + "-shm"}) {
    if (QFile::exists(folder_ + leftover) && !QFile::remove(folder_ + leftover))
      throw FixtureError(QStringLiteral("The file %1 could not be replaced.").arg(folder_ + leftover));
  }
  db_ = Database::openFolder(folder_, kPracticeFile);
  PracticeSchema::createAll(*db_);
}

PracticeFixture::~PracticeFixture() = default;

QString PracticeFixture::dataFolder() const { return folder_; }

QString PracticeFixture::dataPath() const { return folder_ + kPracticeFile; }

Database& PracticeFixture::db() { return *db_; }

qint64 PracticeFixture::add(const QString& table, const FixtureRow& row) {
  const QString name = PracticeSchema::table(table).name;
  QVariantMap values;
  QStringList seen;  // as the database compares names: without letter case
  // Names are compared without letter case, as SQLite does. The map alone would silently overwrite
  // a repeated "Amount" and would keep "Amount" and "amount" as two entries for one column.
  for (const auto& [column, value] : row) {
    const QVariant stored = storedValue(name, column, value);
    if (seen.contains(column, Qt::CaseInsensitive))
      throw FixtureError(QStringLiteral("%1.\"%2\" is given twice").arg(name, column));
    seen << column;
    values.insert(column, stored);
  }
  return db_->insert(name, values);
}

// The keys come back in the order of the rows. The commit is reached only when every row went in;
// a bad value throws before it.
QList<qint64> PracticeFixture::addAll(const QString& table, const QList<FixtureRow>& rows) {
  QList<qint64> keys;
  Transaction tx(*db_);
  for (const FixtureRow& row : rows) keys << add(table, row);
  tx.commit();
  return keys;
}

void PracticeFixture::makeCurrent(const QString& rootDataPath) const { setRegistryPractice(rootDataPath, folder_); }

// Only the two settings are written, both ending in a slash; whether the folders exist is not
// checked.
void PracticeFixture::setRegistryPractice(const QString& rootDataPath, const QString& dataFolder) {
  RegistryStore::writeString(kMedisoftKey, QStringLiteral("Root Data Path"), withSlash(rootDataPath));
  RegistryStore::writeString(kMedisoftKey, QStringLiteral("Current Practice"), withSlash(dataFolder));
}
