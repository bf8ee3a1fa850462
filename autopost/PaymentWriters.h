#pragma once
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <optional>
#include <stdexcept>

#include "autopost/PreparedStatements.h"
#include "platform/Money.h"

class Database;

// A write of the posting that failed: the step's own text ("An error occured
// applying payment reference information") and the database's message. A
// lock met on the way (the practice's lock error) is kept as such, so that
// the posting can wait for the other user and try again.
class PostingError : public std::runtime_error {
 public:
  PostingError(const QString& step, const QString& message, bool lock = false)
      : std::runtime_error((step + ": " + message).toStdString()), step_(step), message_(message), lock_(lock) {}
  QString step() const { return step_; }
  QString message() const { return message_; }
  bool isLock() const { return lock_; }

 private:
  QString step_;
  QString message_;
  bool lock_;
};

// When and by whom a posting is made.
struct PostingContext {
  QDate postingDate;  // the auto-post window's "Payment Date"
  QString userCode;   // the logged-in user, empty without login
  QDateTime now;
  QDate today;
};

// The transaction writers of the posting: one insurance payment, adjustment,
// deductible or take-back of one 835 service line, written into the practice
// database and applied to the line's charge. They run inside the caller's
// practice transaction and never commit: a check posts whole or not at all.
//
// Amounts arrive as the payer states them and are stored with the practice's
// signs: the transaction, the application and the charge's totals negated,
// the deposit's unapplied amount and the patient's reference balance lowered
// by the payment. Every sum is exact (Money counts).
//
// Each returns the new transaction's "Entry Number", or 0 when the gate
// refuses the posting (a code MWPRO lacks, a payer sequence outside 1 to 3, no
// charge of that entry number) and nothing is written. A failed write raises
// PostingError with the step's text.
class PaymentWriters {
 public:
  PaymentWriters(Database& practice, const PostingContext& context);
  ~PaymentWriters();
  PaymentWriters(const PaymentWriters&) = delete;
  PaymentWriters& operator=(const PaymentWriters&) = delete;

  // depositFlag: the deposit's unapplied amount falls with the amount;
  // zeroAmount (deductibles): the transaction is recorded without amounts.
  qint64 AddPayDetail(qint64 chargeEntry, int payerSequence, Money amount, Money applied, qint64 depositEntry,
                      const QString& checkNumber, const QString& code, const QString& description, bool depositFlag,
                      bool zeroAmount);
  // The twin for claims the payer reverses (claim status 22): a take-back
  // code (type "V") books the take-back in the charge's adjustment amount
  // and, with clearPaid, clears the payer's paid flag.
  qint64 AddReversalDetail(qint64 chargeEntry, int payerSequence, Money amount, Money applied, qint64 depositEntry,
                           const QString& checkNumber, const QString& code, const QString& description,
                           bool depositFlag, bool clearPaid);

  // The patients' balances and last payments and the deposits' unapplied
  // amounts, gathered over the unit and written once each: the unit's end
  // state is the same as with a statement per posting. Run before anything
  // reads them (the deposit's rounding rest).
  void flush();

  // qryTrnType: MWPRO "Type" of a code, empty when MWPRO has no such code.
  QString codeType(const QString& code);
  bool codeExists(const QString& code);
  // The charge's "Amount"; none when there is no such charge.
  std::optional<Money> chargeAmount(qint64 entry);
  // qryChgPayTot: what is applied to the charge by transactions other than
  // zero ones (type "P"), the unit's own applications included.
  Money appliedToCharge(qint64 entry);

  // Every paid flag the writers (and markPaid) changed on a charge, with its
  // value before the first change: the undo puts them back.
  struct FlagChange {
    qint64 charge;
    QString field;  // "Insurance 1 Paid" ... "Guarantor Paid"
    QVariant before;
  };
  const QList<FlagChange>& flagChanges() const { return flagChanges_; }
  // Sets a paid flag of a charge, noting its earlier value.
  void setPaidFlag(qint64 charge, const QString& field, bool value);

  // The payer's fields by sequence.
  static QString paidAmountField(int sequence);  // "Insurance 1 Amount Paid"
  static QString paidField(int sequence);        // "Insurance 1 Paid"
  static QString responsibleField(int sequence);  // "Insurance 1 Responsible"
  static QString claimStatusField(int sequence);  // "Claim Status 1"

 private:
  struct Charge {
    qint64 entry = 0;
    QString chart, document, provider, facility;
    qint64 caseNumber = 0, claimNumber = 0;
    QVariant paid[4];  // "Insurance n Paid" as stored
    Money amount;
  };
  bool readCharge(qint64 entry, Charge& charge);
  qint64 writeTransaction(const Charge& charge, int sequence, Money stored, Money unapplied, qint64 deposit,
                          const QString& checkNumber, const QString& code, const QString& type,
                          const QString& description, const QString& step);
  void updtPatRef(const QString& chart, Money amount, const QString& step);
  void updtDepUA(qint64 deposit, Money amount, const QString& step);
  void addNewPax(qint64 charge, qint64 payment, Money amount, int sequence, qint64 deposit, const QString& type,
                 const QString& step);
  void addToCharge(qint64 charge, const QString& field, Money amount, const QString& paidFlag = QString());
  void notePaidFlag(const Charge& charge, int sequence, bool value);
  void markClaimWhenDone(const Charge& charge, int sequence, const QString& status);

  Database& db_;
  PreparedStatements sql_;
  PostingContext context_;
  QHash<QString, QPair<QString, QString>> codes_;  // code -> (type, description); type empty: unknown
  QHash<qint64, std::optional<Charge>> charges_;
  struct PatientChange {
    Money balance;
    bool lastPayment = false;
    Money lastPaymentAmount;
  };
  QHash<QString, PatientChange> patients_;
  QList<QString> patientOrder_;
  QHash<qint64, Money> deposits_;
  QHash<qint64, Money> applied_;  // appliedToCharge, once read
  // The context's dates as stored, formed once for the unit.
  QString postingDate_, today_, now_;
  QHash<QPair<qint64, QString>, bool> flagNoted_;
  QList<FlagChange> flagChanges_;
  // The statements, by their Part names.
  QString qryTrnType_, qryCharge_, insertTransaction_, patRef_, patLPay_, depUA_, pax_, openCharges_[4];
};
