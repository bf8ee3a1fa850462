// The TMHP row of the routine table: FTP (over TLS whenever the server offers it), claims through the drop box, responses from download/batch.
#include "transfer/routines/RoutineFamilies.h"

#include <QFileInfo>

#include "shell/Vorland.h"
#include "transfer/TfrmFtp.h"

namespace TransferRoutines {

namespace {

const FolderCheck kDropBox = inRoot(QStringLiteral("dropbox"), QStringLiteral("The inbound directory could not be found on the server."));

// The server takes a claim file only once it is in the drop box under its
// ".dat" name; put into the root first, it is never picked up half-written.
void moveIntoDropBox(Run& run, const QString& folder) {
  const QString name = QFileInfo(run.args().FileName).fileName();
  const QString dropBox = run.findFolder(kDropBox);
  const QString from = Run::join(folder, name);
  const QString to = run.below(dropBox + u'/' + tmhpDropName(name));
  if (dropBox.isEmpty() || !run.client().renameFile(from, to)) {
    run.window().FSendSucceeded = false;
    run.message(QStringLiteral("The claim file was sent but could not be moved into the drop box (%1 to %2): %3")
                    .arg(from, to, run.client().lastError()));
  }
}

}  // namespace

QString tmhpDropName(const QString& name) { return name.left(qMax<qsizetype>(0, name.size() - 3)) + QStringLiteral("dat"); }

Routine tmhp() {
  // The peer speaks plain FTP; the password goes over TLS whenever it offers it.
  Routine r = ftpRoutine(QStringLiteral("ftpTMHP"), QStringLiteral("TMHP"), FtpClient::Protocol::Ftp, 21);
  r.tlsWhenOffered = true;
  r.caption = QStringLiteral("FTP Transmit  {host}");
  r.hooks.afterConnect = [](Run& run) {
    run.status(QStringLiteral("looking in ") + run.root());
    run.rootListing();
  };
  r.upload.enabled = true;
  r.upload.check = kDropBox;
  r.upload.remoteFolder = QString();
  r.upload.handOver = false;
  r.hooks.afterPut = moveIntoDropBox;
  r.download.when = DownloadWhen::ReceiveCalls;
  r.download.honoursNoDownload = false;
  Source batch = plainSource(QStringLiteral("download/batch"));
  batch.check = inRoot(QStringLiteral("download"), QStringLiteral("Outbound directory could not be found."));
  // Bid files are the clearinghouse's own; only the responses are reports.
  batch.fetch = [](const FtpDirItem& item) { return Vorland::GetFileExt3(item.name) != u"BID"; };
  r.download.sources = {batch};
  r.hooks.beforeList = [](Run& run, const QString& folder) { run.status(QStringLiteral("looking in ") + folder); };
  r.hooks.beforeFetch = [](Run& run, const QString& remoteFile) { run.status(QStringLiteral("GetFile ") + remoteFile); };
  r.download.after = AfterFetch::Delete;
  r.download.handOver = true;
  return r;
}

}  // namespace TransferRoutines

// Entry points of the dispatch.

bool TfrmFtp::ftpTMHP(const QString& FileName, const QString& Login, const QString& Password, const QString& Host,
                      const QString& LocalFolder, int Mode) {
  return RunRoutine(QStringLiteral("ftpTMHP"), TransferRoutines::makeArgs(FileName, Login, Password, Host, Mode, LocalFolder));
}
