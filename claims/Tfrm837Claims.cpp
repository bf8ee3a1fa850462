#include "claims/Tfrm837Claims.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QTabWidget>
#include <QVBoxLayout>

#include <exception>

#include "claims/Tfrm837.h"
#include "claims/institutional/Tfrm837i.h"
#include "claims/professional/Tfrm837p.h"
#include "claims/TfrmICDVerChoice.h"
#include "claims/TfrmReports.h"
#include "inbox/TfrmPostTransmit.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/FtpClient.h"
#include "platform/RegistryStore.h"
#include "shell/PracticeSearch.h"
#include "shell/ReceiverSettings.h"
#include "shell/TagSettings.h"
#include "shell/TfrmOutput.h"
#include "shell/TfrmPracticeManagement.h"
#include "shell/TfrmSetup.h"
#include "shell/Vorland.h"
#include "shell/WindowRegistry.h"
#include "transfer/TfrmFTPSetup.h"
#include "transfer/TfrmFtp.h"

namespace {

const QDate kFirstDate(1980, 1, 1);
const QDate kLastDate(2050, 12, 31);
const QString kDateFormat = QStringLiteral("MM/dd/yyyy");

QLineEdit* upperEdit(const char* name, int maxLength, QWidget* parent) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  if (maxLength > 0) e->setMaxLength(maxLength);
  QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString& text) {
    const QString upper = text.toUpper();
    if (upper == text) return;
    const int pos = e->cursorPosition();
    e->setText(upper);
    e->setCursorPosition(pos);
  });
  return e;
}

QLineEdit* plainEdit(const char* name, int maxLength, QWidget* parent) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  if (maxLength > 0) e->setMaxLength(maxLength);
  return e;
}

QDateEdit* dateEdit(const char* name, QWidget* parent) {
  auto* d = new QDateEdit(parent);
  d->setObjectName(name);
  d->setDisplayFormat(kDateFormat);
  d->setCalendarPopup(true);
  d->setMinimumDate(QDate(1900, 1, 1));
  return d;
}

QPushButton* button(const char* name, const QString& caption, QWidget* parent) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name);
  b->setAutoDefault(false);
  return b;
}

QCheckBox* checkBox(const char* name, const QString& caption, QWidget* parent) {
  auto* c = new QCheckBox(caption, parent);
  c->setObjectName(name);
  return c;
}

RadioGroup* radioGroup(const char* name, const QString& title, const QStringList& items, int index, QWidget* parent) {
  auto* g = new RadioGroup(title, items, parent);
  g->setObjectName(name);
  g->setItemIndex(index);
  return g;
}

QGroupBox* rangeGroup(const QString& title, QWidget* from, QWidget* fromButton, QWidget* to, QWidget* toButton,
                      QWidget* parent) {
  auto* box = new QGroupBox(title, parent);
  auto* grid = new QGridLayout(box);
  grid->addWidget(new QLabel("From", box), 0, 0);
  grid->addWidget(from, 0, 1);
  if (fromButton) grid->addWidget(fromButton, 0, 2);
  grid->addWidget(new QLabel("To", box), 1, 0);
  grid->addWidget(to, 1, 1);
  if (toButton) grid->addWidget(toButton, 1, 2);
  return box;
}

QString exceptionText(const std::exception& e) { return QString::fromUtf8(e.what()); }

// The inbox files a report under its upper-cased name, so the copy there is
// found without regard to letter case.
QString findInFolder(const QString& folder, const QString& name) {
  if (folder.isEmpty()) return {};
  const QString exact = Vorland::NormalizeFolder(folder) + name;
  if (QFileInfo(exact).isFile()) return exact;
  const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden);
  for (const QString& entry : entries)
    if (entry.compare(name, Qt::CaseInsensitive) == 0) return Vorland::NormalizeFolder(folder) + entry;
  return {};
}

// Copies source to target, replacing an existing file only once the copy is
// whole, so the export folder never shows a half-written claim file.
void copyReplacing(const QString& source, const QString& target) {
  QFile in(source);
  if (!in.open(QIODevice::ReadOnly))
    throw std::runtime_error(QStringLiteral("%1 cannot be read: %2").arg(source, in.errorString()).toStdString());
  QSaveFile out(target);
  out.setDirectWriteFallback(false);
  if (!out.open(QIODevice::WriteOnly))
    throw std::runtime_error(QStringLiteral("%1 cannot be written: %2").arg(target, out.errorString()).toStdString());
  while (!in.atEnd()) {
    const QByteArray chunk = in.read(1 << 20);
    if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
      throw std::runtime_error(QStringLiteral("%1 cannot be read: %2").arg(source, in.errorString()).toStdString());
    if (out.write(chunk) != chunk.size())
      throw std::runtime_error(QStringLiteral("%1 cannot be written: %2").arg(target, out.errorString()).toStdString());
  }
  if (!out.commit())
    throw std::runtime_error(QStringLiteral("%1 cannot be written: %2").arg(target, out.errorString()).toStdString());
}

void showWarning(const QString& text) {
  Dialogs::message(text, {Dialogs::Button::Ok}, std::nullopt, Dialogs::Icon::Warning);
}

}  // namespace

Tfrm837Claims::Tfrm837Claims(QWidget* parent) : QDialog(parent) {
  setObjectName("frm837Claims");
  setWindowTitle("Electronic Claims");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);

  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName("PageControl1");

  // "Send Claims"
  auto* sendPage = new QWidget(PageControl1);
  sendPage->setObjectName("tabSendClaims");
  rgClaimSeq = radioGroup("rgClaimSeq", "Claim Sequence", {"Primary", "Secondary"}, 0, sendPage);
  rgClaimType = radioGroup("rgClaimType", "Claim Type", {"Professional (1500)", "Institutional (UB)"}, 0, sendPage);
  rgTHCICQuarter = radioGroup("rgTHCICQuarter", "THCIC Quarterly Submission",
                              {"Last Quarter of Previous Year", "1st Quarter This Year", "2nd Quarter This Year",
                               "3rd Quarter This Year"},
                              -1, sendPage);
  rgTHCICQuarter->setVisible(false);
  auto* sendLayout = new QVBoxLayout(sendPage);
  sendLayout->addWidget(rgClaimSeq);
  sendLayout->addWidget(rgClaimType);
  sendLayout->addWidget(rgTHCICQuarter);
  sendLayout->addStretch();
  PageControl1->addTab(sendPage, "Send Claims");

  // "Filters"
  auto* filterPage = new QWidget(PageControl1);
  filterPage->setObjectName("tabFilters");
  edtChartFrm = upperEdit("edtChartFrm", 8, filterPage);
  edtChartTo = upperEdit("edtChartTo", 8, filterPage);
  btnChartFrm = button("btnChartFrm", "...", filterPage);
  btnChartTo = button("btnChartTo", "...", filterPage);
  edtClaimFrm = plainEdit("edtClaimFrm", 0, filterPage);
  edtClaimTo = plainEdit("edtClaimTo", 0, filterPage);
  edtProviderFrm = upperEdit("edtProviderFrm", 5, filterPage);
  edtProviderTo = upperEdit("edtProviderTo", 5, filterPage);
  btnProviderFrm = button("btnProviderFrm", "...", filterPage);
  btnProviderTo = button("btnProviderTo", "...", filterPage);
  edtCodeFrm = upperEdit("edtCodeFrm", 2, filterPage);
  edtCodeTo = upperEdit("edtCodeTo", 2, filterPage);
  edtDCFrom = dateEdit("edtDCFrom", filterPage);
  edtDCTo = dateEdit("edtDCTo", filterPage);
  edtBatch = plainEdit("edtBatch", 9, filterPage);
  cbDiagnostic = checkBox("cbDiagnostic", "Do not send file. (For diagnostic purposes only)", filterPage);
  cbDiagnostic2 = checkBox("cbDiagnostic2", "Include Queries", filterPage);
  cbProduction = checkBox("cbProduction", "Assume Production", filterPage);
  cbProduction->setVisible(false);

  auto* batchBox = new QGroupBox("Batch Number (Caution, this will bill regardless of Claim Status)", filterPage);
  batchBox->setStyleSheet("QGroupBox { color: red; }");
  auto* batchLayout = new QHBoxLayout(batchBox);
  batchLayout->addWidget(edtBatch);
  auto* filterGrid = new QGridLayout(filterPage);
  filterGrid->addWidget(rangeGroup("Chart Number", edtChartFrm, btnChartFrm, edtChartTo, btnChartTo, filterPage), 0, 0);
  filterGrid->addWidget(rangeGroup("Claim Number", edtClaimFrm, nullptr, edtClaimTo, nullptr, filterPage), 0, 1);
  filterGrid->addWidget(
      rangeGroup("Claim Provider", edtProviderFrm, btnProviderFrm, edtProviderTo, btnProviderTo, filterPage), 1, 0);
  filterGrid->addWidget(rangeGroup("Claim Billing Code", edtCodeFrm, nullptr, edtCodeTo, nullptr, filterPage), 1, 1);
  filterGrid->addWidget(rangeGroup("Claim Date Created", edtDCFrom, nullptr, edtDCTo, nullptr, filterPage), 2, 0);
  filterGrid->addWidget(batchBox, 2, 1);
  filterGrid->addWidget(cbDiagnostic, 3, 0, 1, 2);
  filterGrid->addWidget(cbDiagnostic2, 4, 0, 1, 2);
  filterGrid->addWidget(cbProduction, 5, 0, 1, 2);
  PageControl1->addTab(filterPage, "Filters");

  // Buttons on the right.
  Button1 = button("Button1", "&Send Claims", this);
  btnDownload = button("btnDownload", "Download", this);
  btnViewReports = button("btnViewReports", "View Reports", this);
  Button4 = button("Button4", "Open Verifcation", this);
  Button3 = button("Button3", "Primary EOB", this);
  Button3->setVisible(false);
  Button2 = button("Button2", "&Close", this);
  auto* buttons = new QVBoxLayout;
  for (QPushButton* b : {Button1, btnDownload, btnViewReports, Button4, Button3, Button2}) buttons->addWidget(b);
  buttons->addStretch();
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(PageControl1, 1);
  layout->addLayout(buttons);
  setFixedSize(640, 430);

  connect(Button1, &QPushButton::clicked, this, &Tfrm837Claims::Button1Click);
  connect(btnDownload, &QPushButton::clicked, this, &Tfrm837Claims::btnDownloadClick);
  connect(btnViewReports, &QPushButton::clicked, this, &Tfrm837Claims::btnViewReportsClick);
  connect(Button4, &QPushButton::clicked, this, &Tfrm837Claims::Button4Click);
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnChartFrm, &QPushButton::clicked, this, &Tfrm837Claims::btnChartFrmClick);
  connect(btnChartTo, &QPushButton::clicked, this, &Tfrm837Claims::btnChartToClick);
  connect(btnProviderFrm, &QPushButton::clicked, this, &Tfrm837Claims::btnProviderFrmClick);
  connect(btnProviderTo, &QPushButton::clicked, this, &Tfrm837Claims::btnProviderToClick);
  connect(rgTHCICQuarter, &RadioGroup::itemIndexChanged, this, &Tfrm837Claims::rgTHCICQuarterClick);
  edtClaimTo->installEventFilter(this);

  edtDCFrom->setDate(kFirstDate);
  edtDCTo->setDate(kLastDate);
}

// ---------------------------------------------------------------------------
// Showing

void Tfrm837Claims::showEvent(QShowEvent* event) {
  FormShow();
  QDialog::showEvent(event);
}

void Tfrm837Claims::FormShow() {
  for (QLineEdit* e : findChildren<QLineEdit*>()) {
    // The date fields' own line edits are not filters of their own.
    if (qobject_cast<QDateEdit*>(e->parentWidget())) continue;
    e->clear();
  }
  for (QCheckBox* c : findChildren<QCheckBox*>()) c->setChecked(false);
  {
    const QSignalBlocker block(rgTHCICQuarter);
    rgTHCICQuarter->setItemIndex(-1);
  }
  edtDCFrom->setDate(kFirstDate);
  edtDCTo->setDate(kLastDate);

  Tfrm837* options = win().frm837;
  if (options) rgClaimType->setItemIndex(options->rgClaimTypeDefault->itemIndex());
  cbProduction->setVisible(IsDeveloperSubmitter(receiverSettings().SubmitterID, DeveloperSubmitterIDs()));
  rgTHCICQuarter->setVisible(options && options->cbTHCIC->isChecked());
}

int Tfrm837Claims::ShowModal() {
  if (!Dialogs::isScripted()) return exec();
  FormShow();
  // Nothing can press the buttons of a window no one sees: the script names
  // them, one at a time, and the claim sequence and type to pick before a
  // send; running out of answers closes the dialog.
  const QStringList offered = {QStringLiteral("Close"), QStringLiteral("Send Claims"), QStringLiteral("Download"),
                               QStringLiteral("View Reports"), QStringLiteral("Open Verifcation")};
  const QStringList sequences = {QStringLiteral("Primary"), QStringLiteral("Secondary")};
  const QStringList types = {QStringLiteral("Professional (1500)"), QStringLiteral("Institutional (UB)")};
  for (;;) {
    const auto answer = Dialogs::scriptedChoice(windowTitle(), offered + sequences + types);
    if (!answer || *answer == offered[0]) break;
    if (sequences.contains(*answer))
      rgClaimSeq->setItemIndex(int(sequences.indexOf(*answer)));
    else if (types.contains(*answer))
      rgClaimType->setItemIndex(int(types.indexOf(*answer)));
    else if (*answer == offered[1])
      Button1->click();
    else if (*answer == offered[2])
      btnDownload->click();
    else if (*answer == offered[3])
      btnViewReports->click();
    else if (*answer == offered[4])
      Button4->click();
    else
      break;
  }
  setResult(QDialog::Rejected);
  return QDialog::Rejected;
}

bool Tfrm837Claims::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edtClaimTo && event->type() == QEvent::FocusIn) edtClaimToEnter();
  return QDialog::eventFilter(watched, event);
}

void Tfrm837Claims::edtClaimToEnter() {
  if (edtClaimTo->text().isEmpty()) edtClaimTo->setText(edtClaimFrm->text());
}

QPair<QDate, QDate> Tfrm837Claims::THCICQuarterRange(int index, const QDate& today) {
  const int year = today.year();
  switch (index) {
    case 0: return {QDate(year - 1, 10, 1), QDate(year - 1, 12, 31)};
    case 1: return {QDate(year, 1, 1), QDate(year, 3, 31)};
    case 2: return {QDate(year, 4, 1), QDate(year, 6, 30)};
    case 3: return {QDate(year, 7, 1), QDate(year, 9, 30)};
    default: return {};
  }
}

void Tfrm837Claims::rgTHCICQuarterClick(int index) {
  const auto range = THCICQuarterRange(index, Clock::today());
  if (!range.first.isValid()) return;
  edtDCFrom->setDate(range.first);
  edtDCTo->setDate(range.second);
}

QString Tfrm837Claims::DeveloperSubmitterIDs() {
  return RegistryStore::readString(QString::fromLatin1(Vorland::kProductKey), QStringLiteral("Developer Submitter IDs"));
}

bool Tfrm837Claims::IsDeveloperSubmitter(const QString& submitterID, const QString& list) {
  const QString id = submitterID.trimmed();
  if (id.isEmpty()) return false;
  for (const QString& entry : list.split(u';', Qt::SkipEmptyParts))
    if (entry.trimmed().compare(id, Qt::CaseInsensitive) == 0) return true;
  return false;
}

// ---------------------------------------------------------------------------
// Searches

void Tfrm837Claims::search(QLineEdit* edit, bool patient) {
  TfrmPracticeManagement* link = win().frmPracticeManagement;
  if (!link || !link->isPracticeOpen()) {
    Dialogs::showMessage(QStringLiteral("The practice database is not open."));
    return;
  }
  try {
    const QString code = patient ? SearchPatient(link->practiceDb(), this) : SearchProvider(link->practiceDb(), this);
    if (!code.isEmpty()) edit->setText(code.left(edit->maxLength()));
  } catch (const std::exception& e) {
    Dialogs::showMessage(exceptionText(e));
  }
}

void Tfrm837Claims::btnChartFrmClick() { search(edtChartFrm, true); }
void Tfrm837Claims::btnChartToClick() { search(edtChartTo, true); }
void Tfrm837Claims::btnProviderFrmClick() { search(edtProviderFrm, false); }
void Tfrm837Claims::btnProviderToClick() { search(edtProviderTo, false); }

// ---------------------------------------------------------------------------
// Filters

QStringList Tfrm837Claims::FilterTexts() const {
  return {edtChartFrm->text(),
          edtChartTo->text(),
          edtClaimFrm->text(),
          edtClaimTo->text(),
          edtProviderFrm->text(),
          edtProviderTo->text(),
          edtCodeFrm->text(),
          edtCodeTo->text(),
          edtDCFrom->date().toString(kDateFormat),
          edtDCTo->date().toString(kDateFormat),
          edtBatch->text()};
}

bool Tfrm837Claims::IgnoreClaimStatus() const {
  if (!edtBatch->text().trimmed().isEmpty()) return true;
  const QString from = edtClaimFrm->text().trimmed(), to = edtClaimTo->text().trimmed();
  return !from.isEmpty() && from == to;
}

// ---------------------------------------------------------------------------
// "&Send Claims"

void Tfrm837Claims::Button1Click() { SendClaims(); }

void Tfrm837Claims::setButtonsEnabled(bool enabled) {
  for (QPushButton* b : findChildren<QPushButton*>()) b->setEnabled(enabled);
}

Tfrm837Claims::SendOutcome Tfrm837Claims::SendClaims() {
  WindowRegistry& w = win();
  TfrmFTPSetup* connection = w.frmFTPSetup;
  if (!connection || connection->edtSubmitterID->text().isEmpty()) {
    Dialogs::showMessage(QString::fromLatin1(kNoSubmitter));
    return SendOutcome::NoSubmitterID;
  }
  if (connection->rgEncryptionType->itemIndex() < 0) connection->rgEncryptionType->setItemIndex(0);
  if (w.frmFtp) w.frmFtp->ftpConn->setPassive(!connection->chkPassiveFTP->isChecked());
  if (w.frmPostTransmit && w.frmSetup)
    w.frmPostTransmit->EraExportDir = Vorland::NormalizeFolder(w.frmSetup->edtERAExport->text());
  // The builder drops and re-creates the work tables: nothing may hold them.
  if (w.frmReports) w.frmReports->disconnectWorkTables();

  setButtonsEnabled(false);
  struct Enable {
    Tfrm837Claims* self;
    ~Enable() { self->setButtonsEnabled(true); }
  } enable{this};
  try {
    return runPipeline();
  } catch (const std::exception& e) {
    Dialogs::message(exceptionText(e), {Dialogs::Button::Ok}, std::nullopt, Dialogs::Icon::Error);
    return SendOutcome::Failed;
  }
}

Tfrm837Claims::SendOutcome Tfrm837Claims::runPipeline() {
  WindowRegistry& w = win();
  const ReceiverSettings& rs = receiverSettings();
  Tfrm837* options = w.frm837;
  if (!options) throw std::runtime_error("The claim options are not loaded.");

  const QStringList filters = FilterTexts();
  const bool ignoreStatus = IgnoreClaimStatus();
  const bool diagnostic = cbDiagnostic->isChecked();
  const bool secondary = rgClaimSeq->itemIndex() == 1;

  const bool institutional = rgClaimType->itemIndex() == 1;
  Claim837Builder* builder = institutional ? static_cast<Claim837Builder*>(w.frm837i) : w.frm837p;
  if (!builder)
    throw std::runtime_error(institutional ? "The institutional claim builder is not loaded."
                                           : "The professional claim builder is not loaded.");
  builder->IncludeQueries = cbDiagnostic2->isChecked();
  QString fileName;
  builder->BuildAnsiFile(filters, rs.PartnerCode, secondary ? QStringLiteral("S") : QStringLiteral("P"), ignoreStatus,
                         diagnostic, fileName);

  if (builder->ErrorsFound || builder->ErrorFound) {
    if (Dialogs::askYesNo(QString::fromLatin1(kErrorPrompt)) && w.frmOutput) w.frmOutput->ShowModal();
  }
  if (builder->ICDVersionMissing) chooseICDVersion();

  if (fileName.isEmpty()) return SendOutcome::NotBuilt;
  // Until the file is sent or kept for a manual upload, an error that ends
  // the pipeline takes the file with it: left in the working folder, the
  // inbox's next import would record it as a sent file.
  struct Unsent {
    QString file;
    bool armed = true;
    ~Unsent() {
      if (armed && std::uncaught_exceptions() > 0) QFile::remove(file);
    }
  } unsent{fileName};
  if (diagnostic) {
    showFileInOutput(fileName);
    QFile::remove(fileName);
    return SendOutcome::Diagnostic;
  }

  if (institutional)
    w.frm837i->PrintEMCInst();
  else
    w.frm837p->PrintEMCProf();
  if (!Dialogs::askYesNo(QString::fromLatin1(kSendPrompt))) {
    QFile::remove(fileName);
    return SendOutcome::Declined;
  }

  const bool thcic = options->cbTHCIC->isChecked();
  const bool manual = options->cbBuildOnly->isChecked();
  const bool transferred = !thcic && !manual;
  if (transferred && !TransmitClaims(fileName)) {
    QFile::remove(fileName);
    return SendOutcome::NotSent;
  }
  unsent.armed = false;

  if (thcic) {
    // THCIC files are collected, never billed.
    recordBatch(fileName, QStringLiteral("built"));
    exportCopy(fileName, manual);
    QFile::remove(fileName);
    return SendOutcome::THCIC;
  }

  // The claims are marked before anything else can fail, so a file that went
  // out is never left unmarked to be sent and billed a second time.
  markClaims(fileName, secondary);
  recordBatch(fileName, transferred ? QStringLiteral("sent") : QStringLiteral("built"));
  exportCopy(fileName, manual);
  if (transferred) ReceiveOnly();
  return transferred ? SendOutcome::Sent : SendOutcome::ManualUpload;
}

void Tfrm837Claims::chooseICDVersion() {
  WindowRegistry& w = win();
  Dialogs::showMessage(QString::fromLatin1(kICDPrompt));
  TfrmICDVerChoice* choice = w.frmICDVerChoice;
  if (!choice || choice->ShowModal() != QDialog::Accepted) return;
  const auto version = choice->rgVersion->itemIndex() == TfrmICDVerChoice::ICD9 ? TfrmICDVerChoice::ICD9
                                                                                  : TfrmICDVerChoice::ICD10;
  TfrmPracticeManagement* link = w.frmPracticeManagement;
  if (!link || !link->isPracticeOpen()) throw DbError(QStringLiteral("The practice database is not open."));
  TfrmICDVerChoice::ApplyVersion(link->practiceDb(), version);
}

void Tfrm837Claims::showFileInOutput(const QString& fileName) {
  TfrmOutput* output = win().frmOutput;
  if (!output) return;
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly))
    throw std::runtime_error(QStringLiteral("%1 cannot be read: %2").arg(fileName, file.errorString()).toStdString());
  output->SetText(QString::fromLatin1(file.readAll()));
  output->ShowModal();
}

void Tfrm837Claims::markClaims(const QString& fileName, bool secondary) {
  try {
    if (secondary)
      SetBillStatus2();
    else
      SetBillStatus1();
  } catch (const std::exception& e) {
    showWarning(QStringLiteral("The claims of %1 could not be marked as billed: %2")
                    .arg(QFileInfo(fileName).fileName(), exceptionText(e)));
  }
}

void Tfrm837Claims::recordBatch(const QString& fileName, const QString& done) {
  const QString name = QFileInfo(fileName).fileName();
  try {
    Claim837Builder* builder = rgClaimType->itemIndex() == 1 ? static_cast<Claim837Builder*>(win().frm837i)
                                                             : win().frm837p;
    if (!builder) throw std::runtime_error("The claim builder is not loaded.");
    builder->mkBatchTable();
    builder->addBatchIndex(name, name.left(qMax<qsizetype>(0, name.size() - 4)), Clock::today(),
                           QStringLiteral("837"));
  } catch (const std::exception& e) {
    showWarning(QStringLiteral("The file %1 was %2, but its batch could not be recorded: %3")
                    .arg(name, done, exceptionText(e)));
  }
}

void Tfrm837Claims::exportCopy(const QString& fileName, bool manualUpload) {
  WindowRegistry& w = win();
  const ReceiverSettings& rs = receiverSettings();
  TfrmSetup* setup = w.frmSetup;
  if (!setup) return;
  const QString folderText = setup->edt837Export->text();
  if (folderText.isEmpty()) {
    if (manualUpload) {
      setup->OpenWorkDir->URL = rs.WorkingDirectory;
      setup->OpenWorkDir->Execute();
    }
    return;
  }
  if (!QFileInfo(folderText).isDir()) return;
  const QString folder = Vorland::NormalizeFolder(folderText);
  setup->edt837Export->setText(folder);

  const QString name = QFileInfo(fileName).fileName();
  try {
    if (rs.PartnerCode == QLatin1String("INFINEDI")) {
      if (!manualUpload) return;
      TfrmPracticeManagement* link = w.frmPracticeManagement;
      const QString exportName =
          link ? link->qryEDIRec().value(QStringLiteral("FileName")).toString().trimmed() : QString();
      if (exportName.isEmpty()) {
        Dialogs::showMessage(QString::fromLatin1(kNoExportName));
        return;
      }
      // The name comes from the receiver record: it names a file in the
      // export folder and nothing else.
      if (!FtpClient::isSafeRemoteName(exportName)) {
        showWarning(QStringLiteral("The FileName \"%1\" of the EDI receiver is not a plain file name, so %2 was not "
                                   "copied to the export folder.")
                        .arg(exportName, name));
        return;
      }
      copyReplacing(Vorland::NormalizeFolder(rs.WorkingDirectory) + name, folder + exportName);
      return;
    }
    QString source = findInFolder(rs.WorkingDirectory, name);
    if (source.isEmpty()) source = findInFolder(rs.EDIReportsDirectory, name);
    if (source.isEmpty())
      throw std::runtime_error(QStringLiteral("it is neither in %1 nor in %2")
                                   .arg(rs.WorkingDirectory, rs.EDIReportsDirectory)
                                   .toStdString());
    copyReplacing(source, folder + name);
  } catch (const std::exception& e) {
    showWarning(QStringLiteral("The file %1 could not be copied to the export folder %2: %3")
                    .arg(name, folder, exceptionText(e)));
  }
}

// ---------------------------------------------------------------------------
// The other buttons

void Tfrm837Claims::btnDownloadClick() {
  try {
    ReceiveOnly();
  } catch (const std::exception& e) {
    Dialogs::message(exceptionText(e), {Dialogs::Button::Ok}, std::nullopt, Dialogs::Icon::Error);
  }
}

void Tfrm837Claims::btnViewReportsClick() {
  WindowRegistry& w = win();
  ReceiverSettings& rs = receiverSettings();
  TfrmPostTransmit* inbox = w.frmPostTransmit;
  if (!inbox) return;
  try {
    if (auto* archive = inbox->findChild<QAction*>(QStringLiteral("ArchiveReports1"))) archive->setEnabled(true);
    inbox->ViewReports(rs.EDIReportsDirectory, w.frmSetup ? w.frmSetup->edtERAExport->text() : QString());
    if (rs.PartnerCode == QLatin1String("AVAILITY") && !rs.AvailityCustomerID.isEmpty() && w.frmPracticeManagement)
      w.frmPracticeManagement->UpdtAVCID(rs.ReceiverCode, rs.AvailityCustomerID);
  } catch (const std::exception& e) {
    Dialogs::message(exceptionText(e), {Dialogs::Button::Ok}, std::nullopt, Dialogs::Icon::Error);
  }
}

void Tfrm837Claims::Button4Click() {
  Dialogs::showMessage(QString::fromLatin1(kOpenVerification));
  TfrmReports* reports = win().frmReports;
  if (!reports) return;
  try {
    reports->PreviewVerification(receiverSettings().PracticeProductDirectory, false);
  } catch (const std::exception& e) {
    Dialogs::message(exceptionText(e), {Dialogs::Button::Ok}, std::nullopt, Dialogs::Icon::Error);
  }
}
