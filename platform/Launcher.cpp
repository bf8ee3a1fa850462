#include "platform/Launcher.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QUrl>

#include "platform/Dialogs.h"

namespace Launcher {

bool open(const QString& fileOrUrl) {
  if (Dialogs::isScripted()) {
    Dialogs::logEntry(QStringLiteral("OPEN ") + fileOrUrl);
    return true;
  }
  if (fileOrUrl.isEmpty()) return false;
  // "scheme:..." with a scheme of two letters or more is a URL; anything else a file.
  static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
  if (scheme.match(fileOrUrl).hasMatch()) return QDesktopServices::openUrl(QUrl(fileOrUrl));
  const QFileInfo file(fileOrUrl);
  if (!file.exists()) return false;
  return QDesktopServices::openUrl(QUrl::fromLocalFile(file.absoluteFilePath()));
}

bool run(const QString& program, const QStringList& arguments, const QString& workingFolder) {
  if (Dialogs::isScripted()) {
    QStringList words{QStringLiteral("RUN"), program};
    words += arguments;
    if (!workingFolder.isEmpty()) words << QStringLiteral("IN") << workingFolder;
    Dialogs::logEntry(words.join(u' '));
    return true;
  }
  if (program.isEmpty()) return false;
  return QProcess::startDetached(program, arguments, workingFolder);
}

}  // namespace Launcher
