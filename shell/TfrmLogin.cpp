#include "shell/TfrmLogin.h"

TfrmLogin::TfrmLogin(QWidget* parent) : QDialog(parent) {
  setObjectName("frmLogin");
}
