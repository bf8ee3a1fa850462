#include "shell/TfrmSrchReceiver.h"

TfrmSrchReceiver::TfrmSrchReceiver(QWidget* parent) : QDialog(parent) {
  setObjectName("frmSrchReceiver");
}
