#include <QApplication>

#include "app/Startup.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  app.setApplicationName("Sablecrest");
  const StartupOutcome startup = runStartup(app.arguments().mid(1));
  const int rc = startup.ended ? startup.exitCode : app.exec();
  destroyAllWindows();
  return rc;
}
