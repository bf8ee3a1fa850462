// The report inbox's housekeeping: packing, archiving and purging old files,
// bringing files back into the index, repairs of rows and files, the Date
// column's type, the bulk marks, and the two X12 views of the viewer's file.
#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <memory>
#include <optional>
#include <vector>

#include "inbox/ReportIntake.h"
#include "inbox/TfrmPostTransmit.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/FileFiling.h"
#include "platform/Folders.h"
#include "shell/ReceiverSettings.h"
#include "shell/TfrmProgress.h"
#include "shell/Vorland.h"
#include "shell/WindowRegistry.h"
#include "shell/X12FileHelpers.h"

namespace {

QString errorText(const std::exception& e) { return QString::fromUtf8(e.what()); }

QString liveFolder() { return Folders::withSlash(receiverSettings().EDIReportsDirectory); }
QString archiveFolder() { return liveFolder() + QStringLiteral("Archive/"); }

// The day a number of days before today, as the Date column compares it:
// a timestamp of that day sorts after it, one of the day before before it.
QString daysAgo(int days) { return Clock::today().addDays(-days).toString(Qt::ISODate); }

// The kinds the X12 views work on; a kind "occurs within" the list as text,
// and an empty kind occurs in none.
bool isX12Kind(const QString& ext) {
  static const QString kKinds = QStringLiteral("997 837 835 277 TA1 270 271 277CA");
  return !ext.isEmpty() && kKinds.contains(ext);
}

// The index's own database and what SQLite keeps beside it, which stand in a
// folder listing like any file.
bool isIndexDatabaseFile(const QString& folder, const QString& name) {
  const QString database = QFileInfo(Database::folderDatabaseFile(folder)).fileName().toUpper();
  const QString upper = name.toUpper();
  for (const char* suffix : {"", "-JOURNAL", "-WAL", "-SHM"})
    if (upper == database + QLatin1String(suffix)) return true;
  return false;
}

}  // namespace

void TfrmPostTransmit::connectHousekeepingCommands() {
  const std::pair<QAction*, void (TfrmPostTransmit::*)()> commands[] = {
      {MarkAllProcessed1, &TfrmPostTransmit::MarkAllProcessed1Click},
      {MarkAllPrinted1, &TfrmPostTransmit::MarkAllPrinted1Click},
      {MarklistasnotProcessed1, &TfrmPostTransmit::MarklistasnotProcessed1Click},
      {AddSegmentPositions1, &TfrmPostTransmit::AddSegmentPositions1Click},
      {NormalizeANSIFile1, &TfrmPostTransmit::NormalizeANSIFile1Click},
      {PackandIndex1, &TfrmPostTransmit::PackandIndex1Click},
      {Purge837files1, &TfrmPostTransmit::Purge837files1Click},
      {Purge997files1, &TfrmPostTransmit::Purge997files1Click},
      {RecoverFilesRemovedfromIndex1, &TfrmPostTransmit::RecoverFilesRemovedfromIndex1Click},
      {ArchiveReports1, &TfrmPostTransmit::ArchiveReports1Click},
      {DeleteXML9971, &TfrmPostTransmit::DeleteXML9971Click},
      {ConvertDateToTimeStamp1, &TfrmPostTransmit::ConvertDateToTimeStamp1Click},
      {ConvertTimeStamptoDate1, &TfrmPostTransmit::ConvertTimeStamptoDate1Click},
      {FixBrokenlinks1, &TfrmPostTransmit::FixBrokenlinks1Click},
      {FixFileExtensions1, &TfrmPostTransmit::FixFileExtensions1Click},
      {StripCRLF1, &TfrmPostTransmit::StripCRLF1Click},
      {SummaryReportbyPayer1, &TfrmPostTransmit::SummaryReportbyPayer1Click},
  };
  for (const auto& [action, handler] : commands) connect(action, &QAction::triggered, this, handler);
  const std::pair<QAction*, int> legacy[] = {
      {Last30Days1, 30}, {Last60Days1, 60}, {Last90Days1, 90}, {Last180Days1, 180}, {All835s1, 0}};
  for (const auto& [action, days] : legacy)
    connect(action, &QAction::triggered, this, [this, days = days] { ConvertLegacy835s(days); });
}

// Pack and index.

void TfrmPostTransmit::PackandIndex1Click() {
  if (!FileMaintenance()) return;  // the error has been shown
  Dialogs::showMessage(QStringLiteral("Done."));
  close();
}

// Archiving and purging.

void TfrmPostTransmit::ArchiveReports1Click() {
  // Off in the archive view: archiving its rows into their own folder would
  // remove the only copy.
  if (!ArchiveReports1->isEnabled()) return;
  TfrmProgress* progress = win().frmProgress;
  if (Dialogs::askYesNo(QStringLiteral("Archive file(s)?"))) {
    try {
      connPostTransmitArchive.setFolder(archiveFolder());
      connPostTransmitArchive.create();
      const QList<ReportRow> rows =
          connPostTransmit.qryReportsx(QStringLiteral(R"(WHERE "Date" < :cutoff)"), {{"cutoff", daysAgo(180)}});
      DisableButts(false);
      if (progress) {
        progress->gTotal->setRange(0, int(rows.size()));
        progress->gTotal->setValue(0);
        progress->gCurrent->hide();
        progress->Label1->setText(QStringLiteral("Archiving..."));
        progress->show();
      }
      archiveRows(rows);
    } catch (const std::exception& e) {
      Dialogs::showMessage(errorText(e));
    }
  }
  if (progress) {
    progress->Label1->setText(QStringLiteral("_____"));
    progress->close();
    progress->gCurrent->show();
  }
  AllReports1Click();
  RefreshGrid();
  DisableButts(true);
}

namespace {

// A report whose copy stands in the archive folder, not yet durable there.
struct ArchivedCopy {
  ReportRow row;
  QString live;  // the file in the reports folder
  std::unique_ptr<FileFiling::StagedCopy> copy;
  QString twin;  // an archived file of the same name in another letter case, replaced
};

bool isDuplicateInArchive(const DbError& e) {
  return e.message().toUpper().contains(QString::fromLatin1(ReportIndex::kDuplicateMessage).toUpper());
}

}  // namespace

void TfrmPostTransmit::archiveRows(const QList<ReportRow>& rows) {
  // Rows go in batches, so that a few commits and one flush of the archive
  // folder serve many files. Within a batch each row is its own unit (a
  // savepoint): a row that fails is named and the next one archived. The
  // archive's rows are committed before their files are made durable, and
  // a live file goes only once its copy is durable, its live row after it;
  // an interrupted run leaves at worst a report in both places, which the
  // next run archives again.
  constexpr qsizetype kBatch = 500;
  TfrmProgress* progress = win().frmProgress;
  const QString archive = archiveFolder();
  QHash<QString, QString> inArchive;  // upper-cased name -> the name on disk
  for (const QString& name : QDir(archive).entryList(QDir::Files | QDir::Hidden | QDir::System))
    if (!FileFiling::isTemporaryName(name)) inArchive.insert(name.toUpper(), name);
  Database& archiveDb = connPostTransmitArchive.db();
  const QString savepoint = QStringLiteral("SAVEPOINT archived_row");
  const QString release = QStringLiteral("RELEASE SAVEPOINT archived_row");
  const QString rollback = QStringLiteral("ROLLBACK TO SAVEPOINT archived_row");

  for (qsizetype first = 0; first < rows.size(); first += kBatch) {
    std::vector<ArchivedCopy> placed;
    try {
      Transaction unit(archiveDb);
      for (const ReportRow& row : rows.mid(first, kBatch)) {
        try {
          const QString live = ReportFile(row);
          if (live.isEmpty()) continue;  // no copy can be made: the row stays live
          const QString onDisk = inArchive.value(row.FileName.toUpper());
          archiveDb.exec(savepoint, {}, ReportIndex::kTable);
          try {
            bool duplicate = false;
            try {
              connPostTransmitArchive.qryAddFileArchive(row);
            } catch (const DbError& e) {
              if (!isDuplicateInArchive(e)) throw;
              // Archived before under this name: the file is replaced, the
              // older row is kept.
              duplicate = true;
            }
            if (!duplicate && !onDisk.isEmpty()) {
              // A file of that name that the archive index does not hold is
              // not overwritten; the report stays live.
              archiveDb.exec(rollback, {}, ReportIndex::kTable);
            } else {
              auto copy = std::make_unique<FileFiling::StagedCopy>(live, archive, row.FileName, true);
              copy->place();
              placed.push_back({row, live, std::move(copy), onDisk != row.FileName ? onDisk : QString()});
            }
            archiveDb.exec(release, {}, ReportIndex::kTable);
          } catch (...) {
            archiveDb.exec(rollback, {}, ReportIndex::kTable);
            archiveDb.exec(release, {}, ReportIndex::kTable);
            throw;
          }
        } catch (const std::exception& e) {
          Dialogs::showMessage(errorText(e));
        }
        if (progress) progress->gTotal->setValue(progress->gTotal->value() + 1);
        QCoreApplication::processEvents();
      }
      unit.commit();
    } catch (const std::exception& e) {
      // The batch's copies are taken back as they go; its reports stay live.
      Dialogs::showMessage(errorText(e));
      continue;
    }
    for (ArchivedCopy& a : placed) {
      a.copy->finishUnsynced(false);
      if (!a.twin.isEmpty()) QFile::remove(QDir(archive).filePath(a.twin));
      inArchive.insert(a.row.FileName.toUpper(), a.row.FileName);
    }
    FileFiling::SyncFolder(archive);
    try {
      Transaction unit(connPostTransmit.db());
      for (const ArchivedCopy& a : placed) {
        if (!QFile::remove(a.live)) {
          Dialogs::showMessage(QStringLiteral("The file %1 was archived but could not be removed from the reports folder.")
                                   .arg(QDir::toNativeSeparators(a.live)));
          continue;
        }
        connPostTransmit.delStoredRow(a.row.FileName);
      }
      unit.commit();
    } catch (const std::exception& e) {
      Dialogs::showMessage(errorText(e));
    }
  }
}

void TfrmPostTransmit::purgeOldRows(int type, const QString& ext) {
  DisableButts(false);
  try {
    // "Older than 180 days" here takes the 180th day before today too.
    const QList<ReportRow> rows = connPostTransmit.qryReportsx(
        QStringLiteral(R"(WHERE "Type" = :typ AND "EXT" = :ext AND "Date" < :after)"),
        {{"typ", type}, {"ext", ext}, {"after", daysAgo(179)}});
    // One commit for the run: a row whose file went before an error stops
    // it is a broken link, which "Fix Broken links" removes.
    Transaction unit(connPostTransmit.db());
    for (const ReportRow& row : rows) {
      const QString file = ReportFile(row);
      if (!file.isEmpty()) QFile::remove(file);
      connPostTransmit.delStoredRow(row.FileName);
      QCoreApplication::processEvents();
    }
    unit.commit();
  } catch (const std::exception& e) {
    Dialogs::showMessage(errorText(e));
  }
  AllReports1Click();
  RefreshGrid();
  DisableButts(true);
}

void TfrmPostTransmit::Purge837files1Click() { purgeOldRows(5, QStringLiteral("837")); }

// Acknowledgements of Type 8 were filed by older versions and by recovery;
// intake files them as Type 10 reports, which stay.
void TfrmPostTransmit::Purge997files1Click() { purgeOldRows(8, QStringLiteral("997")); }

// Recovery.

void TfrmPostTransmit::RecoverFilesRemovedfromIndex1Click() {
  AllFiles1Click();
  const QString folder = liveFolder();
  static const QString kSkippedKinds = QStringLiteral(";ZIP;INI;ADT;ADI;ADM;BAK;XSL;TMP;");
  ReportIndex* index = nullptr;
  // Rows are committed a batch at a time, and those recorded before an
  // error are kept.
  auto commit = [&index] {
    if (index && index->db().inTransaction()) index->db().commit();
  };
  int recorded = 0;
  try {
    ReportIndex& live = intakeIndex();
    index = &live;
    live.createLive();
    live.db().begin();
    for (const QString& listed : ReportIntake::FilesWaitingIn(folder)) {
      const QString name = listed.toUpper();
      if (name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QLatin1String(".IDENTCACHE")))
        continue;
      const QString ext = Vorland::GetFileExt3(name);
      if (kSkippedKinds.contains(u';' + ext + u';') || isIndexDatabaseFile(folder, name)) continue;
      if (!ReportIntake::FileNameProblem(name).isEmpty() || !live.qrySingleReport(name).isEmpty()) continue;
      setWindowTitle(name);
      QCoreApplication::processEvents();
      ReportRow row;
      row.FileName = name;
      row.EXT = ext;
      const int type = ReportIntake::TypeForExt(ext);
      const bool acknowledgement =
          ext == QLatin1String("997") || ext == QLatin1String("ACK") || ext == QLatin1String("999");
      row.Type = type == 5 ? 5 : acknowledgement ? 8 : 10;
      row.Date = live.dateValue(FileFiling::FileModified(QDir(folder).filePath(listed)));
      row.Printed = row.Processed = row.Applied = true;
      row.Amount = QStringLiteral("0");
      live.qryAddFile(row);
      if (++recorded % 500 == 0) {
        commit();
        live.db().begin();
      }
    }
    commit();
    Dialogs::showMessage(QStringLiteral("Done."));
  } catch (const std::exception& e) {
    QString error = errorText(e);
    try {
      commit();
    } catch (const std::exception& failed) {
      error = errorText(failed);
      try {
        if (index) index->db().rollback();
      } catch (...) {
        // The rows of the last batch are lost with the connection's transaction.
      }
    }
    Dialogs::showMessage(QStringLiteral("Done."));
    Dialogs::showMessage(error);
  }
  RefreshGrid();
}

// Fixes.

void TfrmPostTransmit::FixBrokenlinks1Click() {
  DisableButts(false);
  setDisplaySwitch(false);
  try {
    for (const ReportRow& row : connPostTransmit.tblReports()) {
      // The row as stored: one written in lower case is not matched and stays.
      if (ReportFile(row).isEmpty()) connPostTransmit.qryDelreport(row.FileName);
      QCoreApplication::processEvents();
    }
  } catch (const std::exception& e) {
    Dialogs::showMessage(errorText(e));
  }
  RefreshGrid();
  setDisplaySwitch(true);
  DisableButts(true);
}

void TfrmPostTransmit::FixFileExtensions1Click() {
  DisableButts(false);
  try {
    for (const ReportRow& row : connPostTransmit.qryNoExt()) {
      // A name with a three-letter middle part ("X.835.1234") names its kind there.
      const qsizetype dot = row.FileName.indexOf(u'.');
      if (dot < 0 || dot + 4 >= row.FileName.size() || row.FileName.at(dot + 4) != u'.') continue;
      const QString ext = row.FileName.mid(dot + 1, 3);
      const bool remittance = ext == QLatin1String("835");
      connPostTransmit.updtFileExt(ext, remittance ? 5 : row.Type, row.FileName);
      if (remittance) {
        const QString file = ReportFile(row);
        if (!file.isEmpty()) {
          StripLineBreaks(file);
          NormalizeX12FileShort(file);
        }
      }
    }
  } catch (const std::exception& e) {
    Dialogs::showMessage(errorText(e));
  }
  RefreshGrid();
  DisableButts(true);
}

void TfrmPostTransmit::StripCRLF1Click() {
  if (!Dialogs::askYesNo(QStringLiteral("Are you sure?"))) return;
  DisableButts(false);
  const std::optional<ReportRow> row = FocusedRow();
  const bool interchangeShown = !ViewerLines().isEmpty() && ViewerLines().first().startsWith(QLatin1String("ISA"));
  if (row && (isX12Kind(row->EXT) || (row->EXT.isEmpty() && interchangeShown))) {
    try {
      setViewerLines({});
      const QString file = ReportFile(*row);
      if (file.isEmpty()) throw FileFiling::FileFilingError(QStringLiteral("File could not be found."));
      StripLineBreaks(file);
      setViewerLines(FileFiling::SplitLines(FileFiling::ReadFileText(file)));
    } catch (const std::exception& e) {
      Dialogs::showMessage(errorText(e));
    }
  }
  DisableButts(true);
}

// Conversions.

void TfrmPostTransmit::DeleteXML9971Click() {
  try {
    const QList<ReportRow> rows = connPostTransmit.qryReportsx(QStringLiteral(R"(WHERE "EXT" = :ext AND "Type" = :typ)"),
                                                               {{"ext", QStringLiteral("XML")}, {"typ", 8}});
    for (const ReportRow& row : rows) {
      const QString file = ReportFile(row);
      if (!file.isEmpty()) QFile::remove(file);
      connPostTransmit.qryDelreport(row.FileName);
    }
    connPostTransmit.updtFileExtOf(QStringLiteral("997"), 10, QStringLiteral("997"), 5);
  } catch (const std::exception& e) {
    Dialogs::showMessage(errorText(e));
  }
  AllReports1Click();
  RefreshGrid();
}

void TfrmPostTransmit::ConvertDateToTimeStamp1Click() {
  setDisplaySwitch(false);
  try {
    if (!connPostTransmit.dateIsTimestamp()) connPostTransmit.modDateField();
    SetView(ReportView::allFiles(), ViewFocus::Unchanged);
    // All rows or none: a half-converted column would mix the two kinds of date.
    Transaction unit(connPostTransmit.db());
    for (const ReportRow& row : connPostTransmit.tblReports()) {
      const QString file = ReportFile(row);
      if (!file.isEmpty()) connPostTransmit.updtDate(connPostTransmit.dateValue(FileFiling::FileModified(file)), row.FileName);
      QCoreApplication::processEvents();
    }
    unit.commit();
  } catch (const std::exception& e) {
    Dialogs::showMessage(errorText(e));
  }
  AllReports1Click();
  RefreshGrid();
  FocusLastRow();
  setDisplaySwitch(true);
}

void TfrmPostTransmit::ConvertTimeStamptoDate1Click() {
  try {
    if (connPostTransmit.dateIsTimestamp()) connPostTransmit.modDateFieldToDate();
  } catch (const std::exception& e) {
    Dialogs::showMessage(errorText(e));
  }
  RefreshGrid();
}

// Marks.

void TfrmPostTransmit::MarkAllProcessed1Click() {
  if (!Dialogs::askYesNo(QStringLiteral("Do you want to mark all reports processed?"))) return;
  try {
    connPostTransmit.updtAllProcessed();
  } catch (const std::exception& e) {
    Dialogs::showMessage(errorText(e));
  }
  RefreshGrid();
}

void TfrmPostTransmit::MarkAllPrinted1Click() {
  if (!Dialogs::askYesNo(QStringLiteral("Do you want to mark all reports printed?"))) return;
  try {
    connPostTransmit.updtAllPrinted();
  } catch (const std::exception& e) {
    Dialogs::showMessage(errorText(e));
  }
  RefreshGrid();
}

void TfrmPostTransmit::MarklistasnotProcessed1Click() {
  if (!Dialogs::askYesNo(QStringLiteral("Do you want to mark report list as NOT processed?"))) return;
  try {
    Transaction unit(connPostTransmit.db());
    for (int i = 0; i < DisplayedRowCount(); ++i) connPostTransmit.updtProcessed(false, DisplayedRow(i).FileName);
    unit.commit();
  } catch (const std::exception& e) {
    Dialogs::showMessage(errorText(e));
  }
  RefreshGrid();
}

// The X12 views.

void TfrmPostTransmit::NormalizeANSIFile1Click() {
  DisableButts(false);
  const std::optional<ReportRow> row = FocusedRow();
  if (row && isX12Kind(row->EXT)) {
    try {
      setViewerLines({});
      const QString file = ReportFile(*row);
      if (file.isEmpty()) throw FileFiling::FileFilingError(QStringLiteral("File could not be found."));
      NormalizeX12FileShort(file);
      setViewerLines(FileFiling::SplitLines(FileFiling::ReadFileText(file)));
    } catch (const std::exception& e) {
      Dialogs::showMessage(errorText(e));
    }
  }
  DisableButts(true);
}

void TfrmPostTransmit::AddSegmentPositions1Click() {
  const QStringList& lines = ViewerLines();
  if (lines.isEmpty() || !lines.first().startsWith(QLatin1String("ISA")) || lines.first().size() < 4) return;
  const QChar e = lines.first().at(3);
  QStringList out;
  int set = 0, position = 0;
  for (const QString& line : lines) {
    if (line.startsWith(QStringLiteral("ST") + e)) {
      ++set;
      position = 1;
    } else {
      ++position;
    }
    const bool envelope = line.startsWith(QStringLiteral("ISA") + e) || line.startsWith(QStringLiteral("GS") + e) ||
                          line.startsWith(QStringLiteral("IEA") + e) || line.startsWith(QStringLiteral("GE") + e);
    out << (envelope ? line : QStringLiteral("%1  %2-%3").arg(line).arg(set).arg(position));
  }
  setViewerLines(out);
}
