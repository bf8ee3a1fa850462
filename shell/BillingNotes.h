#pragma once
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

class Database;

// The practice gateway's billing-note statements, over a connection the
// caller gives: the posting runs them on its own connection so that they join
// its unit of work.
class BillingNotes {
 public:
  explicit BillingNotes(Database& practice) : db_(practice) {}

  // qryOptionsBillCode: MWOPT "Create Billing Notes" and "Billing Note Code",
  // with "Code 1" and "Type" of that code's MWPRO row (empty without one).
  struct Options {
    bool createBillingNotes = false;
    QString billingNoteCode;
    QString code1;
    QString type;
  };
  Options qryOptionsBillCode();

  // qryFirstDocument: the distinct non-empty "Document Number" values of the
  // claim's transactions, ordered by "Date From".
  QStringList qryFirstDocument(qint64 claimNumber);

  // updtBillNotes835: one billing-note transaction (the fixed values of the
  // gateway's statement; amounts 0, "Documentation Type" "T").
  struct Note {
    QString chart;
    qint64 caseNumber = 0;
    QDate from, to;
    QString code, description, type, provider;
    QDate created;
    QDateTime modified;
    qint64 claimNumber = 0;
    QString document, whoPaid, checkNumber;
  };
  void updtBillNotes835(const Note& note);

 private:
  Database& db_;
};
