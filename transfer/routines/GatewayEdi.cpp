// The GATEWAYEDI row of the routine table: claims into "claims"; five report folders emptied in order.
#include "transfer/routines/RoutineFamilies.h"

#include "transfer/TfrmFtp.h"

namespace TransferRoutines {

// Only the claim status reports' folder is on every account; the others
// come with the services the practice takes, so their absence says nothing.
Routine gatewayEdi() {
  Routine r = sftpRoutine(QStringLiteral("ftpGEDI"), QStringLiteral("GATEWAYEDI"), Profile::B);
  r.caption = QStringLiteral("FTP Transmit.SSH {host}");
  r.hasDefaultHost = true;
  r.upload.enabled = true;
  r.upload.check =
      inRoot(QStringLiteral("claims"), QStringLiteral("The inbound directory could not be found on the server."));
  r.upload.remoteFolder = QStringLiteral("claims");
  r.upload.handOver = false;
  r.download.when = DownloadWhen::ReceiveCalls;
  r.download.honoursNoDownload = false;
  r.download.sources = {checkedSource(QStringLiteral("csrreports"), QStringLiteral("csrreports"),
                                      QStringLiteral("Outbound directory csrreports could not be found.")),
                        checkedSource(QStringLiteral("remits"), QStringLiteral("remits"), QString()),
                        checkedSource(QStringLiteral("277"), QStringLiteral("277"), QString()),
                        checkedSource(QStringLiteral("997"), QStringLiteral("997"), QString()),
                        checkedSource(QStringLiteral("reports"), QStringLiteral("reports"), QString())};
  r.download.after = AfterFetch::Delete;
  r.download.handOver = true;
  return r;
}

}  // namespace TransferRoutines

// Entry points of the dispatch.

bool TfrmFtp::ftpGEDI(const QString& FileName, const QString& Login, const QString& Password, const QString& Host,
                      const QString& LocalFolder, int Mode) {
  return RunRoutine(QStringLiteral("ftpGEDI"), TransferRoutines::makeArgs(FileName, Login, Password, Host, Mode, LocalFolder));
}
