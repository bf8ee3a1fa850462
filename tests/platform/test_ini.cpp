#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <unistd.h>

#include "platform/IniFile.h"
#include "tests/support/TestEnv.h"

namespace {

QByteArray fileText(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeText(const QString& path, const QByteArray& text) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(text);
}

TEST(IniFile, RoundTripKeepsValuesVerbatimAndOrder) {
  const QString path = TestEnv::makeDir("ini") + "settings.ini";
  {
    IniFile ini(path);
    EXPECT_TRUE(ini.sections().isEmpty());  // missing file reads as empty
    ini.writeString("TfrmSetup", "edtPath", "  /data/My Practice/");
    ini.writeString("TfrmSetup", "edtList", "a=b, c=d,,  ");
    ini.writeString("TfrmSetup", "edtEmpty", "");
    ini.writeBool("TfrmSetup", "cbAuto", true);
    ini.writeBool("TfrmSetup", "cbOff", false);
    ini.writeInteger("Zeta", "seCount", -91);
    ini.writeString("Alpha", "b", "2");
    ini.writeString("Alpha", "a", "1");
    ini.writeString("Alpha", "Note", "line one\nline two");  // one line in the file
    ASSERT_TRUE(ini.save()) << ini.errorString().toStdString();
  }
  const QByteArray text = fileText(path);
  EXPECT_TRUE(text.contains("cbAuto=1\n"));
  EXPECT_TRUE(text.contains("cbOff=0\n"));
  EXPECT_TRUE(text.contains("edtPath=  /data/My Practice/\n"));

  const IniFile ini(path);
  EXPECT_EQ(ini.sections(), QStringList({"TfrmSetup", "Zeta", "Alpha"}));
  EXPECT_EQ(ini.keys("alpha"), QStringList({"b", "a", "Note"}));
  EXPECT_EQ(ini.readString("tfrmsetup", "EDTPATH"), "  /data/My Practice/");
  EXPECT_EQ(ini.readString("TfrmSetup", "edtList"), "a=b, c=d,,  ");
  EXPECT_TRUE(ini.valueExists("TfrmSetup", "edtEmpty"));
  EXPECT_EQ(ini.readString("TfrmSetup", "edtEmpty", "dflt"), "");
  EXPECT_EQ(ini.readString("TfrmSetup", "missing", "dflt"), "dflt");
  EXPECT_TRUE(ini.readBool("TfrmSetup", "cbAuto"));
  EXPECT_FALSE(ini.readBool("TfrmSetup", "cbOff", true));
  EXPECT_EQ(ini.readInteger("zeta", "seCount"), -91);
  EXPECT_EQ(ini.readString("Alpha", "Note"), "line one line two");
  EXPECT_EQ(ini.keys("Alpha").size(), 3);
}

TEST(IniFile, ReadsClassicFilesAsTheDesktopDoes) {
  const QString path = TestEnv::makeDir("ini") + "classic.ini";
  writeText(path,
            "\xEF\xBB\xBF; comment\r\n"
            "stray=before any section\r\n"
            "[ Main ]\r\n"
            "Key = value = more\r\n"
            "key=second wins not\r\n"
            "Flag=5\r\n"
            "Neg=-3\r\n"
            "Hex=$1F\r\n"
            "Word=true\r\n"
            "no equals sign\r\n"
            "\r\n"
            "[main]\r\n"
            "Extra=x\r\n");
  const IniFile ini(path);
  EXPECT_EQ(ini.sections(), QStringList({"Main"}));
  EXPECT_EQ(ini.readString("MAIN", "key"), " value = more");  // verbatim after the first '='
  EXPECT_EQ(ini.readString("Main", "Extra"), "x");
  EXPECT_TRUE(ini.readBool("Main", "Flag"));   // any non-zero integer
  EXPECT_TRUE(ini.readBool("Main", "Neg"));
  EXPECT_EQ(ini.readInteger("Main", "Hex"), 31);
  EXPECT_FALSE(ini.readBool("Main", "Word"));  // not an integer: the default
  EXPECT_TRUE(ini.readBool("Main", "Word", true));
  EXPECT_EQ(ini.readInteger("Main", "Key", 7), 7);
  EXPECT_FALSE(ini.valueExists("Main", "stray"));
}

// A value read from a file keeps every character through a save, a carriage
// return at its end too (the line end's own CR is not part of it).
TEST(IniFile, AValueEndingInACarriageReturnKeepsIt) {
  const QString path = TestEnv::makeDir("ini") + "cr.ini";
  writeText(path, "[S]\r\nTrail=value\r\r\nInner=a\rb\r\nPlain=x\r\nTwo=y\r\r\r\n");
  {
    IniFile ini(path);
    EXPECT_EQ(ini.readString("S", "Trail"), "value\r");
    EXPECT_EQ(ini.readString("S", "Two"), "y\r\r");
    ini.writeString("S", "New", "z");
    ASSERT_TRUE(ini.save());
  }
  for (int round = 0; round < 2; ++round) {
    IniFile ini(path);
    EXPECT_EQ(ini.readString("S", "Trail"), "value\r");
    EXPECT_EQ(ini.readString("S", "Inner"), "a\rb");
    EXPECT_EQ(ini.readString("S", "Plain"), "x");
    EXPECT_EQ(ini.readString("S", "Two"), "y\r\r");
    EXPECT_EQ(ini.readString("S", "New"), "z");
    ASSERT_TRUE(ini.save());
  }
}

TEST(IniFile, DeletesKeysAndSections) {
  const QString path = TestEnv::makeDir("ini") + "del.ini";
  IniFile ini(path);
  ini.writeString("A", "x", "1");
  ini.writeString("A", "y", "2");
  ini.writeString("B", "z", "3");
  ini.deleteKey("a", "X");
  ini.eraseSection("b");
  ASSERT_TRUE(ini.save());
  const IniFile again(path);
  EXPECT_EQ(again.sections(), QStringList({"A"}));
  EXPECT_EQ(again.keys("A"), QStringList({"y"}));
  EXPECT_FALSE(again.sectionExists("B"));
}

TEST(IniFile, FailedSaveNamesTheFile) {
  // A "folder" that is a plain file cannot hold the settings, whoever runs the test.
  const QString blocker = TestEnv::makeDir("ini") + "not-a-folder";
  writeText(blocker, "x");
  IniFile ini(blocker + "/settings.ini");
  ini.writeString("S", "k", "v");
  EXPECT_FALSE(ini.save());
  EXPECT_TRUE(ini.errorString().contains(blocker + "/settings.ini")) << ini.errorString().toStdString();
}

TEST(IniFile, SaveIntoReadOnlyFolderFails) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  const QString folder = TestEnv::makeDir("readonly");
  const QString path = folder + "settings.ini";
  writeText(path, "[S]\nk=old\n");
  QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  IniFile locked(path);
  locked.writeString("S", "k", "new");
  EXPECT_FALSE(locked.save());
  EXPECT_TRUE(locked.errorString().contains(path)) << locked.errorString().toStdString();
  QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  EXPECT_EQ(IniFile(path).readString("S", "k"), "old");  // the old file stays whole
}


TEST(IniFile, UnreadableFileIsNeverReplacedByASave) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  const QString path = TestEnv::makeDir("unreadable") + "shared.ini";
  writeText(path, "[frmOther]\nkeep=1\n");
  QFile::setPermissions(path, QFileDevice::WriteOwner);
  IniFile ini(path);
  ini.writeString("frmSetup", "k", "v");
  EXPECT_FALSE(ini.save());
  EXPECT_TRUE(ini.errorString().contains(path)) << ini.errorString().toStdString();
  QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  EXPECT_EQ(IniFile(path).readString("frmOther", "keep"), "1");
}

}  // namespace
