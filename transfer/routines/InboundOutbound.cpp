// The rows of the inbound/outbound servers: JOPARI, OFFICEALLY, ATA and MDONLINE.
#include "transfer/routines/RoutineFamilies.h"

#include "transfer/TfrmFtp.h"

namespace TransferRoutines {

// The inbound/outbound servers: one folder in, one (or two) out, both checked
// in the root listing. JOPARI, ATA and MDONLINE empty their outbound folders
// in every call, a send included.

Routine jopari() {
  Routine r = sftpRoutine(QStringLiteral("ftpJopari"), QStringLiteral("JOPARI"), Profile::B);
  r.hasDefaultHost = true;
  r.upload.enabled = true;
  r.upload.check = inRoot(QStringLiteral("upload"), QStringLiteral("The upload directory could not be found on the server."));
  r.upload.remoteFolder = QStringLiteral("upload");
  r.upload.handOver = false;
  r.download.when = DownloadWhen::EveryCall;
  r.download.honoursNoDownload = false;
  r.download.sources = {checkedSource(QStringLiteral("download"), QStringLiteral("download"),
                                      QStringLiteral("Download directory could not be found."))};
  r.download.after = AfterFetch::Delete;
  r.download.handOver = false;
  return r;
}

Routine officeAlly() {
  Routine r = sftpRoutine(QStringLiteral("ftpOfficeAlly"), QStringLiteral("OFFICEALLY"), Profile::B);
  r.upload.enabled = true;
  r.upload.onlyWhenDownloadsAllowed = true;
  r.upload.check =
      inRoot(QStringLiteral("INBOUND"), QStringLiteral("The inbound directory could not be found on the server."));
  r.upload.remoteFolder = QStringLiteral("inbound");
  r.upload.handOver = false;
  r.download.when = DownloadWhen::ReceiveCalls;
  r.download.honoursNoDownload = false;
  r.download.sources = {checkedSource(QStringLiteral("outbound"), QStringLiteral("OUTBOUND"),
                                      QStringLiteral("Outbound directory could not be found."))};
  r.download.after = AfterFetch::Delete;
  r.download.handOver = true;
  return r;
}

Routine ata() {
  Routine r = sftpRoutine(QStringLiteral("ftpATA"), QStringLiteral("ATA"), Profile::B);
  r.upload.enabled = true;
  r.upload.check =
      inRoot(QStringLiteral("INBOUND"), QStringLiteral("The inbound directory could not be found on the server."));
  r.upload.remoteFolder = QStringLiteral("inbound");
  r.upload.handOver = false;
  r.hooks.beforeUpload = [](Run& run) {
    run.status(QStringLiteral("Sending file. ") + run.root() + QStringLiteral("inbound/") + run.args().FileName);
  };
  r.hooks.afterUpload = [](Run& run) { run.status(QStringLiteral("Sending file finished.")); };
  r.download.when = DownloadWhen::EveryCall;
  r.download.honoursNoDownload = false;
  r.download.sources = {checkedSource(QStringLiteral("outbound"), QStringLiteral("OUTBOUND"),
                                      QStringLiteral("Outbound directory could not be found."))};
  r.download.after = AfterFetch::Delete;
  r.download.handOver = false;
  return r;
}

Routine mdOnline() {
  Routine r = sftpRoutine(QStringLiteral("ftpMDOnline"), QStringLiteral("MDONLINE"), Profile::B);
  r.upload.enabled = true;
  r.upload.check = inRoot(QStringLiteral("INBOX"), QStringLiteral("The inbox directory could not be found on the server."));
  r.upload.remoteFolder = QStringLiteral("inbox");
  r.upload.handOver = false;
  r.download.when = DownloadWhen::EveryCall;
  r.download.honoursNoDownload = false;
  // Remittances have a folder of their own on some accounts only.
  r.download.sources = {
      checkedSource(QStringLiteral("outbox"), QStringLiteral("OUTBOX"), QStringLiteral("Outbox directory could not be found.")),
      checkedSource(QStringLiteral("outboxeras"), QStringLiteral("OUTBOXERAS"), QString())};
  r.download.after = AfterFetch::Delete;
  r.download.handOver = false;
  return r;
}

}  // namespace TransferRoutines

// Entry points of the dispatch.

bool TfrmFtp::ftpJopari(const QString& FileName, const QString& Login, const QString& Password, const QString& Host,
                        const QString& LocalFolder, int Mode) {
  return RunRoutine(QStringLiteral("ftpJopari"), TransferRoutines::makeArgs(FileName, Login, Password, Host, Mode, LocalFolder));
}

bool TfrmFtp::ftpOfficeAlly(const QString& FileName, const QString& Login, const QString& Password, const QString& Host,
                            const QString& LocalFolder, int Mode) {
  return RunRoutine(QStringLiteral("ftpOfficeAlly"), TransferRoutines::makeArgs(FileName, Login, Password, Host, Mode, LocalFolder));
}

bool TfrmFtp::ftpATA(const QString& FileName, const QString& Login, const QString& Password, const QString& Host,
                     const QString& LocalFolder, int Mode) {
  return RunRoutine(QStringLiteral("ftpATA"), TransferRoutines::makeArgs(FileName, Login, Password, Host, Mode, LocalFolder));
}

bool TfrmFtp::ftpMDOnline(const QString& FileName, const QString& Login, const QString& Password, const QString& Host,
                          const QString& LocalFolder, int Mode) {
  return RunRoutine(QStringLiteral("ftpMDOnline"), TransferRoutines::makeArgs(FileName, Login, Password, Host, Mode, LocalFolder));
}
