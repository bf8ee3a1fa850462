// The sample practice builds into a professional file whose service lines
// and Transactions work rows agree.
#include <gtest/gtest.h>

#include "tests/claims/test_interchange_fixture.h"
#include "tools/SamplePractice.h"

TEST(Loop2400Sample, SamplePracticeLinesMatchTheirWorkRows) {
  PracticeBuild b;
  // After the sample's last date of service.
  qputenv("SABLECREST_NOW", "2025-02-03T09:15:00");
  const QString root = TestEnv::makeDir("sample");
  SamplePractice::build({root, 6, "tobrin"});
  ReceiverSettings& rs = receiverSettings();
  rs.ReceiverCode = SamplePractice::receiverCode();
  rs.SubmitterID = SamplePractice::submitterId();
  rs.DataDirectory = SamplePractice::dataFolder(root);
  rs.DataPath = rs.DataDirectory + "MWDDF.ADD";
  rs.PracticeProductDirectory = rs.DataDirectory + "Sablecrest/";

  const QString fileName = b.build();
  ASSERT_FALSE(fileName.isEmpty()) << b.builder.ErrorText.toStdString();
  const QStringList segments = PracticeBuild::segments(PracticeBuild::read(fileName));

  // Each LX is followed by its SV1; walk them in file order.
  QStringList sv1, lx;
  for (int i = 0; i < segments.size(); ++i) {
    if (!segments[i].startsWith("LX*")) continue;
    lx << segments[i];
    ASSERT_LT(i + 1, segments.size());
    sv1 << segments[i + 1];
  }
  auto db = Database::openFolder(rs.PracticeProductDirectory);
  const QList<QVariantMap> rows = db->rows(R"(SELECT * FROM "Transactions" ORDER BY rowid)");
  auto practice = Database::openPractice(rs.DataPath);
  const int charges = practice->scalar(R"(SELECT COUNT(*) FROM "MWTRN" WHERE "Transaction Type" <= 'H')").toInt();
  EXPECT_GT(charges, 6);
  ASSERT_EQ(sv1.size(), charges);
  ASSERT_EQ(rows.size(), charges);

  int lineOfClaim = 0;
  qint64 lastClaim = -1;
  for (int i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(sv1[i].toStdString());
    const QVariantMap& row = rows[i];
    lineOfClaim = row["ClaimNumber"].toLongLong() == lastClaim ? lineOfClaim + 1 : 1;
    lastClaim = row["ClaimNumber"].toLongLong();
    EXPECT_EQ(lx[i], QStringLiteral("LX*%1").arg(lineOfClaim));
    const QStringList e = PracticeBuild::elements(sv1[i]);
    ASSERT_GE(e.size(), 8);
    const QStringList composite = e[1].split(u':');
    EXPECT_EQ(composite.value(1), row["ProcedureCode"].toString());
    EXPECT_EQ(composite.mid(2).join(QString()), row["Modifiers"].toString());
    EXPECT_EQ(e[2], ANSI5010Segments::FormatAmount(Money::fromRaw(row["Amount"].toLongLong()), true));
    EXPECT_EQ(e[3], "UN");
    EXPECT_EQ(e[4], ANSI5010Segments::FormatServiceQuantity(Quantity::fromRaw(row["Units"].toLongLong())));
    EXPECT_EQ(e[7], row["DPointers"].toString());
    // Every sample charge is at the claim's place of service.
    EXPECT_EQ(e[5], "");
    EXPECT_EQ(row["POS"].toString(), "11");
    const QVariantMap charge =
        practice->rows(R"(SELECT * FROM "MWTRN" WHERE "Entry Number" = :e)", {{"e", row["EntryNumber"]}}).value(0);
    EXPECT_EQ(charge["Claim Number"].toLongLong(), row["ClaimNumber"].toLongLong());
    EXPECT_EQ(charge["Procedure Code"].toString(), row["ProcedureCode"].toString());
    EXPECT_EQ(charge["Amount"].toLongLong(), row["Amount"].toLongLong());
  }
  // The visit of the sample's first claim points at both of its diagnoses,
  // the venipuncture at the first.
  QStringList firstClaim;
  for (const QVariantMap& row : rows)
    if (row["ClaimNumber"].toLongLong() == 1) firstClaim << row["DPointers"].toString();
  EXPECT_EQ(firstClaim, QStringList({"1:2", "1"}));
  // The referred patient's claim names his referring physician.
  EXPECT_TRUE(segments.contains("NM1*DN*1*HALE*GREGORY*M***XX*1316045872"));
}
