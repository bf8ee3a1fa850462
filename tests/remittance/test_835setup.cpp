#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTreeView>

#include "platform/Database.h"
#include "platform/IniFile.h"
#include "platform/RegistryStore.h"
#include "remittance/MappingModels.h"
#include "remittance/MappingTables.h"
#include "remittance/Tfrm835Setup.h"
#include "remittance/Tfrm835View.h"
#include "shell/ReceiverSettings.h"
#include "shell/TfrmPracticeManagement.h"
#include "shell/WindowRegistry.h"
#include "tests/support/DialogScript.h"
#include "tests/support/PracticeTestSupport.h"
#include "tests/support/TestEnv.h"
#include "tools/PracticeFixture.h"

namespace {

// A linked practice with its mapping tables, every window created, and the
// ERA setup as start-up leaves it.
struct EraSetupPractice {
  PracticeFixture practice{TestEnv::makeDir("practice")};
  PracticeTestSupport::WindowsDestroyedAtEnd windows;

  EraSetupPractice() {
    QFile(qEnvironmentVariable("SABLECREST_DIALOG_LOG")).resize(0);
    practice.add("MWECR", {{"Code", "EDI01"}, {"Name", "Clearing One"}, {"Extra 1", "ACME"}, {"Submitter ID 1", "SUB01"},
                           {"Transmission Mode", "Test"}});
    practice.add("MWINS", {{"Code", "AET00"}, {"Name", "Aetna"}});
    practice.add("MWINS", {{"Code", "BCB00"}, {"Name", "Blue"}});
    practice.add("MWPRO", {{"Code 1", "WO"}, {"Description", "Write off"}, {"Type", "T"}});
    practice.add("MWPRO", {{"Code 1", "DED"}, {"Description", "Deductible"}, {"Type", "U"}});
    practice.add("MWPRO", {{"Code 1", "OLD"}, {"Description", "Old write off"}, {"Type", "T"}, {"Inactive", true}});
    practice.add("MWPRO", {{"Code 1", "99213"}, {"Description", "Office visit"}, {"Type", "A"}});
    ReceiverSettings& rs = receiverSettings();
    rs = ReceiverSettings();
    rs.RootDataPath = TestEnv::makeDir("root");
    rs.DataDirectory = practice.dataFolder();
    rs.DataPath = practice.dataPath();
    rs.ReceiverCode = "EDI01";
    createAllWindows();
    EXPECT_EQ(win().frmPracticeManagement->FinishCreation(), TfrmPracticeManagement::LinkResult::Linked)
        << TestDialogs::dialogLog().toStdString();
    rs.PracticeProductDirectory = rs.DataDirectory + "Sablecrest/";
    rs.PracticeReceiverSettingsFile = rs.DataDirectory + "EDI01.ini";
    rs.EDIReportsDirectory = TestEnv::makeDir("root/Sablecrest/ACME_SUB01");
    rs.SharedProductDirectory = TestEnv::makeDir("root/Sablecrest");
    win().frm835View->FormCreate();
    auto db = mapping();
    MappingTables::addInsuranceCode(*db, "AET00");
    MappingTables::addInsuranceCode(*db, "BCB00");
    for (const auto& [group, reason] : QList<QPair<QString, QString>>{{"PR", "1"}, {"CO", "45"}, {"CO", "253"}})
      db->exec(R"(INSERT INTO "APADJS" ("InsuranceCode", "GroupCode", "ReasonCode", "Apply") VALUES ('AET00', :g, :r, 0))",
               {{"g", group}, {"r", reason}});
    setup().LoadOptions();
  }
  Tfrm835Setup& setup() { return *win().frm835Setup; }
  std::unique_ptr<Database> mapping() { return Database::openFolder(receiverSettings().PracticeProductDirectory); }
  IniFile ini() { return IniFile(receiverSettings().PracticeReceiverSettingsFile); }
};

}  // namespace

TEST(EraSetup, WithoutSettingsEveryOptionIsOffButReasonNotesAndTheDepositCodeIsA) {
  EraSetupPractice s;
  Tfrm835Setup& w = s.setup();
  EXPECT_EQ(w.windowTitle(), "835 Remittance Application Setup");
  int on = 0;
  for (QCheckBox* box : w.findChildren<QCheckBox*>()) on += box->isChecked();
  EXPECT_EQ(on, 1);
  EXPECT_TRUE(w.cbSaveReasonNotes->isChecked());
  EXPECT_EQ(w.cbSaveReasonNotes->text(), "Save Reason Codes in Transaction Note.");
  EXPECT_EQ(w.DefaultDepositCode(), "A");
  EXPECT_EQ(w.cbDefDepositCode->count(), 36);
  EXPECT_EQ(w.cbDefDepositCode->itemText(25), "Z");
  EXPECT_EQ(w.cbDefDepositCode->itemText(26), "1");
  EXPECT_EQ(w.cbDefDepositCode->itemText(35), "0");
  EXPECT_EQ(w.edtPrefix->text(), "");
  EXPECT_EQ(w.edtDeniedNote->text(), "");
  EXPECT_FALSE(w.cbRecordAdjIUO->isEnabled());
  EXPECT_FALSE(w.edtPrefix->isEnabled());
  EXPECT_FALSE(w.Button1->isVisibleTo(&w));
  w.ShowPaxFixButton1->trigger();
  EXPECT_TRUE(w.Button1->isVisibleTo(&w));
}

TEST(EraSetup, OptionsSaveAndLoadByTagAndCancelRestoresThem) {
  EraSetupPractice s;
  Tfrm835Setup& w = s.setup();
  w.cbHideArchive->setChecked(true);
  w.cbSaveReasonNotes->setChecked(false);
  w.cbDefDepositCode->setCurrentIndex(27);
  w.cbAddDeniedNote->setChecked(true);
  w.edtDeniedNote->setText("DEN");
  w.btnSaveClick();
  IniFile ini = s.ini();
  EXPECT_TRUE(ini.readBool("frm835Setup", "cbHideArchive", false));
  EXPECT_FALSE(ini.readBool("frm835Setup", "cbSaveReasonNotes", true));
  EXPECT_EQ(ini.readInteger("frm835Setup", "cbDefDepositCode", 0), 27);
  EXPECT_EQ(ini.readString("frm835Setup", "edtDeniedNote", ""), "DEN");

  w.cbHideArchive->setChecked(false);
  w.cbSaveReasonNotes->setChecked(true);
  w.btnCancelClick();
  EXPECT_TRUE(w.cbHideArchive->isChecked());
  EXPECT_FALSE(w.cbSaveReasonNotes->isChecked());
  EXPECT_EQ(w.DefaultDepositCode(), "2");
}

TEST(EraSetup, RecordAdjustmentsGovernsInternalUseOnlyAndItsWarningComesAtEveryOpening) {
  EraSetupPractice s;
  Tfrm835Setup& w = s.setup();
  w.cbRecordAdj->setChecked(true);
  EXPECT_TRUE(w.cbRecordAdjIUO->isEnabled());
  w.cbRecordAdjIUO->setChecked(true);
  w.cbRecordAdj->setChecked(false);
  EXPECT_FALSE(w.cbRecordAdjIUO->isChecked());
  EXPECT_FALSE(w.cbRecordAdjIUO->isEnabled());

  w.cbRecordAdj->setChecked(true);
  w.cbRecordAdjIUO->setChecked(true);
  w.btnSaveClick();
  w.LoadOptions();
  EXPECT_TRUE(w.cbRecordAdjIUO->isChecked());
  EXPECT_TRUE(w.cbRecordAdjIUO->isEnabled());
  const QString warning = QStringLiteral("MESSAGE [OK] ") + Tfrm835Setup::kInternalUseWarning + " => OK";
  w.FormShow();
  w.btnCancelClick();
  w.FormShow();
  EXPECT_EQ(TestDialogs::messages(), QStringList({warning, warning}));
}

TEST(EraSetup, ChartPrefixIsOfferedOnlyToTheListedSubmitters) {
  EXPECT_TRUE(Tfrm835Setup::OffersChartPrefix("SUB01", "SUB07 SUB01 "));
  EXPECT_FALSE(Tfrm835Setup::OffersChartPrefix("SUB02", "SUB07 SUB01 "));
  EXPECT_FALSE(Tfrm835Setup::OffersChartPrefix("", "SUB07 SUB01 "));

  EraSetupPractice s;
  Tfrm835Setup& w = s.setup();
  receiverSettings().SubmitterID = "SUB01";
  RegistryStore::writeString("Software\\Sablecrest", "Chart Prefix Submitters", "SUB01 ");
  w.FormShow();
  EXPECT_TRUE(w.cbUsePrefix->isEnabled());
  w.cbUsePrefix->setChecked(true);
  EXPECT_TRUE(w.edtPrefix->isEnabled());
  w.edtPrefix->setText("AB");
  w.btnSaveClick();
  EXPECT_EQ(s.ini().readString("frm835Setup", "edtPrefix", ""), "AB");

  RegistryStore::writeString("Software\\Sablecrest", "Chart Prefix Submitters", "SUB07 ");
  w.FormShow();
  EXPECT_FALSE(w.cbUsePrefix->isEnabled());
  EXPECT_EQ(w.edtPrefix->text(), "");
  w.btnSaveClick();
  EXPECT_EQ(s.ini().readString("frm835Setup", "edtPrefix", "x"), "");
}

TEST(EraSetup, GridEditsAreWrittenWhenTheRowIsLeftAndKeptOnCancel) {
  EraSetupPractice s;
  Tfrm835Setup& w = s.setup();
  w.FormShow();
  CarrierRulesModel& carriers = *w.carrierRules;
  AdjustmentMappingsModel& mappings = *w.adjustmentMappings;
  ASSERT_EQ(carriers.rowCount(), 2);
  EXPECT_EQ(mappings.carrier(), "AET00");
  // Grouped by group code, sorted by reason code within.
  ASSERT_EQ(mappings.rowCount(), 2);
  EXPECT_EQ(mappings.index(0, 0).data().toString(), "GroupCode: CO");
  EXPECT_EQ(mappings.index(0, 0, mappings.index(0, 0)).data().toString(), "253");
  EXPECT_EQ(mappings.index(1, 0, mappings.index(0, 0)).data().toString(), "45");
  EXPECT_FALSE(mappings.flags(mappings.mappingIndex("CO", "45", AdjustmentMappingsModel::ReasonCode)) & Qt::ItemIsEditable);

  // The adjustment code list: active procedure codes of type P, T or U.
  QStringList codes;
  for (const auto& choice : w.adjustmentCodeChoice->choices()) codes << choice.first;
  EXPECT_EQ(codes, QStringList({"DED", "WO"}));

  ASSERT_TRUE(mappings.setData(mappings.mappingIndex("CO", "45", AdjustmentMappingsModel::AdjustmentCode), "WO"));
  ASSERT_TRUE(mappings.setData(mappings.mappingIndex("CO", "45", AdjustmentMappingsModel::Apply), Qt::Checked,
                               Qt::CheckStateRole));
  EXPECT_EQ(s.mapping()->scalar(R"(SELECT "Apply" FROM "APADJS" WHERE "ReasonCode" = '45')").toInt(), 0);
  w.gridAdjustments->setCurrentIndex(mappings.mappingIndex("CO", "45", AdjustmentMappingsModel::Apply));
  w.gridAdjustments->setCurrentIndex(mappings.mappingIndex("PR", "1", AdjustmentMappingsModel::Apply));
  EXPECT_EQ(s.mapping()->scalar(R"(SELECT "Apply" FROM "APADJS" WHERE "ReasonCode" = '45')").toInt(), 1);

  ASSERT_TRUE(carriers.setData(carriers.index(1, CarrierRulesModel::WhenAdjustmentCausesCredit), "Over Apply"));
  EXPECT_FALSE(carriers.setData(carriers.index(1, CarrierRulesModel::WhenAdjustmentCausesCredit), "Sometimes"));
  EXPECT_FALSE(carriers.setData(carriers.index(1, CarrierRulesModel::InsuranceCode), "XXX"));
  ASSERT_TRUE(mappings.setData(mappings.mappingIndex("PR", "1", AdjustmentMappingsModel::StatementNote), "Deductible"));
  w.cbHideArchive->setChecked(true);
  w.btnCancelClick();
  EXPECT_FALSE(w.cbHideArchive->isChecked());
  EXPECT_EQ(s.mapping()->scalar(R"(SELECT "WhenAdjustmentCausesCredit" FROM "InsuranceCodes" WHERE "InsuranceCode" = 'BCB00')")
                .toString(),
            "Over Apply");
  EXPECT_EQ(s.mapping()->scalar(R"(SELECT "StatementNote" FROM "APADJS" WHERE "ReasonCode" = '1')").toString(), "Deductible");
  EXPECT_EQ(s.mapping()->scalar(R"(SELECT "AdjustmentCode" FROM "APADJS" WHERE "ReasonCode" = '45')").toString(), "WO");
}

TEST(EraSetup, ScriptedShowingSavesOrCancels) {
  EraSetupPractice s;
  Tfrm835Setup& w = s.setup();
  TestDialogs::script({"Save"});
  w.cbProcCode1->setChecked(true);
  EXPECT_EQ(w.ShowModal(), QDialog::Accepted);
  EXPECT_TRUE(s.ini().readBool("frm835Setup", "cbProcCode1", false));
  w.cbProcCode1->setChecked(false);
  TestDialogs::script({"Cancel"});
  EXPECT_EQ(w.ShowModal(), QDialog::Rejected);
  EXPECT_TRUE(w.cbProcCode1->isChecked());
}
