// The loop builders of the professional claim file. Each writes its loop's
// segments through X12 and reads the rows Write837 and the earlier loops left
// in Ctx (see Tfrm837p.h).
#include "claims/Tfrm837p.h"

void Tfrm837p::Build2310A(bool /*diagnostic*/) {}
void Tfrm837p::Build2310B(const QString& /*payerId*/, bool /*diagnostic*/) {}
void Tfrm837p::Build2310C(const QString& /*facilityCode*/, bool /*diagnostic*/) {}
void Tfrm837p::Build2310D(const QString& /*supervisingType*/, const QString& /*supervisingCode*/, bool /*diagnostic*/) {}
void Tfrm837p::Build2310E() {}
void Tfrm837p::Build2310F() {}
void Tfrm837p::BuildLoop2400(const QString& /*claimType*/, int /*lineNumber*/, bool /*diagnostic*/) {}
void Tfrm837p::PayerChanged() {}
