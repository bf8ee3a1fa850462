/*
 * Records in the practice database that the claims of a build were billed. SetBillStatus1 and
 * SetBillStatus2 read the claims from the work tables, turn each one into a list of Steps and hand
 * it to Run::markClaim, which runs the list in one transaction and answers marked, not marked or
 * stopped. Run holds what the claims of one call share: the batch numbers, the note options, the
 * day and the claims left out. No claim is marked unless the receiver's mode or the caller's
 * option makes the run a production one. At the bottom, the claims dialog gathers its options from
 * the open windows and starts a run.
 */
#include "claims/BillingStatus.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QLabel>
#include <QProgressBar>
#include <functional>

#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "claims/Tfrm837Claims.h"
#include "claims/TfrmReports.h"
#include "claims/WorkTables.h"
#include "platform/Money.h"
#include "shell/ReceiverSettings.h"
#include "shell/TfrmPracticeManagement.h"
#include "shell/TfrmProgress.h"
#include "shell/WindowRegistry.h"

namespace {

// What the user is told, after "Claim <number>", when a statement finds the
// claim locked by another user: before the next try, and when the tries are
// used up.
struct LockTexts {
  const char* retry;
  // With kLockTries at 3, the retry text follows the first and second failed try and this one the
  // third. A run with a single try shows neither.
  const char* final;
};

// The texts begin with a space because markClaim puts them straight after the claim number. They
// are read as Latin-1, so other characters would come out garbled.
constexpr LockTexts kNoteTexts{
    " Record locked. Another user is editing this claim. Click OK to try again.",
    " Record locked. Another user is editing this claim. Billing Notes not entered. (1)"};
constexpr LockTexts kInitialDate1Texts{
    " Record locked. Another user is editing the claim. Click OK to try again.",
    " Record locked. Another user is editing the claim. Initial Billing Date not set."};
constexpr LockTexts kStatus1Texts{
    " Record locked. Another user is editing this claim. Click OK to try again.",
    " Record locked. Another user is editing this claim. Claim Status not set. (1)"};
constexpr LockTexts kBilled1Texts{
    " Record locked. Another user is editing the transaction for this claim. Click OK to try again.",
    " Record locked. Another user is editing the transaction for this claim. Billing Status not set."};
constexpr LockTexts kInitialDate2Texts{
    " Record locked. Another user is editing the claim. Click OK to try again.",
    " Record locked. Another user is editing the claim. Initial Billing 2 Date not set."};
constexpr LockTexts kStatus2Texts{
    " Record locked. Another user is editing this claim. Click OK to try again.",
    " Record locked. Another user is editing this claim. Initial Billing Status not set. (2)"};
constexpr LockTexts kBilled2Texts{
    " Record locked. Another user is editing the transaction for this claim. Click OK to try again. (2)",
    " Record locked. Another user is editing the transaction for this claim. Billed Status not set. (2)"};
constexpr LockTexts kCrossoverNoteTexts{
    " Record locked. Another user is editing the transaction for this claim. Click OK to try again.",
    " Record locked. Another user is editing the transaction for this claim. Billing Notes not entered."};

// The space at the front separates it from the carrier, which is joined on directly: carrier "ABC"
// gives "ABC Was Billed".
const QString kWasBilled = QStringLiteral(" Was Billed");
const QString kCrossoverNote = QStringLiteral("2nd Ins Billed as Crossover");

// The practice's billing-note choice and the note procedure it names.
struct NoteOptions {
  bool create = false;
  QString code;
  // False when the code names no row of MWPRO, so a mistyped note code switches the notes off.
  bool procedureExists = false;
  QVariant type;  // the procedure's "Type", becoming the note's "Transaction Type"

  // When this is false the claims are still marked; their step lists merely lack the note.
  bool writesNotes() const { return create && !code.isEmpty() && procedureExists; }
};

// One query fetches the option row and the procedure together. The LEFT JOIN keeps the option row
// when no procedure matches, so the choice is still read.
NoteOptions readNoteOptions(Database& db) {
  const QList<QVariantMap> rows = db.rows(
      R"(SELECT o."Create Billing Notes" AS "CreateNotes", o."Billing Note Code" AS "NoteCode",
                p."Code 1" AS "ProcedureCode", p."Type" AS "ProcedureType"
         FROM "MWOPT" o LEFT JOIN "MWPRO" p ON p."Code 1" = o."Billing Note Code")");
  NoteOptions options;
  // Without an option row the defaults stand, and writesNotes() is false.
  if (rows.isEmpty()) return options;
  const QVariantMap& row = rows.first();
  options.create = row.value("CreateNotes").toBool();
  options.code = row.value("NoteCode").toString();
  // The join compares on "Code 1", so a matched procedure has a value there and null can only mean
  // that none matched.
  options.procedureExists = !row.value("ProcedureCode").isNull();
  options.type = row.value("ProcedureType");
  return options;
}

// The claim's status row disappeared between the build and the marking.
struct ClaimMissing {};

// One statement of a claim's marking with the texts of its lock messages.
struct Step {
  LockTexts texts;
  // The closures capture the run and the claim by reference, so a Step must not outlive the call
  // that marks its claim.
  std::function<void()> run;
};

// Gives "Claim 120 (ABC00)", or just "Claim 120" when the chart number is empty.
QString claimName(const BilledClaim& claim) {
  QString name = QStringLiteral("Claim %1").arg(claim.claimNumber);
  if (!claim.chartNumber.isEmpty()) name += QStringLiteral(" (%1)").arg(claim.chartNumber);
  return name;
}

QString notMarkedText(const QList<BilledClaim>& claims) {
  QStringList lines;
  for (const BilledClaim& c : claims) lines << claimName(c);
  return QStringLiteral("These claims were sent but their billing status was not set:\n") + lines.join('\n');
}

}  // namespace

// The state of one SetBillStatus run.
struct BillingStatus::Run {
  // This and the options are references; the caller's objects must outlive the run.
  Database& db;
  const BillingStatusOptions& options;
  BillingStatusResult result;
  // Read once with the time below, so all claims of a run carry the same day even when it passes
  // midnight.
  QDate today = Clock::today();
  QDateTime now = Clock::now();
  NoteOptions notes;
  // Whole claims rather than numbers, because the closing message also names the chart. report()
  // copies the numbers to the result.
  QList<BilledClaim> notMarked;

  Run(Database& practice, const BillingStatusOptions& opts) : db(practice), options(opts) {}

  // Null counts are set to 0 over all claims, as the practice program keeps them.
  void fixSubmissionCounts(const QString& column) {
    // arg() replaces both %1 with the same quoted column. Rows that already hold a count are not
    // touched, so running this again does no harm.
    db.exec(QStringLiteral("UPDATE \"MWCLA\" SET %1 = 0 WHERE %1 IS NULL").arg(Database::quoted(column)), {}, "MWCLA");
  }

  // The next batch number. Called inside the write transaction of the first
  // claim that gets it, so no other desktop can read the same maximum before
  // this run has written it.
  qint64 nextBatchNumber(int payer) {
    // The payer number picks the column, so primary and secondary batches are counted separately.
    const QString column = QStringLiteral("Batch Number %1").arg(payer);
    const QVariant max = db.scalar(QStringLiteral("SELECT MAX(%1) FROM \"MWCLA\"").arg(Database::quoted(column)));
    // MAX is null when no claim has a number yet, and the first batch becomes 1. With a highest
    // number of 41 the result is 42.
    return (max.isNull() ? 0 : max.toLongLong()) + 1;
  }

  // Takes the document number of the claim's latest transaction that has one, so the note is filed
  // with it. A crossover note can thus pick up the number of the billing note inserted earlier in
  // the same transaction.
  QString noteDocumentNumber(const BilledClaim& claim) {
    const QList<QVariantMap> rows = db.rows(
        R"(SELECT "Document Number" FROM "MWTRN"
           WHERE "Claim Number" = :claim AND "Chart Number" = :chart AND "Case Number" = :case
             AND "Document Number" IS NOT NULL AND TRIM("Document Number") <> ''
           ORDER BY "Date From", "Entry Number")",
        {{"claim", claim.claimNumber}, {"chart", claim.chartNumber}, {"case", claim.caseNumber}});
    // The rows are sorted by date and then entry number, so the last one is the latest.
    if (!rows.isEmpty()) return rows.last().value("Document Number").toString();
    // With no number to borrow, one is made from the day: 5 March 2024 gives "2403050000".
    return today.toString(QStringLiteral("yyMMdd")) + QStringLiteral("0000");
  }

  void insertNote(const BilledClaim& claim, const QString& text) {
    const qint64 zero = 0;
    // The row is paid for all payers and owed by none. That keeps billedToInsured away from it,
    // since that update wants Responsible = 1 and Paid = 0. The amounts are zero, so the note does
    // not change what is owed.
    const QVariantMap row{
        {"Chart Number", claim.chartNumber},
        {"Case Number", claim.caseNumber},
        {"Claim Number", claim.claimNumber},
        {"Date From", today},
        {"Date To", today},
        {"Date Created", today},
        {"Date Modified", now},
        {"Procedure Code", notes.code},
        {"Description", text},
        {"Transaction Type", notes.type},
        {"Attending Provider", claim.provider},
        {"Units", qint64(Money::fromInt(1).raw())},
        {"Accept Assignment 1", 0},
        {"Accept Assignment 2", 0},
        {"Accept Assignment 3", 0},
        {"Billed To Insured 1", 1},
        {"Billed To Insured 2", 1},
        {"Billed To Insured 3", 1},
        {"Attorney Paid", 1},
        {"Guarantor Paid", 1},
        {"Insurance 1 Paid", 1},
        {"Insurance 2 Paid", 1},
        {"Insurance 3 Paid", 1},
        {"Insurance 1 Responsible", 0},
        {"Insurance 2 Responsible", 0},
        {"Insurance 3 Responsible", 0},
        {"Guarantor Responsible", 0},
        {"Attorney Responsible", 0},
        {"Claim Item Rejected", 0},
        {"Visit Number", 0},
        {"Visit Total in Series", 0},
        {"Diagnosis 1", 0},
        {"Diagnosis 2", 0},
        {"Diagnosis 3", 0},
        {"Diagnosis 4", 0},
        {"Documentation Type", "T"},
        {"Deposit ID", 0},
        {"CC Entry Number", 0},
        {"Guarantor Amount Paid", zero},
        {"Insurance 1 Amount Paid", zero},
        {"Insurance 2 Amount Paid", zero},
        {"Insurance 3 Amount Paid", zero},
        {"Attorney Amount Paid", zero},
        {"Adjustment Amount", zero},
        {"Minutes", zero},
        {"Amount", zero},
        {"Allowed Amount", zero},
        {"Price Indicator", "A"},
        {"Document Number", noteDocumentNumber(claim)},
        {"Unapplied Amount", zero},
    };
    db.insert("MWTRN", row);
  }

  // Sets the date only where it is still null, so billing a claim again keeps its first date.
  // Matching no row is therefore normal here; a missing claim is noticed by claimStatus.
  void initialBillingDate(const BilledClaim& claim, int payer) {
    const QString column = Database::quoted(QStringLiteral("Initial Billing Date %1").arg(payer));
    db.exec(QStringLiteral("UPDATE \"MWCLA\" SET %1 = :today WHERE \"Claim Number\" = :claim AND %1 IS NULL").arg(column),
            {{"today", today}, {"claim", claim.claimNumber}}, "MWCLA");
  }

  // Writes status, batch number, billing date and count in one UPDATE. Any payer other than 1 is
  // treated as secondary.
  void claimStatus(const BilledClaim& claim, int payer, qint64 batch) {
    const bool primary = payer == 1;
    const QString status = Database::quoted(QStringLiteral("Claim Status %1").arg(payer));
    const QString batchColumn = Database::quoted(QStringLiteral("Batch Number %1").arg(payer));
    // The date and count columns are not named after the payer number, so they are chosen here
    // instead of being built from it.
    const QString date = Database::quoted(primary ? "Primary Billing Date" : "Secondary Billing Date");
    const QString count = Database::quoted(primary ? "Primary Submission Count" : "Secondary Submission Cnt");
    // The count is normally fixed from null to 0 first; should that have
    // failed, a null count still becomes 1 rather than staying null.
    QString sql = QStringLiteral("UPDATE \"MWCLA\" SET %1 = :status, %2 = :batch, %3 = :today, %4 = COALESCE(%4, 0) + 1")
                      .arg(status, batchColumn, date, count);
    QVariantMap params{{"status", "2"}, {"batch", batch}, {"today", today}, {"claim", claim.claimNumber}};
    // Without a login the column is left out of the statement, which keeps the user code already
    // stored.
    if (!options.userCode.isEmpty()) {
      sql += QStringLiteral(", \"User Code\" = :user");
      params.insert("user", options.userCode);
    }
    sql += QStringLiteral(" WHERE \"Claim Number\" = :claim");
    QSqlQuery q = db.exec(sql, params, "MWCLA");
    // Read before finish(), because a finished query no longer reports its row count.
    const int affected = q.numRowsAffected();
    q.finish();
    // No row has this claim number. Throwing makes markClaim give up the transaction, so a note
    // inserted by an earlier step does not stay behind without its claim.
    if (affected == 0) throw ClaimMissing{};
  }

  // Marks the charges this payer is responsible for and has not paid. The type is compared as
  // text, so the single letters A to D qualify and later letters do not. A claim without such
  // charges changes no row, which is no error.
  void billedToInsured(const BilledClaim& claim, int payer) {
    const QString billed = Database::quoted(QStringLiteral("Billed To Insured %1").arg(payer));
    const QString responsible = Database::quoted(QStringLiteral("Insurance %1 Responsible").arg(payer));
    const QString paid = Database::quoted(QStringLiteral("Insurance %1 Paid").arg(payer));
    db.exec(QStringLiteral("UPDATE \"MWTRN\" SET %1 = 1 WHERE \"Claim Number\" = :claim AND \"Transaction Type\" <= :type"
                           " AND %2 = 1 AND %3 = 0")
                .arg(billed, responsible, paid),
            {{"claim", claim.claimNumber}, {"type", "D"}}, "MWTRN");
  }

  // Marked means committed. NotMarked leaves this claim out and lets the run go on. Stopped leaves
  // it out and ends the marking of all claims after it.
  enum class Outcome { Marked, NotMarked, Stopped };

  // Runs the claim's statements in one write transaction. With lockTries > 1
  // a lock tells the user which statement found the claim locked and, as the
  // message is closed, tries the whole claim again; after the last try the
  // claim is left untouched. Any other error stops the run.
  // takeBatch runs first inside the transaction; undoBatch forgets a batch
  // number taken by a try that was rolled back.
  Outcome markClaim(const BilledClaim& claim, const QList<Step>& steps, int lockTries,
                    const std::function<void()>& takeBatch, const std::function<void()>& undoBatch) {
    for (int attempt = 1;; ++attempt) {
      // Declared outside the try so the handlers can tell which step failed. It is still 0 when
      // beginning the transaction or taking the batch number fails, and the first step's texts are
      // then used.
      int current = 0;
      try {
        // Lives inside the try, so it is already gone when a handler opens a message box; the
        // database is not held while the user reads.
        Transaction transaction(db);
        // Has to come before the steps, because claimStatus reads the batch number it fills.
        takeBatch();
        for (; current < steps.size(); ++current) steps[current].run();
        transaction.commit();
        return Outcome::Marked;
      } catch (const ClaimMissing&) {
        // The number taken by this claim was not kept in the database, so the next claim must read
        // the maximum again.
        undoBatch();
        return Outcome::NotMarked;
      } catch (const DbError& e) {
        undoBatch();
        // The step list must not be empty, or the index would become -1. Both callers add at least
        // three steps.
        if (current >= steps.size()) current = int(steps.size()) - 1;  // the commit failed
        // With a single try, a lock is handled like any other database error and ends the run.
        if (!e.isLock() || lockTries <= 1) {
          result.error = e.message();
          return Outcome::Stopped;
        }
        const LockTexts& texts = steps[current].texts;
        const QString prefix = QStringLiteral("Claim %1").arg(claim.claimNumber);
        if (attempt >= lockTries) {
          Dialogs::showMessage(prefix + QString::fromLatin1(texts.final));
          return Outcome::NotMarked;
        }
        Dialogs::showMessage(prefix + QString::fromLatin1(texts.retry));
      }
    }
  }

  // Marks the claims of the billing groups in order with markOne, keeping the
  // progress window current. Once a claim stops the run, the claims after it
  // are only listed as not marked.
  void markGroups(const QList<QList<BilledClaim>>& groups,
                  const std::function<Outcome(const BilledClaim&)>& markOne) {
    showProgress(int(groups.size()));
    // A flag rather than a break, because the loops must still visit the remaining claims to list
    // them.
    bool stopped = false;
    for (int g = 0; g < groups.size(); ++g) {
      const QList<BilledClaim>& claims = groups[g];
      progressGroup(g, int(claims.size()));
      for (int i = 0; i < claims.size(); ++i) {
        const BilledClaim& claim = claims[i];
        if (stopped) {
          notMarked << claim;
          continue;
        }
        switch (markOne(claim)) {
          case Outcome::Marked:
            // Reached only after the commit, so the list holds no claim whose changes were rolled
            // back.
            result.marked << claim.claimNumber;
            break;
          case Outcome::NotMarked:
            notMarked << claim;
            break;
          case Outcome::Stopped:
            notMarked << claim;
            stopped = true;
            break;
        }
        // Counts claims dealt with, marked or not, so the gauge also moves past locked claims.
        progressClaim(i + 1);
      }
    }
    closeProgress();
  }

  // Reads the build's claims and the note options. Should either fail, the run
  // ends with that error and every claim read is named as not marked.
  bool readBuild(Database& workTables, QList<QList<BilledClaim>>& groups) {
    try {
      // If this fails, groups stays empty and only the error is shown. If the note options fail,
      // groups is already filled and all its claims are named.
      groups = claimsOfBuild(workTables);
      notes = readNoteOptions(db);
      return true;
    } catch (const DbError& e) {
      result.error = e.message();
      listNotMarked(groups);
      // The callers return at once on false. Calling report() a second time would add the same
      // numbers to the result again.
      report();
      return false;
    }
  }

  void listNotMarked(const QList<QList<BilledClaim>>& groups) {
    for (const auto& claims : groups)
      for (const BilledClaim& c : claims) notMarked << c;
  }

  void showProgress(int groups) {
    if (!options.progress) return;
    options.progress->Label1->setText(QStringLiteral("Marking claim status."));
    // The maximum is kept at 1 or more, because a range of 0 to 0 turns a QProgressBar into a busy
    // indicator.
    options.progress->gTotal->setRange(0, qMax(groups, 1));
    options.progress->gTotal->setValue(0);
    options.progress->gCurrent->setRange(0, 1);
    options.progress->gCurrent->setValue(0);
    options.progress->show();
    // The marking runs without returning to the event loop, so the window paints only when events
    // are processed here.
    QCoreApplication::processEvents();
  }
  void progressGroup(int group, int claims) {
    if (!options.progress) return;
    // Shows the groups finished before this one: with four groups it goes 0, 1, 2, 3.
    options.progress->gTotal->setValue(group);
    options.progress->gCurrent->setRange(0, qMax(claims, 1));
    options.progress->gCurrent->setValue(0);
    QCoreApplication::processEvents();
  }
  void progressClaim(int claim) {
    if (!options.progress) return;
    options.progress->gCurrent->setValue(claim);
    QCoreApplication::processEvents();
  }
  void closeProgress() {
    if (options.progress) options.progress->close();
  }

  // Tells the user about the claims that were sent but not marked: with the
  // error that stopped the run, or on their own.
  void report() {
    // Must run once per run, after the last claim, since it appends to the result's list.
    for (const BilledClaim& c : notMarked) result.notMarked << c.claimNumber;
    if (!result.error.isEmpty()) {
      // When both exist, the error and the claim list share one message, so the user sees the
      // cause next to the claims it concerns.
      Dialogs::showMessage(notMarked.isEmpty() ? result.error : result.error + "\n\n" + notMarkedText(notMarked));
    } else if (!notMarked.isEmpty()) {
      Dialogs::showMessage(notMarkedText(notMarked));
    }
  }
};

BillingStatus::BillingStatus(Database& practice, Database& workTables, BillingStatusOptions options)
    : practice_(practice), workTables_(workTables), options_(std::move(options)) {}

bool BillingStatus::isProduction(const QString& transmissionMode) {
  // The semicolons around the mode make the search match a whole word: "Active" is found as
  // ";Active;", while "Act" becomes ";Act;" and is not. The comparison is case-sensitive.
  return !transmissionMode.isEmpty() &&
         QStringLiteral(";Active;Production;").contains(QLatin1Char(';') + transmissionMode + QLatin1Char(';'));
}

// Returns one inner list per Providers row, joined to its claims by "ID".
QList<QList<BilledClaim>> BillingStatus::claimsOfBuild(Database& workTables) {
  // The billing groups in the order the verification report lists them, each
  // group's claims by claim number.
  const QList<QVariantMap> groups = workTables.rows(
      R"(SELECT "ID" FROM "Providers" ORDER BY "EDIReceiver", "Provider", "Insurance", "Facility", "ID")");
  QList<QList<BilledClaim>> out;
  for (const QVariantMap& group : groups) {
    const QList<QVariantMap> rows = workTables.rows(
        R"(SELECT "ClaimNumber", "ChartNumber", "CaseNumber", "Insurance", "Provider", "CrossOver"
           FROM "Claims" WHERE "ID" = :id ORDER BY "ClaimNumber")",
        {{"id", group.value("ID")}});
    QList<BilledClaim> claims;
    for (const QVariantMap& row : rows) {
      BilledClaim c;
      c.claimNumber = row.value("ClaimNumber").toLongLong();
      c.chartNumber = row.value("ChartNumber").toString();
      c.caseNumber = row.value("CaseNumber").toLongLong();
      c.insurance = row.value("Insurance").toString();
      c.provider = row.value("Provider").toString();
      c.crossOver = row.value("CrossOver").toBool();
      claims << c;
    }
    // A group without claims is added as an empty list, so the outer size still equals the number
    // of groups.
    out << claims;
  }
  return out;
}

BillingStatusResult BillingStatus::SetBillStatus1() {
  Run run(practice_, options_);
  try {
    // Done before the production check, so null counts are repaired for a test receiver too. A
    // failure is shown but does not end this run, because claimStatus copes with a null count.
    run.fixSubmissionCounts("Primary Submission Count");
  } catch (const DbError& e) {
    Dialogs::showMessage(e.message());
  }
  run.result.production = options_.assumeProduction || isProduction(options_.transmissionMode);
  if (!run.result.production) return run.result;

  QList<QList<BilledClaim>> groups;
  if (!run.readBuild(workTables_, groups)) return run.result;

  // Builds the claim's steps in the order they are written; the first that fails decides which
  // lock message appears.
  run.markGroups(groups, [&](const BilledClaim& claim) {
    QList<Step> steps;
    if (run.notes.writesNotes())
      steps << Step{kNoteTexts, [&] { run.insertNote(claim, claim.insurance + kWasBilled); }};
    steps << Step{kInitialDate1Texts, [&] { run.initialBillingDate(claim, 1); }};
    // The optional is read when the step runs, not when it is added. By then takeBatch has filled
    // it.
    steps << Step{kStatus1Texts, [&] { run.claimStatus(claim, 1, *run.result.batchNumber); }};
    steps << Step{kBilled1Texts, [&] { run.billedToInsured(claim, 1); }};
    // A crossover claim is billed to both payers by one file, so the second payer's marks join the
    // same transaction and stand or fall with the first's.
    if (claim.crossOver) {
      steps << Step{kInitialDate2Texts, [&] { run.initialBillingDate(claim, 2); }};
      steps << Step{kStatus2Texts, [&] { run.claimStatus(claim, 2, *run.result.batchNumber2); }};
      steps << Step{kBilled2Texts, [&] { run.billedToInsured(claim, 2); }};
      if (run.notes.writesNotes())
        steps << Step{kCrossoverNoteTexts, [&] { run.insertNote(claim, kCrossoverNote); }};
    }
    // These remember whether the current try took a number, as opposed to finding one left by an
    // earlier claim.
    bool took1 = false, took2 = false;
    const auto take = [&] {
      took1 = took2 = false;
      // The first claim takes the number and later ones reuse it, so the whole run shares one
      // batch.
      if (!run.result.batchNumber) {
        run.result.batchNumber = run.nextBatchNumber(1);
        took1 = true;
      }
      // Taken only when the first crossover claim comes up; a run without any leaves batchNumber2
      // empty.
      if (claim.crossOver && !run.result.batchNumber2) {
        run.result.batchNumber2 = run.nextBatchNumber(2);
        took2 = true;
      }
    };
    const auto undo = [&] {
      // Only a number from this try is forgotten. If claim 1 took 42 and was rolled back, claim 2
      // reads the maximum afresh; if claim 1 was committed with 42, a later failure leaves 42 in
      // place.
      if (took1) run.result.batchNumber.reset();
      if (took2) run.result.batchNumber2.reset();
      took1 = took2 = false;
    };
    return run.markClaim(claim, steps, kLockTries, take, undo);
  });
  run.report();
  return run.result;
}

BillingStatusResult BillingStatus::SetBillStatus2() {
  Run run(practice_, options_);
  // Worked out before the counts are fixed, because the error path below needs it to know whether
  // claims were really sent.
  const bool production = options_.assumeProduction || isProduction(options_.transmissionMode);

  QList<QList<BilledClaim>> groups;
  try {
    run.fixSubmissionCounts("Secondary Submission Cnt");
  } catch (const DbError& e) {
    // Unlike in SetBillStatus1, this failure ends the run before any claim is marked.
    run.result.error = e.message();
    if (production) {
      try {
        // Read only to name the claims. If this fails as well, the list stays empty and the first
        // error is still the one reported.
        groups = claimsOfBuild(workTables_);
      } catch (const DbError&) {
      }
      run.listNotMarked(groups);
    }
    run.report();
    return run.result;
  }
  run.result.production = production;
  if (!production) return run.result;

  if (!run.readBuild(workTables_, groups)) return run.result;

  run.markGroups(groups, [&](const BilledClaim& claim) {
    QList<Step> steps;
    if (run.notes.writesNotes())
      steps << Step{kNoteTexts, [&] { run.insertNote(claim, claim.insurance + kWasBilled); }};
    steps << Step{kInitialDate2Texts, [&] { run.initialBillingDate(claim, 2); }};
    // In this run batchNumber holds the secondary payer's number, taken from "Batch Number 2".
    steps << Step{kStatus2Texts, [&] { run.claimStatus(claim, 2, *run.result.batchNumber); }};
    steps << Step{kBilled2Texts, [&] { run.billedToInsured(claim, 2); }};
    bool took = false;
    const auto take = [&] {
      took = false;
      if (!run.result.batchNumber) {
        run.result.batchNumber = run.nextBatchNumber(2);
        took = true;
      }
    };
    const auto undo = [&] {
      if (took) run.result.batchNumber.reset();
      took = false;
    };
    // No lock retries here: the first failure ends the run with its message.
    return run.markClaim(claim, steps, 1, take, undo);
  });
  run.report();
  return run.result;
}

namespace {

// The claims dialog's write-back: the practice database of the gateway, the
// receiver row it holds, the logged-in user, and the work tables through the
// verification report's connection, closed again at the end.
void writeBack(Tfrm837Claims& dialog, bool primary) {
  WindowRegistry& w = win();
  const ReceiverSettings& rs = receiverSettings();
  // Thrown to the dialog's caller, since nothing in this function catches it.
  if (!w.frmPracticeManagement) throw DbError(QStringLiteral("The practice database is not open."));
  BillingStatusOptions options;
  options.transmissionMode = w.frmPracticeManagement->qryEDIRec().value(QStringLiteral("Transmission Mode")).toString();
  const auto* production = dialog.findChild<QCheckBox*>(QStringLiteral("cbProduction"));
  // A dialog without the check box counts as not ticked.
  options.assumeProduction = production && production->isChecked();
  options.userCode = rs.UserCode;
  options.progress = w.frmProgress;

  std::unique_ptr<Database> own;
  Database* work = nullptr;
  // Uses the report window's connection when that window exists; otherwise opens one that this
  // function owns.
  if (w.frmReports) {
    w.frmReports->connectWorkTables(rs.PracticeProductDirectory);
    work = w.frmReports->connVorlandRep.get();
  } else {
    own = WorkTables::open(rs.PracticeProductDirectory);
    work = own.get();
  }
  // Disconnects on each way out, also when marking throws. Locals are destroyed in reverse order,
  // so status goes first, then this guard, then own, and status does not outlive the connection it
  // refers to.
  struct Close {
    TfrmReports* reports;
    ~Close() {
      if (reports) reports->disconnectWorkTables();
    }
  } close{w.frmReports};
  BillingStatus status(w.frmPracticeManagement->practiceDb(), *work, options);
  // The result is not used, because the run has already told the user about an error or unmarked
  // claims.
  if (primary)
    status.SetBillStatus1();
  else
    status.SetBillStatus2();
}

}  // namespace

void Tfrm837Claims::SetBillStatus1() { writeBack(*this, true); }

void Tfrm837Claims::SetBillStatus2() { writeBack(*this, false); }
