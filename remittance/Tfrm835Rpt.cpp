#include "remittance/Tfrm835Rpt.h"

#include "platform/Dialogs.h"

Tfrm835Rpt::Tfrm835Rpt(QWidget* parent) : QDialog(parent) {
  setObjectName("frm835Rpt");
}

void Tfrm835Rpt::Show835(AutopostCheck&, const ClaimFilter&) {
  printed_ = false;
  Dialogs::showMessage(QStringLiteral("\"Sablecrest EOB\" is not available yet."));
}

void Tfrm835Rpt::ShowPostingReport(AutopostCheck&, const ClaimFilter&) {
  Dialogs::showMessage(QStringLiteral("\"Autopost Detail Report\" is not available yet."));
}
