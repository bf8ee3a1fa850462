#include "shell/TfrmVendorCH.h"

TfrmVendorCH::TfrmVendorCH(QWidget* parent) : QDialog(parent) {
  setObjectName("frmVendorCH");
}
