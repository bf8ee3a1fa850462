#include "shell/TfrmLogin.h"

#include <QAction>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSqlQuery>
#include <QValidator>
#include <QVBoxLayout>

#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "shell/ReceiverSettings.h"

namespace {

// Turns what is typed into upper case as it is typed.
class UpperCaseValidator : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int&) const override {
    input = input.toUpper();
    return Acceptable;
  }
};

}  // namespace

TfrmLogin::TfrmLogin(QWidget* parent) : QDialog(parent) {
  setObjectName("frmLogin");
  setWindowTitle("Login");
  setModal(true);

  Label1 = new QLabel("User Name", this);
  Label1->setObjectName("Label1");
  edtUserName = new QLineEdit(this);
  edtUserName->setObjectName("edtUserName");
  edtUserName->setValidator(new UpperCaseValidator(edtUserName));
  Label1->setBuddy(edtUserName);

  Label2 = new QLabel("Password:", this);
  Label2->setObjectName("Label2");
  mePassword = new QLineEdit(this);
  mePassword->setObjectName("mePassword");
  mePassword->setEchoMode(QLineEdit::Password);
  // One "*" per character, whatever mask the desktop style would draw.
  mePassword->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
  mePassword->setValidator(new UpperCaseValidator(mePassword));
  Label2->setBuddy(mePassword);

  Button1 = new QPushButton("OK", this);
  Button1->setObjectName("Button1");
  Button1->setDefault(true);
  Button2 = new QPushButton("Cancel", this);
  Button2->setObjectName("Button2");

  Action1 = new QAction(this);
  Action1->setObjectName("Action1");
  Action1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F1));
  Action1->setShortcutContext(Qt::WindowShortcut);
  addAction(Action1);

  auto* form = new QFormLayout;
  form->addRow(Label1, edtUserName);
  form->addRow(Label2, mePassword);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(Button1);
  buttons->addWidget(Button2);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(buttons);

  connect(Button1, &QPushButton::clicked, this, &TfrmLogin::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TfrmLogin::Button2Click);
  connect(Action1, &QAction::triggered, this, &TfrmLogin::Action1Execute);
}

QString TfrmLogin::SupportUserName() {
  const QString file = receiverSettings().GlobalSettingsFile;
  if (file.isEmpty()) return QString::fromLatin1(kSupportUserDefault);
  const QString name = IniFile(file).readString(kSection, kSupportUserKey, QString::fromLatin1(kSupportUserDefault));
  return name.toUpper();
}

void TfrmLogin::FormShow() { edtUserName->setFocus(Qt::OtherFocusReason); }

void TfrmLogin::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
  FormShow();
}

void TfrmLogin::Button1Click() { accept(); }

void TfrmLogin::Button2Click() { reject(); }

void TfrmLogin::reject() {
  edtUserName->clear();
  mePassword->clear();
  QDialog::reject();
}

void TfrmLogin::Action1Execute() {
  edtUserName->setText(SupportUserName());
  mePassword->clear();
  Button1->click();
}

QString TfrmLogin::UserName() const { return edtUserName->text().toUpper(); }

QString TfrmLogin::Password() const { return mePassword->text().toUpper(); }

bool TfrmLogin::Execute() {
  edtUserName->clear();
  mePassword->clear();
  if (!Dialogs::isScripted()) return exec() == QDialog::Accepted;

  const auto user = Dialogs::inputBox(windowTitle(), Label1->text());
  if (!user) {
    Button2Click();
    return false;
  }
  const auto password = Dialogs::inputBox(windowTitle(), Label2->text(), QString(), true);
  if (!password) {
    Button2Click();
    return false;
  }
  edtUserName->setText(user->toUpper());
  mePassword->setText(password->toUpper());
  setResult(QDialog::Accepted);
  return true;
}

bool TfrmLogin::HasUsers(Database& db) {
  QSqlQuery q = db.exec(QStringLiteral("SELECT 1 FROM \"MWSEC\""), {}, QStringLiteral("MWSEC"));
  const bool any = q.next();
  q.finish();
  return any;
}

bool TfrmLogin::CheckCredentials(Database& db, const QString& userCode, const QString& password) {
  if (userCode.isEmpty()) return false;
  QSqlQuery q = db.exec(QStringLiteral("SELECT \"Code\", \"Password\" FROM \"MWSEC\" WHERE \"Code\" = :code"),
                        {{QStringLiteral("code"), userCode}}, QStringLiteral("MWSEC"));
  bool ok = false;
  while (!ok && q.next()) {
    // Compared as stored: the database's "=" may ignore case or trailing
    // blanks, the check must not.
    ok = q.value(0).toString() == userCode && q.value(1).toString() == password;
  }
  q.finish();
  return ok;
}

bool TfrmLogin::Login(Database& db, bool useSecurity) {
  userCode_.clear();
  dialogShown_ = false;
  if (!useSecurity) return true;
  if (!HasUsers(db)) return true;

  dialogShown_ = true;
  const bool confirmed = Execute();
  const QString user = UserName();
  const QString password = Password();
  edtUserName->clear();
  mePassword->clear();
  if (!confirmed || user.isEmpty()) return false;
  if (!CheckCredentials(db, user, password)) return false;
  userCode_ = user;
  return true;
}
