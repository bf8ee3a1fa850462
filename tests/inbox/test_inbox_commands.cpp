// The report inbox's per-file commands and its two finds.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QRegularExpression>
#include <QTextCursor>
#include <QTextDocumentFragment>

#include "platform/RegistryStore.h"
#include "shell/TfrmOutput.h"
#include "shell/Vorland.h"
#include "tests/inbox/InboxWindowSupport.h"

using namespace InboxWindowTest;
using TestDialogs::script;

namespace {

QString ok(const QString& text) { return "MESSAGE [OK] " + text + " => OK"; }

}  // namespace

TEST(InboxDelete, TheAnswersDecideWhatGoesAndTheFocusTakesTheNeighbourByFileName) {
  struct Case {
    QStringList answers;
    const char* deleted;
    bool rowGone;
    bool fileGone;
    const char* focusAfter;
  };
  // File-name order: 000000123.837 ACK0001.997 ACK0002.999 BATCH01.DPR ...
  const Case cases[] = {
      {{"No"}, "ACK0002.999", false, false, "STATEMENT.PDF"},  // the last in file-name order of the view
      {{"Yes", "No"}, "ACK0002.999", true, false, "ACK0001.997"},
      {{"Yes", "Yes"}, "ACK0002.999", true, true, "ACK0001.997"},
      {{"Yes", "Yes"}, "000000123.837", true, true, "ACK0001.997"},  // the first: the one after it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers.join(",").toStdString() + " " + c.deleted);
    QDir(TestEnv::tempRoot() + "/root/Sablecrest/AVAILITY_SUB01").removeRecursively();
    Inbox box;
    box.open();
    box.w().AllFiles1Click();
    ASSERT_TRUE(box.focus(c.deleted));
    script(c.answers);
    box.w().tbDeleteReportClick();
    EXPECT_EQ(findRow(box.rows(), c.deleted) == nullptr, c.rowGone);
    EXPECT_EQ(!QFileInfo::exists(reports() + c.deleted), c.fileGone);
    EXPECT_EQ(box.focused(), c.focusAfter);
    EXPECT_EQ(box.displayed().size(), c.rowGone ? 9 : 10);
  }
}

TEST(InboxFind, FilesAreExaminedRowByRowUpToTheEndOfTheList) {
  const RawAcknowledgements raw;
  Inbox box;
  box.open();
  box.w().AllFiles1Click();
  TfrmPostTransmit& w = box.w();

  // Found in a row in the middle: selected there, nothing said.
  ASSERT_TRUE(box.focus("000000123.837"));
  EXPECT_TRUE(w.FindFileContaining("NEEDLE", Dialogs::FindDirection::Down));
  EXPECT_EQ(box.focused(), "BATCH01.IBR");
  EXPECT_EQ(w.reFile->textCursor().selectedText(), "needle");
  // On from there the text is in no other file: the end of the list says so.
  EXPECT_FALSE(w.FindFileContaining("needle", Dialogs::FindDirection::Down));
  EXPECT_EQ(box.focused(), "OLDACK.ACK");
  // Upwards from the end, the first row is examined too.
  EXPECT_TRUE(w.FindFileContaining("claim file", Dialogs::FindDirection::Up));
  EXPECT_EQ(box.focused(), "000000123.837");
  EXPECT_EQ(messages(), QStringList({ok("No file found."), ok("Text is found in the current file.")}));

  // A list of one row examines that row.
  w.FilterEdited("OLDACK");
  ASSERT_EQ(box.displayed(), QStringList({"OLDACK.ACK"}));
  EXPECT_TRUE(w.FindFileContaining("acknowledgement", Dialogs::FindDirection::Up));
  EXPECT_FALSE(w.FindFileContaining("needle", Dialogs::FindDirection::Down));
  EXPECT_EQ(messages().mid(2), QStringList({ok("Text is found in the current file."), ok("No file found.")}));
}

TEST(InboxFind, TheDialogRunsEachRequestAndALongSearchAsksEvery200Files) {
  Inbox box("AVAILITY", false);
  for (int i = 0; i < 450; ++i) {
    const QString name = QString("R%1.RPT").arg(i, 3, 10, QChar('0'));
    ReportRow row;
    row.FileName = name;
    row.EXT = "RPT";
    row.Type = 10;
    row.Date = "2024-01-01";
    box.index().qryAddFile(row);
    writeFile(reports() + name, "report " + name.toLatin1() + "\n");
  }
  box.open();
  ASSERT_EQ(box.displayed().size(), 450);
  ASSERT_TRUE(box.focus("R000.RPT"));

  // The first request goes on at the 200th file and stops quietly at the 400th.
  script({"Down|no such text", "Yes", "No", "Cancel"});
  box.w().tbFindFileClick();
  EXPECT_EQ(box.focused(), "R400.RPT");
  const QStringList lines = logLines();
  ASSERT_EQ(lines.size(), 4) << lines.join('\n').toStdString();
  EXPECT_EQ(lines[0], "FIND Find file containing text [Up|Down]  => Down|no such text");
  EXPECT_EQ(lines[1], "MESSAGE [Yes|No] Do you wish to continue searching? => Yes");
  EXPECT_EQ(lines[2], "MESSAGE [Yes|No] Do you wish to continue searching? => No");
  EXPECT_EQ(lines[3], "FIND Find file containing text [Up|Down] no such text => Cancel");

  // "Search other files for selected text." starts the dialog with the
  // viewer's selection; the direction stays as last chosen.
  QTextCursor all(box.w().reFile->document());
  all.select(QTextCursor::Document);
  box.w().reFile->setTextCursor(all);
  script({"report r404", "Cancel"});
  box.w().Searchotherfilesforselectedtext1Click();
  EXPECT_EQ(box.focused(), "R404.RPT");
  EXPECT_TRUE(logLines().contains("FIND Find file containing text [Up|Down] report R400.RPT => Down|report r404"));
}

TEST(InboxFind, TheViewerSearchGoesDownFromTheSelection) {
  const RawAcknowledgements raw;
  Inbox box;
  box.open();
  box.w().AllFiles1Click();
  ASSERT_TRUE(box.focus("ACK0001.997"));
  TfrmPostTransmit& w = box.w();
  script({"Up|ak1", "*", "ZZZ", "OK", "Cancel"});
  w.tbSearchReportClick();
  // The direction cannot be chosen; the second "*" is found after the first.
  const QTextCursor c = w.reFile->textCursor();
  EXPECT_EQ(c.selectedText(), "*");
  EXPECT_EQ(c.selectionStart(), QString("ISA*00*997 ACK~\nAK1").size());
  EXPECT_EQ(messages(), QStringList({ok("Text was not found.")}));
  EXPECT_TRUE(logLines().contains("FIND Search report for text [Down]  => Down|ak1"));
}

TEST(InboxAdd, ChosenFilesAreTakenInAndMarkedAsAnswered) {
  Inbox box;
  box.open();
  const QString elsewhere = TestEnv::makeDir("downloads");
  writeFile(elsewhere + "first.rsp", "RESPONSE ONE\r\n");
  writeFile(elsewhere + "second.rsp", "RESPONSE TWO\r\n");
  script({elsewhere + "first.rsp|" + elsewhere + "second.rsp", "Yes"});
  box.w().tbAddReportsClick();

  for (const char* name : {"FIRST.RSP", "SECOND.RSP"}) {
    SCOPED_TRACE(name);
    const ReportRow* row = findRow(box.rows(), name);
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->Printed);
    EXPECT_TRUE(QFileInfo::exists(reports() + name));
  }
  EXPECT_TRUE(entries(elsewhere).isEmpty());
  EXPECT_EQ(box.focused(), "STATEMENT.PDF");  // the last row by file name
  EXPECT_TRUE(logLines().contains(
      "MESSAGE [Yes|No] Would you like to mark the new files as if they have been printed? => Yes"));
  EXPECT_TRUE(logLines().contains("OPENFILES Add report(s) => " + elsewhere + "first.rsp|" + elsewhere +
                                  "second.rsp"));

  // Cancelled: nothing asked, nothing added.
  script({"Cancel"});
  box.w().tbAddReportsClick();
  EXPECT_EQ(box.rows().size(), 12);
}

TEST(InboxOpen, OpenWithIsForPdfsAndTheFirstTenUnprintedPdfsAreMarkedWhenOpened) {
  const RawAcknowledgements raw;
  Inbox box;
  // Twelve unprinted PDFs: the fixture's and eleven more.
  for (int i = 1; i <= 11; ++i) {
    ReportRow row = rowOf({"", "PDF", 10, "2024-02-01", nullptr});
    row.FileName = QString("STMT%1.PDF").arg(i, 2, 10, QChar('0'));
    box.index().qryAddFile(row);
    writeFile(reports() + row.FileName, "%PDF-1.4\n");
  }
  box.open();
  box.w().AllFiles1Click();

  ASSERT_TRUE(box.focus("ACK0001.997"));
  box.w().OpenFileWith1Click();
  EXPECT_EQ(messages(), QStringList({ok("The file is not a PDF file.")}));

  ASSERT_TRUE(box.focus("STATEMENT.PDF"));
  script({"Cancel", "/usr/bin/xdg-open"});
  box.w().OpenFileWith1Click();
  EXPECT_FALSE(findRow(box.rows(), "STATEMENT.PDF")->Processed);
  box.w().OpenFileWith1Click();
  EXPECT_TRUE(logLines().contains("RUN /usr/bin/xdg-open " + reports() + "STATEMENT.PDF"));
  EXPECT_TRUE(findRow(box.rows(), "STATEMENT.PDF")->Processed);

  auto unprinted = [&] {
    QStringList names;
    for (const ReportRow& r : box.rows())
      if (r.EXT == "PDF" && !r.Printed) names << r.FileName;
    return names;
  };
  auto opened = [&] { return logLines().filter(QRegularExpression("^OPEN ")).size(); };
  box.w().OpenFirst10UnprintedPDFFiles1Click();
  EXPECT_EQ(opened(), 10);
  const QStringList left = unprinted();
  ASSERT_EQ(left.size(), 2);

  // Only a PDF the opener took is marked: a row whose file is gone stays.
  QFile::remove(reports() + left[0]);
  box.w().OpenFirst10UnprintedPDFFiles1Click();
  EXPECT_EQ(opened(), 11);
  EXPECT_EQ(unprinted(), QStringList({left[0]}));
}

TEST(InboxCopy, CopyFileToReplacesWholeOrNotAtAll) {
  Inbox box;
  box.open();
  box.w().AllFiles1Click();
  ASSERT_TRUE(box.focus("BATCH01.IBR"));
  const QString target = TestEnv::makeDir("copies");
  writeFile(target + "batch01.ibr", "the user's other file\n");

  script({target + "BATCH01.IBR"});
  box.w().tbCopyFileToClick();
  EXPECT_EQ(readFile(target + "BATCH01.IBR"), readFile(reports() + "BATCH01.IBR"));
  EXPECT_EQ(readFile(target + "batch01.ibr"), "the user's other file\n");  // not the system's folder: left alone
  EXPECT_TRUE(logLines().contains("SAVEFILE Copy File To => " + target + "BATCH01.IBR"));

  // A copy that fails (the row's file is gone) leaves the target as it was
  // and no part of the copy beside it.
  QFile::remove(reports() + "BATCH01.IBR");
  writeFile(target + "KEEP.IBR", "kept\n");
  script({target + "KEEP.IBR"});
  box.w().tbCopyFileToClick();
  EXPECT_EQ(messages(), QStringList({ok("An Error occured while copying the file.")}));
  EXPECT_EQ(readFile(target + "KEEP.IBR"), "kept\n");
  EXPECT_EQ(entries(target), QStringList({"BATCH01.IBR", "KEEP.IBR", "batch01.ibr"}));

  // The suggestion starts in the documents folder under the row's name.
  ASSERT_TRUE(box.focus("BATCH01.DPR"));
  QDir().mkpath(Vorland::GetMyDocumentsFolder());
  script({""});
  box.w().tbCopyFileToClick();
  EXPECT_EQ(readFile(Vorland::GetMyDocumentsFolder() + "BATCH01.DPR"), "DPR HEADER|AVAIL01\n");
}

TEST(InboxCopy, TheTextEditorCommandsCopyAndStartTheNamedEditorInTemp) {
  Inbox box;
  box.open();
  box.w().AllFiles1Click();
  ASSERT_TRUE(box.focus("BATCH01.IBR"));

  box.w().CopytoClipboardandOpenWordpad1Click();
  EXPECT_EQ(QApplication::clipboard()->text(), kBatchIbrShown);
  ASSERT_EQ(messages().size(), 1);
  EXPECT_TRUE(messages()[0].contains("\"Text Editor\"")) << messages()[0].toStdString();

  RegistryStore::writeString(Vorland::kProductKey, "Text Editor", "no-such-editor-here");
  box.w().CopySelectedTextandOpenWordpad1Click();
  ASSERT_EQ(messages().size(), 2);
  EXPECT_TRUE(messages()[1].contains("\"no-such-editor-here\"")) << messages()[1].toStdString();

  RegistryStore::writeString(Vorland::kProductKey, "Text Editor", "sh");
  QTextCursor some(box.w().reFile->document());
  some.setPosition(0);
  some.setPosition(10, QTextCursor::KeepAnchor);
  box.w().reFile->setTextCursor(some);
  box.w().CopySelectedTextandOpenWordpad1Click();
  EXPECT_EQ(QApplication::clipboard()->text(), kBatchIbrShown.left(10));
  const QString run = logLines().filter("RUN ").value(0);
  EXPECT_TRUE(run.endsWith(" IN " + work() + "temp/")) << run.toStdString();
  EXPECT_TRUE(QFileInfo(work() + "temp").isDir());

  // The raw file goes to the clipboard; the viewer shows the report again.
  ReportConverters::SlotOverride ibr("ConvertIBR", [](const QStringList&, const ReportSource&) {
    return ConvertedReport{{"READABLE"}, ReportColour::Unchanged};
  });
  box.w().CopyFiletoClipboardandOpenWordpad1Click();
  EXPECT_EQ(QApplication::clipboard()->text(), QString(kBatchIbr).trimmed());
  EXPECT_EQ(box.viewer(), "READABLE");
  EXPECT_EQ(messages().size(), 2);
}

TEST(InboxDecrypt, AnEncryptedReportGoesBackToTheWorkingFolder) {
  Inbox box;
  addRows(box.index(), reports(),
          {{"SECRET.TXT", "TXT", 10, "2024-02-01", "-----BEGIN PGP MESSAGE-----\nhQEMA\n-----END PGP MESSAGE-----\n"}});
  box.open();
  box.w().AllFiles1Click();
  ASSERT_TRUE(box.focus("BATCH01.IBR"));
  box.w().Decrypt1Click();
  EXPECT_EQ(messages(), QStringList({ok("This file does not appear to be a PGP Encrypted File")}));
  EXPECT_FALSE(QFileInfo::exists(work() + "BATCH01.IBR"));

  ASSERT_TRUE(box.focus("SECRET.TXT"));
  box.w().Decrypt1Click();
  EXPECT_EQ(messages().last(), ok("Reopen the Post Transmit Window to view the decrypted file."));
  EXPECT_EQ(readFile(work() + "SECRET.TXT"), readFile(reports() + "SECRET.TXT"));
  EXPECT_FALSE(box.w().isTableOpen());  // the window closed
}

TEST(InboxMarks, PrintedTickAndProcessedStatusChangeTheRow) {
  Inbox box;
  box.open();
  box.w().AllFiles1Click();
  ASSERT_TRUE(box.focus("ACK0001.997"));
  const int source = box.w().tblReports->rowOf("ACK0001.997");
  ASSERT_GE(source, 0);
  const QModelIndex printed = box.w().tblReports->index(source, ReportsModel::ColPrinted);
  EXPECT_TRUE(box.w().tblReports->flags(printed) & Qt::ItemIsUserCheckable);
  EXPECT_FALSE(box.w().tblReports->flags(box.w().tblReports->index(source, ReportsModel::ColProcessed)) &
               Qt::ItemIsUserCheckable);
  box.w().tblReports->setData(printed, Qt::Checked, Qt::CheckStateRole);
  EXPECT_TRUE(findRow(box.rows(), "ACK0001.997")->Printed);
  EXPECT_EQ(box.w().tblReports->data(printed, Qt::CheckStateRole).toInt(), int(Qt::Checked));

  box.w().ChangeProcessedStatus1Click();
  EXPECT_TRUE(findRow(box.rows(), "ACK0001.997")->Processed);
  box.w().ChangeProcessedStatus1Click();
  EXPECT_FALSE(findRow(box.rows(), "ACK0001.997")->Processed);
}

TEST(InboxOutput, OpenInSeparateWindowShowsTheViewerTextInTheFontDialogsFont) {
  const RawAcknowledgements raw;
  Inbox box;
  box.open();
  box.w().AllFiles1Click();
  ASSERT_TRUE(box.focus("ACK0001.997"));
  box.w().FontDialog1 = QFont("Arial", 13);
  box.w().OpeninSeparateWindow1Click();
  EXPECT_EQ(win().frmOutput->Text(), "ISA*00*997 ACK~\nAK1*HC*123~");
  EXPECT_EQ(win().frmOutput->mmoOutput->font().family(), "Arial");
  EXPECT_EQ(box.w().reFile->font().pointSize(), 13);
}
