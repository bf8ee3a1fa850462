#include "remittance/TfrmRemitInfo.h"

TfrmRemitInfo::TfrmRemitInfo(QWidget* parent) : QDialog(parent) {
  setObjectName("frmRemitInfo");
  setWindowTitle("Secondary EDI Claims List");
}
