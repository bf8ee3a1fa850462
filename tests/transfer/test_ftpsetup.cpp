// "Connection Setup": its options by tag, the PaySpan account and the
// protected secrets.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include "platform/IniFile.h"
#include "platform/SecretStore.h"
#include "shell/TagSettings.h"
#include "tests/transfer/TransferTestSupport.h"

using namespace TransferTest;

namespace {

const char* kSection = "frmFTPSetup";

QString practiceFile() { return receiverSettings().PracticeReceiverSettingsFile; }
QString receiverFile() { return receiverSettings().ReceiverSettingsFile; }

QString stored(const QString& file, const QString& key) { return IniFile(file).readString(kSection, key); }

void writeStored(const QString& file, const QString& key, const QString& value) {
  IniFile ini(file);
  ini.writeString(kSection, key, value);
  ASSERT_TRUE(ini.save()) << ini.errorString().toStdString();
}

// A fresh connection setup window, as a restart creates it: with the
// receiver settings known, its creation loads the saved options.
TfrmFTPSetup& recreate() {
  delete win().frmFTPSetup;
  win().frmFTPSetup = new TfrmFTPSetup();
  return *win().frmFTPSetup;
}

}  // namespace

TEST(ConnectionSetup, SaveThenRestartBringsEveryOptionBack) {
  Receiver r("AVAILITY");
  TfrmFTPSetup& s = r.setup();
  ASSERT_TRUE(s.LoadAfterSettings());
  s.chkPassiveFTP->setChecked(true);
  s.cbNoDownload->setChecked(true);
  s.cbNoTReports->setChecked(true);
  s.edtPayspanUser->setText("payspan-user");
  s.edtPaySpanPwd->setText("PaySpan=Secret 1");
  s.lblRecKeyID->setText("REC-KEY");
  s.edtgpgSender->setText("sender@practice");
  s.edtP->setText("pass phrase");
  s.rgEncryptionType->setItemIndex(1);
  ASSERT_TRUE(s.btnSaveClick());

  // The files: the PaySpan account per practice receiver, the rest shared.
  EXPECT_EQ(stored(practiceFile(), "edtPayspanUser"), "payspan-user");
  EXPECT_TRUE(stored(practiceFile(), "edtPaySpanPwd").startsWith(SecretStore::Prefix));
  EXPECT_EQ(stored(receiverFile(), "chkPassiveFTP"), "1");
  EXPECT_EQ(stored(receiverFile(), "cbNoDownload"), "1");
  EXPECT_EQ(stored(receiverFile(), "lblRecKeyID"), "REC-KEY");
  EXPECT_TRUE(stored(receiverFile(), "edtP").startsWith(SecretStore::Prefix));
  EXPECT_FALSE(IniFile(receiverFile()).valueExists(kSection, "edtSubmitterID")) << "the identity is not stored here";
  EXPECT_FALSE(IniFile(receiverFile()).valueExists(kSection, "cb271Only"));
  for (const QString& file : {practiceFile(), receiverFile()}) {
    const QString text = QString::fromUtf8(readFile(file));
    EXPECT_FALSE(text.contains("PaySpan=Secret 1")) << text.toStdString();
    EXPECT_FALSE(text.contains("pass phrase")) << text.toStdString();
  }

  TfrmFTPSetup& again = recreate();
  EXPECT_TRUE(again.chkPassiveFTP->isChecked());
  EXPECT_TRUE(again.cbNoDownload->isChecked());
  EXPECT_TRUE(again.cbNoTReports->isChecked());
  EXPECT_EQ(again.edtPayspanUser->text(), "payspan-user");
  EXPECT_EQ(again.edtPaySpanPwd->text(), "PaySpan=Secret 1");
  EXPECT_EQ(again.lblRecKeyID->text(), "REC-KEY");
  EXPECT_EQ(again.edtgpgSender->text(), "sender@practice");
  EXPECT_EQ(again.edtP->text(), "pass phrase");
  EXPECT_EQ(again.rgEncryptionType->itemIndex(), 0) << "every transfer runs with the first connection type";
}

TEST(ConnectionSetup, ConnectionTypeIsNeverReadBack) {
  Receiver r("NAVICURE");
  writeStored(receiverFile(), "rgEncryptionType", "1");
  TfrmFTPSetup& s = recreate();
  EXPECT_EQ(s.rgEncryptionType->itemIndex(), 0);
  EXPECT_EQ(s.rgEncryptionType->currentText(), "FTP with SSH Encryption");
  ASSERT_TRUE(s.btnSaveClick());
  EXPECT_EQ(stored(receiverFile(), "rgEncryptionType"), "0");
}

TEST(ConnectionSetup, SecondUserOfThePracticeReadsTheProtectedPassword) {
  Receiver r("NAVICURE");
  ASSERT_TRUE(r.setup().LoadAfterSettings());
  r.setup().edtPayspanUser->setText("payspan-user");
  r.setup().edtPaySpanPwd->setText("shared-secret");
  ASSERT_TRUE(r.setup().btnSaveClick());

  // Another user on another desktop: another HOME and configuration, the
  // same shared settings folder.
  const QString other = TestEnv::makeDir("otheruser");
  for (const char* sub : {"home", "config", "data"}) QDir().mkpath(other + sub);
  qputenv("HOME", (other + "home").toUtf8());
  qputenv("XDG_CONFIG_HOME", (other + "config").toUtf8());
  qputenv("XDG_DATA_HOME", (other + "data").toUtf8());

  TfrmFTPSetup& s = recreate();
  EXPECT_EQ(s.edtPaySpanPwd->text(), "shared-secret");
  EXPECT_TRUE(messages().isEmpty()) << dialogLog().toStdString();
}

TEST(ConnectionSetup, ClearValueIsReadAndProtectedAtTheNextSave) {
  Receiver r("NAVICURE");
  writeStored(practiceFile(), "edtPayspanUser", "old-user");
  writeStored(practiceFile(), "edtPaySpanPwd", "written-in-clear");
  writeStored(receiverFile(), "edtP", "old phrase");

  TfrmFTPSetup& s = recreate();
  EXPECT_EQ(s.edtPaySpanPwd->text(), "written-in-clear");
  EXPECT_EQ(s.edtP->text(), "old phrase");
  ASSERT_TRUE(s.btnSaveClick());

  EXPECT_TRUE(stored(practiceFile(), "edtPaySpanPwd").startsWith(SecretStore::Prefix));
  EXPECT_TRUE(stored(receiverFile(), "edtP").startsWith(SecretStore::Prefix));
  EXPECT_FALSE(QString::fromUtf8(readFile(practiceFile())).contains("written-in-clear"));
  EXPECT_EQ(recreate().edtPaySpanPwd->text(), "written-in-clear");
}

TEST(ConnectionSetup, UnreadableStoredSecretSaysSoAndIsLeftEmpty) {
  Receiver r("NAVICURE");
  // Protected with a key this practice does not have.
  SecretStore foreign(TestEnv::makeDir("elsewhere"));
  writeStored(practiceFile(), "edtPayspanUser", "user");
  writeStored(practiceFile(), "edtPaySpanPwd", *foreign.protect("from another practice"));

  TfrmFTPSetup& s = recreate();
  EXPECT_TRUE(s.edtPaySpanPwd->text().isEmpty());
  ASSERT_EQ(messages().size(), 1);
  EXPECT_TRUE(messages()[0].contains("PaySpan password")) << messages()[0].toStdString();
  EXPECT_TRUE(messages()[0].contains(practiceFile())) << messages()[0].toStdString();
}

TEST(ConnectionSetup, PaySpanAccountFromTheSharedFileWhenThePracticeFileHasNone) {
  Receiver r("NAVICURE");
  writeStored(receiverFile(), "edtPayspanUser", "shared-user");
  writeStored(receiverFile(), "edtPaySpanPwd", "shared-pwd");
  TfrmFTPSetup& s = recreate();
  EXPECT_EQ(s.edtPayspanUser->text(), "shared-user");
  EXPECT_EQ(s.edtPaySpanPwd->text(), "shared-pwd");

  // With a user in the practice file, that file's account is used.
  writeStored(practiceFile(), "edtPayspanUser", "practice-user");
  TfrmFTPSetup& t = recreate();
  EXPECT_EQ(t.edtPayspanUser->text(), "practice-user");
  EXPECT_TRUE(t.edtPaySpanPwd->text().isEmpty());
}

TEST(ConnectionSetup, InitialControlTextsAreNotTakenForValues) {
  Receiver r("NAVICURE");
  writeStored(practiceFile(), "edtPayspanUser", "edtPayspanUser");
  writeStored(practiceFile(), "edtPaySpanPwd", "edtPaySpanPwd");
  TfrmFTPSetup& s = recreate();
  EXPECT_TRUE(s.edtPayspanUser->text().isEmpty());
  EXPECT_TRUE(s.edtPaySpanPwd->text().isEmpty());
}

TEST(ConnectionSetup, NoDownloadIsOfferedOnlyToThePartnersThatHonourIt) {
  struct Case {
    const char* partner;
    bool enabled;
  };
  for (const Case& c : {Case{"AVAILITY", true}, Case{"CAREVU", true}, Case{"CAPARIO", true}, Case{"IPLEXUS", true},
                        Case{"NAVICURE", false}, Case{"OFFICEALLY", false}}) {
    SCOPED_TRACE(c.partner);
    Receiver r(c.partner);
    writeStored(receiverFile(), "cbNoDownload", "1");
    TfrmFTPSetup& s = recreate();
    EXPECT_EQ(s.cbNoDownload->isEnabled(), c.enabled);
    EXPECT_TRUE(s.cbNoDownload->isChecked()) << "a disabled option is still loaded";
    s.cbNoDownload->setChecked(false);
    ASSERT_TRUE(s.btnSaveClick());
    EXPECT_EQ(stored(receiverFile(), "cbNoDownload"), "0") << "and saved";
  }
}

TEST(ConnectionSetup, CancelReplacesChangesWithTheSavedOptions) {
  Receiver r("NAVICURE");
  TfrmFTPSetup& s = recreate();
  s.edtPayspanUser->setText("saved-user");
  s.chkPassiveFTP->setChecked(false);
  ASSERT_TRUE(s.btnSaveClick());
  s.edtPayspanUser->setText("changed");
  s.chkPassiveFTP->setChecked(true);
  s.btnCancelClick();
  EXPECT_EQ(s.edtPayspanUser->text(), "saved-user");
  EXPECT_FALSE(s.chkPassiveFTP->isChecked());
  EXPECT_FALSE(s.isVisible());
}

TEST(ConnectionSetup, IdentityFromTheReceiverAndSecretsMaskedOnScreen) {
  Receiver r("NAVICURE");
  receiverSettings().FTPAddress = "sftp.example.test";
  TfrmFTPSetup& s = recreate();
  EXPECT_EQ(s.windowTitle(), "Connection Setup");
  EXPECT_EQ(s.edtSubmitterID->text(), "SUB01");
  EXPECT_EQ(s.edtFTPAddress->text(), "sftp.example.test");
  EXPECT_TRUE(s.edtSubmitterID->isReadOnly());
  EXPECT_TRUE(s.edtPassword->isReadOnly());
  for (QLineEdit* secret : {s.edtPassword, s.edtPaySpanPwd, s.edtP}) {
    SCOPED_TRACE(secret->objectName().toStdString());
    EXPECT_EQ(secret->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(secret->displayText().contains(secret->text().isEmpty() ? QString("x") : secret->text()));
  }
  // Never shown: the connection type, the PGP page and the 271 switch.
  EXPECT_FALSE(s.PageControl1->isTabVisible(s.PageControl1->indexOf(s.tabPGP)));
  EXPECT_TRUE(s.rgEncryptionType->isHidden());
  EXPECT_TRUE(s.cb271Only->isHidden());
  EXPECT_FALSE(s.cb271Only->isChecked());
  s.PageControl1->setCurrentWidget(s.tabPaySpan);
  s.FormShow();
  EXPECT_EQ(s.PageControl1->currentWidget(), s.tabConnection);
}

TEST(ConnectionSetup, SaveBeforeTheReceiverIsKnownWritesNothingAndCloses) {
  Receiver r("NAVICURE");
  receiverSettings().PartnerCode.clear();
  TfrmFTPSetup& s = *win().frmFTPSetup;
  EXPECT_FALSE(s.LoadAfterSettings());
  s.edtPayspanUser->setText("user");
  EXPECT_TRUE(s.btnSaveClick());
  EXPECT_FALSE(QFile::exists(practiceFile()));
  EXPECT_FALSE(QFile::exists(receiverFile()));
}

TEST(ConnectionSetup, SetupFtpButtonDoesNothing) {
  Receiver r("NAVICURE");
  r.setup().btnSetupFTPClick();
  ASSERT_EQ(messages().size(), 1);
  EXPECT_TRUE(messages()[0].contains("Nothing was done.")) << messages()[0].toStdString();
  for (QPushButton* b : {r.setup().btnSave, r.setup().btnCancel, r.setup().btnSetupFTP}) EXPECT_TRUE(b->isEnabled());
}

TEST(ConnectionSetup, ScriptedShowSavesOrCancels) {
  Receiver r("NAVICURE");
  TfrmFTPSetup& s = recreate();
  scriptAnswers({"Save", "Cancel"});
  s.edtPayspanUser->setText("kept");
  s.ShowModal();
  EXPECT_EQ(stored(practiceFile(), "edtPayspanUser"), "kept");
  s.edtPayspanUser->setText("dropped");
  s.ShowModal();
  EXPECT_EQ(s.edtPayspanUser->text(), "kept");
}

// The PaySpan account may come from the shared receiver file when the
// practice file has none. A password found there in the clear must not stay
// in the clear after "Save" just because the account is now saved in the
// practice file.
TEST(ConnectionSetupSharedSecret, ClearPaySpanPasswordOfTheSharedFileIsProtectedAtSave) {
  Receiver r("NAVICURE");
  writeStored(receiverFile(), "edtPayspanUser", "shared-user");
  writeStored(receiverFile(), "edtPaySpanPwd", "shared-in-clear");

  TfrmFTPSetup& s = recreate();
  ASSERT_EQ(s.edtPaySpanPwd->text(), "shared-in-clear");
  ASSERT_TRUE(s.btnSaveClick());

  for (const QString& file : {practiceFile(), receiverFile()})
    EXPECT_FALSE(QString::fromUtf8(readFile(file)).contains("shared-in-clear")) << file.toStdString();
  EXPECT_TRUE(IniFile(receiverFile()).readString(kSection, "edtPaySpanPwd").startsWith(SecretStore::Prefix));
  EXPECT_EQ(recreate().edtPaySpanPwd->text(), "shared-in-clear");

  // The shared file still gives the account to a practice file without one.
  ASSERT_TRUE(QFile::remove(practiceFile()));
  TfrmFTPSetup& t = recreate();
  EXPECT_EQ(t.edtPayspanUser->text(), "shared-user");
  EXPECT_EQ(t.edtPaySpanPwd->text(), "shared-in-clear");
  EXPECT_TRUE(messages().isEmpty()) << dialogLog().toStdString();
}

TEST(ConnectionSetupSharedSecret, SaveLeavesAProtectedOrMissingSharedPasswordAsItIs) {
  Receiver r("NAVICURE");
  SecretStore store(receiverSettings().SharedProductDirectory);
  const QString protectedForm = *store.protect("shared-protected");
  writeStored(receiverFile(), "edtPayspanUser", "shared-user");
  writeStored(receiverFile(), "edtPaySpanPwd", protectedForm);

  ASSERT_TRUE(recreate().btnSaveClick());
  EXPECT_EQ(IniFile(receiverFile()).readString(kSection, "edtPaySpanPwd"), protectedForm);

  // A receiver file without a PaySpan password gets none.
  writeStored(receiverFile(), "edtPaySpanPwd", "");
  ASSERT_TRUE(recreate().btnSaveClick());
  EXPECT_TRUE(IniFile(receiverFile()).readString(kSection, "edtPaySpanPwd").isEmpty());
}
