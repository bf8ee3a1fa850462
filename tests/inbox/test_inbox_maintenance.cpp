// The report inbox's housekeeping commands on a fixed clock: archiving and
// purging by age, recovery of unindexed files, the fixes, the Date column's
// type, the marks and the two X12 views of the viewer.
#include <gtest/gtest.h>

#include <QAction>

#include "inbox/ReportIndex.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/FileFiling.h"
#include "tests/inbox/InboxWindowSupport.h"

using namespace InboxWindowTest;
using TestDialogs::script;

namespace {

QString ok(const QString& text) { return "MESSAGE [OK] " + text + " => OK"; }

// Today is fixed; ages count back from it.
QString daysAgo(int days) {
  qputenv("SABLECREST_NOW", "2024-07-01T09:00:00");
  return Clock::today().addDays(-days).toString(Qt::ISODate);
}

void addRow(ReportIndex& index, const QString& name, const QString& ext, int type, const QString& date,
            const QByteArray& text = "report\n") {
  ReportRow row;
  row.FileName = name;
  row.EXT = ext;
  row.Type = type;
  row.Date = date;
  row.Amount = "0";
  index.qryAddFile(row);
  if (!text.isNull()) writeFile(reports() + name, text);
}

QStringList names(const QList<ReportRow>& rows) {
  QStringList out;
  for (const ReportRow& r : rows) out << r.FileName;
  out.sort();
  return out;
}

QList<ReportRow> archiveRows() {
  ReportIndex archive;
  archive.setFolder(reports() + "Archive/");
  return archive.tableExists() ? archive.qryReportsx() : QList<ReportRow>{};
}

}  // namespace

TEST(InboxMaintenance, ArchivingTakesRowsOlderThan180DaysAndThePurgesTheDayItselfToo) {
  Inbox box("NAVICURE", false);
  ReportIndex& index = box.index();
  addRow(index, "D179.837", "837", 5, daysAgo(179));
  addRow(index, "D180.837", "837", 5, daysAgo(180));
  addRow(index, "T180.837", "837", 5, daysAgo(180) + " 23:59:59");  // the column may hold timestamps
  addRow(index, "D181.837", "837", 5, daysAgo(181));
  addRow(index, "D181.IBR", "IBR", 10, daysAgo(181));
  box.open();

  script({"Yes"});
  box.w().ArchiveReports1Click();
  EXPECT_EQ(names(box.rows()), QStringList({"D179.837", "D180.837", "T180.837"}));
  EXPECT_EQ(names(archiveRows()), QStringList({"D181.837", "D181.IBR"}));
  EXPECT_EQ(readFile(reports() + "Archive/D181.IBR"), "report\n");
  EXPECT_FALSE(QFileInfo::exists(reports() + "D181.IBR"));
  EXPECT_EQ(messages(), QStringList({"MESSAGE [Yes|No] Archive file(s)? => Yes"}));
  // The archived files' rows keep what they were.
  EXPECT_EQ(archiveRows().first().Date, daysAgo(181));

  box.w().Purge837files1Click();
  EXPECT_EQ(names(box.rows()), QStringList({"D179.837"}));
  EXPECT_FALSE(QFileInfo::exists(reports() + "D180.837"));
  EXPECT_FALSE(QFileInfo::exists(reports() + "T180.837"));
  EXPECT_TRUE(QFileInfo::exists(reports() + "D179.837"));

  // "No" archives nothing.
  addRow(index, "D200.RSP", "RSP", 10, daysAgo(200));
  box.w().RefreshGrid();
  script({"No"});
  box.w().ArchiveReports1Click();
  EXPECT_NE(findRow(box.rows(), "D200.RSP"), nullptr);
  // Off, as in the archive view, it does nothing at all.
  box.w().ArchiveReports1->setEnabled(false);
  script({"Yes"});
  box.w().ArchiveReports1Click();
  EXPECT_NE(findRow(box.rows(), "D200.RSP"), nullptr);
  EXPECT_EQ(messages().size(), 2);
}

TEST(InboxMaintenance, ANameArchivedBeforeReplacesTheFileAndKeepsTheOlderRow) {
  Inbox box("NAVICURE", false);
  ReportIndex& index = box.index();
  {
    ReportIndex archive;
    archive.setFolder(reports() + "Archive/");
    archive.create();
    ReportRow older;
    older.FileName = "DUP.IBR";
    older.EXT = "IBR";
    older.Type = 10;
    older.Date = "2020-01-01";
    archive.qryAddFileArchive(older);
  }
  writeFile(reports() + "Archive/DUP.IBR", "older copy\n");
  addRow(index, "DUP.IBR", "IBR", 10, daysAgo(200), "newer copy\n");
  // A file lies in the archive folder under a name its index does not hold:
  // it is not overwritten, and the report stays live.
  writeFile(reports() + "Archive/STRAY.RSP", "stray\n");
  addRow(index, "STRAY.RSP", "RSP", 10, daysAgo(200), "live\n");
  // A row whose file is missing stays where it is.
  addRow(index, "GONE.RSP", "RSP", 10, daysAgo(200), QByteArray());
  box.open();

  script({"Yes"});
  box.w().ArchiveReports1Click();
  EXPECT_EQ(readFile(reports() + "Archive/DUP.IBR"), "newer copy\n");
  const QList<ReportRow> archived = archiveRows();
  ASSERT_EQ(names(archived), QStringList({"DUP.IBR"}));
  EXPECT_EQ(archived.first().Date, "2020-01-01");
  EXPECT_EQ(names(box.rows()), QStringList({"GONE.RSP", "STRAY.RSP"}));
  EXPECT_FALSE(QFileInfo::exists(reports() + "DUP.IBR"));
  EXPECT_EQ(readFile(reports() + "STRAY.RSP"), "live\n");
  EXPECT_EQ(readFile(reports() + "Archive/STRAY.RSP"), "stray\n");
  EXPECT_EQ(messages(), QStringList({"MESSAGE [Yes|No] Archive file(s)? => Yes"}));
}

TEST(InboxMaintenance, Purging997sLeavesTheReportsOfType10) {
  Inbox box("NAVICURE", false);
  ReportIndex& index = box.index();
  addRow(index, "OLD8.997", "997", 8, daysAgo(200));
  addRow(index, "OLD10.997", "997", 10, daysAgo(200));
  addRow(index, "NEW8.997", "997", 8, daysAgo(10));
  box.open();
  box.w().Purge997files1Click();
  EXPECT_EQ(names(box.rows()), QStringList({"NEW8.997", "OLD10.997"}));
  EXPECT_FALSE(QFileInfo::exists(reports() + "OLD8.997"));
  EXPECT_TRUE(QFileInfo::exists(reports() + "OLD10.997"));
}

TEST(InboxMaintenance, RecoveryIndexesWhatTheFolderHoldsAndSkipsTheIndexOwnFiles) {
  Inbox box("NAVICURE", false);
  ReportIndex& index = box.index();
  addRow(index, "KNOWN.IBR", "IBR", 10, "2024-01-02");
  for (const char* name : {"A.997", "b.ack", "C.999", "D.837", "E.RPT", "NOEXT", "SETTINGS.INI", "OLD.ADT",
                           "CACHE.IDENTCACHE.X", "PACK.ZIP"})
    writeFile(reports() + name, "content\n");
  setModified(reports() + "A.997", receivedAt());
  const QString database = QFileInfo(Database::folderDatabaseFile(reports())).fileName();
  writeFile(reports() + database + "-wal", "");  // what SQLite may keep beside it
  box.open();
  ASSERT_TRUE(QFileInfo::exists(reports() + database));

  box.w().RecoverFilesRemovedfromIndex1Click();
  EXPECT_EQ(messages(), QStringList({ok("Done.")}));
  const QList<ReportRow> rows = box.rows();
  EXPECT_EQ(names(rows), QStringList({"A.997", "B.ACK", "C.999", "D.837", "E.RPT", "KNOWN.IBR", "NOEXT"}));
  struct Expect {
    const char* name;
    const char* ext;
    int type;
  };
  for (const Expect& e : {Expect{"A.997", "997", 8}, {"B.ACK", "ACK", 8}, {"C.999", "999", 8}, {"D.837", "837", 5},
                          {"E.RPT", "RPT", 10}, {"NOEXT", "", 10}}) {
    SCOPED_TRACE(e.name);
    const ReportRow* r = findRow(rows, e.name);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->EXT, e.ext);
    EXPECT_EQ(r->Type, e.type);
    EXPECT_TRUE(r->Printed && r->Processed && r->Applied);
  }
  EXPECT_EQ(findRow(rows, "A.997")->Date, "2024-01-15");
  EXPECT_FALSE(findRow(rows, "KNOWN.IBR")->Printed);  // a known row stays as it was
  // The recovered lower-case file is found under its indexed name.
  ASSERT_TRUE(box.focus("B.ACK"));
  EXPECT_EQ(box.viewer(), "content");
}

TEST(InboxMaintenance, FixBrokenLinksDropsOnlyRowsWithoutFiles) {
  Inbox box("NAVICURE");  // every fixture row has its file
  box.open();
  const QList<ReportRow> before = box.rows();
  box.w().FixBrokenlinks1Click();
  EXPECT_EQ(names(box.rows()), names(before));

  ReportIndex& index = box.index();
  addRow(index, "MISSING.RSP", "RSP", 10, "2024-02-01", QByteArray());
  addRow(index, "lower.rsp", "RSP", 10, "2024-02-01", QByteArray());  // stored in lower case: never matched
  QFile::remove(reports() + "BATCH01.EBR");
  box.w().FixBrokenlinks1Click();
  QStringList expected = names(before);
  expected.removeOne("BATCH01.EBR");
  expected << "lower.rsp";
  expected.sort();
  EXPECT_EQ(names(box.rows()), expected);
  EXPECT_TRUE(box.w().chkDisplayReport->isChecked());
}

TEST(InboxMaintenance, FixFileExtensionsReadsTheMiddlePartAndNormalisesAn835) {
  Inbox box("NAVICURE", false);
  ReportIndex& index = box.index();
  addRow(index, "REMIT.835.1234", "", 10, "2024-02-01",
         "ISA*00*          *00*          *ZZ*A              *ZZ*B              *240101*1200*^*00501*000000001*0*P*:~\r\n"
         "GS*HP*A*B*20240101*1200*1*X*005010X221A1~ST*835*0001~SE*2*0001~\r\nGE*1*1~IEA*1*000000001~");
  addRow(index, "NOTES.TXT.12", "", 10, "2024-02-01", "notes\r\nmore\r\n");
  addRow(index, "PLAIN", "", 10, "2024-02-01");
  box.open();
  box.w().FixFileExtensions1Click();
  const QList<ReportRow> rows = box.rows();
  EXPECT_EQ(findRow(rows, "REMIT.835.1234")->EXT, "835");
  EXPECT_EQ(findRow(rows, "REMIT.835.1234")->Type, 5);
  EXPECT_EQ(findRow(rows, "NOTES.TXT.12")->EXT, "TXT");
  EXPECT_EQ(findRow(rows, "NOTES.TXT.12")->Type, 10);
  EXPECT_EQ(findRow(rows, "PLAIN")->EXT, "");
  const QStringList lines = FileFiling::SplitLines(QString::fromLatin1(readFile(reports() + "REMIT.835.1234")));
  ASSERT_EQ(lines.size(), 6) << lines.join('|').toStdString();
  EXPECT_EQ(lines[2], "ST*835*0001~");
  EXPECT_EQ(readFile(reports() + "NOTES.TXT.12"), "notes\r\nmore\r\n");
}

TEST(InboxMaintenance, DeleteXml997DropsTheOldRenderingsAndFilesTransmitted997sAsReports) {
  Inbox box("NAVICURE", false);
  ReportIndex& index = box.index();
  addRow(index, "ACK.XML", "XML", 8, "2024-02-01", "<xml/>\n");
  addRow(index, "CHECK.XML", "XML", 9, "2024-02-01", "<xml/>\n");
  addRow(index, "SENT.997", "997", 5, "2024-02-01");
  box.open();
  box.w().DeleteXML9971Click();
  const QList<ReportRow> rows = box.rows();
  EXPECT_EQ(names(rows), QStringList({"CHECK.XML", "SENT.997"}));
  EXPECT_FALSE(QFileInfo::exists(reports() + "ACK.XML"));
  EXPECT_EQ(findRow(rows, "SENT.997")->Type, 10);
  EXPECT_EQ(box.w().tblReportsFilter->filterCaption(), "All Reports");
}

TEST(InboxMaintenance, TheDateColumnTurnsIntoATimestampFromTheFilesAndBack) {
  Inbox box("NAVICURE", false);
  ReportIndex& index = box.index();
  addRow(index, "A.RSP", "RSP", 10, "2024-02-01");
  addRow(index, "NOFILE.RSP", "RSP", 10, "2024-02-03", QByteArray());
  setModified(reports() + "A.RSP", receivedAt());
  box.open();

  box.w().ConvertDateToTimeStamp1Click();
  EXPECT_TRUE(box.w().connPostTransmit.dateIsTimestamp());
  QList<ReportRow> rows = box.rows();
  EXPECT_EQ(findRow(rows, "A.RSP")->Date, "2024-01-15 10:30:00");
  EXPECT_EQ(findRow(rows, "NOFILE.RSP")->Date, "2024-02-03 00:00:00");
  EXPECT_EQ(box.w().tblReportsFilter->filterCaption(), "All Reports");
  // The indexes came along; a second row of a name is still refused.
  ReportRow twin = *findRow(rows, "A.RSP");
  EXPECT_THROW(box.index().qryAddFile(twin), DbError);
  // New rows are written with their time.
  writeFile(work() + "NEW.RSP", "new\n");
  setModified(work() + "NEW.RSP", receivedAt());
  box.w().AddFile(work() + "NEW.RSP", false);
  EXPECT_EQ(findRow(box.rows(), "NEW.RSP")->Date, "2024-01-15 10:30:00");

  box.w().ConvertTimeStamptoDate1Click();
  EXPECT_FALSE(box.w().connPostTransmit.dateIsTimestamp());
  rows = box.rows();
  EXPECT_EQ(findRow(rows, "A.RSP")->Date, "2024-01-15");
  EXPECT_EQ(findRow(rows, "NEW.RSP")->Date, "2024-01-15");
  EXPECT_EQ(box.index().db().columns("ediFiles"),
            QStringList({"FileName", "EXT", "Type", "Date", "Printed", "Processed", "PAYERNAME", "CHECK", "AMOUNT",
                         "APPLIED", "Tracked", "TrackFailed"}));
  EXPECT_TRUE(messages().isEmpty()) << messages().join('\n').toStdString();
}

TEST(InboxMaintenance, TheMarksAskFirstAndTheListMarkTakesOnlyTheShownRows) {
  Inbox box("NAVICURE");
  box.open();
  script({"No", "Yes"});
  box.w().MarkAllPrinted1Click();
  for (const ReportRow& r : box.rows()) EXPECT_FALSE(r.Printed) << r.FileName.toStdString();
  box.w().MarkAllPrinted1Click();
  for (const ReportRow& r : box.rows()) EXPECT_TRUE(r.Printed) << r.FileName.toStdString();

  script({"Yes"});
  box.w().MarkAllProcessed1Click();
  for (const ReportRow& r : box.rows()) EXPECT_TRUE(r.Processed) << r.FileName.toStdString();

  box.w().ShowOnlyIBREBRDPRReports1Click();
  script({"Yes"});
  box.w().MarklistasnotProcessed1Click();
  for (const ReportRow& r : box.rows())
    EXPECT_EQ(r.Processed, !QStringList({"IBR", "EBR", "DPR"}).contains(r.EXT)) << r.FileName.toStdString();
  EXPECT_EQ(messages(), QStringList({"MESSAGE [Yes|No] Do you want to mark all reports printed? => No",
                                     "MESSAGE [Yes|No] Do you want to mark all reports printed? => Yes",
                                     "MESSAGE [Yes|No] Do you want to mark all reports processed? => Yes",
                                     "MESSAGE [Yes|No] Do you want to mark report list as NOT processed? => Yes"}));
}

TEST(InboxMaintenance, SegmentPositionsNumberEachSetAndLeaveTheEnvelopeUnmarked) {
  Inbox box("NAVICURE", false);
  addRow(box.index(), "TWO.837", "837", 5, "2024-02-01",
         "ISA*00*X~\nGS*FA*1~\nST*997*0001~\nAK1*HC*1~\nSE*3*0001~\nST*997*0002~\nAK1*HC*2~\nAK9*A~\nSE*4*0002~\n"
         "GE*2*1~\nIEA*1*1~\n");
  box.open();
  box.w().AllFiles1Click();
  ASSERT_TRUE(box.focus("TWO.837"));
  box.w().AddSegmentPositions1Click();
  EXPECT_EQ(box.w().ViewerLines(),
            QStringList({"ISA*00*X~", "GS*FA*1~", "ST*997*0001~  1-1", "AK1*HC*1~  1-2", "SE*3*0001~  1-3",
                         "ST*997*0002~  2-1", "AK1*HC*2~  2-2", "AK9*A~  2-3", "SE*4*0002~  2-4", "GE*2*1~",
                         "IEA*1*1~"}));
  // Only the viewer changed.
  EXPECT_TRUE(readFile(reports() + "TWO.837").startsWith("ISA*00*X~\nGS"));
}

TEST(InboxMaintenance, StripCrlfAndNormaliseRewriteOnlyX12Files) {
  Inbox box("NAVICURE");
  box.open();
  box.w().AllFiles1Click();
  const QByteArray pdf = readFile(reports() + "STATEMENT.PDF");
  ASSERT_TRUE(box.focus("STATEMENT.PDF"));
  script({"Yes"});
  box.w().StripCRLF1Click();
  EXPECT_EQ(readFile(reports() + "STATEMENT.PDF"), pdf);
  box.w().NormalizeANSIFile1Click();
  EXPECT_EQ(readFile(reports() + "STATEMENT.PDF"), pdf);

  ASSERT_TRUE(box.focus("000000123.837"));
  script({"No", "Yes"});
  box.w().StripCRLF1Click();
  EXPECT_EQ(readFile(reports() + "000000123.837"), "ISA*00*CLAIM FILE~\nGS*HC~\n");
  box.w().StripCRLF1Click();
  EXPECT_EQ(readFile(reports() + "000000123.837"), "ISA*00*CLAIM FILE~GS*HC~");
  EXPECT_EQ(box.viewer(), "ISA*00*CLAIM FILE~GS*HC~");
  EXPECT_EQ(messages().size(), 3);  // the three questions
}

TEST(InboxMaintenance, PackAndIndexSaysDoneAndClosesOrReportsAnotherUsersLock) {
  Inbox box("NAVICURE");
  box.open();
  ReportIndex other;
  other.setFolder(reports());
  other.db().begin();  // another desktop in the middle of a write
  box.w().PackandIndex1Click();
  other.db().rollback();
  QStringList shown = messages();
  ASSERT_EQ(shown.size(), 1);
  EXPECT_TRUE(shown[0].contains("locked by another user")) << shown[0].toStdString();
  EXPECT_EQ(box.rows().size(), 10);
  for (const Indexed& f : kFixtureIndex) EXPECT_TRUE(QFileInfo::exists(reports() + f.name)) << f.name;

  box.open();
  box.w().PackandIndex1Click();
  EXPECT_EQ(messages().mid(1), QStringList({ok("Done.")}));
  EXPECT_EQ(box.rows().size(), 10);
}
