#include "remittance/Tfrm835Rpt.h"

#include <QCheckBox>

#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/ReportDocument.h"
#include "remittance/EobReports.h"
#include "remittance/Tfrm835Setup.h"
#include "shell/WindowRegistry.h"

namespace {

QString errorText(const std::exception& e) {
  if (const auto* db = dynamic_cast<const DbError*>(&e)) return db->message();
  return QString::fromStdString(e.what());
}

bool printerPrompt() {
  const Tfrm835Setup* options = win().frm835Setup;
  return options && options->cbPrinterPrompt->isChecked();
}

}  // namespace

Tfrm835Rpt::Tfrm835Rpt(QWidget* parent) : QDialog(parent) {
  setObjectName("frm835Rpt");
}

void Tfrm835Rpt::Show835(AutopostCheck& check, const ClaimFilter& filter) {
  printed_ = false;
  try {
    const EobReports::CheckRows rows = EobReports::read(check.connAutopostDir(), filter);
    const ReportDocument document = EobReports::eobDocument(rows);
    ReportPreviewOptions options;
    // The provider-level list alone goes straight to the preview.
    options.printerPrompt = !rows.claims.isEmpty() && printerPrompt();
    options.scriptMayPrint = true;
    options.parent = parentWidget();
    printed_ = document.preview(options);
  } catch (const std::exception& e) {
    Dialogs::showMessage(errorText(e));
  }
}

void Tfrm835Rpt::Show835Legend(AutopostCheck& check) {
  printed_ = false;
  try {
    ReportPreviewOptions options;
    options.parent = parentWidget();
    EobReports::legendDocument(EobReports::read(check.connAutopostDir())).preview(options);
  } catch (const std::exception& e) {
    Dialogs::showMessage(errorText(e));
  }
}

void Tfrm835Rpt::ShowPostingReport(AutopostCheck& check, const ClaimFilter& filter) {
  try {
    const EobReports::CheckRows rows = EobReports::read(check.connAutopostDir(), filter);
    if (rows.claims.isEmpty()) {
      Dialogs::showMessage(QStringLiteral("No data for report."));
      return;
    }
    ReportPreviewOptions options;
    options.parent = parentWidget();
    EobReports::postingDocument(rows).preview(options);
  } catch (const std::exception& e) {
    Dialogs::showMessage(errorText(e));
  }
}
