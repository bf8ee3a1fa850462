// The viewer's reading of one check into its working folder.
#include <fcntl.h>
#include <unistd.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTemporaryDir>

#include "platform/Database.h"
#include "platform/Folders.h"
#include "remittance/CodeTables.h"
#include "remittance/Era835Reader.h"
#include "remittance/MappingTables.h"
#include "remittance/Tfrm835Setup.h"
#include "remittance/Tfrm835View.h"
#include "remittance/WorkingTables.h"
#include "shell/ReceiverSettings.h"
#include "shell/TfrmPracticeManagement.h"
#include "shell/TfrmProgress.h"
#include "shell/WindowRegistry.h"

namespace {

Era835Reader::CarrierDefaults carrierDefaults(const QString& insuranceCode) {
  Era835Reader::CarrierDefaults out;
  TfrmPracticeManagement* gateway = win().frmPracticeManagement;
  if (!gateway || !gateway->isPracticeOpen() || insuranceCode.isEmpty()) return out;
  const QList<QVariantMap> rows = gateway->practiceDb().rows(
      QStringLiteral(R"(SELECT "Default Write Off Code", "Default Deductible Code" FROM "MWINS" WHERE "Code" = :code)"),
      {{"code", insuranceCode}});
  if (rows.isEmpty()) return out;
  out.exists = true;
  out.writeOffCode = rows.first().value(QStringLiteral("Default Write Off Code")).toString().trimmed();
  out.deductibleCode = rows.first().value(QStringLiteral("Default Deductible Code")).toString().trimmed();
  return out;
}

// The rename of the folder survives a crash once the parent's entry is on disk.
void syncFolder(const QString& folder) {
  const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

// The progress window while the file is read: its current gauge in per mille
// of the file, window messages now and then.
struct ReadingProgress {
  TfrmProgress* window = win().frmProgress;
  ReadingProgress() {
    if (!window) return;
    window->gTotal->setVisible(false);
    window->gCurrent->setRange(0, 1000);
    window->gCurrent->setValue(0);
    window->Label1->setText(QStringLiteral("Reading 835 File."));
    window->show();
    window->raise();
  }
  ~ReadingProgress() {
    if (!window) return;
    window->gTotal->setVisible(true);
    window->close();
  }
  void advance(qint64 done, qint64 total) {
    if (window) window->gCurrent->setValue(total > 0 ? int(done * 1000 / total) : 1000);
    QCoreApplication::processEvents();
  }
};

}  // namespace

QString Tfrm835View::IndexFolder() const {
  if (!conn835Folder.isEmpty()) return conn835Folder;
  return Folders::withSlash(receiverSettings().EDIReportsDirectory) + QStringLiteral("835/");
}

QString Tfrm835View::EOBWorkingFolder(qint64 CheckID) const {
  const Tfrm835Setup* options = win().frm835Setup;
  const bool usePrefix = options && options->cbUsePrefix->isChecked();
  return WorkingTables::EOBWorkingFolder(IndexFolder(), CheckID, usePrefix, usePrefix ? options->edtPrefix->text() : QString());
}

bool Tfrm835View::ReadIn835(const QString& FileName, const QString& TransactionSetControl,
                            const QString& InterchangeControl, const QString& InsuranceCode, qint64 CheckID,
                            const QString& GroupControl) {
  const QString folder = EOBWorkingFolder(CheckID);
  if (QFileInfo::exists(folder))
    throw Era835ReadError(QStringLiteral("The check %1 was read before: its working folder %2 exists.")
                              .arg(CheckID)
                              .arg(QDir::toNativeSeparators(folder)));
  const ReceiverSettings& rs = receiverSettings();
  if (rs.PracticeProductDirectory.isEmpty())
    throw Era835ReadError(QStringLiteral("The check %1 cannot be read: the practice's folder is not known.").arg(CheckID));
  CreateMappingTables();
  const QString mappingFile = Database::folderDatabaseFile(rs.PracticeProductDirectory);

  const QString parent = QFileInfo(folder).absolutePath();
  QDir().mkpath(parent);
  // Beside the working folder, under a name no command takes for a check's.
  QTemporaryDir building(parent + QStringLiteral("/.reading-%1-XXXXXX").arg(CheckID));
  if (!building.isValid())
    throw Era835ReadError(QStringLiteral("The check %1 cannot be read: no folder could be made in %2.")
                              .arg(CheckID)
                              .arg(QDir::toNativeSeparators(parent)));
  {
    ReadingProgress progress;
    std::unique_ptr<Database> conn835Post = Database::openFolder(building.path());
    CodeTables::Lookup codes(rs.SharedProductDirectory);
    Era835Reader reader(*conn835Post, mappingFile, &codes, carrierDefaults(InsuranceCode));
    reader.read({FileName, InterchangeControl, GroupControl, TransactionSetControl, InsuranceCode},
                [&progress](qint64 done, qint64 total) { progress.advance(done, total); });
  }
  if (!QDir().rename(building.path(), folder))
    throw Era835ReadError(QStringLiteral("The check %1 was read but its working folder %2 could not be put in place.")
                              .arg(CheckID)
                              .arg(QDir::toNativeSeparators(folder)));
  building.setAutoRemove(false);
  syncFolder(parent);
  return true;
}
