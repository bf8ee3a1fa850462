#include "remittance/Tfrm835View.h"

Tfrm835View::Tfrm835View(QWidget* parent) : QDialog(parent) {
  setObjectName("frm835View");
  setWindowTitle("835 Viewer");
}
