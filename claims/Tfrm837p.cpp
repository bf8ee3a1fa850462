/*
 * Gives the object a fixed name and passes ownership to the parent, if any.
 */
#include "claims/Tfrm837p.h"

Tfrm837p::Tfrm837p(QObject* parent) : QObject(parent) { setObjectName("frm837p"); }
