#pragma once
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstddef>
#include <memory>
#include <stdexcept>

#include "platform/Database.h"
#include "platform/Money.h"
#include "tools/PracticeSchema.h"

// A value given for one column of a practice row: text, a whole number, a
// logical, a date, an exact Money amount, or nothing (NULL). How it is stored
// follows the column's kind in the practice schema; a money column takes
// decimal text ("125.35"), a Money, or a whole number of currency units.
class FixtureValue {
 public:
  FixtureValue() = default;  // NULL
  FixtureValue(std::nullptr_t) {}
  FixtureValue(const char* text) : v_(QString::fromUtf8(text)) {}
  FixtureValue(const QString& text) : v_(text) {}
  FixtureValue(int n) : v_(qint64(n)) {}
  FixtureValue(qint64 n) : v_(n) {}
  FixtureValue(bool b) : v_(b) {}
  FixtureValue(const QDate& d) : v_(d) {}
  FixtureValue(const QDateTime& dt) : v_(dt) {}
  FixtureValue(Money m) : isMoney_(true), raw_(m.raw()) {}

  bool isNull() const { return !isMoney_ && v_.isNull(); }
  bool isMoney() const { return isMoney_; }
  Money money() const { return Money::fromRaw(raw_); }
  const QVariant& variant() const { return v_; }

 private:
  QVariant v_;
  bool isMoney_ = false;
  qint64 raw_ = 0;
};

using FixtureRow = QList<QPair<QString, FixtureValue>>;

// A bad fixture value or an unknown table or column, named in the message.
class FixtureError : public std::invalid_argument {
 public:
  explicit FixtureError(const QString& message) : std::invalid_argument(message.toStdString()) {}
};

// Inserts many rows with one prepared statement: the column list is fixed
// when it is created, each row gives its values in that order.
class PracticeInserter {
 public:
  PracticeInserter(Database& db, const QString& table, const QStringList& columns);
  qint64 insert(const QList<FixtureValue>& values);

 private:
  Database& db_;
  QString table_;
  QStringList columns_;
  QList<PracticeSchema::Kind> kinds_;
  QSqlQuery query_;
};

// A practice data folder holding MWDDF.ADD built from the practice schema,
// with exactly the rows a test adds:
//   PracticeFixture f(TestEnv::makeDir("practice"));
//   f.add("MWPAT", {{"Chart Number", "SMIJO000"}, {"Last Name", "Smith"}});
//   qint64 entry = f.add("MWTRN", {{"Chart Number", "SMIJO000"}, {"Amount", "125.35"}});
class PracticeFixture {
 public:
  // Creates the folder when missing and a fresh, empty practice database in
  // it (an earlier MWDDF.ADD there is replaced).
  explicit PracticeFixture(const QString& dataFolder);
  ~PracticeFixture();
  PracticeFixture(const PracticeFixture&) = delete;
  PracticeFixture& operator=(const PracticeFixture&) = delete;

  QString dataFolder() const;  // with a trailing '/'
  QString dataPath() const;    // dataFolder() + "MWDDF.ADD"
  Database& db();

  // Inserts one row and returns its key: the auto-increment number of the
  // tables that have one ("Entry Number", "Claim Number", ...), else the rowid.
  qint64 add(const QString& table, const FixtureRow& row);
  QList<qint64> addAll(const QString& table, const QList<FixtureRow>& rows);

  // Points the registry store at this practice: "Root Data Path" and
  // "Current Practice" of Software\Medisoft.
  void makeCurrent(const QString& rootDataPath) const;

  // The value as the practice database stores it in that column; throws
  // FixtureError for an unknown table or column or a value the column cannot
  // hold (a bad amount, a malformed date, a double).
  static QVariant storedValue(const QString& table, const QString& column, const FixtureValue& value);
  static void setRegistryPractice(const QString& rootDataPath, const QString& dataFolder);

 private:
  QString folder_;
  std::unique_ptr<Database> db_;
};
