// The clearinghouse information window: the vendor's contact, and the contact
// block of the receiver's clearinghouse chosen by its exact partner word.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTextEdit>

#include "platform/RegistryStore.h"
#include "shell/ReceiverSettings.h"
#include "shell/TfrmVendorCH.h"
#include "shell/Vorland.h"
#include "tests/support/DialogScript.h"

namespace {

QString shownFor(TfrmVendorCH& window, const QString& partner) {
  receiverSettings().PartnerCode = partner;
  window.ShowModal();
  return window.mmoCHDetails->toPlainText();
}

}  // namespace

TEST(VendorCH, VendorDefaultsAreSablecrestAndTheConfiguredContact) {
  {
    TfrmVendorCH window;
    EXPECT_EQ(window.windowTitle(), "frmVendorCH");
    EXPECT_EQ(window.edtVendorName->text(), "Sablecrest");
    for (QLineEdit* e : {window.edtVendorPhone, window.edtVendorFax, window.edtVendorEmail, window.edtVendorWebsite})
      EXPECT_TRUE(e->text().isEmpty()) << e->objectName().toStdString();
    EXPECT_TRUE(window.mmoCHDetails->isReadOnly());
    EXPECT_TRUE(window.mmoCHDetails->toPlainText().isEmpty());
  }
  RegistryStore::writeString(Vorland::kProductKey, "Vendor Phone", "555-0100");
  RegistryStore::writeString(Vorland::kProductKey, "Vendor Website", "https://support.example.test");
  TfrmVendorCH window;
  EXPECT_EQ(window.edtVendorPhone->text(), "555-0100");
  EXPECT_EQ(window.edtVendorWebsite->text(), "https://support.example.test");
  // A name of another vendor stays.
  window.edtVendorName->setText("Other Vendor");
  window.edtVendorPhone->setText("1");
  window.FormCreate();
  EXPECT_EQ(window.edtVendorPhone->text(), "1");
}

TEST(VendorCH, PartnerWordChoosesTheBlockExactlyAndAShowingEmptiesItFirst) {
  RegistryStore::writeString(TfrmVendorCH::kContactsKey, "AVAILITY Street", "1 Main St");
  RegistryStore::writeString(TfrmVendorCH::kContactsKey, "AVAILITY Phone", "800-555-0101");
  RegistryStore::writeString(TfrmVendorCH::kContactsKey, "TMHP EDI Helpdesk", "800-555-0102");
  TfrmVendorCH window;
  struct Case {
    const char* partner;
    const char* text;
  };
  const Case cases[] = {
      {"CLAIMMD", "ClaimMD\n\n\n\n"},
      {"AVAILITY", "Availity\n1 Main St\n\nsupport 800-555-0101\n"},
      {"AVAILITY", "Availity\n1 Main St\n\nsupport 800-555-0101\n"},  // again: the same, not twice
      {"availity", "Availity\n1 Main St\n\nsupport 800-555-0101\n"},  // no row: the block stays
      {"TMHP", "Texas Medicaid\n\nProvider Helpline: \nEDI Helpdesk: 800-555-0102\n"},
      {"REALMED", "Realmed\nAn Availity Company\n\n\n"},
      {"ZIRMED", "ZirMed\n\n\n\n\n\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(shownFor(window, c.partner), c.text) << c.partner;

  TfrmVendorCH fresh;
  EXPECT_EQ(shownFor(fresh, "availity"), "");
  EXPECT_EQ(TfrmVendorCH::Partners().size(), 16);
  EXPECT_TRUE(TestDialogs::dialogLog().contains("LOG SHOW frmVendorCH"));
}
