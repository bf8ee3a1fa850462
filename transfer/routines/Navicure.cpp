// The NAVICURE row of the routine table.
#include "transfer/routines/RoutineFamilies.h"

namespace TransferRoutines {

// NAVICURE: claim files go into /IN; every subfolder of /out/ holds reports.
Routine navicure() {
  Routine r;
  r.name = QStringLiteral("ftpNavicure");
  r.partner = QStringLiteral("NAVICURE");
  r.protocol = FtpClient::Protocol::Sftp;
  r.port = 22;
  r.profile = Profile::A;
  r.idleTimeout = 0;
  r.caption = QStringLiteral("FTP Transmit.SSH  {host}:{port}");
  r.hasDefaultHost = true;
  r.upload.enabled = true;
  r.upload.remoteFolder = QStringLiteral("IN");
  r.upload.handOver = true;
  r.download.when = DownloadWhen::ReceiveCalls;
  r.download.honoursNoDownload = true;
  Source reports = plainSource(QStringLiteral("out/"));
  reports.walkSubfolders = true;
  reports.walk = isFolderNotHidden;
  r.download.sources = {reports};
  r.download.after = AfterFetch::Delete;
  r.download.counts = true;
  r.download.handOver = true;
  return r;
}

}  // namespace TransferRoutines
