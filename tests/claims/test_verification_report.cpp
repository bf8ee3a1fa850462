#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QCheckBox>
#include <QLabel>

#include "claims/Tfrm837.h"
#include "claims/institutional/Tfrm837i.h"
#include "claims/professional/Tfrm837p.h"
#include "claims/TfrmReports.h"
#include "claims/VerificationReport.h"
#include "claims/WorkTables.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/Money.h"
#include "shell/ReceiverSettings.h"
#include "shell/WindowRegistry.h"
#include "tests/support/DialogScript.h"
#include "tests/support/TestEnv.h"
#include "tests/support/TestFiles.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using TestDialogs::script;
using TestDialogs::dialogLog;
using TestFiles::pdfText;
using TestFiles::squeezedLines;

QStringList linesOf(const ReportDocument& doc) {
  const QString pdf = TestEnv::makeDir("pdf") + "verification.pdf";
  QString error;
  EXPECT_TRUE(doc.writePdf(pdf, &error)) << error.toStdString();
  return squeezedLines(pdfText(pdf));
}

// The work tables of a build with two receivers: EDI01 with two billing
// groups (one with a group NPI, one without) and EDI02 with one.
struct Build {
  QString folder = TestEnv::makeDir("practice/Sablecrest");
  std::unique_ptr<Database> db = WorkTables::open(folder);
  WorkTables tables{*db};

  Build() {
    qputenv("SABLECREST_NOW", "2026-03-14T09:30:15");
    tables.Recreate();
    WorkTables::ProviderRow g;
    g.EDIReceiver = "EDI01";
    g.EDIReceiverName = "Clearing One";
    g.Provider = "DR1";
    g.ProviderName = "Smith, John";
    g.GroupNPI = "1234567893";
    g.NPI = "1111111112";
    g.Insurance = "AETNA";
    g.InsuranceName = "Aetna Health";
    g.PayerID = "60054";
    g.Facility = "LAB";
    g.FacilityName = "City Lab";
    g.FacilityNPI = "4444444449";
    const qint64 g1 = tables.AppendProvider(g);
    g.Provider = "DR2";
    g.ProviderName = "Brown, Ann";
    g.GroupNPI = "";
    g.NPI = "3333333333";
    g.Facility = "";
    g.FacilityName = "";
    g.FacilityNPI = "";
    const qint64 g2 = tables.AppendProvider(g);
    g.EDIReceiver = "EDI02";
    g.EDIReceiverName = "Clearing Two";
    g.Provider = "DR3";
    g.ProviderName = "Gray, Lee";
    g.NPI = "5555555555";
    const qint64 g3 = tables.AppendProvider(g);

    claim(g1, 101, "SMIJO000", "Smith, Jo", QDate(1960, 5, 4), "Yes", "No");
    tables.UpdateClaim(101, {{"ReferringProvider", "REF1"}, {"ReferringProviderName", "Jones, Amy"},
                             {"ReferringProviderNPI", "2222222227"}, {"DiagnosisCodes", "Claim Note: recheck\r1: J01.90  2: R05.9\r"}});
    charge(101, "99213", "80.00", Money::fromInt(1), "", "1:2", 1);
    charge(101, "87880", "25.50", Money::parse("2.5"), "QW", "1", 2);
    claim(g1, 102, "DOEJA000", "Doe, Jane", QDate(1975, 11, 30), "No", "Yes");
    charge(102, "99000", "0", Money::fromInt(1), "", "1", 3);
    claim(g2, 103, "ROEBO000", "Roe, Bob", QDate(1980, 1, 2), "Yes", "Yes");
    charge(103, "99214", "110.00", Money::fromInt(1), "25", "1", 4);
    claim(g3, 201, "GRAPA000", "Gray, Pat", QDate(1990, 7, 8), "Yes", "Yes");
    charge(201, "27447", "1234.50", Money::fromInt(1), "", "1", 5);
  }
  ~Build() { qunsetenv("SABLECREST_NOW"); }

  void claim(qint64 group, qint64 number, const QString& chart, const QString& name, const QDate& dob,
             const QString& signature, const QString& assignment) {
    WorkTables::ClaimRow c;
    c.ID = group;
    c.ClaimNumber = number;
    c.ChartNumber = chart;
    c.PatientsName = name;
    c.PatientsDOB = dob;
    c.PolicyNumber = "POL" + QString::number(number);
    c.GroupNumber = "GRP" + QString::number(number);
    c.SignatureOnFile = signature;
    c.AcceptAssignment = assignment;
    tables.AppendClaim(c);
  }
  void charge(qint64 claim, const QString& code, const QString& amount, Quantity units, const QString& modifiers,
              const QString& pointers, qint64 entry) {
    WorkTables::TransactionRow t;
    t.ClaimNumber = claim;
    t.ProcedureCode = code;
    t.Date = QDate(2026, 2, 1);
    t.DateTo = QDate(2026, 2, 3);
    t.Modifiers = modifiers;
    t.POS = "11";
    t.DPointers = pointers;
    t.Units = units;
    t.Amount = Money::parse(amount);
    t.EntryNumber = entry;
    tables.AppendTransaction(t);
  }
};

const ReportOp* textOp(const ReportDocument& doc, const QString& text, int nth = 0) {
  for (const ReportPage& page : doc.pages())
    for (const ReportOp& op : page.ops)
      if (op.kind == ReportOp::Text && op.text == text && nth-- == 0) return &op;
  return nullptr;
}

// The fill drawn behind a text, if any.
QColor fillBehind(const ReportDocument& doc, const ReportOp& text) {
  for (const ReportPage& page : doc.pages())
    for (const ReportOp& op : page.ops)
      if (op.kind == ReportOp::Box && op.fill.isValid() && op.rect.contains(text.rect.center())) return op.fill;
  return QColor();
}

}  // namespace

TEST(VerificationReport, PrintsEveryLevelWithItsCaptionsMasksAndTotals) {
  Build b;
  TfrmReports reports;
  reports.QRLabel1->setText("File Name:  CAP0311.837");
  reports.connectWorkTables(b.folder);
  const QStringList lines = linesOf(reports.renderVerification());
  const QString all = lines.join('\n');

  EXPECT_EQ(lines.value(0), "EMC Verification");
  EXPECT_TRUE(lines.contains("EDI01 Clearing One")) << all.toStdString();
  EXPECT_TRUE(lines.contains("Provider: Smith, John(DR1) Group NPI: 1234567893 NPI: 1111111112")) << all.toStdString();
  EXPECT_TRUE(lines.contains("Provider: Brown, Ann(DR2) NPI: 3333333333")) << all.toStdString();
  EXPECT_TRUE(lines.contains("Payer: Aetna Health (AETNA) Payer ID: 60054")) << all.toStdString();
  EXPECT_TRUE(lines.contains("Facility: City Lab (LAB) NPI: 4444444449")) << all.toStdString();
  EXPECT_TRUE(lines.contains("Facility: () NPI:")) << all.toStdString();

  EXPECT_TRUE(lines.contains("SMIJO000-101 Smith, Jo DOB: 05/04/1960")) << all.toStdString();
  EXPECT_TRUE(lines.contains("Policy # POL101 Group # GRP101 Signature: Yes Assignment: No")) << all.toStdString();
  EXPECT_TRUE(lines.contains("Referring Provider: Jones, Amy(REF1) NPI: 2222222227")) << all.toStdString();
  // The diagnosis memo prints line by line.
  const int note = int(lines.indexOf("Claim Note: recheck"));
  ASSERT_GE(note, 0) << all.toStdString();
  EXPECT_EQ(lines.value(note + 1), "1: J01.90 2: R05.9");
  // Without a referring provider the label stands alone.
  const int doe = int(lines.indexOf("DOEJA000-102 Doe, Jane DOB: 11/30/1975"));
  ASSERT_GE(doe, 0) << all.toStdString();
  EXPECT_EQ(lines.value(doe + 2), "Referring Provider:");

  // Charge lines with "#.00" (a zero amount prints ".00") and claim totals "$#.00".
  EXPECT_TRUE(lines.contains("02/01/2026 02/03/2026 99213 1:2 1 11 80.00")) << all.toStdString();
  EXPECT_TRUE(lines.contains("02/01/2026 02/03/2026 87880 QW 1 2.5 11 25.50")) << all.toStdString();
  EXPECT_TRUE(lines.contains("02/01/2026 02/03/2026 99000 1 1 11 .00")) << all.toStdString();
  EXPECT_TRUE(lines.contains("$105.50")) << all.toStdString();
  EXPECT_TRUE(lines.contains("$.00")) << all.toStdString();

  // Receiver totals, each reset after printing, and one report total.
  EXPECT_TRUE(lines.contains("Receiver Totals for: Clearing One Total: $215.50")) << all.toStdString();
  EXPECT_TRUE(lines.contains("Receiver Totals for: Clearing Two Total: $1,234.50")) << all.toStdString();
  EXPECT_TRUE(lines.contains("Claim Count: 3")) << all.toStdString();
  EXPECT_TRUE(lines.contains("Claim Count: 1")) << all.toStdString();
  EXPECT_TRUE(lines.contains("Total Claim Count: 4 Report Total: $1,450.00")) << all.toStdString();

  // The receivers come in order, their groups and claims below them.
  EXPECT_LT(lines.indexOf("EDI01 Clearing One"), lines.indexOf("SMIJO000-101 Smith, Jo DOB: 05/04/1960"));
  EXPECT_LT(lines.indexOf("Receiver Totals for: Clearing One Total: $215.50"), lines.indexOf("EDI02 Clearing Two"));

  // Page footer.
  EXPECT_TRUE(lines.contains("Printed On: 3/14/2026 9:30:15 AM Page: 1")) << all.toStdString();
  EXPECT_TRUE(all.contains("EDI Version: ")) << all.toStdString();
  EXPECT_TRUE(all.contains("File Name: CAP0311.837")) << all.toStdString();
}

TEST(VerificationReport, SignatureAndAssignmentOfNoAreOnYellow) {
  Build b;
  TfrmReports reports;
  reports.connectWorkTables(b.folder);
  const ReportDocument doc = reports.renderVerification();
  // Claim 101: signature Yes, assignment No; claim 102 the other way round.
  const ReportOp* yes101 = textOp(doc, "Yes", 0);
  const ReportOp* no101 = textOp(doc, "No", 0);
  const ReportOp* no102 = textOp(doc, "No", 1);
  const ReportOp* yes102 = textOp(doc, "Yes", 1);
  ASSERT_TRUE(yes101 && no101 && no102 && yes102);
  EXPECT_EQ(fillBehind(doc, *no101), QColor(Qt::yellow));
  EXPECT_EQ(fillBehind(doc, *no102), QColor(Qt::yellow));
  EXPECT_EQ(fillBehind(doc, *yes101), QColor(Qt::white));
  EXPECT_EQ(fillBehind(doc, *yes102), QColor(Qt::white));
  EXPECT_GT(no101->rect.left(), no102->rect.left()) << "assignment stands right of signature";
}

TEST(VerificationReport, WithoutABuildTheReportStillPrintsItsFrame) {
  TfrmReports reports;
  EXPECT_EQ(reports.QRLabel1->text(), "File Name:  ");
  reports.connectWorkTables(TestEnv::makeDir("fresh/Sablecrest"));
  const QStringList lines = linesOf(reports.renderVerification());
  EXPECT_EQ(lines.value(0), "EMC Verification");
  EXPECT_TRUE(lines.contains("Total Claim Count: 0 Report Total: $.00")) << lines.join('\n').toStdString();
  EXPECT_TRUE(lines.join('\n').contains("File Name:"));
}

TEST(VerificationReport, PreviewShowsThePrinterPromptFirstOnlyWhenAskedAndDisconnects) {
  Build b;
  TfrmReports reports;
  script({"OK"});
  reports.PreviewVerification(b.folder, true);
  EXPECT_FALSE(reports.connVorlandRep) << "the work tables stay closed after the preview";
  QString log = dialogLog();
  const QString printed = QDir(qEnvironmentVariable("SABLECREST_PRINT_DIR")).filePath("EMC Verification-1.pdf");
  ASSERT_TRUE(QFile::exists(printed)) << log.toStdString();
  EXPECT_GE(log.indexOf("PRINT EMC Verification => OK"), 0) << log.toStdString();
  EXPECT_LT(log.indexOf("PRINT EMC Verification => OK"), log.indexOf("LOG PRINT " + printed));
  EXPECT_TRUE(squeezedLines(pdfText(printed)).contains("Claim Count: 3"));

  reports.PreviewVerification(b.folder, false);
  EXPECT_EQ(dialogLog().count("PRINT EMC Verification => "), 1) << "no prompt the second time";
  EXPECT_TRUE(QFile::exists(QDir(qEnvironmentVariable("SABLECREST_PRINT_DIR")).filePath("EMC Verification-2.pdf")));
}

TEST(VerificationReport, BuildersShowTheReportOfTheirPracticeWithTheClaimOptionsPrinterPrompt) {
  Build b;
  ReceiverSettings& rs = receiverSettings();
  rs = ReceiverSettings();
  rs.ReceiverCode = "EDI01";
  rs.DataDirectory = TestEnv::makeDir("practice");
  rs.PracticeProductDirectory = rs.DataDirectory + "Sablecrest/";
  rs.PracticeReceiverSettingsFile = rs.DataDirectory + "EDI01.ini";
  win().frmReports = new TfrmReports();
  win().frm837 = new Tfrm837();
  struct Cleanup {
    ~Cleanup() {
      delete win().frmReports;
      delete win().frm837;
      win().frmReports = nullptr;
      win().frm837 = nullptr;
    }
  } cleanup;
  // The interchange writer names the file it wrote.
  win().frmReports->QRLabel1->setText("File Name:  CAP0314.837");
  const QString dir = qEnvironmentVariable("SABLECREST_PRINT_DIR");

  script({"OK"});
  win().frm837->cbPrinterPrompt->setChecked(true);
  Tfrm837p().PrintEMCProf();
  const QString first = QDir(dir).filePath("EMC Verification-1.pdf");
  ASSERT_TRUE(QFile::exists(first)) << dialogLog().toStdString();
  EXPECT_TRUE(dialogLog().contains("PRINT EMC Verification => OK"));
  const QStringList lines = squeezedLines(pdfText(first));
  EXPECT_TRUE(lines.join('\n').contains("File Name: CAP0314.837"));
  EXPECT_TRUE(lines.contains("Total Claim Count: 4 Report Total: $1,450.00"));

  // The institutional builder never asks for the printer.
  Tfrm837i().PrintEMCInst();
  EXPECT_TRUE(QFile::exists(QDir(dir).filePath("EMC Verification-2.pdf")));
  EXPECT_EQ(dialogLog().count("PRINT EMC Verification => "), 1);
  EXPECT_FALSE(win().frmReports->connVorlandRep);
}
