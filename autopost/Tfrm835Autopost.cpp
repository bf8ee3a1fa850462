#include "autopost/Tfrm835Autopost.h"

Tfrm835Autopost::Tfrm835Autopost(QWidget* parent) : QDialog(parent) {
  setObjectName("frm835Autopost");
}
