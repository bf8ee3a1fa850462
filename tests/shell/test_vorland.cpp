#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/Folders.h"
#include "platform/RegistryStore.h"
#include "shell/Vorland.h"
#include "tests/support/DialogScript.h"
#include "tests/support/TestEnv.h"

using namespace Vorland;

namespace {

using TestDialogs::dialogLog;

void writeFile(const QString& path, const QByteArray& content) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  f.write(content);
}

}  // namespace

TEST(Vorland, TextCleaningKeepsOnlyWhatEachRoutineNames) {
  EXPECT_EQ(DigitsOnly("(217) 555-0142 x9"), "21755501429");
  EXPECT_EQ(DigitsOnly(""), "");
  EXPECT_EQ(StripX12Delimiters("AB*C:D~ \r\n"), "ABCD");
  EXPECT_EQ(StripX12Delimiters("  lead\t\x01"), "  lead");
  EXPECT_EQ(AlphaNumOnly(" A-1 ", false), "A1");
  EXPECT_EQ(AlphaNumOnly(" A-1 ", true), " A1 ");
  // Only ASCII letters count: an accented letter is dropped.
  EXPECT_EQ(AlphaNumOnly(QString::fromUtf8("Jos\xC3\xA9 9"), false), "Jos9");
  EXPECT_EQ(AlphaNumDashOnly("AB-C_D E.", false, true), "AB-C_DE");
  EXPECT_EQ(AlphaNumDashOnly("AB-C_D E.", true, false), "ABCD E");
  EXPECT_EQ(AlphaNumDashOnly("", true, true), "");
}

namespace {

// The routines as they were written first, character by character: the
// faster ones must give the same text, null where these give a null one.
QString digitsByCharacter(const QString& text) {
  QString out;
  for (QChar c : text)
    if (c.unicode() >= '0' && c.unicode() <= '9') out += c;
  return out;
}
QString alphaNumByCharacter(const QString& text, bool keepBlanks) {
  QString out;
  for (QChar c : text) {
    const char16_t u = c.unicode();
    if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || (keepBlanks && u == ' '))
      out += c;
  }
  return out;
}
QString strippedByCharacter(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (QChar c : text) {
    const char16_t u = c.unicode();
    if (u == '*' || u == ':' || u == '~' || u == '\r' || u == '\n') continue;
    out += c;
  }
  qsizetype end = out.size();
  while (end > 0 && out.at(end - 1).unicode() <= 0x20) --end;
  out.truncate(end);
  return out;
}

void expectSame(const QString& actual, const QString& expected, const char* routine, const QString& input) {
  EXPECT_EQ(actual, expected) << routine << " of \"" << input.toStdString() << "\"";
  EXPECT_EQ(actual.isNull(), expected.isNull()) << routine << " of \"" << input.toStdString() << "\"";
}

}  // namespace

TEST(Vorland, TextCleaningGivesWhatCleaningCharacterByCharacterGives) {
  const QString long300 = QString(300, u'a') + QStringLiteral("-9");
  const QString inputs[] = {QString(),
                            QStringLiteral(""),
                            QStringLiteral("SPRINGFIELD"),
                            QStringLiteral("Spring field"),
                            QStringLiteral("62701"),
                            QStringLiteral("62701-1234"),
                            QStringLiteral("(217) 555-0142"),
                            QStringLiteral("---"),
                            QStringLiteral(" "),
                            QStringLiteral("AB*C"),
                            QStringLiteral("ABC "),
                            QStringLiteral("A~\r\n"),
                            QStringLiteral("*:~"),
                            QStringLiteral("**  "),
                            QStringLiteral("  lead"),
                            QString::fromUtf8("Jos\xC3\xA9 9"),
                            QString::fromUtf8("\xC3\xA9"),
                            long300,
                            QString(300, u'7')};
  for (const QString& in : inputs) {
    expectSame(DigitsOnly(in), digitsByCharacter(in), "DigitsOnly", in);
    expectSame(AlphaNumOnly(in, false), alphaNumByCharacter(in, false), "AlphaNumOnly", in);
    expectSame(AlphaNumOnly(in, true), alphaNumByCharacter(in, true), "AlphaNumOnly with blanks", in);
    expectSame(StripX12Delimiters(in), strippedByCharacter(in), "StripX12Delimiters", in);
  }
}

TEST(Vorland, PadOrCutFillsOrCutsToTheWidth) {
  struct Case {
    const char* text;
    const char* fill;
    int width;
    bool left;
    const char* expected;
  };
  const Case cases[] = {
      {"12", "0", 5, true, "00012"},  {"ABCDEF", " ", 3, false, "ABC"}, {"AB", "xy", 4, false, "ABxyxy"},
      {"ABC", "0", 3, true, "ABC"},   {"ABC", "0", 0, true, ""},        {"ABC", "0", -2, false, ""},
      {"AB", "", 6, true, "AB"},      {"", "*", 2, false, "**"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PadOrCut(c.text, c.fill, c.width, c.left), QString(c.expected)) << c.text << " " << c.width;
}

TEST(Vorland, FileNameRoutinesWorkOnTheNameAsGiven) {
  EXPECT_EQ(GetFileExt3("/x/REPORT.835"), "835");
  EXPECT_EQ(GetFileExt3("/x/REPORT.TEXT"), "");
  EXPECT_EQ(GetFileExt3("a.b.rsp"), "RSP");
  EXPECT_EQ(GetFileExt3(".rsp"), "RSP");
  EXPECT_EQ(GetFileExt3("rsp"), "");
  EXPECT_EQ(GetFileExt3(""), "");
  EXPECT_EQ(ExtractPathOf("/A/A"), "/A/");
  EXPECT_EQ(ExtractPathOf("/a/b/"), "/a/b/");
  EXPECT_EQ(ExtractPathOf("name.txt"), "");
  // Folders keep their case on this platform.
  EXPECT_EQ(NormalizeFolder("/srv/data"), "/srv/data/");
  EXPECT_EQ(NormalizeFolder("/srv/Data/"), "/srv/Data/");
  EXPECT_EQ(NormalizeFolder(""), "");
  EXPECT_EQ(GetProgramFolder(), Folders::programFolder());
  EXPECT_TRUE(GetProgramFolder().endsWith('/'));
}

TEST(Vorland, ListFilesGivesFilesAsNamedOnDiskAndNoFolders) {
  const QString dir = TestEnv::makeDir("listing");
  writeFile(dir + "Report.835", "x");
  writeFile(dir + "noext", "x");
  writeFile(dir + ".hidden", "x");
  QDir().mkpath(dir + "Sub.dir");
  QStringList list{"stale"};
  ListFiles(dir + "*.*", list);
  list.sort();
  EXPECT_EQ(list, QStringList({".hidden", "Report.835", "noext"}));

  ListFiles(dir + "*.835", list);
  EXPECT_EQ(list, QStringList({"Report.835"}));
  ListFiles(dir + "REPORT.*", list);  // letters match in any case
  EXPECT_EQ(list, QStringList({"Report.835"}));
  ListFiles(dir + "*.999", list);
  EXPECT_TRUE(list.isEmpty());
  ListFiles(TestEnv::tempRoot() + "/missing/*.*", list);
  EXPECT_TRUE(list.isEmpty());
}

TEST(Vorland, FileSizeIsZeroForWhatCannotBeOpenedForWriting) {
  const QString dir = TestEnv::makeDir("sizes");
  writeFile(dir + "five.txt", "12345");
  EXPECT_EQ(GetFileSizeBytes(dir + "five.txt"), 5);
  EXPECT_EQ(GetFileSizeBytes(dir + "."), 0);
  EXPECT_EQ(GetFileSizeBytes(dir + "missing.txt"), 0);
  EXPECT_FALSE(QFile::exists(dir + "missing.txt"));  // asking for write access created nothing
  writeFile(dir + "readonly.txt", "abc");
  QFile::setPermissions(dir + "readonly.txt", QFileDevice::ReadOwner);
  if (QFile(dir + "readonly.txt").open(QIODevice::ReadWrite)) GTEST_SKIP() << "running with rights that ignore modes";
  EXPECT_EQ(GetFileSizeBytes(dir + "readonly.txt"), 0);
}

TEST(Vorland, VersionComesFromTheProgramsVersionBlock) {
  const QString running = GetFileVersionString();
  EXPECT_EQ(running.count('.'), 3) << running.toStdString();
  EXPECT_TRUE(running.startsWith(QStringLiteral(SABLECREST_VERSION))) << running.toStdString();

  // The test program is built with the block too, so its file on disk carries it.
  int major = -1, minor = -1, release = -1, build = -1;
  QString text = "stale";
  GetFileVersionNumbers(Folders::programFile(), major, minor, release, build, text);
  EXPECT_EQ(text, running);
  EXPECT_EQ(QStringLiteral("%1.%2.%3.%4").arg(major).arg(minor).arg(release).arg(build), running);
  EXPECT_EQ(ReadFileVersion(Folders::programFile()), running);

  // A file without the block: empty text, the numbers keep the caller's values.
  const QString dir = TestEnv::makeDir("versions");
  writeFile(dir + "plain.bin", QByteArray(4096, 'x'));
  major = 7, minor = 8, release = 9, build = 10;
  text = "stale";
  GetFileVersionNumbers(dir + "plain.bin", major, minor, release, build, text);
  EXPECT_TRUE(text.isEmpty());
  EXPECT_EQ(major, 7);
  EXPECT_EQ(build, 10);
  QString fileVersion = "a", productVersion = "b";
  ReadVersionStrings(dir + "plain.bin", fileVersion, productVersion);
  EXPECT_TRUE(fileVersion.isEmpty());
  EXPECT_TRUE(productVersion.isEmpty());

  // A missing file is named and leaves the results alone.
  fileVersion = "a";
  ReadVersionStrings(dir + "gone.exe", fileVersion, productVersion);
  EXPECT_EQ(fileVersion, "a");
  EXPECT_TRUE(dialogLog().contains("Unable to find " + dir + "gone.exe")) << dialogLog().toStdString();
  EXPECT_EQ(ReadFileVersion(dir + "gone.exe"), "");
}

TEST(Vorland, RegistryReadersUseThePracticeProgramsKeys) {
  EXPECT_EQ(GetMedisoftRootDataPath(), "");
  RegistryStore::writeString("Software\\Medisoft", "Root Data Path", "/srv/MediData");
  RegistryStore::writeString("Software\\Medisoft", "Current Practice", "/srv/MediData/Tutor/");
  EXPECT_EQ(GetMedisoftRootDataPath(), "/srv/MediData");  // unchanged
  EXPECT_EQ(GetMedisoftCurrentPractice(), "/srv/MediData/Tutor/");

  const QString dataPath = "/srv/MediData/Tutor/MWDDF.ADD";
  EXPECT_EQ(ReadReceiverSetting(dataPath), "");
  EXPECT_EQ(WriteReceiverSetting(dataPath, "NAV"), dataPath);
  EXPECT_EQ(ReadReceiverSetting(dataPath), "NAV");
  EXPECT_EQ(RegistryStore::readString("Software\\Medisoft\\EMC Receiver", dataPath), "NAV");

  SaveModemSetting("COM3");
  EXPECT_EQ(RegistryStore::readString("Software\\Sablecrest", "Modem"), "COM3");
}

TEST(Vorland, DeleteProductRegistryKeyTakesTheKeyAndEverythingBelowIt) {
  RegistryStore::writeBinary("Software\\Sablecrest\\frmPostTransmit\\GridSettings", "Settings", "layout");
  RegistryStore::writeBinary("Software\\Sablecrest\\frmPostTransmit\\GridSettings\\Level1", "Settings", "l1");
  RegistryStore::writeBinary("Software\\Sablecrest\\frmPostTransmitOld", "Settings", "kept");
  RegistryStore::writeString("Software\\Sablecrest", "Modem", "COM1");
  DeleteProductRegistryKey("frmPostTransmit\\GridSettings");
  EXPECT_FALSE(RegistryStore::valueExists("Software\\Sablecrest\\frmPostTransmit\\GridSettings", "Settings"));
  EXPECT_FALSE(RegistryStore::valueExists("Software\\Sablecrest\\frmPostTransmit\\GridSettings\\Level1", "Settings"));
  EXPECT_TRUE(RegistryStore::valueExists("Software\\Sablecrest\\frmPostTransmitOld", "Settings"));
  DeleteProductRegistryKey("");
  EXPECT_EQ(RegistryStore::readString("Software\\Sablecrest", "Modem"), "COM1");
}

TEST(Vorland, ConfiguredValuesHaveTheirDefaults) {
  EXPECT_EQ(ClaimMdDomain(), "CLAIM.MD");
  EXPECT_EQ(CareVuPracticeIDSubmitters(), "");
  EXPECT_EQ(UpdatePort(false), 8080);
  EXPECT_EQ(UpdatePort(true), 80);
  EXPECT_STREQ(UpdatePath, "/updates5/");
  EXPECT_STREQ(UpdateListFile, "updates5.txt");
  RegistryStore::writeString("Software\\Sablecrest", "CareVu Practice ID Submitters", ";S1;S2;");
  EXPECT_EQ(CareVuPracticeIDSubmitters(), ";S1;S2;");
}

TEST(Vorland, FoldersOfTheDesktopEndWithASlash) {
  EXPECT_EQ(GetAppDataFolder(), qEnvironmentVariable("XDG_DATA_HOME") + "/");
  EXPECT_EQ(GetMyDocumentsFolder(), qEnvironmentVariable("XDG_DOCUMENTS_DIR") + "/");
}
