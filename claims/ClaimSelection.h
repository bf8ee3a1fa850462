#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QHash>
#include <QSet>
#include <QList>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <memory>
#include <array>
#include <optional>
#include <stdexcept>
#include <vector>

#include "claims/ClaimFilters.h"
#include "platform/Money.h"

class Database;
class NativeQuery;

// ---------------------------------------------------------------------------
// Rows read by a claim build

// A loop builder asked for a column its query does not select (a typo or a
// column the practice lacks): the build stops with this message.
class QueryRowError : public std::runtime_error {
 public:
  explicit QueryRowError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// The columns of one statement, looked up by name as the practice database
// looks them up: exact first, then regardless of letter case.
class QueryColumns {
 public:
  explicit QueryColumns(const QStringList& names);
  int indexOf(const QString& name) const;  // -1 when not selected
  const QStringList& names() const { return names_; }

 private:
  QStringList names_;
  QHash<QString, int> exact_;
  QHash<QString, int> folded_;
  // The loops read the same columns by the same names for every claim, some
  // in another letter case and some the query does not select: a name's
  // answer is remembered by where its text lies, so a repeated read needs no
  // hashing, folding or comparing. A literal's text never changes there; any
  // other text is held, so its memory cannot hold another name while it is
  // remembered (a change to a held text makes a copy of its own first).
  struct Recent {
    const QChar* text = nullptr;
    qsizetype size = -1;
    int index = -1;
    QString held;
  };
  mutable std::array<Recent, 1024> recent_{};  // by a hash of the address
};

// The values of one row as the database engine held them, copied out in one
// block: a claim row selects some two hundred columns of which a claim's
// loops read a few, so a text becomes a QString only when it is read.
struct StoredRow {
  enum class Kind : quint8 { Null, Integer, Real, Text, Blob };
  struct Cell {
    Kind kind = Kind::Null;
    qint64 integer = 0;  // Integer
    double real = 0;     // Real
    quint32 offset = 0, size = 0;  // Text (UTF-8) and Blob bytes in `bytes`
    const char* data = nullptr;    // where a read found them
  };
  std::vector<Cell> cells;
  std::vector<char> bytes;
  // The statement while the row is still its current one (nothing copied
  // yet): reads go there. Before the statement moves on, the row is copied
  // out if anyone still holds it.
  const NativeQuery* live = nullptr;
};

// One row of a query, copied out of it, so that a loop reads the row the
// writer made current rather than wherever a cursor has moved since. A row
// that is absent (the query found nothing) reads every column as empty:
// text "", number 0, flag false, null date. Reading a column the query does
// not select throws QueryRowError. Values read as the Qt driver gives them.
class QueryRow {
 public:
  QueryRow() = default;  // absent, columns unknown: every read is empty
  QueryRow(std::shared_ptr<const QueryColumns> columns, std::vector<QVariant> values);
  QueryRow(std::shared_ptr<const QueryColumns> columns, std::shared_ptr<const StoredRow> stored);
  // An absent row of a query whose columns are known.
  static QueryRow absent(std::shared_ptr<const QueryColumns> columns);
  // Tests: a row of the given values.
  static QueryRow fromValues(const QVariantMap& values);

  bool exists() const { return exists_; }
  bool has(const QString& column) const;  // the query selects that column
  QStringList columnNames() const;

  QVariant value(const QString& column) const;
  bool isNull(const QString& column) const;  // NULL or absent row
  // Text without the trailing blanks of a fixed-width field; NULL gives "".
  QString text(const QString& column) const;
  qint64 integer(const QString& column) const;
  // A logical field: true when it holds a non-zero number.
  bool flag(const QString& column) const;
  // An amount or quantity stored as its count of ten-thousandths.
  Money money(const QString& column) const;
  // An ISO date (or the date part of a date-time); NULL and "" give a null date.
  QDate date(const QString& column) const;

  // The same reads by a name written as a plain literal ("Chart Number"): the
  // name becomes a text once per thread and literal, not once per read.
  template <size_t N> bool has(const char (&column)[N]) const { return has(name(column, N)); }
  template <size_t N> QVariant value(const char (&column)[N]) const { return value(name(column, N)); }
  template <size_t N> bool isNull(const char (&column)[N]) const { return isNull(name(column, N)); }
  template <size_t N> QString text(const char (&column)[N]) const { return text(name(column, N)); }
  template <size_t N> qint64 integer(const char (&column)[N]) const { return integer(name(column, N)); }
  template <size_t N> bool flag(const char (&column)[N]) const { return flag(name(column, N)); }
  template <size_t N> Money money(const char (&column)[N]) const { return money(name(column, N)); }
  template <size_t N> QDate date(const char (&column)[N]) const { return date(name(column, N)); }

 private:
  // The text of a column name given as characters (UTF-8, up to N or a NUL),
  // kept for the thread by the characters' address and checked against them.
  static const QString& name(const char* column, size_t capacity);
 public:
  // A stored text (UTF-8) as a QString, as QString::fromUtf8 makes it.
  static QString textOfBytes(QByteArrayView utf8);

 private:
  // The column's cell in a stored row; null for a row of values or an absent row.
  // `found` holds the cell read; null for a row of values or an absent row.
  const StoredRow::Cell* cell(const QString& column, StoredRow::Cell& found) const;
  QVariant valueOf(const StoredRow::Cell& cell) const;
  QByteArrayView bytesOf(const StoredRow::Cell& cell) const;

  std::shared_ptr<const QueryColumns> columns_;
  std::vector<QVariant> values_;
  std::shared_ptr<const StoredRow> stored_;
  bool exists_ = false;
};

// A prepared statement run many times in one build (once per receiver,
// billing group, claim or line): prepared once, its columns indexed once.
class RowQuery {
 public:
  RowQuery(Database& db, const QString& sql);
  ~RowQuery();
  RowQuery(const RowQuery&) = delete;
  RowQuery& operator=(const RowQuery&) = delete;

  const QString& sql() const { return sql_; }
  // Runs the statement with these values (only names that occur in it).
  void open(const QVariantMap& params = {});
  bool next();
  // The current row. It is read from the statement until the statement
  // moves on; a row still held then is copied out first.
  QueryRow row() const;
  QVariant value(const QString& column) const;  // one column of the current row
  // Runs and returns the first row (absent when none), then closes.
  QueryRow first(const QVariantMap& params = {});
  QList<QueryRow> all(const QVariantMap& params = {});
  void close();

 private:
  QString sql_;
  std::unique_ptr<NativeQuery> query_;
  std::shared_ptr<const QueryColumns> columns_;
  // The text bytes of the largest row copied so far: the next copy makes room
  // for as many at once.
  mutable qsizetype rowBytes_ = 1024;
  // The row handed out at the statement's current position.
  mutable std::shared_ptr<StoredRow> current_;
  void release();
  void copyOut(StoredRow& stored) const;
};

// ---------------------------------------------------------------------------
// The selection queries of both claim builders

enum class ClaimForm { Professional, Institutional };

namespace ClaimSelection {

// Kept in a receiver's "Extra 3" to keep it out of professional builds.
inline constexpr const char* ExcludedReceiverMark = "9999999999";
// The executable of the older program generation whose receivers a build may
// also take (claim option "Include Claims with 4010 EDI Receivers").
inline constexpr const char* OlderProgramFile = "QUENLO3.EXE";
// Per-build index of the charges of the claims a build may bill: a temporary
// table of the practice connection (never part of the practice database),
// because the charge table is not indexed by claim in every practice.
inline constexpr const char* ClaimChargesTable = "BuildClaimCharges";
// Per-build order of the claims the walks take (a temporary table beside the
// charge index): each claim the selection admits, with its receiver and its
// place in the walk, so that the claims, their lines and the per-claim walks
// follow it without sorting their rows or reading the claim's rows again.
inline constexpr const char* ClaimOrderTable = "BuildClaimOrder";

// "Program File" compared with this program: the base name, in any letter
// case and with or without ".exe" ("C:\Apps\Tobrin.EXE" is "TOBRIN").
QString ProgramName(const QString& programFile);
bool IsThisProgram(const QString& programFile, const QString& prog, const QString& prog2);

struct Statement {
  QString sql;
  QVariantMap params;  // the values fixed at build time; per-row ones are added by the caller
};

// Receivers, step by step as the build decides (the "Program File" test is
// applied to the rows by IsThisProgram, since a base name cannot be taken
// in portable SQL):
// the partner TMHP or P2PLINK, or "SINGLE" in the active receiver's "Extra 3":
// only the active receiver; otherwise the receivers of the claim form.
bool ActiveReceiverOnly(const QString& partnerCode, const QString& activeReceiverExtra3);
Statement ReceiversSql(ClaimForm form, bool activeOnly, const QString& activeReceiverCode, bool thcic);

// The status and batch rule: conditions on MWCLA under alias c.
struct StatusRule {
  ClaimForm form = ClaimForm::Professional;
  ClaimSequence sequence = ClaimSequence::Primary;
  bool ignoreClaimStatus = false;  // professional only
  bool thcic = false;              // institutional only
  std::optional<qint64> batchNumber;
};
QString StatusConditions(const StatusRule& rule);
QVariantMap StatusParameters(const StatusRule& rule);

// Billing groups of a receiver (parameter :rec), ordered by provider,
// carrier and facility.
Statement BillingGroupsSql(const StatusRule& rule, const ClaimFilters& filters);
// Claims of a receiver (parameter :rec) that belong to one of its billing
// groups, in the groups' order and by claim number within a group; each row
// names its group in "GroupProvider", "GroupCarrier", "GroupFacility". One
// pass over them follows the billing groups.
Statement ClaimsSql(const StatusRule& rule, const ClaimFilters& filters);
// Chart and case numbers of the receiver's waiting claims whose insured of the
// policy is missing (parameter :ecr).
Statement BadInsuredSql(ClaimSequence sequence);

// The charge index and the walks' order table: created (again) on the
// practice connection before the walk; ClaimsSql, the service lines and the
// per-claim walks read through them.
void CreateClaimChargesTable(Database& db, const StatusRule& rule, const ClaimFilters& filters);
// FROM text of a claim's charges by the index: MWTRN under the given alias,
// restricted by WHERE <indexAlias>."Claim Number" = :claim.
QString ClaimChargesFrom(const QString& chargeAlias, const QString& indexAlias = QStringLiteral("k"));
// The service lines of a receiver's claims (parameter :rec, and :bundle when
// a bundle code is set): the responsible charges up to type "H" with their
// procedure row, in the order of ClaimsSql and by entry number within a claim.
// MWPRO columns that MWTRN also has get "_1". The charge columns are those of
// ServiceLineColumns (a line loop that needs another one adds it there).
const QStringList& ServiceLineColumns();
Statement ServiceLinesSql(Database& db, const StatusRule& rule, const ClaimFilters& filters, const QString& bundleCode);
// The institutional lines: a primary claim leaves out the charge of the
// Medicare bundle code when its payer is "Medicare Part A" and the one of the
// Medicaid bundle code when its payer is "Medicaid" (codes as parameters;
// an empty code excludes nothing). A secondary claim has no exclusion.
Statement InstitutionalServiceLinesSql(Database& db, const StatusRule& rule, const ClaimFilters& filters,
                                       const QString& medicareBundleCode, const QString& medicaidBundleCode);
// A per-claim walk: perClaimSql selects one row per claim, its claim number
// as "Claim Number". Its rows of the claims the walks take are kept once per
// build in a temporary table of the practice connection (after the order
// table exists), so that each receiver's pass reads only its own claims
// instead of running perClaimSql over the practice again. A perClaimSql that
// reads only the claim charges table (ClaimChargesFrom) already holds no more
// than the claims the build may bill: onlyChargedClaims keeps all its rows
// without checking each against the order table (the walk reads the rows of
// its claims alone).
void CreateClaimWalkTable(Database& db, const QString& table, const QString& perClaimSql,
                          bool onlyChargedClaims = false);
// One row of such a table for each claim of ClaimsSql (parameter :rec), in
// the same order, so that one pass follows the claims. Each row adds
// "WalkClaim", the claim it belongs to, and a claim perClaimSql has no row
// for reads NULL in every other column.
Statement ClaimWalkSql(const StatusRule& rule, const ClaimFilters& filters, const QString& table);

}  // namespace ClaimSelection
