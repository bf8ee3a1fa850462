// The loop builders of the professional claim file. Each writes its loop's
// segments through X12 and reads the rows Write837 and the earlier loops left
// in Ctx (see Tfrm837p.h).
#include "claims/Tfrm837p.h"

void Tfrm837p::PayerChanged() {}
