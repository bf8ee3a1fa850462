// The sent-claim map and the write-back of 997/999 rejections onto the
// practice's claims.
#include <gtest/gtest.h>

#include <QProcess>
#include <QSysInfo>

#include "inbox/SentClaimMap.h"
#include "shell/X12FileHelpers.h"
#include "tests/inbox/WriteBackSupport.h"

using namespace WriteBackTest;

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

const QList<SentSet> kTwoSets = {
    {"0001", {{"SMITHJO0", "101"}, {"JONESMA0", "102"}, {"BROWNBO0", "103"}}},
    {"0002", {{"GREENAL0", "201"}, {"WHITEED0", "202"}}},
};

void addClaimsOf(Practice& p, const QList<SentSet>& sets) {
  for (const SentSet& s : sets)
    for (const Sent& c : s.claims) p.claim(c.chart, c.claim.toLongLong());
}

}  // namespace

TEST(SentClaimMap, OneEntryPerSubscriberBlockWithPositionsFromItsHlToBeforeTheNext) {
  InboxTest::Receiver receiver;
  // Three blocks in set 0001 (HL 2, 3 and 4), two in set 0002; the third
  // block of 0001 has no REF*EA and carries the claim number before it.
  const QList<SentSet> sets = {
      {"0001", {{"SMITHJO0", "101"}, {"JONESMA0", "102", "S"}, {"BROWNBO0", "103", "P", false}}},
      {"0002", {{"GREENAL0", "201"}, {"WHITEED0", "202"}}},
  };
  const QList<SentClaim> map = SentClaimMap::read(fileSent("612345678", sets));
  EXPECT_EQ(SentClaimMap::texts(map), QStringList({"0001*101*SMITHJO0*8*14**~", "0001*102*JONESMA0*15*21**~",
                                                   "0001*102*BROWNBO0*22*27**~", "0002*201*GREENAL0*8*14**~",
                                                   "0002*202*WHITEED0*15*21**~"}));
  ASSERT_EQ(map.size(), 5);
  EXPECT_FALSE(map[0].secondary);
  EXPECT_TRUE(map[1].secondary);  // its own SBR01 is "S"
  SentClaim marked = map[0];
  marked.rejected = true;
  EXPECT_EQ(marked.text(), "0001*101*SMITHJO0*8*14*Y~");

  // A file that is no 837 is refused by name rather than mapped as empty.
  QStringList eligibility = sent837("000000102", {{"0001", {{"SMITHJO0", "101"}}}});
  eligibility[2] = "ST*270*0001*005010X279A1~";
  const QString path = writeLines(reports() + "000000102.837", eligibility);
  try {
    SentClaimMap::read(path);
    ADD_FAILURE() << "no error";
  } catch (const X12FileError& e) {
    EXPECT_EQ(QString(e.what()), "The file " + path + " is not an 837 claim file: its third segment is no ST*837.");
  }
}

TEST(RejectionWriteBack, A997RejectedSetBillsItsClaimsAgainAndMarksTheBlockItsErrorPointsInto) {
  Practice p;
  addClaimsOf(p, kTwoSets);
  fileSent("612345678", kTwoSets);
  // AK3 at position 17 and 18 both fall into the second block (15 to 21): marked once.
  const QString ack = fileAck("ACK1.997", {"AK1*HC*612345678~", "AK2*837*0001~", "AK3*CLM*17*2300*8~", "AK3*REF*18*2300*8~",
                                           "AK5*R*5~", "AK2*837*0002~", "AK5*A~", "AK9*P*2*2*1~"});
  p.wb().Process997BatchRej(ack);
  p.wb().Process997ClaimRej(ack);
  EXPECT_EQ(p.statuses(), (QMap<qint64, QString>{{101, "1"}, {102, "3"}, {103, "1"}, {201, "2"}, {202, "2"}}));
  // The map stays with its marks, on the gateway too.
  EXPECT_EQ(p.gateway().ClaimMap,
            QStringList({"0001*101*SMITHJO0*8*14**~", "0001*102*JONESMA0*15*21*Y~", "0001*103*BROWNBO0*22*28**~",
                         "0002*201*GREENAL0*8*14**~", "0002*202*WHITEED0*15*21**~"}));
  EXPECT_TRUE(messages().isEmpty()) << TestDialogs::dialogLog().toStdString();
  // Nothing else of the rows changed; no user code without a login.
  EXPECT_EQ(p.row(102).value("Comment").toString(), "old note");
  EXPECT_TRUE(p.row(102).value("User Code").isNull());
}

TEST(RejectionWriteBack, A999ChangesOnlyTheClaimsItsErrorsAndContextsName) {
  struct Case {
    const char* name;
    QStringList segments;
    QMap<qint64, QString> expected;
  };
  const Case cases[] = {
      {"IK5 E with one IK3", {"AK1*HC*612345678~", "AK2*837*0001~", "IK3*CLM*25*2300*8~", "IK5*E*5~"},
       {{101, "2"}, {102, "2"}, {103, "3"}, {201, "2"}, {202, "2"}, {1234, "2"}}},
      // The rejected set 0002 is billed again as well.
      {"CTX names a claim without a block", {"AK1*HC*612345678~", "AK2*837*0002~", "CTX*CLM01:SMITHJO0-1234~", "IK5*R*5~"},
       {{101, "2"}, {102, "2"}, {103, "2"}, {201, "1"}, {202, "1"}, {1234, "3"}}},
      {"CTX without a dash names none", {"AK1*HC*612345678~", "AK2*837*0002~", "CTX*CLM01:SMITHJO01234~", "IK5*R*5~"},
       {{101, "2"}, {102, "2"}, {103, "2"}, {201, "1"}, {202, "1"}, {1234, "2"}}},
      {"IK5 A after an IK3", {"AK1*HC*612345678~", "AK2*837*0001~", "IK3*CLM*11*2300*8~", "IK5*A~"},
       {{101, "2"}, {102, "2"}, {103, "2"}, {201, "2"}, {202, "2"}, {1234, "2"}}},
      {"an eligibility acknowledgement", {"AK1*HS*612345678~", "AK2*837*0001~", "IK3*CLM*11*2300*8~", "IK5*R*5~"},
       {{101, "2"}, {102, "2"}, {103, "2"}, {201, "2"}, {202, "2"}, {1234, "2"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Practice p;
    addClaimsOf(p, kTwoSets);
    p.claim("SMITHJO0", 1234);
    fileSent("612345678", kTwoSets);
    const QString ack = fileAck("ACK1.999", c.segments, "999");
    p.wb().Process999BatchRej(ack);
    p.wb().Process999ClaimRej(ack);
    EXPECT_EQ(p.statuses(), c.expected);
  }
}

TEST(RejectionWriteBack, ATa1RejectionBillsAgainTheClaimsOfTheFileItNames) {
  Practice p;
  addClaimsOf(p, kTwoSets);
  fileSent("612345678", kTwoSets);
  const QString ack = fileAck("ACK1.997", {"AK1*HC*555~", "AK2*837*0001~", "AK5*A~"});
  QStringList lines = QString::fromLatin1(readFile(ack)).split("\r\n", Qt::SkipEmptyParts);
  lines.insert(1, "TA1*612345678*250503*1435*R*022~");
  writeLines(ack, lines);
  p.wb().Process997BatchRej(ack);
  EXPECT_EQ(p.statuses(), (QMap<qint64, QString>{{101, "1"}, {102, "1"}, {103, "1"}, {201, "1"}, {202, "1"}}));
  // The group's own file, 555.837, is not there.
  EXPECT_EQ(messages(), QStringList({ok("Could not find " + reports() + "555.837")}));
}

TEST(RejectionWriteBack, AGroupWhoseSentFileIsMissingOrNotAControlNumberChangesNothing) {
  Practice p;
  addClaimsOf(p, kTwoSets);
  fileSent("612345678", kTwoSets);
  // A file that the number would reach if it were taken as a path.
  fileSent("../x", kTwoSets);
  p.wb().MapANSI837(reports() + "612345678.837");  // an earlier map is held
  ASSERT_EQ(p.wb().map().size(), 5);
  for (const char* number : {"102", "../x"}) {
    SCOPED_TRACE(number);
    QFile(qEnvironmentVariable("SABLECREST_DIALOG_LOG")).resize(0);
    const QString ack = fileAck("ACK1.997", {QString("AK1*HC*%1~").arg(number), "AK2*837*0001~",
                                             "AK3*CLM*11*2300*8~", "AK5*R*5~"});
    p.wb().Process997BatchRej(ack);
    p.wb().Process997ClaimRej(ack);
    EXPECT_EQ(p.statuses(), (QMap<qint64, QString>{{101, "2"}, {102, "2"}, {103, "2"}, {201, "2"}, {202, "2"}}));
    const QString missing = ok("Could not find " + reports() + number + ".837");
    EXPECT_EQ(messages(), QStringList({missing, missing}));
    EXPECT_TRUE(p.wb().map().isEmpty());
    EXPECT_TRUE(p.gateway().ClaimMap.isEmpty());
  }
  // MapANSI837 itself on a missing file.
  QFile(qEnvironmentVariable("SABLECREST_DIALOG_LOG")).resize(0);
  p.wb().MapANSI837(reports() + "000000777.837");
  EXPECT_EQ(messages(), QStringList({ok("Could not find " + reports() + "000000777.837")}));
}

TEST(RejectionWriteBack, APositionThatIsNoNumberEndsTheWorkerNamingFileSegmentAndElement) {
  Practice p;
  addClaimsOf(p, kTwoSets);
  fileSent("612345678", kTwoSets);
  const QString ack = fileAck("ACK1.999", {"AK1*HC*612345678~", "AK2*837*0001~", "IK3*CLM*1X*2300*8~", "IK5*R*5~"}, "999");
  try {
    p.wb().Process999ClaimRej(ack);
    ADD_FAILURE() << "no error";
  } catch (const WriteBackError& e) {
    EXPECT_EQ(e.message().toStdString(),
              ("The file " + ack + ", segment 6 (line 6, IK3): IK302 \"1X\" is not a segment position").toStdString());
    EXPECT_FALSE(e.keepUnprocessed());
  }
  EXPECT_EQ(p.status(101), "2");
}

TEST(RejectionWriteBack, ASecondaryClaimsRejectionGoesIntoItsSecondStatus) {
  Practice p;
  const QList<SentSet> sets = {{"0001", {{"SMITHJO0", "101", "S"}, {"JONESMA0", "102", "S"}}}};
  p.claim("SMITHJO0", 101, {{"Claim Status 1", "6"}, {"Claim Status 2", "2"}, {"Secondary Billing Method", "E"}});
  p.claim("JONESMA0", 102, {{"Claim Status 1", "6"}, {"Claim Status 2", "2"}, {"Secondary Billing Method", "E"}});
  // Not in the sent file; its row says it waits on its secondary payer.
  p.claim("GREENAL0", 301, {{"Claim Status 1", "6"}, {"Claim Status 2", "2"}, {"Secondary Billing Method", "E"}});
  fileSent("612345678", sets);
  const QString ack = fileAck("ACK1.999", {"AK1*HC*612345678~", "AK2*837*0001~", "IK3*CLM*11*2300*8~",
                                           "CTX*CLM01:GREENAL0-301~", "IK5*R*5~"}, "999");
  p.wb().Process999BatchRej(ack);
  p.wb().Process999ClaimRej(ack);
  for (qint64 claim : {101, 102, 301}) EXPECT_EQ(p.status(claim, 1), "6") << claim;
  EXPECT_EQ(p.status(101, 2), "3");
  EXPECT_EQ(p.status(102, 2), "1");
  EXPECT_EQ(p.status(301, 2), "3");
}

TEST(RejectionWriteBack, UpdateClaimMemoStatusPutsTheMessageInFrontAndSetsTheStatusWhenAsked) {
  Practice p;
  p.claim("SMITHJO0", 42, {{"User Code", "OLD"}});
  p.claim("JONESMA0", 43);
  p.claim("GREENAL0", 44, {{"Claim Status 1", "6"}, {"Claim Status 2", "2"}, {"Secondary Billing Method", "E"}});
  receiverSettings().UserCode = "";
  p.wb().UpdateClaimMemoStatus("0042", "3", "MRN1", "file: R1.RSP\r\nrejected\r\n");
  EXPECT_EQ(p.status(42), "3");
  EXPECT_EQ(p.row(42).value("Comment").toString(), "file: R1.RSP\r\nrejected\r\nold note");
  EXPECT_EQ(p.row(42).value("User Code").toString(), "OLD");

  receiverSettings().UserCode = "JANE";
  p.wb().UpdateClaimMemoStatus("43", "", "", "accepted\r\n");
  EXPECT_EQ(p.status(43), "2");
  EXPECT_EQ(p.row(43).value("Comment").toString(), "accepted\r\nold note");
  EXPECT_EQ(p.row(43).value("User Code").toString(), "JANE");

  p.wb().UpdateClaimMemoStatus("44", "3", "", "x");
  EXPECT_EQ(p.status(44, 1), "6");
  EXPECT_EQ(p.status(44, 2), "3");

  for (const char* none : {"ABC", "0", "-42", ""}) p.wb().UpdateClaimMemoStatus(none, "3", "", "nothing");
  EXPECT_EQ(p.statuses(), (QMap<qint64, QString>{{42, "3"}, {43, "2"}, {44, "6"}}));
}

TEST(RejectionWriteBack, CheckRejectsWritesTheGatheredRowsInClaimNumberOrder) {
  Practice p;
  p.claim("SMITHJO0", 42);
  p.claim("JONESMA0", 43);
  // Without the table there is nothing to write.
  EXPECT_NO_THROW(p.wb().CheckRejects());
  Database& reports = p.gateway().postTransmitDb();
  reports.ensureTable("Rejectionstmp", RejectionWriteBack::mkRejections());
  reports.insert("Rejectionstmp", {{"ClaimNumber", "43"}, {"Message", "second\r\n"}, {"Rejected", 0}, {"SecondId", "M2"}});
  reports.insert("Rejectionstmp", {{"ClaimNumber", "42"}, {"Message", "first\r\n"}, {"Rejected", 1}, {"SecondId", "M1"}});
  EXPECT_THROW(reports.insert("Rejectionstmp", {{"ClaimNumber", "42"}}), DbError);  // one row per claim
  p.wb().CheckRejects();
  EXPECT_EQ(p.status(42), "3");
  EXPECT_EQ(p.row(42).value("Comment").toString(), "first\r\nold note");
  EXPECT_EQ(p.status(43), "2");
  EXPECT_EQ(p.row(43).value("Comment").toString(), "second\r\nold note");
}

TEST(RejectionWriteBack, AClaimAnotherProcessHoldsEndsTheWorkerNamingItAndLeavesItUntouched) {
  Practice p;
  addClaimsOf(p, kTwoSets);
  fileSent("612345678", kTwoSets);
  const QString ack = fileAck("ACK1.997", {"AK1*HC*612345678~", "AK2*837*0001~", "AK5*R*5~"});
  qputenv("SABLECREST_WAIT_MS", "10");
  // Another process of this desktop holds claim 102's record lock.
  QProcess other;
  other.start("sleep", {"60"});
  ASSERT_TRUE(other.waitForStarted());
  auto locks = Database::openFolder(receiverSettings().PracticeProductDirectory);
  RecordLocks table(*locks);
  locks->insert("RecordLocks", {{"TableName", "MWCLA"}, {"RowKey", "102"}, {"Owner", "jane"},
                                {"Host", QSysInfo::machineHostName()}, {"Process", other.processId()},
                                {"LockedAt", "2025-05-03 14:00:00"}});
  try {
    p.wb().Process997BatchRej(ack);
    ADD_FAILURE() << "no error";
  } catch (const WriteBackError& e) {
    EXPECT_TRUE(e.keepUnprocessed());
    EXPECT_TRUE(e.message().startsWith("Claim 102 of chart JONESMA0 is being edited by another user, so its "
                                       "rejection was not written."))
        << e.message().toStdString();
    EXPECT_TRUE(e.message().contains("locked by jane on " + QSysInfo::machineHostName() + " since 2025-05-03 14:00:00"));
  }
  EXPECT_EQ(p.statuses(), (QMap<qint64, QString>{{101, "1"}, {102, "2"}, {103, "2"}, {201, "2"}, {202, "2"}}));
  // Once the other process has gone, its lock is stale and the claims are written.
  other.kill();
  other.waitForFinished();
  p.wb().Process997BatchRej(ack);
  EXPECT_EQ(p.statuses(), (QMap<qint64, QString>{{101, "1"}, {102, "1"}, {103, "1"}, {201, "2"}, {202, "2"}}));
  EXPECT_FALSE(table.holder("MWCLA", "102").has_value());  // released with its unit
  qunsetenv("SABLECREST_WAIT_MS");
}

TEST(RejectionWriteBack, TheGatewaysClaimStatementsMatchClaimAndChartTogether) {
  Practice p;
  p.claim("SMITHJO0", 42);
  TfrmPracticeManagement& g = p.gateway();
  EXPECT_EQ(g.updtJustClaimStatusWChart("3", 42, "JONESMA0"), 0);  // another chart: no row
  EXPECT_EQ(p.status(42), "2");
  EXPECT_EQ(g.updtJustClaimStatusWChart("1", 42, "SMITHJO0", 2), 1);
  EXPECT_EQ(p.status(42, 2), "1");
  EXPECT_THROW(g.updtJustClaimStatus("1", 42, 4), DbError);

  EXPECT_FALSE(g.qryClaimCommentwChart(42, "JONESMA0").has_value());
  const auto comment = g.qryClaimCommentwChart(42, "SMITHJO0");
  ASSERT_TRUE(comment.has_value());
  EXPECT_EQ(comment->chartNumber, "SMITHJO0");
  EXPECT_EQ(comment->claimNumber, 42);
  EXPECT_EQ(comment->comment, "old note");
  EXPECT_EQ(g.updtClaimCommentWChart("new", 42, "SMITHJO0", ""), 1);
  EXPECT_TRUE(p.row(42).value("User Code").isNull());
  EXPECT_EQ(g.updtClaimCommentWChart("newer", 42, "SMITHJO0", "JANE"), 1);
  EXPECT_EQ(p.row(42).value("Comment").toString(), "newer");
  EXPECT_EQ(p.row(42).value("User Code").toString(), "JANE");
  EXPECT_EQ(g.updtClaimCommentWChart("other", 42, "JONESMA0", "BOB"), 0);
  EXPECT_EQ(p.row(42).value("User Code").toString(), "JANE");
}
