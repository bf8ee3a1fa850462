#include "claims/Tfrm837.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "shell/TfrmPracticeManagement.h"
#include "shell/WindowRegistry.h"
#include "shell/ReceiverSettings.h"
#include "shell/TagSettings.h"
#include "shell/Vorland.h"

namespace {

constexpr TagSettings::Kinds kKinds =
    TagSettings::CheckBox | TagSettings::Edit | TagSettings::ComboBox | TagSettings::RadioGroupKind;
constexpr int kBaseGroup = 100;
const QList<int> kGroups = {100, 101, 102};

const QStringList kQualifiers = {"ZZ", "01", "14", "20", "27", "28", "29", "30", "33"};

using TagSettings::checkBox;
using TagSettings::edit;

QComboBox* combo(const char* name, const QStringList& items, int tag, QWidget* parent) {
  auto* c = new QComboBox(parent);
  c->setObjectName(name);
  c->addItems(items);
  if (tag) TagSettings::setTag(c, tag);
  return c;
}

RadioGroup* radioGroup(const char* name, const QString& title, const QStringList& items, int tag, QWidget* parent) {
  auto* g = new RadioGroup(title, items, parent);
  g->setObjectName(name);
  if (tag) TagSettings::setTag(g, tag);
  g->setItemIndex(0);
  return g;
}

// Bundle codes are procedure codes, always kept in upper case.
void keepUpperCase(QLineEdit* e) {
  QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString& text) {
    const QString upper = text.toUpper();
    if (upper == text) return;
    const int pos = e->cursorPosition();
    e->setText(upper);
    e->setCursorPosition(pos);
  });
}

// The practice link's database; null while it is not open.
Database* practiceDatabase() {
  TfrmPracticeManagement* link = win().frmPracticeManagement;
  return link && link->isPracticeOpen() ? &link->practiceDb() : nullptr;
}

void writeUniquePracticeID(Database& db, const QString& receiverCode, const QString& value) {
  db.exec(R"(UPDATE "MWECR" SET "Extra 5" = :value WHERE "Code" = :cod)", {{":value", value}, {":cod", receiverCode}},
          QStringLiteral("MWECR"));
}

}  // namespace

Tfrm837::Tfrm837(QWidget* parent) : QDialog(parent) {
  setObjectName("frm837");
  setWindowTitle("Claim Options");

  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName("PageControl1");

  // "&General Setup"
  auto* general = new QWidget;
  general->setObjectName("tabGeneral");
  cbxTransMode = combo("cbxTransMode", {"Production", "Test"}, 0, general);
  cbxTransMode->setEnabled(false);
  rgClaimTypeDefault = radioGroup("rgClaimTypeDefault", "Claim Type Default",
                                  {"Professional (1500)", "Institutional (UB)"}, 100, general);
  rgVerRptStyle = radioGroup("rgVerRptStyle", "Verification Report Style", {"Detail", "Summary"}, 100, general);
  rgVerRptStyle->setVisible(false);
  cbInclude4010Claims = checkBox("cbInclude4010Claims", "Include Claims with 4010 EDI Receivers", 101, general);
  cbBuildOnly = checkBox("cbBuildOnly", "Upload File manually. Build File and Mark Status Sent.", 100, general);
  cbPrinterPrompt =
      checkBox("cbPrinterPrompt", "Prompt for Printer before printing EMC Verification Report.", 100, general);
  lblUniquePracID = new QLabel("Unique Practice ID", general);
  lblUniquePracID->setObjectName("lblUniquePracID");
  edtUniquePracID = edit("edtUniquePracID", 0, general);
  edtUniquePracID->setMaxLength(4);
  lblUniquePracID->setVisible(false);
  edtUniquePracID->setVisible(false);
  cmbIRQualifier = combo("cmbIRQualifier", kQualifiers, 100, general);
  cmbISQualifier = combo("cmbISQualifier", kQualifiers, 100, general);
  {
    auto* form = new QFormLayout(general);
    form->addRow("Transmission Mode", cbxTransMode);
    form->addRow(rgClaimTypeDefault);
    form->addRow(rgVerRptStyle);
    form->addRow(cbInclude4010Claims);
    form->addRow(cbBuildOnly);
    form->addRow(cbPrinterPrompt);
    form->addRow(lblUniquePracID, edtUniquePracID);
    form->addRow("Interchange Receiver ID Qualifier (ISA07)", cmbIRQualifier);
    form->addRow("Interchange Sender  ID Qualifier (ISA05)", cmbISQualifier);
  }

  // "More Settings"
  auto* more = new QWidget;
  more->setObjectName("tabMore");
  cbCustom1000A = checkBox("cbCustom1000A", "Send Custom 1000A Sender Name.", 100, more);
  cbCustom1000A->setToolTip("Custom name is kept in the Reciever Comment field.");
  cbUseClassName = checkBox(
      "cbUseClassName",
      "Send Provider Class Name as the Billing Provider Name in loop 2010AA. When billing as a group.", 100, more);
  cbPayToProvider = checkBox("cbPayToProvider", "Send Pay to Provider Loop 2010AB.", 100, more);
  edt2010ABex = edit("edt2010ABex", 100, more);
  cbUCPDesc = checkBox("cbUCPDesc",
                       "Send Unclassified Procedure Description on these codes. SV101-07. Uses Procedure "
                       "Description. Applies to Institutional Claims too.",
                       101, more);
  edtUCPDesc = edit("edtUCPDesc", 100, more);
  {
    auto* form = new QFormLayout(more);
    form->addRow(cbCustom1000A);
    form->addRow(cbUseClassName);
    form->addRow(cbPayToProvider);
    form->addRow("Pay To Provider Exclusions", edt2010ABex);
    form->addRow(cbUCPDesc);
    form->addRow(edtUCPDesc);
  }

  // "Professional"
  auto* professional = new QWidget;
  professional->setObjectName("tabProfessional");
  cbSendProviderasBilling = checkBox("cbSendProviderasBilling",
                                     "Send the Attending Provider address as the Billing Provider address in loop "
                                     "2010AA when billing as a group.",
                                     100, professional);
  cbAmbulance = checkBox("cbAmbulance", "Ambulance Claims", 100, professional);
  cbSendPatient2310C =
      checkBox("cbSendPatient2310C", "Send Patient Address as facility for place of service 12.", 100, professional);
  cbAnesthesiaRelated = checkBox("cbAnesthesiaRelated",
                                 "Send Anesthesia Related Surgical Procedure from custom data.", 100, professional);
  cb2400CLIA = checkBox("cb2400CLIA",
                        "Send Facility CLIA in Loop 2400. When Modifier 1 is 90 and the Insurance type is Medicare. "
                        "Provider's CLIA will be sent in loop 2300.",
                        100, professional);
  cbEmpWC = checkBox("cbEmpWC", "Send Employer from Case as Insured for Worker's Comp.", 100, professional);
  cbLegacyIDs = checkBox("cbLegacyIDs", "Send Legacy IDs for the listed payers.", 100, professional);
  edtLegacyIDPayers = edit("edtLegacyIDPayers", 100, professional);
  cbLegacyIDs->setVisible(false);
  edtLegacyIDPayers->setVisible(false);
  {
    auto* form = new QFormLayout(professional);
    for (QWidget* w : {static_cast<QWidget*>(cbSendProviderasBilling), static_cast<QWidget*>(cbAmbulance),
                       static_cast<QWidget*>(cbSendPatient2310C), static_cast<QWidget*>(cbAnesthesiaRelated),
                       static_cast<QWidget*>(cb2400CLIA), static_cast<QWidget*>(cbEmpWC),
                       static_cast<QWidget*>(cbLegacyIDs), static_cast<QWidget*>(edtLegacyIDPayers)})
      form->addRow(w);
  }

  // "&Institutional"
  auto* institutional = new QWidget;
  institutional->setObjectName("tabInstitutional");
  cbAdmissionDate = checkBox("cbAdmissionDate", "Use First Date of Service as Admission Date", 100, institutional);
  cbUB04Defaults =
      checkBox("cbUB04Defaults", "Use Medisoft UB04 Defaults to fill in missing data.", 100, institutional);
  cbTHCIC = checkBox("cbTHCIC", "THCIC Data Collection", 100, institutional);
  cbSwapRefAssignedUB = checkBox("cbSwapRefAssignedUB",
                                 "Send Referring Provider as Rendering Provider in Loop 2310A. and Claim Provider as "
                                 "Referring Provider in Loop 2310F.",
                                 100, institutional);
  rgClaimType = radioGroup("rgClaimType", "Claim Type", {"Outpatient", "InPatient"}, 100, institutional);
  EDTCAREHCPC = edit("EDTCAREHCPC", 100, institutional);
  EDTCAIDHCPC = edit("EDTCAIDHCPC", 100, institutional);
  EDTBLUEHCPC = edit("EDTBLUEHCPC", 0, institutional);
  for (QLineEdit* e : {EDTCAREHCPC, EDTCAIDHCPC, EDTBLUEHCPC}) {
    e->setMaxLength(10);
    keepUpperCase(e);
  }
  EDTBLUEHCPC->setEnabled(false);
  EDTBLUEHCPC->setVisible(false);
  {
    auto* form = new QFormLayout(institutional);
    form->addRow(cbAdmissionDate);
    form->addRow(cbUB04Defaults);
    form->addRow(cbTHCIC);
    form->addRow(cbSwapRefAssignedUB);
    form->addRow(rgClaimType);
    form->addRow(new QLabel("Default Bundle Code", institutional));
    form->addRow("Medicare", EDTCAREHCPC);
    form->addRow("Medicaid", EDTCAIDHCPC);
    form->addRow("Blue Cross", EDTBLUEHCPC);
  }

  PageControl1->addTab(general, "&General Setup");
  PageControl1->addTab(more, "More Settings");
  PageControl1->addTab(professional, "Professional");
  PageControl1->addTab(institutional, "&Institutional");

  btnSave = new QPushButton("&Save", this);
  btnSave->setObjectName("btnSave");
  btnCancel = new QPushButton("&Cancel", this);
  btnCancel->setObjectName("btnCancel");
  btnDefaults = new QPushButton("Defaults", this);
  btnDefaults->setObjectName("btnDefaults");
  btnDefaults->setVisible(false);
  // Enter in an option's edit must not press "&Save": the options reach the
  // file only when the user saves them.
  for (QPushButton* b : {btnSave, btnCancel, btnDefaults}) b->setAutoDefault(false);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnDefaults);
  buttons->addStretch();
  buttons->addWidget(btnSave);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(PageControl1);
  layout->addLayout(buttons);

  connect(btnSave, &QPushButton::clicked, this, &Tfrm837::btnSaveClick);
  connect(btnCancel, &QPushButton::clicked, this, &Tfrm837::btnCancelClick);

  btnCancelClick();
}

bool Tfrm837::UsesUniquePracticeID(const QString& partnerCode, const QString& submitterID) {
  const QString id = ";" + submitterID + ";";
  return (partnerCode == QLatin1String("AVAILITY") && Vorland::AvailityPracticeIDSubmitters().contains(id)) ||
         (partnerCode == QLatin1String("CAREVU") && Vorland::CareVuPracticeIDSubmitters().contains(id));
}

void Tfrm837::LoadOptions() {
  const ReceiverSettings& rs = receiverSettings();
  cbxTransMode->setCurrentIndex(rs.TransmissionMode == QLatin1String("Test") ? 1 : 0);

  loadedFrom_ = rs.PracticeReceiverSettingsFile;
  for (int group : kGroups) TagSettings::loadINI(this, kSection, loadedFrom_, group, kBaseGroup, kKinds);

  if (edt2010ABex->text().isEmpty()) edt2010ABex->setText(kDefault2010ABExclusions);
  if (edtUCPDesc->text().isEmpty()) edtUCPDesc->setText(kDefaultUCPCodes);

  if (UsesUniquePracticeID(rs.PartnerCode, rs.SubmitterID)) {
    lblUniquePracID->setVisible(true);
    edtUniquePracID->setVisible(true);
    edtUniquePracID->setText(rs.UniquePracticeID);
  }
}

void Tfrm837::btnCancelClick() {
  LoadOptions();
  reject();
}

bool Tfrm837::SaveOptions(Database* practiceDb) {
  ReceiverSettings& rs = receiverSettings();
  QList<TagSettings::GroupFile> files;
  for (int group : kGroups) files.append({rs.PracticeReceiverSettingsFile, group});
  if (!TagSettings::saveGroups(this, kSection, files, kKinds)) return false;

  rs.UniquePracticeID = edtUniquePracID->text();
  if (UsesUniquePracticeID(rs.PartnerCode, rs.SubmitterID) && !rs.UniquePracticeID.isEmpty()) {
    try {
      if (!practiceDb) throw DbError(QStringLiteral("The practice database is not open."));
      writeUniquePracticeID(*practiceDb, rs.ReceiverCode, rs.UniquePracticeID);
    } catch (const DbError& e) {
      Dialogs::message(e.message(), {Dialogs::Button::Ok}, std::nullopt, Dialogs::Icon::Error);
      return false;
    }
  }
  return true;
}

void Tfrm837::btnSaveClick() {
  // A failed save keeps the window open so the user can try again.
  if (SaveOptions(practiceDatabase())) accept();
}

void Tfrm837::showEvent(QShowEvent* event) {
  EDTBLUEHCPC->clear();
  PageControl1->setCurrentIndex(0);
  QDialog::showEvent(event);
}

int Tfrm837::ShowModal() {
  setResult(QDialog::Rejected);
  if (Dialogs::isScripted()) {
    EDTBLUEHCPC->clear();
    PageControl1->setCurrentIndex(0);
    const auto answer = Dialogs::scriptedChoice(windowTitle(), {"Cancel", "Save"});
    if (answer && *answer == QLatin1String("Save")) {
      btnSaveClick();
      return result();
    }
    btnCancelClick();
    return QDialog::Rejected;
  }
  return exec();
}
