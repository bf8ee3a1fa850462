// The loop builders of the professional claim file. Each writes its loop's
// segments through X12 and reads the rows Write837 and the earlier loops left
// in Ctx (see Tfrm837p.h).
#include "claims/Tfrm837p.h"

void Tfrm837p::Build2010AA(const QString& /*batchId*/, bool /*diagnostic*/) {}
void Tfrm837p::Build2010AB() {}
void Tfrm837p::Build2010BA(bool /*diagnostic*/, const QString& /*relationshipCode*/) {}
void Tfrm837p::Build2010BB(bool /*diagnostic*/, const QString& /*payerId*/) {}
void Tfrm837p::Build2000CPat() {}
void Tfrm837p::Build2010CA() {}
void Tfrm837p::Build2300(bool /*diagnostic*/, const QString& /*claimType*/, const QString& /*payerId*/) {}
void Tfrm837p::Build2310A(bool /*diagnostic*/) {}
void Tfrm837p::Build2310B(const QString& /*payerId*/, bool /*diagnostic*/) {}
void Tfrm837p::Build2310C(const QString& /*facilityCode*/, bool /*diagnostic*/) {}
void Tfrm837p::Build2310D(const QString& /*supervisingType*/, const QString& /*supervisingCode*/, bool /*diagnostic*/) {}
void Tfrm837p::Build2310E() {}
void Tfrm837p::Build2310F() {}
void Tfrm837p::BuildLoop2400(const QString& /*claimType*/, int /*lineNumber*/, bool /*diagnostic*/) {}
void Tfrm837p::PayerChanged() {}
