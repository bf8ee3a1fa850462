// The 277CA claim acknowledgement and TMHP's 27S claim response as readable
// reports, with the claim status code tables fetched from a loopback update
// server when the shared folder lacks them.
#include <gtest/gtest.h>

#include <QDir>

#include "inbox/converters/ClearinghouseReports.h"
#include "platform/RegistryStore.h"
#include "remittance/CodeTables.h"
#include "remittance/Tfrm835View.h"
#include "shell/ReceiverSettings.h"
#include "shell/WindowRegistry.h"
#include "tests/inbox/ReportTestSupport.h"
#include "tests/inbox/InboxTestSupport.h"
#include "tests/remittance/EraTestSupport.h"
#include "tests/support/DialogScript.h"
#include "tests/support/TestServers.h"

using namespace ReportConverters;
using namespace InboxTest;

namespace {

const QString kDashes(87, '-');

// A receiver of partner whose update server (on loopback) publishes the code
// tables; the shared folder starts without them.
struct StatusEnv : Receiver {
  TestServers::HttpServer server;
  explicit StatusEnv(const QString& partner = "ZIRMED") : Receiver(partner) {
    QFile(qEnvironmentVariable("SABLECREST_DIALOG_LOG")).resize(0);
    qunsetenv("http_proxy");
    qunsetenv("HTTP_PROXY");
    win().frm835View->setProgramFolder(TestEnv::makeDir("program"));
    RegistryStore::writeString("Software\\Sablecrest", "Update Host", server.host());
    qputenv("SABLECREST_UPDATE_PORT", QByteArray::number(server.port()));
    QDir().mkpath(server.path("updates5/data"));
    EraTestSupport::writeAllCodeTables(server.path("updates5/data/"), "");
  }
  QStringList tableRequests() { return server.requests().filter("ClaimStatus"); }
};

ReportSource sourceOf(const QString& fileName, const QString& ext) {
  return {fileName, ext, reports() + fileName, receiverSettings().PartnerCode};
}

const QString kIsa106 =
    "ISA*00*          *00*          *ZZ*CLEARINGHOUSE  *ZZ*SUBMITTER01    *240115*1200*^*00501*000000305*0*P*:~";

// Payer, receiver, provider and two patients: the first rejected with codes
// the tables lack, a type of bill and a single date; the second accepted,
// without a type of bill, over a range of dates.
QStringList acknowledgement(const QString& firstAction = "U") {
  return {kIsa106,
          "GS*HN*CLEARINGHOUSE*SUBMITTER01*20240115*1200*305*X*005010X214~",
          "ST*277*0001*005010X214~",
          "BHT*0085*08*305*20240115*1200*TH~",
          "HL*1**20*1~",
          "NM1*PR*2*ACME HEALTH PLAN*****PI*PAYER01~",
          "TRN*1*TRACE01~",
          "DTP*050*D8*20240115~",
          "HL*2*1*21*1~",
          "NM1*41*2*CLEARING HOUSE*****46*RCV01~",
          "TRN*2*BATCH837~",
          "STC*A1:20*20240115*WQ*250.00~",
          "QTY*90*2~",
          "HL*3*2*19*1~",
          "NM1*85*2*CLINIC*GOOD****XX*1234567890~",
          "TRN*1*0~",
          "HL*4*3*PT~",
          "NM1*QC*1*DOE*JOHN****MI*W123~",
          "TRN*2*ACC001~",
          "STC*A7:21*20240115*" + firstAction + "*100.00~",
          "REF*D9*CLM001~",
          "REF*BLT*131~",
          "DTP*472*D8*20240110~",
          "HL*5*3*PT~",
          "NM1*QC*1*ROE*JANE****MI*W456~",
          "TRN*2*ACC002~",
          "STC*A1:20*20240115*WQ*150.00********PAID IN FULL~",
          "REF*D9*CLM002~",
          "DTP*472*RD8*20240101-20240105~",
          "SE*28*0001~",
          "GE*1*305~",
          "IEA*1*000000305~"};
}

}  // namespace

TEST(Report277CA, ProviderHeaderAtTheFirstPatientAndOneBlockPerClaimWithTheStatusTexts) {
  StatusEnv env;
  const ConvertedReport r = Convert277CA(acknowledgement(), sourceOf("ACK305.277CA", "277CA"));
  const QStringList expected = {
      "",
      "\t\t277CA Health Care Claim Acknowledgement",
      "",
      " Date Time:\t01-15-24 : 12:00\t\tInterchange: 000000305\tBilled Amount: 250.00",
      " Sender:\tACME HEALTH PLAN, (PAYER01)\t\t   Receiver: \tCLEARING HOUSE, (RCV01)",
      " Batch ID:\tBATCH837\t\t\t\t837 Batch ID: BATCH837",
      kDashes,
      " Provider: GOOD CLINIC (1234567890)\t\t",
      kDashes,
      "  Patient:\tDOE, JOHN\t\tMemberID:\tW123\tAccount: ACC001",
      "   Claim:\tCLM001\t\tDOS: 01-10-2024\t\t\t\tStatus: Rejected",
      "   Billed Amount: 100.00\t\tType of Bill: 131",
      "Status Category: Unknown - A7",
      "Status Code: Unknown - 21",
      kDashes,
      "  Patient:\tROE, JANE\t\tMemberID:\tW456\tAccount: ACC002",
      "   Claim:\tCLM002\t\tDOS: 20240101-20240105\t\t\t\tStatus: Accepted",
      "   Billed Amount: 150.00\t\tType of Bill: 131",
      "Status Category: A1 Acknowledgement/Receipt",
      "Status Code: 20 Accepted for processing",
      "STC12 Message: PAID IN FULL",
  };
  EXPECT_EQ(r.lines, expected);
  EXPECT_EQ(r.colour, ReportColour::Red);

  // The tables were missing, so they came first; once there, nothing is fetched.
  EXPECT_EQ(env.tableRequests().size(), 2) << env.server.requests().join('\n').toStdString();
  EXPECT_TRUE(CodeTables::Lookup(receiverSettings().SharedProductDirectory).claimStatusTablesPresent());
  const ConvertedReport accepted = Convert277CA(acknowledgement("WQ"), sourceOf("ACK305.277CA", "277CA"));
  EXPECT_EQ(accepted.colour, ReportColour::Unchanged);
  EXPECT_TRUE(accepted.lines.contains("   Claim:\tCLM001\t\tDOS: 01-10-2024\t\t\t\tStatus: Accepted"));
  EXPECT_EQ(env.tableRequests().size(), 2);
  EXPECT_TRUE(TestDialogs::messages().isEmpty()) << TestDialogs::dialogLog().toStdString();
}

TEST(Report277CA, TmhpTakesTheBatchIdFromTheFileName) {
  StatusEnv env("TMHP");
  const ConvertedReport r = Convert277CA(acknowledgement(), sourceOf("R0115.TX0042.277CA", "277CA"));
  EXPECT_TRUE(r.lines.contains(" Batch ID:\tTX0042\t\t\t\t837 Batch ID: BATCH837")) << r.lines.join('\n').toStdString();
}

TEST(Report277CA, AFaultShowsTheFileAsLoadedWithoutAMessage) {
  StatusEnv env;
  ASSERT_TRUE(win().frm835View->UpdateERASupport());  // the tables are there before
  const struct {
    const char* what;
    QStringList lines;
  } cases[] = {
      {"a service date that is no date", [] {
         QStringList l = acknowledgement();
         l.replace(l.indexOf("DTP*472*D8*20240110~"), "DTP*472*D8*20241310~");
         return l;
       }()},
      {"an interchange time that is no time", [] {
         QStringList l = acknowledgement();
         l[0] = QString(kIsa106).replace("*1200*^", "*12X0*^");
         return l;
       }()},
      {"no ISA", QStringList{"GS*HN*X~", "ST*277*0001~"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ConvertedReport r = Convert277CA(c.lines, sourceOf("ACK305.277CA", "277CA"));
    EXPECT_EQ(r.lines, c.lines);
    EXPECT_EQ(r.colour, ReportColour::Unchanged);
  }
  EXPECT_TRUE(TestDialogs::messages().isEmpty()) << TestDialogs::dialogLog().toStdString();
}

TEST(Report277CA, TablesThatCannotBeFetchedLeaveTheFileAsLoaded) {
  StatusEnv env;
  env.server.setStatus("/updates5//data/ClaimStatusCodes.adt", 404);
  const ConvertedReport r = Convert277CA(acknowledgement(), sourceOf("ACK305.277CA", "277CA"));
  EXPECT_EQ(r.lines, acknowledgement());
  // The download says what failed; the report itself adds nothing.
  const QStringList shown = TestDialogs::messages();
  ASSERT_EQ(shown.size(), 1) << TestDialogs::dialogLog().toStdString();
  EXPECT_TRUE(shown[0].contains("ClaimStatusCodes.adt")) << shown[0].toStdString();
}

namespace {

// TMHP's 27S as received: an ISA of 105 characters ending at the line break,
// the provider in the first HL, then one HL per claim.
QStringList tmhpResponse(const QString& firstAmount = "12500") {
  QString isa = kIsa106;
  isa.chop(1);
  return {isa,
          "GS*HN*TMHP*SUBMITTER01*20240115*1200*401*X*005010X212",
          "ST*277*0001*005010X212",
          "BHT*0010*08*BATCH001FILE0000001*20240115*1200*DG",
          "HL*1**20*1",
          "NM1*PR*2*TMHP*****PI*617591011",
          "REF*XX*1234567890",
          "PRV*BI*ZZ*207Q00000X",
          "N3*100 MAIN ST*SUITE 2",
          "N4*AUSTIN*TX*78701",
          "HL*2*1*PT",
          "NM1*QC*1*DOE*JOHN****MI*W123",
          "TRN*2*TRACE1",
          "STC*01601*20240115*U*" + firstAmount,
          "REF*EA*CLM001",
          "REF*EJ*ACC001",
          "REF*1K*ICN0001*000000000000000000000000",
          "DTP*150*RD8*20240110-20240112",
          "HL*3*1*PT",
          "NM1*QC*1*ROE*JANE****MI*W456",
          "TRN*2*TRACE2",
          "STC*PR002*20240115*WQ*5000",
          "REF*EA*CLM002",
          "REF*1K*ICN0002*ICN0002A",
          "DTP*150*D8*20240111",
          "SE*24*0001",
          "GE*1*401",
          "IEA*1*000000401"};
}

}  // namespace

TEST(Report27S, HeaderAtTheSecondHlAndEachClaimAtTheHlOrSeAfterIt) {
  Receiver receiver("TMHP");
  const ConvertedReport r = Convert27S(tmhpResponse(), sourceOf("R0115.27S", "27S"));
  const QStringList expected = {
      "",
      "\t\t27S Health Care Claim Response Notification",
      "",
      "",  // after the PRV
      " Date Time:\t01-15-24 : 12:00\t\tInterchange: 000000305",
      " Sender:\tTMHP\t\t   Receiver: SUBMITTER01",
      " Batch ID:\tBATCH001\t\t\t     FileID: FILE0000001",
      "",
      " Provider:\t1234567890\t\tTaxonomy:\t207Q00000X",
      "\t\t100 MAIN ST",
      "\tSUITE 2",
      "\t\tAUSTIN, TX 78701",
      "",  // after the STC
      "",
      kDashes,
      "   Patient:\tDOE, JOHN\t\tMemberID:\tW123\tAccount:\tACC001",
      "     Claim:\tCLM001\t\tDOS: 01-10-2024\t\t      ICN:\tICN0001",
      " Trace Num:\tTRACE1\tBilled Amount: 125.00\tStatus: Rejected, BILLING PROVIDER NPI/API TO TPI COMBINATION OR "
      "NPI/API INFORMATION IS INVALID",
      "",  // after the STC
      "",
      kDashes,
      "   Patient:\tROE, JANE\t\tMemberID:\tW456\tAccount:\tACC001",
      "     Claim:\tCLM002\t\tDOS: 01-11-2024\t\t      ICN:\tICN0002",
      "Split ICN:\tICN0002A",
      " Trace Num:\tTRACE2\tBilled Amount: 50.00\tStatus: Unknown - PR002",
  };
  EXPECT_EQ(r.lines, expected);
  EXPECT_EQ(r.colour, ReportColour::Unchanged);

  // Another partner's BHT03 is its file id, with no batch id.
  receiverSettings().PartnerCode = "ZIRMED";
  const ConvertedReport other = Convert27S(tmhpResponse(), sourceOf("R0115.27S", "27S"));
  EXPECT_TRUE(other.lines.contains(" Batch ID:\t\t\t\t     FileID: BATCH001FILE0000001"));
}

TEST(Report27S, AmountsInCentsAndTheirFaults) {
  Receiver receiver("TMHP");
  const std::pair<const char*, const char*> amounts[] = {{"12500", "125.00"}, {"5", "0.05"}, {"-250", "-2.50"}, {"100", "1.00"}};
  for (const auto& [sent, shown] : amounts) {
    const ConvertedReport r = Convert27S(tmhpResponse(sent), sourceOf("R0115.27S", "27S"));
    EXPECT_TRUE(r.lines.filter(QString("Billed Amount: ") + shown + "\t").size() == 1) << sent;
  }
  // An amount that is no count of cents stops the report, which shows as far
  // as it went and names the file and the segment.
  try {
    Convert27S(tmhpResponse("125.00"), sourceOf("R0115.27S", "27S"));
    ADD_FAILURE() << "no error";
  } catch (const ReportConversionError& e) {
    EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(reports() + "R0115.27S"))) << e.message().toStdString();
    EXPECT_TRUE(e.message().contains("segment 14 (line 14, STC), STC04")) << e.message().toStdString();
    EXPECT_TRUE(e.message().contains("\"125.00\"")) << e.message().toStdString();
    EXPECT_EQ(e.partial().last(), e.message());
    EXPECT_TRUE(e.partial().contains(" Provider:\t1234567890\t\tTaxonomy:\t207Q00000X"));
  }
}
