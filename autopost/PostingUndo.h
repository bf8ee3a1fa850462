#pragma once
#include <QString>
#include <QStringList>
#include <memory>

#include "autopost/PaymentWriters.h"

class AutopostCheck;

// The undo of a posted check (ToolButton3's work): every payment, adjustment
// and take-back the posting wrote is found through the entry numbers of the
// working tables and taken out again with its application; the charge, the
// patient and the deposit get back exactly what the posting gave them, the
// paid flags the posting changed get their earlier values (a payer's flag
// stays set while the charge still has a payment of that payer), and the
// lines and adjustments are reset for a new review.
//
// A transaction is found only when every condition holds, with the amount as
// the posting wrote it (0 for a zero transaction); one that is not found (the
// practice deleted or changed it meanwhile) is left with its line as it is.
// Like the posting, the undo is one unit: practice writes in one
// transaction, working-table writes in one working-database transaction
// committed right after it; an error changes nothing.
class PostingUndo {
 public:
  enum class Outcome { Undone, Locked, Failed };

  PostingUndo(AutopostCheck& check, const PostingContext& context);
  ~PostingUndo();
  PostingUndo(const PostingUndo&) = delete;
  PostingUndo& operator=(const PostingUndo&) = delete;

  // The charts of the claims the undo walks.
  QStringList charts() const;
  Outcome undo();
  // After Locked or Failed: where the unit stopped ("claim 1 (SMIJO000-1),
  // line 2") and the database's message.
  QString failedAt() const { return failedAt_; }
  QString failedMessage() const { return failedMessage_; }

 private:
  struct State;
  std::unique_ptr<State> s_;
  QString failedAt_, failedMessage_;
};
