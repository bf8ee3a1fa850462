#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include "platform/SecretStore.h"
#include "tests/support/TestEnv.h"

namespace {

QStringList filesBelow(const QString& folder) {
  QStringList files;
  for (QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) files << it.next();
  return files;
}

}  // namespace

TEST(SecretStore, RoundTripInTheProtectedForm) {
  const QString shared = TestEnv::makeDir("shared");
  SecretStore store(shared);
  for (const QString& secret : {QString("PaySpan pw 1!"), QString::fromUtf8("Pässwört ✓"), QString("x"),
                                QString(5000, u'z'), QString("enc:v1:looks protected")}) {
    const auto stored = store.protect(secret);
    ASSERT_TRUE(stored.has_value()) << store.lastError().toStdString();
    EXPECT_TRUE(stored->startsWith("enc:v1:"));
    if (secret.size() > 3) {
      EXPECT_FALSE(stored->contains(secret)) << "the clear text must not show";
    }
    EXPECT_NE(*stored, *store.protect(secret)) << "each protection uses a fresh nonce";
    bool wasProtected = false;
    EXPECT_EQ(store.unprotect(*stored, &wasProtected), secret);
    EXPECT_TRUE(wasProtected);
  }
  EXPECT_EQ(store.protect(QString()), QString()) << "an empty secret stays empty";
}

TEST(SecretStore, KeyFileIsSharedWithTheGroupOnlyAndNothingGoesToHome) {
  const QString shared = TestEnv::makeDir("shared-mode");
  SecretStore store(shared);
  const QStringList before = filesBelow(TestEnv::tempRoot() + "/home") + filesBelow(TestEnv::tempRoot() + "/config") +
                             filesBelow(TestEnv::tempRoot() + "/data");
  ASSERT_TRUE(store.protect("secret").has_value()) << store.lastError().toStdString();
  EXPECT_EQ(store.keyFile(), shared + "sablecrest.key");
  struct stat info {};
  ASSERT_EQ(::stat(QFile::encodeName(store.keyFile()).constData(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0660u);
  EXPECT_EQ(info.st_size, 32);
  EXPECT_EQ(QDir(shared).entryList(QDir::Files | QDir::Hidden), QStringList{"sablecrest.key"}) << "no temporary key file stays";
  const QStringList after = filesBelow(TestEnv::tempRoot() + "/home") + filesBelow(TestEnv::tempRoot() + "/config") +
                            filesBelow(TestEnv::tempRoot() + "/data");
  EXPECT_EQ(before, after);
}

TEST(SecretStore, AnotherUserOfThePracticeReadsItBack) {
  const QString shared = TestEnv::makeDir("shared-users");
  const auto stored = SecretStore(shared).protect("PaySpan secret");
  ASSERT_TRUE(stored.has_value());
  // The second desktop user: another HOME and XDG folders, the same shared folder.
  const QString otherHome = TestEnv::makeDir("other-user/home");
  qputenv("HOME", otherHome.toUtf8());
  qputenv("XDG_CONFIG_HOME", TestEnv::makeDir("other-user/config").toUtf8());
  qputenv("XDG_DATA_HOME", TestEnv::makeDir("other-user/data").toUtf8());
  SecretStore second(shared);
  EXPECT_EQ(second.unprotect(*stored), QString("PaySpan secret")) << second.lastError().toStdString();
  EXPECT_EQ(second.protect("more")->isEmpty(), false);
  EXPECT_EQ(QDir(shared).entryList(QDir::Files | QDir::Hidden), QStringList{"sablecrest.key"}) << "the key is reused";
}

TEST(SecretStore, ClearValuesOfEarlierVersionsAreReadUnchanged) {
  SecretStore store(TestEnv::makeDir("shared-clear"));
  for (const QString& clear : {QString("old clear password"), QString(), QString("enc:v2:not ours")}) {
    bool wasProtected = true;
    EXPECT_EQ(store.unprotect(clear, &wasProtected), clear);
    EXPECT_FALSE(wasProtected);
  }
  EXPECT_FALSE(QFileInfo::exists(store.keyFile())) << "reading clear values makes no key";
}

TEST(SecretStore, ChangedDamagedOrForeignValuesAreRefused) {
  const QString shared = TestEnv::makeDir("shared");
  SecretStore store(shared);
  const QString stored = *store.protect("the secret");
  const QString body = stored.mid(7);

  QString flipped = body;
  flipped[10] = flipped[10] == u'A' ? u'B' : u'A';
  const QString cases[] = {
      "enc:v1:" + flipped,              // one character changed
      "enc:v1:" + body.left(body.size() - 4),  // cut short
      "enc:v1:" + body + "AAAA",        // grown
      "enc:v1:%%%not base64%%%",
      "enc:v1:",
  };
  for (const QString& bad : cases) {
    bool wasProtected = false;
    EXPECT_FALSE(store.unprotect(bad, &wasProtected).has_value()) << bad.toStdString();
    EXPECT_TRUE(wasProtected);
    EXPECT_FALSE(store.lastError().isEmpty());
  }

  // Protected with another practice's key.
  SecretStore other(TestEnv::makeDir("other-shared"));
  const QString foreign = *other.protect("the secret");
  EXPECT_FALSE(store.unprotect(foreign).has_value());
  EXPECT_TRUE(store.lastError().contains("another key")) << store.lastError().toStdString();

  // The key file gone: the value cannot be read, and the message names the file.
  QFile::remove(store.keyFile());
  EXPECT_FALSE(store.unprotect(stored).has_value());
  EXPECT_TRUE(store.lastError().contains("sablecrest.key")) << store.lastError().toStdString();
}

TEST(SecretStore, MissingFolderIsReported) {
  SecretStore store(TestEnv::tempRoot() + "/no such folder/");
  EXPECT_FALSE(store.protect("secret").has_value());
  EXPECT_TRUE(store.lastError().contains("no such folder")) << store.lastError().toStdString();
}
