#include "transfer/RoutineTable.h"

#include "platform/Dialogs.h"
#include "transfer/TfrmFtp.h"
#include "transfer/routines/RoutineFamilies.h"

namespace TransferRoutines {

const QList<Routine>& routines() {
  static const QList<Routine> table = {navicure(), careVu(),   wcedi(),     realMed(),         jopari(), officeAlly(),
                                       ata(),      mdOnline(), ingenix(),   claimsNet(),       p2pLink(), iPlexus(),
                                       paySpan(),  practiceInsight(), zirMed(), ens(),         payerHost(), capario(),
                                       availity(), gatewayEdi(), tmhp()};
  return table;
}

const Routine* find(const QString& name) {
  for (const Routine& r : routines())
    if (r.name.compare(name, Qt::CaseInsensitive) == 0) return &r;
  return nullptr;
}

bool runByName(TfrmFtp& window, const QString& routineName, const Args& args) {
  if (const Routine* routine = find(routineName)) return run(window, *routine, args);
  // What the start of every call does, so the dispatch reads no state left
  // over from an earlier call.
  window.FSendSucceeded = false;
  window.FDownloaded = false;
  window.FDownloadCount = 0;
  window.FTransferPhase = 0;
  Dialogs::showMessage(QStringLiteral("There is no transfer routine %1.").arg(routineName));
  return false;
}

}  // namespace TransferRoutines
