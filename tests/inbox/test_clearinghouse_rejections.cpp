// The rejections of IBR, EBR, DPR and CareVu reports written onto the
// practice's claims, alone and through the inbox's processing commands.
#include <gtest/gtest.h>

#include <QProcess>
#include <QSysInfo>

#include "tests/inbox/ReportTestSupport.h"
#include "tests/inbox/WriteBackSupport.h"
#include "tests/support/ProcessLock.h"

using namespace WriteBackTest;

namespace {

QString fileReport(const QString& name, const QStringList& lines) { return writeLines(reports() + name, lines); }

// Claims 42 (SMITHJO0) and 43 (JONESMA0), waiting for their payer, with a
// comment and a user code of their own.
void twoClaims(Practice& p) {
  p.claim("SMITHJO0", 42, {{"User Code", "OLD"}});
  p.claim("JONESMA0", 43, {{"User Code", "OLD"}});
}

QString comment(Practice& p, qint64 claim) { return p.row(claim).value("Comment").toString(); }

const QStringList kIbr = {
    "1|20240115|1030||B1|F1|2|300|1|100|1|200||CUST1||CLAIMS.837|",
    "3|SMITH, JOHN|20240110||SMITHJO0|100|DR|42||T1||A|",
    "3|JONES, MARY|20240110||JONESMA0|200|DR|0043||T2||R|",
    "3e|R|A|2|Subscriber ID is invalid|2010BA|NM1|NM109|",
    "3e|W|A|3|Check the diagnosis pointer|2300|HI|HI01|",
};

}  // namespace

TEST(ClearinghouseRejections, IbrEveryClaimGetsTheFileLineAndOnlyTheRejectedOneItsStatusAndMessages) {
  Practice p("AVAILITY");
  twoClaims(p);
  receiverSettings().UserCode = "JANE";
  p.wb().ProcessRejectsIBR(fileReport("B1.IBR", kIbr));
  // Under AVAILITY an error record's severity rejects nothing.
  EXPECT_EQ(p.statuses(), (QMap<qint64, QString>{{42, "2"}, {43, "3"}}));
  EXPECT_EQ(comment(p, 42), "file: B1.IBR\r\n\nold note");
  EXPECT_EQ(comment(p, 43),
            "file: B1.IBR\r\nSubscriber ID is invalid\r\nCheck the diagnosis pointer\r\n\nold note");
  EXPECT_EQ(p.row(43).value("User Code").toString(), "JANE");
  EXPECT_TRUE(TestDialogs::messages().isEmpty()) << TestDialogs::dialogLog().toStdString();
}

TEST(ClearinghouseRejections, IbrOfClaimMdRejectsAClaimByItsErrorRecordAndAnEmptyUserCodeLeavesTheUsersField) {
  Practice p("AVAILITY");
  twoClaims(p);
  receiverSettings().PartnerCode = "CLAIMMD";
  receiverSettings().UserCode = "";
  QStringList ibr = kIbr;
  ibr.insert(2, "3e|R|A|1|Check the referring provider|2310A|NM1|NM109|");
  p.wb().ProcessRejectsIBR(fileReport("B1.IBR", ibr));
  EXPECT_EQ(p.statuses(), (QMap<qint64, QString>{{42, "3"}, {43, "3"}}));
  EXPECT_EQ(comment(p, 42), "file: B1.IBR\r\nCheck the referring provider\r\n\nold note");
  EXPECT_EQ(p.row(42).value("User Code").toString(), "OLD");
}

TEST(ClearinghouseRejections, ClaimsTheReportCannotNameAreLeftAlone) {
  Practice p("AVAILITY");
  twoClaims(p);
  p.claim("SMITHJO0", 44);
  p.wb().ProcessRejectsIBR(fileReport("B2.IBR", {
                                                    "3e|R|A|1|before any claim|2300|CLM|CLM01|",
                                                    "3|SMITH|20240110||SMITHJO0|1|DR|ABC||||R|",  // no claim number
                                                    "3|JONES|20240110||JONESMA0|1|DR|0||||R|",
                                                    "3|NOBODY|20240110|||1|DR|42||||R|",  // no chart number
                                                    "3|SMITH|20240110||SMITHJO0|1|DR|43||||R|",  // another chart's claim
                                                }));
  EXPECT_EQ(p.statuses(), (QMap<qint64, QString>{{42, "2"}, {43, "2"}, {44, "2"}}));
  for (qint64 claim : {42, 43, 44}) EXPECT_EQ(comment(p, claim), "old note") << claim;
}

TEST(ClearinghouseRejections, EbrRejectsEveryClaimWithAnErrorRecord) {
  Practice p("AVAILITY");
  twoClaims(p);
  p.wb().ProcessRejectsEBR(fileReport("B1.EBR", {
                                                    "1|20240115|1030||B1|F1|CUST1|FILE1|CLAIMS.837|",
                                                    "3|SMITH, JOHN|01/10/2024||SMITHJO0|100|DR|42|||",
                                                    "3c|M1|INFO||forwarded|",
                                                    "3|JONES, MARY|01/10/2024||JONESMA0|200|DR|43|||",
                                                    "3e|I|A|1|Bad NPI|2010AA|NM1|NM109|",
                                                }));
  EXPECT_EQ(p.statuses(), (QMap<qint64, QString>{{42, "2"}, {43, "3"}}));
  EXPECT_EQ(comment(p, 42), "file: B1.EBR\r\n\nold note");
  EXPECT_EQ(comment(p, 43), "file: B1.EBR\r\nBad NPI\n\n\r\n\nold note");
}

TEST(ClearinghouseRejections, DprEachClaimStatusStandsAloneByItsPracticeClaimNumber) {
  Practice p("AVAILITY");
  twoClaims(p);
  const QString tail = "|PCN|CLINIC|DR|ACME|";
  p.wb().ProcessRejectsDPR(fileReport(
      "B1.DPR", {
                    "DPR|20240116|B1|F1|CUST1||CLAIMS.837|",
                    "CST|AV1|SMITHJO0-42|||SMITH|20240110|100|20240116|Accepted\\ Forwarded|x|ACC" + tail + "42|",
                    "CST|AV2|JONESMA0-43|||JONES|20240110|200|20240116|Rejected: NPI|x|REJ" + tail + "|",
                    "CST|AV3|JONESMA0-43|||JONES|20240110|200|20240116|Rejected: NPI|x|REJ" + tail + "43|",
                }));
  EXPECT_EQ(p.statuses(), (QMap<qint64, QString>{{42, "2"}, {43, "3"}}));
  EXPECT_EQ(comment(p, 42), "file: B1.DPR\nAccepted\\ Forwarded\nold note");
  // The record without a practice claim number changed nothing: one file line only.
  EXPECT_EQ(comment(p, 43), "file: B1.DPR\nRejected: NPI\nold note");
}

TEST(ClearinghouseRejections, ALockedDatabaseStopsTheWorkerNamingTheClaimAndEarlierClaimsKeepTheirChange) {
  if (!ProcessLock::shellInstalled()) GTEST_SKIP() << "sqlite3 shell not installed";
  qputenv("SABLECREST_WAIT_MS", "10");
  {
    // Another desktop holds the practice database's write lock from the start.
    Practice p("AVAILITY");
    twoClaims(p);
    ProcessLock other(receiverSettings().DataPath, R"(UPDATE "MWCLA" SET "Comment" = 'editing' WHERE "Claim Number" = 43;)");
    ASSERT_TRUE(other.held());
    try {
      p.wb().ProcessRejectsIBR(fileReport("B1.IBR", kIbr));
      ADD_FAILURE() << "no error";
    } catch (const WriteBackError& e) {
      EXPECT_TRUE(e.keepUnprocessed());
      EXPECT_TRUE(e.message().startsWith("Claim 42 of chart SMITHJO0 is being edited by another user"))
          << e.message().toStdString();
    }
    other.release();
    EXPECT_EQ(comment(p, 42), "old note");
  }
  {
    // Another process of this desktop holds claim 43's record lock: claim 42
    // is written, 43 is left as it was.
    Practice p("AVAILITY");
    twoClaims(p);
    QProcess holder;
    holder.start("sleep", {"60"});
    ASSERT_TRUE(holder.waitForStarted());
    auto locks = Database::openFolder(receiverSettings().PracticeProductDirectory);
    RecordLocks table(*locks);
    locks->insert("RecordLocks", {{"TableName", "MWCLA"}, {"RowKey", "43"}, {"Owner", "jane"},
                                  {"Host", QSysInfo::machineHostName()}, {"Process", holder.processId()},
                                  {"LockedAt", "2025-05-03 14:00:00"}});
    EXPECT_THROW(p.wb().ProcessRejectsIBR(fileReport("B1.IBR", kIbr)), WriteBackError);
    EXPECT_EQ(comment(p, 42), "file: B1.IBR\r\n\nold note");
    EXPECT_EQ(p.statuses(), (QMap<qint64, QString>{{42, "2"}, {43, "2"}}));
    EXPECT_EQ(comment(p, 43), "old note");
    holder.kill();
    holder.waitForFinished();
  }
  qunsetenv("SABLECREST_WAIT_MS");
}

namespace {

// A CareVu response report, printed: a block per claim opened by its
// PATIENT/PCN line.
QStringList careVuReport(bool endOfReport = true) {
  auto other = [](const QString& claim) { return "  Other: " + claim.leftJustified(15) + "Repriced Claim:"; };
  auto dates = [](const QString& record) {
    return "  First DOS: 01/10/2024   MedRecNo: " + record.leftJustified(15) + "Charges: 100.00";
  };
  QStringList lines = {
      "CareVu Claim Response Report",
      "RESPONSE DATE: 20240115",
      "  SUBMITTER    ID: SUB01          FILE ID: F1",
      "-----------------------------------------",
      "  Patient: Doe, John          PCN: DOE00001       Rejected",
      other("42"),
      dates("MR1001"),
      "  R MSG: Subscriber ID is invalid",
      "        please correct and resubmit",
      "  R MSG-284 (a frame line)",
      "  Patient: Roe, Jane          PCN: ROE00002       Accepted",
      other("43"),
      dates("MR1002"),
      "  I MSG: Claim forwarded to the payer",
      "  Patient: Poe, Ann           PCN: POE00003       Rejected",
      other("42"),
      "  R MSG: second block of claim 42",
  };
  if (endOfReport) lines << "END OF REPORT";
  return lines;
}

QList<QVariantMap> gathered(Practice& p) {
  return p.gateway().postTransmitDb().rows(
      R"(SELECT "ClaimNumber", "Message", "Rejected", "SecondId" FROM "Rejectionstmp" ORDER BY "ClaimNumber")");
}

}  // namespace

TEST(ClearinghouseRejections, CareVuGathersOneRowPerClosedClaimBlock) {
  Practice p("CAREVU");
  const QString path = fileReport("RESP1.RSP", careVuReport());
  p.wb().ProcessRejectsCareVu(path);
  const QList<QVariantMap> rows = gathered(p);
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[0].value("ClaimNumber").toString(), "42");
  EXPECT_EQ(rows[0].value("SecondId").toString(), "MR1001");
  EXPECT_EQ(rows[0].value("Rejected").toInt(), 1);
  EXPECT_EQ(rows[0].value("Message").toString(), " RESPONSE DATE: 20240115 \r\n RESPONSE FILE: " + path +
                                                     "\r\nR MSG: SUBSCRIBER ID IS INVALID\r\nPLEASE CORRECT AND "
                                                     "RESUBMIT\r\n\r\n");
  EXPECT_EQ(rows[1].value("ClaimNumber").toString(), "43");
  EXPECT_EQ(rows[1].value("Rejected").toInt(), 0);
  EXPECT_EQ(rows[1].value("Message").toString(), " RESPONSE DATE: 20240115 \r\n RESPONSE FILE: " + path +
                                                     "\r\nI MSG: CLAIM FORWARDED TO THE PAYER\r\n\r\n\r\n");

  // A last block that nothing closes is not stored.
  p.wb().ProcessRejectsCareVu(fileReport("RESP2.RSP", careVuReport(false).mid(0, 14)));
  ASSERT_EQ(gathered(p).size(), 1);
  EXPECT_EQ(gathered(p)[0].value("ClaimNumber").toString(), "42");
}

namespace {

// The inbox of the practice over its reports folder, with these rows.
void index(Practice& p, const QList<ReportRow>& rows) {
  ReportIndex& index = p.inbox().connPostTransmit;
  index.setFolder(reports());
  p.inbox().UpgradeIndex();
  for (const ReportRow& r : rows) index.qryAddFile(r);
  index.close();
  ASSERT_TRUE(p.inbox().OpenReports(reports(), QString()));
  p.inbox().AllFiles1Click();
}

ReportRow report(const QString& name, const QString& ext) {
  ReportRow r;
  r.FileName = name;
  r.EXT = ext;
  r.Type = 10;
  r.Date = "2024-01-15";
  r.Amount = "0";
  return r;
}

bool processed(Practice& p, const QString& name) {
  for (const ReportRow& r : p.inbox().connPostTransmit.qryReportsx())
    if (r.FileName == name) return r.Processed;
  return false;
}

}  // namespace

TEST(ClearinghouseRejections, ProcessingACareVuReportWritesItsClaimsAndALaterOtherReportWritesNothing) {
  Practice p("CAREVU");
  p.claim("SMITHJO0", 42);
  p.claim("JONESMA0", 43);
  fileReport("RESP1.RSP", careVuReport());
  fileReport("OTHER.RSP", {"Some other clearinghouse text", "  Patient: X   PCN: Y   Rejected", "  Other: 43"});
  index(p, {report("RESP1.RSP", "RSP"), report("OTHER.RSP", "RSP")});

  ASSERT_TRUE(p.inbox().FocusFileName("RESP1.RSP"));
  TestDialogs::script({"Yes"});
  p.inbox().ToolButton1Click();
  EXPECT_EQ(p.statuses(), (QMap<qint64, QString>{{42, "3"}, {43, "2"}}));
  EXPECT_TRUE(comment(p, 42).startsWith(" RESPONSE DATE: 20240115 \r\n RESPONSE FILE: ")) << comment(p, 42).toStdString();
  EXPECT_TRUE(comment(p, 42).endsWith("RESUBMIT\r\n\r\nold note"));
  EXPECT_TRUE(comment(p, 43).endsWith("I MSG: CLAIM FORWARDED TO THE PAYER\r\n\r\n\r\nold note"));
  EXPECT_TRUE(processed(p, "RESP1.RSP"));

  // The other report is no CareVu report: the table is emptied, nothing is written.
  const QString before42 = comment(p, 42), before43 = comment(p, 43);
  ASSERT_TRUE(p.inbox().FocusFileName("OTHER.RSP"));
  TestDialogs::script({"Yes"});
  p.inbox().ToolButton1Click();
  EXPECT_TRUE(gathered(p).isEmpty());
  p.wb().CheckRejects();  // as printing runs it after a processing
  EXPECT_EQ(comment(p, 42), before42);
  EXPECT_EQ(comment(p, 43), before43);
  EXPECT_FALSE(processed(p, "OTHER.RSP"));
}

TEST(ClearinghouseRejections, ProcessThisReportRunsTheWorkerOfAnIbrAndMarksIt) {
  Practice p("AVAILITY");
  twoClaims(p);
  fileReport("B1.IBR", kIbr);
  index(p, {report("B1.IBR", "IBR"), report("GONE.EBR", "EBR")});
  ASSERT_TRUE(p.inbox().FocusFileName("B1.IBR"));
  p.inbox().ToolButton1Click();
  EXPECT_EQ(p.statuses(), (QMap<qint64, QString>{{42, "2"}, {43, "3"}}));
  EXPECT_TRUE(processed(p, "B1.IBR"));

  ASSERT_TRUE(p.inbox().FocusFileName("GONE.EBR"));
  p.inbox().ToolButton1Click();
  EXPECT_EQ(TestDialogs::messages(), QStringList({ok("Could not find " + reports() + "GONE.EBR")}));
  EXPECT_TRUE(processed(p, "GONE.EBR"));
}
