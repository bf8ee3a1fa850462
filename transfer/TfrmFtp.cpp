#include "transfer/TfrmFtp.h"

TfrmFtp::TfrmFtp(QWidget* parent) : QDialog(parent) {
  setObjectName("frmFtp");
}
