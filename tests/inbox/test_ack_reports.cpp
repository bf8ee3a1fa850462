// The 997, 999 and TA1 acknowledgements as readable reports.
#include <gtest/gtest.h>

#include "inbox/AcknowledgementReport.h"
#include "inbox/ReportConverters.h"

namespace {

const QString kRule(81, u'=');

// An ISA of standard width (106 characters with its terminator).
QString isa(const QString& date = "250503", const QString& time = "1435", QChar element = u'*', QChar component = u':',
            QChar terminator = u'~') {
  QString s = QStringLiteral("ISA*00*          *00*          *ZZ*SENDER         *ZZ*RECEIVER       *%1*%2*^*00501*"
                             "000000001*0*P*%3")
                  .arg(date, time, component);
  s.replace(u'*', element);
  return terminator.isNull() ? s : s + terminator;
}

QStringList withIsa(const QStringList& segments) { return QStringList{isa()} + segments; }

const ReportSource k997{"ACK0001.997", "997", "/reports/ACK0001.997", "AVAILITY"};
const ReportSource k999{"ACK0002.999", "999", "/reports/ACK0002.999", "AVAILITY"};

QStringList tail(const QStringList& lines, qsizetype from) { return lines.mid(from); }

}  // namespace

TEST(AcknowledgementReports, A997RejectingABatchReadsLineByLineInRed) {
  ASSERT_EQ(isa().size(), 106);
  const QStringList file = withIsa({"GS*FA*SENDER*RECEIVER*20250503*1435*1*X*005010~", "ST*997*0001~",
                                    "AK1*HC*700552545~", "AK2*837*0001~", "AK3*NM1*12*2010BA*8~", "AK4*9*67*7*XX~",
                                    "AK5*R*5~", "AK9*R*1*1*0~", "SE*8*0001~", "GE*1*1~", "IEA*1*000000001~"});
  const ConvertedReport report = Convert997(file, k997);
  EXPECT_EQ(report.lines, QStringList({"",
                                       "\t\t\t997 Functional Acknowledgment",
                                       "File Control ID: 700552545\tTransaction Type Received: 837 Claim File",
                                       "Date: 05-03-2025\tSender: SENDER\t\tReceiver: RECEIVER",
                                       "",
                                       kRule,
                                       "",
                                       "Batch: 0001",
                                       "Loop: 2010BA\tSegment: NM1\tPosition: 12\tCode: 8",
                                       "Element: 9\tRef: 67\tError: 7",
                                       "\tData: XX",
                                       "Batch Status: REJECTED",
                                       "Error: 5",
                                       "",
                                       kRule,
                                       "Sent: 1\tReceived: 1\t\tAccepted: 0",
                                       "Group Status: REJECTED"}));
  EXPECT_EQ(report.colour, ReportColour::Red);
  // The inbox reaches it through its slot.
  EXPECT_EQ(ReportConverters::ConvertReport(file, k997).lines, report.lines);
}

TEST(AcknowledgementReports, StatusLinesAndColoursOfTheCases) {
  struct Case {
    const char* name;
    ReportConverter convert;
    QStringList segments;  // after the ISA
    QStringList expectedTail;  // the report's last lines
    ReportColour colour;
  };
  const Case cases[] = {
      {"997 TA1 partial", Convert997, {"TA1*000000001*250503*1435*E*000~"},
       {"", "File Status: Partial Acceptance", ""}, ReportColour::Blue},
      {"997 AK5 partial", Convert997, {"AK5*E~"}, {"Batch Status: Partial Acceptance"}, ReportColour::Blue},
      {"997 AK9 partial is red", Convert997, {"TA1*1*250503*1435*E*000~", "AK5*E~", "AK9*E*1*1*1~"},
       {"", kRule, "Sent: 1\tReceived: 1\t\tAccepted: 1", "Group Status: Partial Acceptance"}, ReportColour::Red},
      {"997 TA1 accepted", Convert997, {"TA1*1*250503*1435*A*000~"},
       {"", "File Status: Accepted but may contain errors", ""}, ReportColour::Unchanged},
      {"997 TA1 rejected", Convert997, {"TA1*1*250503*1435*R*006~"}, {"", "File Status: REJECTED", ""},
       ReportColour::Red},
      {"blue never replaces red", Convert997, {"AK5*R~", "AK5*E~"},
       {"Batch Status: REJECTED", "Batch Status: Partial Acceptance"}, ReportColour::Red},
      {"997 three errors", Convert997, {"AK5*R*5*3*4~"}, {"Batch Status: REJECTED", "Error: 5", "Error: 3", "Error: 4"},
       ReportColour::Red},
      {"997 does not report the 999's segments", Convert997,
       {"AK2*837*0001~", "IK3*NM1*12*2010BA*8~", "CTX*CLM01:X-1~", "IK4*2*66*7~", "IK5*R*5~"}, {"", "Batch: 0001"},
       ReportColour::Unchanged},
      {"999 IK5 with reason", Convert999, {"IK5*R*5*I5~"},
       {"Batch Status: REJECTED  Reason: One or more segments in error", "Error: I5"}, ReportColour::Red},
      {"999 IK5 code outside the list", Convert999, {"IK5*E*14~"}, {"Batch Status: Partial Acceptance"},
       ReportColour::Blue},
      {"999 TA1 rejected with its note", Convert999, {"TA1*000000001*250503*1435*R*006~"},
       {"", "File Status: REJECTED  Note Code: 006", ""}, ReportColour::Red},
      {"999 reports AK3 and AK4 as the 997", Convert999, {"AK3*NM1*12*2010BA*8~", "AK4*9*67*7~"},
       {"Loop: 2010BA\tSegment: NM1\tPosition: 12\tCode: 8", "Element: 9\tRef: 67\tError: 7"},
       ReportColour::Unchanged},
      {"999 does not report AK5", Convert999, {"AK2*837*0001~", "AK5*R~"}, {"", "Batch: 0001"},
       ReportColour::Unchanged},
      {"IK4 with components and reason", Convert999, {"IK4*2:1:3*66*7*ABC~"},
       {" Pos: 2 Sub-Pos: 1 Repeat: 3  Reason: Invalid code value", "   Bad Data: ABC"}, ReportColour::Unchanged},
      {"IK4 position alone", Convert999, {"IK4*2**I10~"},
       {" Pos: 2  Reason: Implementation \"Not Used\" data element present"}, ReportColour::Unchanged},
      {"IK3 with reason", Convert999, {"IK3*NM1*12*2010BA*8~"},
       {" Segment: NM1  Pos: 12  Loop: 2010BA  Reason: Segment has data element errors"}, ReportColour::Unchanged},
      {"IK3 code outside the list", Convert999, {"IK3*NM1*12**9~"}, {" Segment: NM1  Pos: 12"},
       ReportColour::Unchanged},
      {"IK3 Not Used keeps its quotes", Convert999, {"IK3*PWK*40*2300*I4~"},
       {" Segment: PWK  Pos: 40  Loop: 2300  Reason: Implementation \"Not Used\" segment present"},
       ReportColour::Unchanged},
      {"CTX claim", Convert999, {"CTX*CLM01:12345678-42~"}, {" Claim Identifier: 12345678-42", ""},
       ReportColour::Unchanged},
      {"CTX with all six", Convert999, {"CTX*SITUATIONAL TRIGGER*CLM*43*2300*CLM05:3*1325~"},
       {"Context: SITUATIONAL TRIGGER",
        " Segment: CLM Position in Tran Set: 43 Loop: 2300 Element: CLM05:3 Reference: 1325"},
       ReportColour::Unchanged},
      {"unknown kind names the group", Convert999, {"AK1*FA*1234~"},
       {"File Control ID: 1234\tTransaction Type Received: Unknown (1234)", "Date: 05-03-25 : 14:35\tSender: \t\tReceiver: ",
        "", kRule},
       ReportColour::Unchanged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ConvertedReport report = c.convert(withIsa(c.segments), k999);
    EXPECT_EQ(tail(report.lines, report.lines.size() - c.expectedTail.size()), c.expectedTail);
    EXPECT_EQ(report.colour, c.colour);
  }
}

TEST(AcknowledgementReports, SeparatorsComeFromEachInterchange) {
  // A 105-character ISA has no terminator: nothing is cut, and the 999's
  // component separator is its last character.
  const QString shortIsa = isa("250503", "1435", u'|', u'>', QChar());
  ASSERT_EQ(shortIsa.size(), 105);
  const QStringList file = {shortIsa, "GS|HC|ONE|TWO|20250101|0900|1|X|005010X231A1", "AK1|HC|11",
                            "IK4|7>2|66|7",
                            isa("250601", "0800"), "GS*HC*THREE*FOUR*20250601*0800*2*X*005010X231A1~", "AK1*HC*22~",
                            "IK4*8:1*66*7~"};
  const ConvertedReport report = Convert999(file, k999);
  EXPECT_EQ(report.lines,
            QStringList({"", "\t\t\t999 5010 Acknowledgment",
                         "File Control ID: 11\tTransaction Type Received: 837 Claim File",
                         "Date: 01-01-2025\tSender: ONE\t\tReceiver: TWO", "", kRule,
                         " Pos: 7 Sub-Pos: 2  Reason: Invalid code value",
                         "\t\t\t999 5010 Acknowledgment",
                         "File Control ID: 22\tTransaction Type Received: 837 Claim File",
                         "Date: 06-01-2025\tSender: THREE\t\tReceiver: FOUR", "", kRule,
                         " Pos: 8 Sub-Pos: 1  Reason: Invalid code value"}));
  // Without a terminator the last element keeps what ends the line.
  const ConvertedReport kept = Convert997({shortIsa, "AK2|837|0001~"}, k997);
  EXPECT_EQ(kept.lines.last(), "Batch: 0001~");
}

TEST(AcknowledgementReports, ASegmentShortOfAnElementEndsTheReportNamingIt) {
  struct Case {
    const char* name;
    ReportConverter convert;
    QStringList segments;
    const char* fault;
    qsizetype written;  // report lines written before the fault
  };
  const Case cases[] = {
      {"AK3 with three elements", Convert997, {"AK2*837*0001~", "AK3*NM1*12*2010BA~"},
       "segment 3 (line 3, AK3): AK304 is missing", 4},
      {"TA1 without TA104", Convert997, {"TA1*1*250503*1435~"}, "segment 2 (line 2, TA1): TA104 is missing", 2},
      {"999 TA1 rejected without its note", Convert999, {"TA1*1*250503*1435*R~"}, "TA105 is missing", 3},
      {"AK9 without counts", Convert999, {"AK9*A*1~"}, "AK903 is missing", 2},
      {"GS date that is no date", Convert999, {"GS*HC*A*B*250503*1435*1*X*005010~"},
       "GS04 \"250503\" is not a date (CCYYMMDD)", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.convert(withIsa(c.segments), k997);
      ADD_FAILURE() << "no error";
    } catch (const ReportConversionError& e) {
      EXPECT_TRUE(e.message().startsWith("The file /reports/ACK0001.997, ")) << e.message().toStdString();
      EXPECT_TRUE(e.message().contains(c.fault)) << e.message().toStdString();
      EXPECT_EQ(e.partial().size(), c.written);
    }
  }
  // A file that is no interchange says so rather than show an empty report.
  EXPECT_THROW(Convert997({"AK1*HC*1~", "AK5*R~"}, k997), ReportConversionError);
}

TEST(AcknowledgementReports, ReasonTablesHoldTheGuidesCodes) {
  EXPECT_EQ(AckReasons::setError("23"),
            "  Reason: Transaction set control number not unique within the functional group");
  EXPECT_EQ(AckReasons::setError("14"), "");
  EXPECT_EQ(AckReasons::segmentError("I9"), "  Reason: Implementation dependent \"Not Used\" segment present");
  EXPECT_EQ(AckReasons::elementError("I13"),
            "  Reason: Implementation dependent \"Not Used\" data element present");
  EXPECT_EQ(AckReasons::elementError("11"), "");
  EXPECT_EQ(AckReasons::elementError(""), "");
}
