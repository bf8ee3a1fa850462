// The pipe-delimited IBR, EBR and DPR reports as readable text, their colour
// and the customer ID they carry; PRACTICEINSIGHT's RSP and CAREVU's CSV
// summary.
#include <gtest/gtest.h>

#include <QDir>

#include "inbox/PipeRecords.h"
#include "inbox/converters/CareVuResponseTable.h"
#include "inbox/converters/ClearinghouseReports.h"
#include "shell/ReceiverSettings.h"
#include "tests/inbox/InboxWindowSupport.h"
#include "tests/inbox/ReportTestSupport.h"
#include "tests/support/DialogScript.h"

using namespace ReportConverters;

namespace {

ReportSource source(const QString& fileName, const QString& partner = "AVAILITY") {
  return {fileName, fileName.section('.', -1), "/reports/" + fileName, partner};
}

const QString kStars(94, '*');
QString padded(const QString& text, int width) { return text.leftJustified(width, ' ', true); }
const QString kDashes(90, '-');

}  // namespace

TEST(PipeRecord, FieldsEndAtTheLastPipeAndNaIsEmpty) {
  const struct {
    const char* line;
    QStringList fields;
  } cases[] = {
      {"3|DOE|NA||A|", {"3", "DOE", "", "", "A"}},
      {"3|DOE|trailing text", {"3", "DOE"}},
      {"no pipe at all", {"no pipe at all"}},
      {"", {""}},
      {"|", {""}},
  };
  for (const auto& c : cases) {
    const PipeRecord r = PipeRecord::read(c.line, 4);
    QStringList got;
    for (int i = 0; i < r.count(); ++i) got << r.field(i);
    EXPECT_EQ(got, c.fields) << c.line;
    EXPECT_EQ(r.field(r.count()), "");
    EXPECT_EQ(r.field(-1), "");
  }
  EXPECT_EQ(PipeRecord::read("3e|R|", 7).place(4), "line 7 (record 3e), field 4");
}

TEST(ReportIBR, BatchPayersAndClaimsWithTheirErrors) {
  receiverSettings().AvailityCustomerID = "OLD";
  const QStringList lines = {
      "1|20240115|103000||B123|FCN9|2|300.00|1|100.00|1|200.00|Batch passed front-end edits|CUST42||CLAIMS.837|",
      "2|ACME HEALTH PLAN OF TEXAS|2|1|300.00|100.00|||PAYER01|",
      "2|SMALL PAYER|1|1|50|50|||PAYER02|",
      "3|DOE, JOHN|20240110||DOE00001|100|DR SMITH|1001||TRACE1||A|",
      "3|ROE, JANE|20240111||ROE00002|200.5|DR SMITH|1002||||R|",
      "3e|R|A|123|" + QString(100, 'M') + "|2300|CLM|CLM02|",
      "9|ignored|",
  };
  const ConvertedReport r = ConvertIBR(lines, source("B123.IBR"));
  const QStringList expected = {
      "",
      kStars,
      "Batch Received:    20240115 : 103000",
      "Availity Batch ID: B123   File Control Number: FCN9",
      "Customer ID : CUST42\tOriginal File Name : CLAIMS.837",
      "   Total Claims Received: 2\tTotal Amount Received: 300.00",
      "   Claims Accepted: 1\t\tAccepted Amount: 100.00",
      "   Claims Rejected: 1\t\tRejected Amount: 200.00",
      "Batch passed front-end edits",
      "",
      "Payer: ACME HEALTH PLA",
      "   Total Claims Received: 2\tTotal Amount Received: 300.00",
      "   Claims Accepted: 1\t\tAccepted Amount: 100.00\t\t\tPayer ID: PAYER01",
      "",
      "Payer: SMALL PAYER    ",
      "   Total Claims Received: 1\tTotal Amount Received: 50",
      "   Claims Accepted: 1\t\tAccepted Amount: 50\t\t\tPayer ID: PAYER02",
      kDashes,
      " Patient:  " + padded("DOE, JOHN", 34) + "\tPCN: DOE00001\tStatus: Accepted",
      " Other Claim ID: 1001\t\t\tAvaility Trace: TRACE1",
      " Provider: DR SMITH\t\t\tDOS: 01-10-2024\tAmount: 100.00",
      kDashes,
      " Patient:  " + padded("ROE, JANE", 34) + "\tPCN: ROE00002\tStatus: REJECTED",
      " Other Claim ID: 1002",
      " Provider: DR SMITH\t\t\tDOS: 01-11-2024\tAmount: 200.50",
      " RMSG: R A123  Loop: 2300     Segment: CLM     Element: CLM02",
      "  " + QString(85, 'M'),
      "  " + QString(15, 'M'),
  };
  EXPECT_EQ(r.lines, expected);
  EXPECT_EQ(r.colour, ReportColour::Red);
  EXPECT_EQ(receiverSettings().AvailityCustomerID, "CUST42");
}

TEST(ReportIBR, ColourAndCustomerIdByPartnerAndStatus) {
  const QString header = "1|20240115|1030||B1|F1|1|10|1|10|0|0||%1||X.837|";
  const QString accepted = "3|DOE, JOHN|20240110||DOE00001|10|DR|1001||||A|";
  const QString severeError = "3e|R|A|1|message|2300|CLM|1|";
  const struct {
    const char* partner;
    QStringList lines;
    ReportColour colour;
  } cases[] = {
      {"AVAILITY", {header.arg("C1"), accepted}, ReportColour::Unchanged},
      {"AVAILITY", {header.arg("C1"), accepted, "3|ROE|20240110||ROE00002|10|DR|1002||||R|"}, ReportColour::Red},
      {"AVAILITY", {header.arg("C1"), accepted, severeError}, ReportColour::Unchanged},
      {"CLAIMMD", {header.arg("C1"), accepted, severeError}, ReportColour::Red},
      {"CLAIMMD", {header.arg("C1"), accepted, "3e|W|A|1|message|2300|CLM|1|"}, ReportColour::Unchanged},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines.join("\n").toStdString());
    EXPECT_EQ(ConvertIBR(c.lines, source("B1.IBR", c.partner)).colour, c.colour);
  }

  // The customer ID follows the header, an empty one included.
  receiverSettings().AvailityCustomerID = "C1";
  ConvertIBR({header.arg("C1")}, source("B1.IBR"));
  EXPECT_EQ(receiverSettings().AvailityCustomerID, "C1");
  ConvertIBR({header.arg("")}, source("B1.IBR"));
  EXPECT_EQ(receiverSettings().AvailityCustomerID, "");
}

TEST(ReportIBR, AValueThatIsThereMustBeWhatTheReportSaysItIs) {
  const struct {
    const char* line;
    const char* place;
  } cases[] = {
      {"3|DOE|2024-01-10||DOE00001|10|DR|1001||||A|", "line 2 (record 3), field 2: \"2024-01-10\" is not a date"},
      {"3|DOE|20240230||DOE00001|10|DR|1001||||A|", "line 2 (record 3), field 2: \"20240230\" is not a date"},
      {"3|DOE|20240110||DOE00001|1O.00|DR|1001||||A|", "line 2 (record 3), field 5: \"1O.00\" is not an amount"},
  };
  for (const auto& c : cases) {
    try {
      ConvertIBR({"2|PAYER|1|1|10|10||||P1|", c.line}, source("B1.IBR"));
      ADD_FAILURE() << c.line;
    } catch (const ReportConversionError& e) {
      EXPECT_TRUE(e.message().startsWith("The file " + QDir::toNativeSeparators("/reports/B1.IBR") + ", "))
          << e.message().toStdString();
      EXPECT_TRUE(e.message().contains(c.place)) << e.message().toStdString();
      // What was written before stays readable, with the fault below it.
      EXPECT_TRUE(e.partial().contains("Payer: PAYER          ")) << e.partial().join('\n').toStdString();
      EXPECT_EQ(e.partial().last(), e.message());
    }
  }
  // Missing or "NA" values show empty.
  const ConvertedReport r = ConvertIBR({"3|DOE|NA||DOE00001|"}, source("B1.IBR"));
  EXPECT_EQ(r.lines.last(), " Provider: \t\t\tDOS: \tAmount: 0.00");
}

TEST(ReportEBR, ClaimsErrorsAndMessages) {
  receiverSettings().AvailityCustomerID = "";
  const QString text200 = QString(85, 'a') + QString(85, 'b') + QString(30, 'c');
  const QStringList lines = {
      "1|20240115|1030||B7|FCN7|CUST7|FILE7|CLAIMS.837|",
      "2|ACME HEALTH PLAN OF TEXAS|2|1|||||PAYER01|",
      "3|DOE, JOHN|01/10/2024||DOE00001|75|DR SMITH|1001|PCN55|AV9|",
      "3e|E|A|7|" + text200 + "|2300|CLM|CLM05|",
      "3c|M12|INFO|X|Claim forwarded|",
      "3|ROE, JANE|01/11/2024||ROE00002||DR SMITH|1002|||",
  };
  const ConvertedReport r = ConvertEBR(lines, source("B7.EBR"));
  const QStringList expected = {
      "",
      "",
      "Batch Received:    20240115 : 1030",
      "Availity Batch ID: B7   Availity File ID: FILE7   File Control Number: FCN7",
      "Customer ID : CUST7\tOriginal File Name : CLAIMS.837",
      "",
      "Payer: PAYER01 ACME HEALTH PLA   Total Claims Received: 2  Claims Accepted: 1",
      kDashes,
      " Patient:  " + padded("DOE, JOHN", 38) + "    PCN: DOE00001   Amount: 75.00",
      " Provider: DR SMITH                                DOS: 01/10/2024",
      " Other ID: 1001  Payer CN: PCN55  Availity: AV9",
      " RMSG: E A7",
      "  " + QString(85, 'a'),
      "  " + QString(85, 'b'),
      "  " + QString(30, 'c'),
      "  Loop: 2300     Segment: CLM     Element: CLM05",
      " MSG: M12 Type: INFO X",
      "  Claim forwarded",
      kDashes,
      " Patient:  " + padded("ROE, JANE", 38) + "    PCN: ROE00002   Amount: 0.00",
      " Provider: DR SMITH                                DOS: 01/11/2024",
      " Other ID: 1002",
  };
  EXPECT_EQ(r.lines, expected);
  // Every claim error is red, whatever its severity.
  EXPECT_EQ(r.colour, ReportColour::Red);
  EXPECT_EQ(receiverSettings().AvailityCustomerID, "CUST7");
  EXPECT_EQ(ConvertEBR({lines[0], lines[2]}, source("B7.EBR")).colour, ReportColour::Unchanged);
}

TEST(ReportDPR, HeaderClaimStatusesAndTheirFaults) {
  receiverSettings().AvailityCustomerID = "CUST1";
  const QStringList lines = {
      "DPR|20240116|B9|FCN9|CUST9||CLAIMS.837|",
      "CST|AV1|DOE00001-1001|||DOE, JOHN|20240110|125.5|20240116|first\\ second|x|ACC|PCN1|GOOD CLINIC|DR SMITH|ACME|1001|",
      "CST|AV2|ROE00002-1002|||ROE, JANE|20240111|75|20240116|Rejected: bad NPI|x|REJ|PCN2|GOOD CLINIC|DR SMITH|ACME||",
      "CST|AV3|POE00003|||POE, ANN|20240112||20240116|msg|",
      "TRAILER|records|3",
  };
  const ConvertedReport r = ConvertDPR(lines, source("B9.DPR"));
  const QString rule87(87, '-');
  const QStringList expected = {
      "",
      "",
      "Date Received: \t\t01-16-2024",
      "Availity Batch ID: \tB9\tFile Control Number: \tFCN9",
      "Customer ID : CUST9\tOriginal File Name : CLAIMS.837",
      "",
      "Claim Number: \tDOE00001-1001\tTotal Charges: \t125.50\t\tStatus: ACC",
      "Patient Name: \tDOE, JOHN\tAvaility: AV1",
      "Date of Service:  01-10-2024\t\tProcess Date: \t01-16-2024",
      "Payer Claim ID: PCN1",
      "Billing Provider: GOOD CLINIC\t\tPayer: ACME",
      "Rendering Provider: DR SMITH",
      " first",
      " second",
      rule87,
      "Claim Number: \tROE00002-1002\tTotal Charges: \t 75.00\t\tStatus: REJ",
      "Patient Name: \tROE, JANE\tAvaility: AV2",
      "Date of Service:  01-11-2024\t\tProcess Date: \t01-16-2024",
      "Payer Claim ID: PCN2",
      "Billing Provider: GOOD CLINIC\t\tPayer: ACME",
      "Rendering Provider: DR SMITH",
      " Rejected: bad NPI",
      rule87,
      "Bad format in DPR file. There are only 10 elements in this DPR segment. Should be 11 or more.",
      "Claim Number: \tPOE00003\tTotal Charges: \t.00\t\tStatus: Unknown",
      "Patient Name: \tPOE, ANN\tAvaility: AV3",
      "Date of Service:  01-12-2024\t\tProcess Date: \t01-16-2024",
      "Payer Claim ID: ",
      "Billing Provider: \t\tPayer: ",
      "Rendering Provider: ",
      " msg",
      rule87,
      "3",
  };
  EXPECT_EQ(r.lines, expected);
  EXPECT_EQ(r.colour, ReportColour::Red);
  EXPECT_EQ(receiverSettings().AvailityCustomerID, "CUST9");

  // Only the bad-format record turns the first one red; a short header keeps the ID.
  EXPECT_EQ(ConvertDPR({lines[1]}, source("B9.DPR")).colour, ReportColour::Unchanged);
  EXPECT_EQ(ConvertDPR({lines[3]}, source("B9.DPR")).colour, ReportColour::Red);
  ConvertDPR({"DPR|20240116|B9|FCN9|OTHER|"}, source("B9.DPR"));
  EXPECT_EQ(receiverSettings().AvailityCustomerID, "CUST9");
  EXPECT_THROW(ConvertDPR({"CST|AV1|DOE00001|||DOE|20240110|12,50|20240116|m|x|ACC|"}, source("B9.DPR")),
               ReportConversionError);
  EXPECT_THROW(ConvertDPR({"DPR|2024011|B9|FCN9|C|"}, source("B9.DPR")), ReportConversionError);
}

TEST(ReportRSPpi, OneBlockPerPatientAccountAndShortRecordsAsTheyCame) {
  const QStringList lines = {
      "HDR*PRACTICEINSIGHT*20240115",
      "ACK*PI100*1001*ACC01*x*Accepted*y*z*Claim received",
      "ACK*PI100*1001*ACC01*x*Warning*y*z*Check NPI",
      "ACK*PI100*1001*ACC01*x*Note*y*z*NA",
      "ACK*PI200*1002*ACC02*x*Rejected",
      "ACK*PI300*1003*ACC03*x*Rejected*y*z*Bad subscriber ID",
      "TRL*3",
  };
  const ConvertedReport r = ConvertRSPpi(lines, source("ACK1.RSP", "PRACTICEINSIGHT"));
  const QStringList expected = {
      kDashes,
      " Patient Account:  ACC01\tClaim Number: 1001\tPI Claim Number: PI100",
      "\tAccepted  Claim received",
      "\tWarning  Check NPI",
      "\tNote  ",
      "ACK*PI200*1002*ACC02*x*Rejected",
      kDashes,
      " Patient Account:  ACC03\tClaim Number: 1003\tPI Claim Number: PI300",
      "\tRejected  Bad subscriber ID",
  };
  EXPECT_EQ(r.lines, expected);
  EXPECT_EQ(r.colour, ReportColour::Unchanged);
}

namespace {

const char* kQuotedHead =
    "\"OrigCHClaimID\",\"PayerID\",\"Payer Name\",\"Clm Amt\",\"Message Text\",\"Unknown Column\"";

const QStringList kSummaryHead = {
    "                            Submission Summary",
    QString(74, '='),
    "                ---Submitted---      ---Rejected---       ---Accepted---",
    "Payer ID      Count       Amount   Count       Amount   Count       Amount",
    QString(74, '='),
};

}  // namespace

TEST(ReportCareVuCsv, ASummaryLinePerPayerFromTheSortedRows) {
  InboxTest::Receiver receiver("CAREVU");
  QDir().mkpath(receiverSettings().WorkingDirectory + "OTHER");  // the intake's folder, as it lies on disk
  const QStringList lines = {
      kQuotedHead,
      "\"C3\",\"67890\",\"SMALL PAYER\",\"$1,000.00\",\"ok\",\"x\"",
      "\"C2\",\"12345\",\"ACME\",\"10.00\",\"ok\",\"x\"",
      "\"C1\",\"12345\",\"ACME\",\"20.00\",\"" + QString(300, 'm') + "\",\"x\"",
  };
  const ConvertedReport r = ConvertCAREVUCSV(lines, source("RESP.CSV", "CAREVU"));
  EXPECT_EQ(r.lines, kSummaryHead + QStringList({"  12345        2", "  67890        1"}));
  EXPECT_EQ(r.colour, ReportColour::Unchanged);
  EXPECT_TRUE(TestDialogs::messages().isEmpty()) << TestDialogs::dialogLog().toStdString();

  // The rows stay in the table, sorted, cut to their columns' widths.
  const CareVuResponseTable& table = careVuResponses();
  ASSERT_EQ(table.rowCount(), 3);
  EXPECT_EQ(table.columnCount(), 38);
  EXPECT_EQ(table.value(0, "OrigCHClaimID"), "C1");
  EXPECT_EQ(table.value(1, "OrigCHClaimID"), "C2");
  EXPECT_EQ(table.value(2, "Payer Name"), "SMALL PAYER");
  EXPECT_EQ(table.value(0, "Message Text").size(), 255);
  EXPECT_EQ(table.value(2, "Clm Amt"), "$1,000.00");
  // The scratch file lies in the folder the intake uses, found whatever its case.
  EXPECT_TRUE(QFileInfo::exists(receiverSettings().WorkingDirectory + "OTHER/tmpcsv.csv"));
  EXPECT_FALSE(QFileInfo::exists(receiverSettings().WorkingDirectory + "Other"));
}

TEST(ReportCareVuCsv, TabSeparatedFilesAndALineCountThatDoesNotAddUp) {
  InboxTest::Receiver receiver("CAREVU");
  // Unquoted files are read as tab-separated; the folder is made when missing.
  const QStringList tabbed = {"OrigCHClaimID\tPayerID", "C1\t111", "C2\t111"};
  EXPECT_EQ(ConvertCAREVUCSV(tabbed, source("RESP.CSV", "CAREVU")).lines, kSummaryHead + QStringList({"  111          2"}));
  EXPECT_TRUE(QFileInfo::exists(receiverSettings().WorkingDirectory + "Other/tmpcsv.csv"));

  // An empty line is no row: the count is off by one, which is said first.
  const QStringList gap = {kQuotedHead, "\"C1\",\"12345\",\"A\",\"1\",\"m\",\"x\"", "", "\"C2\",\"12345\",\"A\",\"1\",\"m\",\"x\""};
  const ConvertedReport r = ConvertCAREVUCSV(gap, source("RESP.CSV", "CAREVU"));
  EXPECT_EQ(r.lines, kSummaryHead + QStringList({"  12345        2"}));
  EXPECT_EQ(TestDialogs::messages(), QStringList({"MESSAGE [OK] Record Count failed double check => OK"}));
}

TEST(InboxDisplay, TheReportsShowConvertedAndAFailureNamesTheFile) {
  using namespace InboxWindowTest;
  Inbox box;
  writeFile(reports() + "BATCH01.IBR", "3|DOE|20240110||DOE00001|10|DR|1001||||R|\n");
  writeFile(reports() + "BATCH01.DPR", "CST|AV1|DOE00001|||DOE|20241310|10|20240116|m|x|ACC|\n");
  box.open();
  box.w().AllFiles1Click();
  ASSERT_TRUE(box.focus("BATCH01.IBR"));
  EXPECT_TRUE(box.viewer().contains("Status: REJECTED")) << box.viewer().toStdString();
  EXPECT_EQ(box.w().ViewerColour(), ReportColour::Red);
  EXPECT_TRUE(box.w().ConvertIBR());  // the command runs on the viewer's lines as they are now
  EXPECT_TRUE(TestDialogs::messages().isEmpty());

  ASSERT_TRUE(box.focus("BATCH01.DPR"));
  EXPECT_EQ(TestDialogs::messages(),
            QStringList({"MESSAGE [OK] An Error Occured in viewing the file " + reports() + "BATCH01.DPR => OK"}));
  EXPECT_TRUE(box.viewer().endsWith("line 1 (record CST), field 6: \"20241310\" is not a date (CCYYMMDD)"))
      << box.viewer().toStdString();
  EXPECT_EQ(box.w().ViewerColour(), ReportColour::Unchanged);
}
