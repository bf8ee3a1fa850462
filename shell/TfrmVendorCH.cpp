#include "shell/TfrmVendorCH.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QTextEdit>
#include <QVBoxLayout>
#include <exception>
#include <vector>

#include "platform/Dialogs.h"
#include "platform/RegistryStore.h"
#include "shell/ReceiverSettings.h"
#include "shell/Vorland.h"

namespace {

// One line of a contact block: a literal text followed by a configured value
// (item names the value; none: the literal alone, often the empty line).
struct Line {
  const char* literal;
  const char* item = nullptr;
};

struct ContactBlock {
  const char* partner;
  const char* title;
  std::vector<Line> lines;
};

const Line kEmpty{""};

// The clearinghouses' blocks: the first line is the clearinghouse's name; the
// others are its contact data as the installation configures it.
const ContactBlock kBlocks[] = {
    {"AVAILITY", "Availity", {{"", "Street"}, {"", "City State Zip"}, {"support ", "Phone"}, {"", "Web Site"}}},
    {"CAREVU",
     "HealthSmart/CareVu Corporation",
     {{"", "Street"}, {"", "City State Zip"}, {"phone ", "Phone"}, {"fax ", "Fax"}, {"", "Web Site"}}},
    {"GATEWAYEDI", "GatewayEDI", {kEmpty, kEmpty, kEmpty, {"", "Web Site"}}},
    {"INGENIX", "Ingenix", {kEmpty, kEmpty, kEmpty, kEmpty}},
    {"CLAIMMD", "ClaimMD", {kEmpty, kEmpty, kEmpty, kEmpty}},
    {"TMHP",
     "Texas Medicaid",
     {kEmpty, {"Provider Helpline: ", "Provider Helpline"}, {"EDI Helpdesk: ", "EDI Helpdesk"}, {"", "Web Site"}}},
    {"GENERIC", "Generic File Build", {kEmpty, kEmpty, kEmpty, kEmpty}},
    {"EMDEON", "EMDEON", {kEmpty, kEmpty, kEmpty, kEmpty}},
    {"MDONLINE", "MDONLINE", {kEmpty, kEmpty, kEmpty, kEmpty}},
    {"ZIRMED", "ZirMed", {kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, {"", "Web Site"}}},
    {"TRAILBLAZER",
     "Trailblazer GPNET",
     {{"", "Street"}, {"", "City State Zip"}, {"support ", "Phone"}, {"IVR support ", "IVR Phone"}, {"", "Web Site"}}},
    {"ENS", "ENS Health", {kEmpty, kEmpty, kEmpty, {"", "Web Site"}}},
    {"CAPARIO", "Capario", {kEmpty, kEmpty, kEmpty, kEmpty, kEmpty}},
    {"P2PLINK",
     "P2PLINK",
     {{"", "Street"}, {"", "City State Zip"}, {"Phone:    ", "Phone"}, {"Fax:    ", "Fax"}, {"", "Web Site"}}},
    {"UGS", "United Government Services", {{"", "Street"}, {"", "City State Zip"}, kEmpty, {"", "Web Site"}}},
    {"REALMED", "Realmed", {{"An Availity Company"}, kEmpty, kEmpty, kEmpty}},
};

QString vendorValue(const char* name, const QString& defaultValue = QString()) {
  return RegistryStore::readString(QString::fromLatin1(Vorland::kProductKey), QString::fromLatin1(name), defaultValue);
}

QLineEdit* edit(const char* name, QWidget* parent) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  return e;
}

}  // namespace

TfrmVendorCH::TfrmVendorCH(QWidget* parent) : QDialog(parent) {
  setObjectName("frmVendorCH");
  setWindowTitle("frmVendorCH");
  auto* vendor = new QGroupBox("Vendor Information", this);
  edtVendorName = edit("edtVendorName", vendor);
  edtVendorPhone = edit("edtVendorPhone", vendor);
  edtVendorFax = edit("edtVendorFax", vendor);
  edtVendorEmail = edit("edtVendorEmail", vendor);
  edtVendorWebsite = edit("edtVendorWebsite", vendor);
  auto* form = new QFormLayout(vendor);
  form->addRow("Name", edtVendorName);
  form->addRow("Phone", edtVendorPhone);
  form->addRow("Fax", edtVendorFax);
  form->addRow("email", edtVendorEmail);
  form->addRow("website", edtVendorWebsite);

  auto* clearinghouse = new QGroupBox("You are sending claims to", this);
  mmoCHDetails = new QTextEdit(clearinghouse);
  mmoCHDetails->setObjectName("mmoCHDetails");
  mmoCHDetails->setReadOnly(true);
  mmoCHDetails->setAcceptRichText(false);
  auto* inner = new QVBoxLayout(clearinghouse);
  inner->addWidget(mmoCHDetails);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(vendor);
  layout->addWidget(clearinghouse);
  resize(420, 420);
  FormCreate();
}

void TfrmVendorCH::FormCreate() {
  const QString name = edtVendorName->text().toUpper();
  if (!name.isEmpty() && name != QLatin1String("SABLECREST") && name != QLatin1String("VORLANDEMC")) return;
  edtVendorName->setText(vendorValue("Vendor Name", QStringLiteral("Sablecrest")));
  edtVendorPhone->setText(vendorValue("Vendor Phone"));
  edtVendorFax->setText(vendorValue("Vendor Fax"));
  edtVendorEmail->setText(vendorValue("Vendor Email"));
  edtVendorWebsite->setText(vendorValue("Vendor Website"));
}

QStringList TfrmVendorCH::Partners() {
  QStringList out;
  for (const ContactBlock& b : kBlocks) out << QString::fromLatin1(b.partner);
  return out;
}

bool TfrmVendorCH::ContactLines(const QString& partner, QStringList& lines) {
  for (const ContactBlock& b : kBlocks) {
    if (partner != QLatin1String(b.partner)) continue;
    lines.clear();
    lines << QString::fromLatin1(b.title);
    for (const Line& line : b.lines) {
      QString text = QString::fromLatin1(line.literal);
      if (line.item)
        text += RegistryStore::readString(QString::fromLatin1(kContactsKey),
                                          QString::fromLatin1(b.partner) + u' ' + QString::fromLatin1(line.item));
      lines << text;
    }
    return true;
  }
  return false;
}

void TfrmVendorCH::ChangeReceiver() {
  try {
    QStringList lines;
    if (!ContactLines(receiverSettings().PartnerCode, lines)) return;
    mmoCHDetails->clear();
    mmoCHDetails->setPlainText(lines.join(u'\n'));
  } catch (const std::exception& e) {
    Dialogs::showMessage(QString::fromUtf8(e.what()));
  }
}

void TfrmVendorCH::FormShow() { ChangeReceiver(); }

void TfrmVendorCH::showEvent(QShowEvent* event) {
  FormShow();
  QDialog::showEvent(event);
}

int TfrmVendorCH::ShowModal() {
  if (Dialogs::isScripted()) {
    FormShow();
    Dialogs::log(QStringLiteral("SHOW %1").arg(windowTitle()));
    return QDialog::Rejected;
  }
  return exec();
}
