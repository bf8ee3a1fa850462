#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <stdexcept>

#include "inbox/SentClaimMap.h"

class Database;
class RecordLocks;
class TfrmPracticeManagement;
class X12SegmentReader;

// A write-back that could not finish. Claims written before it stay written.
class WriteBackError : public std::runtime_error {
 public:
  WriteBackError(const QString& message, bool keepUnprocessed)
      : std::runtime_error(message.toStdString()), message_(message), keepUnprocessed_(keepUnprocessed) {}
  QString message() const { return message_; }
  // Some of the report's rejections are not written (a claim another user
  // holds, a database failure): the report must be offered again, so it is
  // not marked processed. A fault of the file itself would fail again, and
  // the report is marked as usual.
  bool keepUnprocessed() const { return keepUnprocessed_; }

 private:
  QString message_;
  bool keepUnprocessed_;
};

// The write-back of rejections onto the practice's claims (MWCLA), over the
// gateway's practice database (TfrmPracticeManagement::practiceDb()) and its
// reports-folder tables (postTransmitDb()).
//
// - MapANSI837 builds the map of a sent claim file (inbox/SentClaimMap.h);
//   the gateway's ClaimMap holds its entries as text.
// - The 997/999 workers read an acknowledgement with the shared segment
//   reader: a rejected batch (TA1 "R" for the file named by TA101, AK5/IK5
//   "R" for a set) sets "1" on its claims so that they are billed again; a
//   rejected claim (an AK3/IK3 position inside its block, or the claim a CTX
//   names, when its set is not wholly accepted) gets "3". A group's sent file
//   is the reports folder's AK102 + ".837"; an AK102 (or TA101) that is not a
//   control number, or a file that is missing, shows "Could not find " with
//   the path and changes no claim of that group.
// - UpdateClaimMemoStatus and CheckRejects write the rows that the
//   clearinghouse-report readers gather in Rejectionstmp.
//
// Each claim is one unit: its status (and comment) are written in one
// transaction while this desktop holds the claim's record lock. A lock is
// tried kLockTries times, kLockPauseMs apart; a claim still held by another
// user is left untouched and the worker ends with WriteBackError naming its
// chart and claim number (keepUnprocessed). Claims of a secondary claim file
// (the block's SBR01 "S") and, where no block is known, claims whose
// "Claim Status 1" is "6" with "Secondary Billing Method" "E" get their
// status in "Claim Status 2": the primary status stays as settled.
//
// Other faults end a worker with WriteBackError too (a bad position element
// names the file, segment and element). What the user is told on the way
// ("Could not find ...") goes through Dialogs.
class RejectionWriteBack {
 public:
  static constexpr int kLockTries = 3;
  static constexpr int kLockPauseMs = 1000;  // shortened in tests by SABLECREST_WAIT_MS
  static constexpr const char* kRejectionsTable = "Rejectionstmp";
  // Rejectionstmp: ClaimNumber Char(15), Message Memo, Rejected Logical,
  // SecondId Char(15), at most one row per ClaimNumber.
  static QString mkRejections();

  explicit RejectionWriteBack(TfrmPracticeManagement& gateway);
  ~RejectionWriteBack();
  RejectionWriteBack(const RejectionWriteBack&) = delete;
  RejectionWriteBack& operator=(const RejectionWriteBack&) = delete;

  // The map of the sent claim file at fileName; "Could not find " + path when
  // it is missing, and then an empty map.
  void MapANSI837(const QString& fileName);
  const QList<SentClaim>& map() const { return map_; }

  void Process997BatchRej(const QString& fileName);
  void Process999BatchRej(const QString& fileName);
  void Process997ClaimRej(const QString& fileName);
  void Process999ClaimRej(const QString& fileName);

  // claimNumber as text ("0042" is claim 42; anything else that is no claim
  // number changes nothing); status "3" sets the claim's status, any other
  // leaves it. The comment becomes message followed by the old comment, and
  // "User Code" becomes UserCode when that is not empty. secondId is not used.
  void UpdateClaimMemoStatus(const QString& claimNumber, const QString& status, const QString& secondId,
                             const QString& message);
  // Every Rejectionstmp row in ClaimNumber order through UpdateClaimMemoStatus
  // (status "3" when Rejected); a missing table has no rows.
  void CheckRejects();

  // The clearinghouse reports' workers (inbox/ClearinghouseRejections.cpp).
  // IBR, EBR and DPR find each claim by its chart and claim number and write
  // it as one unit: "3" when the report rejects it, and the report's file
  // name and messages in front of its comment. CareVu gathers its claims in
  // Rejectionstmp for CheckRejects. A file that cannot be read ends the
  // worker with WriteBackError (keepUnprocessed).
  void ProcessRejectsCareVu(const QString& fileName);
  void ProcessRejectsIBR(const QString& fileName);
  void ProcessRejectsEBR(const QString& fileName);
  void ProcessRejectsDPR(const QString& fileName);
  // Rejectionstmp made empty (created when missing), so that a CheckRejects
  // that follows writes only what the next CareVu run gathers.
  void EmptyRejections();

 private:
  enum class Kind { Ack997, Ack999 };
  void processBatch(const QString& fileName, Kind kind);
  void processClaims(const QString& fileName, Kind kind);
  // Runs each segment of the acknowledgement through onSegment, when the file
  // acknowledges health care claims at all (an AK1 with AK101 "HC").
  void walk(const QString& fileName, const std::function<void(const X12SegmentReader&)>& onSegment);
  // The map of the sent file that a control number names.
  void mapControlNumber(const QString& number);
  void publishMap();

  struct ClaimKey {
    qint64 claimNumber = 0;
    QString chartNumber;  // empty: found by claim number alone
    int statusField = 0;  // 0: decided from the claim's row
  };
  // A claim of a clearinghouse report and what is put in front of its comment.
  struct ReportClaim;
  void writeReportClaim(const ReportClaim& claim);
  void writeStatus(const SentClaim& entry, const QString& status);
  void writeStatus(const ClaimKey& key, const QString& status);
  // Runs work as the claim's unit, with its lock, retrying a lock.
  void inClaimUnit(const ClaimKey& key, const std::function<void()>& work);
  int statusFieldOf(const ClaimKey& key);
  RecordLocks& locks();
  Database& practice();

  TfrmPracticeManagement& gateway_;
  QList<SentClaim> map_;
  std::unique_ptr<Database> lockDb_;
  std::unique_ptr<RecordLocks> locks_;
};
