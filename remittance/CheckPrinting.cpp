// The viewer's prints of a check: its EOB, whole or of some of its claims,
// and the legend of its codes.
#include <QAction>

#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "remittance/AutopostWindow.h"
#include "remittance/EobsModel.h"
#include "remittance/Tfrm835Rpt.h"
#include "remittance/Tfrm835View.h"
#include "shell/ReceiverSettings.h"
#include "shell/WindowRegistry.h"

namespace {

QString errorText(const std::exception& e) {
  if (const auto* db = dynamic_cast<const DbError*>(&e)) return db->message();
  return QString::fromStdString(e.what());
}

}  // namespace

bool Tfrm835View::withPrintedCheck(const std::function<void(AutopostCheck& check, qint64 checkID)>& work) {
  if (!SavePendingEdits()) return false;
  const std::optional<QVariantMap> focused = FocusedRow();
  if (!focused) return false;
  const qint64 id = focused->value(QStringLiteral("ID")).toLongLong();
  try {
    if (ResolveCarrier(id).isEmpty()) {
      Dialogs::showMessage(QStringLiteral("Select a Medisoft Insurance Code before proceeding."));
      return false;
    }
    const QVariantMap check = tblReports->row(tblReports->rowOfId(id));
    const QString folder = PrepareWorkingFolder(check, false);
    // The auto-post window's components over the check, or components of
    // the print's own where no window was handed over.
    AutopostCheck own;
    AutopostCheck* open = &own;
    if (autopost) {
      autopost->OpenWorkingFolder(folder, PostingDate(check));
      open = &autopost->check();
    } else {
      const ReceiverSettings& rs = receiverSettings();
      own.open(folder, rs.DataPath, rs.PracticeProductDirectory);
    }
    struct Close {
      AutopostWindow* w;
      ~Close() {
        if (w) w->CloseWorkingFolder();
      }
    } closeAfter{autopost};
    work(*open, id);
    return true;
  } catch (const std::exception& e) {
    Dialogs::showMessage(errorText(e));
    return false;
  }
}

void Tfrm835View::Print835(const ClaimFilter& filter) {
  withPrintedCheck([&](AutopostCheck& check, qint64 id) {
    if (!filter.isEmpty() && check.countClaims(filter) == 0) {
      Dialogs::showMessage(QStringLiteral("There are no claims of this type to be printed."));
      return;
    }
    Tfrm835Rpt* rpt = win().frm835Rpt;
    if (!rpt) return;
    rpt->Show835(check, filter);
    if (rpt->printed()) storeFlag(id, QStringLiteral("Printed"), true);
  });
}

void Tfrm835View::tbPrintClick() {
  tbPrint->setEnabled(false);
  const Qt::WindowStates state = windowState();
  setWindowState(state & ~(Qt::WindowMaximized | Qt::WindowMinimized));
  Print835();
  setWindowState(state);
  tbPrint->setEnabled(true);
}

void Tfrm835View::PrintEOBLegend1Click() {
  withPrintedCheck([](AutopostCheck& check, qint64) {
    if (Tfrm835Rpt* rpt = win().frm835Rpt) rpt->Show835Legend(check);
  });
}

void Tfrm835View::PrintDeniedClaims1Click() { Print835({{QStringLiteral("ClaimStatus"), QStringLiteral("="), QStringLiteral("4")}}); }

void Tfrm835View::PrintClaimReversals1Click() {
  Print835({{QStringLiteral("ClaimStatus"), QStringLiteral("="), QStringLiteral("22")}});
}

void Tfrm835View::PrintSecondaryPaymentsOnly1Click() { Print835({{QStringLiteral("ClmSeq"), QStringLiteral("="), 2}}); }
