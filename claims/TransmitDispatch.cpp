#include "claims/TransmitDispatch.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include "claims/Tfrm837.h"
#include "claims/Tfrm837Claims.h"
#include "inbox/TfrmPostTransmit.h"
#include "platform/Dialogs.h"
#include "shell/ReceiverSettings.h"
#include "shell/TagSettings.h"
#include "shell/TfrmPracticeManagement.h"
#include "shell/TfrmSetup.h"
#include "shell/Vorland.h"
#include "shell/WindowRegistry.h"
#include "transfer/TfrmFTPSetup.h"
#include "transfer/TfrmFtp.h"
#include "transfer/TransferRoutines.h"
#include "transfer/RoutineTable.h"

namespace TransmitDispatch {

namespace {

Partner row(const char* word, const char* routine, HostRule host) {
  Partner p;
  p.word = QString::fromLatin1(word);
  p.routine = QString::fromLatin1(routine);
  p.host = host;
  return p;
}

QList<Partner> buildTable() {
  using H = HostRule;
  QList<Partner> t;
  t << row("AVAILITY", "ftpAVAILITY", H::TestAndProduction);
  {
    Partner p = row("CAPARIO", "ftpCAPARIO", H::One);
    p.extra = Extra::Kind;
    t << p;
  }
  {
    Partner p = row("CAREVU", "ftpCareVu", H::Routine);
    p.claimTypeOnSend = true;
    p.port = true;
    p.receiveSetup = ReceiveSetup::Warn;
    t << p;
  }
  // CLAIMMD receivers are AVAILITY receivers on the CLAIMMD host: the same routine.
  t << row("CLAIMMD", "ftpAVAILITY", H::One);
  {
    // Nothing decides yet how CLAIMSNET files are sent: the receive pass only
    // connects and lists the server.
    Partner p = row("CLAIMSNET", "ftpCLAIMSNET", H::Routine);
    p.sends = false;
    t << p;
  }
  t << row("ENS", "ftpENS", H::Routine);
  t << row("GATEWAYEDI", "ftpGEDI", H::Routine);
  {
    Partner p = row("INGENIX", "ftpIngenix", H::Routine);
    p.receives = false;
    t << p;
  }
  t << row("IPLEXUS", "ftpIPlexus", H::Routine);
  t << row("JOPARI", "ftpJopari", H::TestAndProduction);
  {
    Partner p = row("MDONLINE", "ftpMDOnline", H::One);
    p.receiveSetup = ReceiveSetup::RoutineOwn;
    t << p;
  }
  {
    Partner p = row("NAVICURE", "ftpNavicure", H::One);
    p.receiveSetup = ReceiveSetup::Warn;
    t << p;
  }
  t << row("OFFICEALLY", "ftpOfficeAlly", H::One);
  {
    Partner p = row("P2PLINK", "ftpP2P", H::TestAndProduction);
    p.extra = Extra::ReceiverFilePath;
    t << p;
  }
  t << row("PRACTICEINSIGHT", "ftpPINSIGHT", H::Routine);
  {
    Partner p = row("REALMED", "ftpRealMed", H::One);
    p.extra = Extra::TransmissionMode;
    p.receiveSetup = ReceiveSetup::RoutineOwn;
    t << p;
  }
  t << row("TMHP", "ftpTMHP", H::TestAndProduction);
  {
    Partner p = row("WCEDI", "ftpWCEDI", H::Routine);
    p.claimTypeOnSend = true;
    p.extra = Extra::Attachments;
    t << p;
  }
  t << row("ZIRMED", "ftpZirMed", H::One);
  return t;
}

// What the dispatch reads from the windows while it runs.
struct Inputs {
  QString ftpAddress;
  bool activeMode = false;
  QString transmissionMode;
  QString paySpanUser, paySpanPassword;
};

Inputs readInputs() {
  const WindowRegistry& w = win();
  Inputs in;
  if (const TfrmFTPSetup* s = w.frmFTPSetup) {
    in.ftpAddress = s->edtFTPAddress->text();
    in.activeMode = s->chkPassiveFTP->isChecked();
    in.paySpanUser = s->edtPayspanUser->text();
    in.paySpanPassword = s->edtPaySpanPwd->text();
  }
  if (const Tfrm837* o = w.frm837) in.transmissionMode = o->cbxTransMode->currentText();
  return in;
}

QString extraValue(const Partner& p, bool sending, const Inputs& in) {
  switch (p.extra) {
    case Extra::None: return {};
    case Extra::Kind: return sending ? QStringLiteral("837") : QString();
    case Extra::ReceiverFilePath: return receiverSettings().ReceiverFilePath;
    case Extra::TransmissionMode: return in.transmissionMode;
    case Extra::Attachments: return win().frmSetup ? win().frmSetup->edtAttachments->text() : QString();
  }
  return {};
}

int receiverPort() {
  const TfrmPracticeManagement* link = win().frmPracticeManagement;
  return portFromReceiverField(link ? link->qryEDIRec().value(QStringLiteral("FTPPort")).toString() : QString());
}

TransferRoutines::Args argsFor(const Partner& p, const QString& fileName, const QString& host, const QString& claimType,
                               const Inputs& in) {
  const ReceiverSettings& rs = receiverSettings();
  TransferRoutines::Args a;
  a.FileName = fileName;
  a.Login = rs.SubmitterID;
  a.Password = rs.SubmitterPassword;
  a.Host = host;
  a.LocalFolder = rs.WorkingDirectory;
  a.Mode = in.activeMode ? 1 : 0;
  const bool sending = !fileName.isEmpty();
  if (p.claimTypeOnSend && sending) a.ClaimType = claimType;
  a.Extra = extraValue(p, sending, in);
  if (p.port) a.Port = receiverPort();
  return a;
}

RoutineRunner& runner() {
  static RoutineRunner r;
  return r;
}

bool runRoutine(TfrmFtp& window, const QString& routine, const TransferRoutines::Args& args) {
  return runner() ? runner()(window, routine, args) : TransferRoutines::runByName(window, routine, args);
}

bool setupFtp() { return win().frmFtp && win().frmFtp->SetupFTP(); }

// One routine call; the files it brought in are added to the pass's total.
struct ReceivePass {
  int total = 0;
  bool downloaded = false;
  void run(const QString& routine, const TransferRoutines::Args& args) {
    TfrmFtp& ftp = *win().frmFtp;
    runRoutine(ftp, routine, args);
    total += ftp.FDownloadCount;
    downloaded = downloaded || ftp.FDownloaded;
  }
};

}  // namespace

const QList<Partner>& partners() {
  static const QList<Partner> table = buildTable();
  return table;
}

const Partner* find(const QString& word) {
  for (const Partner& p : partners())
    if (p.word == word) return &p;
  return nullptr;
}

QString hostFor(const Partner* partner, const QString& ftpAddress, const QString& transmissionModeText) {
  if (!ftpAddress.isEmpty()) return ftpAddress;
  if (!partner) return {};
  switch (partner->host) {
    case HostRule::Routine: return {};
    case HostRule::One: return TransferRoutines::defaultHost(partner->word, true);
    case HostRule::TestAndProduction:
      return TransferRoutines::defaultHost(partner->word, transmissionModeText == QLatin1String("Production"));
  }
  return {};
}

QString paySpanHost() { return TransferRoutines::defaultHost(QStringLiteral("PAYSPAN"), true); }
QString payerHost() { return TransferRoutines::defaultHost(QStringLiteral("AETNA"), true); }

bool isPayerHost(const QString& host) {
  const QString payer = payerHost();
  return !payer.isEmpty() && host.toLower() == payer.toLower();
}

void setRoutineRunner(RoutineRunner r) { runner() = std::move(r); }

int portFromReceiverField(const QString& ftpPortText) { return ftpPortText == QLatin1String("22") ? 22 : 2022; }

}  // namespace TransmitDispatch

using namespace TransmitDispatch;

bool Tfrm837Claims::TransmitClaims(const QString& FileName) {
  const QString claimType = rgClaimType->itemIndex() == 1 ? QStringLiteral("I") : QStringLiteral("P");
  bool result = false;
  const Inputs in = readInputs();
  TfrmFtp* ftp = win().frmFtp;
  if (ftp) ftp->ftpConn->setPassive(!in.activeMode);
  const Partner* partner = TransmitDispatch::find(receiverSettings().PartnerCode);
  const QString host = hostFor(partner, in.ftpAddress, in.transmissionMode);
  if (partner && partner->sends) {
    if (!setupFtp())
      Dialogs::showMessage(QString::fromLatin1(kNotSetup));
    else
      result = runRoutine(*ftp, partner->routine, argsFor(*partner, FileName, host, claimType, in));
  }
  if (!result) Dialogs::showMessage(QString::fromLatin1(kNotSent));
  return result;
}

void Tfrm837Claims::ReceiveOnly() {
  WindowRegistry& w = win();
  const ReceiverSettings& rs = receiverSettings();
  const Inputs in = readInputs();
  if (w.frmPostTransmit)
    w.frmPostTransmit->EraExportDir = w.frmSetup ? Vorland::NormalizeFolder(w.frmSetup->edtERAExport->text()) : QString();
  const Partner* partner = TransmitDispatch::find(rs.PartnerCode);

  // Every routine that runs adds what it brought in: the count shown is the
  // whole pass's.
  ReceivePass pass;
  if (!in.paySpanUser.isEmpty() && w.frmFtp) {
    TransferRoutines::Args a;
    a.Login = in.paySpanUser;
    a.Password = in.paySpanPassword;
    a.Host = paySpanHost();
    a.LocalFolder = rs.WorkingDirectory;
    a.Mode = in.activeMode ? 1 : 0;
    pass.run(QString::fromLatin1(kPaySpanRoutine), a);
  }

  QString host = in.ftpAddress;
  const bool ready = setupFtp();
  if (!ready) Dialogs::showMessage(QString::fromLatin1(kNotSetup));
  if (host.isEmpty()) host = hostFor(partner, host, in.transmissionMode);

  if (isPayerHost(host) && setupFtp()) {
    TransferRoutines::Args a;
    a.Login = rs.SubmitterID;
    a.Password = rs.SubmitterPassword;
    a.Host = host;
    a.LocalFolder = rs.WorkingDirectory;
    pass.run(QString::fromLatin1(kPayerHostRoutine), a);
  }

  if (partner && partner->receives && w.frmFtp) {
    const TransferRoutines::Args a = argsFor(*partner, QString(), host, QString(), in);
    switch (partner->receiveSetup) {
      case ReceiveSetup::RoutineOwn:
        pass.run(partner->routine, a);
        break;
      case ReceiveSetup::Warn:
        if (setupFtp())
          pass.run(partner->routine, a);
        else
          Dialogs::showMessage(QString::fromLatin1(kDisabled));
        break;
      case ReceiveSetup::SkipSilently:
        if (setupFtp()) pass.run(partner->routine, a);
        break;
    }
  }

  if (pass.total > 0 || pass.downloaded)
    Dialogs::showMessage(QString::number(pass.total) + QString::fromLatin1(kDownloaded));
  else if (rs.PartnerCode != QLatin1String("INGENIX"))
    Dialogs::showMessage(QString::fromLatin1(kNothingDownloaded));
}
