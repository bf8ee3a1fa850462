// The WCEDI row of the routine table: claim trees by type, and the attachments that go with a sent claim file.
#include "transfer/routines/RoutineFamilies.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

#include "platform/Folders.h"
#include "transfer/TfrmFtp.h"

namespace TransferRoutines {

// WCEDI: professional and institutional claims in their own trees, each with
// IN and Out; claim attachments go with a sent claim file.

// Sends each file of the attachments folder after the claim file went: ZIP
// archives into /Attachments, other files into /Attachments/IN. A file the
// server took moves into the folder's "uploaded" subfolder; one it did not
// take is reported and stays, so it goes with the next send. The claim file's
// upload alone decides the routine's result.
void sendAttachments(Run& run, const QString& /*claimFolder*/) {
  const QString given = run.args().Extra;
  if (given.isEmpty() || !QFileInfo(given).isDir()) return;
  const QString folder = Folders::withSlash(given);
  const QString uploaded = folder + QStringLiteral("uploaded/");
  if (!QDir().mkpath(uploaded)) {
    run.message(QStringLiteral("The folder %1 could not be created, so no attachments were sent; they stay in %2.")
                    .arg(uploaded, folder));
    return;
  }
  const QStringList files = QDir(folder).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
  for (const QString& name : files) {
    if (!run.connected()) {
      run.message(QStringLiteral("The connection was closed, so the remaining attachments were not sent; they stay in "
                                 "%1.")
                      .arg(folder));
      return;
    }
    const bool archive = QFileInfo(name).suffix().compare(QLatin1String("ZIP"), Qt::CaseInsensitive) == 0;
    const QString remote = run.below(archive ? QStringLiteral("Attachments") : QStringLiteral("Attachments/IN"));
    if (!run.client().putFile(folder + name, remote)) {
      run.message(QStringLiteral("The attachment %1 was not sent (%2); it stays in %3.")
                      .arg(name, run.client().lastError(), folder));
      continue;
    }
    // One rename within the folder replaces an earlier copy of the same name
    // and never leaves the file in both places or in neither.
    if (std::rename(QFile::encodeName(folder + name).constData(), QFile::encodeName(uploaded + name).constData()) != 0)
      run.message(QStringLiteral("The attachment %1 was sent but could not be moved into %2; it stays in %3.")
                      .arg(name, uploaded, folder));
  }
}

Routine wcedi() {
  Routine r = sftpRoutine(QStringLiteral("ftpWCEDI"), QStringLiteral("WCEDI"), Profile::A);
  r.hasDefaultHost = true;
  r.upload.enabled = true;
  r.upload.handOver = true;
  r.hooks.chooseUpload = [](Run& run, Upload& upload) {
    const QString type = run.args().ClaimType;
    if (type == u"P")
      upload.remoteFolder = QStringLiteral("837P/IN");
    else if (type == u"I")
      upload.remoteFolder = QStringLiteral("837I/IN");
    else
      refuseClaimType(run, upload);
  };
  r.hooks.afterPut = sendAttachments;
  r.download.when = DownloadWhen::ReceiveCalls;
  r.download.honoursNoDownload = true;
  r.download.sources = {plainSource(QStringLiteral("837P/Out/")), plainSource(QStringLiteral("837I/Out/"))};
  r.download.after = AfterFetch::Delete;
  r.download.handOver = true;
  return r;
}

}  // namespace TransferRoutines

// Entry points of the dispatch.

bool TfrmFtp::ftpWCEDI(const QString& FileName, const QString& Login, const QString& Password, const QString& Host,
                       const QString& ClaimType, const QString& LocalFolder, const QString& AttachmentsFolder, int Mode) {
  TransferRoutines::Args args = TransferRoutines::makeArgs(FileName, Login, Password, Host, Mode, LocalFolder);
  args.ClaimType = ClaimType;
  args.Extra = AttachmentsFolder;
  return RunRoutine(QStringLiteral("ftpWCEDI"), args);
}
