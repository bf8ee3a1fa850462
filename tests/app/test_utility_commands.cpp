// The main window's utility commands on a fixture practice: one-off
// corrections of practice rows, the grid layouts, and the report index
// maintenance.
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>

#include "app/Startup.h"
#include "app/TfrmMain.h"
#include "inbox/ReportIndex.h"
#include "platform/Database.h"
#include "platform/RegistryStore.h"
#include "remittance/EobIndex.h"
#include "shell/ReceiverSettings.h"
#include "shell/TfrmPracticeManagement.h"
#include "shell/WindowRegistry.h"
#include "tests/support/DialogScript.h"
#include "tests/support/PracticeTestSupport.h"

namespace {

const QString kProgram = QStringLiteral("/opt/Tobrin/sablecrest-edi");

using PracticeTestSupport::RootedPractice;
using TestDialogs::messages;
using Windows = PracticeTestSupport::WindowsDestroyedAtEnd;

void clearLog() {
  QFile f(qEnvironmentVariable("SABLECREST_DIALOG_LOG"));
  f.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

// A practice whose receiver is of the given partner, started as the program
// starts (the main window not yet ready: the commands are called directly).
struct StartedPractice {
  RootedPractice p;
  Windows windows;
  explicit StartedPractice(const QString& partner) {
    p.fixture.add("MWECR", {{"Code", "EDI"}, {"Extra 1", partner}, {"Submitter ID 1", "SUB1"}, {"Program File", "TOBRIN.EXE"}});
  }
  TfrmMain& start() {
    EXPECT_FALSE(runStartup({"EDI", p.fixture.dataFolder()}, kProgram).ended);
    clearLog();
    return *win().frmMain;
  }
  QStringList column(const QString& table, const QString& column, const QString& order) {
    QStringList out;
    for (const QVariantMap& r : p.fixture.db().rows(QStringLiteral("SELECT %1 AS v FROM %2 ORDER BY %3")
                                                        .arg(Database::quoted(column), Database::quoted(table),
                                                             Database::quoted(order))))
      out << (r.value("v").isNull() ? QStringLiteral("<null>") : r.value("v").toString());
    return out;
  }
};

void addCarriers(PracticeFixture& f) {
  f.add("MWINS", {{"Code", "1"}, {"Name", "Kept"}, {"EMC Extra 2", "X1"}});
  f.add("MWINS", {{"Code", "2"}, {"Name", "Null"}, {"EMC Extra 2", nullptr}});
  f.add("MWINS", {{"Code", "3"}, {"Name", "Empty"}, {"EMC Extra 2", ""}});
}

// A row of the report index, as the intake files a report.
void addReport(ReportIndex& index, const QString& name) {
  ReportRow row;
  row.FileName = name;
  row.EXT = name.section('.', 1);
  row.Type = 10;
  row.Date = "2024-03-01";
  index.qryAddFile(row);
}

}  // namespace

TEST(UtilityCommands, PpnQualifierIsForAvailityAloneAndNoKeepsEveryValueThere) {
  {
    StartedPractice s("CAREVU");
    addCarriers(s.p.fixture);
    s.start().updatePPNClick();
    EXPECT_TRUE(TestDialogs::dialogLog().isEmpty()) << TestDialogs::dialogLog().toStdString();
    EXPECT_EQ(s.column("MWINS", "EMC Extra 2", "Code"), QStringList({"X1", "<null>", ""}));
  }
  struct Case {
    QStringList answers;
    QStringList after;
  };
  const Case cases[] = {
      {{"No"}, {"X1", "<null>", ""}},
      {{"Yes", "No"}, {"X1", "FY FPPN22", "FY FPPN22"}},
      {{"Yes", "Yes"}, {"FY FPPN22", "FY FPPN22", "FY FPPN22"}},
  };
  for (const Case& c : cases) {
    destroyAllWindows();
    receiverSettings() = ReceiverSettings();
    StartedPractice s("AVAILITY");
    addCarriers(s.p.fixture);
    TfrmMain& main = s.start();
    TestDialogs::script(c.answers);
    main.updatePPNClick();
    EXPECT_EQ(s.column("MWINS", "EMC Extra 2", "Code"), c.after) << c.answers.join(' ').toStdString();
    EXPECT_TRUE(messages().first().startsWith("MESSAGE [Yes|No] Add \"FY FPPN22\" to Insurance Extra 2? => "));
    EXPECT_EQ(messages().size(), c.answers.size());
  }
}

TEST(UtilityCommands, G2FixChangesOnlyPracticeAndProviderRows) {
  StartedPractice s("NAVICURE");
  for (int type : {1, 2, 3, 4})
    s.p.fixture.add("MWEDI_ID", {{"ID Type", type}, {"Code", QString::number(type)}, {"Legacy Qualifier 1", "G2"},
                                 {"Legacy Qualifier 2", "1C"}, {"Legacy Qualifier 3", "G2"}});
  s.start().FixG2qualifiersfor2010BB1Click();
  EXPECT_EQ(s.column("MWEDI_ID", "Legacy Qualifier 1", "ID Type"), QStringList({"G5", "G5", "G2", "G2"}));
  EXPECT_EQ(s.column("MWEDI_ID", "Legacy Qualifier 2", "ID Type"), QStringList({"1C", "1C", "1C", "1C"}));
  EXPECT_EQ(s.column("MWEDI_ID", "Legacy Qualifier 3", "ID Type"), QStringList({"G5", "G5", "G2", "G2"}));
  EXPECT_EQ(messages(), QStringList({"MESSAGE [OK] Update complete. => OK"}));
  EXPECT_FALSE(win().frmPracticeManagement->isPMMUConnected());
}

TEST(UtilityCommands, OlderProgramsReceiversBecomeThisProgramsOnceOnly) {
  StartedPractice s("NAVICURE");
  s.p.fixture.add("MWECR", {{"Code", "V3A"}, {"Program File", "QUENLO.EXE"}});
  s.p.fixture.add("MWECR", {{"Code", "V3B"}, {"Program File", "C:\\MEDISOFT\\quenlo3.exe"}});
  s.p.fixture.add("MWECR", {{"Code", "OTH"}, {"Program File", "OTHER.EXE"}});
  TfrmMain& main = s.start();
  main.Updatev3receiverstoV4Click();
  const QStringList once = s.column("MWECR", "Program File", "Code");
  EXPECT_EQ(once, QStringList({"TOBRIN.EXE", "OTHER.EXE", "TOBRIN.EXE", "TOBRIN.EXE"}));
  main.Updatev3receiverstoV4Click();
  EXPECT_EQ(s.column("MWECR", "Program File", "Code"), once);
  EXPECT_TRUE(TestDialogs::dialogLog().isEmpty());
}

TEST(UtilityCommands, RemoveGridSettingsRemovesExactlyTheThreeLayouts) {
  StartedPractice s("NAVICURE");
  TfrmMain& main = s.start();
  const QString product = "Software\\Sablecrest\\";
  auto seed = [&] {
    RegistryStore::writeBinary(product + "frmPostTransmit\\GridSettings", "Settings", "inbox");
    RegistryStore::writeBinary(product + "frm835View\\GridSettings", "Settings", "viewer");
    RegistryStore::writeBinary(product + "frm835AutoPost\\GridSettings\\Level1", "Settings", "level 1");
    RegistryStore::writeString(product + "frmPostTransmit", "Kept", "yes");
    RegistryStore::writeBinary(product + "frm837\\GridSettings", "Settings", "kept");
  };
  seed();
  TestDialogs::script({"No"});
  main.RemoveGridSettings1Click();
  EXPECT_EQ(RegistryStore::readBinary(product + "frm835View\\GridSettings", "Settings"), "viewer");

  TestDialogs::script({"Yes"});
  main.RemoveGridSettings1Click();
  EXPECT_TRUE(RegistryStore::valueNames(product + "frmPostTransmit\\GridSettings").isEmpty());
  EXPECT_TRUE(RegistryStore::valueNames(product + "frm835View\\GridSettings").isEmpty());
  EXPECT_TRUE(RegistryStore::valueNames(product + "frm835AutoPost\\GridSettings\\Level1").isEmpty());
  EXPECT_EQ(RegistryStore::readString(product + "frmPostTransmit", "Kept"), "yes");
  EXPECT_EQ(RegistryStore::readBinary(product + "frm837\\GridSettings", "Settings"), "kept");
  EXPECT_EQ(messages(),
            QStringList({"MESSAGE [Yes|No] Are you sure you want to remove custom grid settings for all windows? => No",
                         "MESSAGE [Yes|No] Are you sure you want to remove custom grid settings for all windows? => Yes",
                         "MESSAGE [OK] Restart the program to finish reseting default grid settings. => OK"}));
}

TEST(UtilityCommands, Icd10EffectiveDateOnlyAfterYes) {
  StartedPractice s("NAVICURE");
  addCarriers(s.p.fixture);
  TfrmMain& main = s.start();
  TestDialogs::script({"No"});
  main.SetICD10EffectiveDates1Click();
  EXPECT_EQ(s.column("MWINS", "Diagnosis Code Set", "Code"), QStringList({"<null>", "<null>", "<null>"}));
  TestDialogs::script({"Yes"});
  main.SetICD10EffectiveDates1Click();
  EXPECT_EQ(s.column("MWINS", "Diagnosis Code Set", "Code"), QStringList({"3", "3", "3"}));
  EXPECT_EQ(s.column("MWINS", "ICD 10 Effective Date", "Code"), QStringList({"2015-10-01", "2015-10-01", "2015-10-01"}));
  EXPECT_EQ(messages().size(), 2);  // the two questions, nothing after
}

TEST(UtilityCommands, FileMaintenanceKeepsEveryRowAndRemakesTheIndexes) {
  StartedPractice s("NAVICURE");
  TfrmMain& main = s.start();
  const QString reports = receiverSettings().EDIReportsDirectory;
  {
    ReportIndex index;
    index.setFolder(reports);
    index.createLive();
    for (const char* name : {"A.997", "B.IBR", "C.837"}) addReport(index, name);
    index.db().exec(R"(DROP INDEX "PAYER")");
    std::unique_ptr<Database> eobs = Database::openFolder(reports + "835/");
    EobIndex::ensureTable(*eobs);
    eobs->exec(R"(INSERT INTO "EOBS" ("FileName", "Check_EFT_Number") VALUES (:f, :c))", {{"f", "X.835"}, {"c", "123"}});
  }
  main.FileMaintenace1Click();
  EXPECT_EQ(messages(), QStringList({"MESSAGE [OK] Done. => OK"}));
  ReportIndex index;
  index.setFolder(reports);
  QStringList names;
  for (const ReportRow& r : index.qryReportsx()) names << r.FileName;
  EXPECT_EQ(names, QStringList({"A.997", "B.IBR", "C.837"}));
  EXPECT_EQ(index.db().scalar(R"(SELECT COUNT(*) FROM "sqlite_master" WHERE "type" = 'index' AND "name" = 'PAYER')").toInt(), 1);
  std::unique_ptr<Database> eobs = Database::openFolder(reports + "835/");
  EXPECT_EQ(eobs->scalar(R"(SELECT COUNT(*) FROM "EOBS")").toInt(), 1);
}

TEST(UtilityCommands, FileMaintenanceWhileAnotherUserHoldsTheIndexSaysSoAndKeepsIt) {
  StartedPractice s("NAVICURE");
  TfrmMain& main = s.start();
  const QString reports = receiverSettings().EDIReportsDirectory;
  ReportIndex other;
  other.setFolder(reports);
  other.createLive();
  addReport(other, "A.997");
  // Another desktop in the middle of a write.
  other.db().begin();
  main.FileMaintenace1Click();
  other.db().rollback();
  const QStringList shown = messages();
  ASSERT_EQ(shown.size(), 1);
  EXPECT_TRUE(shown[0].contains("locked by another user")) << shown[0].toStdString();
  EXPECT_EQ(other.qryReportsx().size(), 1);
}
