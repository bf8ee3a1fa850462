#include <QApplication>

#include "shell/TfrmMain.h"
#include "shell/WindowRegistry.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  app.setApplicationName("Sablecrest");
  createAllWindows();
  win().frmMain->show();
  const int rc = app.exec();
  destroyAllWindows();
  return rc;
}
