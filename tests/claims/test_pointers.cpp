// Diagnosis pointers of a professional service line: the charge's twelve
// flags against the claim's diagnoses in the claim's ICD version.
#include <gtest/gtest.h>

#include <QSet>

#include "claims/DiagnosisPointers.h"
#include "claims/professional/Tfrm837p.h"
#include "tests/claims/test_loop2400_fixture.h"

namespace {

// The claim's diagnosis row with a code of the version in each given slot
// (the other version's columns empty), and a charge with the given flags.
QueryRow diagnoses(const QSet<int>& coded, bool useIcd10) {
  QVariantMap v;
  for (int n = 1; n <= 12; ++n) {
    v.insert(QStringLiteral("D0Code%1").arg(n), useIcd10 && coded.contains(n) ? QStringLiteral("Z%1").arg(n) : "");
    v.insert(QStringLiteral("D9Code%1").arg(n), !useIcd10 && coded.contains(n) ? QStringLiteral("V%1").arg(n) : "");
  }
  return QueryRow::fromValues(v);
}

QueryRow charge(const QSet<int>& flags) {
  QVariantMap v;
  for (int n = 1; n <= 12; ++n) v.insert(DiagnosisPointers::FlagColumn(n), flags.contains(n) ? 1 : 0);
  return QueryRow::fromValues(v);
}

QSet<int> all() { return {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}; }

}  // namespace

TEST(DiagnosisPointers, FlagSetsGiveAtMostFourPointersInBothVersions) {
  struct Case {
    const char* what;
    QSet<int> coded;
    QSet<int> flags;
    QString pointers;
  };
  const Case cases[] = {
      {"slots 1 to 3 coded, flags 1 and 3", {1, 2, 3}, {1, 3}, "1:3"},
      {"flags 1 to 6: slots 5 and 6 are not used", all(), {1, 2, 3, 4, 5, 6}, "1:2:3:4"},
      {"flags 9 to 12: three two-digit pointers fill the text", all(), {9, 10, 11, 12}, "9:10:11"},
      {"flags 1, 2, 10, 11: the longest text", all(), {1, 2, 10, 11}, "1:2:10:11"},
      {"flags 1, 2, 3, 10, 11: a fourth pointer still fits", all(), {1, 2, 3, 10, 11}, "1:2:3:10"},
      {"flags 5 to 12 only", all(), {5, 6, 7, 8, 9, 10, 11, 12}, "5:6:7:8"},
      {"slot 2 flagged without a code: slot 5 takes its place", {1, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}, "1:3:4:5"},
      {"a flagged slot 12 alone", all(), {12}, "12"},
      {"no flag", all(), {}, ""},
      {"flagged slots without codes", {1, 2}, {3, 4}, ""},
  };
  for (const bool icd10 : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (icd10 ? " (ICD-10)" : " (ICD-9)"));
      EXPECT_EQ(DiagnosisPointers::PointerText(diagnoses(c.coded, icd10), charge(c.flags), icd10), c.pointers);
    }
  }
  // A claim without a diagnosis row points at nothing.
  EXPECT_EQ(DiagnosisPointers::PointerText(QueryRow(), charge(all()), true), "");
}

TEST(DiagnosisPointers, FlagAndCodeColumnNames) {
  EXPECT_EQ(DiagnosisPointers::FlagColumn(4), "Diagnosis 4");
  EXPECT_EQ(DiagnosisPointers::FlagColumn(5), "Diagnosis_5");
  EXPECT_EQ(DiagnosisPointers::FlagColumn(12), "Diagnosis_12");
  EXPECT_EQ(DiagnosisPointers::CodeColumn(7, true), "D0Code7");
  EXPECT_EQ(DiagnosisPointers::CodeColumn(7, false), "D9Code7");
}

// The same charge points at different slots depending on the payer's code
// version: a diagnosis with an ICD-9 code but no ICD-10 code counts only for
// an ICD-9 claim.
TEST(DiagnosisPointers, BuilderReadsTheClaimsDiagnosesInEitherVersion) {
  Tfrm837p b;
  QVariantMap dx;
  for (int n = 1; n <= 12; ++n) {
    dx.insert(QStringLiteral("D9Code%1").arg(n), n <= 3 ? QStringLiteral("250.0%1").arg(n) : "");
    dx.insert(QStringLiteral("D0Code%1").arg(n), n == 1 || n == 3 ? QStringLiteral("E11.%1").arg(n) : "");
  }
  b.Ctx.Diagnosis = QueryRow::fromValues(dx);
  b.Ctx.Charge = charge({1, 2, 3});
  EXPECT_EQ(b.GetPointers9(), "1:2:3");
  EXPECT_EQ(b.GetPointers10(), "1:3");
  b.Ctx.Charge = charge({2});
  EXPECT_EQ(b.GetPointers9(), "2");
  EXPECT_EQ(b.GetPointers10(), "");
}

// A line that points at nothing is an error naming the claim; the line is
// still written, with the empty pointer composite, and the file is dropped.
TEST(DiagnosisPointers, LineWithoutPointersIsAnError) {
  LinePractice p;
  const qint64 claim = p.claim({{"Diagnosis 1", false}, {"Diagnosis 2", true}}, {{"Emergency", true}});
  const LoopPractice::Result r = p.run();
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.hasError(QStringLiteral("Claim CHART01-%1 has invalid diagnosis pointers.").arg(claim)))
      << r.errors.toStdString();
  EXPECT_EQ(r.in(kL2400, "SV1"), QStringList({"SV1*HC:99213*110*UN*1***:::**Y"}));
  EXPECT_EQ(p.transactions().value(0).value("DPointers").toString(), "");
  EXPECT_TRUE(p.filesIn(receiverSettings().WorkingDirectory).isEmpty());
}

// The pointers follow the claim's code version as loop 2300 chose it: a
// payer on ICD-9 codes makes the second slot count.
TEST(DiagnosisPointers, LinePointsAtTheSlotsOfTheClaimsVersion) {
  LinePractice p;
  p.practice.add("MWDIA", {{"Code 1", "OLD1"}, {"Code 2", "401.9"}, {"Code 2 Description", "Hypertension"}});
  p.claim({{"Diagnosis 2", true}}, {}, {{"Diagnosis Code 2", "OLD1"}});
  {
    const LoopPractice::Result r = p.run();
    EXPECT_EQ(r.in(kL2400, "SV1"), QStringList({"SV1*HC:99213*110*UN*1***1"}));
  }
  p.set("MWINS", "Diagnosis Code Set", "2");
  const LoopPractice::Result r = p.run();
  EXPECT_EQ(r.in(kL2400, "SV1"), QStringList({"SV1*HC:99213*110*UN*1***1:2"}));
  EXPECT_EQ(p.transactions().value(0).value("DPointers").toString(), "1:2");
}
