#include "BenchFolders.h"

#include <QDir>
#include <QFile>

namespace BenchFolders {

void usePrivateFolders(const QString& base, const QByteArray& dialogAnswers) {
  for (const char* sub : {"home", "config", "data", "cache", "runtime"}) QDir().mkpath(base + "/" + sub);
  // Qt refuses a runtime folder others may enter.
  QFile::setPermissions(base + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  qputenv("HOME", (base + "/home").toUtf8());
  qputenv("XDG_CONFIG_HOME", (base + "/config").toUtf8());
  qputenv("XDG_DATA_HOME", (base + "/data").toUtf8());
  qputenv("XDG_CACHE_HOME", (base + "/cache").toUtf8());
  qputenv("XDG_RUNTIME_DIR", (base + "/runtime").toUtf8());
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QFile script(base + "/dialog-script.txt");
  if (script.open(QIODevice::WriteOnly)) script.write(dialogAnswers);
  qputenv("SABLECREST_DIALOG_SCRIPT", script.fileName().toUtf8());
  qputenv("SABLECREST_DIALOG_LOG", (base + "/dialog-log.txt").toUtf8());
}

}  // namespace BenchFolders
