#include "remittance/TfrmRemitTRN.h"

TfrmRemitTRN::TfrmRemitTRN(QWidget* parent) : QDialog(parent) {
  setObjectName("frmRemitTRN");
  setWindowTitle("Transaction Payment Detail");
}
