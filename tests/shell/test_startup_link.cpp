// The practice link: how the practice and its receiver are found, and what
// the receiver settings become.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/RegistryStore.h"
#include "shell/ReceiverSettings.h"
#include "app/TfrmMain.h"
#include "shell/TfrmPracticeManagement.h"
#include "tests/support/DialogScript.h"
#include "tests/support/PracticeTestSupport.h"
#include "tests/support/TestEnv.h"
#include "tools/PracticeFixture.h"

namespace {

using Link = TfrmPracticeManagement::LinkResult;

const QString kProgram = QStringLiteral("/opt/sablecrest/tobrin");
const QString kEligibilityProgram = QStringLiteral("/opt/SBCRElig/tobrin");
const QString kMedisoft = QStringLiteral("Software\\Medisoft");
const QString kReceiverKey = QStringLiteral("Software\\Medisoft\\EMC Receiver");

using TestDialogs::script;

QStringList logLines() { return TestDialogs::dialogLog().split('\n', Qt::SkipEmptyParts); }

QStringList logLinesStartingWith(const QString& prefix) {
  QStringList out;
  for (const QString& l : logLines())
    if (l.startsWith(prefix)) out << l;
  return out;
}

void clearLog() { QFile::remove(qEnvironmentVariable("SABLECREST_DIALOG_LOG")); }

// A root data folder with one practice in it; the receiver rows are the test's.
struct Practice : PracticeTestSupport::RootedPractice {
  QString folder() const { return fixture.dataFolder(); }
  QString dataPath() const { return fixture.dataPath(); }
  void addReceiver(const FixtureRow& row) { fixture.add("MWECR", row); }
  void addNavicure() {
    addReceiver({{"Code", "NAV"},
                 {"Name", "Navicure"},
                 {"Extra 1", "NAVICURE"},
                 {"Submitter ID 1", "RFM20417"},
                 {"Transmission Mode", "Test"}});
  }
  void makeCurrent() const { RegistryStore::writeString(kMedisoft, "Current Practice", folder()); }
  QString receiverField(const QString& code, const QString& field) {
    return fixture.db()
        .scalar(QStringLiteral("SELECT %1 FROM \"MWECR\" WHERE \"Code\" = :c").arg(Database::quoted(field)),
                {{"c", code}})
        .toString();
  }
};

Link runLink(const QStringList& parameters, const QString& program = kProgram) {
  receiverSettings() = ReceiverSettings{};
  TfrmPracticeManagement pm;
  return pm.FormCreate(parameters, program);
}

}  // namespace

TEST(PracticeLink, TwoParametersReadOnlyTheRootFromTheRegistry) {
  Practice p;
  p.addNavicure();
  RegistryStore::writeString(kMedisoft, "Current Practice", "/elsewhere/Other/");
  RegistryStore::writeString(kReceiverKey, "/elsewhere/Other/MWDDF.ADD", "OTHER");
  const QString given = p.folder().chopped(1);  // without its slash
  for (const QString& program : {kProgram, kEligibilityProgram}) {
    SCOPED_TRACE(program.toStdString());
    EXPECT_EQ(runLink({"NAV", given}, program), Link::Linked);
    const ReceiverSettings& rs = receiverSettings();
    EXPECT_EQ(rs.RootDataPath, p.root);
    EXPECT_EQ(rs.DataDirectory, given + "/");
    EXPECT_EQ(rs.DataPath, given + "/MWDDF.ADD");
    EXPECT_EQ(rs.ReceiverCode, "NAV");
  }
  EXPECT_EQ(RegistryStore::valueNames(kReceiverKey), QStringList({"/elsewhere/Other/MWDDF.ADD"}));
  EXPECT_TRUE(logLinesStartingWith("CHOICE").isEmpty());
}

TEST(PracticeLink, OneParameterIsIgnoredUnlessTheProgramIsTheEligibilityOne) {
  Practice p;
  p.addNavicure();
  p.addReceiver({{"Code", "ELG"}, {"Extra 1", "NAVICURE"}, {"Submitter ID 1", "E1"}});
  p.makeCurrent();
  RegistryStore::writeString(kReceiverKey, p.dataPath(), "NAV");

  EXPECT_EQ(runLink({"ELG"}, kProgram), Link::Linked);
  EXPECT_EQ(receiverSettings().ReceiverCode, "NAV");
  EXPECT_EQ(receiverSettings().DataDirectory, p.folder());

  EXPECT_EQ(runLink({"ELG"}, kEligibilityProgram), Link::Linked);
  EXPECT_EQ(receiverSettings().ReceiverCode, "ELG");
  EXPECT_EQ(runLink({"ELG"}, "/opt/SBCREligclm/tobrin"), Link::Linked);
  EXPECT_EQ(receiverSettings().ReceiverCode, "ELG");
  // The test keeps the path's case.
  EXPECT_EQ(runLink({"ELG"}, "/opt/sbcrelig/tobrin"), Link::Linked);
  EXPECT_EQ(receiverSettings().ReceiverCode, "NAV");
  EXPECT_EQ(RegistryStore::readString(kReceiverKey, p.dataPath()), "NAV");
  EXPECT_TRUE(logLinesStartingWith("CHOICE").isEmpty());
}

TEST(PracticeLink, PickerIsShownUntilAReceiverIsChosenAndTheChoiceIsWrittenBack) {
  Practice p;
  p.addReceiver({{"Code", "ZZZ"}, {"Name", "Last"}, {"Extra 1", "NAVICURE"}, {"Submitter ID 1", "S2"}});
  p.addNavicure();
  p.makeCurrent();
  script({"Cancel", "Cancel", "ZZZ"});
  EXPECT_EQ(runLink({"IGNORED"}), Link::Linked);
  EXPECT_EQ(receiverSettings().ReceiverCode, "ZZZ");
  EXPECT_EQ(RegistryStore::readString(kReceiverKey, p.dataPath()), "ZZZ");
  const QStringList shown = logLinesStartingWith("CHOICE");
  ASSERT_EQ(shown.size(), 3);
  EXPECT_EQ(shown[0], "CHOICE EDI Recievers " + p.dataPath() + " [NAV|ZZZ] => Cancel");
  EXPECT_TRUE(shown[2].endsWith("=> ZZZ"));
}

TEST(PracticeLink, EligibilityProgramsPickerChoiceIsNotWrittenBack) {
  Practice p;
  p.addNavicure();
  p.makeCurrent();
  script({"NAV"});
  EXPECT_EQ(runLink({}, kEligibilityProgram), Link::Linked);
  EXPECT_EQ(receiverSettings().ReceiverCode, "NAV");
  EXPECT_FALSE(RegistryStore::valueExists(kReceiverKey, p.dataPath()));
  EXPECT_EQ(logLinesStartingWith("CHOICE").size(), 1);
}

// With no receiver to offer, cancelling could never end: the link gives up
// with its message instead and the program ends.
TEST(PracticeLink, PracticeWithoutReceiversEndsRatherThanOfferingThePickerForEver) {
  Practice p;
  p.makeCurrent();
  EXPECT_EQ(runLink({}), Link::EndProgram);
  EXPECT_EQ(logLinesStartingWith("CHOICE").size(), 1);
  EXPECT_EQ(logLinesStartingWith("MESSAGE").value(0),
            "MESSAGE [OK] This program must be executed from within the Medisoft environment. Datapath: " +
                p.dataPath() + " Receiver:  => OK");
  EXPECT_FALSE(RegistryStore::valueExists(kReceiverKey, p.dataPath()));
}

TEST(PracticeLink, WithoutPracticeTheProgramEnds) {
  EXPECT_EQ(runLink({}), Link::EndProgram);
  EXPECT_EQ(logLines(), QStringList({"MESSAGE [OK] This program must be executed from within the Medisoft "
                                     "environment. Datapath:  Receiver:  => OK"}));
  // A practice folder without its database: no picker, the same message.
  clearLog();
  const QString empty = TestEnv::makeDir("Empty");
  RegistryStore::writeString(kMedisoft, "Current Practice", empty);
  EXPECT_EQ(runLink({}), Link::EndProgram);
  EXPECT_EQ(logLines().size(), 1);
  EXPECT_TRUE(logLines().value(0).contains("Datapath: " + empty + "MWDDF.ADD Receiver: "));
}

TEST(PracticeLink, FillsTheReceiverSettingsFromTheReceiverRow) {
  Practice p;
  p.addReceiver({{"Code", "NAV"},
                 {"Extra 1", "NAVICURE"},
                 {"Extra 4", "CUST9"},
                 {"Extra 5", "UPI5"},
                 {"Submitter ID 1", "RFM20417"},
                 {"Submitter Password 1", "pw"},
                 {"FTPAddress", "sftp.example.test"},
                 {"Transmission Mode", "Production"},
                 {"FilePath", "/exports/"},
                 {"FileName", "claims.txt"}});
  EXPECT_EQ(runLink({"NAV", p.folder()}), Link::Linked);
  const ReceiverSettings& rs = receiverSettings();
  EXPECT_EQ(rs.DataVersion, "19");
  EXPECT_EQ(rs.PartnerCode, "NAVICURE");
  EXPECT_FALSE(rs.PartnerMissing);
  EXPECT_EQ(rs.SubmitterID, "RFM20417");
  EXPECT_EQ(rs.SubmitterPassword, "pw");
  EXPECT_EQ(rs.FTPAddress, "sftp.example.test");
  EXPECT_EQ(rs.TransmissionMode, "Production");
  EXPECT_TRUE(rs.isProduction());
  EXPECT_EQ(rs.ReceiverFilePath, "/exports/");
  EXPECT_EQ(rs.AvailityCustomerID, "");  // only for AVAILITY
  EXPECT_EQ(rs.UniquePracticeID, "");
  EXPECT_EQ(rs.EDIReportsDirectory, p.root + "Sablecrest/NAVICURE_RFM20417/");
  EXPECT_TRUE(QFileInfo(rs.EDIReportsDirectory + "Archive").isDir());
  EXPECT_EQ(rs.PracticeProductDirectory, p.folder() + "Sablecrest/");
  EXPECT_EQ(rs.PracticeReceiverSettingsFile, p.folder() + "NAV.ini");
  EXPECT_TRUE(logLines().isEmpty());
}

TEST(PracticeLink, GatewayKeepsThePracticeOpenAndTheReceiverRow) {
  Practice p;
  p.addReceiver({{"Code", "NAV"}, {"Extra 1", "NAVICURE"}, {"Submitter ID 1", "S1"}, {"FTPPort", 22}});
  receiverSettings() = ReceiverSettings{};
  TfrmPracticeManagement pm;
  EXPECT_FALSE(pm.isPracticeOpen());
  EXPECT_THROW(pm.practiceDb(), DbError);
  EXPECT_THROW(pm.postTransmitDb(), DbError);
  ASSERT_EQ(pm.FormCreate({"NAV", p.folder()}, kProgram), Link::Linked);
  EXPECT_TRUE(pm.isPracticeOpen());
  EXPECT_EQ(pm.practiceDb().scalar("SELECT COUNT(*) FROM \"MWECR\"").toInt(), 1);
  EXPECT_EQ(pm.qryEDIRec().value("FTPPort").toInt(), 22);
  EXPECT_EQ(pm.receiverField("Extra 1"), "NAVICURE");
  EXPECT_THROW(pm.receiverField("No Such Field"), DbError);
  EXPECT_TRUE(pm.ClaimMap.isEmpty());

  pm.UpdtAVCID("NAV", "CID7");
  pm.UpdtUPracID2("NAV", "UPI8");
  EXPECT_EQ(p.receiverField("NAV", "Extra 4"), "CID7");
  EXPECT_EQ(p.receiverField("NAV", "Extra 5"), "UPI8");
  pm.reopenReceiverRow();
  EXPECT_EQ(pm.receiverField("Extra 4"), "CID7");

  // The reports folder's own tables.
  pm.postTransmitDb().exec("CREATE TABLE \"Probe\" (\"x\" INTEGER)");
  EXPECT_TRUE(QFile::exists(Database::folderDatabaseFile(receiverSettings().EDIReportsDirectory)));
}

TEST(PracticeLink, AvailityIdentifiersAreCorrectedWhereTheyDiffer) {
  Practice p;
  p.addReceiver({{"Code", "AV"},
                 {"Extra 1", "AVAILITY"},
                 {"Extra 4", "CUST42"},
                 {"Submitter ID 1", "AVS1"},
                 {"FTPAddress", "ftp.availity.example"},
                 {"Interchange_ReceiverID", "WRONG"},
                 {"Interchange_SenderID", "AV09311993"},
                 {"Application_Receiver_Code", FixtureValue()}});
  receiverSettings() = ReceiverSettings{};
  TfrmPracticeManagement pm;
  ASSERT_EQ(pm.FormCreate({"AV", p.folder()}, kProgram), Link::Linked);
  EXPECT_EQ(receiverSettings().PartnerCode, "AVAILITY");
  EXPECT_EQ(receiverSettings().AvailityCustomerID, "CUST42");
  EXPECT_EQ(p.receiverField("AV", "Interchange_ReceiverID"), "030240928");
  EXPECT_EQ(p.receiverField("AV", "Interchange_SenderID"), "AV09311993");
  EXPECT_EQ(p.receiverField("AV", "Application_Receiver_Code"), "030240928");
  EXPECT_EQ(p.receiverField("AV", "Application_Sender_Code"), "AV01101957");
  // The row the gateway keeps shows the corrected values.
  EXPECT_EQ(pm.receiverField("Interchange_ReceiverID"), "030240928");
}

TEST(PracticeLink, AvailityReceiverOnTheClaimMdHostIsClaimMd) {
  Practice p;
  p.addReceiver({{"Code", "CM"},
                 {"Extra 1", "AVAILITY"},
                 {"Extra 4", "CUST42"},
                 {"Submitter ID 1", "CMS1"},
                 {"FTPAddress", "sftp.Claim.Md"},
                 {"Interchange_ReceiverID", "KEEP"}});
  EXPECT_EQ(runLink({"CM", p.folder()}), Link::Linked);
  EXPECT_EQ(receiverSettings().PartnerCode, "CLAIMMD");
  EXPECT_EQ(receiverSettings().AvailityCustomerID, "");
  EXPECT_EQ(p.receiverField("CM", "Interchange_ReceiverID"), "KEEP");
  EXPECT_EQ(receiverSettings().EDIReportsDirectory, p.root + "Sablecrest/CLAIMMD_CMS1/");
}

TEST(PracticeLink, ReceiverWithoutPartnerWordLeavesThePartnerMissing) {
  Practice p;
  p.addReceiver({{"Code", "NOP"}, {"Submitter ID 1", "S1"}});
  EXPECT_EQ(runLink({"NOP", p.folder()}), Link::NoPartner);
  EXPECT_TRUE(receiverSettings().PartnerMissing);
  EXPECT_EQ(logLines(), QStringList({"MESSAGE [OK] A clearinghouse partner must be specified in the Extra 1 of the "
                                     "Medisoft EDI receiver => OK"}));
  // A code without a row reads as empty fields: the partner is missing too.
  clearLog();
  EXPECT_EQ(runLink({"UNKNOWN", p.folder()}), Link::NoPartner);
  EXPECT_EQ(receiverSettings().SubmitterID, "BLANKSUBMITTERID");
  EXPECT_EQ(logLines().size(), 1);

  // The timer never forms the working folders without a partner.
  TfrmMain main;
  main.MedisoftTimerTimer();
  EXPECT_TRUE(receiverSettings().WorkingDirectory.isEmpty());
  EXPECT_TRUE(receiverSettings().UserProductDirectory.isEmpty());
}

// Codes of the receiver row become folder and file names; one that could
// reach outside its folder is refused and nothing is formed from it.
TEST(PracticeLink, CodesThatCannotBeFolderNamesAreRefused) {
  struct Case {
    const char* code;
    const char* partner;
    const char* submitter;
    const char* field;
  };
  const Case cases[] = {
      {"NAV", "NAV/ICURE", "S1", "\"Extra 1\""},       {"NAV", "..", "S1", "\"Extra 1\""},
      {"NAV", "NAVICURE", "..", "\"Submitter ID 1\""}, {"NAV", "NAVICURE", "A\\B", "\"Submitter ID 1\""},
      {"N/1", "NAVICURE", "S1", "\"Code\""},           {".", "NAVICURE", "S1", "\"Code\""},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(c.code, c.partner, c.submitter).toStdString());
    const QString root = TestEnv::makeDir(QStringLiteral("Root%1").arg(++n));
    RegistryStore::writeString(kMedisoft, "Root Data Path", root);
    PracticeFixture f(root + "Practice");
    f.add("MWOPT", {{"Data Version Number", 19}});
    f.add("MWECR", {{"Code", c.code}, {"Extra 1", c.partner}, {"Submitter ID 1", c.submitter}});
    clearLog();
    EXPECT_EQ(runLink({c.code, f.dataFolder()}), Link::Stopped);
    EXPECT_TRUE(receiverSettings().PartnerMissing);
    EXPECT_TRUE(receiverSettings().EDIReportsDirectory.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(root + "Sablecrest"));
    const QStringList messages = logLinesStartingWith("MESSAGE");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(c.field)) << messages[0].toStdString();
    TfrmMain main;
    main.MedisoftTimerTimer();
    EXPECT_TRUE(receiverSettings().WorkingDirectory.isEmpty());
  }
}

TEST(PracticeLink, RootDataPathMustBeAFullPath) {
  Practice p;
  p.addNavicure();
  for (const char* root : {"", "relative/root"}) {
    SCOPED_TRACE(root);
    RegistryStore::writeString(kMedisoft, "Root Data Path", root);
    clearLog();
    EXPECT_EQ(runLink({"NAV", p.folder()}), Link::Stopped);
    EXPECT_TRUE(receiverSettings().PartnerMissing);
    const QStringList messages = logLinesStartingWith("MESSAGE");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("\"Root Data Path\"")) << messages[0].toStdString();
  }
  EXPECT_FALSE(QFileInfo::exists("relative"));
  EXPECT_FALSE(QFileInfo::exists("Sablecrest"));
}

TEST(PracticeLink, DatabaseErrorIsShownAndTheLinkStops) {
  const QString root = TestEnv::makeDir("Root");
  RegistryStore::writeString(kMedisoft, "Root Data Path", root);
  const QString folder = TestEnv::makeDir("Root/Broken");
  {
    QFile garbage(folder + "MWDDF.ADD");
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(2048, 'g'));
  }
  EXPECT_EQ(runLink({"NAV", folder}), Link::Stopped);
  EXPECT_TRUE(receiverSettings().PartnerMissing);
  EXPECT_EQ(logLinesStartingWith("MESSAGE").size(), 1);

  // A practice whose receiver table lacks a field the link reads.
  const QString other = TestEnv::makeDir("Root/Old");
  {
    auto db = Database::openFolder(other, "MWDDF.ADD");
    db->exec("CREATE TABLE \"MWOPT\" (\"Data Version Number\" INTEGER)");
    db->exec("CREATE TABLE \"MWECR\" (\"Code\" TEXT, \"Extra 1\" TEXT)");
    db->exec("INSERT INTO \"MWECR\" (\"Code\", \"Extra 1\") VALUES ('NAV', 'NAVICURE')");
  }
  clearLog();
  EXPECT_EQ(runLink({"NAV", other}), Link::Stopped);
  const QStringList messages = logLinesStartingWith("MESSAGE");
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].contains("has no field")) << messages[0].toStdString();
}

TEST(PracticeLink, SettingRulesTables) {
  using PM = TfrmPracticeManagement;
  EXPECT_EQ(PM::PartnerFromRecord("AVAILITY", "ftp.CLAIM.md", "CLAIM.MD"), "CLAIMMD");
  EXPECT_EQ(PM::PartnerFromRecord("AVAILITY", "ftp.availity.com", "CLAIM.MD"), "AVAILITY");
  EXPECT_EQ(PM::PartnerFromRecord("availity", "ftp.claim.md", "CLAIM.MD"), "availity");  // exact word only
  EXPECT_EQ(PM::PartnerFromRecord("NAVICURE", "ftp.claim.md", "CLAIM.MD"), "NAVICURE");
  EXPECT_EQ(PM::PartnerFromRecord("", "", "CLAIM.MD"), "");

  const QString carevu = ";C1;C2;", availity = ";A1;";
  EXPECT_EQ(PM::UniquePracticeIDFor("CAREVU", "C2", "X5", carevu, availity), "X5");
  EXPECT_EQ(PM::UniquePracticeIDFor("CAREVU", "c2", "X5", carevu, availity), "");
  EXPECT_EQ(PM::UniquePracticeIDFor("CAREVU", "C", "X5", carevu, availity), "");  // framed by ';'
  EXPECT_EQ(PM::UniquePracticeIDFor("CAREVU", "A1", "X5", carevu, availity), "");
  EXPECT_EQ(PM::UniquePracticeIDFor("AVAILITY", "A1", "X5", carevu, availity), "X5");
  EXPECT_EQ(PM::UniquePracticeIDFor("CLAIMMD", "A1", "X5", carevu, availity), "");

  ReceiverSettings rs;
  struct Mode {
    const char* mode;
    bool production;
  };
  for (const Mode& m :
       {Mode{"Production", true}, Mode{"Active", true}, Mode{"production", false}, Mode{"ACTIVE", false},
        Mode{"Test", false}, Mode{"", false}, Mode{"Prod", false}, Mode{"Active;Production", true}}) {
    rs.TransmissionMode = m.mode;
    EXPECT_EQ(rs.isProduction(), m.production) << m.mode;
  }
}

TEST(PracticeLink, LongValuesAreCutToShortTexts) {
  Practice p;
  const QString longSubmitter = QString(300, 'S');
  p.addReceiver(
      {{"Code", "NAV"}, {"Extra 1", "NAVICURE"}, {"Submitter ID 1", longSubmitter}, {"FTPAddress", QString(400, 'f')}});
  EXPECT_EQ(runLink({"NAV", p.folder()}), Link::Linked);
  EXPECT_EQ(receiverSettings().SubmitterID, QString(255, 'S'));
  EXPECT_EQ(receiverSettings().FTPAddress.size(), 255);
}
