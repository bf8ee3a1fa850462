#pragma once
#include <QList>
#include <QString>
#include <optional>

class Database;
class TfrmProgress;

// What marking the claims of a build needs besides the two databases.
struct BillingStatusOptions {
  QString transmissionMode;          // the receiver record's "Transmission Mode"
  bool assumeProduction = false;     // "Assume Production" of the claims dialog
  QString userCode;                  // the logged-in practice user; empty without login
  TfrmProgress* progress = nullptr;  // shown while marking, when given
};

// One claim of the build as the work tables hold it.
struct BilledClaim {
  qint64 claimNumber = 0;
  QString chartNumber;
  qint64 caseNumber = 0;
  QString insurance;  // the carrier billed
  QString provider;
  bool crossOver = false;
};

// What one run did.
struct BillingStatusResult {
  bool production = false;             // false: a test receiver, nothing was marked
  std::optional<qint64> batchNumber;   // the run's "Batch Number 1" (SetBillStatus2: "Batch Number 2")
  std::optional<qint64> batchNumber2;  // SetBillStatus1: "Batch Number 2" of the crossover claims
  QList<qint64> marked;                // claims marked, in the order marked
  QList<qint64> notMarked;             // claims sent but left wholly unmarked
  QString error;                       // the database error that ended the run, if any
};

// Marks the claims of the last build as billed in the practice database,
// reading which claims from the build's work tables (Providers, Claims).
//
// Each claim is marked in one transaction: its billing note, billing dates,
// status, batch number, submission count and the billed-to marks of its
// charges are written together or not at all. A claim that another user holds
// locked is retried as the user answers the lock messages; one that still
// fails is left untouched and named at the end as sent but not marked. The
// run's batch number is read and first written inside the same write
// transaction, so two desktops marking at once never share a number.
class BillingStatus {
 public:
  BillingStatus(Database& practice, Database& workTables, BillingStatusOptions options = {});

  // A primary claim file: claim status 1 and, for crossover claims, status 2.
  BillingStatusResult SetBillStatus1();
  // A secondary claim file: claim status 2.
  BillingStatusResult SetBillStatus2();

  // ";Active;Production;" holds the mode; an empty mode is test.
  static bool isProduction(const QString& transmissionMode);
  // The claims of the work tables, billing group by billing group.
  static QList<QList<BilledClaim>> claimsOfBuild(Database& workTables);

  // How often a locked statement is tried before the claim is given up.
  static constexpr int kLockTries = 3;

 private:
  struct Run;
  Database& practice_;
  Database& workTables_;
  BillingStatusOptions options_;
};
