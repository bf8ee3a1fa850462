#include "shell/TfrmOutput.h"

#include <QAction>
#include <QFontDatabase>
#include <QMenuBar>
#include <QPageLayout>
#include <QPageSize>
#include <QStackedWidget>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>
#include <memory>

#include "platform/Dialogs.h"
#include "platform/ReportDocument.h"
#include "platform/WebView.h"

TfrmOutput::TfrmOutput(QWidget* parent) : QDialog(parent) {
  setObjectName("frmOutput");
  setWindowTitle("Information");

  MainMenu1 = new QMenuBar(this);
  MainMenu1->setObjectName("MainMenu1");
  Print1 = MainMenu1->addAction("&Print");
  Print1->setObjectName("Print1");
  Close1 = MainMenu1->addAction("&Close");
  Close1->setObjectName("Close1");

  mmoOutput = new QTextEdit(this);
  mmoOutput->setObjectName("mmoOutput");
  mmoOutput->setLineWrapMode(QTextEdit::NoWrap);
  mmoOutput->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  mmoOutput->setAcceptRichText(false);
  // Converted reports line their columns up with blanks.
  mmoOutput->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

  WebBrowser1 = new WebView(this);
  WebBrowser1->setObjectName("WebBrowser1");

  pages_ = new QStackedWidget(this);
  pages_->addWidget(mmoOutput);
  pages_->addWidget(WebBrowser1);
  pages_->setCurrentWidget(mmoOutput);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setMenuBar(MainMenu1);
  layout->addWidget(pages_);

  connect(Print1, &QAction::triggered, this, [this] {
    try {
      PrintReport("Sablecrest", true);
    } catch (const PrintError& e) {
      Dialogs::message(e.message(), {Dialogs::Button::Ok}, std::nullopt, Dialogs::Icon::Error);
    }
  });
  connect(Close1, &QAction::triggered, this, &QDialog::close);
  connect(mmoOutput, &QTextEdit::textChanged, this, [this] {
    if (mmoOutput->document()->isEmpty()) emptyFirstLine_ = false;
  });
}

void TfrmOutput::Clear() { mmoOutput->clear(); }

void TfrmOutput::AddLine(const QString& line) {
  // Inserted as plain text: a line that looks like markup stays as it is.
  QTextDocument* doc = mmoOutput->document();
  if (doc->isEmpty() && !emptyFirstLine_ && line.isEmpty()) {
    // An empty document and one empty line look alike; remember the line.
    emptyFirstLine_ = true;
    return;
  }
  QTextCursor cursor(doc);
  cursor.movePosition(QTextCursor::End);
  if (!doc->isEmpty() || emptyFirstLine_) cursor.insertBlock();
  cursor.insertText(line);
  emptyFirstLine_ = false;
}

void TfrmOutput::SetText(const QString& text) { mmoOutput->setPlainText(text); }

QString TfrmOutput::Text() const { return mmoOutput->toPlainText(); }

QStringList TfrmOutput::Lines() const {
  if (mmoOutput->document()->isEmpty()) return emptyFirstLine_ ? QStringList{QString()} : QStringList{};
  return mmoOutput->toPlainText().split(QLatin1Char('\n'));
}

void TfrmOutput::ShowRichText() { pages_->setCurrentWidget(mmoOutput); }

void TfrmOutput::ShowWebBrowser() { pages_->setCurrentWidget(WebBrowser1); }

bool TfrmOutput::isWebBrowserInFront() const { return pages_->currentWidget() == WebBrowser1; }

void TfrmOutput::showEvent(QShowEvent* event) {
  setWindowState(windowState() | Qt::WindowMaximized);
  QDialog::showEvent(event);
}

int TfrmOutput::ShowModal() {
  if (Dialogs::isScripted()) {
    Dialogs::log(QStringLiteral("SHOW %1").arg(windowTitle()));
    if (!isWebBrowserInFront())
      for (const QString& line : Lines()) Dialogs::log(QStringLiteral("  ") + line);
    return QDialog::Rejected;
  }
  return exec();
}

bool TfrmOutput::runPrintDialog(const QString& title) {
  // The copy count chosen stays for later prints without the dialog.
  int copies = copies_;
  if (!Dialogs::confirmPrint(title, &copies)) return false;
  copies_ = qMax(1, copies);
  return true;
}

bool TfrmOutput::PrintDialog1Execute(const QString& caption) { return runPrintDialog(caption); }

bool TfrmOutput::PrintReport(const QString& title, bool withDialog) {
  if (withDialog && !runPrintDialog(title)) return false;
  printText(title, copies_);
  return true;
}

namespace {

// The text laid out as pages of one font: letter paper, half-inch margins,
// six lines to the inch, lines kept as they are (the control does not wrap).
constexpr qreal kMargin = ReportDocument::kDotsPerInch / 2;
constexpr qreal kLineHeight = ReportDocument::kDotsPerInch / 6;

ReportDocument layOutText(const QString& title, const QStringList& lines, const QFont& screenFont, int copies) {
  const QPageLayout paper(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
  ReportDocument doc(title, paper);
  const QSizeF size = paper.fullRect(QPageLayout::Inch).size() * ReportDocument::kDotsPerInch;
  const int linesPerPage = qMax(1, int((size.height() - 2 * kMargin) / kLineHeight));
  const qreal width = size.width() - 2 * kMargin;

  QFont font(screenFont.family());
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  const qreal points = screenFont.pointSizeF() > 0 ? qMin<qreal>(screenFont.pointSizeF(), 10) : 10;
  font.setPixelSize(qMax(1, int(points * ReportDocument::kDotsPerInch / 72)));

  QList<ReportPage> onePrint;
  for (int first = 0; first < qMax<qsizetype>(1, lines.size()); first += linesPerPage) {
    ReportPage page;
    for (int i = first; i < qMin<qsizetype>(lines.size(), first + linesPerPage); ++i) {
      ReportOp op;
      op.kind = ReportOp::Text;
      op.rect = QRectF(kMargin, kMargin + (i - first) * kLineHeight, width, kLineHeight);
      op.text = lines[i];
      op.font = font;
      op.alignment = Qt::AlignLeft | Qt::AlignVCenter;
      page.ops.append(op);
    }
    onePrint.append(page);
  }
  for (int c = 0; c < qMax(1, copies); ++c) doc.pages().append(onePrint);
  return doc;
}

}  // namespace

void TfrmOutput::printText(const QString& title, int copies) {
  const ReportDocument doc = layOutText(title, Lines(), mmoOutput->font(), copies);
  QString error;
  const bool printed = ReportDocument::isHeadless() ? !doc.printHeadless(&error).isEmpty() : doc.print(false, &error);
  if (!printed) throw PrintError(error.isEmpty() ? QStringLiteral("\"%1\" could not be printed.").arg(title) : error);
}
