// The road of the sample practice's claims: the professional build, its
// verification report, and the billing status written back in production.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QRegularExpression>

#include "claims/BillingStatus.h"
#include "claims/Tfrm837.h"
#include "claims/professional/Tfrm837p.h"
#include "claims/TfrmReports.h"
#include "claims/WorkTables.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "shell/ReceiverSettings.h"
#include "shell/TfrmOutput.h"
#include "shell/TfrmProgress.h"
#include "shell/WindowRegistry.h"
#include "tests/support/DialogScript.h"
#include "tests/support/TestEnv.h"
#include "tests/support/TestFiles.h"
#include "tools/SamplePractice.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using TestDialogs::dialogLog;
using TestFiles::pdfText;
using TestFiles::squeezedLines;

QStringList pdfLines(const QString& pdf) { return squeezedLines(pdfText(pdf)); }

// The sample practice, linked as start-up links it, with the windows the
// build and the report use.
struct SampleRun {
  QString root = TestEnv::makeDir("root");
  std::unique_ptr<Database> practice;
  std::unique_ptr<Tfrm837> options;
  std::unique_ptr<TfrmOutput> output;
  std::unique_ptr<TfrmProgress> progress;
  std::unique_ptr<TfrmReports> reports;
  Tfrm837p builder;

  SampleRun() {
    qputenv("SABLECREST_NOW", "2026-03-14T09:30:15");
    SamplePractice::Options o;
    o.root = root;
    SamplePractice::build(o);
    const QString data = SamplePractice::dataFolder(root);
    practice = Database::openPractice(data + "MWDDF.ADD");
    const QVariantMap receiver = practice->rows(R"(SELECT * FROM "MWECR" WHERE "Code" = :c)",
                                                {{"c", SamplePractice::receiverCode()}})
                                     .value(0);
    ReceiverSettings& rs = receiverSettings();
    rs = ReceiverSettings();
    rs.ReceiverCode = SamplePractice::receiverCode();
    rs.PartnerCode = receiver.value("Extra 1").toString();
    rs.SubmitterID = receiver.value("Submitter ID 1").toString();
    rs.TransmissionMode = receiver.value("Transmission Mode").toString();
    rs.UserCode = "JANE";
    rs.RootDataPath = root;
    rs.DataDirectory = data;
    rs.DataPath = data + "MWDDF.ADD";
    rs.PracticeProductDirectory = data + "Sablecrest/";
    rs.PracticeReceiverSettingsFile = data + rs.ReceiverCode + ".ini";
    rs.WorkingDirectory = TestEnv::makeDir("work");
    rs.EDIReportsDirectory = TestEnv::makeDir("reports");
    options = std::make_unique<Tfrm837>();
    output = std::make_unique<TfrmOutput>();
    progress = std::make_unique<TfrmProgress>();
    reports = std::make_unique<TfrmReports>();
    win().frm837 = options.get();
    win().frmOutput = output.get();
    win().frmProgress = progress.get();
    win().frmReports = reports.get();
    builder.prog = "TOBRIN";
  }
  ~SampleRun() {
    win().frm837 = nullptr;
    win().frmOutput = nullptr;
    win().frmProgress = nullptr;
    win().frmReports = nullptr;
    qunsetenv("SABLECREST_NOW");
  }

  QString build() {
    QString fileName;
    builder.BuildAnsiFile(QStringList(), receiverSettings().PartnerCode, "P", false, false, fileName);
    return fileName;
  }
};

}  // namespace

TEST(SampleVerification, TheSampleBuildPrintsItsVerificationReport) {
  SampleRun run;
  const QString file = run.build();
  ASSERT_FALSE(file.isEmpty()) << run.builder.ErrorText.toStdString();
  const QString fileName = QFileInfo(file).fileName();
  EXPECT_EQ(run.reports->QRLabel1->text(), "File Name:  " + fileName);

  run.builder.PrintEMCProf();
  const QString pdf = QDir(qEnvironmentVariable("SABLECREST_PRINT_DIR")).filePath("EMC Verification-1.pdf");
  ASSERT_TRUE(QFile::exists(pdf)) << dialogLog().toStdString();
  const QStringList lines = pdfLines(pdf);
  const QString all = lines.join('\n');

  // What the report prints is what the build wrote into the work tables.
  auto work = WorkTables::open(receiverSettings().PracticeProductDirectory);
  const QList<QVariantMap> groups = work->rows(R"(SELECT * FROM "Providers")");
  const QList<QVariantMap> claims = work->rows(R"(SELECT * FROM "Claims")");
  const QList<QVariantMap> charges = work->rows(R"(SELECT * FROM "Transactions")");
  ASSERT_FALSE(groups.isEmpty());
  ASSERT_EQ(claims.size(), 6);
  ASSERT_FALSE(charges.isEmpty());

  EXPECT_EQ(lines.value(0), "EMC Verification");
  const QVariantMap& group = groups.first();
  EXPECT_TRUE(lines.contains(group.value("EDIReceiver").toString() + " " + group.value("EDIReceiverName").toString()))
      << all.toStdString();
  for (const QVariantMap& g : groups) {
    EXPECT_TRUE(all.contains("Provider: " + g.value("ProviderName").toString() + "(" + g.value("Provider").toString() +
                             ")"))
        << all.toStdString();
    EXPECT_TRUE(all.contains("Payer: " + g.value("InsuranceName").toString() + " (" +
                             g.value("Insurance").toString() + ") Payer ID: " + g.value("PayerID").toString()))
        << all.toStdString();
  }
  for (const QVariantMap& c : claims)
    EXPECT_TRUE(all.contains(c.value("ChartNumber").toString() + "-" + c.value("ClaimNumber").toString() + " " +
                             c.value("PatientsName").toString() + " DOB: "))
        << c.value("ClaimNumber").toString().toStdString();

  // Charge amounts under "#.00", claim totals under "$#.00", the totals
  // under their grouped masks.
  Money total;
  for (const QVariantMap& t : charges) {
    const Money amount = Money::fromRaw(t.value("Amount").toLongLong());
    total += amount;
    const QRegularExpression line("^\\d\\d/\\d\\d/\\d{4} .*\\b" + QRegularExpression::escape(t.value("ProcedureCode").toString()) +
                                  "\\b.* " + QRegularExpression::escape(amount.format("#.00")) + "$");
    EXPECT_TRUE(lines.indexOf(line) >= 0) << t.value("ProcedureCode").toString().toStdString() << " "
                                          << amount.format("#.00").toStdString() << "\n" << all.toStdString();
  }
  EXPECT_TRUE(all.contains("Total: " + total.format("$#,###,###.00"))) << all.toStdString();
  EXPECT_TRUE(all.contains("Claim Count: 6")) << all.toStdString();
  EXPECT_TRUE(all.contains("Total Claim Count: 6 Report Total: " + total.format("$#,###,###.00"))) << all.toStdString();
  EXPECT_TRUE(all.contains("File Name: " + fileName)) << all.toStdString();
  EXPECT_TRUE(all.contains("Printed On: 3/14/2026 9:30:15 AM")) << all.toStdString();
}

TEST(SampleVerification, TheSampleClaimsAreMarkedBilledInProductionOnly) {
  SampleRun run;
  ASSERT_FALSE(run.build().isEmpty()) << run.builder.ErrorText.toStdString();
  auto work = WorkTables::open(receiverSettings().PracticeProductDirectory);
  const QList<QVariantMap> claims = work->rows(R"(SELECT "ClaimNumber" FROM "Claims")");
  ASSERT_EQ(claims.size(), 6);
  const qint64 before = run.practice->scalar(R"(SELECT MAX("Batch Number 1") FROM "MWCLA")").toLongLong();

  // The sample's receiver is a test receiver.
  BillingStatus test(*run.practice, *work, {receiverSettings().TransmissionMode, false, "JANE", run.progress.get()});
  EXPECT_FALSE(test.SetBillStatus1().production);
  EXPECT_EQ(run.practice->scalar(R"(SELECT COUNT(*) FROM "MWCLA" WHERE "Claim Status 1" = '2')").toInt(), 0);

  run.practice->exec(R"(UPDATE "MWECR" SET "Transmission Mode" = 'Production')");
  BillingStatus production(*run.practice, *work, {"Production", false, "JANE", run.progress.get()});
  const BillingStatusResult first = production.SetBillStatus1();
  EXPECT_EQ(first.marked.size(), 6);
  EXPECT_EQ(first.batchNumber.value_or(0), before + 1);
  for (const QVariantMap& c : claims) {
    const QVariantMap row = run.practice->rows(R"(SELECT * FROM "MWCLA" WHERE "Claim Number" = :c)",
                                               {{"c", c.value("ClaimNumber")}}).value(0);
    EXPECT_EQ(row.value("Claim Status 1").toString(), "2");
    EXPECT_EQ(row.value("Batch Number 1").toLongLong(), before + 1);
    EXPECT_EQ(row.value("Primary Billing Date").toString(), "2026-03-14");
    EXPECT_GE(row.value("Primary Submission Count").toInt(), 1);
    EXPECT_EQ(row.value("User Code").toString(), "JANE");
  }
  EXPECT_EQ(production.SetBillStatus1().batchNumber.value_or(0), before + 2);
}
