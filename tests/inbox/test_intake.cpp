#include <gtest/gtest.h>

#include <QSqlQuery>

#include "platform/Database.h"
#include "platform/FileFiling.h"
#include "remittance/EobIndex.h"
#include "tests/inbox/InboxTestSupport.h"

using namespace InboxTest;

namespace {

struct Expected {
  const char* filed;  // name in the reports folder
  const char* ext;
  int type;
  bool processedAvailability;
};

// One file of each kind, as the intake files it for AVAILITY.
const Expected kIndexed[] = {
    {"000000123.837", "837", 5, true},    {"ACK0001.997", "997", 10, false},   {"ACK0002.999", "999", 10, false},
    {"INTERCHANGE.TA1", "TA1", 5, true},  {"STATUS.277", "277", 5, true},      {"CLAIMACK.277", "277CA", 10, false},
    {"ERROR.RPT.ERR", "ERR", 10, false},  {"RESPONSE", "", 10, false},         {"EPS20240115", "EPS", 10, false},
};

const char* const kWorkingFolderFixtures[] = {
    "000000123.837", "ACK0001.997",   "ACK0002.999", "INTERCHANGE.TA1", "STATUS.277",  "CLAIMACK.277",   "ELIG0001.270",
    "ELIG0001.271",  "REMIT0001.835", "REPORTS.ZIP", "REPORT0001.PGP",  "error.rpt",   "response",       "EPS20240115"};

QList<QVariantMap> eobRows(const QString& folder) {
  auto db = Database::openFolder(folder);
  return db->rows(R"(SELECT * FROM "EOBS" ORDER BY "ID")");
}

}  // namespace

TEST(Intake, WorkingFolderOfEveryKindEndsWhereItBelongs) {
  Receiver receiver("AVAILITY");
  const QString eraExport = TestEnv::makeDir("eraexport");
  receiver.setEraExport(eraExport);
  for (const char* name : kWorkingFolderFixtures) place(name, work());

  receiver.inbox().ViewReports(reports(), eraExport);

  // What the index holds, and where each file lies.
  ReportIndex& index = receiver.index();
  const QList<ReportRow> rows = index.qryReportsx();
  EXPECT_EQ(rows.size(), int(std::size(kIndexed)));
  for (const Expected& e : kIndexed) {
    SCOPED_TRACE(e.filed);
    const ReportRow* row = findRow(rows, e.filed);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->EXT, e.ext);
    EXPECT_EQ(row->Type, e.type);
    EXPECT_EQ(row->Processed, e.processedAvailability);
    EXPECT_FALSE(row->Printed);
    EXPECT_FALSE(row->Applied);
    EXPECT_EQ(row->Amount, "0");
    EXPECT_EQ(row->Date, "2024-01-15");  // the file's own date, not the day of intake
    EXPECT_TRUE(QFileInfo::exists(reports() + e.filed));
    EXPECT_EQ(QFileInfo(reports() + e.filed).lastModified(), receivedAt());
  }

  // Left in the working folder: the archive, the encrypted file, and the 270
  // that came before "Other/" existed; the 271 created that folder.
  EXPECT_EQ(entries(work()), QStringList({"ELIG0001.270", "REPORT0001.PGP", "REPORTS.ZIP"}));
  EXPECT_EQ(entries(work() + "Other"), QStringList({"ELIG0001.271"}));

  // The 835: a copy in the export folder, the file in "835/", a row per set.
  EXPECT_EQ(entries(eraExport), QStringList({"REMIT0001.835"}));
  EXPECT_TRUE(QFileInfo::exists(reports() + "835/REMIT0001.835"));
  const QList<QVariantMap> checks = eobRows(reports() + "835/");
  ASSERT_EQ(checks.size(), 2);
  EXPECT_EQ(checks[0]["Check_EFT_Number"].toString(), "CHK10001");
  EXPECT_EQ(checks[0]["FileName"].toString(), "REMIT0001.835");

  // Files kept as reports are stored one segment a line.
  const QStringList claim = FileFiling::SplitLines(QString::fromLatin1(readFile(reports() + "000000123.837")));
  EXPECT_TRUE(claim[0].startsWith("ISA*00*"));
  EXPECT_EQ(claim[1], "GS*HC*SUBMITTER01*CLEARINGHOUSE*20240115*1200*123*X*005010X222A1~");

  // The inbox opened on the live index.
  EXPECT_TRUE(logLines().contains("LOG SHOW Post Transmit"));
  EXPECT_EQ(receiver.inbox().EraExportDir, eraExport);

  // The next opening finds "Other/" and puts the 270 aside too.
  receiver.inbox().ViewReports(reports(), eraExport);
  EXPECT_EQ(entries(work()), QStringList({"REPORT0001.PGP", "REPORTS.ZIP"}));
  EXPECT_EQ(entries(work() + "Other"), QStringList({"ELIG0001.270", "ELIG0001.271"}));
  EXPECT_EQ(receiver.index().qryReportsx().size(), int(std::size(kIndexed)));
}

TEST(Intake, ProcessedMarkByPartnerAndType) {
  struct Case {
    const char* partner;
    bool claimProcessed;   // Type 5
    bool reportProcessed;  // Type 10
  };
  const Case cases[] = {{"AVAILITY", true, false}, {"CAREVU", true, false}, {"ZIRMED", true, true}, {"CAPARIO", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.partner);
    Receiver receiver(c.partner);
    place("000000123.837", work());
    writeFile(work() + "BATCH01.IBR", "IBR REPORT\r\n");
    receiver.index();
    receiver.inbox().AddFile(work() + "000000123.837", false);
    receiver.inbox().AddFile(work() + "BATCH01.IBR", true);
    const QList<ReportRow> rows = receiver.index().qryReportsx();
    ASSERT_EQ(rows.size(), 2);
    const ReportRow* claim = findRow(rows, "000000123.837");
    const ReportRow* ibr = findRow(rows, "BATCH01.IBR");
    ASSERT_TRUE(claim && ibr);
    EXPECT_EQ(claim->Type, 5);
    EXPECT_EQ(claim->Processed, c.claimProcessed);
    EXPECT_EQ(ibr->Type, 10);
    EXPECT_EQ(ibr->Processed, c.reportProcessed);
    EXPECT_TRUE(ibr->Printed);  // the caller's flag
    QDir(reports()).removeRecursively();
    QDir(work()).removeRecursively();
  }
}

TEST(Intake, AnImportReplacesTwinsAndRowsOfAnotherLetterCase) {
  Receiver receiver;
  ReportIndex& index = receiver.index();
  // Left by an earlier version: a copy and a row of another letter case.
  writeFile(reports() + "batch1.rsp", "STRAY COPY\r\n");
  writeFile(reports() + "Batch2.Rsp", "OLD COPY\r\n");
  ReportRow old;
  old.FileName = "Batch2.Rsp";
  old.EXT = "RSP";
  old.Type = 10;
  old.Printed = true;
  index.qryAddFile(old);
  index.close();
  for (const char* name : {"BATCH1.RSP", "batch2.rsp", "BATCH3.RSP"}) writeFile(work() + name, QByteArray(name) + "\r\n");

  receiver.inbox().ImportNew(work(), reports());

  QStringList names;
  for (const ReportRow& r : index.qryReportsx()) names << r.FileName + (r.Printed ? "*" : "");
  names.sort();
  EXPECT_EQ(names, QStringList({"BATCH1.RSP", "BATCH2.RSP", "BATCH3.RSP"}));
  QStringList filed = entries(reports()).filter(".RSP", Qt::CaseInsensitive);
  EXPECT_EQ(filed, QStringList({"BATCH1.RSP", "BATCH2.RSP", "BATCH3.RSP"}));
  EXPECT_EQ(readFile(reports() + "BATCH2.RSP"), "batch2.rsp\r\n");
  EXPECT_TRUE(entries(work()).isEmpty());
}

TEST(Intake, SecondIntakeOfTheSameNameReplacesRowAndFile) {
  Receiver receiver;
  ReportIndex& index = receiver.index();
  writeFile(work() + "batch7.rsp", "FIRST REPORT\r\n");
  receiver.inbox().AddFile(work() + "batch7.rsp", false);
  index.updtPrinted(true, "BATCH7.RSP");
  index.updtProcessed(true, "BATCH7.RSP");
  ASSERT_TRUE(index.qrySingleReport("BATCH7.RSP").value(0).Printed);
  // A copy of another letter case already lies in the reports folder.
  writeFile(reports() + "Batch7.rsp", "STRAY COPY\r\n");

  writeFile(work() + "Batch7.RSP", "SECOND REPORT\r\n");
  receiver.inbox().AddFile(work() + "Batch7.RSP", false);

  const QList<ReportRow> rows = index.qryReportsx();
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0].FileName, "BATCH7.RSP");
  EXPECT_FALSE(rows[0].Printed);
  EXPECT_FALSE(rows[0].Processed);  // AVAILITY: a report starts unprocessed again
  EXPECT_EQ(readFile(reports() + "BATCH7.RSP"), "SECOND REPORT\r\n");
  EXPECT_FALSE(QFileInfo::exists(reports() + "Batch7.rsp"));
  EXPECT_TRUE(entries(work()).isEmpty());
  // A second call for the same path does nothing.
  receiver.inbox().AddFile(work() + "Batch7.RSP", false);
  EXPECT_EQ(index.qryReportsx().size(), 1);
}

namespace {
TfrmPostTransmit::IntakeStep g_failAt;
void failAt(TfrmPostTransmit::IntakeStep step, const QString&) {
  if (step == g_failAt) throw std::runtime_error("injected failure");
}
}  // namespace

TEST(Intake, FailureBetweenCopyAndRowReplacementKeepsEarlierRowAndFile) {
  for (const auto step : {TfrmPostTransmit::IntakeStep::CopyStaged, TfrmPostTransmit::IntakeStep::RowReplaced}) {
    SCOPED_TRACE(int(step));
    Receiver receiver;
    ReportIndex& index = receiver.index();
    writeFile(work() + "DAILY.RSP", "EARLIER\r\n");
    receiver.inbox().AddFile(work() + "DAILY.RSP", false);
    index.updtPrinted(true, "DAILY.RSP");

    writeFile(work() + "DAILY.RSP", "LATER\r\n");
    g_failAt = step;
    TfrmPostTransmit::intakeFaultHook = failAt;
    receiver.inbox().AddFile(work() + "DAILY.RSP", false);
    TfrmPostTransmit::intakeFaultHook = nullptr;

    const QList<ReportRow> rows = index.qryReportsx();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows[0].Printed);  // the earlier row
    EXPECT_EQ(readFile(reports() + "DAILY.RSP"), "EARLIER\r\n");
    EXPECT_EQ(readFile(work() + "DAILY.RSP"), "LATER\r\n");  // waits for the next import
    QStringList leftovers = entries(reports());
    leftovers.removeAll("DAILY.RSP");
    leftovers.removeAll("Sablecrest.db");
    leftovers.removeAll("Sablecrest.db-journal");
    EXPECT_TRUE(leftovers.isEmpty()) << leftovers.join(',').toStdString();

    // The next intake goes through.
    receiver.inbox().AddFile(work() + "DAILY.RSP", false);
    EXPECT_FALSE(index.qrySingleReport("DAILY.RSP").value(0).Printed);
    EXPECT_EQ(readFile(reports() + "DAILY.RSP"), "LATER\r\n");
    QDir(reports()).removeRecursively();
  }
}

TEST(Intake, AnOlderIndexWithoutTrackingColumnsTakesNothingUntilTheInboxUpgradesIt) {
  Receiver receiver;
  {
    // An index of an older version, in its first form, with one row.
    auto db = Database::openFolder(reports());
    db->exec(R"(DROP TABLE "ediFiles")");
    for (const QString& statement : ReportIndex::mkEDIFiles().split(';', Qt::SkipEmptyParts))
      if (!statement.trimmed().isEmpty()) db->exec(statement);
    db->exec(R"(INSERT INTO "ediFiles" ("FileName", "EXT", "Type", "Printed") VALUES ('OLD.RSP', 'RSP', 10, 1))");
  }
  writeFile(work() + "WAITING.RSP", "REPORT\r\n");
  receiver.inbox().AddFile(work() + "WAITING.RSP", false);
  EXPECT_TRUE(QFileInfo::exists(work() + "WAITING.RSP"));
  EXPECT_FALSE(QFileInfo::exists(reports() + "WAITING.RSP"));
  EXPECT_TRUE(messages().isEmpty());

  receiver.inbox().ViewReports(reports(), QString());
  EXPECT_FALSE(QFileInfo::exists(work() + "WAITING.RSP"));
  EXPECT_TRUE(QFileInfo::exists(reports() + "WAITING.RSP"));
  ASSERT_EQ(receiver.index().qrySingleReport("WAITING.RSP").size(), 1);
  auto db = Database::openFolder(reports());
  EXPECT_EQ(db->scalar(R"(SELECT "Tracked" FROM "ediFiles" WHERE "FileName" = 'OLD.RSP')").toInt(), 0);
  EXPECT_TRUE(db->scalar(R"(SELECT "Printed" FROM "ediFiles" WHERE "FileName" = 'OLD.RSP')").toBool());
}

TEST(Intake, SetupCreatesTheLiveIndexFirstAndTheArchiveAtTheNextStart) {
  Receiver receiver;
  // A new live index takes a hand-over before the inbox was ever opened.
  auto live = Database::openFolder(reports());
  EXPECT_TRUE(live->columns("ediFiles").contains("Tracked"));
  EXPECT_TRUE(live->columns("ediFiles").contains("TrackFailed"));
  place("ACK0001.997", work());
  receiver.inbox().AddFile(work() + "ACK0001.997", false);
  EXPECT_TRUE(QFileInfo::exists(reports() + "ACK0001.997"));

  auto archive = Database::openFolder(reports() + "Archive/");
  EXPECT_FALSE(archive->tableExists("ediFiles"));
  receiver.inbox().PrepareAfterSettings();
  EXPECT_TRUE(archive->tableExists("ediFiles"));
  EXPECT_FALSE(archive->columns("ediFiles").contains("Tracked"));
}

TEST(Intake, AHandOverBeforeTheIndexWasPreparedStillRecordsTheFile) {
  Receiver receiver;
  QDir(reports()).removeRecursively();
  QDir().mkpath(reports());
  receiver.inbox().connPostTransmit.setFolder(QString());
  place("000000123.837", work());
  receiver.inbox().AddFile(work() + "000000123.837", false);
  EXPECT_TRUE(QFileInfo::exists(reports() + "000000123.837"));
  EXPECT_EQ(receiver.index().qrySingleReport("000000123.837").size(), 1);
}

TEST(Intake, ViewReportsRefusesWithoutSubmitterId) {
  Receiver receiver;
  receiverSettings().SubmitterID.clear();
  writeFile(work() + "WAITING.RSP", "REPORT\r\n");
  receiver.inbox().ViewReports(reports(), QString());
  EXPECT_EQ(messages(), QStringList({"MESSAGE [OK] Submitter ID was not properly identified. => OK"}));
  EXPECT_TRUE(QFileInfo::exists(work() + "WAITING.RSP"));
  EXPECT_FALSE(logLines().contains("LOG SHOW Post Transmit"));
}

TEST(Intake, AcknowledgementsAfterATa1AreFoundOnTheFourthLine) {
  Receiver receiver("CAPARIO");
  receiver.index();
  // The 999 fixture has its ST on line 4; the same shape with other kinds
  // keeps the file's extension.
  const QByteArray ack = readFile(fixture("ACK0002.999"));
  struct Case {
    const char* name;
    const char* kind;
    const char* ext;
  };
  const Case cases[] = {{"A1.TXT", "999", "999"}, {"A2.TXT", "997", "997"}, {"A3.TXT", "271", "271"},
                        {"A4.TXT", "837", "TXT"}, {"A5.TXT", "277", "TXT"}, {"A6.TXT", "835", "TXT"}};
  for (const Case& c : cases) {
    QByteArray text = ack;
    text.replace("ST*999", QByteArray("ST*") + c.kind);
    writeFile(work() + c.name, text);
    receiver.inbox().AddFile(work() + c.name, false);
  }
  const QList<ReportRow> rows = receiver.index().qryReportsx();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (QString(c.ext) == "271") {
      EXPECT_EQ(findRow(rows, c.name), nullptr);
      EXPECT_TRUE(QFileInfo::exists(work() + "Other/" + c.name));
      continue;
    }
    const ReportRow* row = findRow(rows, c.name);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->EXT, c.ext);
  }
}

TEST(Intake, ErrorFilesGetTheErrSuffixOnceAndKeepTheirTime) {
  Receiver receiver;
  receiver.index();
  place("ACK0001.997", work(), "Error.997");
  writeFile(work() + "ERROR.TXT.ERR", "LEFT BEHIND BY AN EARLIER IMPORT\r\n");
  receiver.inbox().AddFile(work() + "Error.997", false);
  receiver.inbox().AddFile(work() + "ERROR.TXT.ERR", false);

  const QList<ReportRow> rows = receiver.index().qryReportsx();
  ASSERT_EQ(rows.size(), 2);
  const ReportRow* ack = findRow(rows, "ERROR.997.ERR");
  ASSERT_NE(ack, nullptr);
  EXPECT_EQ(ack->EXT, "ERR");
  EXPECT_EQ(ack->Type, 10);
  EXPECT_EQ(ack->Date, "2024-01-15");
  EXPECT_EQ(QFileInfo(reports() + "ERROR.997.ERR").lastModified(), receivedAt());
  ASSERT_NE(findRow(rows, "ERROR.TXT.ERR"), nullptr);
  EXPECT_TRUE(entries(work()).isEmpty());
}

TEST(Intake, TmhpStatusFilesAreNotReadAsInterchanges) {
  Receiver receiver("TMHP");
  receiver.index();
  const QString path = place("ACK0001.997", work(), "STATUS01.27S");
  const QByteArray before = readFile(path);
  receiver.inbox().AddFile(path, false);
  const ReportRow row = receiver.index().qrySingleReport("STATUS01.27S").value(0);
  EXPECT_EQ(row.EXT, "27S");
  EXPECT_EQ(row.Type, 10);
  EXPECT_EQ(readFile(reports() + "STATUS01.27S"), before);  // not rewritten
}

TEST(Intake, FilesThatCannotBeTakenInStayAndSayWhy) {
  Receiver receiver;
  receiver.index();
  writeFile(work() + "EMPTY.RSP", "");
  writeFile(work() + "GOOD.RSP", "REPORT\r\n");
  const QString longName = QString(205, 'A') + ".RSP";
  writeFile(work() + longName, "REPORT\r\n");

  // Straight from a transfer routine the error reaches the caller.
  EXPECT_THROW(receiver.inbox().AddFile(work() + "EMPTY.RSP", false), std::exception);
  receiver.inbox().AddFile(work() + "NOT-THERE.RSP", false);  // nothing, no error

  // Through a list, each error is shown and the next file taken.
  receiver.inbox().AddFiles({work() + "EMPTY.RSP", work() + longName, work() + "GOOD.RSP"}, false, false);
  const QStringList shown = messages();
  ASSERT_EQ(shown.size(), 2);
  EXPECT_TRUE(shown[0].contains("EMPTY.RSP is empty")) << shown[0].toStdString();
  EXPECT_TRUE(shown[1].contains("longer than 200 characters")) << shown[1].toStdString();
  EXPECT_TRUE(QFileInfo::exists(work() + "EMPTY.RSP"));
  EXPECT_TRUE(QFileInfo::exists(work() + longName));
  EXPECT_TRUE(QFileInfo::exists(reports() + "GOOD.RSP"));
  EXPECT_EQ(receiver.index().qryReportsx().size(), 1);
}

TEST(Intake, An835ThatTheIndexRefusesStaysWithItsMessage) {
  Receiver receiver;
  receiver.index();
  place("REMIT0001.835", work());
  receiver.inbox().AddFiles({work() + "REMIT0001.835"}, false, false);
  EXPECT_TRUE(messages().isEmpty());
  // The same file again: its checks are known, the file is filed anyway and
  // the user learns which checks were not added.
  place("REMIT0001.835", work());
  receiver.inbox().AddFiles({work() + "REMIT0001.835"}, false, false);
  const QStringList shown = messages();
  ASSERT_EQ(shown.size(), 1);
  EXPECT_TRUE(shown[0].contains("transaction set 0001")) << shown[0].toStdString();
  EXPECT_TRUE(shown[0].contains("transaction set 0002"));
  EXPECT_FALSE(QFileInfo::exists(work() + "REMIT0001.835"));
  EXPECT_EQ(eobRows(reports() + "835/").size(), 2);
  EXPECT_TRUE(receiver.index().qryReportsx().isEmpty());
}
