// The rows whose servers keep the fetched reports: PRACTICEINSIGHT (in place) and ZIRMED (in an archive folder).
#include "transfer/routines/RoutineFamilies.h"

#include "transfer/TfrmFtp.h"

namespace TransferRoutines {

// Every file fetched counts, kept on the server or not: the user is told how
// many reports came in this pass.

// PRACTICEINSIGHT: claims into batches, responses stay in responses, so a
// later receive call fetches them again (the inbox replaces its row).
Routine practiceInsight() {
  Routine r = sftpRoutine(QStringLiteral("ftpPINSIGHT"), QStringLiteral("PRACTICEINSIGHT"), Profile::B);
  r.port = 9999;
  r.caption = QString::fromLatin1(kShortSshCaption);
  r.hasDefaultHost = true;
  r.upload.enabled = true;
  r.upload.check =
      inRoot(QStringLiteral("BATCHES"), QStringLiteral("The inbound directory could not be found on the server."));
  r.upload.remoteFolder = QStringLiteral("batches");
  r.upload.handOver = true;
  r.download.when = DownloadWhen::ReceiveCalls;
  r.download.honoursNoDownload = false;
  r.download.sources = {checkedSource(QStringLiteral("responses"), QStringLiteral("RESPONSES"),
                                      QStringLiteral("Outbound directory could not be found."))};
  r.download.after = AfterFetch::Keep;
  r.download.counts = true;
  r.download.handOver = true;
  return r;
}

// ZIRMED: claims into Upload; a fetched report moves into Download/Archive.
Routine zirMed() {
  Routine r = sftpRoutine(QStringLiteral("ftpZirMed"), QStringLiteral("ZIRMED"), Profile::B);
  r.caption = QString::fromLatin1(kShortSshCaption);
  r.upload.enabled = true;
  r.upload.check =
      inRoot(QStringLiteral("Upload"), QStringLiteral("The inbound directory could not be found on the server."));
  r.upload.remoteFolder = QStringLiteral("Upload");
  r.upload.handOver = true;
  r.download.when = DownloadWhen::ReceiveCalls;
  r.download.honoursNoDownload = false;
  r.download.sources = {checkedSource(QStringLiteral("Download"), QStringLiteral("Download"),
                                      QStringLiteral("Outbound directory could not be found."))};
  r.download.after = AfterFetch::Move;
  r.download.moveTo = QStringLiteral("Download/Archive");
  r.download.counts = true;
  r.download.handOver = true;
  return r;
}

}  // namespace TransferRoutines

// Entry points of the dispatch.

bool TfrmFtp::ftpPINSIGHT(const QString& FileName, const QString& Login, const QString& Password, const QString& Host,
                          const QString& LocalFolder, int Mode) {
  return RunRoutine(QStringLiteral("ftpPINSIGHT"), TransferRoutines::makeArgs(FileName, Login, Password, Host, Mode, LocalFolder));
}

bool TfrmFtp::ftpZirMed(const QString& FileName, const QString& Login, const QString& Password, const QString& Host,
                        const QString& LocalFolder, int Mode) {
  return RunRoutine(QStringLiteral("ftpZirMed"), TransferRoutines::makeArgs(FileName, Login, Password, Host, Mode, LocalFolder));
}
