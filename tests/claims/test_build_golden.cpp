// The claim files of the sample practice, and the work rows beside them, are
// the same bytes as the copies kept in tests/fixtures/claims: the professional
// and the institutional build, primary (plain and with annotations) and
// secondary, under a fixed clock. A change that is meant to change them
// rewrites the copies with SABLECREST_WRITE_GOLDEN=1 and shows in the diff.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <memory>

#include "claims/Tfrm837.h"
#include "claims/WorkTables.h"
#include "claims/institutional/Tfrm837i.h"
#include "claims/professional/Tfrm837p.h"
#include "platform/Database.h"
#include "shell/ReceiverSettings.h"
#include "shell/TfrmOutput.h"
#include "shell/TfrmProgress.h"
#include "shell/WindowRegistry.h"
#include "tests/support/TestEnv.h"
#include "tools/SamplePractice.h"

namespace {

struct GoldenBuild {
  const char* name;  // of the kept copies: <name>.837 and <name>.rows
  ClaimForm form;
  const char* sequence;
  bool diagnostic;
};

const GoldenBuild kBuilds[] = {
    {"professional-primary", ClaimForm::Professional, "P", false},
    {"professional-primary-annotated", ClaimForm::Professional, "P", true},
    {"professional-secondary", ClaimForm::Professional, "S", false},
    {"institutional-primary", ClaimForm::Institutional, "P", false},
    {"institutional-secondary", ClaimForm::Institutional, "S", false},
};

QString goldenFolder() { return TestEnv::sourceDir() + "tests/fixtures/claims/"; }

QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The work tables as text: every row of each, in the order written.
QByteArray workRows() {
  auto db = WorkTables::open(receiverSettings().PracticeProductDirectory);
  QByteArray out;
  for (const char* table : {"Providers", "Claims", "Transactions"}) {
    out += QByteArray("[") + table + "]\n";
    for (const QVariantMap& row : db->rows(QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(table))) {
      QStringList fields;
      for (auto it = row.cbegin(); it != row.cend(); ++it)
        fields << it.key() + u'=' + (it.value().isNull() ? QStringLiteral("NULL") : it.value().toString());
      out += fields.join(u'|').toUtf8() + '\n';
    }
  }
  return out;
}

// The first line where two texts differ, for the failure message.
std::string firstDifference(const QByteArray& kept, const QByteArray& built) {
  const QList<QByteArray> a = kept.split('~'), b = built.split('~');
  for (qsizetype i = 0; i < qMax(a.size(), b.size()); ++i)
    if (a.value(i) != b.value(i))
      return "segment " + std::to_string(i + 1) + ": kept \"" + a.value(i).trimmed().toStdString() + "\", built \"" +
             b.value(i).trimmed().toStdString() + "\"";
  return "same segments";
}

class BuildGolden : public ::testing::TestWithParam<GoldenBuild> {};

}  // namespace

TEST_P(BuildGolden, TheSamplePracticeBuildsTheKeptBytes) {
  const GoldenBuild& g = GetParam();
  qputenv("SABLECREST_NOW", "2025-12-20T09:30:15");
  // Folders of their own: a claim file already in the working folder would
  // move the control number on.
  const QString root = TestEnv::makeDir(QStringLiteral("%1/root").arg(g.name));
  SamplePractice::Options o;
  o.root = root;
  o.claims = 60;
  o.institutionalClaims = 12;
  o.otherPayerClaims = true;
  SamplePractice::build(o);
  const QString data = SamplePractice::dataFolder(root);
  ReceiverSettings& rs = receiverSettings();
  rs = ReceiverSettings();
  rs.ReceiverCode = g.form == ClaimForm::Professional ? SamplePractice::receiverCode()
                                                      : SamplePractice::institutionalReceiverCode();
  rs.PartnerCode = "NAVICURE";
  rs.SubmitterID = SamplePractice::submitterId();
  rs.DataDirectory = data;
  rs.DataPath = data + "MWDDF.ADD";
  rs.PracticeProductDirectory = data + "Sablecrest/";
  rs.PracticeReceiverSettingsFile = data + rs.ReceiverCode + ".ini";
  rs.WorkingDirectory = TestEnv::makeDir(QStringLiteral("%1/work").arg(g.name));
  Tfrm837 options;
  TfrmOutput output;
  TfrmProgress progress;
  win().frm837 = &options;
  win().frmOutput = &output;
  win().frmProgress = &progress;

  std::unique_ptr<Claim837Builder> builder;
  if (g.form == ClaimForm::Professional) builder = std::make_unique<Tfrm837p>();
  else builder = std::make_unique<Tfrm837i>();
  builder->prog = "TOBRIN";
  QString file;
  const bool built = builder->BuildAnsiFile({}, "NAVICURE", g.sequence, false, g.diagnostic, file);
  win().frm837 = nullptr;
  win().frmOutput = nullptr;
  win().frmProgress = nullptr;
  qunsetenv("SABLECREST_NOW");
  ASSERT_TRUE(built) << builder->ErrorText.toStdString();

  const QByteArray claims = readAll(file), rows = workRows();
  ASSERT_FALSE(claims.isEmpty());
  const QString kept = goldenFolder() + g.name;
  if (!qEnvironmentVariableIsEmpty("SABLECREST_WRITE_GOLDEN")) {
    for (const auto& [suffix, bytes] : {std::pair{".837", claims}, std::pair{".rows", rows}}) {
      QFile f(kept + suffix);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
      f.write(bytes);
    }
    return;
  }
  const QByteArray keptClaims = readAll(kept + ".837"), keptRows = readAll(kept + ".rows");
  EXPECT_TRUE(keptClaims == claims) << firstDifference(keptClaims, claims);
  EXPECT_TRUE(keptRows == rows) << firstDifference(keptRows, rows);
}

INSTANTIATE_TEST_SUITE_P(Builds, BuildGolden, ::testing::ValuesIn(kBuilds),
                         [](const ::testing::TestParamInfo<GoldenBuild>& info) {
                           std::string n = info.param.name;
                           for (char& c : n)
                             if (c == '-') c = '_';
                           return n;
                         });
