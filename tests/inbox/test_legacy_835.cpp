// "Convert Legacy 835s": the 835 rows and XML renderings that older versions
// kept in the report index move to the 835 index.
#include <gtest/gtest.h>

#include <QAction>

#include "platform/Clock.h"
#include "platform/Database.h"
#include "remittance/EobIndex.h"
#include "remittance/Tfrm835View.h"
#include "shell/X12FileHelpers.h"
#include "tests/inbox/InboxWindowSupport.h"

using namespace InboxWindowTest;

namespace {

QString ok(const QString& text) { return "MESSAGE [OK] " + text + " => OK"; }

QString daysAgo(int days) {
  qputenv("SABLECREST_NOW", "2024-07-01T09:00:00");
  return Clock::today().addDays(-days).toString(Qt::ISODate);
}

QString eobs() { return reports() + "835/"; }

// A legacy row and its file: an 835 as older versions filed it (one segment
// a line; two checks, ISA13 000000201, ST02 0001 paid 1234.56 on 2024-01-16
// and ST02 0002 paid 0 on a day that is no date), or any text.
void addLegacy(ReportIndex& index, const QString& name, int type, const QString& date, const QByteArray& xml = {},
               bool printed = false, bool processed = false, bool applied = false) {
  ReportRow row;
  row.FileName = name;
  row.EXT = type == 5 ? "835" : "XML";
  row.Type = type;
  row.Date = date;
  row.Printed = printed;
  row.Processed = processed;
  row.Applied = applied;
  row.Amount = "0";
  index.qryAddFile(row);
  if (type == 5) {
    place("REMIT0001.835", reports(), name);
    NormalizeX12FileShort(reports() + name);
  } else if (!xml.isNull()) {
    writeFile(reports() + name, xml);
  }
}

QByteArray rendering(const char* isa13, const char* st02, const char* bpr02, const char* bpr16) {
  return QString("<?xml version=\"1.0\"?><ERA><ISA><ISA13>%1</ISA13></ISA><ST><ST02>%2</ST02></ST>"
                 "<BPR><BPR02>%3</BPR02><BPR16>%4</BPR16></BPR><ST><ST02>9999</ST02></ST></ERA>")
      .arg(isa13, st02, bpr02, bpr16)
      .toLatin1();
}

QList<QVariantMap> checks() {
  std::unique_ptr<Database> db = Database::openFolder(eobs());
  return db->rows(R"(SELECT "FileName", "TransactionSetControl", "PaymentDate", "Printed", "Recorded", "Applied",
    "Archived" FROM "EOBS" ORDER BY "FileName", "TransactionSetControl")");
}

QStringList marks(const QList<QVariantMap>& rows) {
  QStringList out;
  for (const QVariantMap& r : rows)
    out << QString("%1 %2 %3 P%4 R%5 A%6 Z%7")
               .arg(r["FileName"].toString(), r["TransactionSetControl"].toString(), r["PaymentDate"].toString())
               .arg(r["Printed"].toInt())
               .arg(r["Recorded"].toInt())
               .arg(r["Applied"].toInt())
               .arg(r["Archived"].toInt());
  return out;
}

QStringList names(const QList<ReportRow>& rows) {
  QStringList out;
  for (const ReportRow& r : rows) out << r.FileName;
  out.sort();
  return out;
}

}  // namespace

TEST(LegacyRemittances, WithoutLegacyRowsOnlyTheIndexesOfThe835IndexAreMadeAgain) {
  Inbox box("NAVICURE");
  {
    std::unique_ptr<Database> db = Database::openFolder(eobs());
    EobIndex::ensureTable(*db);
    db->exec(R"(DROP INDEX "IDXDATE")");
  }
  box.open();
  box.w().All835s1->trigger();
  EXPECT_EQ(messages(), QStringList({ok("Conversion Complete.")}));
  std::unique_ptr<Database> db = Database::openFolder(eobs());
  EXPECT_EQ(db->scalar(R"(SELECT COUNT(*) FROM "sqlite_master" WHERE "type" = 'index' AND "tbl_name" = 'EOBS')").toInt(), 9);
  EXPECT_EQ(box.rows().size(), 10);
  EXPECT_EQ(box.w().tblReportsFilter->filterCaption(), "All Reports");
}

TEST(LegacyRemittances, TheDaysLimitTheRowsAndTheRenderingsCarryTheirMarksOntoTheirChecks) {
  Inbox box("NAVICURE", false);
  ReportIndex& index = box.index();
  addLegacy(index, "LEG30.835", 5, daysAgo(30));
  addLegacy(index, "LEG31.835", 5, daysAgo(31) + " 23:00:00");
  addLegacy(index, "LEG30.XML", 9, daysAgo(30), rendering("000000201", "0001", "1234.56", "20240116"), true, true, true);
  // A day that is no date stands for today, as the 835 index read it.
  addLegacy(index, "TODAY.XML", 9, daysAgo(1), rendering("000000201", "0002", "0", "2024023X"), true, false, false);
  addLegacy(index, "NOTPAIDTODAY.XML", 9, daysAgo(1), rendering("000000201", "0001", "1234.56", "bad"), true, true, true);
  addLegacy(index, "UNKNOWN.XML", 9, daysAgo(2), rendering("000000999", "0001", "1234.56", "20240116"), true, true, true);
  addLegacy(index, "OLD.XML", 9, daysAgo(40), rendering("000000201", "0001", "1234.56", "20240116"), false, false, false);
  box.open();

  box.w().Last30Days1->trigger();
  EXPECT_EQ(messages(), QStringList({ok("Conversion Complete.")}));
  EXPECT_EQ(names(box.rows()), QStringList({"LEG31.835", "NOTPAIDTODAY.XML", "OLD.XML", "UNKNOWN.XML"}));
  EXPECT_FALSE(QFileInfo::exists(reports() + "LEG30.835"));
  EXPECT_TRUE(QFileInfo::exists(eobs() + "LEG30.835"));
  EXPECT_FALSE(QFileInfo::exists(reports() + "LEG30.XML"));
  EXPECT_FALSE(QFileInfo::exists(reports() + "TODAY.XML"));
  EXPECT_TRUE(QFileInfo::exists(reports() + "UNKNOWN.XML"));
  EXPECT_TRUE(QFileInfo::exists(reports() + "LEG31.835"));
  EXPECT_EQ(marks(checks()), QStringList({"LEG30.835 0001 2024-01-16 P1 R1 A1 Z1", "LEG30.835 0002 2024-07-01 P1 R0 A0 Z0"}));
  EXPECT_TRUE(box.w().chkDisplayReport->isChecked());

  // The rest with "All 835s"; the older rendering's marks now land on the
  // checks of both files.
  box.w().All835s1->trigger();
  EXPECT_EQ(names(box.rows()), QStringList({"NOTPAIDTODAY.XML", "UNKNOWN.XML"}));
  EXPECT_EQ(marks(checks()), QStringList({"LEG30.835 0001 2024-01-16 P0 R0 A0 Z0", "LEG30.835 0002 2024-07-01 P1 R0 A0 Z0",
                                          "LEG31.835 0001 2024-01-16 P0 R0 A0 Z0", "LEG31.835 0002 2024-07-01 P0 R0 A0 Z0"}));
}

TEST(LegacyRemittances, ChecksIndexedBeforeCountAsConvertedAndAnUnreadableFileStopsTheRun) {
  Inbox box("NAVICURE", false);
  ReportIndex& index = box.index();
  // A run that stopped after the 835 index took the file but before its row went.
  const QString elsewhere = TestEnv::makeDir("elsewhere");
  place("REMIT0001.835", elsewhere, "AGAIN.835");
  NormalizeX12FileShort(elsewhere + "/AGAIN.835");
  win().frm835View->AddFile(elsewhere + "/AGAIN.835", eobs(), '*', ':', '~');
  addLegacy(index, "AGAIN.835", 5, "2024-01-01");
  addLegacy(index, "FRESH.835", 5, "2024-01-02");
  ReportRow lost;
  lost.FileName = "LOST.835";
  lost.EXT = "835";
  lost.Type = 5;
  lost.Date = "2024-01-03";
  index.qryAddFile(lost);
  addLegacy(index, "LATER.835", 5, "2024-01-04");
  box.open();

  box.w().All835s1->trigger();
  const QStringList shown = messages();
  ASSERT_EQ(shown.size(), 2);
  EXPECT_TRUE(shown[0].contains("These checks were indexed before and were not added again")) << shown[0].toStdString();
  EXPECT_EQ(shown[1], ok("The file LOST.835 could not be found."));
  EXPECT_EQ(names(box.rows()), QStringList({"LATER.835", "LOST.835"}));
  EXPECT_EQ(checks().size(), 4);  // AGAIN's two checks once, FRESH's two
  EXPECT_FALSE(QFileInfo::exists(reports() + "AGAIN.835"));
  EXPECT_TRUE(QFileInfo::exists(reports() + "LATER.835"));
}
