#include "remittance/TfrmNewCAS.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/Dialogs.h"
#include "platform/Money.h"
#include "remittance/EntryWidgets.h"

namespace {

const QStringList kGroupItems = {
    QStringLiteral("CO - Contractual Obligation"), QStringLiteral("CR - Corrections and Reversals"),
    QStringLiteral("OA - Other Adjustments"), QStringLiteral("PI - Payer Initiated Reductions"),
    QStringLiteral("PR - Patient Responsibility")};

QLineEdit* box(QWidget* parent, const QString& name, int maxLength = 0) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  if (maxLength > 0) e->setMaxLength(maxLength);
  return e;
}

}  // namespace

TfrmNewCAS::TfrmNewCAS(QWidget* parent) : QDialog(parent) {
  setObjectName("frmNewCAS");
  setWindowTitle("New Adjustment Group");

  cbGroupCode = new QComboBox(this);
  cbGroupCode->setObjectName("cbGroupCode");
  QStringList items = kGroupItems;
  items.sort();
  cbGroupCode->addItems(items);
  cbGroupCode->setCurrentIndex(-1);

  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel("Reason Code", this), 0, 0);
  grid->addWidget(new QLabel("Amount", this), 0, 1);
  grid->addWidget(new QLabel("Units", this), 0, 2);
  for (int k = 0; k < kRows; ++k) {
    // The first row's reason and units are as wide as the practice's fields
    // for them; the other rows take what is typed.
    const int limit = k == 0 ? 5 : 0;
    edtReasonCode[k] = box(this, QStringLiteral("edtReasonCode%1").arg(k + 1), limit);
    edtAmount[k] = box(this, QStringLiteral("edtAmount%1").arg(k + 1));
    edtUnits[k] = box(this, QStringLiteral("edtUnits%1").arg(k + 1), limit);
    grid->addWidget(edtReasonCode[k], k + 1, 0);
    grid->addWidget(edtAmount[k], k + 1, 1);
    grid->addWidget(edtUnits[k], k + 1, 2);
  }

  btnSave = new QPushButton("&Save", this);
  btnSave->setObjectName("btnSave");
  btnCancel = new QPushButton("Cancel", this);
  btnCancel->setObjectName("btnCancel");
  connect(btnSave, &QPushButton::clicked, this, &TfrmNewCAS::btnSaveClick);
  connect(btnCancel, &QPushButton::clicked, this, &TfrmNewCAS::btnCancelClick);
  EnableButtons(false);
  // F3 saves from the group list and from the Cancel button.
  cbGroupCode->installEventFilter(this);
  btnCancel->installEventFilter(this);

  auto* group = new QHBoxLayout;
  group->addWidget(new QLabel("Group Code", this));
  group->addWidget(cbGroupCode, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnSave);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(group);
  layout->addLayout(grid);
  layout->addLayout(buttons);
}

bool TfrmNewCAS::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F3 &&
      (watched == cbGroupCode || watched == btnCancel)) {
    btnSaveClick();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

bool TfrmNewCAS::Execute() {
  Saved = false;
  if (Dialogs::isScripted()) {
    const auto answer = Dialogs::scriptedChoice(windowTitle(), {QStringLiteral("Cancel"), QStringLiteral("Save")});
    if (answer && *answer == QLatin1String("Save"))
      btnSaveClick();
    else
      btnCancelClick();
    return Saved;
  }
  exec();
  return Saved;
}

QString TfrmNewCAS::GroupCode() const {
  return cbGroupCode->currentIndex() < 0 ? QString() : cbGroupCode->currentText().left(2);
}

bool TfrmNewCAS::SelectGroupCode(const QString& code) {
  for (int i = 0; i < cbGroupCode->count(); ++i)
    if (!code.isEmpty() && cbGroupCode->itemText(i).left(2) == code) {
      cbGroupCode->setCurrentIndex(i);
      return true;
    }
  cbGroupCode->setCurrentIndex(-1);
  return false;
}

void TfrmNewCAS::ClearDetail() {
  StatusDetail(false);
  cbGroupCode->setCurrentIndex(-1);
  for (int k = 0; k < kRows; ++k) {
    edtReasonCode[k]->clear();
    edtAmount[k]->clear();
    edtUnits[k]->clear();
  }
}

void TfrmNewCAS::StatusDetail(bool enabled) {
  EntryWidgets::setBoxStatus(cbGroupCode, enabled);
  for (int k = 0; k < kRows; ++k)
    for (QLineEdit* e : {edtReasonCode[k], edtAmount[k], edtUnits[k]}) EntryWidgets::setBoxStatus(e, enabled);
}

void TfrmNewCAS::EnableButtons(bool enabled) {
  btnSave->setEnabled(enabled);
  btnCancel->setEnabled(enabled);
}

bool TfrmNewCAS::ValidateCurr(const QString& text) {
  if (text.isEmpty()) return false;
  for (const QChar c : text)
    if (!c.isDigit() && c != u'.') return false;
  const qsizetype point = text.indexOf(u'.');
  return point < 0 || point >= text.size() - 3;
}

void TfrmNewCAS::ValidateEntry() {
  for (int k = 0; k < kRows; ++k) {
    if (edtReasonCode[k]->text().isEmpty()) {
      edtAmount[k]->clear();
      edtUnits[k]->clear();
    }
    const QString amount = edtAmount[k]->text();
    if (!ValidateCurr(amount) || !Money::tryParse(amount)) edtAmount[k]->setText(QStringLiteral("0.00"));
    bool whole = false;
    edtUnits[k]->text().toInt(&whole);
    if (!whole) edtUnits[k]->setText(QStringLiteral("0"));
  }
}

void TfrmNewCAS::btnSaveClick() {
  Saved = true;
  accept();
}

void TfrmNewCAS::btnCancelClick() { reject(); }

void TfrmNewCAS::reject() {
  // Escape and the close box cancel as the button does.
  cbGroupCode->setCurrentIndex(-1);
  QDialog::reject();
}
