#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSysInfo>

#include "platform/Database.h"
#include "tests/support/ProcessLock.h"
#include "tests/support/TestEnv.h"

namespace {

// A minimal practice file: the real schema lives with the fixtures; these
// tests only need tables with the keys the gateway must honour.
QString makePracticeFile(const QString& folderName) {
  const QString folder = TestEnv::makeDir(folderName);
  auto db = Database::openFolder(folder, QStringLiteral("MWDDF.ADD"));
  db->exec(R"(CREATE TABLE "MWTRN" ("Entry Number" INTEGER PRIMARY KEY AUTOINCREMENT, "Chart Number" TEXT,
              "Claim Number" INTEGER, "Amount" INTEGER, "Date From" TEXT))");
  db->exec(R"(CREATE TABLE "MWCLA" ("Claim Number" INTEGER PRIMARY KEY AUTOINCREMENT, "Chart Number" TEXT,
              "Claim Status 1" TEXT))");
  db->exec(R"(CREATE TABLE "MWPAT" ("Chart Number" TEXT PRIMARY KEY, "Last Name" TEXT, "First Name" TEXT))");
  return folder + "MWDDF.ADD";
}

}  // namespace

TEST(Database, OpenPracticeRefusesMissingFileAndNeverCreatesIt) {
  const QString missing = TestEnv::makeDir("nopractice") + "MWDDF.ADD";
  try {
    Database::openPractice(missing);
    FAIL() << "a missing practice file was opened";
  } catch (const DbError& e) {
    EXPECT_TRUE(e.message().contains(missing)) << e.message().toStdString();
    EXPECT_FALSE(e.isLock());
  }
  EXPECT_FALSE(QFile::exists(missing));
  // A folder of that name is no practice file either.
  const QString folderInstead = TestEnv::makeDir("nopractice/MWDDF.ADD");
  EXPECT_THROW(Database::openPractice(folderInstead.chopped(1)), DbError);
}

TEST(Database, EntryNumbersAreReadBackAndNeverReused) {
  auto db = Database::openPractice(makePracticeFile("practice"));
  const qint64 first = db->insert("MWTRN", {{"Chart Number", "SMIJO000"}, {"Amount", 1253500}});
  const qint64 second = db->insert("MWTRN", {{"Chart Number", "SMIJO000"}, {"Amount", 500000}});
  EXPECT_GT(first, 0);
  EXPECT_GT(second, first);
  EXPECT_EQ(db->scalar(R"(SELECT "Amount" FROM "MWTRN" WHERE "Entry Number" = :e)", {{"e", second}}).toLongLong(),
            500000);

  db->exec(R"(DELETE FROM "MWTRN" WHERE "Entry Number" = :e)", {{"e", second}});
  const qint64 third = db->insert("MWTRN", {{"Chart Number", "SMIJO000"}});
  EXPECT_GT(third, second) << "the number of a deleted row was given out again";

  // The claim key behaves the same.
  const qint64 claim = db->insert("MWCLA", {{"Chart Number", "SMIJO000"}});
  db->exec(R"(DELETE FROM "MWCLA")");
  EXPECT_GT(db->insert("MWCLA", {{"Chart Number", "SMIJO000"}}), claim);
}

TEST(Database, UpdateWhileAnotherProcessHoldsTheWriteLockReportsTheLockError) {
  if (!ProcessLock::shellInstalled()) GTEST_SKIP() << "sqlite3 shell not installed";
  const QString file = makePracticeFile("practice");
  auto db = Database::openPractice(file);
  const qint64 claim = db->insert("MWCLA", {{"Chart Number", "SMIJO000"}, {"Claim Status 1", "1"}});

  ProcessLock other(file, R"(UPDATE "MWCLA" SET "Claim Status 1" = '3';)");
  ASSERT_TRUE(other.held()) << "the second process did not take the write lock";

  db->setBusyTimeout(100);
  try {
    db->exec(R"(UPDATE "MWCLA" SET "Claim Status 1" = :s WHERE "Claim Number" = :c)", {{"s", "2"}, {"c", claim}},
             "MWCLA");
    FAIL() << "the update went through a held lock";
  } catch (const DbError& e) {
    EXPECT_EQ(e.nativeCode(), kLockErrorCode);
    EXPECT_TRUE(e.isLock());
    EXPECT_EQ(e.table(), "MWCLA");
    EXPECT_EQ(e.message(), "The table MWCLA is locked by another user.");
  }
  // A write transaction is refused at its start, before any of its work.
  try {
    db->begin();
    FAIL() << "BEGIN IMMEDIATE went through a held lock";
  } catch (const DbError& e) {
    EXPECT_TRUE(e.isLock());
  }
  EXPECT_FALSE(db->inTransaction());

  other.release();
  db->exec(R"(UPDATE "MWCLA" SET "Claim Status 1" = :s WHERE "Claim Number" = :c)", {{"s", "2"}, {"c", claim}},
           "MWCLA");
  EXPECT_EQ(db->scalar(R"(SELECT "Claim Status 1" FROM "MWCLA")").toString(), "2");
}

TEST(Database, NativeReadsGiveWhatTheDriverGivesAndTheLockError) {
  const QString file = makePracticeFile("native");
  auto db = Database::openPractice(file);
  db->exec(R"(CREATE TABLE "Mixed" ("k" INTEGER, "v"))");
  const QList<QVariant> stored = {QVariant(), QVariant(qint64(0)), QVariant(qint64(-5)), QVariant(qint64(1) << 40),
                                  QVariant(1.5), QVariant(QString("")), QVariant(QString("  padded  ")),
                                  QVariant(QString::fromUtf8("Zo\xc3\xab M\xc3\xbcller \xe2\x82\xac")),
                                  QVariant(QString("2025-01-31")), QVariant(QByteArray("\x00\xff", 2))};
  for (int i = 0; i < stored.size(); ++i) db->exec(R"(INSERT INTO "Mixed" VALUES (:k, :v))", {{"k", i}, {"v", stored[i]}});

  NativeQuery native(*db, R"(SELECT "k", "v" AS "The ""Value""" FROM "Mixed" WHERE "k" >= :from ORDER BY "k")");
  QSqlQuery driver = db->prepare(R"(SELECT "k", "v" AS "The ""Value""" FROM "Mixed" WHERE "k" >= :from ORDER BY "k")");
  // A name the statement does not hold is passed over, as Database::run passes it over.
  native.exec({{"from", 0}, {"unused", "x"}});
  db->run(driver, {{"from", 0}});
  const QSqlRecord record = driver.record();
  EXPECT_EQ(native.columnNames(), QStringList({record.fieldName(0), record.fieldName(1)}));
  int rows = 0;
  while (driver.next()) {
    ASSERT_TRUE(native.next()) << "row " << rows;
    for (int c = 0; c < 2; ++c) {
      SCOPED_TRACE(QStringLiteral("row %1 column %2").arg(rows).arg(c).toStdString());
      const QVariant a = driver.value(c), b = native.value(c);
      EXPECT_EQ(a.metaType(), b.metaType());
      EXPECT_EQ(a.isNull(), b.isNull());
      EXPECT_EQ(a, b);
      EXPECT_EQ(a.toString(), b.toString());
    }
    ++rows;
  }
  EXPECT_FALSE(native.next());
  EXPECT_EQ(rows, stored.size());
  // Dates are bound as the gateway stores them.
  native.exec({{"from", QDate(2025, 1, 31)}});
  EXPECT_FALSE(native.next());
  native.finish();

  if (!ProcessLock::shellInstalled()) GTEST_SKIP() << "sqlite3 shell not installed";
  // Another desktop in the middle of its commit: a read waits, then is the lock error.
  ProcessLock other(file, "COMMIT; PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; UPDATE \"Mixed\" SET \"k\" = \"k\";");
  ASSERT_TRUE(other.held());
  db->setBusyTimeout(100);
  try {
    native.exec({{"from", 0}});
    FAIL() << "the read went through an exclusive lock";
  } catch (const DbError& e) {
    EXPECT_TRUE(e.isLock()) << e.message().toStdString();
  }
}

TEST(Database, EnsureTableCreatesThenAddsAndFillsMissingColumns) {
  auto db = Database::openFolder(TestEnv::makeDir("reports"));
  const QString script = R"(CREATE TABLE "ediFiles" ("FileName" TEXT PRIMARY KEY, "Printed" INTEGER);
                            CREATE INDEX "ediFilesPrinted" ON "ediFiles" ("Printed"))";
  db->ensureTable("ediFiles", script);
  EXPECT_TRUE(db->tableExists("ediFiles"));
  EXPECT_EQ(db->columns("ediFiles"), QStringList({"FileName", "Printed"}));
  db->insert("ediFiles", {{"FileName", "A.999"}, {"Printed", 0}});

  // An older table gains the new columns, filled for its existing rows.
  const QList<ColumnUpgrade> upgrades = {{"Tracked", "INTEGER", 0}, {"TrackFailed", "TEXT", QString("")},
                                         {"Note", "TEXT", QVariant()}};
  db->ensureTable("ediFiles", script, upgrades);
  EXPECT_EQ(db->columns("ediFiles"), QStringList({"FileName", "Printed", "Tracked", "TrackFailed", "Note"}));
  auto rows = db->rows(R"(SELECT * FROM "ediFiles")");
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0]["Tracked"].toInt(), 0);
  EXPECT_FALSE(rows[0]["Tracked"].isNull());
  EXPECT_EQ(rows[0]["TrackFailed"].toString(), "");
  EXPECT_TRUE(rows[0]["Note"].isNull());

  // Running it again changes nothing and keeps the data.
  db->exec(R"(UPDATE "ediFiles" SET "Tracked" = 1)");
  db->ensureTable("ediFiles", script, upgrades);
  EXPECT_EQ(db->scalar(R"(SELECT "Tracked" FROM "ediFiles")").toInt(), 1);

  // A failing upgrade leaves the table as it was: no half-added column.
  const QList<ColumnUpgrade> bad = {{"Good", "TEXT", "x"}, {"Bad", "TEXT; DROP TABLE x", "y"}};
  EXPECT_THROW(db->ensureTable("ediFiles", script, bad), DbError);
  EXPECT_FALSE(db->columns("ediFiles").contains("Good"));
  EXPECT_FALSE(db->inTransaction());
}

TEST(Database, ValuesWithQuotesAndSqlAreStoredVerbatim) {
  auto db = Database::openPractice(makePracticeFile("practice"));
  const QStringList values = {R"(O'Brien)", R"(Robert'); DROP TABLE "MWPAT"; --)", R"(a "quoted" :name ?)",
                              QString::fromUtf8("Mu\xc3\xb1oz\n\t")};
  int n = 0;
  for (const QString& value : values) {
    const QString chart = QStringLiteral("CHART%1").arg(n++);
    db->insert("MWPAT", {{"Chart Number", chart}, {"Last Name", value}});
    EXPECT_EQ(db->scalar(R"(SELECT "Last Name" FROM "MWPAT" WHERE "Chart Number" = :c)", {{"c", chart}}).toString(),
              value);
    EXPECT_EQ(db->scalar(R"(SELECT COUNT(*) FROM "MWPAT" WHERE "Last Name" = :v)", {{":v", value}}).toInt(), 1);
  }
  EXPECT_TRUE(db->tableExists("MWPAT"));
  EXPECT_EQ(db->scalar(R"(SELECT COUNT(*) FROM "MWPAT")").toInt(), values.size());
}

TEST(Database, NamesWithDoubleQuotesAreRefused) {
  EXPECT_EQ(Database::quoted("Chart Number"), "\"Chart Number\"");
  EXPECT_THROW(Database::quoted("Chart\" Number"), DbError);
  EXPECT_THROW(Database::quoted(""), DbError);
  auto db = Database::openPractice(makePracticeFile("practice"));
  EXPECT_THROW(db->insert("MWPAT", {{"Last\"Name", "x"}}), DbError);
  EXPECT_THROW(db->insert("MW\"PAT", {{"Last Name", "x"}}), DbError);
  EXPECT_EQ(db->scalar(R"(SELECT COUNT(*) FROM "MWPAT")").toInt(), 0);
}

TEST(Database, TransactionRollsBackUnlessCommitted) {
  // A folder name with blanks and URI characters is opened as it is.
  auto db = Database::openPractice(makePracticeFile("My Practice #1?x=y"));
  {
    Transaction t(*db);
    EXPECT_TRUE(db->inTransaction());
    db->insert("MWPAT", {{"Chart Number", "A"}});
  }
  EXPECT_FALSE(db->inTransaction());
  EXPECT_EQ(db->scalar(R"(SELECT COUNT(*) FROM "MWPAT")").toInt(), 0);
  {
    Transaction t(*db);
    db->insert("MWPAT", {{"Chart Number", "B"}});
    t.commit();
  }
  EXPECT_EQ(db->scalar(R"(SELECT "Chart Number" FROM "MWPAT")").toString(), "B");
  db->begin();
  EXPECT_THROW(db->begin(), DbError);
  db->rollback();
}

TEST(Database, ACommitWaitsForItsDependencyAtItsCommitPoint) {
  const QString folder = TestEnv::makeDir("waiting");
  auto db = Database::openFolder(folder);
  db->scalar(QStringLiteral("PRAGMA journal_mode = PERSIST"));
  db->exec(R"(CREATE TABLE "Rows" ("Name" TEXT))");
  const QString journal = db->path() + "-journal";
  // A rollback journal whose header still holds its magic is one a crash
  // would play back: the commit is not recorded yet.
  auto journalLive = [&] {
    QFile f(journal);
    return f.open(QIODevice::ReadOnly) && f.read(8) == QByteArray::fromHex("d9d505f920a163d7");
  };

  int calls = 0;
  bool liveThen = false;
  {
    Transaction unit(*db);
    db->insert("Rows", {{"Name", "kept"}});
    unit.commit([&] {
      ++calls;
      liveThen = journalLive();
      return true;
    });
  }
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(liveThen) << "the dependency was awaited after the commit point";
  EXPECT_FALSE(journalLive());

  // A dependency that failed fails the commit, and nothing of it stands.
  calls = 0;
  try {
    Transaction unit(*db);
    db->insert("Rows", {{"Name", "lost"}});
    unit.commit([&] {
      ++calls;
      return false;
    });
    FAIL() << "a commit whose dependency failed went through";
  } catch (const DbError& e) {
    EXPECT_TRUE(e.message().contains(db->path())) << e.message().toStdString();
  }
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(db->inTransaction());
  db.reset();
  auto reopened = Database::openFolder(folder);
  EXPECT_EQ(reopened->scalar(R"(SELECT group_concat("Name") FROM "Rows")").toString(), "kept");

  // A transaction that wrote nothing has no sync to wait at: it waits after.
  calls = 0;
  {
    Transaction unit(*reopened);
    reopened->scalar(R"(SELECT COUNT(*) FROM "Rows")");
    unit.commit([&] {
      ++calls;
      return true;
    });
  }
  EXPECT_EQ(calls, 1);
  {
    Transaction unit(*reopened);
    EXPECT_THROW(unit.commit([] { return false; }), DbError);
  }
}

TEST(Database, ErrorsNameTheTableAndStatementsRunWithBoundValues) {
  const QString file = makePracticeFile("practice");
  auto db = Database::openPractice(file);
  // Two connections to one file are independent (each has its own name).
  auto other = Database::openPractice(file);
  db->insert("MWTRN", {{"Chart Number", "X"}, {"Date From", QDate(2024, 3, 5)}});
  EXPECT_EQ(other->scalar(R"(SELECT "Date From" FROM "MWTRN")").toString(), "2024-03-05");
  db->exec(R"(UPDATE "MWTRN" SET "Date From" = :d)", {{"d", QDateTime(QDate(2024, 3, 6), QTime(7, 8, 9))}});
  EXPECT_EQ(other->scalar(R"(SELECT "Date From" FROM "MWTRN")").toString(), "2024-03-06 07:08:09");

  // One name used twice in a statement takes the one value.
  EXPECT_EQ(db->rows(R"(SELECT :v AS a, :v AS b)", {{"v", "same"}}).value(0).value("b").toString(), "same");

  try {
    db->exec(R"(UPDATE "MWTRN" SET "No Such Column" = 1)", {}, "MWTRN");
    FAIL();
  } catch (const DbError& e) {
    EXPECT_TRUE(e.message().contains("MWTRN"));
    EXPECT_FALSE(e.isLock());
  }
  // A prepared statement serves many rows.
  QSqlQuery q = db->prepare(R"(INSERT INTO "MWPAT" ("Chart Number", "Last Name") VALUES (:c, :n))");
  for (int i = 0; i < 3; ++i) db->run(q, {{"c", QString::number(i)}, {"n", "N"}}, "MWPAT");
  EXPECT_EQ(db->scalar(R"(SELECT COUNT(*) FROM "MWPAT" WHERE "Last Name" = :n)", {{"n", "N"}}).toInt(), 3);
  EXPECT_TRUE(db->scalar(R"(SELECT "Last Name" FROM "MWPAT" WHERE 0)").isNull());
}

// Every name in our SQL is double-quoted; a misspelt one must fail loudly
// rather than be read as a text literal that matches nothing.
TEST(Database, MisspeltQuotedColumnIsAnErrorNotALiteral) {
  for (const bool practice : {true, false}) {
    auto db = practice ? Database::openPractice(makePracticeFile("practice"))
                       : Database::openFolder(TestEnv::makeDir("own"));
    if (!practice) db->exec(R"(CREATE TABLE "T" ("A" TEXT))");
    const QString table = practice ? "MWPAT" : "T";
    EXPECT_THROW(db->rows(QStringLiteral(R"(SELECT * FROM "%1" WHERE "No Such Column" = 'x')").arg(table)), DbError)
        << table.toStdString();
  }
}

TEST(RecordLocks, ARowHeldByAnotherDesktopIsTheLockErrorNamingItsHolder) {
  const QString folder = TestEnv::makeDir("practice/Sablecrest");
  auto here = Database::openFolder(folder);
  auto there = Database::openFolder(folder);  // another desktop's connection to the same folder
  RecordLocks mine(*here);
  RecordLocks theirs(*there);
  EXPECT_TRUE(here->tableExists("RecordLocks"));

  {
    RecordLock held(mine, "MWCLA", "42");
    const std::optional<RecordLockHolder> holder = theirs.holder("MWCLA", "42");
    ASSERT_TRUE(holder.has_value());
    EXPECT_EQ(holder->host, QSysInfo::machineHostName());
    EXPECT_EQ(holder->process, QCoreApplication::applicationPid());
    // This process holds it already: taking it again takes nothing.
    EXPECT_FALSE(mine.acquire("MWCLA", "42"));
    // Other rows and tables are free.
    RecordLock other(mine, "MWCLA", "43");
    RecordLock patient(mine, "MWPAT", "42");
  }
  // Released with the scope.
  EXPECT_FALSE(theirs.holder("MWCLA", "42").has_value());
  EXPECT_FALSE(theirs.holder("MWCLA", "43").has_value());

  // A lock of another desktop stays, whatever its age.
  there->insert("RecordLocks", {{"TableName", "MWCLA"}, {"RowKey", "42"}, {"Owner", "jane"}, {"Host", "DESK2"},
                                {"Process", 4711}, {"LockedAt", "2025-05-03 14:00:00"}});
  try {
    RecordLock held(mine, "MWCLA", "42");
    ADD_FAILURE() << "taken";
  } catch (const DbError& e) {
    EXPECT_TRUE(e.isLock());
    EXPECT_EQ(e.nativeCode(), kLockErrorCode);
    EXPECT_EQ(e.table(), "MWCLA");
    EXPECT_EQ(e.message(), "The MWCLA row 42 is locked by jane on DESK2 since 2025-05-03 14:00:00.");
  }
  mine.release("MWCLA", "42");  // not ours: it stays
  EXPECT_EQ(theirs.holder("MWCLA", "42")->host, "DESK2");
}

TEST(RecordLocks, ALockLeftByAnEndedProcessOfThisHostIsTakenOver) {
  auto db = Database::openFolder(TestEnv::makeDir("practice/Sablecrest"));
  RecordLocks locks(*db);
  QProcess gone;
  gone.start("sleep", {"0.1"});
  ASSERT_TRUE(gone.waitForStarted());
  const qint64 ended = gone.processId();
  ASSERT_TRUE(gone.waitForFinished());
  db->insert("RecordLocks", {{"TableName", "MWCLA"}, {"RowKey", "7"}, {"Owner", "jane"},
                             {"Host", QSysInfo::machineHostName()}, {"Process", ended}, {"LockedAt", "2025-05-03"}});
  EXPECT_TRUE(locks.acquire("MWCLA", "7"));
  EXPECT_EQ(locks.holder("MWCLA", "7")->process, QCoreApplication::applicationPid());
  locks.release("MWCLA", "7");
  EXPECT_FALSE(locks.holder("MWCLA", "7").has_value());
}
