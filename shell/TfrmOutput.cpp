#include "shell/TfrmOutput.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QMenuBar>
#include <QPrinter>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>
#include <memory>

#include "platform/Dialogs.h"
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

bool TfrmOutput::runPrintDialog(const QString& title) { return Dialogs::confirmPrint(title); }

bool TfrmOutput::PrintReport(const QString& title, bool withDialog) {
  if (withDialog && !runPrintDialog(title)) return false;
  printText(title, copies_);
  return true;
}

namespace {
QString pdfName(const QString& folder, const QString& title) {
  QString base = title;
  base.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._ -]")), QStringLiteral("_"));
  base = base.trimmed();
  if (base.isEmpty() || base.startsWith(QLatin1Char('.'))) base.prepend(QStringLiteral("print"));
  QString name = folder + base + QStringLiteral(".pdf");
  for (int n = 2; QFileInfo::exists(name); ++n) name = folder + base + QStringLiteral("-%1.pdf").arg(n);
  return name;
}
}  // namespace

void TfrmOutput::printText(const QString& title, int copies) {
  std::unique_ptr<QTextDocument> doc(mmoOutput->document()->clone());
  doc->setDefaultFont(mmoOutput->font());

  const QString printDir = qEnvironmentVariable("SABLECREST_PRINT_DIR");
  if (!printDir.isEmpty()) {
    // Headless: the print is a PDF in the print folder, written beside its
    // final name so a failed print never looks like a finished one.
    const QString folder = QDir(printDir).absolutePath() + QLatin1Char('/');
    const QString target = pdfName(folder, title);
    const QString partial = target + QStringLiteral(".part");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(partial);
    printer.setDocName(title);
    printer.setCopyCount(copies);
    doc->print(&printer);
    if (!QFileInfo(partial).size() || !QFile::rename(partial, target)) {
      QFile::remove(partial);
      throw PrintError(QStringLiteral("The print \"%1\" could not be written to %2.").arg(title, target));
    }
    return;
  }

  QPrinter printer(QPrinter::HighResolution);
  if (!printer.isValid()) throw PrintError(QStringLiteral("No printer is available to print \"%1\".").arg(title));
  printer.setDocName(title);
  printer.setCopyCount(copies);
  doc->print(&printer);
  if (printer.printerState() == QPrinter::Error)
    throw PrintError(QStringLiteral("The printer could not print \"%1\".").arg(title));
}
