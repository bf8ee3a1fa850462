#pragma once
#include <QString>
#include <functional>
#include <stdexcept>

class AutopostCheck;

// The ERA options the review reads (the ERA setup's controls, read when the
// review starts).
struct ReviewOptions {
  bool usePrefix = false;               // cbUsePrefix "Use Chart Prefix"
  QString prefix;                       // edtPrefix
  bool applyPaymentWithLevelAdjs = false;  // cbApplyPaymentWithLevelAdjs
  bool procCode1 = false;               // cbProcCode1 "Use ProcedureCode1 if present."
  bool applyMMAdjPay = false;           // cbApplyMMAdjPay
};

// A review that stopped: the message names the claim it stopped at and the
// fault. Nothing of that run was written.
class ReviewError : public std::runtime_error {
 public:
  explicit ReviewError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
  QString message() const { return message_; }

 private:
  QString message_;
};

// The review of a read check (ReviewData): every claim is matched to a
// practice patient, every service line to a practice charge, the payer
// sequence is worked out, and each claim, line and line adjustment gets its
// verdict (Status, PostingReason, Apply) in the check's working tables.
//
// The rules run on the check as the previous review (or the reader) left it
// and write only what they reach. Every verdict of a run is written in one
// transaction of the working database at the end, with the crossover marks of
// the cases (the only practice rows the review changes) in one practice
// transaction just before; a run that stops on an error writes nothing and
// raises ReviewError naming the claim. Statuses and reasons are stored cut to
// their 30 characters.
//
// onClaim is called once per claim (the progress window's step).
class ClaimReview {
 public:
  using Step = std::function<void()>;
  ClaimReview(AutopostCheck& check, const ReviewOptions& options);
  ~ClaimReview();
  ClaimReview(const ClaimReview&) = delete;
  ClaimReview& operator=(const ClaimReview&) = delete;

  // Whether the check's carrier has an InsuranceCodes row (without one the
  // review shows "Code Not found" and goes on with every rule off and
  // "Do Not Apply").
  bool carrierRulesFound() const;
  int claimCount() const;
  void run(const Step& onClaim = {});

 private:
  struct State;
  std::unique_ptr<State> s_;
};
