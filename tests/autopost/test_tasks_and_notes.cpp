// Tasks for challenged and denied claims and the reasons recorded in charge
// notes, after a posting.
#include <gtest/gtest.h>

#include "tests/autopost/AutopostTestSupport.h"

using namespace AutopostTestSupport;

namespace {

// Rowid order gives the tasks in the order they were created.
QList<QVariantMap> tasks(Database& db) { return db.rows(R"(SELECT * FROM "MWTSK" ORDER BY rowid)"); }

}  // namespace

TEST(Tasks, ADeniedClaimGetsATaskAfterThePosting) {
  Posting p;
  p.setup().cbCreateTasks->setChecked(true);
  p.read(paidAndDeniedClaims());
  p.review();
  p.autopost().tbPostClick();
  const QList<QVariantMap> t = tasks(p.db());
  // The paid claim beside the denied one gets no task.
  ASSERT_EQ(t.size(), 1);
  EXPECT_EQ(t[0]["Task_Code"].toString(), "APDEN");
  EXPECT_EQ(t[0]["Task_Description"].toString(), "Challenge Claim - Autopost");
  EXPECT_EQ(t[0]["Done"].toInt(), 0);
  // The note lists challenged adjustments and remarks, and this claim has none to list. The task
  // is created all the same because of the denial.
  EXPECT_EQ(t[0]["Note"].toString(), "");
  EXPECT_EQ(t[0]["Date_Created"].toString(), "2025-02-03");
  // Three days after the creation date: 2025-02-03 plus 3 is 2025-02-06.
  EXPECT_EQ(t[0]["Date_Due"].toString(), "2025-02-06");
  // The two keys are the chart and the case number, not the claim number 3 of the account
  // GARMA000-3.
  EXPECT_EQ(t[0]["Key_Field_1"].toString(), "GARMA000");
  EXPECT_EQ(t[0]["Key_Field_2"].toString(), "2");
  EXPECT_EQ(t[0]["Associated_Area"].toString(), "Transaction Entry");
  EXPECT_EQ(t[0]["User_Code"].toString(), "");
}

TEST(Tasks, AChallengedLineListsItsChallengedAdjustmentsAndRemarks) {
  for (const bool submitted : {false, true}) {
    SCOPED_TRACE(submitted);
    Posting p;
    p.setup().cbCreateTasks->setChecked(true);
    for (const char* reason : {"50", "96"}) {
      // Mapped without Apply, so these reasons are not posted as adjustments; the ChallengeClaim
      // flag set next is what brings them into the task.
      p.mapAdjustment("CO", reason, "ADJ", false);
      p.mapping()->exec(R"(UPDATE "APADJS" SET "ChallengeClaim" = 1 WHERE "ReasonCode" = :r)", {{"r", reason}});
    }
    // The sixth SVC element names the procedure as submitted when the payer adjudicated another
    // one. The note must then show 99212, the code the practice billed, and not 99213.
    const QString svc = submitted ? "SVC*HC:99213*110*0**1*HC:99212~" : "SVC*HC:99213*110*0~";
    // Reasons 50, 96 and 45 add up to the full 110 (60 + 40 + 10) with nothing paid. CO-45 is not
    // flagged as challenged and must be missing from the note.
    p.read({"CLP*GARMA000-3*1*110*0*0~", svc, "DTM*472*20250108~", "CAS*CO*50*60*CO*96*40*CO*45*10~", "REF*6R*5~",
            "LQ*HE*N130~"});
    p.review();
    p.autopost().tbPostClick();
    const QList<QVariantMap> t = tasks(p.db());
    ASSERT_EQ(t.size(), 1);
    // Compared as a whole, so the date without leading zeros, the order of the parts and the
    // closing CRLF are all fixed by the test.
    EXPECT_EQ(t[0]["Note"].toString().toStdString(),
              QString("Date : 1/8/2025 Procedure Code: %1\r\n"
                      "CO-50 : These are non-covered services\r\n"
                      "CO-96 : Non-covered charge(s)\r\n"
                      "Remarks:\r\n"
                      "N130 : Consult plan benefit documents\r\n")
                  .arg(submitted ? "99212" : "99213")
                  .toStdString());
  }
}

TEST(ReasonNotes, AdjustmentsAndRemarksAreAppendedToTheChargesNote) {
  Posting p;
  p.setup().cbSaveReasonNotes->setChecked(true);
  p.setup().cbRecordAdj->setChecked(true);
  p.setup().cbRecordAdjIUO->setChecked(false);
  // Two adjustments with the same code check that they are listed one by one and not merged. The
  // second line's identifier 999 matches no charge.
  p.read({"CLP*SMIJO000-1*1*177*80*0~", "SVC*HC:99214*165*80~", "DTM*472*20250106~", "CAS*CO*45*12.5*CO*45*10~",
          "REF*6R*1~", "SVC*HC:36415*12*0~", "REF*6R*999~"});
  p.review();
  p.autopost().tbPostClick();
  const QVariantMap charge = p.practiceRow("MWTRN", "Entry Number", 1);
  // Amounts are written with two decimals, 12.5 as 12.50, and a newline separates the entries
  // without following the last one.
  EXPECT_EQ(charge["Documentation"].toString(), "12.50 CO-45\n10.00 CO-45");
  EXPECT_EQ(charge["Documentation Type"].toString(), "S");
  // The unmatched line wrote nothing anywhere.
  EXPECT_EQ(p.db().scalar(R"(SELECT COUNT(*) FROM "MWTRN" WHERE "Documentation" IS NOT NULL AND "Documentation" <> '')")
                .toInt(),
            1);
}

TEST(ReasonNotes, StatementNotesOfCodesAreAddedAsTheyStand) {
  Posting p;
  p.setup().cbSaveReasonNotes->setChecked(true);
  p.mapping()->exec(R"(UPDATE "APADJS" SET "StatementNote" = 'Contractual discount' WHERE "ReasonCode" = '45')");
  // Two claims with the same account, each with one line. The first pays charge 2 and carries a
  // remark, the second pays charge 1 with an adjustment, so each source of a note ends up on a
  // charge of its own.
  p.read({"CLP*SMIJO000-1*1*12*10*0~", "SVC*HC:36415*12*10~", "DTM*472*20250106~", "REF*6R*2~", "LQ*HE*N130~",
          "CLP*SMIJO000-1*1*165*80*0~", "SVC*HC:99214*165*80~", "DTM*472*20250106~", "CAS*CO*45*85~", "REF*6R*1~"});
  // The remark's note is the check's own (REMCODES); APREMS gives it on review.
  p.mapping()->exec(R"(UPDATE "APREMS" SET "StatementNote" = 'Call us' WHERE "RemarkCode" = 'N130')");
  p.review();
  p.autopost().tbPostClick();
  EXPECT_EQ(p.practiceRow("MWTRN", "Entry Number", 2)["Documentation"].toString(), " : Call us");
  EXPECT_EQ(p.practiceRow("MWTRN", "Entry Number", 2)["Documentation Type"].toString(), "S");
  // The statement note replaces nothing and gains nothing: it stands without the amount and code
  // that recorded adjustments get.
  EXPECT_EQ(p.practiceRow("MWTRN", "Entry Number", 1)["Documentation"].toString(), "Contractual discount");
}

TEST(ReasonNotes, NothingIsWrittenWithoutACommittedPosting) {
  Posting p;
  p.setup().cbSaveReasonNotes->setChecked(true);
  p.setup().cbRecordAdj->setChecked(true);
  p.setup().cbCreateTasks->setChecked(true);
  p.read(paidAndDeniedClaims());
  p.review();
  // Refusing the application rows makes the posting fail after it has begun, with notes and tasks
  // both switched on.
  p.db().exec(R"(CREATE TRIGGER "refuse" BEFORE INSERT ON "MWPAX" BEGIN SELECT RAISE(ABORT, 'injected failure'); END)");
  p.autopost().tbPostClick();
  EXPECT_TRUE(tasks(p.db()).isEmpty());
  // The condition leaves out null and empty notes alike, so charges without documentation do not
  // count.
  EXPECT_EQ(p.db().scalar(R"(SELECT COUNT(*) FROM "MWTRN" WHERE "Documentation" IS NOT NULL AND "Documentation" <> '')")
                .toInt(),
            0);
}
