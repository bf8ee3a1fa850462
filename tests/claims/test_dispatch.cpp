// The transmit and receive dispatch: which routine runs for a partner word,
// with which arguments and host, and what the user is told after a receive
// pass. Routine calls are recorded here; the real routines against a real
// server are in test_dispatch_servers.cpp.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include "claims/Tfrm837.h"
#include "platform/RegistryStore.h"
#include "shell/TagSettings.h"
#include "shell/TfrmSetup.h"
#include "tests/claims/test_claims_dialog_fixture.h"
#include "transfer/TfrmFtp.h"
#include "transfer/RoutineTable.h"

using namespace claimsdialogtest;

namespace {

const QString kSettings = QStringLiteral("Software\\Sablecrest");

struct Call {
  QString routine;
  TransferRoutines::Args args;
};

// Records every routine call; a call can be given files it "downloaded".
struct Recorder {
  QList<Call> calls;
  QHash<QString, int> downloads;  // routine -> files counted
  QSet<QString> downloadedUncounted;
  bool sendResult = true;
  void install() {
    TransmitDispatch::setRoutineRunner([this](TfrmFtp& w, const QString& routine, const TransferRoutines::Args& a) {
      calls << Call{routine, a};
      w.FDownloadCount = downloads.value(routine);
      w.FDownloaded = w.FDownloadCount > 0 || downloadedUncounted.contains(routine);
      return !a.FileName.isEmpty() && sendResult;
    });
  }
  QStringList names() const {
    QStringList out;
    for (const Call& c : calls) out << c.routine;
    return out;
  }
};

}  // namespace

TEST(Dispatch, EachPartnerWordRunsItsRoutineWithItsArguments) {
  SampleProgram p;
  ASSERT_TRUE(p.ready) << logText().toStdString();
  ReceiverSettings& rs = receiverSettings();
  rs.ReceiverFilePath = "/srv/p2p/";
  win().frmSetup->edtAttachments->setText("/srv/attachments/");
  Recorder r;
  r.install();
  const QString file = rs.WorkingDirectory + "100.837";

  struct Case {
    const char* word;
    const char* send;     // routine of a send; "" none
    const char* receive;  // routine of a receive; "" none
    const char* sendExtra;
    const char* receiveExtra;
    const char* sendClaimType;
    int port;
  };
  const Case cases[] = {
      {"AVAILITY", "ftpAVAILITY", "ftpAVAILITY", "", "", "", 0},
      {"CAPARIO", "ftpCAPARIO", "ftpCAPARIO", "837", "", "", 0},
      {"CAREVU", "ftpCareVu", "ftpCareVu", "", "", "P", 2022},
      {"CLAIMMD", "ftpAVAILITY", "ftpAVAILITY", "", "", "", 0},
      {"CLAIMSNET", "", "ftpCLAIMSNET", "", "", "", 0},
      {"ENS", "ftpENS", "ftpENS", "", "", "", 0},
      {"GATEWAYEDI", "ftpGEDI", "ftpGEDI", "", "", "", 0},
      {"INGENIX", "ftpIngenix", "", "", "", "", 0},
      {"IPLEXUS", "ftpIPlexus", "ftpIPlexus", "", "", "", 0},
      {"JOPARI", "ftpJopari", "ftpJopari", "", "", "", 0},
      {"MDONLINE", "ftpMDOnline", "ftpMDOnline", "", "", "", 0},
      {"NAVICURE", "ftpNavicure", "ftpNavicure", "", "", "", 0},
      {"OFFICEALLY", "ftpOfficeAlly", "ftpOfficeAlly", "", "", "", 0},
      {"P2PLINK", "ftpP2P", "ftpP2P", "/srv/p2p/", "/srv/p2p/", "", 0},
      {"PRACTICEINSIGHT", "ftpPINSIGHT", "ftpPINSIGHT", "", "", "", 0},
      {"REALMED", "ftpRealMed", "ftpRealMed", "Test", "Test", "", 0},
      {"TMHP", "ftpTMHP", "ftpTMHP", "", "", "", 0},
      {"WCEDI", "ftpWCEDI", "ftpWCEDI", "/srv/attachments/", "/srv/attachments/", "P", 0},
      {"ZIRMED", "ftpZirMed", "ftpZirMed", "", "", "", 0},
      {"INFINEDI", "", "", "", "", "", 0},
      {"navicure", "", "", "", "", "", 0},
      {"", "", "", "", "", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    rs.PartnerCode = c.word;
    r.calls.clear();
    clearLog();
    const bool sent = p.dialog().TransmitClaims(file);
    EXPECT_EQ(sent, *c.send != 0);
    EXPECT_EQ(messageTexts(), *c.send ? QStringList() : QStringList({"The file was not sent."}));
    ASSERT_EQ(r.calls.size(), *c.send ? 1 : 0);
    if (*c.send) {
      const Call& s = r.calls[0];
      EXPECT_EQ(s.routine, c.send);
      EXPECT_EQ(s.args.FileName, file);
      EXPECT_EQ(s.args.Login, rs.SubmitterID);
      EXPECT_EQ(s.args.Password, rs.SubmitterPassword);
      EXPECT_EQ(s.args.LocalFolder, rs.WorkingDirectory);
      EXPECT_EQ(s.args.Mode, 0);
      EXPECT_EQ(s.args.Extra, c.sendExtra);
      EXPECT_EQ(s.args.ClaimType, c.sendClaimType);
      EXPECT_EQ(s.args.Port, c.port);
    }

    r.calls.clear();
    p.dialog().ReceiveOnly();
    ASSERT_EQ(r.calls.size(), *c.receive ? 1 : 0);
    if (*c.receive) {
      const Call& g = r.calls[0];
      EXPECT_EQ(g.routine, c.receive);
      EXPECT_TRUE(g.args.FileName.isEmpty());
      EXPECT_TRUE(g.args.ClaimType.isEmpty());
      EXPECT_EQ(g.args.Extra, c.receiveExtra);
      EXPECT_EQ(g.args.Port, c.port);
    }
  }

  // "Use Active Mode FTP." gives Mode 1 to the routine.
  rs.PartnerCode = "NAVICURE";
  win().frmFTPSetup->chkPassiveFTP->setChecked(true);
  r.calls.clear();
  p.dialog().TransmitClaims(file);
  ASSERT_EQ(r.calls.size(), 1);
  EXPECT_EQ(r.calls[0].args.Mode, 1);
  // An institutional file goes to the routines whose folders depend on it as "I".
  rs.PartnerCode = "WCEDI";
  p.dialog().rgClaimType->setItemIndex(1);
  r.calls.clear();
  p.dialog().TransmitClaims(file);
  ASSERT_EQ(r.calls.size(), 1);
  EXPECT_EQ(r.calls[0].args.ClaimType, "I");
}

TEST(Dispatch, HostsComeFromTheFtpAddressElseThePartnersSettings) {
  RegistryStore::writeString(kSettings, "AVAILITY Host", "prod.availity.test");
  RegistryStore::writeString(kSettings, "AVAILITY Test Host", "test.availity.test");
  RegistryStore::writeString(kSettings, "CAPARIO Host", "files.capario.test");
  RegistryStore::writeString(kSettings, "CAPARIO Test Host", "never.used.test");
  RegistryStore::writeString(kSettings, "CAREVU Host", "not.the.dispatchs.test");
  using TransmitDispatch::hostFor;
  const auto partner = [](const char* word) { return TransmitDispatch::find(word); };
  struct Case {
    const char* word;
    const char* ftpAddress;
    const char* mode;
    const char* host;
  };
  const Case cases[] = {
      {"CAPARIO", "", "Test", "files.capario.test"},
      {"CAPARIO", "", "Production", "files.capario.test"},
      {"AVAILITY", "", "Production", "prod.availity.test"},
      {"AVAILITY", "", "Test", "test.availity.test"},
      {"AVAILITY", "", "production", "test.availity.test"},
      {"AVAILITY", "", "", "test.availity.test"},
      {"AVAILITY", "sftp.own.test", "Production", "sftp.own.test"},
      {"CAREVU", "", "Production", ""},
      {"JOPARI", "", "Production", ""},  // no setting: empty, the routine says which is missing
      {"NOSUCH", "", "Production", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(hostFor(partner(c.word), c.ftpAddress, c.mode), c.host) << c.word << " " << c.mode;

  // Through the windows: the claim options' mode and the connection setup's address.
  SampleProgram p(receiver("AVAILITY", "Production"));
  ASSERT_TRUE(p.ready) << logText().toStdString();
  Recorder r;
  r.install();
  ASSERT_EQ(win().frm837->cbxTransMode->currentText(), "Production");
  p.dialog().TransmitClaims(receiverSettings().WorkingDirectory + "1.837");
  win().frm837->cbxTransMode->setCurrentText("Test");
  p.dialog().TransmitClaims(receiverSettings().WorkingDirectory + "1.837");
  win().frmFTPSetup->edtFTPAddress->setText("sftp.own.test");
  p.dialog().ReceiveOnly();
  ASSERT_EQ(r.calls.size(), 3);
  EXPECT_EQ(r.calls[0].args.Host, "prod.availity.test");
  EXPECT_EQ(r.calls[1].args.Host, "test.availity.test");
  EXPECT_EQ(r.calls[2].args.Host, "sftp.own.test");
}

TEST(Dispatch, PortOfTheReceiverRecord) {
  EXPECT_EQ(TransmitDispatch::portFromReceiverField("22"), 22);
  EXPECT_EQ(TransmitDispatch::portFromReceiverField(""), 2022);
  EXPECT_EQ(TransmitDispatch::portFromReceiverField("2022"), 2022);
  EXPECT_EQ(TransmitDispatch::portFromReceiverField("21"), 2022);
  EXPECT_EQ(TransmitDispatch::portFromReceiverField(" 22"), 2022);

  ReceiverChanges changes = receiver("CAREVU", "Test");
  changes.ftpPort = 22;
  SampleProgram p(changes);
  ASSERT_TRUE(p.ready) << logText().toStdString();
  Recorder r;
  r.install();
  p.dialog().ReceiveOnly();
  ASSERT_EQ(r.calls.size(), 1);
  EXPECT_EQ(r.calls[0].args.Port, 22);
}

TEST(Dispatch, ReceivePassCountsEveryRoutineThatRan) {
  SampleProgram p;
  ASSERT_TRUE(p.ready) << logText().toStdString();
  ReceiverSettings& rs = receiverSettings();
  RegistryStore::writeString(kSettings, "PAYSPAN Host", "sftp.payspan.test");
  Recorder r;
  r.install();
  const auto receive = [&](const char* partner) {
    rs.PartnerCode = partner;
    r.calls.clear();
    clearLog();
    p.dialog().ReceiveOnly();
    return messageTexts();
  };

  EXPECT_EQ(receive("NAVICURE"), QStringList({"No reports were downloaded."}));
  EXPECT_EQ(receive("INGENIX"), QStringList()) << "INGENIX receives nothing and is told nothing";

  // PaySpan runs first when its user is set, with its own account and host.
  win().frmFTPSetup->edtPayspanUser->setText("payspan-user");
  win().frmFTPSetup->edtPaySpanPwd->setText("payspan-secret");
  r.downloads = {{"ftpPAYSPAN", 3}};
  EXPECT_EQ(receive("NAVICURE"), QStringList({"3 Reports downloaded."}))
      << "PaySpan's files count, though the partner's routine ran after it";
  ASSERT_EQ(r.names(), QStringList({"ftpPAYSPAN", "ftpNavicure"}));
  EXPECT_EQ(r.calls[0].args.Login, "payspan-user");
  EXPECT_EQ(r.calls[0].args.Password, "payspan-secret");
  EXPECT_EQ(r.calls[0].args.Host, "sftp.payspan.test");
  EXPECT_EQ(r.calls[0].args.LocalFolder, rs.WorkingDirectory);
  EXPECT_EQ(r.calls[1].args.Login, rs.SubmitterID);

  r.downloads = {{"ftpPAYSPAN", 2}, {"ftpNavicure", 4}};
  EXPECT_EQ(receive("NAVICURE"), QStringList({"6 Reports downloaded."}));
  r.downloads = {{"ftpPAYSPAN", 2}};
  EXPECT_EQ(receive("INGENIX"), QStringList({"2 Reports downloaded."}));
  ASSERT_EQ(r.names(), QStringList({"ftpPAYSPAN"}));

  // A download that is not counted still says that reports came.
  win().frmFTPSetup->edtPayspanUser->clear();
  r.downloads.clear();
  r.downloadedUncounted = {"ftpNavicure"};
  EXPECT_EQ(receive("NAVICURE"), QStringList({"0 Reports downloaded."}));
}

TEST(Dispatch, ThePayerHostIsFetchedFirstWithTheSameHost) {
  SampleProgram p;
  ASSERT_TRUE(p.ready) << logText().toStdString();
  const ReceiverSettings& rs = receiverSettings();
  Recorder r;
  r.install();
  win().frmFTPSetup->edtFTPAddress->setText("EDI.Payer.Test");
  p.dialog().ReceiveOnly();
  EXPECT_EQ(r.names(), QStringList({"ftpNavicure"})) << "no payer host is configured";

  RegistryStore::writeString(kSettings, "AETNA Host", "edi.payer.test");
  r.calls.clear();
  r.downloads = {{"ftpAETNA", 1}, {"ftpNavicure", 1}};
  clearLog();
  p.dialog().ReceiveOnly();
  ASSERT_EQ(r.names(), QStringList({"ftpAETNA", "ftpNavicure"}));
  EXPECT_EQ(r.calls[0].args.Host, "EDI.Payer.Test");
  EXPECT_EQ(r.calls[0].args.Login, rs.SubmitterID);
  EXPECT_EQ(r.calls[0].args.LocalFolder, rs.WorkingDirectory);
  EXPECT_EQ(r.calls[1].args.Host, "EDI.Payer.Test");
  EXPECT_EQ(messageTexts(), QStringList({"2 Reports downloaded."}));
}

TEST(Dispatch, ReceivePassSetsTheEraExportFolder) {
  SampleProgram p;
  ASSERT_TRUE(p.ready) << logText().toStdString();
  Recorder r;
  r.install();
  win().frmSetup->edtERAExport->setText("/srv/Era Export");
  p.dialog().ReceiveOnly();
  EXPECT_EQ(win().frmPostTransmit->EraExportDir, "/srv/Era Export/");
  win().frmSetup->edtERAExport->clear();
  p.dialog().ReceiveOnly();
  EXPECT_TRUE(win().frmPostTransmit->EraExportDir.isEmpty());
}

TEST(Dispatch, EveryRoutineItNamesIsInTheRoutineTable) {
  QStringList names = {TransmitDispatch::kPaySpanRoutine, TransmitDispatch::kPayerHostRoutine};
  for (const TransmitDispatch::Partner& partner : TransmitDispatch::partners()) names << partner.routine;
  for (const QString& name : names) EXPECT_NE(TransferRoutines::find(name), nullptr) << name.toStdString();
}
