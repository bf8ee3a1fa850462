#pragma once
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

// Native error code of the practice database for "record or table locked by
// another user"; a busy SQLite database maps to it.
constexpr int kLockErrorCode = 5035;

class DbError : public std::runtime_error {
 public:
  DbError(const QString& message, int nativeCode = 0, const QString& table = QString())
      : std::runtime_error(message.toStdString()), message_(message), nativeCode_(nativeCode), table_(table) {}
  QString message() const { return message_; }
  int nativeCode() const { return nativeCode_; }
  bool isLock() const { return nativeCode_ == kLockErrorCode; }
  QString table() const { return table_; }

 private:
  QString message_;
  int nativeCode_;
  QString table_;
};

// A missing column of an own table, added by ensureTable: the ALTER type text
// and the value that fills existing rows.
struct ColumnUpgrade {
  QString column;
  QString type;          // e.g. "INTEGER", "TEXT"
  QVariant fillValue;    // bound, never pasted
};

class NativeStatement;

// One connection: the practice database (an SQLite file that the program never
// creates) or the own-table database of a folder. Statements take :named
// parameters only; table and column names are written quoted in the SQL text.
class Database {
 public:
  // Opens the practice database at dataPath ("<data folder>/MWDDF.ADD"). A
  // missing file is a DbError naming the path.
  static std::unique_ptr<Database> openPractice(const QString& dataPath);
  // Opens, creating when missing, the single SQLite file that holds the own
  // tables of a folder ("<folder>/<fileName>").
  static std::unique_ptr<Database> openFolder(const QString& folder, const QString& fileName = QStringLiteral("Sablecrest.db"));
  // Opens an existing SQLite file that is only read (a file that came from
  // outside): nothing is ever written to it. A missing file is a DbError.
  static std::unique_ptr<Database> openReadOnly(const QString& file);
  static QString folderDatabaseFile(const QString& folder, const QString& fileName = QStringLiteral("Sablecrest.db"));

  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  QString path() const;
  QSqlDatabase& connection();

  // How long a statement waits for another process's write lock before it
  // fails with the lock error (milliseconds).
  void setBusyTimeout(int ms);

  // Prepares and runs a statement; a failure throws DbError (the lock error
  // when the database is busy), naming the table when one is given.
  QSqlQuery exec(const QString& sql, const QVariantMap& params = {}, const QString& table = QString());
  // A prepared statement for reuse across many rows; run it with run().
  QSqlQuery prepare(const QString& sql);
  void run(QSqlQuery& query, const QVariantMap& params = {}, const QString& table = QString());
  // A statement prepared once for the life of the connection and run again
  // with NativeStatement::run: for a lookup a build repeats for every claim
  // or billing group. The caller finishes each run before the next.
  NativeStatement& cached(const QString& sql, const QString& table = QString());
  QVariant scalar(const QString& sql, const QVariantMap& params = {});
  QList<QVariantMap> rows(const QString& sql, const QVariantMap& params = {});
  // Inserts one row (column names quoted, values bound) and returns the new
  // row's auto-increment key (e.g. MWTRN "Entry Number").
  qint64 insert(const QString& table, const QVariantMap& values);

  void begin();      // a write transaction (takes the write lock at once)
  void commit();
  // Commits once beforeCommitPoint has returned true, called after the
  // transaction's pages are on disk and before the commit is recorded: work
  // the commit depends on (a file its rows name) is finished meanwhile and
  // awaited only there. False fails the commit, which then rolls back.
  void commit(const std::function<bool()>& beforeCommitPoint);
  void rollback();
  bool inTransaction() const;

  bool tableExists(const QString& table);
  // Whether the engine orders the table's texts by their UTF-8 bytes (then
  // by length) in every comparison: the database keeps texts as UTF-8 and the
  // table declares no order of its own for any column. False for a table
  // that is not there.
  bool ordersTextsByBytes(const QString& table);
  QStringList columns(const QString& table);
  // Own tables: runs createScript when the table is missing, then adds every
  // missing column of upgrades and fills it with its value.
  void ensureTable(const QString& table, const QString& createScript, const QList<ColumnUpgrade>& upgrades = {});

  static QString quoted(const QString& name);  // "Chart Number" -> "\"Chart Number\""

  // A consistent copy of the database file at databaseFile into target, taken
  // through the database itself (as of one moment, whatever other connections
  // are doing), never by copying the file while it may be mid-write. Throws
  // DbError naming the file when it cannot be read or the copy written.
  static void snapshot(const QString& databaseFile, const QString& target);
  // Whether path is an SQLite database file (by its header).
  static bool isDatabaseFile(const QString& path);

 private:
  Database();
  struct Impl;
  std::unique_ptr<Impl> d;
};

// One INSERT run for many rows, bound by position straight to the database
// engine: for readers that write tens of thousands of rows in one
// transaction. Values are NULL, a whole number or text; text is bound with
// at most maxChars characters (0: whole). Failures throw DbError (the lock
// error when the database is busy), naming the table.
class BulkInsert {
 public:
  BulkInsert(Database& db, const QString& sql, const QString& table);
  ~BulkInsert();
  BulkInsert(const BulkInsert&) = delete;
  BulkInsert& operator=(const BulkInsert&) = delete;

  // Positions count from 0.
  void bindNull(int position);
  void bindInt(int position, qint64 value);
  void bindText(int position, const QString& text, int maxChars = 0);
  // Text already in UTF-8 (or plain ASCII), bound as the same text.
  void bindUtf8(int position, QByteArrayView text);
  // Runs the statement with the values bound; the next row binds every
  // position again.
  void step();

 private:
  Database& db_;
  QString table_;
  void* stmt_ = nullptr;  // sqlite3_stmt*
  // Each position's text in UTF-8, kept until the row is stepped: the engine
  // reads it there instead of copying and converting every value it is given.
  std::vector<QByteArray> texts_;
  QByteArray& textBuffer(int position);
};

// A SELECT read straight over the database engine: for readers that walk
// tens of thousands of rows and keep a few of their values (the claim
// builders). Prepared once and run many times; values are bound by :name
// from a map as Database::run binds them (a name the statement does not hold
// is passed over), and read column by column without a value object for
// each field. A busy database is the lock error; any other failure a DbError
// with the statement.
class NativeQuery {
 public:
  NativeQuery(Database& db, const QString& sql);  // throws DbError
  ~NativeQuery();
  NativeQuery(const NativeQuery&) = delete;
  NativeQuery& operator=(const NativeQuery&) = delete;

  // Runs the statement afresh with these values; the first row (if any) is
  // read here, so a lock or an error shows now.
  void exec(const QVariantMap& params = {});
  // Moves onto the next row; false after the last.
  bool next();
  // Ends the run: the statement holds no lock any more.
  void finish();

  // Column names as the Qt driver gives them (quotes removed).
  QStringList columnNames() const;
  // The current row's column i.
  enum class Kind { Null, Integer, Real, Text, Blob };
  Kind kind(int column) const;
  qint64 integer(int column) const;
  double real(int column) const;
  // Text as stored (UTF-8) or a blob's bytes; valid until the row moves.
  QByteArrayView bytes(int column) const;
  // The kind of column i and its value in one look (the fields of other
  // kinds are left as they are): what copies many columns a row calls.
  Kind read(int column, qint64& integer, double& real, QByteArrayView& bytes) const;
  // The value as the Qt driver hands it out: NULL as a null text, whole
  // numbers as qlonglong, reals as double, text as QString, blobs as
  // QByteArray.
  QVariant value(int column) const;

 private:
  Database& db_;
  QString sql_;
  void* stmt_ = nullptr;  // sqlite3_stmt*
  bool onRow_ = false;    // the statement stands on a row
  bool firstPending_ = false;  // exec read the first row; next() hands it out
};

// A statement prepared once and run straight on the database engine, with
// :named parameters bound as Database::exec binds them: for units of work
// that run the same statement tens of thousands of times. Values come back
// as whole numbers, text or NULL (and floating point only where a column
// holds one). Failures throw DbError (the lock error when the database is
// busy), naming the table.
class NativeStatement {
 public:
  NativeStatement(Database& db, const QString& sql, const QString& table = QString());
  ~NativeStatement();
  NativeStatement(const NativeStatement&) = delete;
  NativeStatement& operator=(const NativeStatement&) = delete;

  // Binds the parameters (every one of the statement, a missing one NULL) and
  // runs it to its first row. True when there is a row.
  bool run(const QVariantMap& params = {});
  // The next row; false after the last.
  bool next();
  bool hasRow() const { return row_; }  // standing on a row
  QVariant value(int column) const;
  int columnCount() const;
  QString columnName(int column) const;
  // The key of the row the last INSERT added.
  qint64 lastInsertId() const;
  // The rows the last INSERT, UPDATE or DELETE of the connection changed.
  int changes() const;
  // Ends the run (a statement left on a row holds its read lock).
  void finish();

 private:
  Database& db_;
  QString table_;
  void* stmt_ = nullptr;  // sqlite3_stmt*
  bool row_ = false;
  QHash<QString, int> positions_;  // parameter name (without ':') -> position
  QList<QString> texts_;           // the bound texts, alive while the run uses them
};

// Rolls back unless committed: work that must not half-happen.
class Transaction {
 public:
  explicit Transaction(Database& db) : db_(db) { db_.begin(); }
  ~Transaction() { if (!done_) { try { db_.rollback(); } catch (...) {} } }
  void commit() { db_.commit(); done_ = true; }
  void commit(const std::function<bool()>& beforeCommitPoint) { db_.commit(beforeCommitPoint); done_ = true; }
 private:
  Database& db_;
  bool done_ = false;
};

// Record locks: a row of a shared table held by one desktop for as long as a
// unit of work on it runs. The locks are rows of the lock table (RecordLocks)
// in the own-table database of a folder that every desktop sharing the data
// sees: for practice rows the practice folder's own database
// (PracticeProductDirectory), never the practice database itself, which
// belongs to the practice-management program. A lock names its table and key,
// its owner (user, host, process) and the time it was taken. A lock left by a
// process of this host that has ended is stale and is taken over.
//
//   RecordLocks locks(*ownTables);
//   {
//     RecordLock held(locks, "MWCLA", QString::number(claim));  // DbError 5035 when another holds it
//     Transaction unit(practice);
//     ...
//     unit.commit();
//   }  // released with the unit
struct RecordLockHolder {
  QString owner;     // the user's login name
  QString host;
  qint64 process = 0;
  QString lockedAt;  // 'YYYY-MM-DD HH:MM:SS'
};

class RecordLocks {
 public:
  static constexpr const char* kTable = "RecordLocks";
  static QString mkRecordLocks();

  // Creates the lock table in lockDb when it is missing.
  explicit RecordLocks(Database& lockDb);

  // Takes the lock of one row for this process. Throws DbError with
  // kLockErrorCode, naming the row and its holder, when another process holds
  // it. False when this process holds it already (nothing was taken, so the
  // caller must not release it).
  bool acquire(const QString& table, const QString& key);
  // Gives up this process's lock of the row; another's lock stays.
  void release(const QString& table, const QString& key);
  // Who holds the row, stale locks included; none when it is free.
  std::optional<RecordLockHolder> holder(const QString& table, const QString& key);

  // This process as a lock's owner.
  static RecordLockHolder thisProcess();

 private:
  bool isStale(const RecordLockHolder& h) const;
  Database& db_;
};

// Holds one record lock for as long as it lives.
class RecordLock {
 public:
  RecordLock(RecordLocks& locks, const QString& table, const QString& key);
  ~RecordLock();
  RecordLock(const RecordLock&) = delete;
  RecordLock& operator=(const RecordLock&) = delete;

 private:
  RecordLocks& locks_;
  QString table_;
  QString key_;
  bool taken_ = false;
};
