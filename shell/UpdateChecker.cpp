#include "shell/UpdateChecker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>

#include "platform/Dialogs.h"
#include "platform/FileFiling.h"
#include "platform/Folders.h"
#include "platform/HttpClient.h"
#include "shell/TfrmProgress.h"
#include "shell/UpdateFile.h"
#include "shell/Vorland.h"
#include "shell/WindowRegistry.h"

UpdateChecker::UpdateChecker(QObject* parent) : QObject(parent) { setObjectName("updateChecker"); }

QString UpdateChecker::programFile() const { return ProgramFile.isEmpty() ? Folders::programFile() : ProgramFile; }

QString UpdateChecker::programFolder() const {
  if (!ProgramFolderOverride.isEmpty()) return Folders::withSlash(ProgramFolderOverride);
  return Folders::withSlash(QFileInfo(programFile()).absolutePath());
}

bool UpdateChecker::SameFileName(const QString& listed, const QString& fileName) {
  auto baseName = [](QString name) {
    name = name.trimmed();
    const qsizetype cut = qMax(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    name = name.mid(cut + 1);
    if (name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive)) name.chop(4);
    return name;
  };
  const QString a = baseName(listed);
  return !a.isEmpty() && a.compare(baseName(fileName), Qt::CaseInsensitive) == 0;
}

bool UpdateChecker::ServerSet() {
  return !Vorland::UpdateHost().trimmed().isEmpty() || !Vorland::UpdateFallbackHost().trimmed().isEmpty();
}

bool UpdateChecker::Fetch(const QString& path, const QString& targetFile,
                          const std::function<QString(const QString&)>& check, QString* error, bool* refused) {
  bool refusedByCheck = false;
  HttpClient::FileCheck guarded;
  if (check)
    guarded = [&](const QString& temp) {
      const QString fault = check(temp);
      refusedByCheck = !fault.isEmpty();
      return fault;
    };
  QStringList faults;
  for (const QString& host : {Vorland::UpdateHost().trimmed(), Vorland::UpdateFallbackHost().trimmed()}) {
    if (host.isEmpty()) continue;
    HttpClient http;
    http.setHost(host);
    http.setPort(Port);
    http.setUseProxy(UseProxy);
    if (TfrmProgress* progress = win().frmProgress)
      connect(&http, &HttpClient::progress, progress, [progress](qint64 position, qint64 total) {
        // Kilobytes, so that large files stay inside the gauge's range.
        progress->gCurrent->setMaximum(int(qMax<qint64>(1, total / 1024)));
        progress->gCurrent->setValue(int(qMin<qint64>(position, total > 0 ? total : position) / 1024));
      });
    if (http.getFile(path, targetFile, guarded)) return true;
    faults << http.lastError();
    if (refusedByCheck) break;  // the other address would only serve the same file
  }
  if (refused) *refused = refusedByCheck;
  if (error)
    *error = faults.isEmpty() ? QStringLiteral("No update server is set: the registry values \"Update Host\" and "
                                               "\"Update Fallback Host\" of Software\\Sablecrest are empty.")
                              : faults.join(QLatin1Char('\n'));
  return false;
}

bool UpdateChecker::UpdateAvailable(const QString& fileName) {
  const QString name = fileName.isEmpty() ? programFile() : fileName;
  const QString file = FileFiling::FindFileNoCase(name);
  if (file.isEmpty()) {
    Dialogs::showMessage(QStringLiteral("Could not find the file specified. ") + name);
    return false;
  }
  int major = 0, minor = 0, release = 0, build = 0;
  QString versionText;
  Vorland::GetFileVersionNumbers(file, major, minor, release, build, versionText);

  // The list of the last check stays beside the program; a fetch that fails
  // must never leave it to be read as this check's list.
  const QString list = programFolder() + QString::fromLatin1(Vorland::UpdateListFile);
  QFile::remove(list);
  QString error;
  if (!Fetch(QString::fromLatin1(Vorland::UpdatePath) + QString::fromLatin1(Vorland::UpdateListFile), list, {}, &error))
    throw UpdateError(error);

  const TUpdateFile records = TUpdateFile::fromFile(list);
  const QString checked = QFileInfo(file).fileName();
  const QString running = QFileInfo(programFile()).fileName();
  for (int i = 0; i < records.Count(); ++i) {
    const TUpdateRecord& r = records.Items(i);
    if (!r.isFile() || !SameFileName(r.FileName, checked)) continue;
    if (SameFileName(r.FileName, running)) AvailableVersion = r.versionText();
    if (r.Major != major) return r.Major > major;
    if (r.Minor != minor) return r.Minor > minor;
    return r.Release > release;
  }
  return false;
}
