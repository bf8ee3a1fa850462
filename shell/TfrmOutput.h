#pragma once
#include <QDialog>
#include <QStringList>
#include <stdexcept>

class QAction;
class QMenuBar;
class QStackedWidget;
class QTextEdit;
class WebView;

// A print that could not be made (no printer, the PDF could not be written).
class PrintError : public std::runtime_error {
 public:
  explicit PrintError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
  QString message() const { return message_; }

 private:
  QString message_;
};

// "Information": shows and prints long texts (claim-build errors, converted
// reports, summaries). Its text control is also the program's shared text
// buffer: other windows clear it, fill it line by line, print it, or load a
// text only to split it into lines. The same area hosts the web view of the
// remote-support page; whichever control is in front is the one visible.
class TfrmOutput : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmOutput(QWidget* parent = nullptr);

  QTextEdit* mmoOutput;    // no word wrap, vertical scroll bar
  WebView* WebBrowser1;
  QMenuBar* MainMenu1;
  QAction* Print1;         // "&Print": PrintReport("Sablecrest", true)
  QAction* Close1;         // "&Close"

  // The shared buffer.
  void Clear();
  void AddLine(const QString& line);
  void SetText(const QString& text);  // replaces the content
  QStringList Lines() const;
  QString Text() const;               // the lines joined with '\n'

  // Brings one of the two controls to the front.
  void ShowRichText();
  void ShowWebBrowser();
  bool isWebBrowserInFront() const;

  // Prints the text under the print-job title. With the dialog: true when the
  // user confirmed it (and the text was printed), false when cancelled. Without
  // it: prints with the copy count last chosen in the dialog and returns true.
  // A print that fails throws PrintError.
  bool PrintReport(const QString& title, bool withDialog);
  // PrintDialog1 alone, before a run of prints without it: true when the
  // user accepts; the copy count chosen holds for those prints.
  bool PrintDialog1Execute(const QString& caption);
  int copyCount() const { return copies_; }

  // Shows the window modally (maximised). Under a dialog script nothing can
  // answer a modal window, so it is only logged with its text.
  int ShowModal();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  bool runPrintDialog(const QString& title);
  void printText(const QString& title, int copies);

  QStackedWidget* pages_;
  int copies_ = 1;
  bool emptyFirstLine_ = false;
};
