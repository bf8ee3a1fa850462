/*
 * Runs billing-status marking against a practice database and checks what it leaves behind on
 * claims, charges and billing notes. A Practice holds the stored claims and charges, and its
 * BuildTables hold the rows saying which claims a build sent; a BillingStatus made over both
 * connections joins the two. Tests load the dialog answers with script() before a run, then read
 * the result, the dialog log and the tables afterwards. The clock is pinned through an environment
 * variable so dates and document numbers can be compared exactly. The lock tests let a second
 * process hold the practice's write lock while the run is under way.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDate>
#include <QFile>
#include <QSet>
#include <QTimer>

#include "claims/BillingStatus.h"
#include "claims/Tfrm837Claims.h"
#include "claims/TfrmReports.h"
#include "claims/WorkTables.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "shell/ReceiverSettings.h"
#include "shell/TfrmPracticeManagement.h"
#include "shell/TfrmProgress.h"
#include "shell/WindowRegistry.h"
#include "tests/support/DialogScript.h"
#include "tests/support/ProcessLock.h"
#include "tests/support/TestEnv.h"
#include "tools/PracticeFixture.h"

// QString lives in the global namespace, so this overload must too: GoogleTest finds PrintTo by
// argument-dependent lookup and would miss it inside the unnamed namespace below. Failed
// comparisons then show the text in quotes.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using TestDialogs::script;
using TestDialogs::dialogLog;
using TestDialogs::messages;

// Must stay the same day as SABLECREST_NOW in the Practice constructor, because the tests compare
// written dates with it.
const QDate kToday(2026, 3, 14);

// The build's work tables as a build leaves them, with the rows a test names.
class BuildTables {
 public:
  explicit BuildTables(const QString& folder) : db_(WorkTables::open(folder)), tables_(*db_) { tables_.Recreate(); }
  Database& db() { return *db_; }
  // Returns the new provider row's number. claim() stores it as the claim's ID, which is what ties
  // a claim to its receiver, provider and insurance.
  qint64 group(const QString& receiver, const QString& provider, const QString& insurance) {
    WorkTables::ProviderRow row;
    row.EDIReceiver = receiver;
    row.Provider = provider;
    row.Insurance = insurance;
    return tables_.AppendProvider(row);
  }
  // Pass the number group() returned, not a claim number, as the first argument. The crossOver
  // flag makes a primary run mark the second payer as well.
  void claim(qint64 group, qint64 claim, const QString& chart, qint64 caseNumber, const QString& insurance,
             bool crossOver = false) {
    WorkTables::ClaimRow row;
    row.ID = group;
    row.ClaimNumber = claim;
    row.ChartNumber = chart;
    row.CaseNumber = caseNumber;
    row.Insurance = insurance;
    row.Provider = "DR1";
    row.CrossOver = crossOver;
    tables_.AppendClaim(row);
  }

 private:
  // Declared before tables_, which is constructed from *db_. Members initialise in declaration
  // order, so swapping the two would dereference an empty pointer.
  std::unique_ptr<Database> db_;
  WorkTables tables_;
};

// A practice with the billing-note option on and three claims sent to one
// receiver: claims 101 and 102 billed to AETNA, claim 103 to MCARE with a
// crossover to the second payer.
struct Practice {
  PracticeFixture f;
  BuildTables work;

  // The arguments switch off or misdirect the billing note. A different folder lets a second
  // practice exist beside the first in one test.
  explicit Practice(bool notes = true, const QString& noteCode = "BNOTE", const QString& folder = "practice")
      : f(TestEnv::makeDir(folder)), work(TestEnv::makeDir(folder + "/Sablecrest")) {
    // The variable belongs to the whole process, and the destructor removes it. When two practices
    // are alive, the first one destroyed unpins the clock for the other.
    qputenv("SABLECREST_NOW", "2026-03-14T09:30:15");
    f.add("MWOPT", {{"Create Billing Notes", notes}, {"Billing Note Code", noteCode}});
    f.add("MWPRO", {{"Code 1", "BNOTE"}, {"Type", "M"}, {"Description", "Billing note"}});
    f.add("MWPRO", {{"Code 1", "99213"}, {"Type", "A"}});
    // Claim 99 is absent from the build, so it is never marked. It supplies the batch numbers in
    // use, 41 and 7, from which the next run gets 42 for the first payer and 8 for the second.
    f.add("MWCLA", {{"Claim Number", 99}, {"Chart Number", "OLDXX000"}, {"Batch Number 1", 41},
                    {"Batch Number 2", 7}, {"Claim Status 1", "2"}, {"Primary Submission Count", 1}});
    // No submission count and no initial billing date, so this claim covers the start from null.
    // Claim 102 has both and covers counting on from 2 and keeping an earlier date.
    f.add("MWCLA", {{"Claim Number", 101}, {"Chart Number", "SMIJO000"}, {"Case Number", 1},
                    {"Claim Status 1", "1"}, {"User Code", "OLD"}});
    f.add("MWCLA", {{"Claim Number", 102}, {"Chart Number", "DOEJA000"}, {"Case Number", 2},
                    {"Claim Status 1", "1"}, {"Initial Billing Date 1", QDate(2025, 12, 1)},
                    {"Primary Submission Count", 2}, {"User Code", "OLD"}});
    f.add("MWCLA", {{"Claim Number", 103}, {"Chart Number", "ROEBO000"}, {"Case Number", 3},
                    {"Claim Status 1", "1"}, {"Claim Status 2", "0"}, {"User Code", "OLD"}});
    // Claim 101: an open charge, one already paid by insurance 1, a payment,
    // and a charge insurance 1 is not responsible for.
    charge(101, "SMIJO000", 1, "A", true, false, "DOC-A", QDate(2026, 2, 1));
    charge(101, "SMIJO000", 1, "A", true, true, "DOC-B", QDate(2026, 2, 9));
    charge(101, "SMIJO000", 1, "E", true, false, "", QDate(2026, 2, 10));
    charge(101, "SMIJO000", 1, "D", false, false, "", QDate(2026, 2, 3));
    // Claim 102: no document numbers at all.
    charge(102, "DOEJA000", 2, "B", true, false, "", QDate(2026, 2, 2));
    // Claim 103: responsible to both payers.
    const qint64 entry = charge(103, "ROEBO000", 3, "A", true, false, "  ", QDate(2026, 2, 5));
    // charge() sets only the first payer's responsibility, so the second payer's flags are added
    // afterwards to this one row, found by the entry number that charge() returned.
    f.db().exec(R"(UPDATE "MWTRN" SET "Insurance 2 Responsible" = 1, "Insurance 2 Paid" = 0 WHERE "Entry Number" = :e)",
                {{"e", entry}});

    // The insurance of the build row ends up in the note text, so the two groups give "AETNA Was
    // Billed" and "MCARE Was Billed".
    const qint64 aetna = work.group("EDI01", "DR1", "AETNA");
    const qint64 mcare = work.group("EDI01", "DR1", "MCARE");
    work.claim(aetna, 101, "SMIJO000", 1, "AETNA");
    work.claim(aetna, 102, "DOEJA000", 2, "AETNA");
    work.claim(mcare, 103, "ROEBO000", 3, "MCARE", true);
  }
  ~Practice() { qunsetenv("SABLECREST_NOW"); }

  // Each row gets procedure code 99213, which keeps charges apart from billing notes: billed()
  // leaves out BNOTE rows and notes() takes only those.
  qint64 charge(qint64 claim, const QString& chart, qint64 caseNumber, const QString& type, bool responsible,
                bool paid, const QString& document, const QDate& from) {
    return f.add("MWTRN", {{"Claim Number", claim}, {"Chart Number", chart}, {"Case Number", caseNumber},
                           {"Transaction Type", type}, {"Procedure Code", "99213"}, {"Amount", "80.00"},
                           {"Insurance 1 Responsible", responsible}, {"Insurance 1 Paid", paid},
                           {"Billed To Insured 1", false}, {"Billed To Insured 2", false},
                           {"Document Number", document}, {"Date From", from}});
  }

  // A claim that does not exist gives an empty map. Its values then read as null, "" or 0, and so
  // does a misspelt column name, so an isNull() check passes for either.
  QVariantMap claim(qint64 number) {
    return f.db().rows(R"(SELECT * FROM "MWCLA" WHERE "Claim Number" = :c)", {{"c", number}}).value(0);
  }
  QList<QVariantMap> notes(qint64 claim) {
    return f.db().rows(R"(SELECT * FROM "MWTRN" WHERE "Claim Number" = :c AND "Procedure Code" = 'BNOTE'
                          ORDER BY "Entry Number")",
                       {{"c", claim}});
  }
  // The payer number goes into the column name, which a bound parameter cannot replace. Notes are
  // left out because they are written with "Billed To Insured 1" already set: claim 101 would
  // otherwise read {1, 0, 0, 0, 1} after a primary run.
  QList<int> billed(qint64 claim, int payer) {
    QList<int> out;
    for (const QVariantMap& r :
         f.db().rows(QStringLiteral(R"(SELECT "Billed To Insured %1" AS b FROM "MWTRN" WHERE "Claim Number" = :c
                                       AND "Procedure Code" <> 'BNOTE' ORDER BY "Entry Number")")
                         .arg(payer),
                     {{"c", claim}}))
      out << r.value("b").toInt();
    return out;
  }

  BillingStatus writer(const QString& mode = "Production", const QString& user = "JANE") {
    // The false is the assume-production switch, so only the mode decides here whether a run marks
    // claims. The null pointer means no progress window; tests needing either build their own
    // BillingStatus.
    return BillingStatus(f.db(), work.db(), BillingStatusOptions{mode, false, user, nullptr});
  }
};

QString iso(const QDate& d) { return d.toString("yyyy-MM-dd"); }

// Another desktop editing claim 101: it holds the practice database's write
// lock until a line matching `until` appears in the dialog log, or until released.
struct OtherDesktop : ProcessLock {
  // The statement changes only claim 101, but SQLite's write lock covers the whole database file,
  // so writes for claims 102 and 103 are blocked as well.
  explicit OtherDesktop(const QString& file, const QString& until = QString())
      : ProcessLock(file, R"(UPDATE "MWCLA" SET "Comment" = 'editing' WHERE "Claim Number" = 101;)", until) {}
};


}  // namespace

// Exactly two words count as production. The comparison is case-sensitive and takes no
// abbreviation, and an empty mode counts as a test receiver.
TEST(BillingStatus, ProductionType) {
  EXPECT_TRUE(BillingStatus::isProduction("Production"));
  EXPECT_TRUE(BillingStatus::isProduction("Active"));
  EXPECT_FALSE(BillingStatus::isProduction(""));
  EXPECT_FALSE(BillingStatus::isProduction("Test"));
  EXPECT_FALSE(BillingStatus::isProduction("production"));
  EXPECT_FALSE(BillingStatus::isProduction("Prod"));
}

// The two payers have separate batch number series. One primary run takes a number from each: 41
// leads to 42 for all three claims, and 7 leads to 8 for the crossover.
TEST(BillingStatus, PrimaryRunMarksEveryClaimWithOneNewBatchNumber) {
  Practice p;
  script({});
  const BillingStatusResult r = p.writer().SetBillStatus1();
  EXPECT_TRUE(r.production);
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(r.marked, (QList<qint64>{101, 102, 103}));
  EXPECT_TRUE(r.notMarked.isEmpty());
  ASSERT_TRUE(r.batchNumber && r.batchNumber2);
  EXPECT_EQ(*r.batchNumber, 42);
  EXPECT_EQ(*r.batchNumber2, 8);
  EXPECT_TRUE(messages().isEmpty()) << dialogLog().toStdString();

  for (qint64 n : {101, 102, 103}) {
    const QVariantMap c = p.claim(n);
    EXPECT_EQ(c.value("Claim Status 1").toString(), "2") << n;
    EXPECT_EQ(c.value("Batch Number 1").toLongLong(), 42) << n;
    EXPECT_EQ(c.value("Primary Billing Date").toString(), iso(kToday)) << n;
    EXPECT_EQ(c.value("User Code").toString(), "JANE") << n;
  }
  // A null count becomes 1, a count of 2 becomes 3; a set initial date stays.
  EXPECT_EQ(p.claim(101).value("Primary Submission Count").toInt(), 1);
  EXPECT_EQ(p.claim(102).value("Primary Submission Count").toInt(), 3);
  EXPECT_EQ(p.claim(101).value("Initial Billing Date 1").toString(), iso(kToday));
  EXPECT_EQ(p.claim(102).value("Initial Billing Date 1").toString(), "2025-12-01");
  // The count fix runs over every claim, sent or not.
  EXPECT_EQ(p.claim(99).value("Primary Submission Count").toInt(), 1);
  EXPECT_EQ(p.claim(99).value("Batch Number 1").toInt(), 41);

  // Only the crossover claim is marked for the second payer.
  EXPECT_TRUE(p.claim(101).value("Claim Status 2").isNull());
  EXPECT_TRUE(p.claim(101).value("Batch Number 2").isNull());
  const QVariantMap x = p.claim(103);
  EXPECT_EQ(x.value("Claim Status 2").toString(), "2");
  EXPECT_EQ(x.value("Batch Number 2").toLongLong(), 8);
  EXPECT_EQ(x.value("Secondary Billing Date").toString(), iso(kToday));
  EXPECT_EQ(x.value("Initial Billing Date 2").toString(), iso(kToday));
  EXPECT_EQ(x.value("Secondary Submission Cnt").toInt(), 1);

  // Billed-to marks: open charges of type at most D that insurance 1 owes.
  EXPECT_EQ(p.billed(101, 1), (QList<int>{1, 0, 0, 0}));
  EXPECT_EQ(p.billed(102, 1), (QList<int>{1}));
  EXPECT_EQ(p.billed(103, 1), (QList<int>{1}));
  // The charge of claim 103 is owed by both payers, so the crossover sets the second mark in the
  // same run that sets the first.
  EXPECT_EQ(p.billed(103, 2), (QList<int>{1}));
  EXPECT_EQ(p.billed(101, 2), (QList<int>{0, 0, 0, 0}));
}

TEST(BillingStatus, BillingNotesCarryTheClaimsLastDocumentNumber) {
  Practice p;
  script({});
  p.writer().SetBillStatus1();

  const QList<QVariantMap> n101 = p.notes(101);
  ASSERT_EQ(n101.size(), 1);
  const QVariantMap& note = n101.first();
  EXPECT_EQ(note.value("Description").toString(), "AETNA Was Billed");
  // DOC-B has the later "Date From"; the payment without a number is passed over.
  EXPECT_EQ(note.value("Document Number").toString(), "DOC-B");
  EXPECT_EQ(note.value("Chart Number").toString(), "SMIJO000");
  EXPECT_EQ(note.value("Case Number").toInt(), 1);
  EXPECT_EQ(note.value("Transaction Type").toString(), "M");
  EXPECT_EQ(note.value("Attending Provider").toString(), "DR1");
  EXPECT_EQ(note.value("Date From").toString(), iso(kToday));
  EXPECT_EQ(note.value("Date To").toString(), iso(kToday));
  EXPECT_EQ(note.value("Date Created").toString(), iso(kToday));
  // This column keeps the time of day from the pinned clock, while the other dates hold only the
  // day.
  EXPECT_EQ(note.value("Date Modified").toString(), "2026-03-14 09:30:15");
  EXPECT_EQ(note.value("Units").toLongLong(), 10000) << "one unit, in ten-thousandths";
  EXPECT_EQ(note.value("Amount").toLongLong(), 0);
  EXPECT_EQ(note.value("Documentation Type").toString(), "T");
  EXPECT_EQ(note.value("Price Indicator").toString(), "A");
  // A note is stored as billed and paid for the payers and responsible for none, so nobody owes
  // anything on it.
  for (const char* yes : {"Billed To Insured 1", "Billed To Insured 3", "Insurance 1 Paid", "Insurance 3 Paid",
                          "Guarantor Paid", "Attorney Paid"})
    EXPECT_EQ(note.value(yes).toInt(), 1) << yes;
  for (const char* no : {"Insurance 1 Responsible", "Insurance 2 Responsible", "Guarantor Responsible",
                         "Accept Assignment 1", "Claim Item Rejected", "Diagnosis 1", "Visit Number"})
    EXPECT_EQ(note.value(no).toInt(), 0) << no;
  // toInt() gives 0 for null too, so the loop above cannot tell the two apart. This line requires
  // a stored 0.
  EXPECT_FALSE(note.value("Insurance 1 Responsible").isNull());

  // Without any document number on the claim: today's YYMMDD and "0000".
  ASSERT_EQ(p.notes(102).size(), 1);
  // 14 March 2026 gives "260314", and adding "0000" makes 2603140000.
  EXPECT_EQ(p.notes(102).first().value("Document Number").toString(), "2603140000");
  // A blank document number counts as none; the crossover note follows the
  // first note and takes its number.
  const QList<QVariantMap> n103 = p.notes(103);
  ASSERT_EQ(n103.size(), 2);
  EXPECT_EQ(n103[0].value("Description").toString(), "MCARE Was Billed");
  EXPECT_EQ(n103[1].value("Description").toString(), "2nd Ins Billed as Crossover");
  EXPECT_EQ(n103[0].value("Document Number").toString(), "2603140000");
  EXPECT_EQ(n103[1].value("Document Number").toString(), "2603140000");
}

// A claim already at status "2" is still marked again, because the build rows decide which claims
// a run covers. Claim 101 is counted a second time, and both batch series move on by one, to 43
// and 9.
TEST(BillingStatus, ASecondRunTakesTheNextBatchNumber) {
  Practice p;
  script({});
  BillingStatus writer = p.writer();
  EXPECT_EQ(writer.SetBillStatus1().batchNumber.value_or(0), 42);
  const BillingStatusResult second = writer.SetBillStatus1();
  EXPECT_EQ(second.batchNumber.value_or(0), 43);
  EXPECT_EQ(second.batchNumber2.value_or(0), 9);
  EXPECT_EQ(p.claim(101).value("Batch Number 1").toInt(), 43);
  EXPECT_EQ(p.claim(101).value("Primary Submission Count").toInt(), 2);
  EXPECT_EQ(p.claim(103).value("Batch Number 2").toInt(), 9);
}

TEST(BillingStatus, TestReceiverMarksNothingUnlessProductionIsAssumed) {
  // An empty mode must behave just like "Test".
  for (const QString& mode : {QString("Test"), QString()}) {
    Practice p;
    script({});
    const BillingStatusResult r = p.writer(mode).SetBillStatus1();
    EXPECT_FALSE(r.production);
    EXPECT_TRUE(r.marked.isEmpty());
    EXPECT_FALSE(r.batchNumber);
    EXPECT_EQ(p.claim(101).value("Claim Status 1").toString(), "1");
    EXPECT_TRUE(p.claim(101).value("Batch Number 1").isNull());
    EXPECT_EQ(p.claim(101).value("User Code").toString(), "OLD");
    EXPECT_TRUE(p.notes(101).isEmpty());
    EXPECT_EQ(p.billed(101, 1), (QList<int>{0, 0, 0, 0}));
    // The count fix still runs, and nothing is said.
    EXPECT_EQ(p.claim(101).value("Primary Submission Count").toInt(), 0);
    EXPECT_FALSE(p.claim(101).value("Primary Submission Count").isNull());
    EXPECT_TRUE(messages().isEmpty());

    // Runs on the same practice straight after the test run, with the assume-production switch on.
    // All three claims being marked shows that the mode alone held the first run back.
    BillingStatus assumed(p.f.db(), p.work.db(), BillingStatusOptions{mode, true, "JANE", nullptr});
    EXPECT_EQ(assumed.SetBillStatus1().marked.size(), 3);
    EXPECT_EQ(p.claim(101).value("Claim Status 1").toString(), "2");
  }
}

TEST(BillingStatus, NoNoteWithoutANoteProcedureOrOptionAndUserCodeKeptWithoutLogin) {
  struct Case {
    bool notes;
    QString code;
  };
  // The three ways to end up without a note: a code missing from MWPRO, no code at all, and the
  // option switched off. Marking itself must go through in each case, crossover included.
  for (const Case& c : {Case{true, "NOSUCH"}, Case{true, ""}, Case{false, "BNOTE"}}) {
    Practice p(c.notes, c.code);
    script({});
    // With no user logged in the claim keeps its earlier "OLD", rather than having the user code
    // overwritten with an empty text.
    const BillingStatusResult r = p.writer("Production", "").SetBillStatus1();
    EXPECT_EQ(r.marked.size(), 3) << c.code.toStdString();
    EXPECT_TRUE(p.notes(101).isEmpty());
    EXPECT_TRUE(p.notes(103).isEmpty());
    EXPECT_EQ(p.claim(101).value("Claim Status 1").toString(), "2");
    EXPECT_EQ(p.claim(103).value("Claim Status 2").toString(), "2");
    EXPECT_EQ(p.claim(101).value("User Code").toString(), "OLD");
  }
}

// In a secondary run batchNumber comes from the second payer's series, 7 leading to 8, and
// batchNumber2 stays empty. In a primary run that same 8 is reported in batchNumber2.
TEST(BillingStatus, SecondaryRunMarksTheSecondPayer) {
  Practice p;
  script({});
  // The count fix of a secondary run is over "Secondary Submission Cnt".
  const BillingStatusResult r = p.writer().SetBillStatus2();
  EXPECT_EQ(r.marked, (QList<qint64>{101, 102, 103}));
  EXPECT_EQ(r.batchNumber.value_or(0), 8);
  EXPECT_FALSE(r.batchNumber2);
  for (qint64 n : {101, 102, 103}) {
    const QVariantMap c = p.claim(n);
    EXPECT_EQ(c.value("Claim Status 2").toString(), "2");
    EXPECT_EQ(c.value("Batch Number 2").toInt(), 8);
    EXPECT_EQ(c.value("Secondary Billing Date").toString(), iso(kToday));
    EXPECT_EQ(c.value("Initial Billing Date 2").toString(), iso(kToday));
    EXPECT_EQ(c.value("Secondary Submission Cnt").toInt(), 1);
    EXPECT_EQ(c.value("Claim Status 1").toString(), "1") << "the primary status is not touched";
    EXPECT_EQ(c.value("User Code").toString(), "JANE");
    // One note for each claim, also for 103: its crossover flag adds a second note only in a
    // primary run.
    ASSERT_EQ(p.notes(n).size(), 1);
  }
  EXPECT_EQ(p.notes(101).first().value("Description").toString(), "AETNA Was Billed");
  EXPECT_EQ(p.claim(99).value("Secondary Submission Cnt").toInt(), 0);
  EXPECT_EQ(p.billed(103, 2), (QList<int>{1}));
  EXPECT_EQ(p.billed(101, 2), (QList<int>{0, 0, 0, 0})) << "insurance 2 is not responsible for these";
  EXPECT_EQ(p.billed(101, 1), (QList<int>{0, 0, 0, 0}));
  // A fresh writer still goes on to 9, so the number comes from what the practice holds and not
  // from a counter kept in the object.
  EXPECT_EQ(p.writer().SetBillStatus2().batchNumber.value_or(0), 9);
}

TEST(BillingStatus, AnotherDesktopMarkingMeanwhileGetsItsOwnBatchNumber) {
  Practice p;
  script({});
  // The other desktop marks a claim of its own build while this run is
  // between two claims (the progress window lets window messages run).
  p.f.add("MWCLA", {{"Claim Number", 200}, {"Chart Number", "OTHER000"}, {"Claim Status 1", "1"}});
  BuildTables otherWork(TestEnv::makeDir("desktop2"));
  otherWork.claim(otherWork.group("EDI01", "DR1", "AETNA"), 200, "OTHER000", 9, "AETNA");
  // A second connection to the same practice file, so that the two runs meet in the database as
  // two desktops would.
  auto otherConnection = Database::openPractice(p.f.dataPath());
  std::optional<qint64> otherBatch;
  // A zero timer fires only when Qt events are processed. The run below blocks this thread, so the
  // other run can start only from inside it, when the progress window lets events through.
  QTimer::singleShot(0, [&] {
    BillingStatus other(*otherConnection, otherWork.db(), BillingStatusOptions{"Production", false, "BOB", nullptr});
    otherBatch = other.SetBillStatus1().batchNumber;
  });

  auto progress = std::make_unique<TfrmProgress>();
  // The progress window is essential here: with a null pointer the timer would have no chance to
  // fire during the run, and the check on otherBatch would fail.
  BillingStatus writer(p.f.db(), p.work.db(), BillingStatusOptions{"Production", false, "JANE", progress.get()});
  const BillingStatusResult r = writer.SetBillStatus1();
  ASSERT_TRUE(otherBatch.has_value()) << "the other desktop did not run during the marking";
  ASSERT_TRUE(r.batchNumber.has_value());
  EXPECT_NE(*r.batchNumber, *otherBatch);
  // Which run gets 42 depends on where the timer fires, so the pair is compared as a set. What
  // counts is that the numbers differ and neither run mixes them across its claims.
  EXPECT_EQ(QSet<qint64>({*r.batchNumber, *otherBatch}), QSet<qint64>({42, 43}));
  for (qint64 n : {101, 102, 103})
    EXPECT_EQ(p.claim(n).value("Batch Number 1").toLongLong(), *r.batchNumber) << "one batch number for the run";
  EXPECT_EQ(p.claim(200).value("Batch Number 1").toLongLong(), *otherBatch);
  EXPECT_FALSE(progress->isVisible());
}

TEST(BillingStatusLocks, AnsweringTheLockMessageTriesTheClaimAgain) {
  if (!ProcessLock::shellInstalled()) GTEST_SKIP() << "sqlite3 shell not installed";
  Practice p;
  script({"OK", "OK"});
  // The other user lets go once our user has been told about the lock.
  OtherDesktop other(p.f.dataPath(), "Click OK to try again.");
  ASSERT_TRUE(other.held());
  // Long enough for the other user to let go while the next try waits.
  p.f.db().setBusyTimeout(1500);
  BillingStatus writer = p.writer();
  const BillingStatusResult r = writer.SetBillStatus1();
  EXPECT_EQ(r.marked, (QList<qint64>{101, 102, 103})) << dialogLog().toStdString();
  EXPECT_TRUE(r.notMarked.isEmpty());
  const QStringList shown = messages();
  ASSERT_GE(shown.size(), 1) << dialogLog().toStdString();
  // The count fix met the lock first and was reported; the run went on.
  EXPECT_TRUE(shown.first().contains("locked by another user")) << shown.first().toStdString();
  EXPECT_TRUE(shown.contains("MESSAGE [OK] Claim 101 Record locked. Another user is editing this claim. Click OK to "
                             "try again. => OK"))
      << dialogLog().toStdString();
  EXPECT_EQ(p.claim(101).value("Claim Status 1").toString(), "2");
  EXPECT_EQ(p.notes(101).size(), 1) << "the claim's note was written once, not once per try";
  EXPECT_EQ(p.claim(101).value("Comment").toString(), "") << "the other user's edit was rolled back by them";
}

// Three tries for each claim make two messages offering another try and one final message. The
// final one names the step that was not done, and the run then goes on to the next claim.
TEST(BillingStatusLocks, AClaimStillLockedAfterThreeTriesIsLeftWhollyUnmarkedAndNamed) {
  if (!ProcessLock::shellInstalled()) GTEST_SKIP() << "sqlite3 shell not installed";
  Practice p;
  // More messages appear than there are answers here. Those beyond the end of the script are
  // logged as answered with OK, as in the tests that start with an empty script.
  script({"OK", "OK", "OK", "OK"});
  OtherDesktop other(p.f.dataPath());
  ASSERT_TRUE(other.held());
  // The lock is not going away during this run, so a short wait only keeps the nine failing tries
  // quick.
  p.f.db().setBusyTimeout(100);
  const BillingStatusResult r = p.writer().SetBillStatus1();
  other.release();

  EXPECT_TRUE(r.marked.isEmpty());
  EXPECT_EQ(r.notMarked, (QList<qint64>{101, 102, 103}));
  EXPECT_EQ(r.error, "");
  EXPECT_FALSE(r.batchNumber) << "no claim holds the batch number, so the run took none";
  const QString log = dialogLog();
  // Each claim: two tries answered with "Click OK to try again.", then the
  // final text of the statement that met the lock (the billing note comes first).
  const QString retry101 = "MESSAGE [OK] Claim 101 Record locked. Another user is editing this claim. Click OK to try "
                           "again. => OK";
  const QString final101 = "MESSAGE [OK] Claim 101 Record locked. Another user is editing this claim. Billing Notes "
                           "not entered. (1) => OK";
  EXPECT_EQ(messages().count(retry101), 2) << log.toStdString();
  EXPECT_EQ(messages().count(final101), 1) << log.toStdString();
  EXPECT_TRUE(log.contains("Claim 103 Record locked. Another user is editing this claim. Billing Notes not entered. (1)"));
  EXPECT_TRUE(log.contains("These claims were sent but their billing status was not set:\\nClaim 101 (SMIJO000)\\n"
                           "Claim 102 (DOEJA000)\\nClaim 103 (ROEBO000)"))
      << log.toStdString();

  // Nothing of any claim was written.
  for (qint64 n : {101, 102, 103}) {
    EXPECT_EQ(p.claim(n).value("Claim Status 1").toString(), "1");
    EXPECT_TRUE(p.claim(n).value("Batch Number 1").isNull());
    EXPECT_TRUE(p.notes(n).isEmpty());
    EXPECT_EQ(p.claim(n).value("User Code").toString(), "OLD");
  }
  EXPECT_TRUE(p.claim(101).value("Initial Billing Date 1").isNull());
  EXPECT_EQ(p.billed(101, 1), (QList<int>{0, 0, 0, 0}));

  // Without notes the first statement is the initial billing date.
  Practice q(false, "BNOTE", "practice2");
  script({});
  OtherDesktop again(q.f.dataPath());
  ASSERT_TRUE(again.held());
  q.f.db().setBusyTimeout(50);
  q.writer().SetBillStatus1();
  // Claim 102 already has an initial billing date, yet its message is about that date: the
  // statement is issued for such a claim too and so meets the lock.
  EXPECT_TRUE(dialogLog().contains(
      "Claim 102 Record locked. Another user is editing the claim. Initial Billing Date not set. => OK"));
}

TEST(BillingStatus, AnotherErrorMidClaimUndoesThatClaimAndStopsTheRunWithItsMessage) {
  Practice p;
  script({});
  // The practice refuses one charge update of claim 102, after its note,
  // billing date and status were already written inside its transaction.
  p.f.db().exec(R"(CREATE TRIGGER "refuse" BEFORE UPDATE OF "Billed To Insured 1" ON "MWTRN"
                   WHEN NEW."Claim Number" = 102 BEGIN SELECT RAISE(ABORT, 'charge is closed'); END)");
  const BillingStatusResult r = p.writer().SetBillStatus1();
  // Each claim has its own transaction: 101 was complete before the error and stays marked, 102 is
  // undone, and 103 is not attempted but still listed.
  EXPECT_EQ(r.marked, (QList<qint64>{101}));
  EXPECT_EQ(r.notMarked, (QList<qint64>{102, 103}));
  EXPECT_TRUE(r.error.contains("charge is closed")) << r.error.toStdString();
  const QStringList shown = messages();
  ASSERT_EQ(shown.size(), 1) << dialogLog().toStdString();
  EXPECT_TRUE(shown.first().contains("charge is closed"));
  EXPECT_TRUE(shown.first().contains("not set:\\nClaim 102 (DOEJA000)\\nClaim 103 (ROEBO000)"))
      << shown.first().toStdString();

  EXPECT_EQ(p.claim(101).value("Claim Status 1").toString(), "2");
  const QVariantMap c102 = p.claim(102);
  EXPECT_EQ(c102.value("Claim Status 1").toString(), "1");
  EXPECT_TRUE(c102.value("Batch Number 1").isNull());
  // Still 2; a 3 here would mean that part of the undone claim had been kept.
  EXPECT_EQ(c102.value("Primary Submission Count").toInt(), 2);
  EXPECT_EQ(c102.value("User Code").toString(), "OLD");
  EXPECT_TRUE(p.notes(102).isEmpty());
  EXPECT_EQ(p.claim(103).value("Claim Status 1").toString(), "1");
  EXPECT_TRUE(p.claim(103).value("Claim Status 2").toString() == "0");
}

// Unlike a database error, a missing claim row does not stop the run: 103 is still marked after
// 102 has failed. The charge of 102 still exists, so its mark has to be rolled back too.
TEST(BillingStatus, AClaimNoLongerInThePracticeIsNamedAsNotMarked) {
  Practice p;
  script({});
  p.f.db().exec(R"(DELETE FROM "MWCLA" WHERE "Claim Number" = 102)");
  const BillingStatusResult r = p.writer().SetBillStatus1();
  EXPECT_EQ(r.marked, (QList<qint64>{101, 103}));
  EXPECT_EQ(r.notMarked, (QList<qint64>{102}));
  EXPECT_TRUE(p.notes(102).isEmpty()) << "its note was rolled back with it";
  EXPECT_EQ(p.billed(102, 1), (QList<int>{0}));
  EXPECT_TRUE(dialogLog().contains("not set:\\nClaim 102 (DOEJA000) => OK")) << dialogLog().toStdString();
}

// The two runs treat a lock at the count fix differently. A primary run reports it and goes on to
// the claims; a secondary run ends there, with one message that joins the lock text and the list
// of unmarked claims.
TEST(BillingStatusLocks, SecondaryRunStopsAtTheLockWithItsMessage) {
  if (!ProcessLock::shellInstalled()) GTEST_SKIP() << "sqlite3 shell not installed";
  Practice p;
  script({});
  OtherDesktop other(p.f.dataPath());
  ASSERT_TRUE(other.held());
  p.f.db().setBusyTimeout(100);
  const BillingStatusResult r = p.writer().SetBillStatus2();
  other.release();
  // The count fix meets the lock and ends the run: no retries, every claim named.
  EXPECT_TRUE(r.marked.isEmpty());
  EXPECT_EQ(r.notMarked, (QList<qint64>{101, 102, 103}));
  const QStringList shown = messages();
  ASSERT_EQ(shown.size(), 1) << dialogLog().toStdString();
  EXPECT_TRUE(shown.first().startsWith("MESSAGE [OK] The table MWCLA is locked by another user.\\n\\nThese claims"))
      << shown.first().toStdString();
  EXPECT_FALSE(shown.first().contains("Click OK to try again."));
  EXPECT_EQ(p.claim(101).value("Claim Status 2").toString(), "");
}

TEST(BillingStatus, ClaimsDialogMarksThroughThePracticeLinkAndTheReportsConnection) {
  Practice p;
  // The code matches the receiver of the build's groups, and the "Test" mode is what the dialog's
  // first run has to respect.
  p.f.add("MWECR", {{"Code", "EDI01"}, {"Name", "Clearing One"}, {"Extra 1", "NAVICURE"},
                    {"Submitter ID 1", "SUB1"}, {"Transmission Mode", "Test"}});
  ReceiverSettings& rs = receiverSettings();
  // The settings object is shared by the whole process, so it is reset first to keep values from
  // an earlier test out of this one.
  rs = ReceiverSettings();
  rs.RootDataPath = TestEnv::makeDir("root");
  rs.DataDirectory = p.f.dataFolder();
  rs.DataPath = p.f.dataPath();
  rs.ReceiverCode = "EDI01";
  auto link = std::make_unique<TfrmPracticeManagement>();
  ASSERT_EQ(link->FinishCreation(), TfrmPracticeManagement::LinkResult::Linked) << dialogLog().toStdString();
  rs.UserCode = "JANE";
  auto reports = std::make_unique<TfrmReports>();
  auto progress = std::make_unique<TfrmProgress>();
  win().frmPracticeManagement = link.get();
  win().frmReports = reports.get();
  win().frmProgress = progress.get();
  // The window registry holds plain pointers to objects owned by the unique_ptrs above. Locals are
  // destroyed in reverse order, so declaring this after them clears the registry before the
  // windows go.
  struct Cleanup {
    ~Cleanup() {
      win().frmPracticeManagement = nullptr;
      win().frmReports = nullptr;
      win().frmProgress = nullptr;
    }
  } cleanup;
  script({});

  Tfrm837Claims dialog;
  // A test receiver: nothing is marked...
  dialog.SetBillStatus1();
  EXPECT_EQ(p.claim(101).value("Claim Status 1").toString(), "1");
  // ...unless "Assume Production" is on.
  auto* assume = new QCheckBox("Assume Production", &dialog);
  assume->setObjectName("cbProduction");
  assume->setChecked(true);
  dialog.SetBillStatus1();
  EXPECT_EQ(p.claim(101).value("Claim Status 1").toString(), "2");
  // Still 42: the earlier test run marked nothing and used up no batch number.
  EXPECT_EQ(p.claim(103).value("Batch Number 1").toInt(), 42);
  EXPECT_EQ(p.claim(103).value("User Code").toString(), "JANE");
  EXPECT_FALSE(reports->connVorlandRep) << "the work tables are closed again";
  EXPECT_FALSE(progress->isVisible());

  // The box is still checked, so this secondary run counts as production too.
  dialog.SetBillStatus2();
  EXPECT_EQ(p.claim(101).value("Claim Status 2").toString(), "2");
  EXPECT_EQ(p.claim(101).value("Batch Number 2").toInt(), 9) << "the crossover run took 8";
  EXPECT_TRUE(messages().isEmpty()) << dialogLog().toStdString();
}
