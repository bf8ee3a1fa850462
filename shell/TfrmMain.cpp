#include "shell/TfrmMain.h"

TfrmMain::TfrmMain(QWidget* parent) : QMainWindow(parent) {
  setObjectName("frmMain");
  setWindowTitle("Sablecrest... Initializing windows");
}
