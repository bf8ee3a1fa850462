// Printing the inbox's reports through the Information window: the focused
// report with the print dialog, or every unprinted report after one dialog.
#include "inbox/ReportPrinting.h"

#include <QCoreApplication>
#include <QDir>
#include <QProgressBar>
#include <QSpinBox>
#include <QCheckBox>
#include <QTextEdit>
#include <optional>

#include "inbox/RejectionWriteBack.h"
#include "inbox/TfrmPostTransmit.h"
#include "platform/FileFiling.h"
#include "shell/ReceiverSettings.h"
#include "shell/TfrmOutput.h"
#include "shell/TfrmProgress.h"
#include "shell/TfrmSetup.h"
#include "shell/WindowRegistry.h"

namespace ReportPrinting {

namespace {

bool oneOf(const QString& value, std::initializer_list<const char*> values) {
  for (const char* v : values)
    if (value == QLatin1String(v)) return true;
  return false;
}

}  // namespace

bool PrintsAsShown(const QString& ext, const QString& partnerCode) {
  return oneOf(ext, {"997", "999", "277CA", "27S"}) ||
         (oneOf(ext, {"DPR", "EBR", "IBR"}) && partnerCode == QLatin1String("AVAILITY")) ||
         (ext == QLatin1String("RSP") && partnerCode == QLatin1String("PRACTICEINSIGHT"));
}

bool PrintsConvertedInRun(const QString& ext, const QString& partnerCode) {
  return oneOf(ext, {"997", "999"}) || (oneOf(ext, {"EBR", "DPR", "IBR"}) && partnerCode == QLatin1String("AVAILITY"));
}

QStringList AdjustEpsPages(const QStringList& lines, int linesPerPage, bool testMode) {
  const int full = linesPerPage + 1;
  QStringList out;
  int onPage = full;  // lines before the first page start are never filled
  for (const QString& line : lines) {
    if (line.startsWith(u'1')) {
      for (; onPage < full; ++onPage) out << (testMode ? QStringLiteral("*%1").arg(onPage) : QString());
      out << line;
      onPage = 1;
    } else {
      out << line;
      ++onPage;
    }
  }
  return out;
}

}  // namespace ReportPrinting

namespace {

TfrmOutput& outputWindow() {
  if (!win().frmOutput) throw PrintError(QStringLiteral("The Information window is not available."));
  return *win().frmOutput;
}

// The clearinghouses whose reports are processed for rejections: for the
// others, printing a report counts as processing it.
bool partnerProcessesReports(const QString& partnerCode) {
  return !partnerCode.isEmpty() && QStringLiteral("AVAILITY;CAREVU").contains(partnerCode);
}

QString missingFile(const ReportRow& row) {
  return QStringLiteral("The file %1 could not be found.").arg(row.FileName);
}

}  // namespace

void TfrmPostTransmit::markPrinted(const ReportRow& row) {
  connPostTransmit.updtPrinted(true, row.FileName);
  tblReports->setPrinted(tblReports->rowOf(row.FileName), true);
}

void TfrmPostTransmit::AdjEPSReport() {
  const TfrmSetup* setup = win().frmSetup;
  const int linesPerPage = setup ? setup->seLinesPerPage->value() : 91;
  const bool testMode = setup && setup->cbLinesPerPageTest->isChecked();
  outputWindow().SetText(ReportPrinting::AdjustEpsPages(ViewerLines(), linesPerPage, testMode).join(u'\n'));
}

QStringList TfrmPostTransmit::selectedReportLines(const ReportRow& row) {
  const QString partner = receiverSettings().PartnerCode;
  // The viewer says "File could not be found." for a missing file; that is
  // never printed as the report.
  const QString file = ReportFile(row);
  if (file.isEmpty()) throw FileFiling::FileFilingError(missingFile(row));
  if (ReportPrinting::PrintsAsShown(row.EXT, partner)) return ViewerLines();
  const TfrmSetup* setup = win().frmSetup;
  if (row.EXT == QLatin1String("EPS") && partner == QLatin1String("AVAILITY") && setup &&
      setup->cbAdjPageLengthEPS->isChecked()) {
    AdjEPSReport();
    return outputWindow().Lines();
  }
  return FileFiling::SplitLines(FileFiling::ReadFileText(file));
}

void TfrmPostTransmit::tbPrintClick() {
  DisableButts(false);
  try {
    TfrmOutput& output = outputWindow();
    output.mmoOutput->setFont(reFile->font());
    const std::optional<ReportRow> row = tableOpen_ ? FocusedRow() : std::nullopt;
    if (row && row->EXT == QLatin1String("XML")) {
      Dialogs::showMessage(QStringLiteral("To print this response, Right Click on the report image below and select Print."));
      markPrinted(*row);
    } else if (row) {
      output.Clear();
      QStringList lines = selectedReportLines(*row);
      lines.prepend(QStringLiteral("File: ") + row->FileName);
      output.SetText(lines.join(u'\n'));
      if (output.PrintReport(row->FileName, true)) markPrinted(*row);
      // Processed whether it was printed or not, as the user asked for both.
      if (cbAutoPrint->isChecked()) ToolButton1Click();
    }
  } catch (const std::exception& e) {
    Dialogs::showMessage(QString::fromUtf8(e.what()));
  }
  RefreshGrid();
  DisableButts(true);
}

QStringList TfrmPostTransmit::unprintedReportLines(const ReportRow& row) {
  const QString file = ReportFile(row);
  if (file.isEmpty()) throw FileFiling::FileFilingError(missingFile(row));
  const QStringList lines = FileFiling::SplitLines(FileFiling::ReadFileText(file));
  const QString partner = receiverSettings().PartnerCode;
  if (!ReportPrinting::PrintsConvertedInRun(row.EXT, partner)) return lines;
  return ReportConverters::ConvertReport(lines, ReportSource{row.FileName, row.EXT, file, partner}).lines;
}

void TfrmPostTransmit::tbPrintallClick() { PrintAllUnprinteda(); }

void TfrmPostTransmit::PrintAllUnprinteda() {
  DisableButts(false);
  TfrmProgress* progress = win().frmProgress;
  bool printing = false;
  try {
    TfrmOutput& output = outputWindow();
    output.mmoOutput->setFont(reFile->font());
    // The Processed marks below are those the reports had when selected.
    const QList<ReportRow> unprinted = connPostTransmit.qryUnprinted();
    const QString partner = receiverSettings().PartnerCode;
    if (unprinted.isEmpty()) {
      Dialogs::showMessage(QStringLiteral("There are no unprinted reports."));
    } else if (output.PrintDialog1Execute(QStringLiteral("Print All Unprinted Reports"))) {
      printing = true;
      if (progress) {
        progress->gTotal->setRange(0, int(unprinted.size()));
        progress->gTotal->setValue(0);
        progress->show();
      }
      for (const ReportRow& row : unprinted) {
        output.Clear();
        QStringList lines = unprintedReportLines(row);
        lines.prepend(QStringLiteral("File: ") + row.FileName);
        output.SetText(lines.join(u'\n'));
        if (output.PrintReport(row.FileName, false)) connPostTransmit.updtPrinted(true, row.FileName);
        if (!row.Processed && !partnerProcessesReports(partner)) connPostTransmit.updtProcessed(true, row.FileName);
        if (cbAutoPrint->isChecked() && !row.Processed && row.EXT == QLatin1String("RSP")) {
          if (ProcessRejects(row.FileName)) writeBack().CheckRejects();
          connPostTransmit.updtProcessed(true, row.FileName);
        }
        if (progress) progress->gTotal->setValue(progress->gTotal->value() + 1);
        QCoreApplication::processEvents();
      }
    }
  } catch (const std::exception& e) {
    if (progress) progress->close();
    Dialogs::showMessage(QString::fromUtf8(e.what()));
  }
  if (progress) progress->close();
  // Reports printed before an error stay marked, and the grid shows them so.
  if (printing) RefreshGrid();
  DisableButts(true);
  Dialogs::showMessage(QStringLiteral("Complete."));
}
