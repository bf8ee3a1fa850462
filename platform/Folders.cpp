#include "platform/Folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

namespace Folders {
namespace {

// An XDG base folder: the variable when it holds an absolute path, else the
// default below the home folder.
QString xdg(const char* variable, const QString& homeRelative) {
  const QString value = qEnvironmentVariable(variable);
  if (!value.isEmpty() && QDir::isAbsolutePath(value)) return withSlash(value);
  return withSlash(QDir::homePath() + u'/' + homeRelative);
}

}  // namespace

QString withSlash(const QString& folder) {
  if (folder.isEmpty() || folder.endsWith(u'/')) return folder;
  return folder + u'/';
}

QString userConfig() {
  const QString folder = xdg("XDG_CONFIG_HOME", QStringLiteral(".config")) + QStringLiteral("Sablecrest/");
  QDir().mkpath(folder);  // our own folder: the registry store and known hosts live here
  return folder;
}

QString appData() { return xdg("XDG_DATA_HOME", QStringLiteral(".local/share")); }

QString myDocuments() {
  QString value = qEnvironmentVariable("XDG_DOCUMENTS_DIR");
  if (value.startsWith(QLatin1String("$HOME"))) value = QDir::homePath() + value.mid(5);
  if (!value.isEmpty() && QDir::isAbsolutePath(value)) return withSlash(value);
  const QString standard = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  return withSlash(standard.isEmpty() ? QDir::homePath() : standard);
}

QString runtime() {
  const QString value = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!value.isEmpty() && QDir::isAbsolutePath(value) && QFileInfo(value).isDir()) return withSlash(value);
  // No session runtime folder: a private one of our own in the temporary folder.
  const QString folder = QDir::tempPath() + QStringLiteral("/sablecrest-runtime-%1/").arg(getuid());
  if (QDir().mkpath(folder))
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  return folder;
}

QString programFile() {
  if (QCoreApplication::instance()) return QCoreApplication::applicationFilePath();
  return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

QString programFolder() { return withSlash(QFileInfo(programFile()).absolutePath()); }

}  // namespace Folders
