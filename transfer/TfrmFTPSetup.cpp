#include "transfer/TfrmFTPSetup.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "platform/SecretStore.h"
#include "shell/ReceiverSettings.h"
#include "shell/TagSettings.h"

namespace {

constexpr TagSettings::Kinds kKinds =
    TagSettings::CheckBox | TagSettings::Edit | TagSettings::Label | TagSettings::RadioGroupKind;

// The groups and their files.
constexpr int kTagOptions = 100;
constexpr int kTagPaySpan = 101;
constexpr int kTagConnectionType = 102;
constexpr int kTagPassphrase = 200;

using TagSettings::checkBox;
using TagSettings::edit;

QLabel* label(const char* name, const QString& caption, int tag, QWidget* parent) {
  auto* l = new QLabel(caption, parent);
  l->setObjectName(name);
  if (tag) TagSettings::setTag(l, tag);
  return l;
}

QPushButton* button(const char* name, const QString& caption, QWidget* parent) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name);
  b->setAutoDefault(false);
  return b;
}

void showError(const QString& text) {
  Dialogs::message(text, {Dialogs::Button::Ok}, std::nullopt, Dialogs::Icon::Error);
}

}  // namespace

TfrmFTPSetup::TfrmFTPSetup(QWidget* parent) : QDialog(parent) {
  setObjectName("frmFTPSetup");
  setWindowTitle("Connection Setup");

  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName("PageControl1");

  // "Connection Settings"
  tabConnection = new QWidget;
  tabConnection->setObjectName("tabConnection");
  edtSubmitterID = edit("edtSubmitterID", 0, tabConnection);
  edtSubmitterID->setReadOnly(true);
  edtPassword = edit("edtPassword", 0, tabConnection);
  edtPassword->setReadOnly(true);
  edtPassword->setEchoMode(QLineEdit::Password);
  edtFTPAddress = edit("edtFTPAddress", 0, tabConnection);
  edtFTPAddress->setReadOnly(true);
  chkPassiveFTP = checkBox("chkPassiveFTP", "Use Active Mode FTP.", kTagOptions, tabConnection);
  cbNoDownload = checkBox("cbNoDownload", "Do not download Reports.", kTagOptions, tabConnection);
  cbNoTReports = checkBox("cbNoTReports", "Do not download IBT, EBT, DPT, EPS, PCS and 99T reports from Availity.",
                          kTagOptions, tabConnection);
  rgEncryptionType =
      new RadioGroup("Connection Type", {"FTP with SSH Encryption", "FTP with SSL Encryption"}, tabConnection);
  rgEncryptionType->setObjectName("rgEncryptionType");
  TagSettings::setTag(rgEncryptionType, kTagConnectionType);
  rgEncryptionType->setItemIndex(0);
  rgEncryptionType->hide();
  cb271Only = checkBox("cb271Only", "271 Only", 0, tabConnection);
  cb271Only->hide();
  btnSetupFTP = button("btnSetupFTP", "Setup FTP", tabConnection);
  auto* identity = new QFormLayout;
  identity->addRow(label("Label1", "Submitter ID", 0, tabConnection), edtSubmitterID);
  identity->addRow(label("Label2", "Submitter Password", 0, tabConnection), edtPassword);
  identity->addRow(label("Label3", "FTP Address", 0, tabConnection), edtFTPAddress);
  auto* connectionLayout = new QVBoxLayout(tabConnection);
  connectionLayout->addLayout(identity);
  connectionLayout->addWidget(chkPassiveFTP);
  connectionLayout->addWidget(cbNoDownload);
  connectionLayout->addWidget(cbNoTReports);
  connectionLayout->addWidget(rgEncryptionType);
  connectionLayout->addWidget(cb271Only);
  connectionLayout->addWidget(btnSetupFTP, 0, Qt::AlignLeft);
  connectionLayout->addStretch();
  PageControl1->addTab(tabConnection, "Connection Settings");

  // "PaySpan"
  tabPaySpan = new QWidget;
  tabPaySpan->setObjectName("tabPaySpan");
  edtPayspanUser = edit("edtPayspanUser", kTagPaySpan, tabPaySpan);
  edtPaySpanPwd = edit("edtPaySpanPwd", kTagPaySpan, tabPaySpan);
  edtPaySpanPwd->setEchoMode(QLineEdit::Password);
  auto* paySpanLayout = new QFormLayout(tabPaySpan);
  paySpanLayout->addRow(label("Label4", "FTP User ID", 0, tabPaySpan), edtPayspanUser);
  paySpanLayout->addRow(label("Label5", "FTP Password", 0, tabPaySpan), edtPaySpanPwd);
  PageControl1->addTab(tabPaySpan, "PaySpan");

  // "PGP Setup": kept with the other options, never shown.
  tabPGP = new QWidget;
  tabPGP->setObjectName("tabPGP");
  lblRecKeyID = label("lblRecKeyID", QString(), kTagOptions, tabPGP);
  lblSndKeyID = label("lblSndKeyID", QString(), kTagOptions, tabPGP);
  edtgpgReceiver = edit("edtgpgReceiver", kTagOptions, tabPGP);
  edtgpgReceiver->setReadOnly(true);
  edtgpgSender = edit("edtgpgSender", kTagOptions, tabPGP);
  edtgpgSender->setReadOnly(true);
  edtP = edit("edtP", kTagPassphrase, tabPGP);
  edtP->setEchoMode(QLineEdit::Password);
  auto* pgpLayout = new QFormLayout(tabPGP);
  pgpLayout->addRow(lblRecKeyID, edtgpgReceiver);
  pgpLayout->addRow(lblSndKeyID, edtgpgSender);
  pgpLayout->addRow(label("Label6", "Passphrase", 0, tabPGP), edtP);
  const int pgpIndex = PageControl1->addTab(tabPGP, "PGP Setup");
  PageControl1->setTabVisible(pgpIndex, false);

  btnSave = button("btnSave", "Save", this);
  btnCancel = button("btnCancel", "&Cancel", this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnSave);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(PageControl1);
  layout->addLayout(buttons);

  connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
  connect(btnCancel, &QPushButton::clicked, this, &TfrmFTPSetup::btnCancelClick);
  connect(btnSetupFTP, &QPushButton::clicked, this, &TfrmFTPSetup::btnSetupFTPClick);

  // Created after the practice link, the settings are usually known now; when
  // they are not, the start-up sequence calls LoadAfterSettings once they are.
  if (SettingsKnown())
    LoadAfterSettings();
  else
    FillFromReceiver();
}

bool TfrmFTPSetup::SettingsKnown() const {
  const ReceiverSettings& rs = receiverSettings();
  return !rs.PartnerCode.isEmpty() && !rs.SubmitterID.isEmpty() && !rs.SharedProductDirectory.isEmpty() &&
         !rs.UserProductDirectory.isEmpty();
}

void TfrmFTPSetup::FillFromReceiver() {
  const ReceiverSettings& rs = receiverSettings();
  edtSubmitterID->setText(rs.SubmitterID);
  edtPassword->setText(rs.SubmitterPassword);
  edtFTPAddress->setText(rs.FTPAddress);
  cbNoDownload->setEnabled(!rs.PartnerCode.isEmpty() &&
                           QString::fromLatin1(kNoDownloadPartners).contains(rs.PartnerCode));
}

bool TfrmFTPSetup::LoadAfterSettings() {
  FillFromReceiver();
  if (!SettingsKnown()) return false;
  btnCancelClick();
  return true;
}

bool TfrmFTPSetup::SaveINI(const QString& fileName, int tag) {
  if (fileName.isEmpty()) {
    showError(TagSettings::writeErrorMessage(fileName, QStringLiteral("No settings file name is known yet.")));
    return false;
  }
  IniFile ini(fileName);
  TagSettings::store(this, ini, kSection, tag, kKinds);
  // The clear text never reaches the file: the protected form replaces it in
  // memory before the file is written.
  for (QLineEdit* secret : {edtPaySpanPwd, edtP}) {
    if (TagSettings::tagOf(secret) != tag) continue;
    const QString folder = receiverSettings().SharedProductDirectory;
    if (folder.isEmpty()) {
      showError(TagSettings::writeErrorMessage(fileName, QStringLiteral("The shared product folder is not known yet.")));
      return false;
    }
    SecretStore store(folder);
    const std::optional<QString> stored = store.protect(secret->text());
    if (!stored) {
      showError(TagSettings::writeErrorMessage(fileName, store.lastError()));
      return false;
    }
    ini.writeString(kSection, secret->objectName(), *stored);
  }
  if (!ini.save()) {
    showError(TagSettings::writeErrorMessage(fileName, ini.errorString()));
    return false;
  }
  return true;
}

void TfrmFTPSetup::LoadINI(const QString& fileName, int tag) {
  if (tag == kTagConnectionType) {
    // Written, never read back: every transfer runs with the first type.
    rgEncryptionType->setItemIndex(0);
    return;
  }
  TagSettings::loadINI(this, kSection, fileName, tag, tag, kKinds);
  for (QLineEdit* secret : {edtPaySpanPwd, edtP}) {
    if (TagSettings::tagOf(secret) != tag || secret->text().isEmpty()) continue;
    SecretStore store(receiverSettings().SharedProductDirectory);
    const std::optional<QString> clear = store.unprotect(secret->text());
    if (clear) {
      secret->setText(*clear);
      continue;
    }
    secret->clear();
    const QString what = secret == edtP ? QStringLiteral("passphrase") : QStringLiteral("PaySpan password");
    showError(QStringLiteral("The stored %1 in %2 could not be read: %3\nEnter it again and save.")
                  .arg(what, fileName, store.lastError()));
  }
}

void TfrmFTPSetup::LoadOptions() {
  const ReceiverSettings& rs = receiverSettings();
  LoadINI(rs.PracticeReceiverSettingsFile, kTagPaySpan);
  if (edtPayspanUser->text().isEmpty()) LoadINI(rs.ReceiverSettingsFile, kTagPaySpan);
  LoadINI(rs.ReceiverSettingsFile, kTagOptions);
  LoadINI(rs.ReceiverSettingsFile, kTagConnectionType);
  LoadINI(rs.ReceiverSettingsFile, kTagPassphrase);
  // The controls' initial texts, saved by an early version before it ever loaded.
  if (edtPayspanUser->text() == QLatin1String("edtPayspanUser")) edtPayspanUser->clear();
  if (edtPaySpanPwd->text() == QLatin1String("edtPaySpanPwd")) edtPaySpanPwd->clear();
  // The hand-over of downloaded files reads it from the shared settings.
  receiverSettings().PGPPassphrase = edtP->text();
}

void TfrmFTPSetup::btnCancelClick() {
  LoadOptions();
  QDialog::reject();
}

void TfrmFTPSetup::reject() { btnCancelClick(); }

bool TfrmFTPSetup::btnSaveClick() {
  if (SettingsKnown()) {
    const ReceiverSettings& rs = receiverSettings();
    // A failed save keeps the window open so the user can try again.
    if (!SaveINI(rs.PracticeReceiverSettingsFile, kTagPaySpan)) return false;
    for (int tag : {kTagOptions, kTagConnectionType, kTagPassphrase})
      if (!SaveINI(rs.ReceiverSettingsFile, tag)) return false;
    if (!ProtectSharedPaySpanPassword()) return false;
    receiverSettings().PGPPassphrase = edtP->text();
  }
  accept();
  return true;
}

// The PaySpan account is saved into the practice file only, yet the shared
// receiver file may still hold a password an earlier version wrote there in
// the clear (it is read from there when the practice file has no user). That
// value is replaced by its protected form, so the account still reads back
// the same and no password stays in the clear.
bool TfrmFTPSetup::ProtectSharedPaySpanPassword() {
  const ReceiverSettings& rs = receiverSettings();
  IniFile ini(rs.ReceiverSettingsFile);
  const QString key = edtPaySpanPwd->objectName();
  const QString value = ini.readString(kSection, key);
  if (value.isEmpty() || SecretStore::isProtected(value)) return true;
  SecretStore store(rs.SharedProductDirectory);
  const std::optional<QString> stored = store.protect(value);
  if (!stored) {
    showError(TagSettings::writeErrorMessage(rs.ReceiverSettingsFile, store.lastError()));
    return false;
  }
  ini.writeString(kSection, key, *stored);
  if (!ini.save()) {
    showError(TagSettings::writeErrorMessage(rs.ReceiverSettingsFile, ini.errorString()));
    return false;
  }
  return true;
}

void TfrmFTPSetup::btnSetupFTPClick() {
  const QList<QPushButton*> buttons = findChildren<QPushButton*>();
  for (QPushButton* b : buttons) b->setEnabled(false);
  Dialogs::showMessage(QStringLiteral("Nothing was done."));
  for (QPushButton* b : buttons) b->setEnabled(true);
}

void TfrmFTPSetup::FormShow() { PageControl1->setCurrentWidget(tabConnection); }

int TfrmFTPSetup::ShowModal() {
  FormShow();
  setResult(QDialog::Rejected);
  if (!Dialogs::isScripted()) return exec();
  const auto answer = Dialogs::scriptedChoice(windowTitle(), {"Cancel", "Save"});
  if (answer && *answer == QLatin1String("Save"))
    btnSaveClick();
  else
    btnCancelClick();
  return result();
}
