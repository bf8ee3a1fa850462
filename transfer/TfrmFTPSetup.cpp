#include "transfer/TfrmFTPSetup.h"

TfrmFTPSetup::TfrmFTPSetup(QWidget* parent) : QDialog(parent) {
  setObjectName("frmFTPSetup");
  setWindowTitle("Connection Setup");
}
