// The viewer's downloads from the update server: the code tables and the
// payment cross-reference program.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>

#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/FileFiling.h"
#include "platform/HttpClient.h"
#include "platform/SignatureCheck.h"
#include "remittance/CodeTables.h"
#include "remittance/Tfrm835View.h"
#include "shell/ReceiverSettings.h"
#include "shell/TfrmProgress.h"
#include "shell/TfrmSetup.h"
#include "shell/Vorland.h"
#include "shell/WindowRegistry.h"

namespace {

TfrmProgress* progressWindow() { return win().frmProgress; }

void showProgress() {
  if (TfrmProgress* p = progressWindow()) {
    p->gTotal->setValue(0);
    p->gCurrent->setValue(0);
    p->show();
    p->raise();
  }
}

void closeProgress() {
  if (TfrmProgress* p = progressWindow()) p->close();
}

int updatePort() {
  if (TfrmSetup* setup = win().frmSetup) return setup->UpdatePort();
  return Vorland::UpdatePort(false);
}

// The code-table files of the download folder, found in any letter case.
QList<QPair<CodeTables::Table, QString>> downloadedTables(const QString& folder) {
  QList<QPair<CodeTables::Table, QString>> out;
  for (const CodeTables::Table& t : CodeTables::tables()) {
    const QString path = FileFiling::FindFileNoCase(folder + t.fileName);
    if (!path.isEmpty()) out << qMakePair(t, path);
  }
  return out;
}

}  // namespace

QString Tfrm835View::ProgramFolder() const {
  return programFolder_.isEmpty() ? Vorland::GetProgramFolder() : Vorland::NormalizeFolder(programFolder_);
}


void Tfrm835View::httpConnProgress(qint64 position, qint64 total) {
  TfrmProgress* p = progressWindow();
  if (!p) return;
  // The gauge counts in kilobytes so that large files stay inside its range.
  p->gCurrent->setMaximum(int(qMax<qint64>(1, total / 1024)));
  p->gCurrent->setValue(int(qMin<qint64>(position, total > 0 ? total : position) / 1024));
}

bool Tfrm835View::CopyERASupport(bool onlyWhenMissing) {
  const QString shared = receiverSettings().SharedProductDirectory;
  if (shared.isEmpty()) return false;
  const auto files = downloadedTables(DownloadFolder());
  if (files.isEmpty()) return true;
  try {
    std::unique_ptr<Database> db = Database::openFolder(shared);
    CodeTables::importFiles(*db, files, onlyWhenMissing);
  } catch (const DbError& e) {
    Dialogs::showMessage(QStringLiteral("The ERA code tables could not be copied into %1: %2")
                             .arg(QDir::toNativeSeparators(shared), e.message()));
    return false;
  }
  return true;
}

bool Tfrm835View::failDownload(const QString& message) {
  closeProgress();
  DisableButts(true);
  Dialogs::showMessage(message);
  return false;
}

bool Tfrm835View::download(HttpClient& http, const QString& path, const QString& target, const QString& caption,
                           const std::function<QString(const QString&)>& check) {
  if (TfrmProgress* p = progressWindow()) {
    p->gTotal->setValue(0);
    p->Label1->setText(caption);
  }
  Dialogs::log(caption);  // the label's text, for headless runs
  return http.getFile(path, target, check);
}

bool Tfrm835View::UpdateERASupport() {
  DisableButts(false);
  const QString folder = DownloadFolder();
  if (!QDir().mkpath(folder))
    return failDownload(QStringLiteral("The download folder %1 could not be created.").arg(QDir::toNativeSeparators(folder)));
  const QString host = Vorland::UpdateHost();
  if (host.isEmpty()) return failDownload(QStringLiteral("The ERA code tables cannot be downloaded: no update server is set."));
  showProgress();
  HttpClient http;
  http.setHost(host);
  http.setPort(updatePort());
  connect(&http, &HttpClient::progress, this, &Tfrm835View::httpConnProgress);
  for (const CodeTables::Table& table : CodeTables::tables()) {
    const QString path = QString::fromLatin1(Vorland::UpdatePath) + QStringLiteral("/data/") + table.fileName;
    const bool ok = download(http, path, folder + table.fileName, QStringLiteral("Downloading ") + table.fileName,
                             [&table](const QString& file) { return CodeTables::checkFile(file, table); });
    if (!ok)
      return failDownload(QStringLiteral("The ERA code table %1 could not be downloaded: %2").arg(table.fileName, http.lastError()));
  }
  const bool copied = CopyERASupport(false);
  closeProgress();
  DisableButts(true);
  return copied;
}

bool Tfrm835View::DownloadFixPax() {
  DisableButts(false);
  const QString folder = DownloadFolder();
  if (!QDir().mkpath(folder))
    return failDownload(QStringLiteral("The download folder %1 could not be created.").arg(QDir::toNativeSeparators(folder)));
  const QString host = Vorland::UpdateHost();
  const QString name = QString::fromLatin1(kFixPaxProgram);
  if (host.isEmpty()) return failDownload(QStringLiteral("%1 cannot be downloaded: no update server is set.").arg(name));
  showProgress();
  HttpClient http;
  http.setHost(host);
  http.setPort(updatePort());
  connect(&http, &HttpClient::progress, this, &Tfrm835View::httpConnProgress);
  const QString file = folder + name;
  const QString signature = file + QStringLiteral(".sig");
  const QString path = QString::fromLatin1(kFixPaxPath);
  const QString caption = QStringLiteral("Downloading ") + name;
  if (!download(http, path, file, caption, {}))
    return failDownload(QStringLiteral("%1 could not be downloaded: %2").arg(name, http.lastError()));
  if (!download(http, path + QStringLiteral(".sig"), signature, caption, {})) {
    QFile::remove(file);
    return failDownload(QStringLiteral("%1 was deleted: it has no valid signature (%2)").arg(name, http.lastError()));
  }
  const SignatureCheck::Result check = SignatureCheck::verifyDetached(file, signature, Vorland::UpdateSigningKey());
  if (!check.valid) {
    QFile::remove(file);
    QFile::remove(signature);
    return failDownload(QStringLiteral("%1 was deleted and not placed: %2").arg(name, check.error));
  }
  const QString program = ProgramFolder();
  if (FileFiling::FindFileNoCase(program + name).isEmpty()) {
    try {
      // The signature goes first, so the program never stands there without it.
      FileFiling::CopyInto(signature, program, name + QStringLiteral(".sig"));
      FileFiling::CopyInto(file, program, name);
      QFile(program + name).setPermissions(QFile(program + name).permissions() | QFile::ExeOwner | QFile::ExeGroup);
    } catch (const FileFiling::FileFilingError& e) {
      return failDownload(QStringLiteral("%1 could not be placed in %2: %3").arg(name, QDir::toNativeSeparators(program), e.message()));
    }
  }
  closeProgress();
  DisableButts(true);
  return true;
}
