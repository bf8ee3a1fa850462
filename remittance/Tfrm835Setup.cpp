#include "remittance/Tfrm835Setup.h"

Tfrm835Setup::Tfrm835Setup(QWidget* parent) : QDialog(parent) {
  setObjectName("frm835Setup");
  setWindowTitle("835 Remittance Application Setup");
}
