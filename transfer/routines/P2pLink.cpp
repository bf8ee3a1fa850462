// The P2PLINK row of the routine table: everything below the receiver's file path.
#include "transfer/routines/RoutineFamilies.h"

#include "transfer/TfrmFtp.h"

namespace TransferRoutines {

// P2PLINK: claims into Inbound, reports from OUTBOUND in every call (a send
// empties it too), both below the receiver's file path; the root's folders
// close the log, so the practice can tell the account's layout.

QString p2pRoot(const QString& receiverFilePath) {
  if (receiverFilePath.isEmpty()) return QStringLiteral("/");
  // The receiver record may hold "/acct": its folders are "/acct/Inbound", not "/acctInbound".
  return receiverFilePath.endsWith(u'/') ? receiverFilePath : receiverFilePath + u'/';
}

Routine p2pLink() {
  Routine r = sftpRoutine(QStringLiteral("ftpP2P"), QStringLiteral("P2PLINK"), Profile::B);
  r.hooks.root = [](const Run& run) { return p2pRoot(run.args().Extra); };
  r.hooks.caption = [](const Run& run) {
    const QString path = run.args().Extra;
    return QStringLiteral("FTP Transmit.SSH  {host}") + (path.isEmpty() ? QStringLiteral("/") : path);
  };
  r.listRootAfterConnect = true;
  r.upload.enabled = true;
  r.upload.check =
      inRoot(QStringLiteral("INBOUND"), QStringLiteral("The inbound directory could not be found on the server."));
  r.upload.remoteFolder = QStringLiteral("Inbound");
  r.upload.handOver = false;
  r.download.when = DownloadWhen::EveryCall;
  r.download.honoursNoDownload = false;
  // No message when the account has no OUTBOUND folder.
  Source outbound = checkedSource(QStringLiteral("OUTBOUND"), QStringLiteral("OUTBOUND"), QString());
  // The clearinghouse writes its files under "temp" before it renames them.
  outbound.fetch = [](const FtpDirItem& item) { return item.name.toUpper() != u"TEMP"; };
  r.download.sources = {outbound};
  r.download.after = AfterFetch::Delete;
  r.download.handOver = false;
  r.hooks.atEnd = [](Run& run) {
    const QList<FtpDirItem>* root = run.rootListing();
    if (!root) return;
    for (const FtpDirItem& item : *root)
      if (item.isFolder()) run.status(Run::printable(item.name.toUpper()));
  };
  return r;
}

}  // namespace TransferRoutines

// Entry points of the dispatch.

bool TfrmFtp::ftpP2P(const QString& FileName, const QString& Login, const QString& Password, const QString& Host,
                     const QString& LocalFolder, const QString& ReceiverFilePath, int Mode) {
  TransferRoutines::Args args = TransferRoutines::makeArgs(FileName, Login, Password, Host, Mode, LocalFolder);
  args.Extra = ReceiverFilePath;
  return RunRoutine(QStringLiteral("ftpP2P"), args);
}
