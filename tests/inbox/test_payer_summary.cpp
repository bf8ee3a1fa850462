// "Summary Report by Payer": one payer's parts of the listed reports in one file.
#include <gtest/gtest.h>

#include "inbox/PayerSummary.h"
#include "tests/inbox/InboxWindowSupport.h"

using namespace InboxWindowTest;
using TestDialogs::dialogLog;
using TestDialogs::script;

namespace {

const QString kEquals = QString(74, '=');
const QString kDashes = QString(30, '-');  // holds the 21 the layout looks for

QStringList header(const QString& extra = QString()) {
  QStringList h;
  for (int i = 1; i <= 11; ++i) h << QString("HEADER LINE %1").arg(i);
  if (!extra.isEmpty()) h[5] = extra;
  return h;
}

// A clearinghouse report of two payers: ACME01 with two blocks, OTHER02
// with one between them.
QStringList fullReport() {
  return header() + QStringList{"ACME01 claims 2",
                                "OTHER02 claims 1",
                                "acme01 in lower case",
                                kEquals,
                                "after the first section",
                                kDashes,
                                "before any block",
                                "ACME HEALTH (Payer ID: ACME01)",
                                "  claim 1",
                                "ACME HEALTH (Payer ID: ACME01) continued",
                                "  claim 2",
                                "SECOND PAYER (Payer ID: OTHER02)",
                                "  claim 3",
                                "ACME HEALTH (Payer ID: ACME01)",
                                "  claim 4"};
}

QStringList fullReportPart() {
  return header() + QStringList{"ACME01 claims 2",
                                "",
                                kDashes,
                                "ACME HEALTH (Payer ID: ACME01)",
                                "  claim 1",
                                "ACME HEALTH (Payer ID: ACME01) continued",
                                "  claim 2",
                                "ACME HEALTH (Payer ID: ACME01)",
                                "  claim 4",
                                ""};
}

QStringList headerOnlyReport() {
  return header("PAYER ACME01 NAMED HERE") + QStringList{"OTHER02 claims 1", kEquals, kDashes,
                                                         "SECOND PAYER (Payer ID: OTHER02)", "  claim 3"};
}

QStringList headerOnlyPart() { return header("PAYER ACME01 NAMED HERE") + QStringList({"", kDashes, ""}); }

QByteArray textOf(const QStringList& lines) { return (lines.join("\r\n") + "\r\n").toLatin1(); }

QByteArray summaryOf(const QList<QStringList>& parts) {
  QByteArray out;
  for (const QStringList& p : parts) out += (p.join('\n') + '\n').toLatin1();
  return out;
}

void addReport(Inbox& box, const char* name, const char* date, const QStringList& lines) {
  ReportRow row;
  row.FileName = name;
  row.EXT = "RPT";
  row.Type = 10;
  row.Date = date;
  box.index().qryAddFile(row);
  writeFile(reports() + name, textOf(lines));
}

}  // namespace

TEST(PayerSummary, ThePartTakesTheHeaderThePayersLinesAndItsBlocks) {
  EXPECT_EQ(PayerSummary::PayerPart(fullReport(), "ACME01"), fullReportPart());
  // Named only in its header: the header, the separator line and the empty lines.
  EXPECT_EQ(PayerSummary::PayerPart(headerOnlyReport(), "ACME01"), headerOnlyPart());

  struct Case {
    QStringList lines;
    const char* says;
  };
  const Case broken[] = {
      {header().mid(0, 9), "fewer than eleven lines"},
      {header() + QStringList{"ACME01", kDashes}, "74 \"=\""},
      {header() + QStringList{kEquals, "ACME01 (Payer ID: ACME01)"}, "21 \"-\""},
  };
  for (const Case& c : broken) {
    try {
      PayerSummary::PayerPart(c.lines, "ACME01");
      ADD_FAILURE() << c.says;
    } catch (const PayerSummaryError& e) {
      EXPECT_TRUE(e.message().contains(c.says)) << e.message().toStdString();
    }
  }
}

TEST(PayerSummary, EveryListedReportThatNamesThePayerAddsItsPartAndASecondRunStartsAfresh) {
  Inbox box("NAVICURE", false);
  addReport(box, "FIRST.RPT", "2024-02-01", fullReport());
  addReport(box, "NONE.RPT", "2024-02-02", header() + QStringList{"nobody", kEquals, kDashes});
  addReport(box, "LAST.RPT", "2024-02-03", headerOnlyReport());  // the last row counts too
  box.open();
  const QString summary = TestEnv::tempRoot() + "/summary.txt";
  writeFile(summary, "an older summary\n");

  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    script({summary, "acme01"});  // the reports are found in any letter case
    box.w().SummaryReportbyPayer1Click();
    EXPECT_TRUE(messages().endsWith("MESSAGE [OK] Finished. => OK"));
  }
  // The blocks and lines are taken in the payer's own letter case.
  script({summary, "ACME01"});
  box.w().SummaryReportbyPayer1Click();
  EXPECT_EQ(readFile(summary), summaryOf({fullReportPart(), headerOnlyPart()}));
  EXPECT_TRUE(dialogLog().contains("FIND Summary Report by Payer [Down]  => Down|ACME01"));
}

TEST(PayerSummary, AReportThatDoesNotFitStopsTheSummaryNamingItAndKeepsWhatWasWritten) {
  Inbox box("NAVICURE", false);
  addReport(box, "FIRST.RPT", "2024-02-01", fullReport());
  addReport(box, "NINE.RPT", "2024-02-02", header("ACME01").mid(0, 9));
  addReport(box, "LAST.RPT", "2024-02-03", fullReport());
  box.open();
  const QString summary = TestEnv::tempRoot() + "/summary.txt";
  script({summary, "ACME01"});
  box.w().SummaryReportbyPayer1Click();
  EXPECT_EQ(messages(), QStringList({"MESSAGE [OK] The report NINE.RPT cannot be summarized: it has fewer than "
                                     "eleven lines. => OK"}));
  EXPECT_EQ(readFile(summary), summaryOf({fullReportPart()}));
}
