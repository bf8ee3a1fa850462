#include "remittance/TfrmRemitCLA.h"

TfrmRemitCLA::TfrmRemitCLA(QWidget* parent) : QDialog(parent) {
  setObjectName("frmRemitCLA");
  setWindowTitle("Claim Payment Detail");
}
