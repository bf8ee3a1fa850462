#include "shell/TfrmSetup.h"

TfrmSetup::TfrmSetup(QWidget* parent) : QDialog(parent) {
  setObjectName("frmSetup");
  setWindowTitle("Setup");
}
