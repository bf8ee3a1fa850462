// Archiving speed: "Archive Reports older than 180 days" on a live index of
// 20,000 rows with their files, 5,000 of them older than 180 days. Each
// archived file is durable in Archive/ before its live copy and row go.
// Prints rows per second. Run: build with -DSABLECREST_BENCH=ON, then
// <build>/bench/bench_archive [rows] [old rows]
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

#include "BenchFolders.h"
#include "app/Startup.h"
#include "inbox/TfrmPostTransmit.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "shell/ReceiverSettings.h"
#include "shell/WindowRegistry.h"

namespace {

void write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
  f.write(bytes);
}

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir root(QDir::tempPath() + "/sablecrest-bench-XXXXXX");
  const QString base = root.path();
  BenchFolders::usePrivateFolders(base, "Yes\n");  // "Archive file(s)?"
  qputenv("SABLECREST_NOW", "2024-07-01T09:00:00");
  QApplication app(argc, argv);
  const int rows = argc > 1 ? QString(argv[1]).toInt() : 20000;
  const int old = argc > 2 ? QString(argv[2]).toInt() : 5000;

  ReceiverSettings& rs = receiverSettings();
  rs.PartnerCode = "AVAILITY";
  rs.SubmitterID = "SUB01";
  rs.RootDataPath = base + "/root/";
  rs.SharedProductDirectory = rs.RootDataPath + "Sablecrest/";
  rs.UserProductDirectory = base + "/data/Sablecrest/";
  rs.WorkingDirectory = rs.UserProductDirectory + "AVAILITY_SUB01/";
  rs.EDIReportsDirectory = rs.SharedProductDirectory + "AVAILITY_SUB01/";
  for (const QString& f : {rs.WorkingDirectory, rs.EDIReportsDirectory, rs.EDIReportsDirectory + "Archive/"}) QDir().mkpath(f);

  createAllWindows();
  TfrmPostTransmit& inbox = *win().frmPostTransmit;
  inbox.PrepareAfterSettings();
  inbox.connPostTransmit.setFolder(rs.EDIReportsDirectory);
  inbox.UpgradeIndex();
  {
    Database& db = inbox.connPostTransmit.db();
    Transaction unit(db);
    const QDate today = Clock::today();
    for (int i = 0; i < rows; ++i) {
      ReportRow row;
      row.FileName = QString("REPORT%1.IBR").arg(i, 6, 10, QLatin1Char('0'));
      row.EXT = "IBR";
      row.Type = 10;
      row.Date = today.addDays(i < old ? -181 - i % 300 : -(i % 180)).toString(Qt::ISODate);
      row.Amount = "0";
      inbox.connPostTransmit.qryAddFile(row);
      write(rs.EDIReportsDirectory + row.FileName, QByteArray("IBR REPORT LINE\r\n").repeated(60));
    }
    unit.commit();
  }
  if (!inbox.OpenReports(rs.EDIReportsDirectory, QString())) return 1;
  // The reports lie on disk long before they are archived.
  ::sync();

  QElapsedTimer timer;
  timer.start();
  inbox.ArchiveReports1Click();
  const double seconds = double(timer.nsecsElapsed()) / 1e9;
  std::printf("archived %d of %d rows in %.3f s: %8.1f rows/s\n", old, rows, seconds, old / seconds);

  ReportIndex archive;
  archive.setFolder(rs.EDIReportsDirectory + "Archive/");
  const int archivedRows = int(archive.qryReportsx().size());
  const int liveRows = int(inbox.connPostTransmit.qryReportsx().size());
  const qsizetype archivedFiles = QDir(rs.EDIReportsDirectory + "Archive/").entryList({"*.IBR"}, QDir::Files).size();
  const qsizetype liveFiles = QDir(rs.EDIReportsDirectory).entryList({"*.IBR"}, QDir::Files).size();
  std::printf("archive: %d rows, %lld files; live: %d rows, %lld files\n", archivedRows, qlonglong(archivedFiles),
              liveRows, qlonglong(liveFiles));
  destroyAllWindows();
  const bool whole = archivedRows == old && archivedFiles == old && liveRows == rows - old && liveFiles == rows - old;
  // The table line of scripts/bench: the archiving alone, not the set-up of
  // the reports before it.
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  if (whole)
    std::printf("BENCH|archive, old reports|%d of %d reports|%.3f|%.0f reports/s|%.1f||\n", old, rows, seconds,
                old / seconds, usage.ru_maxrss / 1024.0);
  return whole ? 0 : 1;
}
