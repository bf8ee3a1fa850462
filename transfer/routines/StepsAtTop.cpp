// The rows that report each step at the top of the status log: IPLEXUS and the practice's PaySpan account.
#include "transfer/routines/RoutineFamilies.h"

#include "transfer/TfrmFtp.h"

namespace TransferRoutines {

// IPLEXUS: claims into Incoming, reports from Outgoing.
Routine iPlexus() {
  Routine r = sftpRoutine(QStringLiteral("ftpIPlexus"), QStringLiteral("IPLEXUS"), Profile::B);
  r.caption = QString::fromLatin1(kShortSshCaption);
  r.hasDefaultHost = true;
  reportStepsAtTop(r);
  r.upload.enabled = true;
  r.upload.check =
      inRoot(QStringLiteral("INCOMING"), QStringLiteral("The inbound directory could not be found on the server."));
  r.upload.remoteFolder = QStringLiteral("Incoming");
  r.upload.handOver = true;
  r.download.when = DownloadWhen::ReceiveCalls;
  r.download.honoursNoDownload = true;
  Source outgoing = checkedSource(QStringLiteral("Outgoing"), QStringLiteral("OUTGOING"),
                                  QStringLiteral("Outbound directory could not be found."));
  outgoing.announce = QStringLiteral("Get outbound file list.");
  r.download.sources = {outgoing};
  r.download.after = AfterFetch::Delete;
  r.download.handOver = true;
  return r;
}

// PaySpan: the practice's own account (not the clearinghouse's); every file
// of its root is a remittance. Only the receive pass calls it.
Routine paySpan() {
  Routine r = sftpRoutine(QStringLiteral("ftpPAYSPAN"), QStringLiteral("PAYSPAN"), Profile::B);
  r.caption = QString::fromLatin1(kShortSshCaption);
  reportStepsAtTop(r);
  r.download.when = DownloadWhen::EveryCall;
  r.download.honoursNoDownload = false;
  r.download.sources = {plainSource(QString())};
  r.download.after = AfterFetch::Delete;
  r.download.handOver = true;
  return r;
}

}  // namespace TransferRoutines

// Entry points of the dispatch.

bool TfrmFtp::ftpIPlexus(const QString& FileName, const QString& Login, const QString& Password, const QString& Host,
                         const QString& LocalFolder, int Mode) {
  return RunRoutine(QStringLiteral("ftpIPlexus"), TransferRoutines::makeArgs(FileName, Login, Password, Host, Mode, LocalFolder));
}

bool TfrmFtp::ftpPAYSPAN(const QString& Login, const QString& Password, const QString& Host, const QString& LocalFolder,
                         int Mode) {
  return RunRoutine(QStringLiteral("ftpPAYSPAN"), TransferRoutines::makeArgs(QString(), Login, Password, Host, Mode, LocalFolder));
}
