// The REALMED row of the routine table.
#include "transfer/routines/RoutineFamilies.h"

#include "transfer/TfrmFtp.h"

namespace TransferRoutines {

// REALMED: everything below the practice's home folder; test and production
// claims in different folders; reports in ERA/OUTPUT.

Routine realMed() {
  Routine r = sftpRoutine(QStringLiteral("ftpRealMed"), QStringLiteral("REALMED"), Profile::A);
  r.hasDefaultHost = true;
  r.hooks.root = [](const Run& run) { return QStringLiteral("/") + run.args().Login + u'/'; };
  r.upload.enabled = true;
  r.upload.handOver = true;
  r.hooks.chooseUpload = [](Run& run, Upload& upload) {
    const QString missing = QStringLiteral("The inbound claims directory could not be found.");
    if (run.args().Extra == u"Production") {
      upload.check = FolderCheck{QStringLiteral("CLAIMS/"), QStringLiteral("INPUT"), missing, true};
      upload.remoteFolder = QStringLiteral("CLAIMS/INPUT");
    } else {
      upload.check = FolderCheck{QStringLiteral("TEST/"), QStringLiteral("CLAIMS"), missing, true};
      upload.remoteFolder = QStringLiteral("TEST/CLAIMS/");
    }
  };
  r.download.when = DownloadWhen::ReceiveCalls;
  r.download.honoursNoDownload = false;
  Source era = subfolderSource(QStringLiteral("ERA"));
  era.walk = [](const FtpDirItem& item) { return item.name.compare(QLatin1String("OUTPUT"), Qt::CaseInsensitive) == 0; };
  r.download.sources = {era};
  r.download.after = AfterFetch::Delete;
  r.download.handOver = true;
  // Receive calls always download here, so the line opens every one of them.
  r.hooks.afterConnect = [](Run& run) {
    if (!run.sending()) run.status(QStringLiteral("Downloading files."));
  };
  r.hooks.listed = [](Run& run, const QString& folder, const QList<FtpDirItem>& items) {
    if (items.isEmpty() && folder == run.below(QStringLiteral("ERA"))) run.status(QStringLiteral("ERA Folder appears empty."));
  };
  r.hooks.beforeFetch = [](Run& run, const QString& remoteFile) {
    run.status(QStringLiteral("Downloading ") + remoteFile);
  };
  return r;
}

}  // namespace TransferRoutines

// Entry points of the dispatch.

bool TfrmFtp::ftpRealMed(const QString& FileName, const QString& Login, const QString& Password, const QString& Host,
                         const QString& LocalFolder, const QString& TransMode, int Mode) {
  TransferRoutines::Args args = TransferRoutines::makeArgs(FileName, Login, Password, Host, Mode, LocalFolder);
  args.Extra = TransMode;
  return RunRoutine(QStringLiteral("ftpRealMed"), args);
}
