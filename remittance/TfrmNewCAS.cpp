#include "remittance/TfrmNewCAS.h"

TfrmNewCAS::TfrmNewCAS(QWidget* parent) : QDialog(parent) {
  setObjectName("frmNewCAS");
  setWindowTitle("New Adjustment Group");
}
