#pragma once
#include <QDate>
#include <QList>
#include <QSqlQuery>
#include <optional>

#include "platform/Money.h"

class Database;

// What the primary payer has paid on a claim, as the practice has posted it:
// a payment application (MWPAX) with "Who Paid" '1' whose payment transaction
// ("Payment Reference", an MWTRN row of "Transaction Type" 'I') is applied to
// a charge ("Charge Reference") of the claim. The secondary claim builders
// report these figures to the second payer and the primary-remittance entry
// offers them, so both read them through these statements and agree.
//
// Amounts are as the practice stores them: a payment is negative, so a claim
// the primary payer paid 80.00 on has a total of -80.00; none is 0.
//
//   PrimaryPayments payments(db);
//   Money paid = payments.qryPaytotal(claim).abs();
//
// Statements are prepared once for the life of the object; database errors
// are thrown as DbError.
class PrimaryPayments {
 public:
  explicit PrimaryPayments(Database& db);

  // One charge's primary payments.
  struct ChargePayments {
    Money total;                      // sum of "Payment Amount"
    std::optional<QDate> latestDate;  // latest "Date From" of the payments
  };

  // qryPaytotal: the sum of "Payment Amount" over every charge of the claim.
  Money qryPaytotal(qint64 claimNumber);
  // qryPrimPayDetail: the payments applied to one charge ("Entry Number").
  ChargePayments qryPrimPayDetail(qint64 entryNumber);
  // qryAdjDate: the "Date From" of the claim's primary payments, ascending
  // (payments without a date are not listed).
  QList<QDate> qryAdjDate(qint64 claimNumber);
  // The last of qryAdjDate: the claim's latest primary payment date.
  std::optional<QDate> latestPaymentDate(qint64 claimNumber);

 private:
  Database& db_;
  QSqlQuery paytotal_;
  QSqlQuery primPayDetail_;
  QSqlQuery adjDate_;
};
