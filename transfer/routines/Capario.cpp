// The CAPARIO row of the routine table: claims into "claims"; reports, eligibility responses and remittances from three folders.
#include "transfer/routines/RoutineFamilies.h"

#include "shell/Vorland.h"
#include "transfer/TfrmFtp.h"

namespace TransferRoutines {

namespace {

Source caparioSource(const QString& folder, const QString& announce, const QString& missingMessage) {
  Source s = checkedSource(folder, folder, missingMessage);
  s.announce = announce;
  return s;
}

}  // namespace

Routine capario() {
  Routine r = sftpRoutine(QStringLiteral("ftpCAPARIO"), QStringLiteral("CAPARIO"), Profile::B);
  r.caption = QString::fromLatin1(kShortSshCaption);
  r.hasDefaultHost = true;
  reportStepsAtTop(r);
  r.upload.enabled = true;
  r.upload.check =
      inRoot(QStringLiteral("claims"), QStringLiteral("The inbound directory could not be found on the server."));
  r.upload.remoteFolder = QStringLiteral("claims");
  r.upload.handOver = true;
  r.download.when = DownloadWhen::ReceiveCalls;
  r.download.honoursNoDownload = true;
  Source eligibility = caparioSource(QStringLiteral("elg"), QStringLiteral("Get outbound file list for eligibility."),
                                     QStringLiteral("Outbound eligibility directory could not be found."));
  // The practice's own eligibility requests come back beside the responses; only the responses are reports.
  eligibility.fetch = [](const FtpDirItem& item) { return Vorland::GetFileExt3(item.name) != u"270"; };
  r.download.sources = {
      caparioSource(QStringLiteral("reports"), QStringLiteral("Get outbound file list for reports."),
                    QStringLiteral("Outbound directory could not be found.")),
      eligibility,
      caparioSource(QStringLiteral("era"), QStringLiteral("Get outbound file list for ERA/835."),
                    QStringLiteral("Outbound ERA/835 directory could not be found.")),
  };
  r.download.after = AfterFetch::Delete;
  r.download.handOver = true;
  return r;
}

}  // namespace TransferRoutines

// Entry points of the dispatch.

// Kind is "837" when sending and empty when receiving; claim files of every
// kind go into "claims".
bool TfrmFtp::ftpCAPARIO(const QString& FileName, const QString& Login, const QString& Password, const QString& Host,
                         const QString& LocalFolder, const QString& Kind, int Mode) {
  TransferRoutines::Args args = TransferRoutines::makeArgs(FileName, Login, Password, Host, Mode, LocalFolder);
  args.Extra = Kind;
  return RunRoutine(QStringLiteral("ftpCAPARIO"), args);
}
