// The 835 viewer's maintenance commands.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "shell/TfrmOutput.h"
#include "shell/Vorland.h"
#include "tests/remittance/ViewerTestSupport.h"
#include "tests/support/ProcessLock.h"

using namespace ViewerTestSupport;

namespace {

QStringList messages() { return TestDialogs::messages(); }

void clearLog() { QFile(qEnvironmentVariable("SABLECREST_DIALOG_LOG")).resize(0); }

QByteArray contents(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

// Two files: a.835 with checks 1 and 2, b.835 with check 3.
struct TwoFiles : Viewer {
  TwoFiles() {
    CheckText a1, a2, b1;
    a2.st02 = "0002";
    b1.trn = "EFT-B-77";
    addChecks("a.835", {a1, a2}, "000000001");
    addChecks("b.835", {b1}, "000000002");
  }
};

}  // namespace

TEST(Viewer835Commands, MarkingTheListArchivedMarksExactlyTheChecksListed) {
  TwoFiles v;
  ASSERT_TRUE(v.open());
  v.focus(3);
  v.view().FilterChecksFromSameFileAsSelectedEOB1Click();
  EXPECT_EQ(v.view().tblReportsFilter->caption(), "b.835");
  EXPECT_EQ(v.listed(), (QList<qint64>{3}));
  v.view().MarkThisListArchived1Click();
  EXPECT_EQ(messages(), QStringList{"MESSAGE [Yes|No] Are you sure you want to mark all listed EOBs as Archived? => Yes"});
  EXPECT_EQ(v.eob(1)["Archived"].toInt(), 0);
  EXPECT_EQ(v.eob(2)["Archived"].toInt(), 0);
  EXPECT_EQ(v.eob(3)["Archived"].toInt(), 1);

  v.view().HideArchivedEOBs1Click();
  EXPECT_EQ(v.view().tblReportsFilter->caption(), "False");
  EXPECT_EQ(v.listed(), (QList<qint64>{1, 2}));
  v.view().UnmarkThisListArchived1Click();
  EXPECT_EQ(v.eob(3)["Archived"].toInt(), 1);

  TestDialogs::script({"No"});
  v.view().tblReportsFilter->clear();
  v.view().MarkThisListArchived1Click();
  EXPECT_EQ(v.eob(1)["Archived"].toInt(), 0);
}

TEST(Viewer835Commands, MarkAllPrintedMarksEveryCheckAndRefreshStaysOnTheCheck) {
  TwoFiles v;
  ASSERT_TRUE(v.open());
  v.focus(2);
  v.view().MarkAllPrinted1Click();
  EXPECT_EQ(messages(), QStringList{"MESSAGE [Yes|No] Do you want to mark all EOBs printed? => Yes"});
  for (const QVariantMap& row : v.eobs()) EXPECT_EQ(row["Printed"].toInt(), 1);
  EXPECT_EQ(v.view().FocusedRow()->value("ID").toLongLong(), 2);
  EXPECT_EQ(v.view().FocusedRow()->value("Printed").toInt(), 1);
}

TEST(Viewer835Commands, ChangeTransactionNoteTypeTurnsEveryStatementNoteOfThePracticeInternal) {
  Viewer v;
  v.practice.add("MWTRN", {{"Chart Number", "NOERA000"}, {"Documentation Type", "S"}});
  v.practice.add("MWTRN", {{"Chart Number", "NOERA000"}, {"Documentation Type", "X"}});
  ASSERT_TRUE(v.open());
  v.view().ChangeTransactionNoteType1Click();
  EXPECT_EQ(messages(), (QStringList{"MESSAGE [Yes|No] Are you sure you want to change all Statement Note documentation "
                                     "type to Transaction Note(Internal Use) => Yes",
                                     "MESSAGE [OK] Update finished. => OK"}));
  std::unique_ptr<Database> practice = Database::openPractice(v.practice.dataPath());
  EXPECT_EQ(practice->rows("SELECT \"Documentation Type\" FROM \"MWTRN\" ORDER BY \"Entry Number\"").size(), 2);
  EXPECT_EQ(practice->scalar("SELECT COUNT(*) FROM \"MWTRN\" WHERE \"Documentation Type\" = 'S'").toInt(), 0);
  EXPECT_EQ(practice->scalar("SELECT COUNT(*) FROM \"MWTRN\" WHERE \"Documentation Type\" = 'T'").toInt(), 1);
  EXPECT_EQ(practice->scalar("SELECT COUNT(*) FROM \"MWTRN\" WHERE \"Documentation Type\" = 'X'").toInt(), 1);
}

TEST(Viewer835Commands, ExportCopiesTheFileOnceAndNamesAMissingExportFolder) {
  TwoFiles v;
  ASSERT_TRUE(v.open());
  v.focus(3);
  const QString exported = v.exportFolder + "b.835";
  writeFile(exported, "exported before");
  v.view().Export835file1Click();
  EXPECT_TRUE(messages().isEmpty());
  EXPECT_EQ(contents(exported), "exported before");

  QFile::remove(exported);
  v.view().Export835file1Click();
  EXPECT_EQ(contents(exported), contents(v.indexFolder() + "b.835"));

  const QString gone = TestEnv::makeDir("gone");
  QDir(gone).removeRecursively();
  ASSERT_TRUE(v.view().OpenViewer(v.indexFolder(), gone));
  v.focus(3);
  v.view().Export835file1Click();
  EXPECT_EQ(messages(), QStringList{"MESSAGE [OK] Directory does not exists, " + gone + " => OK"});
}

TEST(Viewer835Commands, CopyFileToReplacesAConfirmedTargetAndReportsAFailedCopy) {
  TwoFiles v;
  ASSERT_TRUE(v.open());
  v.focus(1);
  const QString target = Vorland::GetMyDocumentsFolder() + "copy of a.835";
  writeFile(target, "an older copy");
  TestDialogs::script({target});
  v.view().CopyFile2Click();
  EXPECT_TRUE(TestDialogs::dialogLog().contains("SAVEFILE Copy File to... => " + target)) << TestDialogs::dialogLog().toStdString();
  EXPECT_EQ(contents(target), contents(v.indexFolder() + "a.835"));
  EXPECT_TRUE(messages().isEmpty());

  TestDialogs::script({TestEnv::makeDir("nowhere") + "missing/x.835"});
  v.view().CopyFile2Click();
  EXPECT_EQ(messages(), QStringList{"MESSAGE [OK] An Error occured while copying the file. => OK"});
}

TEST(Viewer835Commands, Open835FileShowsTheFileInTheOutputWindow) {
  TwoFiles v;
  ASSERT_TRUE(v.open());
  v.focus(3);
  v.view().Open835FileinWordpad1Click();
  EXPECT_TRUE(win().frmOutput->Text().contains("TRN*1*EFT-B-77*1512345678~"));
}

TEST(Viewer835Commands, CopyFileAndDeleteAssociatedChecksRemovesTheFilesChecksAndThenTheFile) {
  TwoFiles v;
  ASSERT_TRUE(v.open());
  v.focus(2);
  const QString target = Vorland::GetMyDocumentsFolder() + "a.835";
  TestDialogs::script({"Yes", target, "Yes"});
  v.view().CopyFileandDeleteAssociatedChecks1Click();
  EXPECT_EQ(messages(),
            (QStringList{"MESSAGE [Yes|No] Have you deleted the working tables for each of the checks associated with "
                         "this file? => Yes",
                         "MESSAGE [Yes|No] Continue and Delete the Associated Checks? => Yes"}));
  EXPECT_TRUE(QFileInfo::exists(target));
  EXPECT_FALSE(QFileInfo::exists(v.indexFolder() + "a.835"));
  const QList<QVariantMap> left = v.eobs();
  ASSERT_EQ(left.size(), 1);
  EXPECT_EQ(left[0]["FileName"].toString(), "b.835");
  EXPECT_EQ(v.listed(), (QList<qint64>{3}));

  // Declined at the second question: nothing is deleted.
  clearLog();
  TestDialogs::script({"Yes", Vorland::GetMyDocumentsFolder() + "b.835", "No"});
  v.view().CopyFileandDeleteAssociatedChecks1Click();
  EXPECT_EQ(v.eobs().size(), 1);
  EXPECT_TRUE(QFileInfo::exists(v.indexFolder() + "b.835"));
}

TEST(Viewer835Commands, OpenWorkingDirectoryOpensAnExistingFolderOnly) {
  Viewer v;
  v.addChecks("one.835", {CheckText()});
  ASSERT_TRUE(v.open());
  v.view().OpenWorkingDirectory1Click();
  EXPECT_EQ(messages(), QStringList{"MESSAGE [OK] Directory does not exist. => OK"});
  QDir().mkpath(v.folder(1));
  v.view().OpenWorkingDirectory1Click();
  EXPECT_TRUE(TestDialogs::dialogLog().contains("OPEN " + v.folder(1))) << TestDialogs::dialogLog().toStdString();
}

TEST(Viewer835Commands, DeleteWorkingTablesRemovesAllOfTheTablesOrNone) {
  Viewer v;
  v.addChecks("one.835", {CheckText()});
  v.setEob(1, "MedisoftInsuranceCode", "AET00");
  ASSERT_TRUE(v.open());
  v.view().DeleteWorkingTables1Click();
  EXPECT_EQ(messages(), QStringList{"MESSAGE [OK] Working tables for this EOB do not exists. => OK"});

  v.view().autopost = nullptr;
  v.view().tbRecordClick();
  ASSERT_TRUE(QFileInfo::exists(v.folder(1)));
  const QString file = Database::folderDatabaseFile(v.folder(1));
  const int tables = v.working(1)->scalar("SELECT COUNT(*) FROM \"sqlite_master\" WHERE \"type\" = 'table'").toInt();
  ASSERT_GE(tables, 16);

  if (ProcessLock::shellInstalled()) {
    ProcessLock other(file, "UPDATE \"ERA2100\" SET \"Notes\" = 'another desktop';");
    ASSERT_TRUE(other.held());
    clearLog();
    TestDialogs::script({"Yes"});
    v.view().DeleteWorkingTables1Click();
    ASSERT_EQ(messages().size(), 2);
    EXPECT_TRUE(messages()[1].contains("in use by another user") || messages()[1].contains("locked"))
        << messages()[1].toStdString();
    other.release();
    EXPECT_EQ(v.working(1)->scalar("SELECT COUNT(*) FROM \"sqlite_master\" WHERE \"type\" = 'table'").toInt(), tables);
  }

  clearLog();
  TestDialogs::script({"No"});
  v.view().DeleteWorkingTables1Click();
  EXPECT_TRUE(QFileInfo::exists(file));

  clearLog();
  TestDialogs::script({"Yes"});
  v.view().DeleteWorkingTables1Click();
  EXPECT_EQ(messages().last(), "MESSAGE [OK] Directory sucessfully deleted => OK");
  EXPECT_FALSE(QFileInfo::exists(v.folder(1)));

  // A folder holding a file of the user's own is left with it, and opened.
  QDir().mkpath(v.folder(1));
  writeFile(v.folder(1) + "/notes.txt", "mine");
  clearLog();
  TestDialogs::script({"Yes"});
  v.view().DeleteWorkingTables1Click();
  EXPECT_EQ(messages().last(), "MESSAGE [OK] Unable to delete directory => OK");
  EXPECT_TRUE(TestDialogs::dialogLog().contains("OPEN " + v.folder(1)));
  EXPECT_TRUE(QFileInfo::exists(v.folder(1) + "/notes.txt"));
}

TEST(Viewer835Commands, FindStopsOnTheNextCheckWhoseFileHoldsTheText) {
  struct Case {
    const char* text;
    qint64 from;
    Dialogs::FindDirection direction;
    qint64 focused;
    QString message;  // empty: none
  };
  const QList<Case> cases = {
      {"no such text", 1, Dialogs::FindDirection::Down, 3, "No file found."},
      {"eft-b-77", 1, Dialogs::FindDirection::Down, 3, "Text is found in the current file."},  // only the last file
      {"CHK10001", 3, Dialogs::FindDirection::Up, 2, ""},
      {"CHK10001", 2, Dialogs::FindDirection::Up, 1, "Text is found in the current file."},
  };
  for (const Case& c : cases) {
    TwoFiles v;
    ASSERT_TRUE(v.open());
    v.focus(c.from);
    v.view().FindFileContaining(c.text, c.direction);
    EXPECT_EQ(v.view().FocusedRow()->value("ID").toLongLong(), c.focused) << c.text;
    EXPECT_EQ(messages(), c.message.isEmpty() ? QStringList() : QStringList{"MESSAGE [OK] " + c.message + " => OK"})
        << c.text;
  }
}

TEST(Viewer835Commands, TheFindDialogRunsOneSearchAndCloses) {
  TwoFiles v;
  ASSERT_TRUE(v.open());
  v.focus(1);
  TestDialogs::script({"Down|chk10001", "Down|never reached"});
  v.view().tbSearch835FileClick();
  EXPECT_EQ(v.view().FocusedRow()->value("ID").toLongLong(), 2);
  EXPECT_FALSE(TestDialogs::dialogLog().contains("never reached")) << TestDialogs::dialogLog().toStdString();
}
