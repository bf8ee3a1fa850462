#include "shell/TfrmSetup.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QThread>
#include <QVBoxLayout>
#include <stdexcept>

#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/Folders.h"
#include "platform/Launcher.h"
#include "platform/RegistryStore.h"
#include "platform/WebView.h"
#include "shell/ReceiverSettings.h"
#include "shell/TagSettings.h"
#include "shell/TfrmOutput.h"
#include "shell/TfrmPracticeManagement.h"
#include "shell/UpdateChecker.h"
#include "shell/Vorland.h"
#include "shell/WindowRegistry.h"

bool BrowseURLAction::Execute() { return !URL.isEmpty() && Launcher::open(URL); }

bool FileRunAction::Execute() { return !FileName.isEmpty() && Launcher::run(FileName, Parameters); }

namespace {

constexpr TagSettings::Kinds kKinds = TagSettings::CheckBox | TagSettings::Edit | TagSettings::SpinEdit |
                                      TagSettings::Label | TagSettings::ComboBox | TagSettings::RadioGroupKind;

QCheckBox* checkBox(const char* name, const QString& caption, int tag, QWidget* parent) {
  auto* box = new QCheckBox(caption, parent);
  box->setObjectName(name);
  if (tag) TagSettings::setTag(box, tag);
  return box;
}

QLineEdit* folderEdit(const char* name, QWidget* parent) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  TagSettings::setTag(e, 200);
  return e;
}

QPushButton* button(const char* name, const QString& caption, QWidget* parent) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name);
  // No button answers Enter: in a folder edit it would press the first
  // "Select", and in the PIN edit Enter connects.
  b->setAutoDefault(false);
  return b;
}

QLabel* label(const char* name, const QString& caption, QWidget* parent) {
  auto* l = new QLabel(caption, parent);
  l->setObjectName(name);
  return l;
}

QWidget* row(QWidget* a, QWidget* b) {
  auto* w = new QWidget;
  auto* layout = new QHBoxLayout(w);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(a, 1);
  layout->addWidget(b);
  return w;
}

// The practice link's database; null while it is not open.
Database* practiceDatabase() {
  TfrmPracticeManagement* link = win().frmPracticeManagement;
  return link && link->isPracticeOpen() ? &link->practiceDb() : nullptr;
}

bool receiverSettingsKnown() {
  const ReceiverSettings& rs = receiverSettings();
  return !rs.PartnerCode.isEmpty() && !rs.SubmitterID.isEmpty() && !rs.SharedProductDirectory.isEmpty() &&
         !rs.UserProductDirectory.isEmpty();
}

bool programEnding = false;

void showDbError(const DbError& e) {
  Dialogs::message(e.message(), {Dialogs::Button::Ok}, std::nullopt, Dialogs::Icon::Error);
}

// Whether folder holds a file of that name in any letter case: the updater is
// fetched under more than one spelling.
bool folderHasFile(const QString& folder, const QString& name) {
  const QDir dir(folder);
  for (const QString& entry : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
    if (entry.compare(name, Qt::CaseInsensitive) == 0) return true;
  return false;
}

}  // namespace

TfrmSetup::TfrmSetup(QWidget* parent) : QDialog(parent) {
  setObjectName("frmSetup");
  setWindowTitle("Setup");
  connect(qApp, &QCoreApplication::aboutToQuit, this, [] { programEnding = true; });

  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName("PageControl1");

  // "Paths"
  tabPaths = new QWidget;
  tabPaths->setObjectName("tabPaths");
  lblDataPath = label("lblDataPath", "Data Path: ", tabPaths);
  lblWorkDir = label("lblWorkDir", "Working Directory: ", tabPaths);
  lblgReportDir = label("lblgReportDir", "EDI Reports Directory: ", tabPaths);
  lblDataDir = label("lblDataDir", "Data Directory: ", tabPaths);
  {
    auto* layout = new QVBoxLayout(tabPaths);
    for (QLabel* l : {lblDataPath, lblWorkDir, lblgReportDir, lblDataDir}) layout->addWidget(l);
    layout->addStretch();
    for (QLabel* l : {lblWorkDir, lblgReportDir, lblDataDir}) {
      l->setCursor(Qt::PointingHandCursor);
      l->installEventFilter(this);
    }
  }

  // "&Directory Settings"
  tabExport = new QWidget;
  tabExport->setObjectName("tabExport");
  edt837Export = folderEdit("edt837Export", tabExport);
  Button5 = button("Button5", "Select", tabExport);
  edtERAExport = folderEdit("edtERAExport", tabExport);
  edtERAExport->setToolTip("Use this directory to specify a location to place a 2nd copy of any ERA file downloaded.");
  Button2 = button("Button2", "Select", tabExport);
  edt270Export = folderEdit("edt270Export", tabExport);
  Button1 = button("Button1", "Select", tabExport);
  edtAttachments = folderEdit("edtAttachments", tabExport);
  Button3 = button("Button3", "Select", tabExport);
  cbEligUpload = checkBox("cbEligUpload", "Upload Eligibility 270s Manually", 100, tabExport);
  {
    auto* form = new QFormLayout(tabExport);
    form->addRow("Claims Export Directory", row(edt837Export, Button5));
    form->addRow("ERA Export Directory", row(edtERAExport, Button2));
    form->addRow("270 Export Directory", row(edt270Export, Button1));
    form->addRow("Attachments", row(edtAttachments, Button3));
    form->addRow(cbEligUpload);
  }

  // "&Updates/Support"
  tabUpdatesSupport = new QWidget;
  tabUpdatesSupport->setObjectName("tabUpdatesSupport");
  gbUpdates = new QGroupBox("Updates", tabUpdatesSupport);
  gbUpdates->setObjectName("gbUpdates");
  cbAutoupdate = checkBox("cbAutoupdate", "Check for updates when program starts.", 301, gbUpdates);
  cbUseProxy = checkBox("cbUseProxy", "Use MS Proxy Settings to download updates.", 100, gbUpdates);
  cbUse80 = checkBox("cbUse80", "Use Port 80 when downloading updates", 301, gbUpdates);
  cbForceUpdate = checkBox("cbForceUpdate", "Force Update", 0, gbUpdates);
  cbForceUpdate->setVisible(false);
  cbUseVersion5 = checkBox(
      "cbUseVersion5",
      "Use Version 5 Update. Requires Windows 7 or Higher and Microsoft .Net 4.0 or Higher.", 100, gbUpdates);
  cbUpdtHTTP = checkBox("cbUpdtHTTP", "Update HTTP", 200, gbUpdates);
  cbUpdtHTTP->setEnabled(false);
  {
    auto* layout = new QVBoxLayout(gbUpdates);
    for (QCheckBox* b : {cbAutoupdate, cbUseProxy, cbUse80, cbForceUpdate, cbUseVersion5, cbUpdtHTTP})
      layout->addWidget(b);
  }
  gbSupport = new QGroupBox("Support", tabUpdatesSupport);
  gbSupport->setObjectName("gbSupport");
  edtLogmein123 = new QLineEdit(gbSupport);
  edtLogmein123->setObjectName("edtLogmein123");
  edtLogmein123->setMaxLength(6);
  Label41 = label("Label41", "Connect", gbSupport);
  Label41->setCursor(Qt::PointingHandCursor);
  Label41->installEventFilter(this);
  lblCallingCard = label("lblCallingCard", "Download Calling Card", gbSupport);
  lblCallingCard->setVisible(false);
  {
    auto* layout = new QVBoxLayout(gbSupport);
    layout->addWidget(new QLabel("Enter your 6 digit pin and press the Enter Key or click Connect.", gbSupport));
    layout->addWidget(row(edtLogmein123, Label41));
    layout->addWidget(lblCallingCard);
  }
  Button6 = button("Button6", "Update ERA", tabUpdatesSupport);
  {
    auto* layout = new QVBoxLayout(tabUpdatesSupport);
    layout->addWidget(gbUpdates);
    layout->addWidget(gbSupport);
    layout->addWidget(Button6, 0, Qt::AlignLeft);
    layout->addStretch();
  }

  // "U&tility"
  tabUtility = new QWidget;
  tabUtility->setObjectName("tabUtility");
  auto* gbClaimStatus = new QGroupBox("Claim Status", tabUtility);
  gbClaimStatus->setObjectName("gbClaimStatus");
  dtRebillFrom = new QDateEdit(gbClaimStatus);
  dtRebillFrom->setObjectName("dtRebillFrom");
  dtRebillTo = new QDateEdit(gbClaimStatus);
  dtRebillTo->setObjectName("dtRebillTo");
  for (QDateEdit* d : {dtRebillFrom, dtRebillTo}) {
    d->setCalendarPopup(true);
    d->setDisplayFormat("M/d/yyyy");
  }
  Button4 = button("Button4", "Primary", gbClaimStatus);
  Button7 = button("Button7", "ICD Version", gbClaimStatus);
  {
    auto* form = new QFormLayout(gbClaimStatus);
    form->addRow("From", dtRebillFrom);
    form->addRow("To", dtRebillTo);
    auto* text = new QLabel(
        "This function will look at claims whos primary billing date is between the specified range and mark those "
        "claims as Ready To Send if they have at least one transaction that is not marked complete.",
        gbClaimStatus);
    text->setWordWrap(true);
    form->addRow(text);
    form->addRow(row(Button4, Button7));
    auto* layout = new QVBoxLayout(tabUtility);
    layout->addWidget(gbClaimStatus);
    layout->addStretch();
  }

  // "&General"
  tabGeneral = new QWidget;
  tabGeneral->setObjectName("tabGeneral");
  cbUseSecurity = checkBox("cbUseSecurity", "Use Security", 200, tabGeneral);
  seLinesPerPage = new QSpinBox(tabGeneral);
  seLinesPerPage->setObjectName("seLinesPerPage");
  TagSettings::setTag(seLinesPerPage, 100);
  seLinesPerPage->setRange(0, 9999);
  seLinesPerPage->setValue(TagSettings::kSpinEditDefault);
  cbAdjPageLengthEPS = checkBox("cbAdjPageLengthEPS", "Adjust EPS Reports Before Printing", 100, tabGeneral);
  cbLinesPerPageTest = checkBox("cbLinesPerPageTest", "Lines Per Page Test Mode", 0, tabGeneral);
  cbAltPrintAll = checkBox("cbAltPrintAll", "Use Alternate Print All Unprinted.", 0, tabGeneral);
  cbAltPrintAll->setEnabled(false);
  lblLastMaint = label("lblLastMaint", "", tabGeneral);
  TagSettings::setTag(lblLastMaint, 100);
  lblDataVersion = label("lblDataVersion", "Data Version: ", tabGeneral);
  lblReceiver = label("lblReceiver", "", tabGeneral);
  for (QLabel* l : {lblLastMaint, lblDataVersion, lblReceiver}) l->setVisible(false);
  {
    auto* form = new QFormLayout(tabGeneral);
    form->addRow(cbUseSecurity);
    form->addRow(seLinesPerPage, new QLabel("Lines per page. Suggested, 71 to 91 Lines for portrait.", tabGeneral));
    form->addRow(cbAdjPageLengthEPS);
    form->addRow(cbLinesPerPageTest);
    form->addRow(cbAltPrintAll);
    form->addRow(lblLastMaint);
    form->addRow(lblDataVersion);
    form->addRow(lblReceiver);
  }

  PageControl1->addTab(tabPaths, "Paths");
  PageControl1->addTab(tabExport, "&Directory Settings");
  PageControl1->addTab(tabUpdatesSupport, "&Updates/Support");
  PageControl1->addTab(tabUtility, "U&tility");
  PageControl1->addTab(tabGeneral, "&General");

  // Bottom panel.
  Label3 = label("Label3", "Available version...", this);
  btnSave = button("btnSave", "&Save", this);
  btnCancel = button("btnCancel", "&Cancel", this);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(Label3, 1);
  bottom->addWidget(btnSave);
  bottom->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(PageControl1);
  layout->addLayout(bottom);

  // Actions.
  OpenWorkDir = new BrowseURLAction(this);
  OpenWorkDir->setObjectName("OpenWorkDir");
  openReportDir = new BrowseURLAction(this);
  openReportDir->setObjectName("openReportDir");
  openDataDir = new BrowseURLAction(this);
  openDataDir->setObjectName("openDataDir");
  RunFixPax = new FileRunAction(this);
  RunFixPax->setObjectName("RunFixPax");
  connect(OpenWorkDir, &QAction::triggered, OpenWorkDir, &BrowseURLAction::Execute);
  connect(openReportDir, &QAction::triggered, openReportDir, &BrowseURLAction::Execute);
  connect(openDataDir, &QAction::triggered, openDataDir, &BrowseURLAction::Execute);
  connect(RunFixPax, &QAction::triggered, RunFixPax, &FileRunAction::Execute);

  // Creation.
  const QDate today = Clock::now().date();
  dtRebillFrom->setDate(today.addDays(-45));
  dtRebillTo->setDate(today.addDays(-21));

  // Wiring. Reactions to a setting hang on toggled(), so a loaded setting
  // takes effect as a click would.
  connect(btnSave, &QPushButton::clicked, this, &TfrmSetup::btnSaveClick);
  connect(btnCancel, &QPushButton::clicked, this, &TfrmSetup::btnCancelClick);
  connect(Button5, &QPushButton::clicked, this, [this] { SelectFolder(edt837Export); });
  connect(Button2, &QPushButton::clicked, this, [this] { SelectFolder(edtERAExport); });
  connect(Button1, &QPushButton::clicked, this, [this] { SelectFolder(edt270Export); });
  connect(Button3, &QPushButton::clicked, this, [this] { SelectFolder(edtAttachments); });
  connect(cbUseSecurity, &QCheckBox::toggled, this, &TfrmSetup::cbUseSecurityToggled);
  connect(cbUseVersion5, &QCheckBox::toggled, this, &TfrmSetup::cbUseVersion5Toggled);
  connect(edtLogmein123, &QLineEdit::returnPressed, this, &TfrmSetup::Logmeinsupport);
  connect(Button6, &QPushButton::clicked, this, &TfrmSetup::Button6Click);
  connect(Button4, &QPushButton::clicked, this, &TfrmSetup::Button4Click);
  connect(Button7, &QPushButton::clicked, this, &TfrmSetup::Button7Click);
}

TfrmSetup::~TfrmSetup() = default;

bool TfrmSetup::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    if (watched == lblWorkDir) OpenWorkDir->Execute();
    else if (watched == lblgReportDir) openReportDir->Execute();
    else if (watched == lblDataDir) openDataDir->Execute();
    else if (watched == Label41) Logmeinsupport();
  }
  return QDialog::eventFilter(watched, event);
}

void TfrmSetup::keyPressEvent(QKeyEvent* event) {
  // Escape is "&Cancel": the saved settings come back rather than an unsaved
  // change staying in force for the windows that read these controls.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    btnCancel->click();
    return;
  }
  QDialog::keyPressEvent(event);
}

// Settings.

bool TfrmSetup::SaveSettings() {
  if (!receiverSettingsKnown()) return true;
  const ReceiverSettings& rs = receiverSettings();
  return TagSettings::saveGroups(this, kSection,
                                 {{rs.ReceiverSettingsFile, 100}, {rs.GlobalSettingsFile, 301},
                                  {rs.UserSettingsFile, 200}},
                                 kKinds);
}

void TfrmSetup::btnSaveClick() {
  // A failed save keeps the window open so the user can try again.
  if (SaveSettings()) accept();
}

bool TfrmSetup::LoadSettings() {
  while (!receiverSettingsKnown()) {
    if (receiverSettings().PartnerMissing || programEnding || QCoreApplication::closingDown()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QThread::msleep(10);
  }
  const ReceiverSettings& rs = receiverSettings();
  TagSettings::loadINI(this, kSection, rs.ReceiverSettingsFile, 100, 100, kKinds);
  TagSettings::loadINI(this, kSection, rs.GlobalSettingsFile, 301, 300, kKinds);
  TagSettings::loadINI(this, kSection, rs.UserSettingsFile, 200, 200, kKinds);
  return true;
}

void TfrmSetup::btnCancelClick() {
  LoadSettings();
  reject();
}

// Showing.

void TfrmSetup::FillPathLabels() {
  const ReceiverSettings& rs = receiverSettings();
  lblDataVersion->setText("Data Version: " + rs.DataVersion);
  lblReceiver->setText(rs.ReceiverCode);
  lblWorkDir->setText("Working Directory: " + rs.WorkingDirectory);
  lblDataDir->setText("Data Directory: " + rs.DataDirectory);
  lblDataPath->setText("Data Path: " + rs.DataPath);
  lblgReportDir->setText("EDI Reports Directory: " + rs.EDIReportsDirectory);
  OpenWorkDir->URL = rs.WorkingDirectory;
  openDataDir->URL = rs.DataDirectory;
  openReportDir->URL = rs.EDIReportsDirectory;
}

void TfrmSetup::FormShow() {
  cbForceUpdate->setChecked(false);
  Label3->setText("Available version..." + updateChecker().AvailableVersion);
  edtLogmein123->clear();
  FillPathLabels();
  securityAtShow_ = cbUseSecurity->isChecked();
}

void TfrmSetup::showEvent(QShowEvent* event) {
  FormShow();
  QDialog::showEvent(event);
}

bool TfrmSetup::Execute() {
  PageControl1->setCurrentWidget(tabPaths);
  setResult(QDialog::Rejected);
  int result;
  if (Dialogs::isScripted()) {
    FormShow();
    const auto answer = Dialogs::scriptedChoice(windowTitle(), {"Cancel", "Save"});
    if (answer && *answer == QLatin1String("Save")) btnSaveClick();
    else btnCancelClick();
    result = this->result();
  } else {
    result = exec();
  }
  return result == QDialog::Accepted && restartRequired_;
}

// Reactions.

void TfrmSetup::cbUseSecurityToggled(bool checked) {
  if (!isVisible()) return;
  if (checked != securityAtShow_) {
    Dialogs::showMessage("This program must be restarted so changes can take affect.");
    restartRequired_ = true;
  } else {
    restartRequired_ = false;
  }
}

void TfrmSetup::cbUseVersion5Toggled(bool checked) {
  if (!checked || folderHasFile(updateChecker().programFolder(), "updateme.exe")) return;
  if (!Dialogs::askYesNo("Update program version 5 is not present. Do you want to download it now?")) return;
  try {
    if (!DownloadUpdate("updateme.exe", cbUseProxy->isChecked())) ShowUpdateRefused("updateme.exe");
  } catch (const std::exception& e) {
    Dialogs::message(QString::fromUtf8(e.what()), {Dialogs::Button::Ok}, std::nullopt, Dialogs::Icon::Error);
  }
}

void TfrmSetup::SelectFolder(QLineEdit* edit) {
  if (!edit->text().isEmpty()) openDialogFolder_ = edit->text();
  else if (openDialogFolder_.isEmpty()) openDialogFolder_ = Folders::programFolder();
  const auto chosen = Dialogs::pickFolder("Select", openDialogFolder_);
  if (!chosen) return;
  QString folder = *chosen;
  while (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))) folder.chop(1);
  edit->setText(folder);
}

void TfrmSetup::Button6Click() {
  Button6->setEnabled(false);
  if (!isSignalConnected(QMetaMethod::fromSignal(&TfrmSetup::updateERASupportRequested))) {
    Dialogs::showMessage("Updating the ERA code tables is not available yet.");
    return;
  }
  emit updateERASupportRequested();
}

// Remote support.

QUrl TfrmSetup::RemoteSupportUrl() {
  return QUrl(RegistryStore::readString(Vorland::kProductKey, kRemoteSupportValue, kRemoteSupportDefault).trimmed());
}

void TfrmSetup::Logmeinsupport() {
  const QString pin = edtLogmein123->text();
  if (Vorland::DigitsOnly(pin).size() != 6) {
    Dialogs::showMessage("Pin Code was not 6 digits.");
    return;
  }
  TfrmOutput* output = win().frmOutput;
  if (!output) return;
  const QByteArray postData = "Code=" + QUrl::toPercentEncoding(pin);
  output->ShowWebBrowser();
  if (output->WebBrowser1->navigatePost(RemoteSupportUrl(), postData, "application/x-www-form-urlencoded"))
    output->ShowModal();
  else
    Dialogs::message(output->WebBrowser1->lastError(), {Dialogs::Button::Ok}, std::nullopt, Dialogs::Icon::Error);
  output->ShowRichText();
}

// Claim utilities.

bool TfrmSetup::IsProgramFile(const QString& programFile, const QString& exeName) {
  return UpdateChecker::SameFileName(programFile, exeName);
}

int TfrmSetup::RebillPrimaryClaims(Database& db, const QDate& from, const QDate& to, const QString& prog,
                                   const QString& prog2) {
  // The receivers of this program (or of the older one), found by the base
  // name of their program file, since records hold it with or without folder
  // and ".exe" in any letter case.
  QStringList receivers;
  for (const QVariantMap& r : db.rows(R"(SELECT "Code", "Program File" FROM "MWECR")")) {
    const QString programFile = r.value("Program File").toString();
    if (IsProgramFile(programFile, prog) || IsProgramFile(programFile, prog2))
      receivers.append(r.value("Code").toString());
  }
  if (receivers.isEmpty()) return 0;

  QVariantMap params{{":ready", "1"},
                     {":bdat", from.toString(Qt::ISODate)},
                     // Billing dates are compared by day: a claim billed at any
                     // time on the "To" day is in the range.
                     {":edatnext", to.addDays(1).toString(Qt::ISODate)},
                     {":method", "E"},
                     {":maxtype", "D"},
                     {":yes", 1},
                     {":no", 0}};
  QStringList placeholders;
  for (int i = 0; i < receivers.size(); ++i) {
    const QString name = QStringLiteral(":rcv%1").arg(i);
    placeholders.append(name);
    params.insert(name, receivers[i]);
  }
  const QString sql = QStringLiteral(
                          R"(UPDATE "MWCLA" SET "Claim Status 1" = :ready )"
                          R"(WHERE COALESCE("Claim Status 1", '') <> :ready )"
                          R"(AND "Primary Billing Date" >= :bdat AND "Primary Billing Date" < :edatnext )"
                          R"(AND "Primary Billing Method" = :method )"
                          R"(AND "EMC Receiver 1" IN (%1) )"
                          R"(AND EXISTS (SELECT 1 FROM "MWTRN" WHERE "MWTRN"."Claim Number" = "MWCLA"."Claim Number" )"
                          R"(AND "MWTRN"."Transaction Type" <= :maxtype )"
                          R"(AND "MWTRN"."Insurance 1 Responsible" = :yes AND "MWTRN"."Insurance 1 Paid" = :no))")
                          .arg(placeholders.join(QStringLiteral(", ")));
  QSqlQuery q = db.exec(sql, params, QStringLiteral("MWCLA"));
  return q.numRowsAffected();
}

void TfrmSetup::MarkClaimsReadyToSend(Database& db, bool include4010Receivers) {
  Button4->setEnabled(false);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  if (Dialogs::askYesNo("Are you sure you want to mark claims?")) {
    const QString prog = QFileInfo(Folders::programFile()).fileName().toUpper();
    const QString prog2 = include4010Receivers ? QString(kOlderProgramFile) : prog;
    try {
      const int changed = RebillPrimaryClaims(db, dtRebillFrom->date(), dtRebillTo->date(), prog, prog2);
      Dialogs::showMessage(QString::number(changed) + " claims changed");
    } catch (const DbError& e) {
      showDbError(e);
    }
  }
  QApplication::restoreOverrideCursor();
  Button4->setEnabled(true);
}

void TfrmSetup::Button4Click() {
  Database* db = practiceDatabase();
  if (!db) {
    Dialogs::showMessage("The practice database is not open.");
    return;
  }
  MarkClaimsReadyToSend(*db, include4010Claims && include4010Claims());
}

void TfrmSetup::UpdateDiagVer(Database& db) { TfrmPracticeManagement::UpdateDiagVer(db); }

void TfrmSetup::SetICDVersion(Database& db) {
  Button7->setEnabled(false);
  try {
    UpdateDiagVer(db);
    Dialogs::showMessage("Complete.");
  } catch (const DbError& e) {
    showDbError(e);
  }
  Button7->setEnabled(true);
}

void TfrmSetup::Button7Click() {
  Database* db = practiceDatabase();
  if (!db) {
    Dialogs::showMessage("The practice database is not open.");
    return;
  }
  SetICDVersion(*db);
}

int TfrmSetup::UpdatePort() const { return Vorland::UpdatePort(cbUse80->isChecked()); }
