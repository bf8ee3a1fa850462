// The row of AVAILITY and CLAIMMD: one routine for both clearinghouses, with the report types the practice may leave on the server.
#include "transfer/routines/RoutineFamilies.h"

#include <QCheckBox>
#include <QProgressBar>

#include "inbox/TfrmPostTransmit.h"
#include "shell/WindowRegistry.h"
#include "transfer/TfrmFTPSetup.h"
#include "transfer/TfrmFtp.h"

namespace TransferRoutines {

namespace {

// Report types "Do not download IBT, EBT, DPT, EPS, PCS and 99T reports from
// Availity." leaves on the server; eligibility responses (.271) stay there
// in any case, as the practice reads them on the clearinghouse's site.
const QString kSkippedOnRequest = QStringLiteral(".IBT.EBT.DPT.99T.271.EPS.PCS");
const QString kAlwaysLeft = QStringLiteral(".271");

bool noTReports() {
  const TfrmFTPSetup* setup = win().frmFTPSetup;
  return setup && setup->cbNoTReports && setup->cbNoTReports->isChecked();
}

QString eraExportDir() {
  const TfrmPostTransmit* inbox = win().frmPostTransmit;
  return inbox ? inbox->EraExportDir : QString();
}

}  // namespace

QString availityTestValue(const QString& name) {
  const QString upper = name.toUpper();
  return upper.startsWith(QLatin1String("EPS")) ? QStringLiteral("EPS") : upper.right(4);
}

Routine availity() {
  Routine r = sftpRoutine(QStringLiteral("ftpAVAILITY"), QStringLiteral("AVAILITY"), Profile::B);
  r.port = 9922;
  r.caption = QString::fromLatin1(kShortSshCaption);
  reportStepsAtTop(r);
  const auto listRoot = r.hooks.afterConnect;
  r.hooks.afterConnect = [listRoot](Run& run) {
    run.statusTop(QStringLiteral("ERA Export Directory....   ") + eraExportDir());
    listRoot(run);
  };
  r.upload.enabled = true;
  r.upload.check =
      inRoot(QStringLiteral("SENDFILES"), QStringLiteral("The inbound directory could not be found on the server."));
  r.upload.remoteFolder = QStringLiteral("SendFiles");
  r.upload.handOver = true;
  r.download.when = DownloadWhen::ReceiveCalls;
  r.download.honoursNoDownload = true;
  Source receive = checkedSource(QStringLiteral("ReceiveFiles"), QStringLiteral("RECEIVEFILES"),
                                 QStringLiteral("Outbound directory could not be found."));
  receive.announce = QStringLiteral("Get outbound file list.");
  r.download.sources = {receive};
  r.hooks.admit = [](Run& run, const FtpDirItem& item) {
    const QString test = availityTestValue(item.name);
    if (noTReports() && kSkippedOnRequest.contains(test)) {
      run.statusTop(QStringLiteral("Skipping file ") + item.name);
      return false;
    }
    return !kAlwaysLeft.contains(test);
  };
  r.hooks.afterFetch = [](Run& run, const QString&) { run.window().cxProgressBar1->setValue(0); };
  r.download.after = AfterFetch::Delete;
  r.download.handOver = true;
  return r;
}

}  // namespace TransferRoutines

// Entry points of the dispatch.

bool TfrmFtp::ftpAVAILITY(const QString& FileName, const QString& Login, const QString& Password, const QString& Host,
                          const QString& LocalFolder, int Mode) {
  return RunRoutine(QStringLiteral("ftpAVAILITY"), TransferRoutines::makeArgs(FileName, Login, Password, Host, Mode, LocalFolder));
}
