// The NAVICURE row of the routine table.
#include "transfer/routines/RoutineFamilies.h"

#include "transfer/TfrmFtp.h"

namespace TransferRoutines {

// NAVICURE: claim files go into /IN; every subfolder of /out/ holds reports.
Routine navicure() {
  Routine r = sftpRoutine(QStringLiteral("ftpNavicure"), QStringLiteral("NAVICURE"), Profile::A);
  r.hasDefaultHost = true;
  r.upload.enabled = true;
  r.upload.remoteFolder = QStringLiteral("IN");
  r.upload.handOver = true;
  r.download.when = DownloadWhen::ReceiveCalls;
  r.download.honoursNoDownload = true;
  r.download.sources = {subfolderSource(QStringLiteral("out/"))};
  r.download.after = AfterFetch::Delete;
  r.download.counts = true;
  r.download.handOver = true;
  return r;
}

}  // namespace TransferRoutines

// Entry points of the dispatch.

bool TfrmFtp::ftpNavicure(const QString& FileName, const QString& Login, const QString& Password, const QString& Host,
                          const QString& LocalFolder, int Mode) {
  return RunRoutine(QStringLiteral("ftpNavicure"), TransferRoutines::makeArgs(FileName, Login, Password, Host, Mode, LocalFolder));
}
