#include <gtest/gtest.h>

#include <QFile>

#include "platform/Database.h"
#include "remittance/MappingTables.h"
#include "remittance/Tfrm835View.h"
#include "shell/ReceiverSettings.h"
#include "tests/support/TestEnv.h"

namespace {

struct Practice {
  Tfrm835View view;
  Practice() {
    ReceiverSettings& rs = receiverSettings();
    rs.EDIReportsDirectory = TestEnv::makeDir("reports");
    rs.DataDirectory = TestEnv::makeDir("practice");
    rs.PracticeProductDirectory = rs.DataDirectory + "Sablecrest/";
  }
  std::unique_ptr<Database> db() { return Database::openFolder(receiverSettings().PracticeProductDirectory); }
};

}  // namespace

TEST(MappingTables, AFreshPracticeGetsTheFourTables) {
  Practice p;
  p.view.FormCreate();
  auto db = p.db();
  for (const char* t : {"PAYERIDS", "InsuranceCodes", "APADJS", "APREMS"}) EXPECT_TRUE(db->tableExists(t)) << t;
  EXPECT_TRUE(db->columns("APADJS").contains("ApplyReversal"));
  EXPECT_TRUE(db->columns("APREMS").contains("WriteOff"));
}

TEST(MappingTables, AMissingInsuranceCodesIsCreatedAloneAndTheOtherRowsStay) {
  Practice p;
  p.view.FormCreate();
  {
    auto db = p.db();
    MappingTables::addPayerID(*db, "AET00", "60054", "", "1234567890", "");
    db->exec(R"(DROP TABLE "InsuranceCodes")");
  }
  p.view.FormCreate();
  auto db = p.db();
  EXPECT_TRUE(db->tableExists("InsuranceCodes"));
  EXPECT_EQ(db->scalar(R"(SELECT COUNT(*) FROM "PAYERIDS")").toInt(), 1);
}

TEST(MappingTables, AnOlderAPADJSGetsApplyReversalFalseOnEveryRowAtTheNextIntake) {
  Practice p;
  {
    auto db = p.db();
    db->exec(R"(CREATE TABLE "APADJS" ("InsuranceCode" VARCHAR(10), "GroupCode" VARCHAR(2), "ReasonCode" VARCHAR(5),
      "AdjustmentCode" VARCHAR(10), "Apply" INTEGER, "ApplySecondary" INTEGER, "ApplyTertiary" INTEGER,
      "ApplyZeroPayment" INTEGER, "StatementNote" VARCHAR(128)))");
    db->exec(R"(INSERT INTO "APADJS" ("InsuranceCode", "GroupCode", "ReasonCode", "Apply") VALUES ('AET00', 'CO', '45', 1))");
    db->exec(R"(INSERT INTO "APADJS" ("InsuranceCode", "GroupCode", "ReasonCode", "Apply") VALUES ('AET00', 'PR', '1', 1))");
  }
  const QString file = TestEnv::makeDir("work") + "ERA.835";
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("ISA*00*          *00*          *ZZ*PAYER          *ZZ*SUBMITTER01    *240115*1200*^*00501*000000001*0*P*:~\r\n"
          "ST*835*0001~\r\nBPR*I*10*C*ACH~\r\nTRN*1*CHK1~\r\nSE*4*0001~\r\nIEA*1*000000001~\r\n");
  f.close();
  p.view.AddFile(file, receiverSettings().EDIReportsDirectory + "835/", '*', ':', '~');
  auto db = p.db();
  const QList<QVariantMap> rows = db->rows(R"(SELECT "ApplyReversal", "ChallengeClaim" FROM "APADJS")");
  ASSERT_EQ(rows.size(), 2);
  for (const QVariantMap& r : rows) {
    EXPECT_FALSE(r["ApplyReversal"].isNull());
    EXPECT_EQ(r["ApplyReversal"].toInt(), 0);
    EXPECT_EQ(r["ChallengeClaim"].toInt(), 0);
  }
}

TEST(MappingTables, APayerIsNamedOnceAndFoundWithEmptyIdentifiersIncluded) {
  Practice p;
  p.view.FormCreate();
  auto db = p.db();
  EXPECT_TRUE(MappingTables::addPayerID(*db, "AET00", "60054", QString(), "1234567890", QString()));
  EXPECT_FALSE(MappingTables::addPayerID(*db, "BCB00", "60054", "", "1234567890", ""));
  EXPECT_EQ(MappingTables::carrierOfPayer(*db, "60054", QString(), "1234567890", ""), "AET00");
  EXPECT_EQ(MappingTables::carrierOfPayer(*db, "60054", "X", "1234567890", ""), "");
  EXPECT_TRUE(MappingTables::addInsuranceCode(*db, "AET00"));
  EXPECT_FALSE(MappingTables::addInsuranceCode(*db, "AET00"));
  const QVariantMap row = db->rows(R"(SELECT * FROM "InsuranceCodes")").first();
  EXPECT_EQ(row["WhenAdjustmentCausesCredit"].toString(), "Do Not Apply");
  EXPECT_EQ(row["ApplyReversals"].toInt(), 0);
}
