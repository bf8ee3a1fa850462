// The CAREVU row of the routine table and its server rule.
#include "transfer/routines/RoutineFamilies.h"

#include "platform/RegistryStore.h"
#include "transfer/TfrmFtp.h"

namespace TransferRoutines {

// CAREVU: claims by type below IN, reports in the subfolders of out/, on the
// clearinghouse's own servers at the root and elsewhere in the practice's
// home folder.

Routine careVu() {
  Routine r = sftpRoutine(QStringLiteral("ftpCareVu"), QStringLiteral("CAREVU"), Profile::A);
  r.portFrom = PortFrom::Arguments;
  // The window names the clearinghouse's usual port even when the receiver
  // asked for 22.
  r.caption = QStringLiteral("FTP Transmit.SSH  {host}:2022");
  r.hasDefaultHost = true;
  r.upload.enabled = true;
  r.upload.handOver = true;
  r.hooks.root = [](const Run& run) { return careVuRoot(run.host(), run.args().Login, careVuKnownServers()); };
  r.hooks.chooseUpload = [](Run& run, Upload& upload) {
    const QString type = run.args().ClaimType;
    if (type == u"P") {
      upload.check = FolderCheck{QStringLiteral("IN"), QStringLiteral("X12_837P_5010_A1"),
                                 QStringLiteral("The inbound professional claims directory could not be found."), true};
      upload.remoteFolder = QStringLiteral("IN/X12_837P_5010_A1");
    } else if (type == u"I") {
      upload.check = FolderCheck{QStringLiteral("IN"), QStringLiteral("X12_837I_5010_A2"),
                                 QStringLiteral("The inbound institutional directory could not be found."), true};
      // Written in lower case by the clearinghouse's instructions; the
      // listed name takes its place, so a server that tells case is reached.
      upload.remoteFolder = QStringLiteral("IN/x12_837i_5010_a2");
    } else {
      refuseClaimType(run, upload);
    }
  };
  r.download.when = DownloadWhen::ReceiveCalls;
  r.download.honoursNoDownload = true;
  r.download.sources = {subfolderSource(QStringLiteral("out/"))};
  r.download.after = AfterFetch::Delete;
  r.download.handOver = true;
  return r;
}


QString careVuKnownServers() {
  const QString known =
      RegistryStore::readString(QStringLiteral("Software\\Sablecrest"), QStringLiteral("CAREVU Known Servers")).trimmed();
  const QString host = defaultHost(QStringLiteral("CAREVU"));
  return host.isEmpty() ? known : host + u';' + known;
}

QString careVuRoot(const QString& host, const QString& login, const QString& knownServers) {
  const bool known = !host.isEmpty() && (u';' + knownServers + u';').contains(u';' + host + u';', Qt::CaseSensitive);
  return known ? QStringLiteral("/") : QStringLiteral("/%1/%1_ftp/").arg(login);
}

}  // namespace TransferRoutines

// Entry points of the dispatch.

bool TfrmFtp::ftpCareVu(const QString& FileName, const QString& Login, const QString& Password, const QString& Host,
                        const QString& ClaimType, const QString& LocalFolder, int Mode, int Port) {
  TransferRoutines::Args args = TransferRoutines::makeArgs(FileName, Login, Password, Host, Mode, LocalFolder);
  args.ClaimType = ClaimType;
  args.Port = Port;
  return RunRoutine(QStringLiteral("ftpCareVu"), args);
}
