#include "claims/Tfrm837Claims.h"

Tfrm837Claims::Tfrm837Claims(QWidget* parent) : QDialog(parent) {
  setObjectName("frm837Claims");
  setWindowTitle("Electronic Claims");
}
