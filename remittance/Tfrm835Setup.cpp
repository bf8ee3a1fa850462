#include "remittance/Tfrm835Setup.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QTableView>
#include <QTreeView>
#include <QVBoxLayout>

#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/FileFiling.h"
#include "platform/SignatureCheck.h"
#include "remittance/MappingModels.h"
#include "remittance/MappingTables.h"
#include "remittance/Tfrm835View.h"
#include "shell/ReceiverSettings.h"
#include "shell/TagSettings.h"
#include "shell/TfrmSetup.h"
#include "shell/Vorland.h"
#include "shell/WindowRegistry.h"

namespace {

constexpr TagSettings::Kinds kKinds = TagSettings::CheckBox | TagSettings::Edit | TagSettings::ComboBox;

QPushButton* button(const char* name, const QString& caption, QWidget* parent) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name);
  b->setAutoDefault(false);  // Enter in an edit presses no button
  return b;
}

QStringList depositCodes() {
  QStringList codes;
  for (char c = 'A'; c <= 'Z'; ++c) codes << QString(QLatin1Char(c));
  for (char c = '1'; c <= '9'; ++c) codes << QString(QLatin1Char(c));
  codes << QStringLiteral("0");
  return codes;
}

}  // namespace

Tfrm835Setup::Tfrm835Setup(QWidget* parent) : QDialog(parent) {
  setObjectName("frm835Setup");
  setWindowTitle("835 Remittance Application Setup");
  setModal(true);
  setSizeGripEnabled(false);

  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName("PageControl1");
  tabOptions = new QWidget(PageControl1);
  tabOptions->setObjectName("tabOptions");
  tabAdjustments = new QWidget(PageControl1);
  tabAdjustments->setObjectName("tabAdjustments");
  PageControl1->addTab(tabOptions, "Options");
  PageControl1->addTab(tabAdjustments, "Adjustments");

  // Options, in the order they are saved and loaded.
  auto box = [this](const char* name, const QString& caption, int tag) {
    return TagSettings::checkBox(name, caption, tag, tabOptions);
  };
  cbDefDate = box("cbDefDate", "Use Adjudication date as the default date.", kTagOff);
  cbPrinterPrompt = box("cbPrinterPrompt", "Prompt for Printer Setup before printing EOB.", kTagOff);
  cbRecordAdj = box("cbRecordAdj", "Record Adjustment Reasons for Charges as Statement Note. ", kTagOff);
  cbRecordAdjIUO = box("cbRecordAdjIUO", "Internal Use Only.", kTagOff);
  cbUpdateClaimStatusDenied =
      box("cbUpdateClaimStatusDenied", "Change Claim Status for Denied Claims (Set it to Alert Status)", kTagOff);
  cbAddDeniedNote = box("cbAddDeniedNote", "Create Billing Note for Denied Claims.", kTagOff);
  edtDeniedNote = TagSettings::edit("edtDeniedNote", kTagOff, tabOptions);
  cbUsePrefix = box("cbUsePrefix", "Use Chart Prefix", kTagOff);
  edtPrefix = TagSettings::edit("edtPrefix", kTagOff, tabOptions);
  cbShowAdjustments = box("cbShowAdjustments", "Show Adjustment Codes before posting.", kTagOff);
  cbMarkAllComplete = box("cbMarkAllComplete", "Mark all payers complete when zero remainder.", kTagOff);
  cbApplyMMAdjPay = box("cbApplyMMAdjPay", "Apply adjustments and payments when Claim Sequence is mismatched.", kTagOff);
  cbApplyPaymentWithLevelAdjs =
      box("cbApplyPaymentWithLevelAdjs", "Apply Payments when claim level adjustments exist.", kTagOff);
  cbHideArchive = box("cbHideArchive", "Hide archived EOBs.", kTagOff);
  cbProcCode1 = box("cbProcCode1", "Use ProcedureCode1 if present.", kTagOff);
  cbCreateTasks = box("cbCreateTasks", "Create Task List Items for Challenged or Denied claims.", kTagOff);
  lblDefDepositCode = new QLabel("Default Deposit Code", tabOptions);
  lblDefDepositCode->setObjectName("lblDefDepositCode");
  cbDefDepositCode = new QComboBox(tabOptions);
  cbDefDepositCode->setObjectName("cbDefDepositCode");
  cbDefDepositCode->addItems(depositCodes());
  TagSettings::setTag(cbDefDepositCode, kTagOff);
  lblDefDepositCode->setBuddy(cbDefDepositCode);
  cbSaveReasonNotes = box("cbSaveReasonNotes", "Save Reason Codes in Transaction Note.", kTagOn);

  // The denied-note code is a practice procedure code: upper case as typed.
  connect(edtDeniedNote, &QLineEdit::textEdited, edtDeniedNote, [this](const QString& text) {
    const int at = edtDeniedNote->cursorPosition();
    if (text != text.toUpper()) {
      edtDeniedNote->setText(text.toUpper());
      edtDeniedNote->setCursorPosition(at);
    }
  });

  Button1 = button("Button1", "Pax Fix", tabOptions);
  Button1->setVisible(false);
  PopupMenu1 = new QMenu(tabOptions);
  PopupMenu1->setObjectName("PopupMenu1");
  ShowPaxFixButton1 = PopupMenu1->addAction("Show Pax Fix Button");
  ShowPaxFixButton1->setObjectName("ShowPaxFixButton1");
  tabOptions->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(tabOptions, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { PopupMenu1->popup(tabOptions->mapToGlobal(at)); });

  auto* options = new QGridLayout(tabOptions);
  int row = 0;
  for (QCheckBox* b : {cbDefDate, cbPrinterPrompt, cbRecordAdj}) options->addWidget(b, row++, 0, 1, 2);
  options->addWidget(cbRecordAdjIUO, row++, 1);
  options->addWidget(cbUpdateClaimStatusDenied, row++, 0, 1, 2);
  options->addWidget(cbAddDeniedNote, row, 0);
  options->addWidget(edtDeniedNote, row++, 1);
  options->addWidget(cbUsePrefix, row, 0);
  options->addWidget(edtPrefix, row++, 1);
  for (QCheckBox* b : {cbShowAdjustments, cbMarkAllComplete, cbApplyMMAdjPay, cbApplyPaymentWithLevelAdjs, cbHideArchive,
                       cbProcCode1, cbCreateTasks, cbSaveReasonNotes})
    options->addWidget(b, row++, 0, 1, 2);
  options->addWidget(lblDefDepositCode, row, 0);
  options->addWidget(cbDefDepositCode, row++, 1);
  options->addWidget(Button1, row++, 0);
  options->setRowStretch(row, 1);

  // Adjustments.
  carrierRules = new CarrierRulesModel(this);
  adjustmentMappings = new AdjustmentMappingsModel(this);
  gridCarriers = new QTableView(tabAdjustments);
  gridCarriers->setObjectName("gridCarriers");
  gridCarriers->setModel(carrierRules);
  gridCarriers->setSelectionBehavior(QAbstractItemView::SelectRows);
  gridCarriers->setSelectionMode(QAbstractItemView::SingleSelection);
  creditChoice = new ChoiceDelegate(this);
  QList<QPair<QString, QString>> credit;
  for (const QString& c : MappingTables::creditChoices()) credit << qMakePair(c, QString());
  creditChoice->setChoices(credit);
  gridCarriers->setItemDelegateForColumn(CarrierRulesModel::WhenAdjustmentCausesCredit, creditChoice);
  gridAdjustments = new QTreeView(tabAdjustments);
  gridAdjustments->setObjectName("gridAdjustments");
  gridAdjustments->setModel(adjustmentMappings);
  adjustmentCodeChoice = new ChoiceDelegate(this);
  gridAdjustments->setItemDelegateForColumn(AdjustmentMappingsModel::AdjustmentCode, adjustmentCodeChoice);
  auto* adjustments = new QVBoxLayout(tabAdjustments);
  adjustments->addWidget(gridCarriers, 1);
  adjustments->addWidget(gridAdjustments, 2);

  // An edit is written as soon as its row is left.
  connect(gridCarriers->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
    carrierRules->submit();
    carrierChanged();
  });
  connect(gridAdjustments->selectionModel(), &QItemSelectionModel::currentRowChanged, adjustmentMappings,
          &AdjustmentMappingsModel::submit);
  connect(carrierRules, &QAbstractItemModel::modelReset, this, &Tfrm835Setup::carrierChanged);
  connect(adjustmentMappings, &QAbstractItemModel::modelReset, gridAdjustments, &QTreeView::expandAll);

  btnSave = button("btnSave", "&Save", this);
  btnCancel = button("btnCancel", "&Cancel", this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnSave);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(PageControl1);
  layout->addLayout(buttons);

  // Reactions hang on toggled(), so a loaded option takes effect as a click would.
  connect(cbRecordAdj, &QCheckBox::toggled, this, &Tfrm835Setup::cbRecordAdjToggled);
  connect(cbRecordAdjIUO, &QCheckBox::clicked, this, [this] {
    if (isVisible()) cbRecordAdjIUOClick();
  });
  connect(cbUsePrefix, &QCheckBox::toggled, this, &Tfrm835Setup::cbUsePrefixToggled);
  connect(ShowPaxFixButton1, &QAction::triggered, this, &Tfrm835Setup::ShowPaxFixButton1Click);
  connect(Button1, &QPushButton::clicked, this, &Tfrm835Setup::Button1Click);
  connect(btnSave, &QPushButton::clicked, this, &Tfrm835Setup::btnSaveClick);
  connect(btnCancel, &QPushButton::clicked, this, &Tfrm835Setup::btnCancelClick);

  // The defaults stand until the options are loaded.
  cbSaveReasonNotes->setChecked(true);
  cbDefDepositCode->setCurrentIndex(0);
  cbRecordAdjToggled(false);
  cbUsePrefixToggled(false);
  setFixedSize(sizeHint());
}

Tfrm835Setup::~Tfrm835Setup() = default;

QString Tfrm835Setup::DefaultDepositCode() const {
  return cbDefDepositCode->currentIndex() < 0 ? QStringLiteral("A") : cbDefDepositCode->currentText();
}

bool Tfrm835Setup::OffersChartPrefix(const QString& submitterID, const QString& chartPrefixSubmitters) {
  return !submitterID.isEmpty() && chartPrefixSubmitters.contains(submitterID);
}

bool Tfrm835Setup::SaveINI(const QString& fileName, int tag) {
  QString error;
  if (TagSettings::saveINI(this, kSection, fileName, tag, kKinds, &error)) return true;
  Dialogs::showMessage(error);
  return false;
}

void Tfrm835Setup::LoadINI(const QString& section, const QString& fileName, int baseTag, int tag) {
  TagSettings::loadINI(this, section, fileName, tag, baseTag, kKinds);
}

void Tfrm835Setup::LoadOptions() {
  const ReceiverSettings& rs = receiverSettings();
  if (rs.DataDirectory.isEmpty() || rs.ReceiverCode.isEmpty() || rs.PracticeReceiverSettingsFile.isEmpty()) return;
  LoadINI(kSection, rs.PracticeReceiverSettingsFile, kTagOff, kTagOff);
  LoadINI(kSection, rs.PracticeReceiverSettingsFile, kTagOff, kTagOn);
}

int Tfrm835Setup::ShowModal() {
  setResult(QDialog::Rejected);
  if (!Dialogs::isScripted()) return exec();
  FormShow();
  const auto answer = Dialogs::scriptedChoice(windowTitle(), {"Cancel", "Save"});
  if (answer && *answer == QLatin1String("Save")) btnSaveClick();
  else btnCancelClick();
  return result();
}

void Tfrm835Setup::postGridEdits() {
  try {
    carrierRules->submit();
    adjustmentMappings->submit();
  } catch (const DbError& e) {
    Dialogs::showMessage(QStringLiteral("The adjustment settings could not be saved: %1").arg(e.message()));
  }
}

void Tfrm835Setup::btnSaveClick() {
  postGridEdits();
  const QString file = receiverSettings().PracticeReceiverSettingsFile;
  if (!SaveINI(file, kTagOff) || !SaveINI(file, kTagOn)) return;  // the message named the file; the window stays
  accept();
  FormClose();
}

void Tfrm835Setup::btnCancelClick() {
  LoadOptions();
  reject();
  FormClose();
}

void Tfrm835Setup::FormShow() {
  PageControl1->setCurrentWidget(tabOptions);
  cbRecordAdjIUOClick();
  // Rows the viewer and the reader added since the last showing appear.
  const QString folder = receiverSettings().PracticeProductDirectory;
  carrierRules->setFolder(folder);
  adjustmentMappings->setFolder(folder);
  try {
    carrierRules->reload();
    adjustmentCodeChoice->setChoices(adjustmentProcedureCodes());
  } catch (const DbError& e) {
    Dialogs::showMessage(e.message());
  }
  const bool offered = OffersChartPrefix(receiverSettings().SubmitterID, Vorland::ChartPrefixSubmitters());
  cbUsePrefix->setEnabled(offered);
  if (!offered) edtPrefix->clear();
}

void Tfrm835Setup::FormClose() { postGridEdits(); }

void Tfrm835Setup::cbRecordAdjToggled(bool checked) {
  cbRecordAdjIUO->setEnabled(checked);
  if (!checked) cbRecordAdjIUO->setChecked(false);
}

void Tfrm835Setup::cbRecordAdjIUOClick() {
  if (cbRecordAdjIUO->isChecked()) Dialogs::showMessage(QString::fromLatin1(kInternalUseWarning));
}

void Tfrm835Setup::cbUsePrefixToggled(bool checked) { edtPrefix->setEnabled(checked); }

void Tfrm835Setup::ShowPaxFixButton1Click() { Button1->setVisible(true); }

void Tfrm835Setup::carrierChanged() {
  const QModelIndex current = gridCarriers->currentIndex();
  const int row = current.isValid() ? current.row() : (carrierRules->rowCount() > 0 ? 0 : -1);
  try {
    adjustmentMappings->setCarrier(carrierRules->carrierAt(row));
  } catch (const DbError& e) {
    Dialogs::showMessage(e.message());
  }
}

void Tfrm835Setup::Button1Click() {
  Tfrm835View* viewer = win().frm835View;
  if (!viewer) return;
  const QString name = QString::fromLatin1(Tfrm835View::kFixPaxProgram);
  QDir().mkpath(viewer->DownloadFolder());
  QString program = FileFiling::FindFileNoCase(viewer->ProgramFolder() + name);
  if (program.isEmpty()) {
    if (!viewer->DownloadFixPax()) return;
    program = FileFiling::FindFileNoCase(viewer->ProgramFolder() + name);
    if (program.isEmpty()) return;
  }
  // Checked before every start: the file in the program folder may have been
  // changed since it was placed.
  const SignatureCheck::Result check =
      SignatureCheck::verifyDetached(program, program + QStringLiteral(".sig"), Vorland::UpdateSigningKey());
  if (!check.valid) {
    Dialogs::showMessage(QStringLiteral("%1 has no valid signature and was not started. %2").arg(name, check.error));
    return;
  }
  if (SignatureCheck::isWindowsProgram(program)) {
    Dialogs::showMessage(QStringLiteral("%1 is a Windows program and cannot be started on this computer.").arg(name));
    return;
  }
  TfrmSetup* setup = win().frmSetup;
  if (!setup) return;
  setup->RunFixPax->FileName = program;
  setup->RunFixPax->Parameters.clear();
  if (!setup->RunFixPax->Execute()) Dialogs::showMessage(QStringLiteral("%1 could not be started.").arg(name));
}

void Tfrm835Setup::closeEvent(QCloseEvent* event) {
  FormClose();
  QDialog::closeEvent(event);
}

void Tfrm835Setup::keyPressEvent(QKeyEvent* event) {
  // Escape is "&Cancel": the saved options come back rather than an unsaved
  // change staying in force for the windows that read these controls.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    btnCancel->click();
    return;
  }
  QDialog::keyPressEvent(event);
}
