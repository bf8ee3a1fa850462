// The viewer's prints of a check: its EOB, filtered or whole, and the legend.
#include "platform/Dialogs.h"
#include "remittance/Tfrm835View.h"

namespace {

void notAvailableYet(const QString& caption) {
  Dialogs::showMessage(QStringLiteral("\"%1\" is not available yet.").arg(caption));
}

}  // namespace

void Tfrm835View::tbPrintClick() { notAvailableYet(QStringLiteral("Print 835/EOB")); }
void Tfrm835View::PrintEOBLegend1Click() { notAvailableYet(QStringLiteral("Print EOB Legend")); }
void Tfrm835View::PrintDeniedClaims1Click() { notAvailableYet(QStringLiteral("Print Denied Claims")); }
void Tfrm835View::PrintClaimReversals1Click() { notAvailableYet(QStringLiteral("Print Claim Reversals")); }
void Tfrm835View::PrintSecondaryPaymentsOnly1Click() { notAvailableYet(QStringLiteral("Print Secondary Payments Only")); }
