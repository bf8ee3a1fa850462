#include "inbox/TfrmPostTransmit.h"

TfrmPostTransmit::TfrmPostTransmit(QWidget* parent) : QDialog(parent) {
  setObjectName("frmPostTransmit");
}
