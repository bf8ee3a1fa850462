#include "claims/institutional/Tfrm837i.h"

Tfrm837i::Tfrm837i(QObject* parent) : QObject(parent) { setObjectName("frm837i"); }
