// The "Electronic Claims" dialog: its controls and filters, and what one pass
// of "&Send Claims" leaves behind, on the sample practice in process.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>

#include "claims/Tfrm837.h"
#include "claims/TfrmICDVerChoice.h"
#include "claims/WorkTables.h"
#include "platform/RegistryStore.h"
#include "shell/TagSettings.h"
#include "shell/TfrmOutput.h"
#include "shell/TfrmSetup.h"
#include "tests/claims/test_claims_dialog_fixture.h"
#include "tools/PracticeFixture.h"

using namespace claimsdialogtest;
using Outcome = Tfrm837Claims::SendOutcome;

namespace {

const QString kNotSent = QStringLiteral("The file was not sent.");

// A transfer that the routine reports as done (true) or failed (false),
// remembering the file it was given.
struct FakeTransfer {
  bool succeeds = true;
  QStringList calls;
  QString sentFile;
  void install() {
    TransmitDispatch::setRoutineRunner([this](TfrmFtp&, const QString& routine, const TransferRoutines::Args& args) {
      calls << routine + (args.FileName.isEmpty() ? " receive" : " send");
      if (!args.FileName.isEmpty()) sentFile = args.FileName;
      return succeeds && !args.FileName.isEmpty();
    });
  }
};

}  // namespace

// ---------------------------------------------------------------------------
// Controls

TEST(ClaimsDialog, ShowingStartsFromClearedFiltersAndTheClaimOptions) {
  ReceiverSettings& rs = receiverSettings();
  rs = ReceiverSettings();
  rs.SubmitterID = "RFM20417";
  Tfrm837 options;
  win().frm837 = &options;
  struct Reset {
    ~Reset() { win().frm837 = nullptr; }
  } reset;
  Tfrm837Claims d;
  EXPECT_EQ(d.windowTitle(), "Electronic Claims");
  for (const char* name : {"Button1", "btnDownload", "btnViewReports", "Button4", "Button3", "Button2", "rgClaimSeq",
                           "rgClaimType", "rgTHCICQuarter", "edtChartFrm", "edtChartTo", "edtClaimFrm", "edtClaimTo",
                           "edtProviderFrm", "edtProviderTo", "edtCodeFrm", "edtCodeTo", "edtDCFrom", "edtDCTo",
                           "edtBatch", "cbDiagnostic", "cbDiagnostic2", "cbProduction"})
    EXPECT_NE(d.findChild<QWidget*>(name), nullptr) << name;
  EXPECT_EQ(d.Button1->text(), "&Send Claims");
  EXPECT_EQ(d.Button4->text(), "Open Verifcation");
  EXPECT_TRUE(d.Button3->isHidden());
  EXPECT_EQ(d.edtChartFrm->maxLength(), 8);
  EXPECT_EQ(d.edtProviderTo->maxLength(), 5);
  EXPECT_EQ(d.edtCodeFrm->maxLength(), 2);
  EXPECT_EQ(d.edtBatch->maxLength(), 9);
  EXPECT_EQ(d.rgClaimSeq->currentText(), "Primary");

  d.edtChartFrm->setText("SMIJO000");
  d.edtBatch->setText("12");
  d.cbDiagnostic->setChecked(true);
  d.edtDCFrom->setDate(QDate(2024, 2, 2));
  options.rgClaimTypeDefault->setItemIndex(1);
  d.FormShow();
  EXPECT_TRUE(d.edtChartFrm->text().isEmpty());
  EXPECT_TRUE(d.edtBatch->text().isEmpty());
  EXPECT_FALSE(d.cbDiagnostic->isChecked());
  EXPECT_EQ(d.edtDCFrom->date(), QDate(1980, 1, 1));
  EXPECT_EQ(d.edtDCTo->date(), QDate(2050, 12, 31));
  EXPECT_EQ(d.rgClaimType->currentText(), "Institutional (UB)");
  EXPECT_TRUE(d.cbProduction->isHidden()) << "no developer submitter IDs are configured by default";
  EXPECT_TRUE(d.rgTHCICQuarter->isHidden());

  options.cbTHCIC->setChecked(true);
  RegistryStore::writeString("Software\\Sablecrest", "Developer Submitter IDs", "abc;rfm20417");
  d.FormShow();
  EXPECT_FALSE(d.rgTHCICQuarter->isHidden());
  EXPECT_FALSE(d.cbProduction->isHidden());
}

TEST(ClaimsDialog, DeveloperSubmitterIDsMatchWholeIDs) {
  struct Case {
    const char* id;
    const char* list;
    bool developer;
  };
  const Case cases[] = {
      {"RFM20417", "rfm20417", true},     {"RFM20417", " abc ; RFM20417 ", true}, {"RFM20417", "", false},
      {"RFM2", "xrfm20417;rfm20417", false}, {"20417", "rfm20417", false},      {"", ";;", false},
      {"RFM20417", "rfm20417x", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Tfrm837Claims::IsDeveloperSubmitter(c.id, c.list), c.developer) << c.id << " in " << c.list;
}

TEST(ClaimsDialog, QuartersClaimNumbersAndFilterTexts) {
  const QDate today(2026, 5, 17);
  EXPECT_EQ(Tfrm837Claims::THCICQuarterRange(0, today), qMakePair(QDate(2025, 10, 1), QDate(2025, 12, 31)));
  EXPECT_EQ(Tfrm837Claims::THCICQuarterRange(1, today), qMakePair(QDate(2026, 1, 1), QDate(2026, 3, 31)));
  EXPECT_EQ(Tfrm837Claims::THCICQuarterRange(2, today), qMakePair(QDate(2026, 4, 1), QDate(2026, 6, 30)));
  EXPECT_EQ(Tfrm837Claims::THCICQuarterRange(3, today), qMakePair(QDate(2026, 7, 1), QDate(2026, 9, 30)));
  EXPECT_FALSE(Tfrm837Claims::THCICQuarterRange(4, today).first.isValid());

  qputenv("SABLECREST_NOW", "2026-05-17T09:00:00");
  Tfrm837Claims d;
  d.rgTHCICQuarter->setItemIndex(0);
  EXPECT_EQ(d.edtDCFrom->date(), QDate(2025, 10, 1));
  EXPECT_EQ(d.edtDCTo->date(), QDate(2025, 12, 31));
  qunsetenv("SABLECREST_NOW");

  // Entering the empty "To" claim number takes the "From" number, and one
  // claim is billed whatever its status.
  d.edtClaimFrm->setText("1234");
  d.edtClaimToEnter();
  EXPECT_EQ(d.edtClaimTo->text(), "1234");
  EXPECT_TRUE(d.IgnoreClaimStatus());
  d.edtClaimTo->setText("1240");
  d.edtClaimToEnter();
  EXPECT_EQ(d.edtClaimTo->text(), "1240") << "a number already there stays";
  EXPECT_FALSE(d.IgnoreClaimStatus());
  d.edtClaimFrm->clear();
  d.edtClaimTo->clear();
  EXPECT_FALSE(d.IgnoreClaimStatus());
  d.edtBatch->setText("77");
  EXPECT_TRUE(d.IgnoreClaimStatus());

  d.edtChartFrm->setText("A");
  d.edtChartTo->setText("B");
  d.edtClaimFrm->setText("3");
  d.edtClaimTo->setText("4");
  d.edtProviderFrm->setText("P1");
  d.edtProviderTo->setText("P2");
  d.edtCodeFrm->setText("C1");
  d.edtCodeTo->setText("C2");
  EXPECT_EQ(d.FilterTexts(),
            QStringList({"A", "B", "3", "4", "P1", "P2", "C1", "C2", "10/01/2025", "12/31/2025", "77"}));
}

TEST(ICDVersionChoice, UpdatesOnlyThePayersWithoutAVersion) {
  PracticeFixture f(TestEnv::makeDir("icd"));
  f.add("MWINS", {{"Code", "NONE"}, {"Diagnosis Code Set", "1"}});
  f.add("MWINS", {{"Code", "NINE"}, {"Diagnosis Code Set", "2"}});
  f.add("MWINS", {{"Code", "TEN"}, {"Diagnosis Code Set", "3"}, {"ICD 10 Effective Date", "2016-01-01"}});
  f.add("MWINS", {{"Code", "NULL"}, {"Diagnosis Code Set", FixtureValue()}});
  const auto carrier = [&](const char* code) {
    return f.db().rows("SELECT \"Diagnosis Code Set\" AS s, \"ICD 10 Effective Date\" AS d FROM \"MWINS\" "
                       "WHERE \"Code\" = :c",
                       {{":c", code}})
        .value(0);
  };
  EXPECT_EQ(TfrmICDVerChoice::ApplyVersion(f.db(), TfrmICDVerChoice::ICD10), 1);
  EXPECT_EQ(carrier("NONE").value("s").toString(), "3");
  EXPECT_EQ(carrier("NONE").value("d").toString(), "2015-10-01");
  EXPECT_EQ(carrier("TEN").value("d").toString(), "2016-01-01");
  EXPECT_TRUE(carrier("NULL").value("s").isNull());

  f.db().exec("UPDATE \"MWINS\" SET \"Diagnosis Code Set\" = '1', \"ICD 10 Effective Date\" = '2015-10-01' "
              "WHERE \"Code\" = 'NONE'");
  EXPECT_EQ(TfrmICDVerChoice::ApplyVersion(f.db(), TfrmICDVerChoice::ICD9), 1);
  EXPECT_EQ(carrier("NONE").value("s").toString(), "2");
  EXPECT_TRUE(carrier("NONE").value("d").isNull());
  EXPECT_EQ(carrier("NINE").value("s").toString(), "2");

  TfrmICDVerChoice choice;
  EXPECT_EQ(choice.rgVersion->currentText(), "ICD-10 with Effective Date 10/1/2015");
  script({"ICD-9", "", "Cancel"});
  EXPECT_EQ(choice.ShowModal(), QDialog::Accepted);
  EXPECT_EQ(choice.rgVersion->itemIndex(), TfrmICDVerChoice::ICD9);
  EXPECT_EQ(choice.ShowModal(), QDialog::Accepted);
  EXPECT_EQ(choice.rgVersion->itemIndex(), TfrmICDVerChoice::ICD10) << "the default choice";
  EXPECT_EQ(choice.ShowModal(), QDialog::Rejected);
}

// ---------------------------------------------------------------------------
// The send pipeline

TEST(SendClaims, WithoutSubmitterIDNothingIsBuilt) {
  SampleProgram p;
  ASSERT_TRUE(p.ready) << logText().toStdString();
  win().frmFTPSetup->edtSubmitterID->clear();
  EXPECT_EQ(p.dialog().SendClaims(), Outcome::NoSubmitterID);
  EXPECT_EQ(messageTexts(), QStringList({"You do not have a submitter ID 1 for this EMC/EDI Receiver."}));
  EXPECT_TRUE(p.batchRows().isEmpty());
}

TEST(SendClaims, SentInProductionMarksRecordsCopiesAndDownloads) {
  SampleProgram p(receiver("NAVICURE", "Production"));
  ASSERT_TRUE(p.ready) << logText().toStdString();
  const ReceiverSettings& rs = receiverSettings();
  const QString exportFolder = TestEnv::makeDir("export");
  win().frmSetup->edt837Export->setText(exportFolder.chopped(1));
  FakeTransfer transfer;
  transfer.install();
  ASSERT_EQ(p.waitingClaims(), 6);
  script({"Yes"});
  qputenv("SABLECREST_NOW", "2026-03-14T10:00:00");
  EXPECT_EQ(p.dialog().SendClaims(), Outcome::Sent) << logText().toStdString();
  qunsetenv("SABLECREST_NOW");

  EXPECT_EQ(transfer.calls, QStringList({"ftpNavicure send", "ftpNavicure receive"}));
  const QString name = QFileInfo(transfer.sentFile).fileName();
  EXPECT_TRUE(name.endsWith(".837"));
  EXPECT_EQ(p.waitingClaims(), 0) << "production: every claim of the file is marked";
  const QList<QVariantMap> rows = p.batchRows();
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0].value("FileName").toString(), name);
  EXPECT_EQ(rows[0].value("BatchID").toString(), name.chopped(4));
  EXPECT_EQ(rows[0].value("BatchDate").toString(), "2026-03-14");
  EXPECT_EQ(rows[0].value("BatchType").toString(), "837");
  EXPECT_TRUE(QFile::exists(exportFolder + name));
  EXPECT_EQ(win().frmSetup->edt837Export->text(), exportFolder) << "the folder text is written back normalised";
  EXPECT_TRUE(QFile::exists(rs.WorkingDirectory + name)) << "the fake routine handed nothing to the inbox";
  EXPECT_EQ(messageTexts(), QStringList({"Do you wish to send claims now?", "No reports were downloaded."}));
  EXPECT_FALSE(logLines().filter("LOG PRINT").isEmpty()) << "the verification report was printed";
  EXPECT_TRUE(p.dialog().Button1->isEnabled());
}

TEST(SendClaims, SentInTestModeIsRecordedButNotMarked) {
  SampleProgram p;
  ASSERT_TRUE(p.ready) << logText().toStdString();
  FakeTransfer transfer;
  transfer.install();
  script({"Yes"});
  EXPECT_EQ(p.dialog().SendClaims(), Outcome::Sent) << logText().toStdString();
  EXPECT_EQ(p.waitingClaims(), 6);
  EXPECT_EQ(p.batchRows().size(), 1);
}

TEST(SendClaims, NoOrAFailedTransferDeletesTheFileAndRecordsNothing) {
  SampleProgram p(receiver("NAVICURE", "Production"));
  ASSERT_TRUE(p.ready) << logText().toStdString();
  const QString work = receiverSettings().WorkingDirectory;
  FakeTransfer transfer;
  transfer.install();

  script({"No"});
  EXPECT_EQ(p.dialog().SendClaims(), Outcome::Declined);
  EXPECT_TRUE(transfer.calls.isEmpty());
  EXPECT_TRUE(SampleProgram::allFiles(work).isEmpty());
  // The work tables stay: "Open Verifcation" still shows the build.
  auto tables = WorkTables::open(receiverSettings().PracticeProductDirectory);
  EXPECT_GT(tables->scalar("SELECT COUNT(*) FROM \"Claims\"").toInt(), 0);
  tables.reset();

  transfer.succeeds = false;
  clearLog();
  script({"Yes"});
  EXPECT_EQ(p.dialog().SendClaims(), Outcome::NotSent);
  EXPECT_EQ(transfer.calls, QStringList({"ftpNavicure send"})) << "no receive pass after a failed send";
  EXPECT_EQ(messageTexts(), QStringList({"Do you wish to send claims now?", kNotSent}));
  EXPECT_TRUE(SampleProgram::allFiles(work).isEmpty());
  EXPECT_TRUE(p.batchRows().isEmpty());
  EXPECT_EQ(p.waitingClaims(), 6);
}

TEST(SendClaims, UnknownPartnerWordIsNotSent) {
  SampleProgram p(receiver("NOSUCH", "Production"));
  ASSERT_TRUE(p.ready) << logText().toStdString();
  script({"Yes"});
  EXPECT_EQ(p.dialog().SendClaims(), Outcome::NotSent);
  EXPECT_EQ(messageTexts(), QStringList({"Do you wish to send claims now?", kNotSent}));
  EXPECT_TRUE(SampleProgram::allFiles(receiverSettings().WorkingDirectory).isEmpty());
  EXPECT_EQ(p.waitingClaims(), 6);
}

TEST(SendClaims, ManualUploadCopiesOrOpensTheWorkingFolderAndMarks) {
  SampleProgram p(receiver("NAVICURE", "Production"));
  ASSERT_TRUE(p.ready) << logText().toStdString();
  const QString work = receiverSettings().WorkingDirectory;
  FakeTransfer transfer;
  transfer.install();
  win().frm837->cbBuildOnly->setChecked(true);

  // No export folder: the working folder is opened.
  script({"Yes"});
  EXPECT_EQ(p.dialog().SendClaims(), Outcome::ManualUpload) << logText().toStdString();
  EXPECT_TRUE(transfer.calls.isEmpty());
  EXPECT_EQ(p.waitingClaims(), 0);
  EXPECT_EQ(logLines().filter("OPEN ").value(0), "OPEN " + work);
  const QStringList built = SampleProgram::allFiles(work);
  ASSERT_EQ(built.size(), 1) << "the file stays in the working folder for the upload";
  EXPECT_EQ(p.batchRows().size(), 1);

  // With an export folder the file is copied there; the batch list keeps both.
  const QString exportFolder = TestEnv::makeDir("export");
  win().frmSetup->edt837Export->setText(exportFolder);
  p.dialog().edtBatch->setText(p.practice()
                                   .scalar("SELECT MAX(\"Batch Number 1\") FROM \"MWCLA\"")
                                   .toString());
  clearLog();
  script({"Yes"});
  EXPECT_EQ(p.dialog().SendClaims(), Outcome::ManualUpload) << logText().toStdString();
  EXPECT_TRUE(logLines().filter("OPEN ").isEmpty());
  EXPECT_EQ(SampleProgram::allFiles(exportFolder).size(), 1);
  EXPECT_EQ(p.batchRows().size(), 2);
}

TEST(SendClaims, THCICIsRecordedAndCopiedThenDeletedAndNeverMarked) {
  SampleProgram p(receiver("NAVICURE", "Production"));
  ASSERT_TRUE(p.ready) << logText().toStdString();
  FakeTransfer transfer;
  transfer.install();
  const QString exportFolder = TestEnv::makeDir("export");
  win().frmSetup->edt837Export->setText(exportFolder);
  win().frm837->cbBuildOnly->setChecked(true);
  win().frm837->cbTHCIC->setChecked(true);
  script({"Yes"});
  EXPECT_EQ(p.dialog().SendClaims(), Outcome::THCIC) << logText().toStdString();
  EXPECT_TRUE(transfer.calls.isEmpty());
  EXPECT_EQ(p.batchRows().size(), 1);
  EXPECT_EQ(SampleProgram::allFiles(exportFolder).size(), 1);
  EXPECT_TRUE(SampleProgram::allFiles(receiverSettings().WorkingDirectory).isEmpty());
  EXPECT_EQ(p.waitingClaims(), 6);
}

TEST(SendClaims, DiagnosticRunShowsTheFileAndDeletesIt) {
  SampleProgram p(receiver("NAVICURE", "Production"));
  ASSERT_TRUE(p.ready) << logText().toStdString();
  FakeTransfer transfer;
  transfer.install();
  p.dialog().cbDiagnostic->setChecked(true);
  EXPECT_EQ(p.dialog().SendClaims(), Outcome::Diagnostic) << logText().toStdString();
  EXPECT_TRUE(win().frmOutput->Text().contains("ISA*")) << "the file is shown in the output window";
  EXPECT_TRUE(messageTexts().isEmpty()) << logText().toStdString();
  EXPECT_TRUE(transfer.calls.isEmpty());
  EXPECT_TRUE(SampleProgram::allFiles(receiverSettings().WorkingDirectory).isEmpty());
  EXPECT_TRUE(p.batchRows().isEmpty());
  EXPECT_EQ(p.waitingClaims(), 6);
}

TEST(SendClaims, BuilderErrorsOfferTheLogAndStop) {
  SampleProgram p(receiver("NAVICURE", "Production"));
  ASSERT_TRUE(p.ready) << logText().toStdString();
  FakeTransfer transfer;
  transfer.install();
  p.dialog().edtChartFrm->setText("ZZZZZZZZ");  // no claim
  script({"Yes"});
  EXPECT_EQ(p.dialog().SendClaims(), Outcome::NotBuilt);
  EXPECT_EQ(messageTexts(), QStringList({Tfrm837Claims::kErrorPrompt}));
  EXPECT_TRUE(logLines().filter("There are no claims to be sent.").size() > 0 ||
              win().frmOutput->Text().contains("There are no claims to be sent."));
  EXPECT_TRUE(transfer.calls.isEmpty());
  EXPECT_TRUE(p.batchRows().isEmpty());

  // A filter the builder cannot read ends the pipeline with its message; the
  // buttons work again.
  p.dialog().edtChartFrm->clear();
  p.dialog().edtClaimFrm->setText("12x");
  clearLog();
  EXPECT_EQ(p.dialog().SendClaims(), Outcome::Failed);
  ASSERT_EQ(messageTexts().size(), 1);
  EXPECT_TRUE(messageTexts()[0].contains("12x")) << messageTexts()[0].toStdString();
  EXPECT_TRUE(p.dialog().Button1->isEnabled());
  EXPECT_TRUE(p.dialog().btnViewReports->isEnabled());
}

TEST(SendClaims, PayersWithoutAnICDVersionAreAskedForOneAfterTheErrors) {
  SampleProgram p;
  ASSERT_TRUE(p.ready) << logText().toStdString();
  p.practice().exec("UPDATE \"MWINS\" SET \"Diagnosis Code Set\" = '1', \"ICD 10 Effective Date\" = NULL");
  FakeTransfer transfer;
  transfer.install();
  script({"No", "OK", "Cancel"});
  EXPECT_EQ(p.dialog().SendClaims(), Outcome::NotBuilt);
  EXPECT_EQ(messageTexts(), QStringList({Tfrm837Claims::kErrorPrompt, Tfrm837Claims::kICDPrompt}));
  EXPECT_EQ(p.practice().scalar("SELECT COUNT(*) FROM \"MWINS\" WHERE \"Diagnosis Code Set\" = '1'").toInt(),
            p.practice().scalar("SELECT COUNT(*) FROM \"MWINS\"").toInt())
      << "Cancel changes nothing";

  clearLog();
  script({"No", "OK", "ICD-10 with Effective Date 10/1/2015", "No"});
  EXPECT_EQ(p.dialog().SendClaims(), Outcome::NotBuilt);
  EXPECT_EQ(p.practice().scalar("SELECT COUNT(*) FROM \"MWINS\" WHERE \"Diagnosis Code Set\" = '3' AND "
                                "\"ICD 10 Effective Date\" = '2015-10-01'")
                .toInt(),
            p.practice().scalar("SELECT COUNT(*) FROM \"MWINS\"").toInt());
  // Now the payers have their version: the next build makes its file.
  clearLog();
  script({"No"});
  EXPECT_EQ(p.dialog().SendClaims(), Outcome::Declined) << logText().toStdString();
}

TEST(SendClaims, SentClaimsAreMarkedEvenWhenTheBatchOrTheCopyCannotBeWritten) {
  SampleProgram p(receiver("NAVICURE", "Production"));
  ASSERT_TRUE(p.ready) << logText().toStdString();
  const ReceiverSettings& rs = receiverSettings();
  const QString exportFolder = TestEnv::makeDir("export");
  win().frmSetup->edt837Export->setText(exportFolder);
  // The transfer succeeds; then the batch list refuses rows and the export
  // folder holds a folder where the copy would go.
  TransmitDispatch::setRoutineRunner([&](TfrmFtp&, const QString&, const TransferRoutines::Args& args) {
    if (args.FileName.isEmpty()) return false;
    auto db = WorkTables::open(rs.PracticeProductDirectory);
    WorkTables(*db).EnsureBatchIndex();
    db->exec("CREATE TRIGGER \"NoBatch\" BEFORE INSERT ON \"BatchIndex\" BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    QDir().mkpath(exportFolder + QFileInfo(args.FileName).fileName());
    return true;
  });
  script({"Yes"});
  EXPECT_EQ(p.dialog().SendClaims(), Outcome::Sent) << logText().toStdString();
  EXPECT_EQ(p.waitingClaims(), 0);
  const QStringList texts = messageTexts();
  ASSERT_EQ(texts.size(), 4) << logText().toStdString();
  EXPECT_TRUE(texts[1].contains("its batch could not be recorded")) << texts[1].toStdString();
  EXPECT_TRUE(texts[2].contains("could not be copied to the export folder")) << texts[2].toStdString();
  EXPECT_EQ(texts[3], "No reports were downloaded.");
}

TEST(SendClaims, AnErrorDuringTheTransferTakesTheFileWithItAndMarksNothing) {
  SampleProgram p(receiver("NAVICURE", "Production"));
  ASSERT_TRUE(p.ready) << logText().toStdString();
  TransmitDispatch::setRoutineRunner([](TfrmFtp&, const QString&, const TransferRoutines::Args&) -> bool {
    throw std::runtime_error("the connection broke");
  });
  script({"Yes"});
  EXPECT_EQ(p.dialog().SendClaims(), Outcome::Failed);
  EXPECT_EQ(messageTexts(), QStringList({"Do you wish to send claims now?", "the connection broke"}));
  EXPECT_TRUE(SampleProgram::allFiles(receiverSettings().WorkingDirectory).isEmpty())
      << "nothing left for the inbox to take for a sent file";
  EXPECT_TRUE(p.batchRows().isEmpty());
  EXPECT_EQ(p.waitingClaims(), 6);
  EXPECT_TRUE(p.dialog().Button1->isEnabled());
}

TEST(SendClaims, InfinediManualUploadTakesTheReceiverFileName) {
  SampleProgram p(receiver("INFINEDI", "Production"));
  ASSERT_TRUE(p.ready) << logText().toStdString();
  const QString exportFolder = TestEnv::makeDir("export");
  win().frmSetup->edt837Export->setText(exportFolder);
  win().frm837->cbBuildOnly->setChecked(true);
  struct Case {
    const char* fileName;
    const char* expectedFile;  // in the export folder; "" none
    const char* message;       // part of the one message after the prompt; "" none
  };
  const Case cases[] = {
      {"", "", "Error, Filename is not setup in the EDI receiver."},
      {"CLAIMS.TXT", "CLAIMS.TXT", ""},
      {"../CLAIMS.TXT", "", "is not a plain file name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fileName);
    for (const QString& f : SampleProgram::allFiles(exportFolder)) QFile::remove(exportFolder + f);
    p.practice().exec("UPDATE \"MWECR\" SET \"FileName\" = :f", {{":f", c.fileName}});
    p.practice().exec("UPDATE \"MWCLA\" SET \"Claim Status 1\" = '1'");
    win().frmPracticeManagement->reopenReceiverRow();
    clearLog();
    script({"Yes"});
    EXPECT_EQ(p.dialog().SendClaims(), Outcome::ManualUpload) << logText().toStdString();
    EXPECT_EQ(SampleProgram::allFiles(exportFolder), *c.expectedFile ? QStringList({c.expectedFile}) : QStringList());
    const QStringList texts = messageTexts();
    if (*c.message) {
      ASSERT_EQ(texts.size(), 2) << logText().toStdString();
      EXPECT_TRUE(texts[1].contains(c.message)) << texts[1].toStdString();
    } else {
      EXPECT_EQ(texts.size(), 1) << logText().toStdString();
    }
    EXPECT_EQ(p.waitingClaims(), 0) << "the claims are marked all the same";
  }
}

TEST(SendClaims, InstitutionalBuildsItsFileAndShowsItsVerification) {
  ReceiverChanges changes;
  changes.institutionalClaims = 4;
  SampleProgram p(changes);
  ASSERT_TRUE(p.ready) << logText().toStdString();
  FakeTransfer transfer;
  transfer.install();
  p.dialog().rgClaimType->setItemIndex(1);
  script({"No"});
  EXPECT_EQ(p.dialog().SendClaims(), Outcome::Declined) << logText().toStdString();
  // The verification report was shown before the question, over the
  // institutional build's rows, without a printer prompt.
  EXPECT_TRUE(logText().contains("EMC Verification")) << logText().toStdString();
  EXPECT_TRUE(transfer.calls.isEmpty());
  EXPECT_TRUE(SampleProgram::allFiles(receiverSettings().WorkingDirectory).isEmpty());
  auto work = WorkTables::open(receiverSettings().PracticeProductDirectory);
  EXPECT_EQ(work->scalar(R"(SELECT COUNT(*) FROM "Claims")").toInt(), 4);
  EXPECT_EQ(work->scalar(R"(SELECT MIN("EDIReceiver") FROM "Providers")").toString(),
            SamplePractice::institutionalReceiverCode());
}

// ---------------------------------------------------------------------------
// The other buttons

TEST(ClaimsDialogButtons, ViewReportsWritesBackTheAvailityCustomerID) {
  SampleProgram p;
  ASSERT_TRUE(p.ready) << logText().toStdString();
  ReceiverSettings& rs = receiverSettings();
  const auto extra4 = [&] {
    return p.practice()
        .scalar("SELECT \"Extra 4\" FROM \"MWECR\" WHERE \"Code\" = :c", {{":c", rs.ReceiverCode}})
        .toString();
  };
  rs.AvailityCustomerID = "CUST77";
  p.dialog().btnViewReports->click();
  EXPECT_TRUE(extra4().isEmpty()) << "only for the partner AVAILITY";
  rs.PartnerCode = "AVAILITY";
  p.dialog().btnViewReports->click();
  EXPECT_EQ(extra4(), "CUST77");
}

TEST(ClaimsDialogButtons, SearchButtonsPutTheChosenCodeInTheirField) {
  SampleProgram p;
  ASSERT_TRUE(p.ready) << logText().toStdString();
  const QString chart = p.practice().scalar("SELECT MIN(\"Chart Number\") FROM \"MWPAT\"").toString();
  const QString provider = p.practice().scalar("SELECT MIN(\"Code\") FROM \"MWPHY\"").toString();
  ASSERT_FALSE(chart.isEmpty());
  ASSERT_FALSE(provider.isEmpty());
  script({chart, provider, "Cancel"});
  p.dialog().btnChartTo->click();
  p.dialog().btnProviderFrm->click();
  p.dialog().edtChartFrm->setText("KEEP");
  p.dialog().btnChartFrm->click();
  EXPECT_EQ(p.dialog().edtChartTo->text(), chart);
  EXPECT_EQ(p.dialog().edtProviderFrm->text(), provider);
  EXPECT_EQ(p.dialog().edtChartFrm->text(), "KEEP") << "a cancelled search changes nothing";
}

TEST(ClaimsDialogButtons, OpenVerificationTellsHowAndShowsTheLastReport) {
  SampleProgram p;
  ASSERT_TRUE(p.ready) << logText().toStdString();
  script({"No"});
  p.dialog().SendClaims();  // a build, not sent
  clearLog();
  p.dialog().Button4->click();
  EXPECT_EQ(messageTexts(), QStringList({Tfrm837Claims::kOpenVerification}));
  EXPECT_EQ(logLines().filter("LOG PRINT").size(), 1) << logText().toStdString();
}

TEST(ClaimsDialogButtons, ScriptedShowingPressesTheNamedButtonsUntilClose) {
  SampleProgram p;
  ASSERT_TRUE(p.ready) << logText().toStdString();
  FakeTransfer transfer;
  transfer.install();
  // Each press ends with the download message, which takes its own answer.
  script({"Download", "OK", "Download", "OK"});
  p.dialog().ShowModal();
  EXPECT_EQ(transfer.calls, QStringList({"ftpNavicure receive", "ftpNavicure receive"}));
  EXPECT_EQ(logLines().filter("CHOICE Electronic Claims").size(), 3) << "two presses, then Close";
}
