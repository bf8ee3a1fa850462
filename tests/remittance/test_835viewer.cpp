// The 835 viewer window: its list of checks, the carrier of a check, Apply,
// Record and Archive Check.
#include <unistd.h>

#include <QAction>
#include <QDir>
#include <QHeaderView>
#include <QSysInfo>
#include <QTableView>

#include "autopost/Tfrm835Autopost.h"
#include "platform/Clock.h"
#include "platform/RegistryStore.h"
#include "remittance/WorkingTables.h"
#include "tests/remittance/ViewerTestSupport.h"

using namespace ViewerTestSupport;

namespace {

QStringList messages() { return TestDialogs::messages(); }

}  // namespace

TEST(Viewer835, OpensOnTheIndexWithItsColumnsAndTheLastCheckFocused) {
  Viewer v;
  CheckText early, late;
  early.st02 = "0001";
  early.paymentDate = "20240110";
  late.st02 = "0002";
  late.paymentDate = "20240301";
  v.addChecks("two.835", {late, early});
  ASSERT_TRUE(v.open());
  // The list order is the payment date's.
  EXPECT_EQ(v.listed(), (QList<qint64>{2, 1}));
  EXPECT_EQ(v.view().FocusedRow()->value("ID").toLongLong(), 1);

  QStringList headers;
  for (int c = 0; c < EobsModel::ColumnCount; ++c)
    headers << v.view().tblReports->headerData(c, Qt::Horizontal).toString();
  EXPECT_EQ(headers.join(' '),
            "Applied Recorded Printed Archived PaymentDate PaymentAmount MedisoftInsuranceCode PayerName PayeeName "
            "PaymentMethod Check_EFT_Number PayerID PayerSecondID PayeeID PayeeSecondID Credit_Debit InterchangeControl "
            "TransactionSetControl FileName DepositID ID BPR10 BPR11 TRN03 TRN04");
  // Only Printed, Archived and the carrier can be changed.
  QStringList editable;
  for (int c = 0; c < EobsModel::ColumnCount; ++c) {
    const Qt::ItemFlags f = v.view().tblReports->flags(v.view().tblReports->index(0, c));
    if (f & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)) editable << EobsModel::columnName(c);
  }
  EXPECT_EQ(editable, (QStringList{"Printed", "Archived", "MedisoftInsuranceCode"}));
  EXPECT_EQ(v.view().EraExportDir, v.exportFolder);
}

TEST(Viewer835, TheCarrierCellShowsTheCarriersNameAndItsListEveryLookupColumn) {
  Viewer v;
  v.addChecks("one.835", {CheckText()});
  v.setEob(1, "MedisoftInsuranceCode", "AET00");
  ASSERT_TRUE(v.open());
  const QModelIndex cell = v.view().tblReports->index(0, EobsModel::MedisoftInsuranceCode);
  EXPECT_EQ(cell.data(Qt::DisplayRole).toString(), "Aetna");
  EXPECT_EQ(cell.data(Qt::EditRole).toString(), "AET00");
  const QList<QVariantMap>& carriers = v.view().carrierLookup->carriers();
  ASSERT_EQ(carriers.size(), 2);
  EXPECT_EQ(carriers[0]["Code"].toString(), "ACME01");
  EXPECT_EQ(carriers[1].keys().size(), 7);
  EXPECT_EQ(carriers[1]["Street 1"].toString(), "1 Plan Way");
}

TEST(Viewer835, HiddenArchivedChecksStayHiddenUntilTheirArchivedFlagIsFixed) {
  Viewer v;
  CheckText a, b;
  b.st02 = "0002";
  v.addChecks("two.835", {a, b});
  v.setEob(2, "Archived", QVariant());  // a row older than the flag
  v.options().cbHideArchive->setChecked(true);
  ASSERT_TRUE(v.open());
  EXPECT_EQ(v.view().tblReportsFilter->caption(), "Not Archived");
  EXPECT_EQ(v.listed(), (QList<qint64>{1}));
  v.view().FixArchivedStatus1Click();
  EXPECT_EQ(v.listed(), (QList<qint64>{1, 2}));
  EXPECT_EQ(v.eob(2)["Archived"].toInt(), 0);
  EXPECT_TRUE(messages().isEmpty());
}

TEST(Viewer835, WithoutASubmitterTheViewerIsNotShownButItsTablesAreOpenedAndUpgraded) {
  Viewer v;
  v.addChecks("one.835", {CheckText()});
  // An index and mappings of an older release.
  v.index()->exec("ALTER TABLE \"EOBS\" DROP COLUMN \"Archived\"");
  v.mapping()->exec("ALTER TABLE \"APADJS\" DROP COLUMN \"ApplyReversal\"");
  receiverSettings().SubmitterID.clear();
  EXPECT_FALSE(v.open());
  v.view().ViewReports(v.indexFolder(), v.exportFolder);
  EXPECT_EQ(messages(), QStringList(2, "MESSAGE [OK] Submitter ID was not properly identified. => OK"));
  EXPECT_FALSE(TestDialogs::dialogLog().contains("SHOW 835 Viewer"));
  EXPECT_EQ(v.eob(1)["Archived"].toInt(), 0);
  EXPECT_TRUE(v.mapping()->columns("APADJS").contains("ApplyReversal"));
}

TEST(Viewer835, ShowingRestoresTheGridLayoutAndClosingStoresIt) {
  Viewer v;
  v.addChecks("one.835", {CheckText()});
  ASSERT_TRUE(v.open());
  QHeaderView* header = v.view().cxGrid1DBTableView1->horizontalHeader();
  v.view().FormShow();
  header->resizeSection(EobsModel::PayerName, 333);
  v.view().FormClose();
  EXPECT_FALSE(RegistryStore::readBinary(Tfrm835View::kGridKey, Tfrm835View::kGridValue).isEmpty());
  header->resizeSection(EobsModel::PayerName, 50);
  v.view().FormShow();
  EXPECT_EQ(header->sectionSize(EobsModel::PayerName), 333);
  v.view().FormClose();
}

TEST(Viewer835, ClosingWithAnUnsavedEditAsksWhetherToSaveIt) {
  for (const QString& answer : {QString("Yes"), QString("No")}) {
    Viewer v;
    v.addChecks("one.835", {CheckText()});
    ASSERT_TRUE(v.open());
    v.view().FormShow();
    EobsModel& model = *v.view().tblReports;
    model.setData(model.index(0, EobsModel::Printed), Qt::Checked, Qt::CheckStateRole);
    EXPECT_EQ(v.eob(1)["Printed"].toInt(), 0) << "an edit is written when its row is left";
    TestDialogs::script({answer});
    v.view().FormClose();
    EXPECT_EQ(messages(), QStringList{"MESSAGE [Yes|No] Changes have not been saved. Do you want to save now? => " + answer});
    EXPECT_EQ(v.eob(1)["Printed"].toInt(), answer == "Yes" ? 1 : 0);
  }
}

TEST(Viewer835, LeavingAnEditedRowSavesItsEdit) {
  Viewer v;
  CheckText a, b;
  b.st02 = "0002";
  v.addChecks("two.835", {a, b});
  ASSERT_TRUE(v.open());
  v.focus(2);
  EobsModel& model = *v.view().tblReports;
  model.setData(model.index(model.rowOfId(2), EobsModel::Archived), Qt::Checked, Qt::CheckStateRole);
  v.focus(1);
  EXPECT_EQ(v.eob(2)["Archived"].toInt(), 1);
  EXPECT_FALSE(model.hasPendingEdits());
}

// The carrier a check gets from the payer's identifiers.

TEST(Viewer835, ApplyAndRecordFindTheCarrierOfTheCheckByItsPayerIdentifiersFirst) {
  for (const char* command : {"Apply", "Record"}) {
    Viewer v;
    CheckText c;
    c.payerSecondID = "";  // absent: matches the empty identifier of the mapping
    v.addChecks("one.835", {c});
    v.mapping()->exec("INSERT INTO \"PAYERIDS\" (\"InsuranceCode\", \"PayerID\", \"PayerSecondID\", \"BPR10\", \"TRN03\") "
                      "VALUES ('AET00', 'ACME01', '', '1512345678', '1512345678')");
    ASSERT_TRUE(v.open());
    v.view().autopost = nullptr;
    if (QString(command) == "Apply")
      v.view().tbApplyClick();
    else
      v.view().tbRecordClick();
    EXPECT_EQ(v.eob(1)["MedisoftInsuranceCode"].toString(), "AET00") << command;
    EXPECT_TRUE(QFileInfo::exists(v.folder(1))) << command;
    EXPECT_EQ(v.working(1)->scalar("SELECT \"InsuranceCode\" FROM \"ERA1000\"").toString(), "AET00") << command;
  }
}

TEST(Viewer835, ApplyRefusesACheckItCannotPostAndPreparesNothing) {
  struct Case {
    const char* name;
    const char* carrier;  // the check's carrier
    bool locked;
    QString message;
  };
  const QList<Case> cases = {
      {"carrier without a deductible code", "ACME01", false,
       "The Default Payment, Adjustment and or Deductible is not setup the insurance information for insurance ACME01 "
       "Please correct this in Medisoft or choose another insurance carrier before continuing. INS:ACME01 SEL:ACME01"},
      {"no carrier", "", false, "Select a Medisoft Insurance Code before proceeding."},
      {"a code the practice lacks", "GONE9", false, "Please choose a different Medisoft Insurance Code."},
      {"locked by another process", "AET00", true, "This EOB appears to be locked by another user."},
  };
  for (const Case& c : cases) {
    Viewer v;
    v.addChecks("one.835", {CheckText()});
    v.setEob(1, "MedisoftInsuranceCode", c.carrier);
    AutopostStandIn autopost;
    if (c.locked) {
      std::unique_ptr<Database> db = v.index();
      RecordLocks locks(*db);  // its table
      db->exec("INSERT INTO \"RecordLocks\" (\"TableName\", \"RowKey\", \"Owner\", \"Host\", \"Process\", \"LockedAt\") "
               "VALUES ('EOBS', '1', 'other', :host, :pid, '2024-01-01 08:00:00')",
               {{"host", QSysInfo::machineHostName()}, {"pid", qint64(::getppid())}});
    }
    ASSERT_TRUE(v.open());
    v.view().autopost = &autopost;
    v.view().tbApplyClick();
    EXPECT_EQ(messages(), QStringList{"MESSAGE [OK] " + c.message + " => OK"}) << c.name;
    EXPECT_FALSE(QFileInfo::exists(v.folder(1))) << c.name;
    EXPECT_TRUE(autopost.calls.isEmpty()) << c.name;
    EXPECT_TRUE(v.view().tbApply->isEnabled()) << c.name;
    // The other process's lock stays; ours never outlives the command.
    EXPECT_EQ(v.index()->scalar("SELECT COUNT(*) FROM \"RecordLocks\"").toInt(), c.locked ? 1 : 0) << c.name;
  }
}

TEST(Viewer835, TheFirstApplyReadsTheCheckAndALaterOneOnlyUpgradesItsTables) {
  Viewer v;
  v.addChecks("one.835", {CheckText()});
  v.setEob(1, "MedisoftInsuranceCode", "AET00");
  ASSERT_TRUE(v.open());
  // The real auto-post window, left with "Exit" (the script's default).
  ASSERT_EQ(v.view().autopost, static_cast<AutopostWindow*>(win().frm835Autopost));
  v.view().tbApplyClick();
  ASSERT_TRUE(QFileInfo::exists(v.folder(1))) << TestDialogs::dialogLog().toStdString();
  EXPECT_EQ(v.eob(1)["Applied"].toInt(), 0);
  EXPECT_EQ(v.mapping()->scalar("SELECT \"WhenAdjustmentCausesCredit\" FROM \"InsuranceCodes\" WHERE "
                                "\"InsuranceCode\" = 'AET00'")
                .toString(),
            "Do Not Apply");
  EXPECT_FALSE(win().frm835Autopost->check().isOpen()) << "the viewer closes the check after the window";
  EXPECT_EQ(v.index()->scalar("SELECT COUNT(*) FROM \"RecordLocks\"").toInt(), 0);

  // A folder of an older release, with the work of the first Apply in it.
  {
    std::unique_ptr<Database> work = v.working(1);
    work->exec("UPDATE \"ERA2100\" SET \"Notes\" = 'reviewed once'");
    for (const char* drop : {"ALTER TABLE \"ADJCODES\" DROP COLUMN \"ApplyReversal\"",
                             "ALTER TABLE \"ADJCODES\" DROP COLUMN \"ChallengeClaim\"",
                             "ALTER TABLE \"ERA2100\" DROP COLUMN \"CasePrintStatement\"",
                             "ALTER TABLE \"ERA2100\" DROP COLUMN \"CaseSecondaryInsurance\"",
                             "ALTER TABLE \"ERA2100\" DROP COLUMN \"Medisoft_CaseNumber\""})
      work->exec(drop);
  }
  AutopostStandIn autopost;
  v.view().autopost = &autopost;
  v.view().tbApplyClick();
  EXPECT_EQ(autopost.calls, (QStringList{"OpenWorkingFolder", "ShowDetails", "CloseWorkingFolder"}));
  std::unique_ptr<Database> work = v.working(1);
  EXPECT_EQ(work->scalar("SELECT \"Notes\" FROM \"ERA2100\"").toString(), "reviewed once");
  EXPECT_EQ(work->scalar("SELECT COUNT(*) FROM \"ERA2100\"").toInt(), 1);
  EXPECT_EQ(work->scalar("SELECT \"ApplyReversal\" FROM \"ADJCODES\"").toInt(), 0);
  EXPECT_EQ(work->scalar("SELECT \"ChallengeClaim\" FROM \"ADJCODES\"").toInt(), 0);
  EXPECT_EQ(work->scalar("SELECT \"CasePrintStatement\" FROM \"ERA2100\"").toInt(), 0);
  EXPECT_TRUE(work->columns("ERA2100").contains("CaseSecondaryInsurance"));
  EXPECT_TRUE(work->columns("ERA2100").contains("Medisoft_CaseNumber"));
}

TEST(Viewer835, OnlyACompletedPostingWithoutChartPrefixMarksTheCheckApplied) {
  struct Case {
    bool posts;
    bool prefix;
    int applied;
  };
  for (const Case& c : {Case{true, false, 1}, Case{false, false, 0}, Case{true, true, 0}}) {
    Viewer v;
    v.addChecks("one.835", {CheckText()});
    v.setEob(1, "MedisoftInsuranceCode", "AET00");
    v.index()->exec("UPDATE \"EOBS\" SET \"ID\" = 17");
    v.options().cbUsePrefix->setChecked(c.prefix);
    v.options().edtPrefix->setText("AB");
    ASSERT_TRUE(v.open());
    AutopostStandIn autopost;
    autopost.posts = c.posts;
    v.view().autopost = &autopost;
    v.view().tbApplyClick();
    const QString folder = v.indexFolder() + (c.prefix ? "17-AB" : "17");
    EXPECT_EQ(autopost.folder, folder);
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_TRUE(autopost.review) << "a check not yet applied is reviewed";
    EXPECT_EQ(autopost.insuranceCode, "AET00");
    EXPECT_EQ(v.eob(17)["Applied"].toInt(), c.applied) << c.posts << c.prefix;
    EXPECT_EQ(v.view().FocusedRow()->value("Applied").toInt(), c.applied);
  }
}

TEST(Viewer835, AnAppliedCheckOpensWithoutReviewOnThePostingDateTheSetupAsksFor) {
  for (bool adjudicationDate : {true, false}) {
    Viewer v;
    v.addChecks("one.835", {CheckText()});
    v.setEob(1, "MedisoftInsuranceCode", "AET00");
    v.setEob(1, "Applied", 1);
    v.options().cbDefDate->setChecked(adjudicationDate);
    ASSERT_TRUE(v.open());
    AutopostStandIn autopost;
    v.view().autopost = &autopost;
    v.view().tbApplyClick();
    EXPECT_FALSE(autopost.review);
    EXPECT_EQ(autopost.postingDate, adjudicationDate ? QDate(2024, 1, 16) : Clock::today());
  }
}

TEST(Viewer835, AFailedReadIsShownAndLeavesNoWorkingFolderAndNoLock) {
  Viewer v;
  CheckText c;
  c.body = {"CLP*1001-55*1*ABC*150*10~"};  // CLP03 is no amount
  v.addChecks("bad.835", {c});
  v.setEob(1, "MedisoftInsuranceCode", "AET00");
  ASSERT_TRUE(v.open());
  AutopostStandIn autopost;
  v.view().autopost = &autopost;
  v.view().tbApplyClick();
  ASSERT_EQ(messages().size(), 1);
  EXPECT_TRUE(messages().first().contains("bad.835")) << messages().first().toStdString();
  EXPECT_FALSE(QFileInfo::exists(v.folder(1)));
  EXPECT_TRUE(autopost.calls.isEmpty());
  EXPECT_EQ(v.index()->scalar("SELECT COUNT(*) FROM \"RecordLocks\"").toInt(), 0);
  EXPECT_TRUE(v.view().tbApply->isEnabled());
}

TEST(Viewer835, RecordReviewsAndRecordsTheCheckAndMarksItRecordedOnlyWhenWritten) {
  Viewer v;
  v.addChecks("one.835", {CheckText()});
  v.setEob(1, "MedisoftInsuranceCode", "ACME01");  // Record does not look at the default codes
  ASSERT_TRUE(v.open());
  AutopostStandIn autopost;
  v.view().autopost = &autopost;
  autopost.records = false;
  v.view().tbRecordClick();
  EXPECT_EQ(autopost.calls, QStringList({"OpenWorkingFolder", "ShowAdjustments", "Record835", "CloseWorkingFolder"}));
  EXPECT_EQ(autopost.folder, v.folder(1));
  EXPECT_TRUE(QFileInfo::exists(v.folder(1)));
  EXPECT_EQ(v.eob(1)["Recorded"].toInt(), 0);
  EXPECT_EQ(v.mapping()->scalar("SELECT COUNT(*) FROM \"InsuranceCodes\" WHERE \"InsuranceCode\" = 'ACME01'").toInt(), 1);
  autopost.records = true;
  v.view().tbRecordClick();
  EXPECT_EQ(v.eob(1)["Recorded"].toInt(), 1);

  TestDialogs::script({});
  QFile(qEnvironmentVariable("SABLECREST_DIALOG_LOG")).resize(0);
  v.setEob(1, "MedisoftInsuranceCode", "");
  v.view().Refresh1Click();
  v.view().tbRecordClick();
  EXPECT_EQ(messages(), QStringList{"MESSAGE [OK] Select a Medisoft Insurance Code before proceeding. => OK"});
}

// The carrier chosen in the grid.

TEST(Viewer835, ChoosingACarrierMapsThePayerAndRewritesAnExistingWorkingFolder) {
  Viewer v;
  CheckText first, second;
  second.st02 = "0002";
  v.addChecks("two.835", {first, second});
  v.setEob(1, "MedisoftInsuranceCode", "ACME01");
  ASSERT_TRUE(v.open());
  v.view().autopost = nullptr;
  v.focus(1);
  v.view().tbRecordClick();  // reads check 1 into its folder under ACME01
  ASSERT_TRUE(QFileInfo::exists(v.folder(1)));

  EobsModel& model = *v.view().tblReports;
  model.setData(model.index(model.rowOfId(1), EobsModel::MedisoftInsuranceCode), "AET00");
  ASSERT_TRUE(v.view().SavePendingEdits());
  EXPECT_EQ(v.eob(1)["MedisoftInsuranceCode"].toString(), "AET00");
  std::unique_ptr<Database> work = v.working(1);
  for (const char* table : {"ERA1000", "ADJCODES", "CAS2100", "CAS2110", "REMCODES"})
    EXPECT_EQ(work->scalar(QStringLiteral("SELECT COUNT(*) FROM \"%1\" WHERE \"InsuranceCode\" <> 'AET00'").arg(table)).toInt(),
              0)
        << table;
  const QList<QVariantMap> payers = v.mapping()->rows("SELECT * FROM \"PAYERIDS\"");
  ASSERT_EQ(payers.size(), 1);
  EXPECT_EQ(payers[0]["InsuranceCode"].toString(), "AET00");
  EXPECT_EQ(payers[0]["PayerID"].toString(), "ACME01");
  EXPECT_EQ(payers[0]["TRN03"].toString(), "1512345678");
  EXPECT_TRUE(payers[0]["BPR11"].toString().isEmpty());
  const QList<QVariantMap> rules = v.mapping()->rows("SELECT * FROM \"InsuranceCodes\" WHERE \"InsuranceCode\" = 'AET00'");
  ASSERT_EQ(rules.size(), 1);
  EXPECT_EQ(rules[0]["WhenAdjustmentCausesCredit"].toString(), "Do Not Apply");
  EXPECT_EQ(rules[0]["ApplyReversals"].toInt(), 0);

  // The same payer's next check finds the carrier; choosing another one
  // moves the mapping, it adds no second row.
  v.focus(2);
  model.setData(model.index(model.rowOfId(2), EobsModel::MedisoftInsuranceCode), "ACME01");
  ASSERT_TRUE(v.view().SavePendingEdits());
  EXPECT_EQ(v.mapping()->rows("SELECT * FROM \"PAYERIDS\"").size(), 1);
  EXPECT_EQ(v.mapping()->scalar("SELECT \"InsuranceCode\" FROM \"PAYERIDS\"").toString(), "ACME01");
  EXPECT_TRUE(messages().size() == 1) << TestDialogs::dialogLog().toStdString();  // Record's own
}

TEST(Viewer835, ArchiveCheckRemovesTheWorkingTablesAndMarksTheCheckArchived) {
  Viewer v;
  v.addChecks("one.835", {CheckText()});
  v.setEob(1, "MedisoftInsuranceCode", "AET00");
  ASSERT_TRUE(v.open());
  v.view().autopost = nullptr;
  v.view().tbRecordClick();
  ASSERT_TRUE(QFileInfo::exists(v.folder(1)));
  TestDialogs::script({"Yes", "Yes"});
  QFile(qEnvironmentVariable("SABLECREST_DIALOG_LOG")).resize(0);
  v.view().DeleteReport1->trigger();
  EXPECT_EQ(messages(), (QStringList{
                            "MESSAGE [Yes|No] Do you want to archive this check? => Yes",
                            "MESSAGE [Yes|No] Do you want to delete the working tables. All progress for the EOB will be "
                            "lost. => Yes",
                            "MESSAGE [OK] Directory sucessfully deleted => OK",
                        }));
  EXPECT_FALSE(QFileInfo::exists(v.folder(1)));
  EXPECT_EQ(v.eob(1)["Archived"].toInt(), 1);

  // Without working tables the check is archived all the same.
  v.setEob(1, "Archived", 0);
  v.view().Refresh1Click();
  TestDialogs::script({"Yes"});
  QFile(qEnvironmentVariable("SABLECREST_DIALOG_LOG")).resize(0);
  v.view().tbDeleteClick();
  EXPECT_EQ(messages().last(), "MESSAGE [OK] Working tables for this EOB do not exists. => OK");
  EXPECT_EQ(v.eob(1)["Archived"].toInt(), 1);
}
