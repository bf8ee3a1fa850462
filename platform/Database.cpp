#include "platform/Database.h"

#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QSysInfo>
#include <QTime>
#include <QUrl>
#include <cerrno>
#include <map>
#include <mutex>
#include <set>
#include <utility>

#include "platform/Clock.h"

namespace {

constexpr int kDefaultBusyTimeoutMs = 2000;
// Primary SQLite result codes for "another connection holds the lock".
constexpr int kSqliteBusy = 5;
constexpr int kSqliteLocked = 6;

QString nextConnectionName() {
  static QAtomicInteger<quint64> counter;
  return QStringLiteral("sablecrest-db-%1").arg(counter.fetchAndAddRelaxed(1) + 1);
}

// The SQLite driver reports the (possibly extended) result code as text; the
// low byte is the primary code.
int primaryCode(const QSqlError& error) {
  bool ok = false;
  const int code = error.nativeErrorCode().toInt(&ok);
  return ok ? (code & 0xff) : 0;
}

bool isBusy(const QSqlError& error) {
  const int code = primaryCode(error);
  return code == kSqliteBusy || code == kSqliteLocked;
}

QString lockMessage(const QString& table, const QString& path) {
  if (!table.isEmpty()) return QStringLiteral("The table %1 is locked by another user.").arg(table);
  return QStringLiteral("The database %1 is locked by another user.").arg(QFileInfo(path).fileName());
}

[[noreturn]] void throwFor(const QSqlError& error, const QString& sql, const QString& table, const QString& path) {
  if (isBusy(error)) throw DbError(lockMessage(table, path), kLockErrorCode, table);
  QString text = error.text().trimmed();
  if (text.isEmpty()) text = QStringLiteral("Unknown database error");
  QString message = table.isEmpty() ? text : QStringLiteral("Table %1: %2").arg(table, text);
  const QString statement = sql.simplified();
  if (!statement.isEmpty()) message += QStringLiteral(" [%1]").arg(statement.left(200));
  throw DbError(message, primaryCode(error), table);
}

// Dates and times are stored as ISO text without the 'T' and milliseconds, so
// that what the program writes compares with what the practice data holds.
QVariant storable(const QVariant& value) {
  if (value.isNull()) return value;
  switch (value.typeId()) {
    case QMetaType::QDate:
      return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime:
      return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::QTime:
      return value.toTime().toString(QStringLiteral("HH:mm:ss"));
    default:
      return value;
  }
}

QString placeholder(const QString& key) { return key.startsWith(':') ? key : QLatin1Char(':') + key; }

// Splits a create script into statements at ';' outside quotes and comments.
QStringList splitStatements(const QString& script) {
  QStringList out;
  QString current;
  QChar quote;
  bool lineComment = false;
  for (qsizetype i = 0; i < script.size(); ++i) {
    const QChar c = script.at(i);
    if (lineComment) {
      if (c == '\n') lineComment = false;
      current += c;
      continue;
    }
    if (!quote.isNull()) {
      if (c == quote) quote = QChar();
      current += c;
      continue;
    }
    if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == '-' && i + 1 < script.size() && script.at(i + 1) == '-') {
      lineComment = true;
    } else if (c == ';') {
      if (!current.trimmed().isEmpty()) out << current.trimmed();
      current.clear();
      continue;
    }
    current += c;
  }
  if (!current.trimmed().isEmpty()) out << current.trimmed();
  return out;
}

// Column types of an upgrade come from our own code; refuse anything that is
// not a plain type so a typo cannot turn into a second statement.
void checkColumnType(const QString& type) {
  for (const QChar c : type)
    if (!(c.isLetterOrNumber() || c == ' ' || c == '(' || c == ')' || c == ',' || c == '_'))
      throw DbError(QStringLiteral("Invalid column type: %1").arg(type));
}

}  // namespace

struct Database::Impl {
  QString connectionName;
  QString path;
  QSqlDatabase db;
  bool inTransaction = false;
  QHash<QString, std::shared_ptr<NativeStatement>> cached;  // by SQL text and table
};

Database::Database() : d(std::make_unique<Impl>()) {}

Database::~Database() {
  if (!d) return;
  const QString name = d->connectionName;
  d->cached.clear();  // finalized before the connection closes
  if (d->db.isOpen()) {
    if (d->inTransaction) QSqlQuery(QStringLiteral("ROLLBACK"), d->db);
    d->db.close();
  }
  d->db = QSqlDatabase();
  if (!name.isEmpty()) QSqlDatabase::removeDatabase(name);
}

namespace {

// SQLite's compatibility default reads a double-quoted name that matches no
// column as a text literal, so a misspelt column would silently match nothing.
// Every name in our SQL is double-quoted, so that default is turned off.
void refuseDoubleQuotedLiterals(QSqlDatabase& conn) {
  const QVariant handle = conn.driver()->handle();
  if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) return;
  auto* raw = *static_cast<sqlite3* const*>(handle.data());
  if (!raw) return;
  sqlite3_db_config(raw, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
  sqlite3_db_config(raw, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
}

void openConnection(QSqlDatabase& conn, const QString& path, const QString& databaseName, const QString& options) {
  conn.setDatabaseName(databaseName);
  conn.setConnectOptions(options);
  if (!conn.open())
    throw DbError(QStringLiteral("The database %1 could not be opened: %2").arg(path, conn.lastError().text().trimmed()),
                  primaryCode(conn.lastError()));
  refuseDoubleQuotedLiterals(conn);
}

}  // namespace

std::unique_ptr<Database> Database::openPractice(const QString& dataPath) {
  const QFileInfo info(dataPath);
  if (!info.exists() || !info.isFile())
    throw DbError(QStringLiteral("The practice database %1 does not exist.").arg(dataPath));
  std::unique_ptr<Database> db(new Database());
  db->d->connectionName = nextConnectionName();
  db->d->path = info.absoluteFilePath();
  db->d->db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), db->d->connectionName);
  // The practice database belongs to the practice-management program: open it
  // read-write through a URI with mode=rw, so that a file removed between the
  // check above and the open is reported, never silently re-created empty.
  QUrl uri = QUrl::fromLocalFile(db->d->path);
  uri.setQuery(QStringLiteral("mode=rw"));
  const QString options = QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(kDefaultBusyTimeoutMs);
  openConnection(db->d->db, db->d->path, uri.toString(QUrl::FullyEncoded), options);
  db->setBusyTimeout(kDefaultBusyTimeoutMs);
  return db;
}

std::unique_ptr<Database> Database::openReadOnly(const QString& file) {
  const QFileInfo info(file);
  if (!info.exists() || !info.isFile()) throw DbError(QStringLiteral("The database %1 does not exist.").arg(file));
  std::unique_ptr<Database> db(new Database());
  db->d->connectionName = nextConnectionName();
  db->d->path = info.absoluteFilePath();
  db->d->db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), db->d->connectionName);
  QUrl uri = QUrl::fromLocalFile(db->d->path);
  uri.setQuery(QStringLiteral("mode=ro"));
  openConnection(db->d->db, db->d->path, uri.toString(QUrl::FullyEncoded),
                 QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_OPEN_READONLY"));
  return db;
}

QString Database::folderDatabaseFile(const QString& folder, const QString& fileName) {
  return QDir(folder).filePath(fileName);
}

namespace {

// Own-table databases that commit often keep their journal from one commit to
// the next (journal_mode PERSIST). SQLite opens the journal afresh for every
// write transaction with the flag that creates it, and then syncs the folder
// at the journal's first sync in case it was just created: a folder sync per
// commit for a directory entry that has not changed. This file system layer
// opens a journal that exists already without that flag once its entry is
// known durable, the folder having been synced after it was first seen in
// this process; a journal that has to be created is created and synced as
// SQLite always does. Two more differences, on the database file itself: on
// a local file system that appends safely its journal takes one sync per
// commit instead of two, and a commit can be told to wait for other work at
// its commit point (Database::commit). Nothing else differs from the
// system's own layer.
constexpr const char* kFolderVfsName = "sablecrest-folder";
sqlite3_vfs g_folderVfs;
sqlite3_vfs* g_systemVfs = nullptr;
std::mutex g_durableMutex;
std::set<std::pair<dev_t, ino_t>> g_durableJournals;

bool regularFile(const char* path, struct stat* st) { return ::stat(path, st) == 0 && S_ISREG(st->st_mode); }

bool syncFolderOf(const char* path) {
  QByteArray folder(path);
  const qsizetype slash = folder.lastIndexOf('/');
  folder = slash > 0 ? folder.left(slash) : QByteArray(slash == 0 ? "/" : ".");
  const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  return synced;
}

// Whether the file system under path puts appended bytes on disk before the
// file's larger size (so a crash never shows a journal grown over bytes that
// were not written): ext4 in its ordered or journalled data modes, XFS and
// Btrfs. SQLite then makes a rollback journal durable with one sync in place
// of two. Anything else (a network share above all) is not known to, and
// keeps both. Decided once per device from the mount table.
bool appendsSafely(const char* path) {
  struct stat st {};
  if (::stat(path, &st) != 0) return false;
  static std::mutex mutex;
  static std::map<dev_t, bool> known;
  std::lock_guard<std::mutex> lock(mutex);
  const auto found = known.find(st.st_dev);
  if (found != known.end()) return found->second;
  bool safe = false;
  QFile table(QStringLiteral("/proc/self/mountinfo"));
  if (table.open(QIODevice::ReadOnly)) {
    const QByteArray device = QByteArray::number(major(st.st_dev)) + ':' + QByteArray::number(minor(st.st_dev));
    for (const QByteArray& line : table.readAll().split('\n')) {
      // id parent major:minor root mount options [optional...] - type source super-options
      const QList<QByteArray> fields = line.split(' ');
      const qsizetype dash = fields.indexOf("-");
      if (fields.size() < 3 || fields[2] != device || dash < 0 || dash + 1 >= fields.size()) continue;
      const QByteArray& type = fields[dash + 1];
      const QByteArray options = dash + 3 < fields.size() ? fields[dash + 3] : QByteArray();
      safe = (type == "ext4" && !options.split(',').contains("data=writeback")) || type == "xfs" || type == "btrfs";
      break;
    }
  }
  known.emplace(st.st_dev, safe);
  return safe;
}

// What runs once a commit's pages are on disk and before the commit is
// recorded (the journal let go), set by Database::commit for its COMMIT on
// this thread; false fails the commit, which then rolls back.
thread_local const std::function<bool()>* t_beforeCommitPoint = nullptr;

// A database file's own methods with two answers changed: the device's
// property above, and the sync that precedes the commit point, which also
// waits for what the commit was told to wait for. The system's layer has
// more than one table of methods; each gets its twins.
struct OwnMethods {
  const sqlite3_io_methods* system = nullptr;
  bool safeAppend = false;
  sqlite3_io_methods own {};
};
std::mutex g_methodsMutex;
OwnMethods g_ownMethods[8];

const OwnMethods* ownMethodsOf(sqlite3_file* file) {
  for (const OwnMethods& m : g_ownMethods)
    if (file->pMethods == &m.own) return &m;
  return nullptr;
}

int ownDeviceCharacteristics(sqlite3_file* file) {
  const OwnMethods* m = ownMethodsOf(file);
  const int system = m && m->system->xDeviceCharacteristics ? m->system->xDeviceCharacteristics(file) : 0;
  return m && m->safeAppend ? system | SQLITE_IOCAP_SAFE_APPEND : system;
}

int ownSync(sqlite3_file* file, int flags) {
  const OwnMethods* m = ownMethodsOf(file);
  const int rc = m->system->xSync(file, flags);
  if (rc != SQLITE_OK || !t_beforeCommitPoint) return rc;
  const std::function<bool()>* ready = t_beforeCommitPoint;
  t_beforeCommitPoint = nullptr;
  return (*ready)() ? SQLITE_OK : SQLITE_IOERR_FSYNC;
}

void useOwnMethods(sqlite3_file* file, bool safeAppend) {
  std::lock_guard<std::mutex> lock(g_methodsMutex);
  for (OwnMethods& m : g_ownMethods) {
    if (m.system == file->pMethods && m.safeAppend == safeAppend) {
      file->pMethods = &m.own;
      return;
    }
    if (!m.system) {
      m.system = file->pMethods;
      m.safeAppend = safeAppend;
      m.own = *file->pMethods;
      m.own.xDeviceCharacteristics = ownDeviceCharacteristics;
      m.own.xSync = ownSync;
      file->pMethods = &m.own;
      return;
    }
  }
  // More tables than the system layer has ever had: the system's own methods
  // stay, and a commit waits for its barrier after the COMMIT instead.
}

int openKeepingJournal(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags);

int openFolderFile(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
  const int rc = openKeepingJournal(vfs, name, file, flags, outFlags);
  if (rc == SQLITE_OK && name && (flags & SQLITE_OPEN_MAIN_DB) && file->pMethods && file->pMethods->xSync)
    useOwnMethods(file, appendsSafely(name));
  return rc;
}

int openKeepingJournal(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
  const bool journal = name && (flags & SQLITE_OPEN_MAIN_JOURNAL) && (flags & SQLITE_OPEN_CREATE);
  struct stat before {};
  if (journal && regularFile(name, &before)) {
    const std::pair<dev_t, ino_t> id(before.st_dev, before.st_ino);
    bool known;
    {
      std::lock_guard<std::mutex> lock(g_durableMutex);
      known = g_durableJournals.count(id) > 0;
    }
    if (known || syncFolderOf(name)) {
      if (g_systemVfs->xOpen(g_systemVfs, name, file, flags & ~SQLITE_OPEN_CREATE, outFlags) == SQLITE_OK) {
        struct stat after {};
        if (regularFile(name, &after) && after.st_dev == before.st_dev && after.st_ino == before.st_ino) {
          std::lock_guard<std::mutex> lock(g_durableMutex);
          g_durableJournals.insert(id);
          return SQLITE_OK;
        }
        // Replaced between the look and the opening: opened as SQLite would.
        if (file->pMethods) file->pMethods->xClose(file);
        file->pMethods = nullptr;
      }
    }
  }
  return g_systemVfs->xOpen(g_systemVfs, name, file, flags, outFlags);
}

// The URI that opens path through the folder layer.
QString folderUri(const QString& path) {
  static std::once_flag registered;
  std::call_once(registered, [] {
    g_systemVfs = sqlite3_vfs_find(nullptr);
    if (!g_systemVfs) return;
    g_folderVfs = *g_systemVfs;
    g_folderVfs.pNext = nullptr;
    g_folderVfs.zName = kFolderVfsName;
    g_folderVfs.xOpen = openFolderFile;
    if (sqlite3_vfs_register(&g_folderVfs, 0) != SQLITE_OK) g_systemVfs = nullptr;
  });
  QUrl uri = QUrl::fromLocalFile(path);
  if (g_systemVfs) uri.setQuery(QStringLiteral("vfs=") + QLatin1String(kFolderVfsName));
  return uri.toString(QUrl::FullyEncoded);
}

}  // namespace

std::unique_ptr<Database> Database::openFolder(const QString& folder, const QString& fileName) {
  if (!QDir().mkpath(folder))
    throw DbError(QStringLiteral("The folder %1 could not be created.").arg(folder));
  const QString path = folderDatabaseFile(folder, fileName);
  std::unique_ptr<Database> db(new Database());
  db->d->connectionName = nextConnectionName();
  db->d->path = QFileInfo(path).absoluteFilePath();
  db->d->db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), db->d->connectionName);
  // Own tables may sit in a folder shared across desktops over the network,
  // where a write-ahead log is not reliable, so the default rollback journal
  // is kept here too.
  const QString options = QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(kDefaultBusyTimeoutMs);
  openConnection(db->d->db, db->d->path, folderUri(db->d->path), options);
  db->setBusyTimeout(kDefaultBusyTimeoutMs);
  return db;
}

QString Database::path() const { return d->path; }

QSqlDatabase& Database::connection() { return d->db; }

void Database::setBusyTimeout(int ms) {
  if (ms < 0) ms = 0;
  // A pragma takes no bound parameters; the value is an integer of our own.
  QSqlQuery q(d->db);
  if (!q.exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(ms))) throwFor(q.lastError(), q.lastQuery(), {}, d->path);
}

QSqlQuery Database::exec(const QString& sql, const QVariantMap& params, const QString& table) {
  QSqlQuery q = prepare(sql);
  run(q, params, table);
  return q;
}

QSqlQuery Database::prepare(const QString& sql) {
  QSqlQuery q(d->db);
  if (!q.prepare(sql)) throwFor(q.lastError(), sql, {}, d->path);
  return q;
}

void Database::run(QSqlQuery& query, const QVariantMap& params, const QString& table) {
  for (auto it = params.cbegin(); it != params.cend(); ++it) query.bindValue(placeholder(it.key()), storable(it.value()));
  if (!query.exec()) throwFor(query.lastError(), query.lastQuery(), table, d->path);
}

QVariant Database::scalar(const QString& sql, const QVariantMap& params) {
  QSqlQuery q = exec(sql, params);
  QVariant value;
  if (q.next()) value = q.value(0);
  q.finish();
  return value;
}

QList<QVariantMap> Database::rows(const QString& sql, const QVariantMap& params) {
  QSqlQuery q = exec(sql, params);
  QList<QVariantMap> out;
  while (q.next()) {
    const QSqlRecord rec = q.record();
    QVariantMap row;
    for (int i = 0; i < rec.count(); ++i) row.insert(rec.fieldName(i), rec.value(i));
    out << row;
  }
  q.finish();
  return out;
}

qint64 Database::insert(const QString& table, const QVariantMap& values) {
  QString sql = QStringLiteral("INSERT INTO %1").arg(quoted(table));
  QVariantMap params;
  if (values.isEmpty()) {
    sql += QStringLiteral(" DEFAULT VALUES");
  } else {
    QStringList cols, marks;
    int i = 0;
    for (auto it = values.cbegin(); it != values.cend(); ++it, ++i) {
      const QString name = QStringLiteral("p%1").arg(i);
      cols << quoted(it.key());
      marks << QLatin1Char(':') + name;
      params.insert(name, it.value());
    }
    sql += QStringLiteral(" (%1) VALUES (%2)").arg(cols.join(','), marks.join(','));
  }
  QSqlQuery q = exec(sql, params, table);
  const QVariant id = q.lastInsertId();
  q.finish();
  return id.isValid() ? id.toLongLong() : 0;
}

void Database::begin() {
  if (d->inTransaction) throw DbError(QStringLiteral("A transaction is already open on %1.").arg(d->path));
  // IMMEDIATE takes the write lock now, so a busy database is reported before
  // any of the unit's work is done rather than halfway through it.
  QSqlQuery q(d->db);
  if (!q.exec(QStringLiteral("BEGIN IMMEDIATE"))) throwFor(q.lastError(), q.lastQuery(), {}, d->path);
  d->inTransaction = true;
}

void Database::commit() {
  if (!d->inTransaction) throw DbError(QStringLiteral("No transaction is open on %1.").arg(d->path));
  QSqlQuery q(d->db);
  if (!q.exec(QStringLiteral("COMMIT"))) throwFor(q.lastError(), q.lastQuery(), {}, d->path);
  d->inTransaction = false;
}

void Database::commit(const std::function<bool()>& beforeCommitPoint) {
  if (!d->inTransaction) throw DbError(QStringLiteral("No transaction is open on %1.").arg(d->path));
  const QString failed = QStringLiteral("What the commit to %1 depends on could not be written to disk.").arg(d->path);
  bool waited = false, ready = false;
  const std::function<bool()> wait = [&] {
    waited = true;
    ready = beforeCommitPoint();
    return ready;
  };
  QSqlQuery q(d->db);
  t_beforeCommitPoint = &wait;
  const bool committed = q.exec(QStringLiteral("COMMIT"));
  t_beforeCommitPoint = nullptr;
  if (!committed) {
    // The transaction stays open for rollback(), as after any failed commit.
    if (waited && !ready) throw DbError(failed);
    throwFor(q.lastError(), q.lastQuery(), {}, d->path);
  }
  d->inTransaction = false;
  // A commit that wrote no page, or a file outside the folder layer, synced
  // nothing to wait at: the wait comes after, and a failure there is named.
  if (!waited && !wait()) throw DbError(failed);
}

void Database::rollback() {
  if (!d->inTransaction) return;
  d->inTransaction = false;
  QSqlQuery q(d->db);
  if (!q.exec(QStringLiteral("ROLLBACK"))) throwFor(q.lastError(), q.lastQuery(), {}, d->path);
}

bool Database::inTransaction() const { return d->inTransaction; }

bool Database::tableExists(const QString& table) {
  return d->db.tables(QSql::Tables).contains(table, Qt::CaseInsensitive);
}

QStringList Database::columns(const QString& table) {
  quoted(table);  // refuses a name the statement could not hold
  const QSqlRecord rec = d->db.record(table);
  QStringList out;
  for (int i = 0; i < rec.count(); ++i) out << rec.fieldName(i);
  return out;
}

void Database::ensureTable(const QString& table, const QString& createScript, const QList<ColumnUpgrade>& upgrades) {
  quoted(table);
  const bool ownTransaction = !d->inTransaction;
  // Creation and upgrade happen together or not at all: a table never shows
  // a new column that was left unfilled.
  if (ownTransaction) begin();
  try {
    if (!tableExists(table)) {
      for (const QString& statement : splitStatements(createScript)) exec(statement, {}, table);
      if (!tableExists(table))
        throw DbError(QStringLiteral("The create script did not create the table %1.").arg(table), 0, table);
    }
    QStringList present = columns(table);
    for (const ColumnUpgrade& up : upgrades) {
      if (present.contains(up.column, Qt::CaseInsensitive)) continue;
      checkColumnType(up.type);
      exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(quoted(table), quoted(up.column), up.type), {}, table);
      if (!up.fillValue.isNull())
        exec(QStringLiteral("UPDATE %1 SET %2 = :fill").arg(quoted(table), quoted(up.column)), {{"fill", up.fillValue}},
             table);
      present << up.column;
    }
    if (ownTransaction) commit();
  } catch (...) {
    if (ownTransaction) {
      try {
        rollback();
      } catch (...) {
      }
    }
    throw;
  }
}

QString Database::quoted(const QString& name) {
  if (name.isEmpty()) throw DbError(QStringLiteral("An empty table or column name was given."));
  if (name.contains('"')) throw DbError(QStringLiteral("Invalid table or column name: %1").arg(name));
  return QLatin1Char('"') + name + QLatin1Char('"');
}

namespace {
sqlite3* nativeHandle(QSqlDatabase& conn) {
  const QVariant handle = conn.driver()->handle();
  if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) return nullptr;
  return *static_cast<sqlite3* const*>(handle.data());
}

[[noreturn]] void throwNative(sqlite3* db, int rc, const QString& table) {
  const int primary = rc & 0xff;
  if (primary == kSqliteBusy || primary == kSqliteLocked)
    throw DbError(QStringLiteral("The table %1 is locked by another user.").arg(table), kLockErrorCode, table);
  throw DbError(QStringLiteral("Table %1: %2").arg(table, QString::fromUtf8(sqlite3_errmsg(db))), primary, table);
}
}  // namespace

BulkInsert::BulkInsert(Database& db, const QString& sql, const QString& table) : db_(db), table_(table) {
  sqlite3* raw = nativeHandle(db.connection());
  if (!raw) throw DbError(QStringLiteral("Table %1: the database gives no native connection.").arg(table), 0, table);
  const QByteArray text = sql.toUtf8();
  sqlite3_stmt* stmt = nullptr;
  const int rc = sqlite3_prepare_v2(raw, text.constData(), int(text.size()), &stmt, nullptr);
  if (rc != SQLITE_OK) throwNative(raw, rc, table);
  stmt_ = stmt;
}

BulkInsert::~BulkInsert() {
  if (stmt_) sqlite3_finalize(static_cast<sqlite3_stmt*>(stmt_));
}

void BulkInsert::bindNull(int position) { sqlite3_bind_null(static_cast<sqlite3_stmt*>(stmt_), position + 1); }

void BulkInsert::bindInt(int position, qint64 value) {
  sqlite3_bind_int64(static_cast<sqlite3_stmt*>(stmt_), position + 1, value);
}

QByteArray& BulkInsert::textBuffer(int position) {
  if (size_t(position) >= texts_.size()) texts_.resize(size_t(position) + 1);
  return texts_[size_t(position)];
}

void BulkInsert::bindText(int position, const QString& text, int maxChars) {
  const qsizetype n = maxChars > 0 && text.size() > maxChars ? maxChars : text.size();
  if (n == 0) {
    sqlite3_bind_text(static_cast<sqlite3_stmt*>(stmt_), position + 1, "", 0, SQLITE_STATIC);  // '' and never NULL
    return;
  }
  const ushort* units = text.utf16();
  bool ascii = true;
  for (qsizetype i = 0; i < n && ascii; ++i) ascii = units[i] < 0x80;
  if (!ascii) {
    sqlite3_bind_text16(static_cast<sqlite3_stmt*>(stmt_), position + 1, units, int(n * 2), SQLITE_TRANSIENT);
    return;
  }
  QByteArray& buffer = textBuffer(position);
  buffer.resize(n);
  char* out = buffer.data();
  for (qsizetype i = 0; i < n; ++i) out[i] = char(units[i]);
  sqlite3_bind_text(static_cast<sqlite3_stmt*>(stmt_), position + 1, buffer.constData(), int(n), SQLITE_STATIC);
}

void BulkInsert::bindUtf8(int position, QByteArrayView text) {
  if (text.isEmpty()) {
    sqlite3_bind_text(static_cast<sqlite3_stmt*>(stmt_), position + 1, "", 0, SQLITE_STATIC);
    return;
  }
  QByteArray& buffer = textBuffer(position);
  buffer.resize(text.size());
  std::memcpy(buffer.data(), text.data(), size_t(text.size()));
  sqlite3_bind_text(static_cast<sqlite3_stmt*>(stmt_), position + 1, buffer.constData(), int(buffer.size()),
                    SQLITE_STATIC);
}

void BulkInsert::step() {
  auto* stmt = static_cast<sqlite3_stmt*>(stmt_);
  const int rc = sqlite3_step(stmt);
  sqlite3_reset(stmt);
  if (rc != SQLITE_DONE) throwNative(sqlite3_db_handle(stmt), rc, table_);
}

namespace {

[[noreturn]] void throwStatement(sqlite3* db, int rc, const QString& sql, const QString& path) {
  const int primary = rc & 0xff;
  if (primary == kSqliteBusy || primary == kSqliteLocked) throw DbError(lockMessage(QString(), path), kLockErrorCode);
  QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("Unknown database error");
  const QString statement = sql.simplified();
  if (!statement.isEmpty()) message += QStringLiteral(" [%1]").arg(statement.left(200));
  throw DbError(message, primary);
}

// Binds one value as the Qt driver binds it, after the conversions of
// Database::run (dates as ISO text).
int bindValue(sqlite3_stmt* stmt, int index, const QVariant& raw) {
  const QVariant value = storable(raw);
  if (value.isNull()) return sqlite3_bind_null(stmt, index);
  switch (value.userType()) {
    case QMetaType::QByteArray: {
      const QByteArray bytes = value.toByteArray();
      return sqlite3_bind_blob(stmt, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    }
    case QMetaType::Int:
    case QMetaType::Bool:
      return sqlite3_bind_int(stmt, index, value.toInt());
    case QMetaType::Double:
      return sqlite3_bind_double(stmt, index, value.toDouble());
    case QMetaType::UInt:
    case QMetaType::LongLong:
      return sqlite3_bind_int64(stmt, index, value.toLongLong());
    case QMetaType::QDateTime:
      return [&] {
        const QString text = value.toDateTime().toString(Qt::ISODateWithMs);
        return sqlite3_bind_text16(stmt, index, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT);
      }();
    case QMetaType::QTime:
      return [&] {
        const QString text = value.toTime().toString(u"hh:mm:ss.zzz");
        return sqlite3_bind_text16(stmt, index, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT);
      }();
    default: {
      const QString text = value.toString();
      return sqlite3_bind_text16(stmt, index, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT);
    }
  }
}

}  // namespace

NativeQuery::NativeQuery(Database& db, const QString& sql) : db_(db), sql_(sql) {
  sqlite3* raw = nativeHandle(db.connection());
  if (!raw) throw DbError(QStringLiteral("The database %1 gives no native connection.").arg(db.path()));
  const QByteArray text = sql.toUtf8();
  sqlite3_stmt* stmt = nullptr;
  const int rc = sqlite3_prepare_v2(raw, text.constData(), int(text.size()), &stmt, nullptr);
  if (rc != SQLITE_OK) {
    if (stmt) sqlite3_finalize(stmt);
    throwStatement(raw, rc, sql, db.path());
  }
  if (!stmt) throw DbError(QStringLiteral("The statement holds no SQL. [%1]").arg(sql.simplified().left(200)));
  stmt_ = stmt;
}

NativeQuery::~NativeQuery() {
  if (stmt_) sqlite3_finalize(static_cast<sqlite3_stmt*>(stmt_));
}

void NativeQuery::exec(const QVariantMap& params) {
  auto* stmt = static_cast<sqlite3_stmt*>(stmt_);
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  onRow_ = firstPending_ = false;
  for (auto it = params.cbegin(); it != params.cend(); ++it) {
    const QByteArray name = placeholder(it.key()).toUtf8();
    const int index = sqlite3_bind_parameter_index(stmt, name.constData());
    if (index == 0) continue;
    const int rc = bindValue(stmt, index, it.value());
    if (rc != SQLITE_OK) throwStatement(sqlite3_db_handle(stmt), rc, sql_, db_.path());
  }
  const int rc = sqlite3_step(stmt);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
    sqlite3_reset(stmt);
    throwStatement(sqlite3_db_handle(stmt), rc, sql_, db_.path());
  }
  onRow_ = rc == SQLITE_ROW;
  firstPending_ = true;
}

bool NativeQuery::next() {
  if (firstPending_) {
    firstPending_ = false;
    return onRow_;
  }
  if (!onRow_) return false;
  auto* stmt = static_cast<sqlite3_stmt*>(stmt_);
  const int rc = sqlite3_step(stmt);
  if (rc == SQLITE_ROW) return true;
  onRow_ = false;
  if (rc != SQLITE_DONE) {
    sqlite3_reset(stmt);
    throwStatement(sqlite3_db_handle(stmt), rc, sql_, db_.path());
  }
  return false;
}

void NativeQuery::finish() {
  sqlite3_reset(static_cast<sqlite3_stmt*>(stmt_));
  onRow_ = firstPending_ = false;
}

QStringList NativeQuery::columnNames() const {
  auto* stmt = static_cast<sqlite3_stmt*>(stmt_);
  QStringList names;
  const int n = sqlite3_column_count(stmt);
  for (int i = 0; i < n; ++i)
    names << QString::fromUtf8(sqlite3_column_name(stmt, i)).remove(QLatin1Char('"'));
  return names;
}

NativeQuery::Kind NativeQuery::kind(int column) const {
  switch (sqlite3_column_type(static_cast<sqlite3_stmt*>(stmt_), column)) {
    case SQLITE_INTEGER:
      return Kind::Integer;
    case SQLITE_FLOAT:
      return Kind::Real;
    case SQLITE_BLOB:
      return Kind::Blob;
    case SQLITE_NULL:
      return Kind::Null;
    default:
      return Kind::Text;
  }
}

NativeQuery::Kind NativeQuery::read(int column, qint64& integer, double& real, QByteArrayView& bytes) const {
  // The column's value is looked up once and read through the value calls:
  // each column call would look it up again. The value is read at once, on
  // the connection's own thread, before the statement moves on.
  sqlite3_value* value = sqlite3_column_value(static_cast<sqlite3_stmt*>(stmt_), column);
  switch (sqlite3_value_type(value)) {
    case SQLITE_NULL:
      return Kind::Null;
    case SQLITE_INTEGER:
      integer = sqlite3_value_int64(value);
      return Kind::Integer;
    case SQLITE_FLOAT:
      real = sqlite3_value_double(value);
      return Kind::Real;
    case SQLITE_BLOB: {
      const void* data = sqlite3_value_blob(value);
      bytes = QByteArrayView(static_cast<const char*>(data ? data : ""), sqlite3_value_bytes(value));
      return Kind::Blob;
    }
    default: {
      const unsigned char* text = sqlite3_value_text(value);
      bytes = QByteArrayView(text ? reinterpret_cast<const char*>(text) : "", sqlite3_value_bytes(value));
      return Kind::Text;
    }
  }
}

qint64 NativeQuery::integer(int column) const { return sqlite3_column_int64(static_cast<sqlite3_stmt*>(stmt_), column); }

double NativeQuery::real(int column) const { return sqlite3_column_double(static_cast<sqlite3_stmt*>(stmt_), column); }

QByteArrayView NativeQuery::bytes(int column) const {
  auto* stmt = static_cast<sqlite3_stmt*>(stmt_);
  const void* data = sqlite3_column_type(stmt, column) == SQLITE_BLOB ? sqlite3_column_blob(stmt, column)
                                                                      : static_cast<const void*>(sqlite3_column_text(stmt, column));
  const int size = sqlite3_column_bytes(stmt, column);
  return QByteArrayView(static_cast<const char*>(data ? data : ""), size);
}

QVariant NativeQuery::value(int column) const {
  switch (kind(column)) {
    case Kind::Null:
      return QVariant(QMetaType::fromType<QString>());
    case Kind::Integer:
      return QVariant(qlonglong(integer(column)));
    case Kind::Real:
      return QVariant(real(column));
    case Kind::Blob:
      return QVariant(bytes(column).toByteArray());
    case Kind::Text:
      break;
  }
  const QByteArrayView text = bytes(column);
  return QVariant(text.isEmpty() ? QString(QLatin1String("")) : QString::fromUtf8(text));
}

bool Database::isDatabaseFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return false;
  return f.read(16) == QByteArray("SQLite format 3", 16);
}

void Database::snapshot(const QString& databaseFile, const QString& target) {
  sqlite3* source = nullptr;
  sqlite3* copy = nullptr;
  auto fail = [&](const QString& what, sqlite3* on) {
    const QString reason = on ? QString::fromUtf8(sqlite3_errmsg(on)) : QStringLiteral("out of memory");
    if (source) sqlite3_close(source);
    if (copy) sqlite3_close(copy);
    throw DbError(what + QStringLiteral(": ") + reason, 0);
  };
  if (sqlite3_open_v2(QFile::encodeName(databaseFile).constData(), &source, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
    fail(QStringLiteral("The database %1 cannot be read").arg(databaseFile), source);
  sqlite3_busy_timeout(source, kDefaultBusyTimeoutMs);
  if (sqlite3_open_v2(QFile::encodeName(target).constData(), &copy, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                      nullptr) != SQLITE_OK)
    fail(QStringLiteral("The copy %1 cannot be written").arg(target), copy);
  sqlite3_backup* backup = sqlite3_backup_init(copy, "main", source, "main");
  if (!backup) fail(QStringLiteral("The database %1 cannot be copied").arg(databaseFile), copy);
  // All pages in one step: the copy is of one moment, under one read lock.
  int rc = SQLITE_OK;
  for (int attempt = 0; attempt < 20; ++attempt) {
    rc = sqlite3_backup_step(backup, -1);
    if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED) break;
    sqlite3_sleep(100);
  }
  sqlite3_backup_finish(backup);
  if (rc != SQLITE_DONE) {
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
      sqlite3_close(source);
      sqlite3_close(copy);
      throw DbError(QStringLiteral("The database %1 is in use by another user and cannot be copied now.").arg(databaseFile),
                    kLockErrorCode);
    }
    fail(QStringLiteral("The database %1 cannot be copied").arg(databaseFile), copy);
  }
  sqlite3_close(source);
  sqlite3_close(copy);
}

NativeStatement& Database::cached(const QString& sql, const QString& table) {
  const QString key = table + QChar(0x1f) + sql;
  auto it = d->cached.find(key);
  if (it == d->cached.end()) it = d->cached.insert(key, std::make_shared<NativeStatement>(*this, sql, table));
  return *it.value();
}

NativeStatement::NativeStatement(Database& db, const QString& sql, const QString& table) : db_(db), table_(table) {
  sqlite3* raw = nativeHandle(db.connection());
  if (!raw) throw DbError(QStringLiteral("Table %1: the database gives no native connection.").arg(table), 0, table);
  const QByteArray text = sql.toUtf8();
  sqlite3_stmt* stmt = nullptr;
  const int rc = sqlite3_prepare_v2(raw, text.constData(), int(text.size()), &stmt, nullptr);
  if (rc != SQLITE_OK) throwNative(raw, rc, table);
  stmt_ = stmt;
  for (int i = 1; i <= sqlite3_bind_parameter_count(stmt); ++i) {
    const char* name = sqlite3_bind_parameter_name(stmt, i);
    if (name && name[0] == ':') positions_.insert(QString::fromUtf8(name + 1), i);
  }
}

NativeStatement::~NativeStatement() {
  if (stmt_) sqlite3_finalize(static_cast<sqlite3_stmt*>(stmt_));
}

bool NativeStatement::run(const QVariantMap& params) {
  auto* stmt = static_cast<sqlite3_stmt*>(stmt_);
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  texts_.clear();
  for (auto it = params.cbegin(); it != params.cend(); ++it) {
    const QString& key = it.key();
    const int at = positions_.value(key.startsWith(QLatin1Char(':')) ? key.mid(1) : key, 0);
    if (at == 0) continue;
    const QVariant v = storable(it.value());
    if (v.isNull()) {
      sqlite3_bind_null(stmt, at);
      continue;
    }
    switch (v.typeId()) {
      case QMetaType::Bool:
      case QMetaType::Int:
      case QMetaType::UInt:
      case QMetaType::LongLong:
      case QMetaType::ULongLong:
        sqlite3_bind_int64(stmt, at, v.toLongLong());
        break;
      case QMetaType::Double:
        sqlite3_bind_double(stmt, at, v.toDouble());
        break;
      default: {
        texts_ << v.toString();
        const QString& text = texts_.last();
        sqlite3_bind_text16(stmt, at, text.utf16(), int(text.size() * 2), SQLITE_STATIC);
      }
    }
  }
  return next();
}

bool NativeStatement::next() {
  auto* stmt = static_cast<sqlite3_stmt*>(stmt_);
  const int rc = sqlite3_step(stmt);
  if (rc == SQLITE_ROW) return row_ = true;
  row_ = false;
  if (rc == SQLITE_DONE) return false;
  sqlite3_reset(stmt);
  throwNative(sqlite3_db_handle(stmt), rc, table_);
}

QVariant NativeStatement::value(int column) const {
  auto* stmt = static_cast<sqlite3_stmt*>(stmt_);
  if (!row_) return {};
  switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
      return qlonglong(sqlite3_column_int64(stmt, column));
    case SQLITE_FLOAT:
      return sqlite3_column_double(stmt, column);
    case SQLITE_NULL:
      return {};
    default:
      return QString::fromUtf16(static_cast<const char16_t*>(sqlite3_column_text16(stmt, column)),
                                sqlite3_column_bytes16(stmt, column) / 2);
  }
}

int NativeStatement::columnCount() const { return sqlite3_column_count(static_cast<sqlite3_stmt*>(stmt_)); }

QString NativeStatement::columnName(int column) const {
  return QString::fromUtf8(sqlite3_column_name(static_cast<sqlite3_stmt*>(stmt_), column));
}

qint64 NativeStatement::lastInsertId() const {
  return sqlite3_last_insert_rowid(sqlite3_db_handle(static_cast<sqlite3_stmt*>(stmt_)));
}

int NativeStatement::changes() const { return sqlite3_changes(sqlite3_db_handle(static_cast<sqlite3_stmt*>(stmt_))); }

void NativeStatement::finish() {
  row_ = false;
  sqlite3_reset(static_cast<sqlite3_stmt*>(stmt_));
}

// Record locks.

namespace {

bool processAlive(qint64 pid) {
  if (pid <= 0) return false;
  // Signal 0 only asks whether the process exists; EPERM means it does but
  // belongs to another user.
  return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

QString lockHolderText(const RecordLockHolder& h) {
  QString who = h.owner.isEmpty() ? QStringLiteral("another user") : h.owner;
  if (!h.host.isEmpty()) who += QStringLiteral(" on ") + h.host;
  if (!h.lockedAt.isEmpty()) who += QStringLiteral(" since ") + h.lockedAt;
  return who;
}

}  // namespace

QString RecordLocks::mkRecordLocks() {
  return QStringLiteral(
      "CREATE TABLE \"RecordLocks\" (\n"
      "  \"TableName\" VARCHAR(64) NOT NULL,\n"
      "  \"RowKey\" VARCHAR(64) NOT NULL,\n"
      "  \"Owner\" VARCHAR(64),\n"
      "  \"Host\" VARCHAR(255),\n"
      "  \"Process\" BIGINT,\n"
      "  \"LockedAt\" VARCHAR(19),\n"
      "  PRIMARY KEY (\"TableName\", \"RowKey\")\n"
      ")");
}

RecordLocks::RecordLocks(Database& lockDb) : db_(lockDb) {
  db_.ensureTable(QString::fromLatin1(kTable), mkRecordLocks());
}

RecordLockHolder RecordLocks::thisProcess() {
  RecordLockHolder h;
  h.owner = qEnvironmentVariable("USER");
  if (h.owner.isEmpty()) h.owner = qEnvironmentVariable("LOGNAME");
  h.host = QSysInfo::machineHostName();
  h.process = QCoreApplication::applicationPid();
  h.lockedAt = Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  return h;
}

bool RecordLocks::isStale(const RecordLockHolder& h) const {
  // Only a process of this host can be seen to have ended; a lock of another
  // desktop stays until that desktop lets go.
  return h.host == QSysInfo::machineHostName() && !processAlive(h.process);
}

std::optional<RecordLockHolder> RecordLocks::holder(const QString& table, const QString& key) {
  const QList<QVariantMap> found = db_.rows(
      QStringLiteral("SELECT \"Owner\", \"Host\", \"Process\", \"LockedAt\" FROM \"RecordLocks\" "
                     "WHERE \"TableName\" = :tab AND \"RowKey\" = :key"),
      {{QStringLiteral("tab"), table}, {QStringLiteral("key"), key}});
  if (found.isEmpty()) return std::nullopt;
  const QVariantMap& row = found.first();
  return RecordLockHolder{row.value("Owner").toString(), row.value("Host").toString(),
                          row.value("Process").toLongLong(), row.value("LockedAt").toString()};
}

bool RecordLocks::acquire(const QString& table, const QString& key) {
  const bool ownTransaction = !db_.inTransaction();
  // The look and the take are one step, so two desktops never both take a row.
  if (ownTransaction) db_.begin();
  try {
    const RecordLockHolder me = thisProcess();
    const std::optional<RecordLockHolder> held = holder(table, key);
    bool taken = true;
    if (held && held->host == me.host && held->process == me.process) {
      taken = false;
    } else {
      if (held) {
        if (!isStale(*held))
          throw DbError(QStringLiteral("The %1 row %2 is locked by %3.").arg(table, key, lockHolderText(*held)),
                        kLockErrorCode, table);
        db_.exec(QStringLiteral("DELETE FROM \"RecordLocks\" WHERE \"TableName\" = :tab AND \"RowKey\" = :key"),
                 {{QStringLiteral("tab"), table}, {QStringLiteral("key"), key}}, QString::fromLatin1(kTable));
      }
      db_.exec(QStringLiteral("INSERT INTO \"RecordLocks\" (\"TableName\", \"RowKey\", \"Owner\", \"Host\", "
                              "\"Process\", \"LockedAt\") VALUES (:tab, :key, :own, :hst, :pid, :at)"),
               {{QStringLiteral("tab"), table},
                {QStringLiteral("key"), key},
                {QStringLiteral("own"), me.owner},
                {QStringLiteral("hst"), me.host},
                {QStringLiteral("pid"), me.process},
                {QStringLiteral("at"), me.lockedAt}},
               QString::fromLatin1(kTable));
    }
    if (ownTransaction) db_.commit();
    return taken;
  } catch (...) {
    if (ownTransaction) {
      try {
        db_.rollback();
      } catch (...) {
      }
    }
    throw;
  }
}

void RecordLocks::release(const QString& table, const QString& key) {
  const RecordLockHolder me = thisProcess();
  db_.exec(QStringLiteral("DELETE FROM \"RecordLocks\" WHERE \"TableName\" = :tab AND \"RowKey\" = :key "
                          "AND \"Host\" = :hst AND \"Process\" = :pid"),
           {{QStringLiteral("tab"), table},
            {QStringLiteral("key"), key},
            {QStringLiteral("hst"), me.host},
            {QStringLiteral("pid"), me.process}},
           QString::fromLatin1(kTable));
}

RecordLock::RecordLock(RecordLocks& locks, const QString& table, const QString& key)
    : locks_(locks), table_(table), key_(key) {
  taken_ = locks_.acquire(table_, key_);
}

RecordLock::~RecordLock() {
  if (!taken_) return;
  try {
    locks_.release(table_, key_);
  } catch (...) {
    // A lock that cannot be removed now is this process's: the next unit of
    // this process takes it again, and once the process ends it is stale.
  }
}

// ---------------------------------------------------------------------------
// Text order

bool Database::ordersTextsByBytes(const QString& table) {
  if (scalar(QStringLiteral("PRAGMA encoding")).toString() != QLatin1String("UTF-8")) return false;
  const QString definition =
      scalar(QStringLiteral("SELECT \"sql\" FROM \"sqlite_master\" WHERE \"type\" = 'table' AND \"name\" = :name"),
             {{QStringLiteral("name"), table}})
          .toString();
  return !definition.isEmpty() && !definition.contains(QLatin1String("COLLATE"), Qt::CaseInsensitive);
}
