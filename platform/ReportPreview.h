#pragma once
#include <QPrintPreviewDialog>

#include "platform/ReportDocument.h"

// The report preview: pages, zoom and print as Qt's preview offers them, plus
// "Save" (the pages as a saved report file) and "Open" (a saved report in place
// of the one shown), which is how a user keeps a verification report and
// reopens it later. Accepted (exec() returns QDialog::Accepted) only when the
// report it was opened for was printed from it.
class ReportPreview : public QPrintPreviewDialog {
  Q_OBJECT
 public:
  // printer: the one the user already chose (a printer prompt before the
  // preview), or none for the default printer. It must outlive the preview.
  explicit ReportPreview(const ReportDocument& document, QWidget* parent = nullptr, QPrinter* chosenPrinter = nullptr);

  const ReportDocument& document() const { return document_; }
  // False once a saved report replaced the one the preview was opened for.
  bool showsOriginal() const { return showsOriginal_; }

  // The tool bar's commands, usable without showing the window. Each asks for
  // the file through Dialogs and reports a failure there; false when cancelled
  // or failed.
  bool saveReport();
  bool openReport();

  void done(int result) override;

 private:
  void paintDocument(QPrinter* printer);
  void showDocument(const ReportDocument& document);

  ReportDocument document_;
  bool showsOriginal_ = true;
  QString lastFolder_;
};
