// The sample practice's institutional claims, built as the program builds
// them: a well-formed 005010X223A2 interchange, work rows that match it, and
// the verification report over them.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>

#include "claims/Tfrm837.h"
#include "claims/TfrmReports.h"
#include "claims/WorkTables.h"
#include "claims/institutional/Tfrm837i.h"
#include "claims/professional/Tfrm837p.h"
#include "platform/Database.h"
#include "shell/ReceiverSettings.h"
#include "shell/TfrmOutput.h"
#include "shell/TfrmProgress.h"
#include "shell/WindowRegistry.h"
#include "tests/support/DialogScript.h"
#include "tests/support/TestEnv.h"
#include "tests/support/TestFiles.h"
#include "tests/support/X12Structure.h"
#include "tools/SamplePractice.h"

namespace {

struct InstitutionalSample {
  QString root = TestEnv::makeDir("root");
  std::unique_ptr<Tfrm837> options = std::make_unique<Tfrm837>();
  std::unique_ptr<TfrmOutput> output = std::make_unique<TfrmOutput>();
  std::unique_ptr<TfrmProgress> progress = std::make_unique<TfrmProgress>();
  std::unique_ptr<TfrmReports> reports = std::make_unique<TfrmReports>();
  Tfrm837i builder;
  Tfrm837p professional;

  InstitutionalSample() {
    qputenv("SABLECREST_NOW", "2025-12-20T09:30:15");
    SamplePractice::Options o;
    o.root = root;
    o.institutionalClaims = 24;
    SamplePractice::build(o);
    const QString data = SamplePractice::dataFolder(root);
    ReceiverSettings& rs = receiverSettings();
    rs = ReceiverSettings();
    rs.ReceiverCode = SamplePractice::institutionalReceiverCode();
    rs.PartnerCode = "NAVICURE";
    rs.SubmitterID = SamplePractice::submitterId();
    rs.DataDirectory = data;
    rs.DataPath = data + "MWDDF.ADD";
    rs.PracticeProductDirectory = data + "Sablecrest/";
    rs.PracticeReceiverSettingsFile = data + rs.ReceiverCode + ".ini";
    rs.WorkingDirectory = TestEnv::makeDir("work");
    win().frm837 = options.get();
    win().frmOutput = output.get();
    win().frmProgress = progress.get();
    win().frmReports = reports.get();
    builder.prog = professional.prog = "TOBRIN";
  }
  ~InstitutionalSample() {
    win().frm837 = nullptr;
    win().frmOutput = nullptr;
    win().frmProgress = nullptr;
    win().frmReports = nullptr;
    qunsetenv("SABLECREST_NOW");
  }
};

QString read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
}

TEST(InstitutionalSample, BuildsAWellFormedInterchangeWhoseLinesAreItsWorkRows) {
  InstitutionalSample s;
  QString file;
  ASSERT_TRUE(s.builder.BuildAnsiFile({}, "NAVICURE", "P", false, false, file)) << s.builder.ErrorText.toStdString();
  const QString text = read(file);
  EXPECT_EQ(X12Structure::Check837(text, "005010X223A2"), QStringList());
  const QStringList segs = X12Structure::Segments(text);

  auto work = WorkTables::open(receiverSettings().PracticeProductDirectory);
  EXPECT_EQ(work->scalar(R"(SELECT COUNT(*) FROM "Claims")").toInt(), 24);
  // Each line's SV2 carries what its Transactions row records.
  QStringList sv2;
  for (const QString& seg : segs)
    if (seg.startsWith("SV2*")) sv2 << seg;
  const QList<QVariantMap> rows = work->rows(R"(SELECT * FROM "Transactions" ORDER BY rowid)");
  ASSERT_EQ(rows.size(), sv2.size());
  for (int i = 0; i < rows.size(); ++i) {
    const QStringList e = sv2[i].split('*');
    EXPECT_EQ(e.value(2).section(':', 1, 1), rows[i].value("ProcedureCode").toString()) << sv2[i].toStdString();
    EXPECT_EQ(Money::parse(e.value(3)), Money::fromRaw(rows[i].value("Amount").toLongLong())) << sv2[i].toStdString();
  }
  // The UB04 codes of the sample reach the file.
  for (const char* start : {"HI*ABK:", "HI*APR:", "HI*ABN:", "HI*BBQ:", "HI*BI:", "HI*BH:", "HI*BE:", "HI*BG:",
                            "CL1*3*1*01", "NM1*DN*1*HALE*GREGORY", "NM1*71*1*"}) {
    bool found = false;
    for (const QString& seg : segs) found = found || seg.startsWith(QLatin1String(start));
    EXPECT_TRUE(found) << start;
  }

  // The verification report lists every institutional claim.
  s.builder.PrintEMCInst();
  const QString pdf = QDir(qEnvironmentVariable("SABLECREST_PRINT_DIR")).filePath("EMC Verification-1.pdf");
  ASSERT_TRUE(QFile::exists(pdf)) << TestDialogs::dialogLog().toStdString();
  const QString all = TestFiles::squeezedLines(TestFiles::pdfText(pdf)).join('\n');
  for (const QVariantMap& c : work->rows(R"(SELECT * FROM "Claims")"))
    EXPECT_TRUE(all.contains(c.value("ChartNumber").toString() + "-" + c.value("ClaimNumber").toString() + " "))
        << c.value("ClaimNumber").toString().toStdString();
  EXPECT_TRUE(all.contains("Referring Provider: Gregory M Hale(HAL01) NPI: 1316045872")) << all.toStdString();
  EXPECT_TRUE(all.contains("Total Claim Count: 24")) << all.toStdString();

  // A professional build after it leaves only professional rows.
  work.reset();
  receiverSettings().ReceiverCode = SamplePractice::receiverCode();
  QString professionalFile;
  ASSERT_TRUE(s.professional.BuildAnsiFile({}, "NAVICURE", "P", false, false, professionalFile))
      << s.professional.ErrorText.toStdString();
  work = WorkTables::open(receiverSettings().PracticeProductDirectory);
  EXPECT_EQ(work->scalar(R"(SELECT COUNT(*) FROM "Claims")").toInt(), 6);
  EXPECT_EQ(work->scalar(R"(SELECT COUNT(*) FROM "Providers" WHERE "EDIReceiver" <> :r)",
                         {{"r", SamplePractice::receiverCode()}})
                .toInt(),
            0);
}

}  // namespace
