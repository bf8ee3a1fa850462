#include <gtest/gtest.h>

#include <QFile>

#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/RegistryStore.h"

namespace {

const QString kReceiver = QStringLiteral("Software\\Medisoft\\EMC Receiver");

TEST(RegistryStore, LivesInTheUserConfigFolder) {
  EXPECT_EQ(RegistryStore::filePath(), qEnvironmentVariable("XDG_CONFIG_HOME") + "/Sablecrest/registry.ini");
}

TEST(RegistryStore, ValueNamesWithSlashesRoundTrip) {
  // Receiver codes are stored by data path: the value name is a path.
  const QStringList names = {"/data/Practice One/", "C:\\MediData\\Tutor", "a=b", "100%", "@home",
                             " padded ", "[x]", ";semi", "", "Ünïcode ßpace"};
  for (int i = 0; i < names.size(); ++i)
    RegistryStore::writeString(kReceiver, names[i], QStringLiteral("R%1 = x, y").arg(i));
  for (int i = 0; i < names.size(); ++i) {
    EXPECT_TRUE(RegistryStore::valueExists(kReceiver, names[i])) << names[i].toStdString();
    EXPECT_EQ(RegistryStore::readString(kReceiver, names[i]), QStringLiteral("R%1 = x, y").arg(i))
        << names[i].toStdString();
  }
  EXPECT_EQ(RegistryStore::valueNames(kReceiver), names);

  // The file is a plain INI file our own class reads, one section per key.
  const IniFile ini(RegistryStore::filePath());
  EXPECT_EQ(ini.sections(), QStringList({kReceiver}));
}

TEST(RegistryStore, KeysIgnoreCaseAndSlashKind) {
  RegistryStore::writeString("Software\\Medisoft", "Root Data Path", "/srv/MediData/");
  EXPECT_EQ(RegistryStore::readString("software/medisoft", "root data path"), "/srv/MediData/");
  EXPECT_EQ(RegistryStore::readString("/SOFTWARE//Medisoft/", "Root Data Path"), "/srv/MediData/");
  RegistryStore::writeString("software/MEDISOFT", "ROOT DATA PATH", "/other/");
  EXPECT_EQ(RegistryStore::valueNames("Software\\Medisoft"), QStringList({"Root Data Path"}));
  EXPECT_EQ(RegistryStore::readString("Software\\Medisoft", "Root Data Path"), "/other/");
  EXPECT_EQ(RegistryStore::readString("Software\\Medisoft", "Current Practice", "none"), "none");
  EXPECT_FALSE(RegistryStore::valueExists("Software\\Other", "Root Data Path"));
}

TEST(RegistryStore, ValuesWithLineBreaksAndBinaryRoundTrip) {
  const QString key = "Software\\Sablecrest\\TfrmPostTransmit\\GridSettings";
  RegistryStore::writeString(key, "Text", "two\nlines %0A\r\n");
  EXPECT_EQ(RegistryStore::readString(key, "Text"), "two\nlines %0A\r\n");
  QByteArray state;
  for (int i = 0; i < 256; ++i) state.append(char(i));
  RegistryStore::writeBinary(key, "Settings", state);
  EXPECT_EQ(RegistryStore::readBinary(key, "Settings"), state);
  EXPECT_TRUE(RegistryStore::readBinary(key, "Missing").isEmpty());
}

TEST(RegistryStore, DeleteRemovesOnlyThatValue) {
  RegistryStore::writeString("Software\\A", "x", "1");
  RegistryStore::writeString("Software\\A", "y/z", "2");
  RegistryStore::deleteValue("software\\a", "Y/Z");
  EXPECT_FALSE(RegistryStore::valueExists("Software\\A", "y/z"));
  EXPECT_EQ(RegistryStore::valueNames("Software\\A"), QStringList({"x"}));
  RegistryStore::deleteValue("Software\\A", "x");
  EXPECT_TRUE(RegistryStore::valueNames("Software\\A").isEmpty());
  EXPECT_FALSE(IniFile(RegistryStore::filePath()).sectionExists("Software\\A"));
}

}  // namespace
