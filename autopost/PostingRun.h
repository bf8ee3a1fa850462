#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "autopost/PaymentWriters.h"

class AutopostCheck;

// The posting of one reviewed check (Post835's work): the deposit, the
// denial notes and statuses, the payments of every postable line with their
// adjustments, the completion of charges, the patients' remainders and the
// deposit's rounding rests.
//
// The check posts as one unit: every practice write in one transaction of
// the check's practice connection, and every working-table write (the
// deposit reference, entry numbers, statuses, and each paid flag the unit
// changed on a charge with its earlier value, for the undo) in one
// transaction of the working database, opened before the practice one and
// committed right after it. A run that meets an error writes nothing; a stop
// between the two commits leaves practice rows that a review marks "Similar
// payment exists", never a second posting.
class PostingRun {
 public:
  // The ERA options of the posting (the ERA setup's controls).
  struct Options {
    QString depositCode = QStringLiteral("A");  // cbDefDepositCode
    bool addDeniedNote = false;                 // cbAddDeniedNote
    QString deniedNoteCode;                     // edtDeniedNote
    bool updateClaimStatusDenied = false;       // cbUpdateClaimStatusDenied
    bool markAllComplete = false;               // cbMarkAllComplete
  };
  enum class Outcome {
    Posted,
    NoDeposit,  // "EOB was not posted. Unable to find Deposit."
    Locked,     // a row another user holds: nothing written, try again
    Failed,     // any other error: nothing written
  };
  // Called before each claim and each of its lines.
  struct Progress {
    std::function<void(int claim, int claims, int lines)> claim;
    std::function<void()> line;
  };

  PostingRun(AutopostCheck& check, const Options& options, const PostingContext& context);
  ~PostingRun();
  PostingRun(const PostingRun&) = delete;
  PostingRun& operator=(const PostingRun&) = delete;

  // The charts of the check's matched claims, the patients a unit locks.
  QStringList charts() const;
  // One attempt at the unit.
  Outcome post(const Progress& progress = {});
  // After Failed: the step's text and the error's message (the log's two
  // lines), and which claim and line the unit stopped at.
  QString failedStep() const { return failedStep_; }
  QString failedMessage() const { return failedMessage_; }
  QString failedAt() const { return failedAt_; }
  // After Locked: the database's message.
  QString lockMessage() const { return failedMessage_; }
  // The working table that keeps the paid flags a posting changed, with
  // their earlier values: charge, flag, value before, and the check's
  // deposit. Created by the posting when missing.
  static QString mkPostedFlags();

 private:
  struct State;
  std::unique_ptr<State> s_;
  QString failedStep_, failedMessage_, failedAt_;
};
