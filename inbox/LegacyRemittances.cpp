// Remittances that older versions kept in the report index: each 835 file
// (Type 5, EXT "835") goes to the 835 index, and the marks of its XML
// rendering (Type 9, EXT "XML") go onto the matching check.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "inbox/TfrmPostTransmit.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/FileFiling.h"
#include "platform/Folders.h"
#include "remittance/EobIndex.h"
#include "remittance/Tfrm835View.h"
#include "shell/ReceiverSettings.h"
#include "shell/WebParser.h"
#include "shell/WindowRegistry.h"

namespace {

QString eobFolder() { return Folders::withSlash(receiverSettings().EDIReportsDirectory) + QStringLiteral("835/"); }

// A legacy file that cannot be read stops the conversion; what was
// converted before stays converted.
QString readLegacyFile(const QString& path, const QString& fileName) {
  if (path.isEmpty()) throw FileFiling::FileFilingError(QStringLiteral("The file %1 could not be found.").arg(fileName));
  const QString text = FileFiling::ReadFileText(path);
  if (text.isEmpty()) throw FileFiling::FileFilingError(QStringLiteral("The file %1 is empty.").arg(fileName));
  return text;
}

}  // namespace

void TfrmPostTransmit::ConvertLegacy835s(int days) {
  bool complete = false;
  try {
    // The 835 index's indexes are made again first, unless another desktop
    // holds the index; they are then made another time.
    if (QFileInfo::exists(Database::folderDatabaseFile(eobFolder()))) {
      if (Tfrm835View* viewer = win().frm835View) viewer->conn835.reset();
      std::unique_ptr<Database> eobs = Database::openFolder(eobFolder());
      try {
        EobIndex::ensureTable(*eobs);
        EobIndex::RebuildIndexes(*eobs);
      } catch (const DbError& e) {
        if (!e.isLock()) throw;
      }
    }
    QString selection = QStringLiteral(R"(WHERE "Type" = :typ AND "EXT" = :ext)");
    QVariantMap params;
    if (days > 0) {
      selection += QStringLiteral(R"( AND "Date" >= :since)");
      params.insert(QStringLiteral("since"), Clock::today().addDays(-days).toString(Qt::ISODate));
    }
    params.insert(QStringLiteral("typ"), 5);
    params.insert(QStringLiteral("ext"), QStringLiteral("835"));
    for (const ReportRow& row : connPostTransmit.qryReportsx(selection, params)) {
      convertLegacy835(row);
      QCoreApplication::processEvents();
    }

    setDisplaySwitch(false);
    params.insert(QStringLiteral("typ"), 9);
    params.insert(QStringLiteral("ext"), QStringLiteral("XML"));
    const QList<ReportRow> renderings = connPostTransmit.qryReportsx(selection, params);
    if (!renderings.isEmpty()) {
      std::unique_ptr<Database> eobs = Database::openFolder(eobFolder());
      EobIndex::ensureTable(*eobs);
      for (const ReportRow& row : renderings) carryLegacyMarks(row, *eobs);
    }
    complete = true;
  } catch (const std::exception& e) {
    Dialogs::showMessage(QString::fromUtf8(e.what()));
  }
  AllReports1Click();
  RefreshGrid();
  setDisplaySwitch(true);
  if (complete) Dialogs::showMessage(QStringLiteral("Conversion Complete."));
}

void TfrmPostTransmit::convertLegacy835(const ReportRow& row) {
  Tfrm835View* viewer = win().frm835View;
  if (!viewer) throw EobIndexError(QStringLiteral("The 835 index is not available."));
  const QString found = ReportFile(row);
  const QStringList lines = FileFiling::SplitLines(readLegacyFile(found, row.FileName));
  setViewerLines(lines);
  // One segment a line; the interchange line ends with the component
  // separator and the segment terminator.
  const QString& isa = lines.first();
  if (isa.size() < 4) throw EobIndexError(QStringLiteral("The file %1 holds no interchange.").arg(row.FileName));
  const char e = isa.at(3).toLatin1();
  const char t = isa.at(isa.size() - 1).toLatin1();
  const char c = isa.at(isa.size() - 2).toLatin1();

  setWindowTitle(QStringLiteral("Adding file ") + row.FileName);
  QCoreApplication::processEvents();
  const QString path = ReportFolder() + row.FileName;
  auto moved = [&] {
    return FileFiling::FindFileNoCase(path).isEmpty() && !FileFiling::FindFileNoCase(eobFolder() + row.FileName).isEmpty();
  };
  try {
    viewer->AddFile(path, eobFolder(), e, c, t);
  } catch (const EobIndexError& error) {
    // What the 835 index says of a file it filed (checks indexed by an
    // earlier run that stopped before the row went, an amount it could not
    // read) is shown, and the file counts as converted.
    if (!moved()) throw;
    Dialogs::showMessage(error.message());
  }
  if (FileFiling::FindFileNoCase(eobFolder() + row.FileName).isEmpty()) return;
  if (const QString left = FileFiling::FindFileNoCase(path); !left.isEmpty()) QFile::remove(left);
  connPostTransmit.qryDelreport(row.FileName.toUpper());
}

bool TfrmPostTransmit::carryLegacyMarks(const ReportRow& row, Database& eobs) {
  setWindowTitle(QStringLiteral("Updating status for file ") + row.FileName);
  QCoreApplication::processEvents();
  const QString found = ReportFile(row);
  const QString text = readLegacyFile(found, row.FileName);
  setViewerLines(FileFiling::SplitLines(text));
  EobIndex::CheckMarks marks;
  marks.Printed = row.Printed;
  marks.Recorded = row.Processed;
  marks.Applied = row.Applied;
  marks.Archived = row.Applied;
  const int changed =
      EobIndex::updtConv(eobs, marks, WebParser::GetTagValue(text, QStringLiteral("ISA13")),
                         WebParser::GetTagValue(text, QStringLiteral("ST02")),
                         WebParser::GetTagValue(text, QStringLiteral("BPR16")),
                         WebParser::GetTagValue(text, QStringLiteral("BPR02")));
  // A rendering whose check never reached the 835 index keeps its row.
  if (changed == 0) return false;
  QFile::remove(found);
  connPostTransmit.qryDelreport(row.FileName.toUpper());
  return true;
}
