// The FTP-over-SSL rows whose servers are emptied whenever the routine is connected: ENS and the payer host.
#include "transfer/routines/RoutineFamilies.h"

#include "transfer/TfrmFtp.h"

namespace TransferRoutines {

// Both leave the window's caption as the last routine set it, and neither
// hands its downloads over: they wait in the working folder for the inbox.

// ENS: implicit TLS on port 990; claims into IN; OUT, then 835, emptied in
// every call, a send included.
Routine ens() {
  Routine r = ftpRoutine(QStringLiteral("ftpENS"), QStringLiteral("ENS"), FtpClient::Protocol::FtpsImplicit, 990);
  r.hasDefaultHost = true;
  r.upload.enabled = true;
  r.upload.check = inRoot(QStringLiteral("IN"), QStringLiteral("The inbound directory could not be found on the server."));
  r.upload.remoteFolder = QStringLiteral("IN");
  r.upload.handOver = false;
  r.download.when = DownloadWhen::EveryCall;
  r.download.honoursNoDownload = false;
  // Remittances have a folder of their own on some accounts only.
  r.download.sources = {
      checkedSource(QStringLiteral("OUT"), QStringLiteral("OUT"), QStringLiteral("Outbound directory could not be found.")),
      checkedSource(QStringLiteral("835"), QStringLiteral("835"), QString())};
  r.download.after = AfterFetch::Delete;
  r.download.handOver = false;
  return r;
}

// The payer host: a payer's own server, reached with the clearinghouse
// login; explicit TLS on port 21, always passive, and a longer patience.
// Every file of its root is fetched; an error while listing is shown and the
// call still disconnects.
Routine payerHost() {
  Routine r = ftpRoutine(QStringLiteral("ftpAETNA"), QStringLiteral("AETNA"), FtpClient::Protocol::FtpsExplicit, 21);
  r.idleTimeout = 240;
  r.alwaysPassive = true;
  r.download.when = DownloadWhen::EveryCall;
  r.download.honoursNoDownload = false;
  r.download.sources = {plainSource(QString())};
  r.download.after = AfterFetch::Delete;
  r.download.handOver = false;
  return r;
}

}  // namespace TransferRoutines

// Entry points of the dispatch.

bool TfrmFtp::ftpENS(const QString& FileName, const QString& Login, const QString& Password, const QString& Host,
                     const QString& LocalFolder, int Mode) {
  return RunRoutine(QStringLiteral("ftpENS"), TransferRoutines::makeArgs(FileName, Login, Password, Host, Mode, LocalFolder));
}

bool TfrmFtp::ftpAETNA(const QString& FileName, const QString& Login, const QString& Password, const QString& Host,
                       const QString& LocalFolder) {
  return RunRoutine(QStringLiteral("ftpAETNA"), TransferRoutines::makeArgs(FileName, Login, Password, Host, 0, LocalFolder));
}
