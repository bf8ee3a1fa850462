#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <stdexcept>

class Database;

// The per-check working tables: every check that is applied, recorded or
// printed gets a folder of its own (EOBWorkingFolder) whose database holds
// sixteen tables, filled once by the 835 reader (Era835Reader) and from then
// on the check's whole state for the review, posting, reports and undo.
//
// Keys: ID2100 is the claim's sequence number in the check (1 for the first
// CLP; 0 for rows before the first claim), ID2110 the line's sequence number
// in its claim (1 for the first SVC; 0 for claim- and check-level rows).
//
// Storage: Money columns (the guide's amounts) and quantities hold the exact
// Money count of ten-thousandths (INTEGER); dates are 'YYYY-MM-DD' text;
// logical columns INTEGER 0/1; text columns are declared with their width and
// a value longer than its column is stored cut to it, except codes, which
// the tables hold wide enough to keep whole. NULL is an absent value.
//
// Tables and columns in order:
//   ERA1000   the check header, one row
//   ERA2100   one row per claim (CLP);             index on ID2100
//   CAS2100   claim-level adjustment reasons;       index on ID2100
//   ERA2110   one row per service line (SVC);       index on ID2100, ID2110
//   CAS2110   line-level adjustment reasons;        index on ID2100, ID2110
//   ADJCODES  each group/reason pair of the check;  index on InsuranceCode, GroupCode, ReasonCode
//   REMCODES  each qualifier/remark pair;           index on InsuranceCode, Qualifier, RemarkCode
//   AMT, DTM, QTY, REF, LQ, PER  one row per segment of that kind
//   MOA       one row per claim-level MOA;          PLB one row per adjustment pair
//   MIA       created empty (nothing reads it)
namespace WorkingTables {

// Code: a text column that is never cut (reason, remark, procedure codes).
enum class Kind { Integer, Text, Code, Money, Date, Logical, Quantity, Memo };

struct Column {
  QString name;
  Kind kind;
  int width = 0;  // Text and Code: characters
};

struct Table {
  QString name;
  QList<Column> columns;
  QStringList index;  // the columns of its index PRIMARY, empty for none
};

// The sixteen tables.
const QList<Table>& tables();
const Table& table(const QString& name);
// The width a value is cut to (0: never cut: no text column, or a code).
int widthOf(const QString& table, const QString& column);

// The create script of all sixteen tables with their indexes.
QString mkAutopostTables();
// Runs it on an empty check database (in the caller's transaction, else in
// one of its own). Without indexes, the
// tables are made bare and createIndexes() adds the indexes once they are
// filled (a reader filling tens of thousands of rows builds each index once).
void create(Database& db, bool withIndexes = true);
void createIndexes(Database& db);

// A chart prefix that cannot be part of a folder name ('/', '\\', "..",
// control characters).
class WorkingFolderError : public std::runtime_error {
 public:
  explicit WorkingFolderError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
  QString message() const { return message_; }

 private:
  QString message_;
};

// The check's working folder: the index folder as configured (not re-cased,
// '/' added when missing) + the decimal EOBS ID, + "-" + prefix when
// usePrefix is on. No trailing '/'. A prefix that is not a plain name part
// raises WorkingFolderError naming it.
QString EOBWorkingFolder(const QString& indexFolder, qint64 checkID, bool usePrefix, const QString& prefix);

}  // namespace WorkingTables
