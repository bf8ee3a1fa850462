#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QRegularExpression>

#include "platform/Clock.h"
#include "platform/Folders.h"
#include "platform/InstanceLock.h"
#include "platform/Version.h"
#include "tests/support/TestEnv.h"

namespace {

// Puts an environment variable back as it was.
class EnvGuard {
 public:
  explicit EnvGuard(const char* name) : name_(name), set_(qEnvironmentVariableIsSet(name)), value_(qgetenv(name)) {}
  ~EnvGuard() {
    if (set_) qputenv(name_, value_);
    else qunsetenv(name_);
  }
 private:
  const char* name_;
  bool set_;
  QByteArray value_;
};

TEST(Clock, FixedByEnvironment) {
  EnvGuard now("SABLECREST_NOW");
  qputenv("SABLECREST_NOW", "2026-12-21T10:30:00");
  EXPECT_EQ(Clock::now(), QDateTime(QDate(2026, 12, 21), QTime(10, 30)));
  EXPECT_EQ(Clock::today(), QDate(2026, 12, 21));
  qputenv("SABLECREST_NOW", "2027-01-02");  // a date alone is midnight
  EXPECT_EQ(Clock::now(), QDateTime(QDate(2027, 1, 2), QTime(0, 0)));
  qputenv("SABLECREST_NOW", "2027-01-02 08:05:09");
  EXPECT_EQ(Clock::now(), QDateTime(QDate(2027, 1, 2), QTime(8, 5, 9)));
  qunsetenv("SABLECREST_NOW");
  EXPECT_LE(qAbs(Clock::now().secsTo(QDateTime::currentDateTime())), 5);
}

TEST(Clock, UserWaitShortenedByEnvironment) {
  EnvGuard wait("SABLECREST_WAIT_MS");
  qunsetenv("SABLECREST_WAIT_MS");
  EXPECT_EQ(Clock::userWaitMs(3000), 3000);
  qputenv("SABLECREST_WAIT_MS", "5");
  EXPECT_EQ(Clock::userWaitMs(3000), 5);
  qputenv("SABLECREST_WAIT_MS", "soon");
  EXPECT_EQ(Clock::userWaitMs(3000), 3000);
}

TEST(Folders, XdgFoldersEndWithSlashAndKeepCase) {
  EnvGuard config("XDG_CONFIG_HOME"), data("XDG_DATA_HOME"), documents("XDG_DOCUMENTS_DIR");
  const QString root = TestEnv::tempRoot();
  EXPECT_EQ(Folders::userConfig(), root + "/config/Sablecrest/");
  EXPECT_TRUE(QDir(Folders::userConfig()).exists());
  EXPECT_EQ(Folders::appData(), root + "/data/");
  EXPECT_EQ(Folders::myDocuments(), root + "/documents/");
  EXPECT_EQ(Folders::runtime(), root + "/runtime/");
  qputenv("XDG_CONFIG_HOME", "");
  EXPECT_EQ(Folders::userConfig(), QDir::homePath() + "/.config/Sablecrest/");
  qputenv("XDG_DATA_HOME", "relative/ignored");
  EXPECT_EQ(Folders::appData(), QDir::homePath() + "/.local/share/");
  qputenv("XDG_DOCUMENTS_DIR", "$HOME/My Docs");
  EXPECT_EQ(Folders::myDocuments(), QDir::homePath() + "/My Docs/");
  EXPECT_TRUE(Folders::programFolder().endsWith('/'));
  EXPECT_EQ(Folders::programFolder() + QFileInfo(Folders::programFile()).fileName(), Folders::programFile());
  EXPECT_EQ(Folders::withSlash("/Data/MixedCase"), "/Data/MixedCase/");
  EXPECT_EQ(Folders::withSlash("/Data/"), "/Data/");
  EXPECT_EQ(Folders::withSlash(""), "");
}

TEST(InstanceLock, SecondHolderFailsUntilUnlocked) {
  InstanceLock first("Tobrin");
  InstanceLock second("Tobrin");
  ASSERT_TRUE(first.tryLock());
  EXPECT_TRUE(first.tryLock());  // already ours
  EXPECT_FALSE(second.tryLock());
  first.unlock();
  EXPECT_TRUE(second.tryLock());
  EXPECT_TRUE(QFile::exists(Folders::runtime() + "Tobrin.lock"));
}

TEST(InstanceLock, LockOfADeadProcessIsTakenOver) {
  // A process id no live process has.
  qint64 deadPid = 4000000;
  while (QFileInfo::exists(QStringLiteral("/proc/%1").arg(deadPid))) ++deadPid;
  // What a process that died while holding the lock leaves behind.
  QFile stale(Folders::runtime() + "Tobrin.lock");
  ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
  stale.write(QByteArray::number(deadPid) + "\ntobrin\n" + QSysInfo::machineHostName().toUtf8() + "\n");
  stale.close();
  InstanceLock lock("Tobrin");
  EXPECT_TRUE(lock.tryLock());
  InstanceLock other("Tobrin");
  EXPECT_FALSE(other.tryLock());  // and now it is held by a live process again
}

TEST(Version, IsTheProjectVersion) {
  EXPECT_TRUE(QRegularExpression("^\\d+\\.\\d+\\.\\d+$").match(programVersion()).hasMatch())
      << programVersion().toStdString();
  EXPECT_EQ(programMajorVersion(), programVersion().section('.', 0, 0).toInt());
  EXPECT_GE(programMajorVersion(), 1);
}

}  // namespace
