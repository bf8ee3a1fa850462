#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <stdexcept>

class Database;

// An 835 file that could not be indexed, or sets of it that were indexed
// already; the message names the file and the sets.
class EobIndexError : public std::runtime_error {
 public:
  explicit EobIndexError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
  QString message() const { return message_; }

 private:
  QString message_;
};

// An 835 whose content cannot be indexed as it came (no X12, a set cut off
// before its SE, a set without its payment or check number, a segment beyond
// the readers' cap): nothing of it is indexed, and the file is to be kept
// where the user will find it.
class EobFileError : public EobIndexError {
 public:
  using EobIndexError::EobIndexError;
};

// The 835 index "EOBS" in the index folder's database: one row per 835
// transaction set (ST..SE), that is per check or electronic funds transfer.
// A row is identified by FileName, InterchangeControl (ISA13), GroupControl
// (GS06) and TransactionSetControl (ST02; unique only within its group),
// unique index IDXFILENAME; its ID names the check's working folder. Rows
// indexed before the group was part of the identity hold an empty
// GroupControl and stand for the set of any group. Flags are INTEGER 0/1;
// PaymentAmount holds the Money count of ten-thousandths; PaymentDate is
// 'YYYY-MM-DD'.
namespace EobIndex {

inline constexpr const char* kTable = "EOBS";

// The table with its nine indexes.
QString mkERAEOB();
// The nine CREATE INDEX statements alone, run to rebuild the indexes.
QString qryIndexEOBs();

// Creates the table when it is missing and upgrades an older one in place:
// Archived added (false on every row), GroupControl added (empty on every
// row) with the unique index keyed by it, Check_EFT_Number widened to 60 and
// TransactionSetControl to 15 characters. One transaction.
void ensureTable(Database& db);

// The rows of the transaction sets in the lines of an 835 (one segment a
// line), column name to value, in file order. Text longer than its column is
// stored cut to the column's width. A file that is no readable interchange,
// holds no set, or has a set cut off before its SE or without BPR or TRN
// raises EobFileError naming the file and every such fault. A BPR02 that is
// present but no amount leaves PaymentAmount empty (NULL) and adds a message
// naming the file, the check and the text to warnings; an empty BPR02 is 0.
QList<QVariantMap> ReadTransactionSets(const QStringList& lines, const QString& fileName, char elementSeparator,
                                       char segmentTerminator, QStringList* warnings = nullptr);

// "file X, interchange Y, group G, transaction set Z" of a row, for messages.
QString describeSet(const QVariantMap& row);

// What names one check: every reader of a check's set (the re-add test, the
// reader of the check's tables, Apply) picks its set by all four values.
struct CheckIdentity {
  QString FileName;
  QString InterchangeControl;
  QString GroupControl;  // empty on rows indexed before groups counted
  QString TransactionSetControl;

  // The identity of an EOBS row (or of a set as ReadTransactionSets gives it).
  static CheckIdentity of(const QVariantMap& row);
  // Whether the set with these ISA13, GS06 and ST02 of the check's file is
  // this check; an empty GroupControl matches any group.
  bool isSet(const QString& isa13, const QString& gs06, const QString& st02) const;
};

// Drops the indexes of the table and makes them again, in one transaction,
// so that the identity index is never missing.
void RebuildIndexes(Database& db);

// The marks older versions kept on a check's XML rendering.
struct CheckMarks {
  bool Printed = false;
  bool Recorded = false;
  bool Applied = false;
  bool Archived = false;
};
// updtConv: sets the marks on the rows of the check with these ISA13 and
// ST02 that paid BPR02 on BPR16, both read as the index reads them (an
// amount that is no number is 0, a day that is no date is today). Returns
// the number of rows changed.
int updtConv(Database& db, const CheckMarks& marks, const QString& isa13, const QString& st02, const QString& bpr16,
             const QString& bpr02);

}  // namespace EobIndex
