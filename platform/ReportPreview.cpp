#include "platform/ReportPreview.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QStyle>
#include <QToolBar>

#include "platform/Dialogs.h"
#include "platform/Folders.h"

// With no printer given, Qt's preview makes its own on the default printer.
ReportPreview::ReportPreview(const ReportDocument& document, QWidget* parent, QPrinter* chosenPrinter)
    : QPrintPreviewDialog(chosenPrinter, parent), document_(document) {
  setObjectName(QStringLiteral("ReportPreview"));
  printer()->setFullPage(true);
  connect(this, &QPrintPreviewDialog::paintRequested, this, &ReportPreview::paintDocument);
  if (auto* bar = findChild<QToolBar*>()) {
    bar->addSeparator();
    QAction* open = bar->addAction(style()->standardIcon(QStyle::SP_DialogOpenButton), tr("Open"));
    open->setObjectName(QStringLiteral("actOpenReport"));
    open->setToolTip(tr("Open a saved report"));
    connect(open, &QAction::triggered, this, [this] { openReport(); });
    QAction* save = bar->addAction(style()->standardIcon(QStyle::SP_DialogSaveButton), tr("Save"));
    save->setObjectName(QStringLiteral("actSaveReport"));
    save->setToolTip(tr("Save this report"));
    connect(save, &QAction::triggered, this, [this] { saveReport(); });
  }
  showDocument(document_);
}

void ReportPreview::showDocument(const ReportDocument& document) {
  document_ = document;
  setWindowTitle(document_.title());
  printer()->setDocName(document_.title());
  printer()->setPageLayout(document_.paper());
  if (auto* view = findChild<QPrintPreviewWidget*>()) view->updatePreview();
}

void ReportPreview::paintDocument(QPrinter* target) {
  QString error;
  if (!document_.paint(*target, &error)) Dialogs::showMessage(error);
}

bool ReportPreview::saveReport() {
  const QString folder = lastFolder_.isEmpty() ? Folders::myDocuments() : lastFolder_;
  const std::optional<QString> path =
      Dialogs::saveFile(tr("Save Report"), QDir(folder).filePath(document_.title() + ".srp"), ReportDocument::fileFilter());
  if (!path || path->isEmpty()) return false;
  QString target = *path;
  if (QFileInfo(target).suffix().isEmpty()) target += QStringLiteral(".srp");
  QString error;
  if (!document_.save(target, &error)) {
    Dialogs::showMessage(error);
    return false;
  }
  lastFolder_ = QFileInfo(target).absolutePath();
  return true;
}

bool ReportPreview::openReport() {
  const QString folder = lastFolder_.isEmpty() ? Folders::myDocuments() : lastFolder_;
  const std::optional<QString> path = Dialogs::openFile(tr("Open Report"), folder, ReportDocument::fileFilter());
  if (!path || path->isEmpty()) return false;
  QString error;
  const std::optional<ReportDocument> loaded = ReportDocument::load(*path, &error);
  if (!loaded) {
    Dialogs::showMessage(error);
    return false;
  }
  if (loaded->pageCount() == 0) {
    Dialogs::showMessage(tr("%1 holds a report without pages.").arg(*path));
    return false;
  }
  lastFolder_ = QFileInfo(*path).absolutePath();
  showsOriginal_ = false;
  showDocument(*loaded);
  return true;
}

void ReportPreview::done(int result) {
  // Printing a report opened from a file is not printing the one asked for.
  QPrintPreviewDialog::done(result == QDialog::Accepted && !showsOriginal_ ? QDialog::Rejected : result);
}
