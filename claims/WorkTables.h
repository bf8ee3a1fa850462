#pragma once
#include <QDate>
#include <QHash>
#include <QList>
#include <QSqlQuery>
#include <QString>
#include <QVariantMap>
#include <memory>

#include "platform/Money.h"

class BulkInsert;
class Database;

// The claim work tables of a practice: what the last build wrote, for the
// verification report and the billing-status write-back, and the batch list
// of sent files. They live in the own-table database of
// PracticeProductDirectory (one file, never deleted); every build drops and
// re-creates Claims, Providers and Transactions, and BatchIndex keeps its rows.
//
// Texts are cut to the width of their field, as the practice database's fixed
// fields cut them; amounts and quantities are stored as their count of
// ten-thousandths, dates as ISO text, logical fields as 0/1.
class WorkTables {
 public:
  // One work row of a claim in the file.
  struct ClaimRow {
    qint64 ID = 0;                 // the Providers row of the claim's billing group
    QString Provider, Insurance, Facility;
    qint64 ClaimNumber = 0;
    QString ChartNumber;
    qint64 CaseNumber = 0;
    QString PatientsName;
    QDate PatientsDOB;
    QString InsuredName, PolicyNumber, GroupNumber;
    bool CrossOver = false;
    QString AcceptAssignment, SignatureOnFile;  // "Yes" / "No"
    QVariant DiagnosisCodes;  // text; null: loop 2300 did not give them
  };
  // One work row of a billing group in the file.
  struct ProviderRow {
    QString Provider, ProviderName, Insurance, InsuranceName, GroupNPI, NPI, PayerID, BatchID, Facility,
        FacilityName, FacilityNPI, EDIReceiver, EDIReceiverName, SignatureOnFile;
  };
  // One work row of a service line in the file.
  struct TransactionRow {
    qint64 ClaimNumber = 0;
    QString ProcedureCode;
    QDate Date, DateTo;
    QString Modifiers, POS, DPointers;
    Quantity Units;
    Money Amount;
    qint64 EntryNumber = 0;
  };

  enum class Kind { Text, Integer, Date, Logical, Money, Memo, AutoInc };
  struct Column {
    const char* name;
    Kind kind;
    int width;  // characters of a text field, 0 otherwise
  };
  // The fields of "Claims", "Providers", "Transactions" and "BatchIndex".
  static const QList<Column>& columns(const QString& table);
  static QString createScript(const QString& table);  // CREATE TABLE and its index

  // The own-table database of the folder (created when missing).
  static std::unique_ptr<Database> open(const QString& practiceProductDirectory);

  explicit WorkTables(Database& db);
  ~WorkTables();
  WorkTables(const WorkTables&) = delete;
  WorkTables& operator=(const WorkTables&) = delete;

  Database& db() { return db_; }

  // Drops and creates Claims, Providers and Transactions in one transaction.
  // A table another connection still reads makes this fail with the lock
  // error, before anything was dropped.
  void Recreate();
  // mkBatchTable: creates BatchIndex when it is missing; rows are kept.
  void EnsureBatchIndex();
  // addBatchIndex.
  void AddBatchIndex(const QString& fileName, const QString& batchId, const QDate& batchDate, const QString& batchType);

  // The keys of Claims by ID and of Transactions by claim number cost a build
  // more kept up row by row than made once over all its rows. Inside its unit
  // of work on these tables a build drops them first (SuspendAppendKeys) and
  // makes them again just before the unit commits (RestoreAppendKeys): a
  // committed table always has them, and a unit rolled back brings them back.
  // Nothing reads those tables through them in between.
  void SuspendAppendKeys();
  void RestoreAppendKeys();

  // Rows of the build, appended in the order they are written.
  qint64 AppendProvider(const ProviderRow& row);  // returns the new row's ID
  void AppendClaim(const ClaimRow& row);
  void AppendTransaction(const TransactionRow& row);
  // Fields completed by later loops: values by field name (of the table's
  // fields; any other name throws), the row by its ID or claim number.
  void UpdateProvider(qint64 id, const QVariantMap& values);
  void UpdateClaim(qint64 claimNumber, const QVariantMap& values);
  // updtCrossOver: the claim was also billed to its second payer.
  void SetCrossOver(qint64 claimNumber);
  // updtClaimNullFacility: an empty text where Facility is null.
  void FillNullFacility();

 private:
  QSqlQuery& statement(const QString& key, const QString& sql);
  void update(const QString& table, const QString& keyColumn, qint64 key, const QVariantMap& values);

  Database& db_;
  QHash<QString, QSqlQuery> statements_;
  // The value each field of a row was last set to by update(): a build sets
  // the same provider field of its billing group's row for every claim, and
  // a value the row already holds needs no statement.
  QHash<QString, QVariant> lastSet_;
  // The rows a build appends by the thousand go straight to the engine.
  std::unique_ptr<BulkInsert> claimInsert_, transactionInsert_;
};
