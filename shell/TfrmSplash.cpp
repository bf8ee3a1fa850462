#include "shell/TfrmSplash.h"

TfrmSplash::TfrmSplash(QWidget* parent) : QDialog(parent) {
  setObjectName("frmSplash");
  setWindowTitle("About");
}
