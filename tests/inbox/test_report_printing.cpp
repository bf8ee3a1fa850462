// Printing the inbox's reports: the focused one with the print dialog, every
// unprinted one after one dialog, and the page filling of EPS print files.
// Headless prints are PDFs in SABLECREST_PRINT_DIR, read with pdftotext.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QMenuBar>
#include <QSpinBox>

#include "inbox/ReportConverters.h"
#include "inbox/ReportPrinting.h"
#include "shell/TfrmOutput.h"
#include "shell/TfrmSetup.h"
#include "tests/inbox/InboxWindowSupport.h"
#include "tests/inbox/WriteBackSupport.h"
#include "tests/support/TestFiles.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using namespace InboxWindowTest;
using TestDialogs::script;
using TestFiles::printedPdfs;

namespace {

QString ok(const QString& text) { return "MESSAGE [OK] " + text + " => OK"; }

QStringList printed(const QString& pdf) {
  return TestFiles::squeezedLines(TestFiles::pdfText(QDir(qEnvironmentVariable("SABLECREST_PRINT_DIR")).filePath(pdf)));
}

// A converter standing in for one still to come, so the print shows what
// reached it.
ConvertedReport readable(const QStringList& lines, const ReportSource& source) {
  return {QStringList{"READABLE " + source.ext + " REPORT", QString("%1 lines read").arg(lines.size())},
          ReportColour::Blue};
}

ConvertedReport broken(const QStringList&, const ReportSource&) {
  throw ReportConversionError("AK2 segment cut off", {"REPORT SO FAR"});
}

void addRow(TfrmPostTransmit& inbox, const char* name, const char* ext, int type, const QByteArray& text) {
  ReportRow row;
  row.FileName = name;
  row.EXT = ext;
  row.Type = type;
  row.Date = "2024-03-01";
  row.Amount = "0";
  inbox.connPostTransmit.setFolder(reports());
  inbox.UpgradeIndex();
  inbox.connPostTransmit.qryAddFile(row);
  writeFile(reports() + name, text);
}

void addRow(Inbox& box, const char* name, const char* ext, int type, const QByteArray& text) {
  addRow(box.w(), name, ext, type, text);
}

QList<ReportRow> rowsOf(TfrmPostTransmit& inbox) { return inbox.connPostTransmit.qryReportsx(); }

void setLinesPerPage(int lines, bool adjust, bool testMode) {
  win().frmSetup->seLinesPerPage->setValue(lines);
  win().frmSetup->cbAdjPageLengthEPS->setChecked(adjust);
  win().frmSetup->cbLinesPerPageTest->setChecked(testMode);
}

}  // namespace

TEST(ReportPrinting, EpsPagesAreFilledUpToTheLinesPerPagePlusOne) {
  using ReportPrinting::AdjustEpsPages;
  struct Case {
    QStringList lines;
    bool testMode;
    QStringList filled;
  };
  const Case cases[] = {
      {{"1PAGE ONE", "line", "1PAGE TWO"}, false, {"1PAGE ONE", "line", "", "", "1PAGE TWO"}},
      {{"1PAGE ONE", "line", "1PAGE TWO"}, true, {"1PAGE ONE", "line", "*2", "*3", "1PAGE TWO"}},
      // A page longer than the lines per page, and the last page: no fill.
      {{"1ONE", "a", "b", "c", "d", "1TWO", "e"}, true, {"1ONE", "a", "b", "c", "d", "1TWO", "e"}},
      // Lines before the first page start, an empty line among them.
      {{"before", "", "1ONE", "", "1TWO"}, true, {"before", "", "1ONE", "", "*2", "*3", "1TWO"}},
      {{"1ONE", "1TWO"}, true, {"1ONE", "*1", "*2", "*3", "1TWO"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines.join('|').toStdString());
    EXPECT_EQ(AdjustEpsPages(c.lines, 3, c.testMode), c.filled);
  }
}

TEST(ReportPrinting, TheSelectedReportPrintsAsShownUnderItsNameAndIsMarkedPrinted) {
  const ReportConverters::SlotOverride converter("Convert997", readable);
  Inbox box("NAVICURE");
  addRow(box, "CLAIMS.837", "837", 5, "ISA*00*X~\nST*837*0001~\nSE*2*0001~\n");
  box.open();
  ASSERT_TRUE(box.focus("ACK0001.997"));
  script({"OK"});
  box.w().tbPrintClick();
  ASSERT_EQ(printedPdfs(), QStringList({"ACK0001.997-1.pdf"}));
  EXPECT_EQ(printed("ACK0001.997-1.pdf"), QStringList({"File: ACK0001.997", "READABLE 997 REPORT", "2 lines read"}));
  EXPECT_TRUE(findRow(box.rows(), "ACK0001.997")->Printed);
  EXPECT_TRUE(TestDialogs::dialogLog().contains("PRINT ACK0001.997 => OK"));
  EXPECT_EQ(box.focused(), "ACK0001.997");
  for (QAction* a : box.w().MainMenu1->actions()) EXPECT_TRUE(a->isEnabled());

  // A kind printed from its file: the file as it lies, not the viewer.
  box.w().AllFiles1Click();
  ASSERT_TRUE(box.focus("CLAIMS.837"));
  box.w().AddSegmentPositions1Click();
  ASSERT_EQ(box.w().ViewerLines().last(), "SE*2*0001~  1-2");
  script({"OK"});
  box.w().tbPrintClick();
  EXPECT_EQ(printed("CLAIMS.837-1.pdf"), QStringList({"File: CLAIMS.837", "ISA*00*X~", "ST*837*0001~", "SE*2*0001~"}));
}

TEST(ReportPrinting, ACancelledPrintLeavesTheReportUnprintedAndProcessingAfterPrintingRunsAllTheSame) {
  Inbox box("NAVICURE");
  box.open();
  box.w().cbAutoPrint->setChecked(true);
  ASSERT_TRUE(box.focus("ACK0001.997"));
  script({"Cancel"});
  box.w().tbPrintClick();
  EXPECT_TRUE(printedPdfs().isEmpty());
  const ReportRow* row = findRow(box.rows(), "ACK0001.997");
  EXPECT_FALSE(row->Printed);
  EXPECT_TRUE(row->Processed);
}

TEST(ReportPrinting, AnXmlReportIsMarkedPrintedWithoutAPrintAndAMissingFileIsNeverPrinted) {
  Inbox box("NAVICURE", false);
  addRow(box, "RESPONSE.XML", "XML", 10, "<response/>\n");
  addRow(box, "GONE.997", "997", 10, "ISA*00~\n");
  QFile::remove(reports() + "GONE.997");
  box.open();
  ASSERT_TRUE(box.focus("RESPONSE.XML"));
  box.w().tbPrintClick();
  ASSERT_TRUE(box.focus("GONE.997"));
  box.w().tbPrintClick();
  EXPECT_EQ(messages(), QStringList({ok("To print this response, Right Click on the report image below and select Print."),
                                     ok("The file GONE.997 could not be found.")}));
  EXPECT_TRUE(printedPdfs().isEmpty());
  EXPECT_TRUE(findRow(box.rows(), "RESPONSE.XML")->Printed);
  EXPECT_FALSE(findRow(box.rows(), "GONE.997")->Printed);
  for (QAction* a : box.w().MainMenu1->actions()) EXPECT_TRUE(a->isEnabled());
}

TEST(ReportPrinting, AnAvailityEpsFileIsFilledToThePageLengthOnlyWhileTheAdjustmentIsOn) {
  Inbox box("AVAILITY", false);
  addRow(box, "EPS20240115", "EPS", 10, "1PAGE ONE\r\nline\r\n1PAGE TWO\r\nlast\r\n");
  box.open();
  ASSERT_TRUE(box.focus("EPS20240115"));
  TfrmOutput& output = *win().frmOutput;

  setLinesPerPage(3, true, true);
  script({"OK"});
  box.w().tbPrintClick();
  EXPECT_EQ(output.Lines(), QStringList({"File: EPS20240115", "1PAGE ONE", "line", "*2", "*3", "1PAGE TWO", "last"}));
  EXPECT_EQ(printed("EPS20240115-1.pdf"), output.Lines());

  setLinesPerPage(3, true, false);
  script({"OK"});
  box.w().tbPrintClick();
  EXPECT_EQ(output.Lines(), QStringList({"File: EPS20240115", "1PAGE ONE", "line", "", "", "1PAGE TWO", "last"}));

  setLinesPerPage(3, false, true);
  script({"OK"});
  box.w().tbPrintClick();
  EXPECT_EQ(output.Lines(), QStringList({"File: EPS20240115", "1PAGE ONE", "line", "1PAGE TWO", "last"}));
  EXPECT_EQ(printedPdfs().size(), 3);
}

TEST(ReportPrinting, PrintAllWithNothingUnprintedSaysSoThenComplete) {
  Inbox box("NAVICURE", false);
  addRow(box, "000000123.837", "837", 5, "ISA~\n");
  addRow(box, "STATEMENT.PDF", "PDF", 10, "%PDF-1.4\n");
  box.open();
  box.w().tbPrintallClick();
  EXPECT_EQ(messages(), QStringList({ok("There are no unprinted reports."), ok("Complete.")}));
  // A cancelled dialog prints nothing.
  addRow(box, "REPORT.RSP", "RSP", 10, "response\n");
  script({"Cancel"});
  box.w().tbPrintallClick();
  EXPECT_EQ(messages().mid(2), QStringList({ok("Complete.")}));
  EXPECT_TRUE(printedPdfs().isEmpty());
  EXPECT_FALSE(findRow(box.rows(), "REPORT.RSP")->Printed);
}

TEST(ReportPrinting, PrintAllPrintsEachReportAsItsOwnJobAndOtherPartnersCountPrintingAsProcessing) {
  const ReportConverters::SlotOverride ack997("Convert997", readable);
  const ReportConverters::SlotOverride ack999("Convert999", ReportConverters::ShowAsLoaded);
  const ReportConverters::SlotOverride claimStatus("Convert277CA", readable);
  Inbox box("NAVICURE");
  box.open();
  script({"OK 2"});
  box.w().tbPrintallClick();
  // Type 10 reports other than XML and PDF; the 837, the TA1 and the older
  // acknowledgement are not reports of Type 10.
  EXPECT_EQ(printedPdfs(), QStringList({"ACK0001.997-1.pdf", "ACK0002.999-1.pdf", "BATCH01.DPR-1.pdf", "BATCH01.EBR-1.pdf",
                                        "BATCH01.IBR-1.pdf", "CLAIMACK.277-1.pdf"}));
  // Two copies of each, the acknowledgement converted, the 277CA as its file.
  EXPECT_EQ(printed("ACK0001.997-1.pdf"), QStringList({"File: ACK0001.997", "READABLE 997 REPORT", "2 lines read",
                                                       "File: ACK0001.997", "READABLE 997 REPORT", "2 lines read"}));
  EXPECT_EQ(printed("CLAIMACK.277-1.pdf").first(2), QStringList({"File: CLAIMACK.277", "ISA*00*277CA~"}));
  for (const ReportRow& r : box.rows()) {
    const bool report = r.Type == 10 && r.EXT != "PDF";
    EXPECT_EQ(r.Printed, report) << r.FileName.toStdString();
    EXPECT_EQ(r.Processed, report) << r.FileName.toStdString();
  }
  EXPECT_EQ(messages(), QStringList({ok("Complete.")}));
  EXPECT_TRUE(TestDialogs::dialogLog().contains("PRINT Print All Unprinted Reports => OK copies 2"));
}

TEST(ReportPrinting, PrintAllForAvailityMarksPrintedOnlyExceptAnRspProcessedAfterPrinting) {
  const ReportConverters::SlotOverride ibr("ConvertIBR", readable);
  WriteBackTest::Practice p("AVAILITY");  // processing writes onto its claims
  TfrmPostTransmit& inbox = p.inbox();
  addRow(inbox, "BATCH01.IBR", "IBR", 10, "IBR HEADER|AVAIL01\n");
  addRow(inbox, "RESP01.RSP", "RSP", 10, "CLAIM RESPONSE\n");
  ASSERT_TRUE(inbox.OpenReports(reports(), QString()));
  script({"OK"});
  inbox.tbPrintallClick();
  EXPECT_EQ(printed("BATCH01.IBR-1.pdf"), QStringList({"File: BATCH01.IBR", "READABLE IBR REPORT", "1 lines read"}));
  for (const ReportRow& r : rowsOf(inbox)) {
    EXPECT_TRUE(r.Printed) << r.FileName.toStdString();
    EXPECT_FALSE(r.Processed) << r.FileName.toStdString();
  }

  // With "Process Report after Printing" an RSP is processed once printed,
  // also one that is no CareVu report.
  addRow(inbox, "RESP02.RSP", "RSP", 10, "CLAIM RESPONSE\n");
  addRow(inbox, "BATCH02.IBR", "IBR", 10, "IBR HEADER|AVAIL02\n");
  inbox.cbAutoPrint->setChecked(true);
  script({"OK"});
  inbox.tbPrintallClick();
  EXPECT_EQ(printedPdfs(),
            QStringList({"BATCH01.IBR-1.pdf", "BATCH02.IBR-1.pdf", "RESP01.RSP-1.pdf", "RESP02.RSP-1.pdf"}));
  const QList<ReportRow> rows = rowsOf(inbox);
  EXPECT_TRUE(findRow(rows, "RESP02.RSP")->Processed);
  EXPECT_FALSE(findRow(rows, "BATCH02.IBR")->Processed);
  EXPECT_FALSE(findRow(rows, "RESP01.RSP")->Processed);
  EXPECT_EQ(messages(), QStringList({ok("Complete."), ok("Complete.")}));
}

TEST(ReportPrinting, PrintAllStopsAtAReportItCannotPrintAndKeepsTheMarksOfThoseBefore) {
  Inbox box("NAVICURE");
  box.open();
  // The natural order of the index: the IBR, the EBR, then the DPR.
  QFile::remove(reports() + "BATCH01.DPR");
  script({"OK"});
  box.w().tbPrintallClick();
  EXPECT_EQ(messages(), QStringList({ok("The file BATCH01.DPR could not be found."), ok("Complete.")}));
  EXPECT_EQ(printedPdfs(), QStringList({"BATCH01.EBR-1.pdf", "BATCH01.IBR-1.pdf"}));
  const QList<ReportRow> rows = box.rows();
  EXPECT_TRUE(findRow(rows, "BATCH01.EBR")->Printed);
  EXPECT_FALSE(findRow(rows, "BATCH01.DPR")->Printed);
  EXPECT_FALSE(findRow(rows, "ACK0001.997")->Printed);
  for (QAction* a : box.w().MainMenu1->actions()) EXPECT_TRUE(a->isEnabled());

  // A converter that fails ends the run the same way.
  writeFile(reports() + "BATCH01.DPR", "DPR HEADER\n");
  const ReportConverters::SlotOverride failing("Convert997", broken);
  script({"OK"});
  box.w().tbPrintallClick();
  EXPECT_EQ(messages().mid(2), QStringList({ok("AK2 segment cut off"), ok("Complete.")}));
  EXPECT_TRUE(findRow(box.rows(), "BATCH01.DPR")->Printed);
  EXPECT_FALSE(findRow(box.rows(), "ACK0001.997")->Printed);
}

TEST(ReportPrinting, ACareVuResponsePrintedWithProcessingAfterPrintingWritesItsRejections) {
  WriteBackTest::Practice p("CAREVU");
  p.claim("SMITHJO0", 42);
  p.claim("JONESMA0", 43);
  WriteBackTest::writeLines(reports() + "RESP1.RSP",
                            {"CareVu Claim Response Report", "RESPONSE DATE: 20240115", "-----------------------------",
                             "  Patient: Doe, John          PCN: DOE00001       Rejected",
                             "  Other: 42             Repriced Claim:",
                             "  First DOS: 01/10/2024   MedRecNo: MR1001         Charges: 100.00",
                             "  R MSG: Subscriber ID is invalid",
                             "  Patient: Roe, Jane          PCN: ROE00002       Accepted",
                             "  Other: 43             Repriced Claim:", "  I MSG: Claim forwarded to the payer",
                             "END OF REPORT"});
  ReportRow row;
  row.FileName = "RESP1.RSP";
  row.EXT = "RSP";
  row.Type = 10;
  row.Date = "2024-01-15";
  row.Amount = "0";
  TfrmPostTransmit& inbox = p.inbox();
  inbox.connPostTransmit.setFolder(reports());
  inbox.UpgradeIndex();
  inbox.connPostTransmit.qryAddFile(row);
  ASSERT_TRUE(inbox.OpenReports(reports(), QString()));
  inbox.cbAutoPrint->setChecked(true);
  script({"OK"});
  inbox.tbPrintallClick();
  EXPECT_EQ(printedPdfs(), QStringList({"RESP1.RSP-1.pdf"}));
  EXPECT_EQ(p.statuses(), (QMap<qint64, QString>{{42, "3"}, {43, "2"}}));
  const ReportRow printedRow = inbox.connPostTransmit.qrySingleReport("RESP1.RSP").first();
  EXPECT_TRUE(printedRow.Printed);
  EXPECT_TRUE(printedRow.Processed);
  EXPECT_EQ(messages(), QStringList({ok("Complete.")}));
}
