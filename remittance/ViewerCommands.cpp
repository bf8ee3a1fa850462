// The 835 viewer's maintenance commands: marks, filters, the working tables,
// the check's 835 file, the removal of a file's checks, and the find.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/FileFiling.h"
#include "platform/Launcher.h"
#include "remittance/AutopostWindow.h"
#include "remittance/EobIndex.h"
#include "remittance/EobsModel.h"
#include "remittance/Tfrm835View.h"
#include "shell/TfrmOutput.h"
#include "shell/RowSearch.h"
#include "shell/TfrmPracticeManagement.h"
#include "shell/Vorland.h"
#include "shell/WindowRegistry.h"

namespace {

const QString kCopyFailed = QStringLiteral("An Error occured while copying the file.");

qint64 idOf(const QVariantMap& row) { return row.value(QStringLiteral("ID")).toLongLong(); }

}  // namespace

void Tfrm835View::Refresh1Click() {
  SavePendingEdits();
  const std::optional<QVariantMap> focused = FocusedRow();
  OpenTable();
  if (!focused || !FocusCheck(idOf(*focused))) FocusLastRow();
}

void Tfrm835View::MarkAllPrinted1Click() {
  if (!Dialogs::askYesNo(QStringLiteral("Do you want to mark all EOBs printed?"))) return;
  try {
    IndexDb().exec(QStringLiteral(R"(UPDATE "EOBS" SET "Printed" = :on WHERE "Printed" = :off)"),
                   {{QStringLiteral("on"), 1}, {QStringLiteral("off"), 0}}, QLatin1String(EobIndex::kTable));
  } catch (const DbError& e) {
    Dialogs::showMessage(e.message());
  }
  Refresh1Click();
}

void Tfrm835View::FixArchivedStatus1Click() {
  try {
    IndexDb().exec(QStringLiteral(R"(UPDATE "EOBS" SET "Archived" = :off WHERE "Archived" IS NULL)"),
                   {{QStringLiteral("off"), 0}}, QLatin1String(EobIndex::kTable));
  } catch (const DbError& e) {
    Dialogs::showMessage(e.message());
  }
  Refresh1Click();
}

void Tfrm835View::MarkThisListArchived1Click() {
  if (!Dialogs::askYesNo(QStringLiteral("Are you sure you want to mark all listed EOBs as Archived?"))) return;
  setArchived(true);
}

void Tfrm835View::UnmarkThisListArchived1Click() {
  if (!Dialogs::askYesNo(QStringLiteral("Are you sure you want to mark all listed EOBs as not Archived?"))) return;
  setArchived(false);
}

void Tfrm835View::setArchived(bool archived) {
  if (!SavePendingEdits()) return;
  QList<qint64> listed;
  for (int i = 0; i < DisplayedRowCount(); ++i) listed << idOf(DisplayedRow(i));
  try {
    Database& db = IndexDb();
    // The whole list or none of it.
    Transaction unit(db);
    QSqlQuery mark = db.prepare(QStringLiteral(R"(UPDATE "EOBS" SET "Archived" = :v WHERE "ID" = :id)"));
    for (qint64 id : listed) db.run(mark, {{QStringLiteral("v"), int(archived)}, {QStringLiteral("id"), id}},
                                    QLatin1String(EobIndex::kTable));
    unit.commit();
  } catch (const DbError& e) {
    Dialogs::showMessage(e.message());
  }
  Refresh1Click();
}

void Tfrm835View::DeleteWorkingTables1Click() {
  if (autopost) autopost->CloseWorkingFolder();
  const std::optional<QVariantMap> focused = FocusedRow();
  if (!focused) return;
  QString folder;
  try {
    folder = EOBWorkingFolder(idOf(*focused));
  } catch (const std::exception& e) {
    Dialogs::showMessage(QString::fromStdString(e.what()));
    return;
  }
  if (!QFileInfo::exists(folder)) {
    Dialogs::showMessage(QStringLiteral("Working tables for this EOB do not exists."));
    return;
  }
  if (!Dialogs::askYesNo(QStringLiteral("Do you want to delete the working tables. All progress for the EOB will be lost.")))
    return;
  // All of the check's tables go, or none: a check never keeps a part of its
  // state that a later Apply would take for the whole.
  const QString file = Database::folderDatabaseFile(folder);
  if (QFileInfo::exists(file)) {
    try {
      std::unique_ptr<Database> work = Database::openFolder(folder);
      Transaction unit(*work);
      const QList<QVariantMap> tables = work->rows(QStringLiteral(
          R"(SELECT "name" FROM "sqlite_master" WHERE "type" = 'table' AND "name" NOT LIKE 'sqlite%')"));
      for (const QVariantMap& t : tables) {
        const QString name = t.value(QStringLiteral("name")).toString();
        work->exec(QStringLiteral("DROP TABLE %1").arg(Database::quoted(name)), {}, name);
      }
      unit.commit();
    } catch (const DbError& e) {
      Dialogs::showMessage(e.message());
      return;
    }
    for (const QString& f : {file, file + QStringLiteral("-journal"), file + QStringLiteral("-wal"),
                             file + QStringLiteral("-shm")})
      QFile::remove(f);
  }
  if (QDir().rmdir(folder)) {
    Dialogs::showMessage(QStringLiteral("Directory sucessfully deleted"));
  } else {
    Dialogs::showMessage(QStringLiteral("Unable to delete directory"));
    Launcher::open(folder);
  }
}

void Tfrm835View::ChangeTransactionNoteType1Click() {
  if (!Dialogs::askYesNo(QStringLiteral(
          "Are you sure you want to change all Statement Note documentation type to Transaction Note(Internal Use)")))
    return;
  TfrmPracticeManagement* gateway = win().frmPracticeManagement;
  if (!gateway || !gateway->isPracticeOpen()) {
    Dialogs::showMessage(QStringLiteral("The practice database is not open."));
    return;
  }
  try {
    gateway->practiceDb().exec(
        QStringLiteral(R"(UPDATE "MWTRN" SET "Documentation Type" = :internal WHERE "Documentation Type" = :statement)"),
        {{QStringLiteral("internal"), QStringLiteral("T")}, {QStringLiteral("statement"), QStringLiteral("S")}},
        QStringLiteral("MWTRN"));
  } catch (const DbError& e) {
    Dialogs::showMessage(e.message());
    return;
  }
  Dialogs::message(QStringLiteral("Update finished."), {Dialogs::Button::Ok}, std::nullopt, Dialogs::Icon::Information);
}

QString Tfrm835View::copyCheckFileTo(const QVariantMap& check) {
  const QString source = CheckFile(check);
  const QString name = check.value(QStringLiteral("FileName")).toString();
  const std::optional<QString> target =
      Dialogs::saveFile(QStringLiteral("Copy File to..."), Vorland::GetMyDocumentsFolder() + name);
  if (!target || target->isEmpty()) return QString();
  try {
    if (source.isEmpty() || !QFileInfo::exists(source))
      throw FileFiling::FileFilingError(QStringLiteral("The 835 file is missing."));
    FileFiling::CopyTo(source, *target);
  } catch (const FileFiling::FileFilingError&) {
    Dialogs::showMessage(kCopyFailed);
    return QString();
  }
  return *target;
}

void Tfrm835View::CopyFile2Click() {
  const std::optional<QVariantMap> focused = FocusedRow();
  if (focused) copyCheckFileTo(*focused);
}

void Tfrm835View::Open835FileinWordpad1Click() {
  const std::optional<QVariantMap> focused = FocusedRow();
  TfrmOutput* output = win().frmOutput;
  if (!focused || !output) return;
  const QString path = CheckFile(*focused);
  if (path.isEmpty() || !QFileInfo::exists(path)) {
    Dialogs::showMessage(QStringLiteral("Could not find ") +
                         (path.isEmpty() ? focused->value(QStringLiteral("FileName")).toString() : path));
    return;
  }
  try {
    output->SetText(FileFiling::ReadFileText(path));
  } catch (const FileFiling::FileFilingError& e) {
    Dialogs::showMessage(e.message());
    return;
  }
  output->ShowModal();
}

void Tfrm835View::Export835file1Click() {
  const std::optional<QVariantMap> focused = FocusedRow();
  if (!focused) return;
  if (EraExportDir.isEmpty() || !QFileInfo(EraExportDir).isDir()) {
    Dialogs::showMessage(QStringLiteral("Directory does not exists, ") + EraExportDir);
    return;
  }
  const QString path = CheckFile(*focused);
  if (path.isEmpty() || !QFileInfo::exists(path)) {
    Dialogs::showMessage(QStringLiteral("Could not find ") +
                         (path.isEmpty() ? focused->value(QStringLiteral("FileName")).toString() : path));
    return;
  }
  const QString target = QDir(EraExportDir).filePath(QFileInfo(path).fileName());
  // A file exported before stays as it is.
  if (QFileInfo::exists(target)) return;
  try {
    FileFiling::CopyTo(path, target);
  } catch (const FileFiling::FileFilingError&) {
    Dialogs::showMessage(kCopyFailed);
  }
}

void Tfrm835View::FilterChecksFromSameFileAsSelectedEOB1Click() {
  const std::optional<QVariantMap> focused = FocusedRow();
  if (!focused) return;
  if (!SavePendingEdits()) return;
  DisableButts(false);
  const QString name = focused->value(QStringLiteral("FileName")).toString();
  setFilter(EobsModel::FileName, name, name);
  if (!FocusCheck(idOf(*focused))) FocusLastRow();
  DisableButts(true);
}

void Tfrm835View::HideArchivedEOBs1Click() {
  if (!SavePendingEdits()) return;
  const std::optional<QVariantMap> focused = FocusedRow();
  DisableButts(false);
  setFilter(EobsModel::Archived, false, QStringLiteral("False"));
  if (!focused || !FocusCheck(idOf(*focused))) FocusLastRow();
  DisableButts(true);
}

void Tfrm835View::OpenWorkingDirectory1Click() {
  const std::optional<QVariantMap> focused = FocusedRow();
  if (!focused) return;
  try {
    const QString folder = EOBWorkingFolder(idOf(*focused));
    if (QFileInfo(folder).isDir())
      Launcher::open(folder);
    else
      Dialogs::showMessage(QStringLiteral("Directory does not exist."));
  } catch (const std::exception& e) {
    Dialogs::showMessage(QString::fromStdString(e.what()));
  }
}

void Tfrm835View::CopyFileandDeleteAssociatedChecks1Click() {
  const std::optional<QVariantMap> focused = FocusedRow();
  if (!focused) return;
  if (!Dialogs::askYesNo(
          QStringLiteral("Have you deleted the working tables for each of the checks associated with this file?")))
    return;
  if (!SavePendingEdits()) return;
  const QString target = copyCheckFileTo(*focused);
  if (target.isEmpty()) return;
  if (!QFileInfo::exists(target)) {
    Dialogs::showMessage(QStringLiteral("File copy could not be verified."));
    return;
  }
  if (!Dialogs::askYesNo(QStringLiteral("Continue and Delete the Associated Checks?"))) return;
  const QString source = CheckFile(*focused);
  // The checks go before their file: a file without rows is only a stray
  // file, while rows without their file would be checks that can never be
  // read.
  try {
    IndexDb().exec(QStringLiteral(R"(DELETE FROM "EOBS" WHERE UPPER("FileName") = UPPER(:name))"),
                   {{QStringLiteral("name"), focused->value(QStringLiteral("FileName")).toString()}},
                   QLatin1String(EobIndex::kTable));
  } catch (const DbError& e) {
    Dialogs::showMessage(e.message());
    return;
  }
  if (QFileInfo::exists(source) && !QFile::remove(source))
    Dialogs::showMessage(QStringLiteral("The file %1 could not be deleted.").arg(QDir::toNativeSeparators(source)));
  Refresh1Click();
}

void Tfrm835View::tbSearch835FileClick() {
  Dialogs::FindOptions options;
  options.name = QStringLiteral("FindDialog1");
  options.caption = QStringLiteral("Find");
  options.text = findText_;
  options.direction = findDirection_;
  Dialogs::find(
      options,
      [this](const Dialogs::FindRequest& request) {
        findText_ = request.text;
        findDirection_ = request.direction;
        FindFileContaining(request.text, request.direction);
        return false;  // one search a showing
      },
      this);
}

bool Tfrm835View::FindFileContaining(const QString& text, Dialogs::FindDirection direction) {
  const int count = DisplayedRowCount();
  if (count == 0 || text.isEmpty()) return false;
  auto holdsText = [&] {
    const std::optional<QVariantMap> row = FocusedRow();
    if (!row) return false;
    const QString path = CheckFile(*row);
    if (path.isEmpty() || !QFileInfo::exists(path)) return false;
    try {
      return FileFiling::ReadFileText(path).contains(text, Qt::CaseInsensitive);
    } catch (const FileFiling::FileFilingError&) {
      return false;
    }
  };

  return RowSearch::findRowHolding(
      count, direction, [this] { return FocusedIndex(); }, [this](int row) { FocusDisplayed(row); }, holdsText);
}
