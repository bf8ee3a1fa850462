// The PaySpan account may come from the shared receiver file when the
// practice file has none. A password found there in the clear must not stay
// in the clear after "Save" just because the account is now saved in the
// practice file.
#include <QLineEdit>

#include "platform/IniFile.h"
#include "platform/SecretStore.h"
#include "tests/transfer/TransferTestSupport.h"

using namespace TransferTest;

namespace {

const char* kSection = "frmFTPSetup";

QString practiceFile() { return receiverSettings().PracticeReceiverSettingsFile; }
QString receiverFile() { return receiverSettings().ReceiverSettingsFile; }

void writeStored(const QString& file, const QString& key, const QString& value) {
  IniFile ini(file);
  ini.writeString(kSection, key, value);
  ASSERT_TRUE(ini.save()) << ini.errorString().toStdString();
}

TfrmFTPSetup& recreate() {
  delete win().frmFTPSetup;
  win().frmFTPSetup = new TfrmFTPSetup();
  return *win().frmFTPSetup;
}

}  // namespace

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
