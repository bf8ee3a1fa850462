// The auto-post window: opening a check, the adjustment review and the
// window's commands.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QHeaderView>
#include <QTableView>

#include "platform/RegistryStore.h"
#include "tests/autopost/AutopostTestSupport.h"

using namespace AutopostTestSupport;

namespace {

bool logged(const QString& text) { return TestDialogs::dialogLog().contains(text); }

}  // namespace

TEST(AutopostWindow, OpeningACheckOfAnUnknownCarrierShowsNoWindow) {
  SampleCheck s;
  s.read(paidAndDeniedClaims());
  TestDialogs::script({"Post"});
  EXPECT_FALSE(s.autopost().ShowDetails(true, "NOPE1"));
  EXPECT_TRUE(logged("Could not find specified insurance code. NOPE1"));
  EXPECT_FALSE(logged("CHOICE 835 Autopost"));
  EXPECT_EQ(s.check().insuranceCode(), "NOPE1");
}

TEST(AutopostWindow, PostIsOnOnlyAfterAReview) {
  SampleCheck s;
  s.read(paidAndDeniedClaims());
  // An applied check opens without the adjustment review and with Post off.
  TestDialogs::script({"Exit"});
  EXPECT_FALSE(s.autopost().ShowDetails(false, "MCR01"));
  EXPECT_FALSE(s.autopost().tbPost->isEnabled());
  EXPECT_EQ(s.claim(1)["Status"].toString(), "Can not be posted");
  // "Review Adjustments" shows the review window and enables Post.
  TestDialogs::script({"Continue and Review"});
  s.autopost().ToolButton2Click();
  EXPECT_TRUE(s.autopost().tbPost->isEnabled());
  EXPECT_EQ(s.claim(1)["Status"].toString(), "Can be posted");
  // Cancel there leaves it as it was.
  s.autopost().tbPost->setEnabled(false);
  TestDialogs::script({"Cancel"});
  s.autopost().ToolButton2Click();
  EXPECT_FALSE(s.autopost().tbPost->isEnabled());
}

TEST(AutopostWindow, WithoutShowingTheAdjustmentCodesTheReviewRunsSilently) {
  SampleCheck s;
  s.setup().cbShowAdjustments->setChecked(false);
  s.read(paidAndDeniedClaims());
  TestDialogs::script({"Exit"});
  EXPECT_FALSE(s.autopost().ShowDetails(true, "MCR01"));
  EXPECT_TRUE(s.autopost().tbPost->isEnabled());
  EXPECT_FALSE(logged("CHOICE ERA Autopost Adjustment List"));
  EXPECT_EQ(s.claim(1)["Status"].toString(), "Can be posted");
  EXPECT_EQ(s.autopost().modalResult(), ModalResult::Cancel);
}

TEST(AdjustmentReview, ACarrierMissingFromThePracticeIsRefused) {
  SampleCheck s;
  s.read(paidAndDeniedClaims());
  s.check().setEra1000("InsuranceCode", "NOPE1");
  EXPECT_EQ(s.autopost().ShowAdjustments(false), ModalResult::None);
  EXPECT_TRUE(logged("You must select an Insurance Company."));
  EXPECT_EQ(s.claim(1)["Status"].toString(), "Can not be posted");
}

TEST(AdjustmentReview, TheChecksCodesTakeTheCarriersMappingsUnlessTheyHaveACode) {
  SampleCheck s;
  s.read({"CLP*SMIJO000-1*1*165*80*0~", "SVC*HC:99214*165*80~", "DTM*472*20250106~", "CAS*CO*45*60*CO*50*25~",
          "REF*6R*1~", "LQ*HE*N130~"});
  // The check's CO-45 row has its own code; CO-50 has none.
  s.workDb().exec(R"(UPDATE "ADJCODES" SET "AdjustmentCode" = 'WH', "Apply" = 0, "StatementNote" = 'mine'
                     WHERE "ReasonCode" = '45')");
  s.mapAdjustment("CO", "50", "ADJ", true);
  s.mapping()->exec(R"(UPDATE "APADJS" SET "StatementNote" = 'carrier', "ChallengeClaim" = 1 WHERE "ReasonCode" = '50')");
  s.mapping()->exec(R"(UPDATE "APREMS" SET "ApplyZeroPayment" = 1, "StatementNote" = 'see plan' WHERE "RemarkCode" = 'N130')");
  s.workDb().exec(R"(UPDATE "REMCODES" SET "StatementNote" = 'old')");
  s.review();
  const QList<QVariantMap> codes = s.rows("ADJCODES", "\"ReasonCode\"");
  ASSERT_EQ(codes.size(), 2);
  EXPECT_EQ(codes[0]["AdjustmentCode"].toString(), "WH");
  EXPECT_EQ(codes[0]["Apply"].toInt(), 0);
  EXPECT_EQ(codes[0]["StatementNote"].toString(), "mine");
  EXPECT_EQ(codes[1]["AdjustmentCode"].toString(), "ADJ");
  EXPECT_EQ(codes[1]["StatementNote"].toString(), "carrier");
  EXPECT_EQ(codes[1]["ChallengeClaim"].toInt(), 1);
  for (const QVariantMap& c : codes) EXPECT_EQ(c["InsuranceCode"].toString(), "MCR01");
  const QVariantMap remark = s.rows("REMCODES").value(0);
  EXPECT_EQ(remark["ApplyZeroPayment"].toInt(), 1);
  EXPECT_EQ(remark["StatementNote"].toString(), "see plan");
}

TEST(AdjustmentReview, OpeningItSetsTheCarriersRulesToKnownValues) {
  SampleCheck s;
  s.setRule("WhenAdjustmentCausesCredit", "Credit it");
  s.setRule("ApplyReversals", QVariant());
  s.read(paidAndDeniedClaims());
  TestDialogs::script({"Cancel"});
  EXPECT_EQ(s.autopost().ShowAdjustments(false), ModalResult::Cancel);
  const QVariantMap rules = s.mapping()->rows(R"(SELECT * FROM "InsuranceCodes" WHERE "InsuranceCode" = 'MCR01')").value(0);
  EXPECT_EQ(rules["WhenAdjustmentCausesCredit"].toString(), "Do Not Apply");
  EXPECT_EQ(rules["ApplyReversals"].toInt(), 0);
  EXPECT_FALSE(rules["ApplyReversals"].isNull());
  // Cancel reviews nothing.
  EXPECT_EQ(s.claim(1)["Status"].toString(), "Can not be posted");
}

TEST(AdjustmentReview, ADefaultCodeChangedInTheWindowIsSavedByContinueAndDroppedByCancel) {
  for (const auto& [answer, expected] :
       {std::pair{"Continue and Review", "TB2"}, std::pair{"Cancel", "TB"}}) {
    SCOPED_TRACE(answer);
    SampleCheck s;
    s.practice.add("MWPRO", {{"Code 1", "TB2"}, {"Description", "Second take back"}, {"Type", "V"}});
    s.read(paidAndDeniedClaims());
    // The user picks another "Adjustment Takeback" in the window.
    Tfrm835Adjs& adjs = *win().frm835Adjs;
    QMetaObject::Connection pick = QObject::connect(&adjs, &Tfrm835Adjs::shown, &adjs, [&adjs] {
      adjs.lcbAdjustmentTakeback->setCurrentIndex(adjs.lcbAdjustmentTakeback->findData("TB2"));
    });
    TestDialogs::script({answer});
    s.autopost().ShowAdjustments(false);
    QObject::disconnect(pick);
    EXPECT_EQ(s.practiceRow("MWINS", "Code", "MCR01")["Default Take Back Code"].toString().toStdString(), expected);
    EXPECT_FALSE(s.check().carrierEdited());
  }
}

TEST(AdjustmentReview, ContinueClearsZeroPaidLinesAndAllAdjustmentsForTheReview) {
  SampleCheck s;
  // A tertiary claim: the review decides nothing of its adjustments.
  s.read({"CLP*SMIJO000-1*3*177*10*0~", "SVC*HC:99214*165*0~", "DTM*472*20250106~", "CAS*CO*45*165~", "REF*6R*1~",
          "SVC*HC:36415*12*10~", "CAS*CO*45*2~", "REF*6R*2~"});
  s.workDb().exec(R"(UPDATE "CAS2110" SET "Apply" = 1, "PostingReason" = 'earlier')");
  s.workDb().exec(R"(UPDATE "ERA2110" SET "Apply" = 1, "PostingReason" = 'earlier')");
  TestDialogs::script({"Continue and Review"});
  EXPECT_EQ(s.autopost().ShowAdjustments(false), ModalResult::Ok);
  for (const QVariantMap& a : s.rows("CAS2110")) {
    EXPECT_EQ(a["Apply"].toInt(), 0);
    EXPECT_EQ(a["PostingReason"].toString(), "");
  }
  EXPECT_EQ(s.line(1, 1)["Apply"].toInt(), 0);
  EXPECT_EQ(s.line(1, 1)["PostingReason"].toString(), "");
  EXPECT_EQ(s.line(1, 2)["PostingReason"].toString(), "earlier");  // paid: not cleared
}

TEST(AdjustmentReview, MappingEditsInTheWindowGoToTheCheckOrToTheCarrier) {
  SampleCheck s;
  s.read(paidAndDeniedClaims());
  Tfrm835Adjs& adjs = *win().frm835Adjs;
  TestDialogs::script({"Cancel"});
  s.autopost().ShowAdjustments(false);
  // Loaded again as the window shows them, then edited and saved.
  adjs.adjustmentCodes->load(s.workDb(), s.check().connVorland(), "MCR01");
  const QModelIndex checkNote = adjs.adjustmentCodes->cell({"CO", "50"}, "StatementNote");
  ASSERT_TRUE(checkNote.isValid());
  adjs.adjustmentCodes->setData(checkNote, "this check");
  const QModelIndex carrierNote = adjs.adjustmentCodes->cell({"CO", "45"}, "StatementNote", true);
  ASSERT_TRUE(carrierNote.isValid());
  adjs.adjustmentCodes->setData(carrierNote, "every check");
  adjs.adjustmentCodes->submitCheckRows();
  adjs.adjustmentCodes->submitMappingRows();
  EXPECT_EQ(s.workDb().scalar(R"(SELECT "StatementNote" FROM "ADJCODES" WHERE "ReasonCode" = '50')").toString(), "this check");
  EXPECT_EQ(s.mapping()->scalar(R"(SELECT "StatementNote" FROM "APADJS" WHERE "ReasonCode" = '45')").toString(),
            "every check");
  EXPECT_EQ(s.mapping()->scalar(R"(SELECT "StatementNote" FROM "APADJS" WHERE "ReasonCode" = '50')").toString(), "");
}

TEST(AutopostWindow, PrintingAClaimsEobFiltersByTheClaimAsBoundValue) {
  SampleCheck s;
  s.read({"CLP*O'BRI000-1*1*165*80*0~", "SVC*HC:99214*165*80~", "CLP*O*1*165*80*0~", "SVC*HC:99214*165*80~"});
  s.autopost().RefreshGrid();
  s.autopost().SetCurrentClaim(0);
  EXPECT_EQ(s.check().countClaims({{"PatientControl", "=", "O'BRI000-1"}}), 1);
  s.autopost().PrintEOBforthisClaim1Click();
  EXPECT_TRUE(logged("LOG PRINT ") && logged("Sablecrest EOB-1.pdf"));
  EXPECT_FALSE(logged("There are no claims of this type to be printed."));
  s.autopost().Print835({{"PatientControl", "=", "NONE"}});
  EXPECT_TRUE(logged("There are no claims of this type to be printed."));
  EXPECT_EQ(s.autopost().claimsModel->rowCount(), 2);
  EXPECT_EQ(s.check().countClaims(), 2);
  // The posting reports name their claims the same way: before a review no
  // claim can be posted.
  s.autopost().ToolButton4Click();
  EXPECT_TRUE(logged("MESSAGE [OK] No data for report. => OK"));
  EXPECT_FALSE(logged("Autopost Detail Report-1.pdf"));
}

TEST(AutopostWindow, OverridingTheClaimStatusAsksFirst) {
  SampleCheck s;
  s.read(paidAndDeniedClaims());
  s.review();
  s.autopost().RefreshGrid();
  s.autopost().SetCurrentClaim(0);
  TestDialogs::script({"No"});
  s.autopost().Secondary1Click();
  EXPECT_EQ(s.claim(1)["ClaimStatus"].toString(), "1");
  TestDialogs::script({"Yes"});
  s.autopost().Secondary1Click();
  EXPECT_TRUE(logged("Change the Claim Status of a claim may have unintended affects. Do you wish to continue?"));
  const QVariantMap c = s.claim(1);
  EXPECT_EQ(c["ClaimStatus"].toString(), "2");
  EXPECT_EQ(c["ClaimStatusDescription"].toString(), "Processed as Secondary");
  EXPECT_EQ(c["ClmSeq"].toInt(), 2);
  EXPECT_EQ(c["Status"].toString(), "");
  EXPECT_EQ(c["PostingReason"].toString(), "");
  EXPECT_EQ(c["StatusChangedByUser"].toInt(), 1);
  EXPECT_EQ(s.claim(2)["StatusChangedByUser"].toInt(), 0);
}

TEST(AutopostWindow, ThePatientControlCanBeTakenFromAClaimNumberOrTheSearch) {
  SampleCheck s;
  s.read({"CLP*SMIJO000-1*1*165*80*0~", "SVC*HC:99214*165*80~", "CLP*3*1*110*0*0~", "SVC*HC:99213*110*0~",
          "CLP*77*1*110*0*0~", "SVC*HC:99213*110*0~"});
  s.autopost().RefreshGrid();
  s.autopost().SetCurrentClaim(0);
  s.autopost().OverridePatientControlUsingClaimNumber1Click();
  EXPECT_TRUE(logged("The Patient Control Number is not a valid integer."));
  EXPECT_EQ(s.claim(1)["PatientControl"].toString(), "SMIJO000-1");
  s.autopost().SetCurrentClaim(2);
  s.autopost().OverridePatientControlUsingClaimNumber1Click();  // no claim 77
  EXPECT_EQ(s.claim(3)["PatientControl"].toString(), "77");
  EXPECT_EQ(s.claim(3)["StatusChangedByUser"].toInt(), 0);
  s.autopost().SetCurrentClaim(1);
  s.autopost().OverridePatientControlUsingClaimNumber1Click();
  EXPECT_EQ(s.claim(2)["PatientControl"].toString(), "GARMA000");
  EXPECT_EQ(s.claim(2)["StatusChangedByUser"].toInt(), 1);
  // The search answers with the chart chosen.
  TestDialogs::script({"JOHRO000"});
  s.autopost().SetCurrentClaim(2);
  s.autopost().OverridePatientControlUsingPatientSearch1Click();
  EXPECT_EQ(s.claim(3)["PatientControl"].toString(), "JOHRO000");
  TestDialogs::script({"Cancel"});
  s.autopost().OverridePatientControlUsingPatientSearch1Click();
  EXPECT_EQ(s.claim(3)["PatientControl"].toString(), "JOHRO000");
}

TEST(AutopostWindow, ThePayersClaimNumberGoesToTheCaseOfAMatchedClaimOnly) {
  SampleCheck s;
  s.read({"CLP*SMIJO000-1*1*165*80*0*12*ICN-4455~", "SVC*HC:99214*165*80~", "DTM*472*20250106~", "REF*6R*1~",
          "CLP*NOBODY00-1*1*165*80*0*12*ICN-9999~", "SVC*HC:99214*165*80~"});
  s.review();
  s.autopost().RefreshGrid();
  s.autopost().SetCurrentClaim(1);
  s.autopost().CopyPayerClaimNumber1Click();
  EXPECT_EQ(s.db().scalar(R"(SELECT COUNT(*) FROM "MWCAS" WHERE "PC Claim Number 1" = 'ICN-9999')").toInt(), 0);
  s.autopost().SetCurrentClaim(0);
  s.autopost().CopyPayerClaimNumber1Click();
  EXPECT_EQ(s.practiceRow("MWCAS", "Case Number", 1)["PC Claim Number 1"].toString(), "ICN-4455");
  EXPECT_EQ(s.practiceRow("MWCAS", "Case Number", 2)["PC Claim Number 1"].toString(), "");
}

TEST(AutopostWindow, ChargeIdentifiersAndTheDepositReferenceCanBeCleared) {
  SampleCheck s;
  s.read({"CLP*SMIJO000-1*1*177*90*0~", "SVC*HC:99214*165*80~", "REF*6R*1~", "SVC*HC:36415*12*10~", "REF*6R*99999~"});
  s.autopost().RemoveChargeEntryNumber1Click();
  EXPECT_EQ(s.line(1, 1)["Charge_EntryNumber"].toInt(), 1);
  EXPECT_EQ(s.line(1, 2)["Charge_EntryNumber"].toInt(), 0);
  s.autopost().RemovePayorIdentifiers1Click();
  EXPECT_EQ(s.line(1, 1)["Charge_EntryNumber"].toInt(), 0);
  s.check().setEra1000("DepositID", 12);
  s.autopost().DeleteDepositReference1Click();
  EXPECT_EQ(s.check().era1000()["DepositID"].toInt(), 0);
}

TEST(AutopostWindow, ExitAsksWhetherToSaveEditedDefaultCodes) {
  for (const auto& [answer, expected] : {std::pair{"Yes", "TB2"}, std::pair{"No", "TB"}}) {
    SCOPED_TRACE(answer);
    SampleCheck s;
    s.read(paidAndDeniedClaims());
    s.check().editCarrier("Default Take Back Code", "TB2");
    TestDialogs::script({answer});
    s.autopost().ToolButton1Click();
    EXPECT_TRUE(logged("Changes have been made to the Insurance default codes. Do you wish to save them?"));
    EXPECT_EQ(s.practiceRow("MWINS", "Code", "MCR01")["Default Take Back Code"].toString().toStdString(), expected);
    EXPECT_EQ(s.autopost().modalResult(), ModalResult::Cancel);
  }
  // Without an edit it asks nothing.
  SampleCheck s;
  s.read(paidAndDeniedClaims());
  s.autopost().ToolButton1Click();
  EXPECT_FALSE(logged("Do you wish to save them?"));
}

TEST(AutopostWindow, TheGridShowsTheClaimsTheirLinesAndTheLinesDetailsAndKeepsItsLayouts) {
  SampleCheck s;
  s.read(paidAndDeniedClaims() + QStringList{"LQ*HE*N130~"});
  Tfrm835Autopost& w = s.autopost();
  EXPECT_EQ(w.claimsModel->rowCount(), 2);
  EXPECT_EQ(w.claimsModel->headerData(0, Qt::Horizontal).toString(), "PatientControl");
  EXPECT_EQ(w.claimsModel->flags(w.claimsModel->index(0, 0)) & Qt::ItemIsEditable, 0);
  EXPECT_EQ(w.claimsModel->data(w.claimsModel->index(0, w.claimsModel->columnOf("TotalChargeAmount"))).toString(), "177.00");
  w.ExpandClaim(1);
  ASSERT_EQ(w.linesModel->rowCount(), 1);
  w.SetCurrentLine(0);
  EXPECT_TRUE(w.cxGrid1Level3->isTabVisible(0));
  EXPECT_TRUE(w.cxGrid1Level3->isTabVisible(1));
  EXPECT_EQ(w.remarksModel->rowCount(), 1);
  w.ExpandClaim(0);
  w.SetCurrentLine(0);
  EXPECT_TRUE(w.cxGrid1Level3->isTabVisible(0));
  EXPECT_FALSE(w.cxGrid1Level3->isTabVisible(1));
  w.CollapseAll();
  EXPECT_EQ(w.linesModel->rowCount(), 0);

  w.cxGrid1DBTableView1->horizontalHeader()->hideSection(3);
  w.cxGrid1DBTableView2->horizontalHeader()->resizeSection(0, 222);
  w.FormClose();
  EXPECT_FALSE(RegistryStore::readBinary(Tfrm835Autopost::kLevel1Key, Tfrm835Autopost::kLayoutName).isEmpty());
  w.cxGrid1DBTableView1->horizontalHeader()->showSection(3);
  w.cxGrid1DBTableView2->horizontalHeader()->resizeSection(0, 50);
  w.FormShow();
  EXPECT_TRUE(w.cxGrid1DBTableView1->horizontalHeader()->isSectionHidden(3));
  EXPECT_EQ(w.cxGrid1DBTableView2->horizontalHeader()->sectionSize(0), 222);
}
