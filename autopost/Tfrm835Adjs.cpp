#include "autopost/Tfrm835Adjs.h"

Tfrm835Adjs::Tfrm835Adjs(QWidget* parent) : QDialog(parent) {
  setObjectName("frm835Adjs");
  setWindowTitle("ERA Autopost Adjustment List");
}
