#pragma once
#include <QDialog>
#include <QString>
#include <QStringList>

class QLineEdit;
class QTextEdit;

// "frmVendorCH": who supports the program, and the contact block of the
// clearinghouse the receiver's claims go to (chosen by PartnerCode). The
// vendor's contact and the clearinghouses' streets, phone numbers and web
// sites are configured texts of the registry store (empty by default): the
// vendor's under Software\Sablecrest ("Vendor Name" (default "Sablecrest"),
// "Vendor Phone", "Vendor Fax", "Vendor Email", "Vendor Website"), the
// clearinghouses' under Software\Sablecrest\Clearinghouse Contacts, named by
// partner and item ("AVAILITY Street", "TMHP Provider Helpline", ...).
class TfrmVendorCH : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmVendorCH(QWidget* parent = nullptr);

  static constexpr const char* kContactsKey = "Software\\Sablecrest\\Clearinghouse Contacts";

  // "Vendor Information"; the values are not stored.
  QLineEdit* edtVendorName;
  QLineEdit* edtVendorPhone;
  QLineEdit* edtVendorFax;
  QLineEdit* edtVendorEmail;
  QLineEdit* edtVendorWebsite;
  // "You are sending claims to": read-only.
  QTextEdit* mmoCHDetails;

  // Fills the vendor edits with the vendor's contact when the name edit is
  // empty or still names this program's vendor.
  void FormCreate();
  // Fills the clearinghouse block for PartnerCode; a partner word the table
  // does not hold (compared exactly, with case) leaves the block as it is.
  void ChangeReceiver();
  void FormShow();
  // Shows the window modally; under a dialog script it is logged and closed.
  int ShowModal();

  // The block's lines for a partner word; false when the table has no row for it.
  static bool ContactLines(const QString& partner, QStringList& lines);
  // The sixteen partner words of the table, in its order.
  static QStringList Partners();

 protected:
  void showEvent(QShowEvent* event) override;
};
