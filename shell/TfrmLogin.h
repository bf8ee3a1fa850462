#pragma once
#include <QDialog>
#include <QString>

class Database;
class QAction;
class QLabel;
class QLineEdit;
class QPushButton;

// "Login": asks for a user of the practice-management program and checks the
// name and password against the practice's security table MWSEC. Both edits
// upper-case what is typed.
class TfrmLogin : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmLogin(QWidget* parent = nullptr);

  QLabel* Label1;           // "User Name"
  QLineEdit* edtUserName;
  QLabel* Label2;           // "Password:"
  QLineEdit* mePassword;    // masked
  QPushButton* Button1;     // "OK", the default button
  QPushButton* Button2;     // "Cancel"
  QAction* Action1;         // Ctrl+F1: the support user with an empty password

  // The user name Ctrl+F1 fills in: section "frmLogin", key "SupportUserName"
  // of GlobalSettingsFile, "VORLAND" when not set.
  static constexpr const char* kSection = "frmLogin";
  static constexpr const char* kSupportUserKey = "SupportUserName";
  static constexpr const char* kSupportUserDefault = "VORLAND";
  static QString SupportUserName();

  // What showing the window does: the focus goes to the user name.
  void FormShow();
  // "OK": closes the dialog as confirmed.
  void Button1Click();
  // "Cancel" (also Escape and the close box): empties both edits and closes.
  void Button2Click();
  // Ctrl+F1: the support user name, an empty password, and "OK".
  void Action1Execute();

  // Shows the dialog modally; true when it was closed with "OK". Under a
  // dialog script two input boxes answer instead: the user name, then the
  // password (logged masked); "Cancel" on either cancels.
  bool Execute();

  // What was typed, upper-cased as the edits show it.
  QString UserName() const;
  QString Password() const;

  // Whether MWSEC holds a row whose "Code" equals userCode exactly and whose
  // "Password" equals password. An empty user code never matches: a row with
  // an empty code must not let a cancelled dialog through.
  static bool CheckCredentials(Database& db, const QString& userCode, const QString& password);
  // Whether MWSEC has any row (without users the practice runs unsecured).
  static bool HasUsers(Database& db);

  // The login itself, with the security switch given. Sets LoggedInUser()
  // and returns true when the program may go on; false when the login failed.
  // Database errors are thrown as DbError.
  bool Login(Database& db, bool useSecurity);
  QString LoggedInUser() const { return userCode_; }
  bool DialogShown() const { return dialogShown_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void reject() override;

 private:
  QString userCode_;
  bool dialogShown_ = false;
};
