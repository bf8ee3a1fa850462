#include "claims/Tfrm837.h"

Tfrm837::Tfrm837(QWidget* parent) : QDialog(parent) {
  setObjectName("frm837");
  setWindowTitle("Claim Options");
}
