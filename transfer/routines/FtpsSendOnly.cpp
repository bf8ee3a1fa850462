// The rows of the FTP-over-SSL clearinghouses that only take claims: INGENIX and CLAIMSNET.
#include "transfer/routines/RoutineFamilies.h"

#include "transfer/TfrmFtp.h"

namespace TransferRoutines {

// FTP over SSL, send only: the window keeps the caption of the last routine.

Routine ingenix() {
  // The clearinghouse's instructions give no port: the connection keeps
  // whatever port it was last set to.
  Routine r = ftpRoutine(QStringLiteral("ftpIngenix"), QStringLiteral("INGENIX"), FtpClient::Protocol::FtpsExplicit, 0);
  r.portFrom = PortFrom::Component;
  r.hasDefaultHost = true;
  r.upload.enabled = true;
  r.upload.remoteFolder = QStringLiteral("inbound");
  r.upload.handOver = false;
  r.download.when = DownloadWhen::Never;
  return r;
}

Routine claimsNet() {
  Routine r = ftpRoutine(QStringLiteral("ftpCLAIMSNET"), QStringLiteral("CLAIMSNET"), FtpClient::Protocol::FtpsExplicit, 21);
  r.hasDefaultHost = true;
  // The folders lie below the login folder, not at the server's root.
  r.hooks.root = [](const Run&) { return QStringLiteral("./"); };
  // A call without a file still looks at the root: the receive dispatch runs
  // it only to connect.
  r.listRootAfterConnect = true;
  r.upload.enabled = true;
  r.upload.check =
      inRoot(QStringLiteral("import"), QStringLiteral("The inbound directory could not be found on the server."));
  r.upload.remoteFolder = QStringLiteral("import");
  r.upload.handOver = false;
  r.download.when = DownloadWhen::Never;
  return r;
}

}  // namespace TransferRoutines

// Entry points of the dispatch.

bool TfrmFtp::ftpIngenix(const QString& FileName, const QString& Login, const QString& Password, const QString& Host,
                         int Mode) {
  return RunRoutine(QStringLiteral("ftpIngenix"), TransferRoutines::makeArgs(FileName, Login, Password, Host, Mode));
}

bool TfrmFtp::ftpCLAIMSNET(const QString& FileName, const QString& Login, const QString& Password, const QString& Host,
                           int Mode) {
  return RunRoutine(QStringLiteral("ftpCLAIMSNET"), TransferRoutines::makeArgs(FileName, Login, Password, Host, Mode));
}
