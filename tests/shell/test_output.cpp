#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QTextEdit>

#include "platform/Dialogs.h"
#include "shell/TfrmOutput.h"
#include "shell/TfrmProgress.h"
#include "tests/support/DialogScript.h"
#include "tests/support/TestFiles.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using TestDialogs::script;
using TestFiles::printedPdfs;

// The text of a PDF printed into the print folder.
QString pdfText(const QString& name) {
  return TestFiles::pdfText(QDir(qEnvironmentVariable("SABLECREST_PRINT_DIR")).filePath(name));
}

// Lines with runs of blanks made one: text extraction from a PDF does not
// keep the exact count of blanks between words.
QStringList simplified(const QStringList& lines) {
  QStringList out;
  for (const QString& line : lines) out << line.simplified();
  return out;
}

// The printed lines, without page breaks and the trailing empty lines of the last page.
QStringList printedLines(const QString& text) {
  QStringList out = simplified(QString(text).remove('\f').split('\n'));
  while (!out.isEmpty() && out.last().isEmpty()) out.removeLast();
  return out;
}

}  // namespace

TEST(Output, BufferKeepsLinesAsPlainText) {
  TfrmOutput out;
  EXPECT_EQ(out.windowTitle(), "Information");
  EXPECT_EQ(out.mmoOutput->lineWrapMode(), QTextEdit::NoWrap);
  EXPECT_TRUE(out.Lines().isEmpty());
  out.AddLine("");
  out.AddLine("<b>not bold</b>");
  out.AddLine("   indented");
  EXPECT_EQ(out.Lines(), (QStringList{"", "<b>not bold</b>", "   indented"}));
  out.Clear();
  EXPECT_TRUE(out.Lines().isEmpty());
  out.AddLine("first");
  EXPECT_EQ(out.Lines(), QStringList{"first"});
  out.SetText("a\nb");
  EXPECT_EQ(out.Lines(), (QStringList{"a", "b"}));
}

TEST(Output, PrintWritesAPdfWhoseTextIsTheLog) {
  TfrmOutput out;
  QStringList lines;
  for (int i = 1; i <= 130; ++i)  // more than two pages
    lines << QString("Claim %1  CHART%2  error: missing subscriber ID").arg(i, 4).arg(i, 3, 10, QChar('0'));
  lines << "" << "Total errors: 130";
  for (const QString& l : lines) out.AddLine(l);

  EXPECT_TRUE(out.PrintReport("Claim Errors", false));
  ASSERT_EQ(printedPdfs(), QStringList{"Claim Errors-1.pdf"});
  EXPECT_EQ(printedLines(pdfText("Claim Errors-1.pdf")), simplified(lines));
  EXPECT_EQ(pdfText("Claim Errors-1.pdf").count('\f'), 3);  // 132 lines on three pages
}

TEST(Output, CancelledPrintDialogPrintsNothing) {
  TfrmOutput out;
  out.AddLine("text");
  script({"Cancel", "OK"});
  EXPECT_FALSE(out.PrintReport("Sablecrest", true));
  EXPECT_TRUE(printedPdfs().isEmpty());
  EXPECT_TRUE(out.PrintReport("Sablecrest", true));
  EXPECT_EQ(printedPdfs(), QStringList{"Sablecrest-1.pdf"});
}

TEST(Output, PrintsWithoutTheDialogUseTheCopiesOfTheLastConfirmedDialog) {
  TfrmOutput out;
  out.AddLine("one page");
  EXPECT_EQ(out.copyCount(), 1);
  script({"OK 3", "Cancel 5"});
  ASSERT_TRUE(out.PrintReport("Report", true));
  EXPECT_FALSE(out.PrintReport("Report", true));  // a cancelled dialog keeps the count
  EXPECT_EQ(out.copyCount(), 3);
  ASSERT_TRUE(out.PrintReport("Report", false));
  ASSERT_TRUE(out.PrintReport("Report", false));
  ASSERT_EQ(printedPdfs(), (QStringList{"Report-1.pdf", "Report-2.pdf", "Report-3.pdf"}));
  for (const QString& pdf : printedPdfs()) {
    EXPECT_EQ(pdfText(pdf).count('\f'), 3) << pdf.toStdString();
    EXPECT_EQ(pdfText(pdf).count("one page"), 3) << pdf.toStdString();
  }
}

TEST(Output, PrintMenuPrintsUnderTheProgramTitle) {
  TfrmOutput out;
  out.AddLine("menu print");
  out.Print1->trigger();
  ASSERT_EQ(printedPdfs(), QStringList{"Sablecrest-1.pdf"});
  EXPECT_EQ(printedLines(pdfText("Sablecrest-1.pdf")), QStringList{"menu print"});
}

TEST(Output, WebViewAndTextShareTheArea) {
  TfrmOutput out;
  EXPECT_FALSE(out.isWebBrowserInFront());
  out.ShowWebBrowser();
  EXPECT_TRUE(out.isWebBrowserInFront());
  out.ShowRichText();
  EXPECT_FALSE(out.isWebBrowserInFront());
}

TEST(Progress, ShowsTwoGaugesAndATextLine) {
  TfrmProgress progress;
  progress.setWindowTitle("something else");
  progress.gTotal->setMaximum(4);
  progress.gTotal->setValue(1);
  progress.gCurrent->setMaximum(200);
  progress.gCurrent->setValue(150);
  progress.Label1->setText("Reading claims");
  progress.show();
  EXPECT_EQ(progress.windowTitle(), "Progress");
  EXPECT_FALSE(progress.isModal());
  EXPECT_EQ(progress.gTotal->text(), "25%");
  EXPECT_EQ(progress.gCurrent->text(), "75%");
  progress.close();
}

TEST(Progress, AGaugeMovedAtEveryItemShowsTheLastValueSoonAndAtTheEnd) {
  TfrmProgress progress;
  progress.gCurrent->setRange(0, 1000);
  for (int i = 1; i < 1000; ++i) progress.gCurrent->setValue(i);
  // The count is never behind, whatever the bar shows this moment.
  EXPECT_EQ(progress.gCurrent->value(), 999);
  QElapsedTimer waited;
  waited.start();
  while (static_cast<QProgressBar*>(progress.gCurrent)->value() != 999 && waited.elapsed() < 5000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_EQ(static_cast<QProgressBar*>(progress.gCurrent)->value(), 999);
  progress.gCurrent->setValue(1000);  // the end is shown at once
  EXPECT_EQ(progress.gCurrent->text(), "100%");
  // A new range starts afresh: its first value is shown at once.
  progress.gCurrent->setMaximum(200);
  progress.gCurrent->setValue(150);
  EXPECT_EQ(progress.gCurrent->text(), "75%");
}
