// A check applied from the 835 viewer, through the auto-post window that app/
// hands the viewer: reviewed, posted, reported and marked applied once.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>

#include "remittance/Tfrm835View.h"
#include "tests/autopost/AutopostTestSupport.h"
#include "tests/support/TestFiles.h"

using namespace AutopostTestSupport;

TEST(ApplyFromTheViewer, TheAppliedCheckIsPostedReportedAndMarkedAppliedOnce) {
  SampleCheck s;
  qputenv("SABLECREST_NOW", "2025-02-03T10:00:00");
  qputenv("SABLECREST_WAIT_MS", "20");
  ReceiverSettings& rs = receiverSettings();
  rs.PartnerCode = "NAVICURE";
  rs.SubmitterID = "RFM20417";
  s.setup().cbDefDate->setChecked(true);  // post on the check's own date
  const QString index = rs.EDIReportsDirectory + "835/";
  s.view().AddFile(s.write(header() + paidAndDeniedClaims()), index, '*', ':', '~');
  Database::openFolder(index)->exec(R"(UPDATE "EOBS" SET "MedisoftInsuranceCode" = 'MCR01')");
  ASSERT_TRUE(s.view().OpenViewer(index, QString()));

  TestDialogs::script({"Post"});  // the auto-post window's command
  s.view().tbApplyClick();
  const QString log = TestDialogs::dialogLog();
  std::unique_ptr<Database> eobs = Database::openFolder(index);
  EXPECT_EQ(eobs->scalar(R"(SELECT "Applied" FROM "EOBS")").toInt(), 1) << log.toStdString();
  const QList<QVariantMap> deposits = s.db().rows(R"(SELECT * FROM "MWDEP")");
  ASSERT_EQ(deposits.size(), 1) << log.toStdString();
  EXPECT_EQ(deposits[0]["Deposit Date"].toString(), "2025-01-31");
  const QString report = QDir(qEnvironmentVariable("SABLECREST_PRINT_DIR")).filePath("Autopost Detail Report-1.pdf");
  EXPECT_TRUE(log.contains("LOG PRINT " + report)) << log.toStdString();
  const QStringList text = TestFiles::squeezedLines(TestFiles::pdfText(report));
  EXPECT_TRUE(text.contains("Total Payments Applied: 90.00")) << text.join('\n').toStdString();
  EXPECT_FALSE(s.check().isOpen()) << "the viewer closes the check after the window";
  EXPECT_EQ(eobs->scalar(R"(SELECT COUNT(*) FROM "RecordLocks")").toInt(), 0);

  // Applied again: the window opens without the review and posting is off,
  // so nothing is posted twice.
  TestDialogs::script({"Post", "Exit"});
  s.view().tbApplyClick();
  EXPECT_EQ(s.db().rows(R"(SELECT * FROM "MWDEP")").size(), 1);
  EXPECT_EQ(eobs->scalar(R"(SELECT "Applied" FROM "EOBS")").toInt(), 1);
  qunsetenv("SABLECREST_NOW");
  qunsetenv("SABLECREST_WAIT_MS");
}
