#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QTabWidget>

#include "claims/Tfrm837.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "shell/ReceiverSettings.h"
#include "platform/RegistryStore.h"
#include "shell/TagSettings.h"
#include "shell/Vorland.h"
#include "tests/support/DialogScript.h"
#include "tests/support/TestEnv.h"
#include "tests/support/TestFiles.h"
#include "tools/PracticeFixture.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using TestDialogs::script;
using TestDialogs::dialogLog;
using TestFiles::sectionOnDisk;

void practiceReceiver(const QString& partner = "CAPARIO", const QString& submitter = "SUB1",
                      const QString& mode = "Production") {
  ReceiverSettings& rs = receiverSettings();
  rs = ReceiverSettings();
  rs.PartnerCode = partner;
  rs.SubmitterID = submitter;
  rs.ReceiverCode = "EDI01";
  rs.TransmissionMode = mode;
  rs.DataDirectory = TestEnv::makeDir("practice");
  rs.PracticeReceiverSettingsFile = rs.DataDirectory + "EDI01.ini";
}

}  // namespace

TEST(ClaimOptions, FreshPracticeLoadsEveryDefault) {
  practiceReceiver();
  Tfrm837 options;
  EXPECT_TRUE(options.cbInclude4010Claims->isChecked());
  EXPECT_TRUE(options.cbUCPDesc->isChecked());
  for (QCheckBox* box : options.findChildren<QCheckBox*>()) {
    if (box != options.cbInclude4010Claims && box != options.cbUCPDesc) {
      EXPECT_FALSE(box->isChecked()) << box->objectName().toStdString();
    }
  }
  EXPECT_EQ(options.cmbIRQualifier->currentText(), "ZZ");
  EXPECT_EQ(options.cmbISQualifier->currentText(), "ZZ");
  EXPECT_EQ(options.rgClaimTypeDefault->currentText(), "Professional (1500)");
  EXPECT_EQ(options.rgClaimType->currentText(), "Outpatient");
  EXPECT_EQ(options.rgVerRptStyle->currentText(), "Detail");
  EXPECT_EQ(options.edt2010ABex->text(), ";86916;");
  EXPECT_EQ(options.edtUCPDesc->text(), ";J3301;99429;");
  EXPECT_EQ(options.EDTCAREHCPC->text(), "");
  EXPECT_EQ(options.EDTCAIDHCPC->text(), "");
  EXPECT_EQ(options.cbxTransMode->currentText(), "Production");
  EXPECT_FALSE(options.cbxTransMode->isEnabled());
  EXPECT_FALSE(QFile::exists(receiverSettings().PracticeReceiverSettingsFile));
}

TEST(ClaimOptions, SaveWritesTheTaggedOptionsInTheirFormats) {
  practiceReceiver();
  Tfrm837 options;
  options.cbAmbulance->setChecked(true);
  options.cbInclude4010Claims->setChecked(false);
  options.cmbIRQualifier->setCurrentIndex(2);  // "14"
  options.rgClaimType->setItemIndex(1);
  options.EDTCAREHCPC->setText("G0001");
  options.edtUniquePracID->setText("AB12");  // not stored
  ASSERT_TRUE(options.SaveOptions(nullptr));

  const QMap<QString, QString> saved = sectionOnDisk(receiverSettings().PracticeReceiverSettingsFile, "frm837");
  const QStringList expectedKeys = {
      "rgClaimTypeDefault", "rgVerRptStyle", "cbInclude4010Claims", "cbBuildOnly", "cbPrinterPrompt",
      "cmbIRQualifier", "cmbISQualifier", "cbCustom1000A", "cbUseClassName", "cbPayToProvider", "edt2010ABex",
      "cbUCPDesc", "edtUCPDesc", "cbSendProviderasBilling", "cbAmbulance", "cbSendPatient2310C",
      "cbAnesthesiaRelated", "cb2400CLIA", "cbEmpWC", "cbLegacyIDs", "edtLegacyIDPayers", "cbAdmissionDate",
      "cbUB04Defaults", "cbTHCIC", "cbSwapRefAssignedUB", "rgClaimType", "EDTCAREHCPC", "EDTCAIDHCPC"};
  QStringList sortedExpected = expectedKeys;
  sortedExpected.sort();
  QStringList keys = saved.keys();
  keys.sort();
  EXPECT_EQ(keys, sortedExpected);
  EXPECT_EQ(saved.value("cbAmbulance"), "1");
  EXPECT_EQ(saved.value("cbInclude4010Claims"), "0");
  EXPECT_EQ(saved.value("cbUCPDesc"), "1");
  EXPECT_EQ(saved.value("cmbIRQualifier"), "2");
  EXPECT_EQ(saved.value("rgClaimType"), "1");
  EXPECT_EQ(saved.value("EDTCAREHCPC"), "G0001");
  EXPECT_EQ(saved.value("edt2010ABex"), ";86916;");

  Tfrm837 reloaded;
  EXPECT_TRUE(reloaded.cbAmbulance->isChecked());
  EXPECT_FALSE(reloaded.cbInclude4010Claims->isChecked());
  EXPECT_EQ(reloaded.cmbIRQualifier->currentText(), "14");
  EXPECT_EQ(reloaded.rgClaimType->currentText(), "InPatient");
}

TEST(ClaimOptions, ClearedListIsSavedEmptyAndComesBackAsTheDefault) {
  practiceReceiver();
  Tfrm837 options;
  options.edt2010ABex->clear();
  options.edtUCPDesc->setText(";99999;");
  ASSERT_TRUE(options.SaveOptions(nullptr));
  const QMap<QString, QString> saved = sectionOnDisk(receiverSettings().PracticeReceiverSettingsFile, "frm837");
  EXPECT_EQ(saved.value("edt2010ABex", "missing"), "");
  options.btnCancelClick();
  EXPECT_EQ(options.edt2010ABex->text(), ";86916;");
  EXPECT_EQ(options.edtUCPDesc->text(), ";99999;");
}

TEST(ClaimOptions, CancelRestoresTheSavedOptions) {
  practiceReceiver();
  Tfrm837 options;
  options.cbTHCIC->setChecked(true);
  ASSERT_TRUE(options.SaveOptions(nullptr));
  options.cbTHCIC->setChecked(false);
  options.cmbISQualifier->setCurrentIndex(4);
  options.edtUCPDesc->setText(";X;");
  script({"Cancel"});
  options.ShowModal();
  EXPECT_TRUE(options.cbTHCIC->isChecked());
  EXPECT_EQ(options.cmbISQualifier->currentText(), "ZZ");
  EXPECT_EQ(options.edtUCPDesc->text(), ";J3301;99429;");
}

TEST(ClaimOptions, TransmissionModeShowsTestOnlyForExactlyTest) {
  for (const auto& [mode, shown] : {std::pair{"Test", "Test"}, std::pair{"test", "Production"},
                                    std::pair{"", "Production"}, std::pair{"Production", "Production"}}) {
    practiceReceiver("CAPARIO", "SUB1", mode);
    Tfrm837 options;
    EXPECT_EQ(options.cbxTransMode->currentText(), shown) << mode;
  }
}

TEST(ClaimOptions, BundleCodesAreUpperCaseAndAtMostTenCharacters) {
  practiceReceiver();
  Tfrm837 options;
  options.EDTCAIDHCPC->setFocus();
  for (QChar c : QString("j3301abcdefgh")) {
    options.EDTCAIDHCPC->insert(c);
    emit options.EDTCAIDHCPC->textEdited(options.EDTCAIDHCPC->text());
  }
  EXPECT_EQ(options.EDTCAIDHCPC->text(), "J3301ABCDE");
}

TEST(ClaimOptions, BlueCrossCodeIsEmptiedWhenShown) {
  practiceReceiver();
  Tfrm837 options;
  options.EDTBLUEHCPC->setText("X");
  options.PageControl1->setCurrentIndex(3);
  options.show();
  EXPECT_EQ(options.EDTBLUEHCPC->text(), "");
  EXPECT_EQ(options.PageControl1->currentIndex(), 0);
  options.hide();
}

TEST(ClaimOptions, UnwritableSettingsFileIsNamed) {
  practiceReceiver();
  const QString blocker = TestEnv::tempRoot() + "/blocker";
  {
    QFile f(blocker);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  receiverSettings().PracticeReceiverSettingsFile = blocker + "/EDI01.ini";
  Tfrm837 options;
  EXPECT_FALSE(options.SaveOptions(nullptr));
  EXPECT_TRUE(dialogLog().contains(blocker + "/EDI01.ini"));
}

TEST(ClaimOptions, SubmitterOutsideTheListsNeverSeesOrWritesTheUniquePracticeID) {
  practiceReceiver("AVAILITY", "NOTLISTED");
  receiverSettings().UniquePracticeID = "ZZ99";
  PracticeFixture practice(TestEnv::makeDir("db"));
  practice.add("MWECR", {{"Code", "EDI01"}, {"Extra 5", "OLD1"}});
  Tfrm837 options;
  EXPECT_TRUE(options.edtUniquePracID->isHidden());
  EXPECT_TRUE(options.lblUniquePracID->isHidden());
  options.edtUniquePracID->setText("NEW1");
  ASSERT_TRUE(options.SaveOptions(&practice.db()));
  EXPECT_EQ(practice.db().scalar(R"(SELECT "Extra 5" FROM "MWECR" WHERE "Code" = 'EDI01')").toString(), "OLD1");
}

TEST(ClaimOptions, ListedSubmitterEditsTheUniquePracticeIDInTheReceiverRecord) {
  RegistryStore::writeString(Vorland::kProductKey, "Availity Practice ID Submitters", ";OTHER;SUB1;");
  RegistryStore::writeString(Vorland::kProductKey, "CareVu Practice ID Submitters", ";CV7;");
  practiceReceiver("AVAILITY", "SUB1");
  receiverSettings().UniquePracticeID = "AB12";
  PracticeFixture practice(TestEnv::makeDir("db"));
  practice.add("MWECR", {{"Code", "EDI01"}, {"Extra 5", "AB12"}});
  practice.add("MWECR", {{"Code", "EDI02"}, {"Extra 5", "KEEP"}});
  auto extra5 = [&](const char* code) {
    return practice.db().scalar(R"(SELECT "Extra 5" FROM "MWECR" WHERE "Code" = :c)", {{":c", code}}).toString();
  };

  Tfrm837 options;
  EXPECT_FALSE(options.edtUniquePracID->isHidden());
  EXPECT_FALSE(options.lblUniquePracID->isHidden());
  EXPECT_EQ(options.edtUniquePracID->text(), "AB12");
  EXPECT_EQ(options.edtUniquePracID->maxLength(), 4);

  options.edtUniquePracID->setText("CD34");
  ASSERT_TRUE(options.SaveOptions(&practice.db()));
  EXPECT_EQ(receiverSettings().UniquePracticeID, "CD34");
  EXPECT_EQ(extra5("EDI01"), "CD34");
  EXPECT_EQ(extra5("EDI02"), "KEEP");

  // An empty ID is taken but never written over the record.
  options.edtUniquePracID->clear();
  ASSERT_TRUE(options.SaveOptions(&practice.db()));
  EXPECT_EQ(receiverSettings().UniquePracticeID, "");
  EXPECT_EQ(extra5("EDI01"), "CD34");

  // The same submitter under another partner does not qualify; CAREVU uses its own list.
  EXPECT_FALSE(Tfrm837::UsesUniquePracticeID("CAREVU", "SUB1"));
  EXPECT_TRUE(Tfrm837::UsesUniquePracticeID("CAREVU", "CV7"));
  EXPECT_FALSE(Tfrm837::UsesUniquePracticeID("AVAILITY", "sub1"));
  EXPECT_FALSE(Tfrm837::UsesUniquePracticeID("AVAILITY", "UB1"));
}

TEST(ClaimOptions, FailedReceiverRecordUpdateShowsTheDatabaseError) {
  RegistryStore::writeString(Vorland::kProductKey, "Availity Practice ID Submitters", ";SUB1;");
  practiceReceiver("AVAILITY", "SUB1");
  auto db = Database::openFolder(TestEnv::makeDir("no-tables"), "MWDDF.ADD");
  Tfrm837 options;
  options.edtUniquePracID->setText("EF56");
  EXPECT_FALSE(options.SaveOptions(db.get()));
  EXPECT_TRUE(dialogLog().contains("MWECR")) << dialogLog().toStdString();
  EXPECT_FALSE(options.SaveOptions(nullptr));
  EXPECT_TRUE(dialogLog().contains("The practice database is not open."));
}
