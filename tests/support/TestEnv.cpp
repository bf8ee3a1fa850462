#include "tests/support/TestEnv.h"

#include <QDir>

namespace TestEnv {
QString tempRoot() { return qEnvironmentVariable("SABLECREST_TEST_ROOT"); }

QString makeDir(const QString& relative) {
  QString path = QDir(tempRoot()).filePath(relative);
  QDir().mkpath(path);
  if (!path.endsWith('/')) path += '/';
  return path;
}

QString sourceDir() { return QStringLiteral(SABLECREST_SOURCE_DIR "/"); }
QString binaryDir() { return QStringLiteral(SABLECREST_BINARY_DIR "/"); }
}  // namespace TestEnv
