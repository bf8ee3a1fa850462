#include "remittance/Tfrm835Rpt.h"

Tfrm835Rpt::Tfrm835Rpt(QWidget* parent) : QDialog(parent) {
  setObjectName("frm835Rpt");
}
