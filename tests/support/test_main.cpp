#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

int main(int argc, char** argv) {
  // Isolate before Qt or any of our code looks at HOME or the XDG folders.
  QTemporaryDir root(QDir::tempPath() + "/sablecrest-test-XXXXXX");
  root.setAutoRemove(qEnvironmentVariableIsEmpty("SABLECREST_KEEP_TEST_DIRS"));
  const QString base = root.path();
  for (const char* sub : {"home", "config", "data", "cache", "runtime", "documents"})
    QDir().mkpath(base + "/" + sub);
  QFile::setPermissions(base + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  qputenv("SABLECREST_TEST_ROOT", base.toUtf8());
  qputenv("HOME", (base + "/home").toUtf8());
  qputenv("XDG_CONFIG_HOME", (base + "/config").toUtf8());
  qputenv("XDG_DATA_HOME", (base + "/data").toUtf8());
  qputenv("XDG_CACHE_HOME", (base + "/cache").toUtf8());
  qputenv("XDG_RUNTIME_DIR", (base + "/runtime").toUtf8());
  qputenv("XDG_DOCUMENTS_DIR", (base + "/documents").toUtf8());
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Tests answer every dialog from a script; an empty script means "first button".
  if (qEnvironmentVariableIsEmpty("SABLECREST_DIALOG_SCRIPT")) {
    QFile script(base + "/dialog-script.txt");
    script.open(QIODevice::WriteOnly);
    qputenv("SABLECREST_DIALOG_SCRIPT", script.fileName().toUtf8());
    qputenv("SABLECREST_DIALOG_LOG", (base + "/dialog-log.txt").toUtf8());
  }
  if (qEnvironmentVariableIsEmpty("SABLECREST_PRINT_DIR")) {
    QDir().mkpath(base + "/print");
    qputenv("SABLECREST_PRINT_DIR", (base + "/print").toUtf8());
  }

  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
