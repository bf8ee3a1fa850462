// The report inbox's per-file commands: add, delete, copy, open, the text
// editor commands, decrypt, the font, and the marks a user sets by hand.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QStandardPaths>
#include <QTableView>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <algorithm>

#include "inbox/TfrmPostTransmit.h"
#include "platform/FileFiling.h"
#include "platform/Folders.h"
#include "platform/Launcher.h"
#include "shell/ReceiverSettings.h"
#include "shell/TfrmOutput.h"
#include "shell/Vorland.h"
#include "shell/WindowRegistry.h"

namespace {

QString errorText(const std::exception& e) { return QString::fromStdString(e.what()); }

}  // namespace

QString TfrmPostTransmit::FocusedPath() const {
  const std::optional<ReportRow> row = FocusedRow();
  if (!row) return QString();
  const QString file = ReportFile(*row);
  return file.isEmpty() ? ReportFolder() + row->FileName : file;
}

// Tool bar.

void TfrmPostTransmit::tbAddReportsClick() {
  setWindowTitle(QStringLiteral("Adding files, please wait."));
  DisableButts(false);
  // Clearinghouses name their files in either letter case.
  const QString filters = QStringLiteral(
      "Response Reports (*.rsp *.RSP);;Transmit Reports (*.xmt *.XMT);;"
      "THIN Reports (*.rsp *.pcc *.sfc *.RSP *.PCC *.SFC);;All Files (*)");
  const std::optional<QStringList> files = Dialogs::openFiles(
      QStringLiteral("Add report(s)"), receiverSettings().WorkingDirectory, filters, QStringLiteral("All Files (*)"));
  if (files && !files->isEmpty()) {
    const bool printed = Dialogs::askYesNo(QStringLiteral("Would you like to mark the new files as if they have been printed?"));
    AddFiles(*files, printed, true);
  }
  setWindowTitle(QStringLiteral("Post Transmit."));
  DisableButts(true);
  RefreshGrid();
  FocusLastByFileName();
}

void TfrmPostTransmit::tbDeleteReportClick() {
  DisableButts(false);
  const std::optional<ReportRow> row = FocusedRow();
  QString next;  // the row to focus afterwards; empty: the last in file-name order
  if (row && Dialogs::askYesNo(QStringLiteral("Delete report(s)?"))) {
    if (Dialogs::askYesNo(QStringLiteral("Delete report from report directory?"))) {
      const QString file = ReportFile(*row);
      if (!file.isEmpty() && !QFile::remove(file))
        Dialogs::showMessage(QStringLiteral("The file %1 could not be deleted.").arg(QDir::toNativeSeparators(file)));
    }
    // The neighbour in file-name order: the one before, or after the first.
    QString before, after;
    for (int i = 0; i < DisplayedRowCount(); ++i) {
      const QString name = DisplayedRow(i).FileName;
      if (name < row->FileName && (before.isEmpty() || name > before)) before = name;
      if (name > row->FileName && (after.isEmpty() || name < after)) after = name;
    }
    next = before.isEmpty() ? after : before;
    try {
      connPostTransmit.qryDelreport(row->FileName.toUpper());
    } catch (const std::exception& e) {
      Dialogs::showMessage(errorText(e));
    }
  }
  RefreshGrid();
  if (next.isEmpty() || !FocusFileName(next)) FocusLastByFileName();
  DisableButts(true);
}

void TfrmPostTransmit::tbCopyFileToClick() {
  const std::optional<ReportRow> row = FocusedRow();
  if (!row) return;
  const std::optional<QString> target =
      Dialogs::saveFile(QStringLiteral("Copy File To"), Vorland::GetMyDocumentsFolder() + row->FileName);
  if (!target) return;
  try {
    FileFiling::CopyTo(FocusedPath(), *target);
  } catch (const std::exception&) {
    Dialogs::showMessage(QStringLiteral("An Error occured while copying the file."));
  }
}

void TfrmPostTransmit::tbCloseClick() {
  connPostTransmit.close();
  const QString settings = receiverSettings().InboxSettingsFile;
  if (!settings.isEmpty()) SaveINI(settings, kSettingsGroup);
  close();
}

// View.

void TfrmPostTransmit::Font1Click() {
  const std::optional<QFont> font = Dialogs::pickFont(reFile->font());
  if (!font) return;
  FontDialog1 = *font;
  reFile->setFont(*font);
  if (TfrmOutput* output = win().frmOutput) output->mmoOutput->setFont(*font);
}

void TfrmPostTransmit::OpenFilewithDefaultProgram1Click() {
  const std::optional<ReportRow> row = FocusedRow();
  if (!row) return;
  const QString file = ReportFile(*row);
  if (file.isEmpty()) {
    Dialogs::showMessage(QStringLiteral("File could not be found."));
    return;
  }
  if (!Launcher::open(file))
    Dialogs::showMessage(QStringLiteral("No program could open %1.").arg(QDir::toNativeSeparators(file)));
}

void TfrmPostTransmit::OpenFileWith1Click() {
  const std::optional<ReportRow> row = FocusedRow();
  if (!row) return;
  if (row->EXT != QLatin1String("PDF")) {
    Dialogs::showMessage(QStringLiteral("The file is not a PDF file."));
    return;
  }
  const QString file = ReportFile(*row);
  if (file.isEmpty()) {
    Dialogs::showMessage(QStringLiteral("File could not be found."));
    return;
  }
  const std::optional<QString> program = Dialogs::openFile(QStringLiteral("Open With"), QStringLiteral("/usr/bin"));
  if (!program || !Launcher::run(*program, {file})) return;
  try {
    connPostTransmit.updtProcessed(true, row->FileName);
    tblReports->setProcessed(tblReports->rowOf(row->FileName), true);
  } catch (const std::exception& e) {
    Dialogs::showMessage(errorText(e));
  }
}

void TfrmPostTransmit::OpenFirst10UnprintedPDFFiles1Click() {
  try {
    const QList<ReportRow> rows = connPostTransmit.qryUnprintedPDFs();
    for (qsizetype i = 0; i < std::min<qsizetype>(rows.size(), 10); ++i) {
      // Only a PDF the opener took counts as printed.
      const QString file = ReportFile(rows[i]);
      if (!file.isEmpty() && Launcher::open(file)) connPostTransmit.updtPrinted(true, rows[i].FileName);
    }
  } catch (const std::exception& e) {
    Dialogs::showMessage(errorText(e));
  }
  RefreshGrid();
}

void TfrmPostTransmit::ResetGrid1Click() { cxGrid1DBTableView1->horizontalHeader()->restoreState(defaultGridLayout_); }

// The text editor commands.

void TfrmPostTransmit::startTextEditor() {
  const QString editor = Vorland::TextEditor().trimmed();
  if (editor.isEmpty()) {
    Dialogs::showMessage(QStringLiteral(
        "No text editor is set. Name the program that opens copied text in the setting \"Text Editor\"."));
    return;
  }
  const QFileInfo named(editor);
  const QString program = named.isAbsolute() ? (named.isFile() && named.isExecutable() ? editor : QString())
                                             : QStandardPaths::findExecutable(editor);
  if (program.isEmpty()) {
    Dialogs::showMessage(
        QStringLiteral("The text editor \"%1\" named in the setting \"Text Editor\" was not found.").arg(editor));
    return;
  }
  const QString temp = Folders::withSlash(receiverSettings().WorkingDirectory) + QStringLiteral("temp/");
  QDir().mkpath(temp);
  if (!Launcher::run(program, {}, temp))
    Dialogs::showMessage(QStringLiteral("The text editor \"%1\" could not be started.").arg(program));
}

void TfrmPostTransmit::CopytoClipboardandOpenWordpad1Click() {
  reFile->selectAll();
  QApplication::clipboard()->setText(ViewerLines().join(u'\n'));
  startTextEditor();
}

void TfrmPostTransmit::CopyFiletoClipboardandOpenWordpad1Click() {
  const std::optional<ReportRow> row = FocusedRow();
  if (!row) return;
  const QString file = ReportFile(*row);
  if (file.isEmpty()) {
    Dialogs::showMessage(QStringLiteral("File could not be found."));
    return;
  }
  try {
    setViewerLines(FileFiling::SplitLines(FileFiling::ReadFileText(file)));
  } catch (const std::exception& e) {
    Dialogs::showMessage(errorText(e));
    return;
  }
  reFile->selectAll();
  QApplication::clipboard()->setText(ViewerLines().join(u'\n'));
  startTextEditor();
  doloadf();
}

void TfrmPostTransmit::CopySelectedTextandOpenWordpad1Click() {
  QApplication::clipboard()->setText(reFile->textCursor().selection().toPlainText());
  startTextEditor();
}

// The viewer's other commands.

void TfrmPostTransmit::Searchotherfilesforselectedtext1Click() {
  fileFindText_ = reFile->textCursor().selection().toPlainText();
  tbFindFileClick();
}

void TfrmPostTransmit::Decrypt1Click() {
  if (!ViewerLines().join(u'\n').contains(QLatin1String("BEGIN PGP MESSAGE"))) {
    Dialogs::showMessage(QStringLiteral("This file does not appear to be a PGP Encrypted File"));
    return;
  }
  const std::optional<ReportRow> row = FocusedRow();
  if (!row) return;
  // The next opening takes the file in again from the working folder.
  try {
    FileFiling::CopyInto(FocusedPath(), receiverSettings().WorkingDirectory, row->FileName);
  } catch (const std::exception& e) {
    Dialogs::showMessage(errorText(e));
    return;
  }
  Dialogs::showMessage(QStringLiteral("Reopen the Post Transmit Window to view the decrypted file."));
  close();
}

// The grid's commands.

void TfrmPostTransmit::OpeninSeparateWindow1Click() {
  reFile->setFont(FontDialog1);
  TfrmOutput* output = win().frmOutput;
  if (!output) return;
  output->mmoOutput->setFont(FontDialog1);
  output->SetText(ViewerLines().join(u'\n'));
  output->ShowModal();
}

void TfrmPostTransmit::ChangeProcessedStatus1Click() {
  const std::optional<ReportRow> row = FocusedRow();
  if (!row) return;
  try {
    connPostTransmit.updtProcessed(!row->Processed, row->FileName);
    tblReports->setProcessed(tblReports->rowOf(row->FileName), !row->Processed);
  } catch (const std::exception& e) {
    Dialogs::showMessage(errorText(e));
  }
}
