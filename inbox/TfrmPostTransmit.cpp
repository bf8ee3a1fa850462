#include "inbox/TfrmPostTransmit.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTextEdit>
#include <cstdio>
#include <optional>

#include "inbox/DownloadedFiles.h"
#include "inbox/ReportIntake.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/FileFiling.h"
#include "platform/Folders.h"
#include "remittance/EobIndex.h"
#include "remittance/Tfrm835View.h"
#include "shell/ReceiverSettings.h"
#include "shell/TfrmProgress.h"
#include "shell/TfrmSetup.h"
#include "shell/Vorland.h"
#include "shell/WindowRegistry.h"
#include "shell/X12FileHelpers.h"

using namespace ReportIntake;

TfrmPostTransmit::IntakeFaultHook TfrmPostTransmit::intakeFaultHook = nullptr;

namespace {

// Kinds that are not recorded in the index: remittances and eligibility
// files have their own places, and encrypted files wait to be decrypted.
bool notIndexed(const QString& ext) {
  static const QStringList kinds = {"835", "270", "271", "PGP", "GPG", "ASC"};
  return kinds.contains(ext);
}

bool sameFolder(const QString& a, const QString& b) {
  return !a.isEmpty() && !b.isEmpty() && QDir::cleanPath(a) == QDir::cleanPath(b);
}

// Kinds that a received file's name can promise and that only an interchange
// can be: such a file that is no readable interchange never reached its reader.
bool x12KindByName(const QString& ext) {
  static const QStringList kinds = {"835", "997", "999", "TA1", "277"};
  return kinds.contains(ext);
}

// "The 999 file ACK.999" or, for a name that promises no kind, "The file X".
QString fileCalled(const QString& ext, const QString& name) {
  return x12KindByName(ext) ? QStringLiteral("The %1 file %2").arg(ext, name) : QStringLiteral("The file %1").arg(name);
}

QString archiveFolder() { return Folders::withSlash(receiverSettings().EDIReportsDirectory) + QStringLiteral("Archive/"); }

void fault(TfrmPostTransmit::IntakeStep step, const QString& name) {
  if (TfrmPostTransmit::intakeFaultHook) TfrmPostTransmit::intakeFaultHook(step, name);
}

}  // namespace

void TfrmPostTransmit::PrepareAfterSettings() {
  const ReceiverSettings& rs = receiverSettings();
  if (rs.PartnerMissing || rs.EDIReportsDirectory.isEmpty()) return;
  connPostTransmit.setFolder(Folders::withSlash(rs.EDIReportsDirectory));
  connPostTransmitArchive.setFolder(archiveFolder());
  connRepRoot = rs.SharedProductDirectory;
  try {
    SetupDB();
  } catch (const std::exception& e) {
    Dialogs::showMessage(QString::fromStdString(e.what()));
  }
  LoadINI(rs.InboxSettingsFile, kSettingsGroup, kSettingsGroup);
  FontDialog1 = reFile->font();
  EDIVersion1->setText(QStringLiteral("EDI Version: ") + Vorland::GetFileVersionString());
}

void TfrmPostTransmit::SetupDB() {
  // The archive table follows the live one at the next start, as older
  // versions did; archiving never runs before a live index exists.
  if (connPostTransmit.tableExists() && !connPostTransmitArchive.tableExists()) connPostTransmitArchive.create();
  connPostTransmitArchive.close();
  // A new live index gets its tracking columns at once: the transfer routines
  // hand files over before the inbox is first opened.
  if (!connPostTransmit.tableExists()) connPostTransmit.createLive();
  connPostTransmit.close();
}

void TfrmPostTransmit::UpgradeIndex() {
  if (!connPostTransmit.hasTracked()) connPostTransmit.upgrade();
}

bool TfrmPostTransmit::FileMaintenance() {
  TfrmProgress* progress = win().frmProgress;
  auto step = [progress](const QString& text) {
    if (progress) progress->Label1->setText(text);
    QCoreApplication::processEvents();
  };
  auto advance = [progress] {
    if (progress) progress->gTotal->setValue(progress->gTotal->value() + 1);
  };
  if (progress) {
    progress->gTotal->setRange(0, 3);
    progress->gTotal->setValue(0);
    progress->show();
  }
  const ReceiverSettings& rs = receiverSettings();
  const QString folder = connPostTransmit.folder().isEmpty() ? Folders::withSlash(rs.EDIReportsDirectory) : connPostTransmit.folder();
  auto statementsOf = [](const QString& script) {
    QStringList out;
    for (const QString& s : script.split(u';'))
      if (!s.trimmed().isEmpty()) out << s.trimmed();
    return out;
  };
  auto indexNames = [](Database& db, const QString& table) {
    QStringList names;
    for (const QVariantMap& r : db.rows(QStringLiteral("SELECT \"name\" FROM \"sqlite_master\" WHERE \"type\" = :kind "
                                                       "AND \"tbl_name\" = :tbl AND \"sql\" IS NOT NULL"),
                                        {{"kind", QStringLiteral("index")}, {"tbl", table}}))
      names << r.value(QStringLiteral("name")).toString();
    return names;
  };
  try {
    if (folder.isEmpty()) throw DbError(QStringLiteral("The EDI reports folder is not known."), 0, ReportIndex::kTable);
    connPostTransmit.createLive();
    connPostTransmit.close();
    if (sameFolder(liveIndex_.folder(), folder)) liveIndex_.close();
    {
      std::unique_ptr<Database> db = Database::openFolder(folder);
      // Exclusive use: nobody reads the index while it is rebuilt.
      db->exec(QStringLiteral("BEGIN EXCLUSIVE"), {}, ReportIndex::kTable);
      step(QStringLiteral("Indexing Claim Responses..."));
      db->exec(QStringLiteral("REINDEX \"ediFiles\""), {}, ReportIndex::kTable);
      const QStringList present = indexNames(*db, ReportIndex::kTable);
      for (const QString& statement : statementsOf(ReportIndex::IndexEDIFiles())) {
        const QString name = statement.section(u'"', 1, 1);
        if (!present.contains(name, Qt::CaseInsensitive)) db->exec(statement, {}, ReportIndex::kTable);
      }
      db->exec(QStringLiteral("COMMIT"), {}, ReportIndex::kTable);
      advance();
      step(QStringLiteral("Packing..."));
      db->exec(QStringLiteral("VACUUM"), {}, ReportIndex::kTable);
      advance();
    }
    step(QStringLiteral("Indexing EOBs..."));
    const QString eobFolder = Folders::withSlash(rs.EDIReportsDirectory) + QStringLiteral("835/");
    if (!rs.EDIReportsDirectory.isEmpty() && QFileInfo::exists(Database::folderDatabaseFile(eobFolder))) {
      if (Tfrm835View* viewer = win().frm835View) viewer->conn835.reset();
      std::unique_ptr<Database> db = Database::openFolder(eobFolder);
      try {
        EobIndex::ensureTable(*db);
        db->exec(QStringLiteral("BEGIN EXCLUSIVE"), {}, QString::fromLatin1(EobIndex::kTable));
        for (const QString& name : indexNames(*db, QString::fromLatin1(EobIndex::kTable)))
          db->exec(QStringLiteral("DROP INDEX ") + Database::quoted(name), {}, QString::fromLatin1(EobIndex::kTable));
        for (const QString& statement : statementsOf(EobIndex::qryIndexEOBs()))
          db->exec(statement, {}, QString::fromLatin1(EobIndex::kTable));
        db->exec(QStringLiteral("COMMIT"), {}, QString::fromLatin1(EobIndex::kTable));
      } catch (const DbError& e) {
        // In use on another desktop: its indexes are rebuilt another time.
        if (!e.isLock()) throw;
      }
    }
    advance();
  } catch (const std::exception& e) {
    if (progress) progress->close();
    Dialogs::showMessage(QString::fromUtf8(e.what()));
    return false;
  }
  if (progress) progress->close();
  return true;
}

QString TfrmPostTransmit::eraExportFromSetup() const {
  if (!win().frmSetup) return QString();
  const auto* edit = win().frmSetup->findChild<QLineEdit*>(QStringLiteral("edtERAExport"));
  return edit ? edit->text().trimmed() : QString();
}

ReportIndex& TfrmPostTransmit::intakeIndex() {
  // New files always go into the live index, whose folder receives them,
  // whichever index the window shows.
  const QString reports = Folders::withSlash(receiverSettings().EDIReportsDirectory);
  if (sameFolder(connPostTransmit.folder(), reports)) return connPostTransmit;
  liveIndex_.setFolder(reports);
  return liveIndex_;
}

void TfrmPostTransmit::AddFile(const QString& fileName, bool printed, bool /*unused*/) {
  const ReceiverSettings& rs = receiverSettings();
  EraExportDir = Vorland::NormalizeFolder(eraExportFromSetup());

  const QFileInfo info(fileName);
  if (!info.isFile()) return;
  QString source = info.filePath();
  const QString folder = info.path();
  // The system files the report under its upper-cased name; the file in the
  // folder it came from keeps its own.
  QString name = info.fileName().toUpper();
  const bool errorReport = name.startsWith(QLatin1String("ERROR.")) && !name.endsWith(QLatin1String(".ERR"));
  if (const QString problem = FileNameProblem(errorReport ? name + QStringLiteral(".ERR") : name); !problem.isEmpty())
    throw IntakeError(QStringLiteral("The file %1 cannot be taken in: %2.").arg(QDir::toNativeSeparators(source), problem));

  QString ext = Vorland::GetFileExt3(name);
  if (ext.isEmpty() && name.startsWith(QLatin1String("EPS"))) ext = QStringLiteral("EPS");
  if (ext == QLatin1String("ZIP")) return;

  QDateTime remembered;
  bool interchange = false;
  QByteArray normalised;
  bool deferred = false;  // normalised bytes go straight into the filed copy
  // TMHP's 27S status files begin like an interchange but are read as reports.
  if (!(rs.PartnerCode == QLatin1String("TMHP") && ext == QLatin1String("27S"))) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
      throw IntakeError(QStringLiteral("Cannot read %1: %2").arg(QDir::toNativeSeparators(source), in.errorString()));
    const QByteArray head = in.read(3);
    in.close();
    if (head.isEmpty())
      throw IntakeError(QStringLiteral("The file %1 is empty; there is no first line to read.").arg(QDir::toNativeSeparators(source)));
    // A clearinghouse's "ERROR." reports are filed as such whatever they hold.
    const bool errorName = name.startsWith(QLatin1String("ERROR."));
    if (head != "ISA" && x12KindByName(ext) && !errorName)
      fileUnreadable(source, name, printed,
                     fileCalled(ext, info.fileName()) + QStringLiteral(" is not an X12 file: it does not begin with an ISA segment."),
                     nullptr);
    if (head == "ISA") {
      interchange = true;
      remembered = FileFiling::FileModified(source);
      QStringList lines;
      char e = 0, c = 0, t = 0;
      try {
        normalised = NormalizedX12Content(source, e, c, t);
      } catch (const X12FileError& error) {
        throw IntakeError(QString::fromStdString(error.what()));
      }
      lines = FileFiling::SplitLines(QString::fromLatin1(normalised));
      if (!errorName) {
        // Separators read from a broken ISA split nothing right, and a segment
        // past the cap is a file whose terminator never comes.
        if (const QString problem = IsaProblem(lines.value(0)); !problem.isEmpty())
          fileUnreadable(source, name, printed,
                         fileCalled(ext, info.fileName()) + QStringLiteral(" is not a readable X12 file: %1.").arg(problem),
                         nullptr);
        if (const qsizetype at = FirstOverlongSegment(lines); at >= 0)
          fileUnreadable(source, name, printed,
                         fileCalled(ext, info.fileName()) +
                             QStringLiteral(" cannot be read: segment %1 is longer than %2 characters.")
                                 .arg(at + 1)
                                 .arg(kMaxX12SegmentLength),
                         nullptr);
      }

      const X12Kind kind = ClassifyInterchange(lines);
      if (ext == QLatin1String("835") && kind.ext.isEmpty() && !errorName)
        fileUnreadable(source, name, printed,
                       fileCalled(ext, info.fileName()) +
                           QStringLiteral(" holds no 835 transaction set: its third line is no ST*835 segment."),
                       &normalised);
      if (!kind.ext.isEmpty()) ext = kind.ext;
      // A report that is filed gets its normalised bytes in the staged copy
      // itself: the source stays as it came until the row and the copy are
      // durable, so rewriting it first would only add a forced write. Files
      // handed on elsewhere, or left waiting, are rewritten where they lie.
      deferred = !(kind.is270 || kind.is271 || (kind.is835 && !canDefer835(source, name)) ||
                   (notIndexed(ext) && !kind.is835 && !name.startsWith(QLatin1String("ERROR."))));
      if (!deferred) {
        normalised.clear();
        try {
          NormalizeX12FileShort(source);
        } catch (const X12FileError& error) {
          FileFiling::SetFileModified(source, remembered);
          throw IntakeError(QString::fromStdString(error.what()));
        }
        FileFiling::SetFileModified(source, remembered);
      }
      if (kind.is835) {
        try {
          hand835ToIndex(source, name, kind.element, kind.component, kind.terminator, deferred ? &normalised : nullptr);
        } catch (const EobFileError& e) {
          fileUnreadable(source, name, printed, e.message(), deferred ? &normalised : nullptr);
        }
      }
      if (kind.is270) setAsideEligibility(source, name, false);
      if (kind.is271) setAsideEligibility(source, name, true);
    }
  }

  if (name.startsWith(QLatin1String("ERROR."))) {
    // A name renamed once keeps its ".ERR": a file left behind by a failed
    // filing must not grow another suffix at every import.
    if (errorReport) {
      name += QStringLiteral(".ERR");
      const QString renamed = QDir(folder).filePath(name);
      if (QFileInfo::exists(source) && !FileFiling::sameFile(source, renamed))
        std::rename(QFile::encodeName(source).constData(), QFile::encodeName(renamed).constData());
      source = renamed;
      if (interchange) FileFiling::SetFileModified(source, remembered);
    }
    ext = QStringLiteral("ERR");
  }

  if (notIndexed(ext)) return;

  ReportRow row;
  row.FileName = name;
  row.EXT = ext;
  row.Type = TypeForExt(ext);
  row.Printed = printed;
  row.Processed = ProcessedForPartner(rs.PartnerCode, row.Type);
  row.Applied = false;
  row.Amount = QStringLiteral("0");
  fileReport(source, row, deferred ? &normalised : nullptr);
}

void TfrmPostTransmit::fileUnreadable(const QString& source, const QString& name, bool printed, const QString& fault,
                                      const QByteArray* normalised) {
  // Filed as the inbox files a clearinghouse's error report, so the user finds
  // it in the inbox and it is not offered again at every import.
  const QString kept = name.endsWith(QLatin1String(".ERR")) ? name : name + QStringLiteral(".ERR");
  if (FileNameProblem(kept).isEmpty()) {
    ReportRow row;
    row.FileName = kept;
    row.EXT = QStringLiteral("ERR");
    row.Type = TypeForExt(row.EXT);
    row.Printed = printed;
    row.Processed = ProcessedForPartner(receiverSettings().PartnerCode, row.Type);
    row.Applied = false;
    row.Amount = QStringLiteral("0");
    fileReport(source, row, normalised);
  }
  if (QFileInfo::exists(source))
    throw IntakeError(fault + QStringLiteral(" It stays in %1.").arg(QDir::toNativeSeparators(source)));
  throw IntakeError(fault + QStringLiteral(" It is kept in the report inbox as %1.").arg(kept));
}

bool TfrmPostTransmit::canDefer835(const QString& source, const QString& name) const {
  // A source that already is one of its copies is rewritten where it lies.
  const QString index = Folders::withSlash(receiverSettings().EDIReportsDirectory) + QStringLiteral("835/");
  if (FileFiling::samePath(source, QDir(index).filePath(name))) return false;
  return EraExportDir.isEmpty() || !FileFiling::samePath(source, QDir(EraExportDir).filePath(name));
}

void TfrmPostTransmit::hand835ToIndex(const QString& source, const QString& name, char e, char c, char t,
                                      const QByteArray* normalised) {
  const ReceiverSettings& rs = receiverSettings();
  if (!EraExportDir.isEmpty()) {
    try {
      if (normalised) {
        FileFiling::StagedCopy copy(source, *normalised, EraExportDir, name);
        copy.place();
        copy.finish();
      } else {
        FileFiling::CopyInto(source, EraExportDir, name);
      }
    } catch (const FileFiling::FileFilingError&) {
      // The export copy is a convenience for other software; the 835 itself
      // still goes to the index.
    }
  }
  if (!win().frm835View) throw IntakeError(QStringLiteral("The 835 index is not available."));
  const QString file = QFileInfo(source).dir().filePath(name);
  const QString index = Folders::withSlash(rs.EDIReportsDirectory) + "835/";
  if (normalised)
    win().frm835View->AddFile(file, index, e, c, t, *normalised);
  else
    win().frm835View->AddFile(file, index, e, c, t);
}

void TfrmPostTransmit::setAsideEligibility(const QString& source, const QString& name, bool createFolder) {
  const QString other = Folders::withSlash(receiverSettings().WorkingDirectory) + QStringLiteral("Other/");
  if (createFolder) QDir().mkpath(other);
  if (!QFileInfo(other).isDir()) return;  // a 270 waits until the folder exists
  try {
    FileFiling::MoveInto(source, other, name);
  } catch (const FileFiling::FileFilingError&) {
    // Stays in place and is tried again at the next import.
  }
}

void TfrmPostTransmit::fileReport(const QString& source, const ReportRow& recorded, const QByteArray* normalised) {
  if (!QFileInfo::exists(source)) return;
  const QString reports = Folders::withSlash(receiverSettings().EDIReportsDirectory);
  // Row and file are one unit: the copy is staged beside its target, the row
  // replaced in a transaction, and only then the copy renamed into place
  // (ReportIndex::fileStaged); a failure before the commit leaves the earlier
  // row and file as they were, one after it the new pair, and in both cases
  // the file where it came from, to be taken in at the next import.
  try {
    ReportIndex& index = intakeIndex();
    index.createLive();
    ReportRow row = recorded;
    row.Date = index.dateValue(FileFiling::FileModified(source));
    if (FileFiling::samePath(source, reports + row.FileName)) {
      if (normalised) {
        const QDateTime remembered = FileFiling::FileModified(source);
        NormalizeX12FileShort(source);
        FileFiling::SetFileModified(source, remembered);
      }
      index.replaceRow(row, nullptr);  // the file lies in its place already
      return;
    }
    std::optional<FileFiling::StagedCopy> staged;
    // The copy's bytes go to disk with its name, beside the index's commit.
    if (normalised)
      staged.emplace(source, *normalised, reports, row.FileName, FileFiling::StagedCopy::Flush::WithName);
    else
      staged.emplace(source, reports, row.FileName, true, FileFiling::StagedCopy::Flush::WithName);
    FileFiling::StagedCopy& copy = *staged;
    fault(IntakeStep::CopyStaged, row.FileName);
    index.fileStaged(row, copy, [&] { fault(IntakeStep::RowReplaced, row.FileName); });
    removeTwins(reports, row.FileName, source);
    QFile::remove(source);
  } catch (const std::exception&) {
    // Silent by design: the file is offered again by the next import.
  }
}

void TfrmPostTransmit::removeTwins(const QString& folder, const QString& name, const QString& source) {
  // A file of the same name in another letter case is replaced, as on the
  // desktop, where the two are one file. A run of many files lists the
  // folder once; a single file looks at the folder itself.
  try {
    if (!inRun_) {
      FileFiling::RemoveTwins(folder, name, source);
      return;
    }
    if (!runNames_ || !sameFolder(runNames_->folder(), folder)) runNames_ = std::make_unique<FileFiling::FolderNames>(folder);
    runNames_->removeTwins(name, source);
  } catch (const std::exception&) {
  }
}

void TfrmPostTransmit::AddFiles(QStringList files, bool printed, bool decrypt) {
  // The folder listing kept for the run goes with it.
  struct RunScope {
    TfrmPostTransmit& w;
    bool outer;
    explicit RunScope(TfrmPostTransmit& t) : w(t), outer(!t.inRun_) { w.inRun_ = true; }
    ~RunScope() {
      if (!outer) return;
      w.inRun_ = false;
      w.runNames_.reset();
    }
  } run(*this);
  TfrmProgress* progress = win().frmProgress;
  auto closeAndShow = [&](const QString& message) {
    if (progress) progress->close();
    RefreshGrid();
    Dialogs::showMessage(message);
  };
  try {
    if (decrypt) IsEncryptedLst(files);
    if (progress) {
      progress->gCurrent->setRange(0, int(files.size()));
      progress->gCurrent->setValue(0);
      progress->show();
      progress->raise();
    }
    for (const QString& file : files) {
      if (progress && !progress->isVisible()) {
        progress->show();
        progress->raise();
      }
      try {
        AddFile(file, printed);
      } catch (const std::exception& e) {
        closeAndShow(QString::fromStdString(e.what()));
      }
      if (progress) progress->gCurrent->setValue(progress->gCurrent->value() + 1);
      QCoreApplication::processEvents();
    }
    if (progress) progress->close();
    RefreshGrid();
  } catch (const std::exception& e) {
    closeAndShow(QString::fromStdString(e.what()));
  }
}

void TfrmPostTransmit::ImportNew(const QString& folder, const QString& indexFolder) {
  connPostTransmit.setFolder(Folders::withSlash(indexFolder));
  TfrmProgress* progress = win().frmProgress;
  if (progress) progress->Label1->setText(QStringLiteral("Importing Reports."));
  if (!folder.isEmpty() && QFileInfo(folder).isDir()) {
    QStringList files;
    for (const QString& name : FilesWaitingIn(folder)) files << QDir(folder).filePath(name);
    if (!files.isEmpty()) AddFiles(files, false, true);
  }
  connPostTransmit.close();
  if (progress) progress->Label1->setText(QStringLiteral("____"));
}

void TfrmPostTransmit::IsEncryptedLst(QStringList& files) {
  const ReceiverSettings& rs = receiverSettings();
  DownloadedFiles::DecryptFileListGPG(rs.WorkingDirectory, rs.PGPPassphrase, true, files);
}
