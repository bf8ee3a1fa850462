#include "claims/TfrmReports.h"

#include <QCheckBox>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

#include "claims/Tfrm837.h"
#include "claims/institutional/Tfrm837i.h"
#include "claims/professional/Tfrm837p.h"
#include "claims/VerificationReport.h"
#include "claims/WorkTables.h"
#include "platform/Database.h"
#include "shell/ReceiverSettings.h"
#include "shell/Vorland.h"
#include "shell/WindowRegistry.h"

TfrmReports::TfrmReports(QWidget* parent) : QDialog(parent) {
  setObjectName("frmReports");
  setWindowTitle("Reports");
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName("PageControl1");
  auto* page = new QWidget(PageControl1);
  page->setObjectName("EMCProfessional");
  PageControl1->addTab(page, "EMC Professional");
  QRLabel1 = new QLabel("File Name:  ", page);
  QRLabel1->setObjectName("QRLabel1");
  QRLabel11 = new QLabel(page);
  QRLabel11->setObjectName("QRLabel11");
  auto* pageLayout = new QVBoxLayout(page);
  pageLayout->addWidget(QRLabel11);
  pageLayout->addWidget(QRLabel1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(PageControl1);
}

TfrmReports::~TfrmReports() = default;

void TfrmReports::connectWorkTables(const QString& folder) {
  disconnectWorkTables();
  connVorlandRep = WorkTables::open(folder);
}

void TfrmReports::disconnectWorkTables() { connVorlandRep.reset(); }

void TfrmReports::TitleBand1BeforePrint() { QRLabel11->setText("EDI Version: " + Vorland::GetFileVersionString()); }

ReportDocument TfrmReports::renderVerification() {
  const VerificationData data = connVorlandRep ? VerificationData::read(*connVorlandRep) : VerificationData();
  TitleBand1BeforePrint();
  VerificationLabels labels;
  labels.fileName = QRLabel1->text();
  labels.version = QRLabel11->text();
  return makeVerificationReport(data, labels)->render();
}

bool TfrmReports::PreviewVerification(const QString& folder, bool printerPrompt) {
  struct Disconnect {
    TfrmReports* self;
    ~Disconnect() { self->disconnectWorkTables(); }
  } disconnect{this};
  connectWorkTables(folder);
  const ReportDocument document = renderVerification();
  // The rows are read: the tables need not stay open while the user looks.
  disconnectWorkTables();
  ReportPreviewOptions options;
  options.printerPrompt = printerPrompt;
  return document.preview(options);
}

// The builders' report entry points: both builds write the same work tables
// in the practice's product folder.
void Tfrm837p::PrintEMCProf() {
  TfrmReports* reports = win().frmReports;
  if (!reports) return;
  const bool printerPrompt = win().frm837 && win().frm837->cbPrinterPrompt->isChecked();
  reports->PreviewVerification(receiverSettings().DataDirectory + QStringLiteral("Sablecrest/"), printerPrompt);
}

void Tfrm837i::PrintEMCInst() {
  TfrmReports* reports = win().frmReports;
  if (!reports) return;
  reports->PreviewVerification(receiverSettings().PracticeProductDirectory, false);
}
