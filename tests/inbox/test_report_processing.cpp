// The inbox's processing commands: which worker runs for which report and
// partner, the paced run over every unprocessed report, and the marks.
#include <gtest/gtest.h>

#include <QAction>
#include <QElapsedTimer>
#include <QMenu>
#include <QProcess>
#include <QProgressBar>
#include <QSysInfo>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>

#include "shell/TfrmProgress.h"
#include "tests/inbox/WriteBackSupport.h"

using namespace WriteBackTest;
using TestDialogs::script;

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

const QList<SentSet> kSet = {{"0001", {{"SMITHJO0", "101"}, {"JONESMA0", "102"}}}};

struct Processing : Practice {
  explicit Processing(const QString& partner = "NAVICURE") : Practice(partner) {
    qputenv("SABLECREST_WAIT_MS", "40");
  }
  ~Processing() { qunsetenv("SABLECREST_WAIT_MS"); }

  ReportIndex& index() {
    inbox().connPostTransmit.setFolder(reports());
    inbox().UpgradeIndex();
    return inbox().connPostTransmit;
  }
  // An index row of a report already in the reports folder.
  void indexed(const QString& name, const QString& ext, int type = 10) {
    ReportRow row;
    row.FileName = name;
    row.EXT = ext;
    row.Type = type;
    row.Date = "2025-05-03";
    row.Amount = "0";
    index().qryAddFile(row);
  }
  void open() { ASSERT_TRUE(inbox().OpenReports(reports(), QString())); }
  bool processed(const QString& name) {
    const QList<ReportRow> rows = index().qrySingleReport(name);
    return !rows.isEmpty() && rows.first().Processed;
  }
  QString viewer() { return inbox().reFile->toPlainText(); }
  void clearLog() { QFile(qEnvironmentVariable("SABLECREST_DIALOG_LOG")).resize(0); }
};

QStringList logged() { return TestDialogs::messages(); }

QString asked(const QString& text, const QString& answer) { return "MESSAGE [Yes|No] " + text + " => " + answer; }

const char* kAllQuestion = "Would you like to process all unprocessed files for rejects?";

}  // namespace

TEST(ReportProcessing, WithNothingUnprocessedTheRunSaysSoAndCompletes) {
  Processing p;
  p.indexed("DONE.997", "997");
  p.index().updtProcessed(true, "DONE.997");
  p.open();
  p.clearLog();
  p.inbox().ToolButton2Click();
  EXPECT_EQ(logged(), QStringList({ok("There are no unprocessed reports."), ok("Complete.")}));
  // Answered No, nothing is processed, and the run still completes.
  p.indexed("ACK1.997", "997");
  fileAck("ACK1.997", {"AK1*HC*612345678~", "AK2*837*0001~", "AK5*R~"});
  p.clearLog();
  script({"No"});
  p.inbox().ToolButton2Click();
  EXPECT_EQ(logged(), QStringList({asked(kAllQuestion, "No"), ok("Complete.")}));
  EXPECT_FALSE(p.processed("ACK1.997"));
}

TEST(ReportProcessing, AllUnprocessedReportsRunInFileNameOrderWithAPauseBeforeEach) {
  Processing p;
  // Three 997s whose sent files are missing, so each names its own; a 999
  // and an 837 the run does not take.
  for (const char* n : {"C", "A", "B"}) {
    const QString name = QString("%1.997").arg(n);
    fileAck(name, {QString("AK1*HC*60000000%1~").arg(QChar(n[0]).unicode() - 'A' + 1), "AK2*837*0001~", "AK5*R~"});
    p.indexed(name, "997");
  }
  fileAck("ACK9.999", {"AK1*HC*612345678~", "AK2*837*0001~", "IK5*R~"}, "999");
  p.indexed("ACK9.999", "999");
  p.indexed("612345678.837", "837", 5);
  p.open();
  p.clearLog();
  script({"Yes"});
  QElapsedTimer timer;
  timer.start();
  p.inbox().ToolButton2Click();
  EXPECT_GE(timer.elapsed(), 3 * 40);
  EXPECT_EQ(logged(), QStringList({asked(kAllQuestion, "Yes"), ok("Could not find " + reports() + "600000001.837"),
                                   ok("Could not find " + reports() + "600000002.837"),
                                   ok("Could not find " + reports() + "600000003.837"), ok("Complete.")}));
  for (const char* n : {"A.997", "B.997", "C.997"}) EXPECT_TRUE(p.processed(n)) << n;
  EXPECT_FALSE(p.processed("ACK9.999"));
  EXPECT_EQ(p.inbox().Timer1->interval(), 40);
  EXPECT_FALSE(p.inbox().Timer1->isActive());
  EXPECT_EQ(win().frmProgress->gTotal->maximum(), 3);
  EXPECT_EQ(win().frmProgress->gTotal->value(), 3);
  EXPECT_FALSE(win().frmProgress->isVisible());
  // The run ends in the response reports, at the last row, with the commands back.
  EXPECT_TRUE(p.inbox().View1->menuAction()->isEnabled());
  EXPECT_TRUE(p.inbox().ToolBar1->isEnabled());
  EXPECT_EQ(p.inbox().FocusedRow()->FileName, p.inbox().DisplayedRow(p.inbox().DisplayedRowCount() - 1).FileName);

  // The 999 is processed one at a time.
  ASSERT_TRUE(p.inbox().FocusFileName("ACK9.999"));
  p.claim("SMITHJO0", 101);
  p.claim("JONESMA0", 102);
  fileSent("612345678", kSet);
  p.clearLog();
  p.inbox().ToolButton1Click();
  EXPECT_TRUE(p.processed("ACK9.999"));
  EXPECT_EQ(p.statuses(), (QMap<qint64, QString>{{101, "1"}, {102, "1"}}));
  EXPECT_TRUE(logged().isEmpty()) << TestDialogs::dialogLog().toStdString();
}

TEST(ReportProcessing, ProcessSelected999WritesItsClaimsAndListsTheMapBelowTheReport) {
  Processing p;
  p.claim("SMITHJO0", 101);
  p.claim("JONESMA0", 102);
  fileSent("612345678", kSet);
  fileAck("ACK9.999", {"AK1*HC*612345678~", "AK2*837*0001~", "IK3*CLM*18*2300*8~", "IK5*E*5~", "AK9*E*1*1*1~"}, "999");
  p.indexed("ACK9.999", "999");
  p.open();
  ASSERT_TRUE(p.inbox().FocusFileName("ACK9.999"));
  ASSERT_TRUE(p.viewer().contains("999 5010 Acknowledgment"));
  p.inbox().ProcessSelected9991Click();
  EXPECT_EQ(p.statuses(), (QMap<qint64, QString>{{101, "2"}, {102, "3"}}));
  EXPECT_TRUE(p.viewer().endsWith("Group Status: Partial Acceptance\n0001*101*SMITHJO0*8*14**~\n0001*102*JONESMA0*15*21*Y~"))
      << p.viewer().toStdString();
  EXPECT_TRUE(p.processed("ACK9.999"));
  // Process Selected 997 leaves a 999 alone.
  p.index().updtProcessed(false, "ACK9.999");
  p.inbox().N9972Click();
  EXPECT_FALSE(p.processed("ACK9.999"));
}

TEST(ReportProcessing, A997OfEligibilityRequestsChangesNoClaimAndIsMarked) {
  Processing p;
  p.claim("SMITHJO0", 101);
  fileSent("612345678", kSet);
  fileAck("ELIG.997", {"AK1*HS*612345678~", "AK2*270*0001~", "AK5*R~"});
  p.indexed("ELIG.997", "997");
  p.open();
  ASSERT_TRUE(p.inbox().FocusFileName("ELIG.997"));
  p.clearLog();
  p.inbox().ToolButton1Click();
  EXPECT_EQ(p.status(101), "2");
  EXPECT_TRUE(p.processed("ELIG.997"));
  EXPECT_TRUE(logged().isEmpty());
}

TEST(ReportProcessing, List837ClaimsAddsTheMapOfEachAcknowledgedFileBelowTheReport) {
  Processing p;
  fileSent("612345678", kSet);
  fileAck("ACK1.997", {"AK1*HC*612345678~", "AK2*837*0001~", "AK5*A~", "AK9*A*1*1*1~"});
  p.indexed("ACK1.997", "997");
  p.open();
  ASSERT_TRUE(p.inbox().FocusFileName("ACK1.997"));
  const QString report = p.viewer();
  ASSERT_TRUE(report.contains("997 Functional Acknowledgment"));
  p.inbox().List837Claims1Click();
  EXPECT_EQ(p.viewer(), report + "\n0001*101*SMITHJO0*8*14**~\n0001*102*JONESMA0*15*21**~");
  EXPECT_FALSE(p.processed("ACK1.997"));  // nothing is written or marked
}

TEST(ReportProcessing, AReportWithALockedClaimStaysUnprocessedUntilTheClaimIsFree) {
  Processing p;
  p.claim("SMITHJO0", 101);
  p.claim("JONESMA0", 102);
  fileSent("612345678", kSet);
  fileAck("ACK1.997", {"AK1*HC*612345678~", "AK2*837*0001~", "AK5*R*5~"});
  p.indexed("ACK1.997", "997");
  p.open();
  QProcess other;
  other.start("sleep", {"60"});
  ASSERT_TRUE(other.waitForStarted());
  auto lockDb = Database::openFolder(receiverSettings().PracticeProductDirectory);
  RecordLocks locks(*lockDb);
  lockDb->insert("RecordLocks", {{"TableName", "MWCLA"}, {"RowKey", "102"}, {"Owner", "jane"},
                                 {"Host", QSysInfo::machineHostName()}, {"Process", other.processId()},
                                 {"LockedAt", "2025-05-03 14:00:00"}});
  ASSERT_TRUE(p.inbox().FocusFileName("ACK1.997"));
  p.clearLog();
  p.inbox().ToolButton1Click();
  EXPECT_EQ(p.statuses(), (QMap<qint64, QString>{{101, "1"}, {102, "2"}}));
  EXPECT_FALSE(p.processed("ACK1.997"));
  ASSERT_EQ(logged().size(), 1);
  EXPECT_TRUE(logged().first().startsWith("MESSAGE [OK] Claim 102 of chart JONESMA0 is being edited by another user"));

  other.kill();
  other.waitForFinished();
  ASSERT_TRUE(p.inbox().FocusFileName("ACK1.997"));
  p.inbox().ToolButton1Click();
  EXPECT_EQ(p.statuses(), (QMap<qint64, QString>{{101, "1"}, {102, "1"}}));
  EXPECT_TRUE(p.processed("ACK1.997"));
}

TEST(ReportProcessing, ClearinghouseReportsGoToTheirWorkersByPartner) {
  {
    SCOPED_TRACE("CareVu RSP answered No");
    Processing p("CAREVU");
    writeFile(reports() + "R1.RSP", "CareVu Response Report\nPATIENT PCN REJECTED\n");
    p.indexed("R1.RSP", "RSP");
    p.open();
    ASSERT_TRUE(p.inbox().FocusFileName("R1.RSP"));
    p.clearLog();
    script({"No"});
    p.inbox().ToolButton1Click();
    EXPECT_EQ(logged(), QStringList({asked("Would you like to process the current file for rejections?", "No")}));
    EXPECT_FALSE(p.processed("R1.RSP"));
    EXPECT_TRUE(p.inbox().View1->menuAction()->isEnabled());
  }
  {
    SCOPED_TRACE("IBR of AVAILITY and CLAIMMD");
    Processing p("CLAIMMD");
    writeFile(reports() + "B1.IBR", "1|CLAIMMD\n");
    p.indexed("B1.IBR", "IBR");
    writeFile(reports() + "B2.IBR", "1|CLAIMMD\n");
    p.indexed("B2.IBR", "IBR");
    p.indexed("GONE.DPR", "DPR");
    p.open();
    // Process this report: the worker runs and the report is marked.
    ASSERT_TRUE(p.inbox().FocusFileName("B1.IBR"));
    p.clearLog();
    p.inbox().ToolButton1Click();
    EXPECT_EQ(logged(), QStringList());
    EXPECT_TRUE(p.processed("B1.IBR"));
    // A missing file is named and the report marked.
    ASSERT_TRUE(p.inbox().FocusFileName("GONE.DPR"));
    p.clearLog();
    p.inbox().ToolButton1Click();
    EXPECT_EQ(logged(), QStringList({ok("Could not find " + reports() + "GONE.DPR")}));
    EXPECT_TRUE(p.processed("GONE.DPR"));
    // Processing them all marks a CLAIMMD IBR without writing anything.
    p.clearLog();
    script({"Yes"});
    p.inbox().ToolButton2Click();
    EXPECT_EQ(logged(), QStringList({asked(kAllQuestion, "Yes"), ok("Complete.")}));
    EXPECT_TRUE(p.processed("B1.IBR"));
    EXPECT_TRUE(p.processed("B2.IBR"));
  }
}

TEST(ReportProcessing, AnAcknowledgementShortOfAnElementShowsItsReportAsFarAsWritten) {
  Processing p;
  fileAck("SHORT.997", {"AK1*HC*612345678~", "AK2*837*0001~", "AK3*NM1*12*2010BA~", "AK5*R~"});
  p.indexed("SHORT.997", "997");
  p.open();  // the last row is shown
  ASSERT_EQ(p.inbox().FocusedRow()->FileName, "SHORT.997");
  EXPECT_EQ(logged(), QStringList({ok("An Error Occured in viewing the file " + reports() + "SHORT.997")}));
  EXPECT_TRUE(p.viewer().endsWith("\n\nBatch: 0001")) << p.viewer().toStdString();
  EXPECT_TRUE(p.viewer().contains("997 Functional Acknowledgment"));
}
