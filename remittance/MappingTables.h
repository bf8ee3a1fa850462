#pragma once
#include <QString>
#include <QVariant>
#include <optional>

class Database;

// The practice's standing rules for reading and posting remittances, kept in
// PracticeProductDirectory's database and shared by every workstation:
//   PAYERIDS        which practice carrier (MWINS Code) a payer is;
//   InsuranceCodes  how each carrier's checks are posted;
//   APADJS          what each adjustment reason of a carrier is posted as;
//   APREMS          what each remark code of a carrier means for posting.
// Logical columns are INTEGER 0/1 (NULL where a row leaves them empty).
//
// Each table has a unique index on its natural key (PAYERIDS: PayerID,
// PayerSecondID, BPR10, TRN03; the others their key columns), and every
// insert here is "unless present", so two workstations that meet the same
// code at once never make twins. Reason and remark codes are stored whole: a
// code cut to a width would map another reason.
namespace MappingTables {

inline constexpr const char* kPayerIDs = "PAYERIDS";
inline constexpr const char* kInsuranceCodes = "InsuranceCodes";
inline constexpr const char* kAPADJS = "APADJS";
inline constexpr const char* kAPREMS = "APREMS";

// Create scripts: the four tables with their indexes, and InsuranceCodes alone.
QString mkPayerIDs();
QString update_v1();

// Creates each missing table (the others keep their rows) and adds the
// columns that came later: APADJS ApplyReversal (update_v2) and
// ChallengeClaim (update_v3), APREMS WriteOff (update_v5), each false on
// every existing row. One transaction.
void ensureTables(Database& db);
// Only the column upgrades of APADJS and APREMS (tables that exist).
void upgradeTables(Database& db);

// The items of InsuranceCodes.WhenAdjustmentCausesCredit, the first the default.
QStringList creditChoices();

// PAYERIDS: the carrier of the payer whose four identifiers all equal these;
// a missing identifier counts as '' (as it is stored), so empty values match.
QString carrierOfPayer(Database& db, const QString& payerID, const QString& payerSecondID, const QString& bpr10,
                       const QString& trn03);
// Names the carrier of that payer, unless the payer has one already. True
// when the row was added.
bool addPayerID(Database& db, const QString& insuranceCode, const QString& payerID, const QString& payerSecondID,
                const QString& bpr10, const QString& trn03);
// InsuranceCodes: a row with the defaults (no take-back code, every switch
// off, "Do Not Apply") unless the carrier has one. True when added.
bool addInsuranceCode(Database& db, const QString& insuranceCode);

// One APADJS row.
struct AdjustmentMapping {
  QString insuranceCode;
  QString groupCode;
  QString reasonCode;
  QString adjustmentCode;
  bool apply = false;
  bool applySecondary = false;
  bool applyTertiary = false;
  bool applyZeroPayment = false;
  QString statementNote;
  QVariant challengeClaim;  // NULL (empty) as the reader creates it
  bool applyReversal = false;
};

// One APREMS row.
struct RemarkMapping {
  QString insuranceCode;
  QString qualifier;
  QString remarkCode;
  bool applyZeroPayment = false;
  QString statementNote;
  QVariant writeOff;  // NULL as the reader creates it
};

}  // namespace MappingTables
