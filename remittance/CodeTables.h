#pragma once
#include <QList>
#include <QPair>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <memory>

class Database;

// The X12 code tables that the update server publishes (adjustment reasons,
// remittance remarks, claim status and status category codes, EDI code
// descriptions) and their texts.
//
// Each is published as one SQLite file holding the table of its name, under
// the name "<table>.adt", and imported into SharedProductDirectory's database,
// where every workstation reads it. The program reads only Code and
// DESCRIPTION (Description) of them; the other fields are the publisher's and
// are kept as they come.
namespace CodeTables {

struct Table {
  QString name;        // the table's name, in the file and in the shared database
  QString fileName;    // as published: name + ".adt"
  QStringList fields;  // what the program reads of it; the first, when any, is the code
};

// The five tables, in the order they are fetched.
const QList<Table>& tables();
const Table* find(const QString& name);

inline constexpr const char* kAdjustmentReasons = "ERAadjReasons";
inline constexpr const char* kRemarks = "ERAMOAREMARKS";
inline constexpr const char* kClaimStatusCategories = "ClaimStatusCategoryCodes";
inline constexpr const char* kClaimStatuses = "ClaimStatusCodes";
inline constexpr const char* kCodeDescriptions = "EDICodeDescriptions";

// Why a downloaded file is no usable copy of table ("is not a code table",
// "lacks the field DESCRIPTION", "holds a row without a code"); empty when it
// is one. The file is only read.
QString checkFile(const QString& path, const Table& table);

// Imports the files (table, path) into the shared database in one
// transaction: a table is replaced whole, or with onlyWhenMissing taken only
// when the shared database lacks it. Each file is checked first; a file that
// is no code table imports nothing at all and raises DbError naming it.
// Returns the names of the tables imported.
QStringList importFiles(Database& shared, const QList<QPair<Table, QString>>& files, bool onlyWhenMissing);

// Look-ups of code texts in the shared database, each statement prepared once
// for the life of the object. A table that is not there gives empty texts.
//
//   CodeTables::Lookup codes(sharedProductDirectory);
//   QString text = codes.qryAdjReason("45");
class Lookup {
 public:
  // The shared product folder (SharedProductDirectory).
  explicit Lookup(const QString& sharedFolder);
  ~Lookup();
  Lookup(const Lookup&) = delete;
  Lookup& operator=(const Lookup&) = delete;

  // DESCRIPTION of ERAadjReasons by Code.
  QString qryAdjReason(const QString& code);
  // DESCRIPTION of ERAMOAREMARKS by Code.
  QString qryMOAREMARKS(const QString& code);
  // Description of ClaimStatusCodes and ClaimStatusCategoryCodes by Code.
  QString claimStatus(const QString& code);
  QString claimStatusCategory(const QString& code);
  // Every remark (Code, DESCRIPTION), in code order.
  QList<QPair<QString, QString>> allRemarks();
  // Whether both claim-status tables are there (the 277CA report fetches the
  // tables first when they are not).
  bool claimStatusTablesPresent();

 private:
  QString describe(int which, const QString& table, const QString& field, const QString& code);
  std::unique_ptr<Database> db_;
  QString folder_;
  struct Prepared;
  std::unique_ptr<Prepared> prepared_;
};

}  // namespace CodeTables
