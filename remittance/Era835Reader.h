#pragma once
#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>

class Database;
namespace CodeTables {
class Lookup;
}

// An 835 that could not be read into a check's working tables: the message
// names the file, the segment (ordinal, line, ID) and the fault.
class Era835ReadError : public std::runtime_error {
 public:
  explicit Era835ReadError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
  QString message() const { return message_; }

 private:
  QString message_;
};

// Reads one check, that is one 835 transaction set of a received file, into
// the working tables of a new check database (WorkingTables.h), streaming
// the file segment by segment (X12SegmentReader). On the way it adds the
// check's adjustment and remark codes to ADJCODES and REMCODES with their
// texts from the code tables, and codes new for the carrier to the mapping
// tables APADJS and APREMS (MappingTables.h), with the defaults for CO/45 and
// PR/1 from the carrier's MWINS row.
//
// Everything the read writes, the mapping rows included, commits in one
// transaction at its end; a read that fails writes nothing anywhere.
//
// What it writes, in short (see WorkingTables.h for the columns):
// - ERA1000 once the payee loop ends; ERA2100 per CLP with ID2100 1, 2 ...;
//   ERA2110 per SVC with ID2110 1, 2 ... inside its claim; CAS rows of a claim
//   to CAS2100, of a line to CAS2110; REF, PER, QTY, AMT, DTM, MOA, LQ and PLB
//   rows as the segments come. Every claim, line and line adjustment starts
//   "Can not be posted".
// - A line without its own DTM*472/150/151 takes the dates last read since
//   its claim began (the claim's DTM*232/233 included); a line of a claim
//   without any date has none (NULL).
// - Values read with a default (BPR02, SVC02, SVC03 ...: 0) do not stop the
//   read; an unreadable CLP03, CLP04, CLP05, CAS amount, QTY02, AMT02, DTM02,
//   PLB02 or a date that is no calendar date does, as does a requested set
//   that the file lacks or that ends before its SE.
class Era835Reader {
 public:
  // Which set of which file, and for which carrier.
  struct Check {
    QString fileName;               // full path of the 835 file
    QString interchangeControl;     // ISA13 of its interchange
    QString groupControl;           // GS06 of its group; empty: the set of any group
    QString transactionSetControl;  // ST02
    QString insuranceCode;          // the carrier (EOBS MedisoftInsuranceCode)
  };
  // The carrier's MWINS defaults for new CO/45 and PR/1 mappings.
  struct CarrierDefaults {
    bool exists = false;
    QString writeOffCode;    // "Default Write Off Code"
    QString deductibleCode;  // "Default Deductible Code"
  };
  // Called now and then with the bytes read so far and the file's size.
  using Progress = std::function<void(qint64 done, qint64 total)>;

  // checkDb: the check's new, empty database (the read creates the working
  // tables in it);
  // mappingDbFile: the database file of the mapping tables; codes: the code
  // texts (null: every text empty).
  Era835Reader(Database& checkDb, const QString& mappingDbFile, CodeTables::Lookup* codes, const CarrierDefaults& carrier);
  ~Era835Reader();
  Era835Reader(const Era835Reader&) = delete;
  Era835Reader& operator=(const Era835Reader&) = delete;

  // Reads the check; Era835ReadError (or DbError for a database failure)
  // when it cannot, and then nothing is written.
  void read(const Check& check, const Progress& progress = {});

  // The text of CLP02: "Processed as Primary" ... ; empty for a number the
  // guide's list lacks; "Unknown" for a CLP02 that is no whole number.
  static QString claimStatusText(const QString& clp02);

 private:
  struct State;
  std::unique_ptr<State> s_;
};
