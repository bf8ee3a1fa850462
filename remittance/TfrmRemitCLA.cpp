#include "remittance/TfrmRemitCLA.h"

#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "remittance/CodeTables.h"
#include "remittance/EntryWidgets.h"
#include "shell/ReceiverSettings.h"
#include "shell/PrimaryPayments.h"
#include "shell/TfrmPracticeManagement.h"
#include "shell/WindowRegistry.h"

namespace {

const QString kTable = QStringLiteral("MWERC");

// Stored amounts keep their sign on screen, so that saving a claim again
// never turns a negative amount that the other-payer loops send into a
// positive one. Only the posted payments' total is shown as its magnitude.
const QString kStoredFormat = QStringLiteral("#.##;-#.##;0");
const QString kPaymentFormat = QStringLiteral("#.##;#.##;0");

const QStringList kGroupItems = {QString(),          QStringLiteral("CO"), QStringLiteral("CR"),
                                 QStringLiteral("OA"), QStringLiteral("PI"), QStringLiteral("PR")};

QString groupField(int g, const QString& word) { return QStringLiteral("%1 %2").arg(g).arg(word); }
QString rowField(int g, const QString& word, int k) { return QStringLiteral("%1 %2 %3").arg(g).arg(word).arg(k); }

// The fields "&Save" writes: every field the window edits, never the keys,
// "Coverage Amount" (only a recorded 835 knows it) or the groups 3 to 6.
QStringList savedFields() {
  QStringList out = {QStringLiteral("Adjudication Date"), QStringLiteral("Payer Amount Paid"),
                     QStringLiteral("Patient Amount Paid"), QStringLiteral("HCPCS Payable"),
                     QStringLiteral("ESRD Paid"), QStringLiteral("Professional Component Billed"),
                     QStringLiteral("Reimbursement Rate"), QStringLiteral("Tax"),
                     QStringLiteral("Pre-Tax Claim Total"), QStringLiteral("Discount Amount"),
                     QStringLiteral("Per Day Limit"), QStringLiteral("Patient Responsible")};
  for (int r = 1; r <= 5; ++r) out << QStringLiteral("Remark Code %1").arg(r);
  for (int g = 1; g <= TfrmRemitCLA::kGroups; ++g) {
    out << groupField(g, QStringLiteral("Group Code"));
    for (const char* word : {"Reason Code", "Amount", "Units"})
      for (int k = 1; k <= TfrmRemitCLA::kRows; ++k) out << rowField(g, QString::fromLatin1(word), k);
  }
  return out;
}

QLineEdit* box(QWidget* parent, const QString& name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  return e;
}

QString stored(const QVariant& value, const QString& mask) {
  return value.isNull() ? QString() : Money::fromRaw(value.toLongLong()).format(mask);
}

QString storedUnits(const QVariant& value) {
  return value.isNull() ? QString() : Money::fromInt(value.toLongLong()).format(kStoredFormat);
}

}  // namespace

TfrmRemitCLA::TfrmRemitCLA(QWidget* parent) : QDialog(parent) {
  setObjectName("frmRemitCLA");
  setWindowTitle("Claim Payment Detail");

  lblChart = new QLabel(this);
  lblChart->setObjectName("lblChart");
  lblClm = new QLabel(this);
  lblClm->setObjectName("lblClm");
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName("PageControl1");

  // "General".
  auto* general = new QWidget(PageControl1);
  general->setObjectName("tsGeneral");
  auto* form = new QGridLayout(general);
  edtAdjDate = new QDateEdit(general);
  edtAdjDate->setObjectName("edtAdjDate");
  edtAdjDate->setCalendarPopup(true);
  edtAdjDate->setDisplayFormat(QStringLiteral("MM/dd/yyyy"));
  sbAdjudDate = new QToolButton(general);
  sbAdjudDate->setObjectName("sbAdjudDate");
  sbAdjudDate->setText("...");
  sbAdjudDate->setToolTip("Latest primary payment date");
  edtPayerAmtPaid = box(general, "edtPayerAmtPaid");
  edtPayerAmtPaid->setReadOnly(true);
  sbPayTotal = new QToolButton(general);
  sbPayTotal->setObjectName("sbPayTotal");
  sbPayTotal->setText("...");
  sbPayTotal->setToolTip("Total of the posted primary payments");
  edtPatientAmtPaid = box(general, "edtPatientAmtPaid");
  edtHCPCSPayable = box(general, "edtHCPCSPayable");
  edtESRDPaid = box(general, "edtESRDPaid");
  edtNonPayablePCB = box(general, "edtNonPayablePCB");
  edtRRate = box(general, "edtRRate");
  edtTax = box(general, "edtTax");
  edtPreTax = box(general, "edtPreTax");
  edtDiscount = box(general, "edtDiscount");
  edtPerDayLimit = box(general, "edtPerDayLimit");
  edtPatientResponsible = box(general, "edtPatientResponsible");
  int line = 0;
  auto addLine = [&](const QString& label, QWidget* field, QWidget* extra = nullptr) {
    form->addWidget(new QLabel(label, general), line, 0);
    form->addWidget(field, line, 1);
    if (extra) form->addWidget(extra, line, 2);
    ++line;
  };
  addLine("Adjudication Date", edtAdjDate, sbAdjudDate);
  addLine("Payer Amount Paid", edtPayerAmtPaid, sbPayTotal);
  auto* patientNote = new QLabel("This is the amount paid to the insured or patient by primary payer.", general);
  patientNote->setWordWrap(true);
  addLine("Patient Amount Paid", edtPatientAmtPaid, patientNote);
  addLine("HCPCS Payable", edtHCPCSPayable);
  addLine("ESRD Paid", edtESRDPaid);
  addLine("Non Payable PCB", edtNonPayablePCB);
  addLine("Reimbursement Rate", edtRRate);
  addLine("Tax", edtTax);
  addLine("Pre-Tax Claim Total", edtPreTax);
  addLine("Discount", edtDiscount);
  addLine("Per Day Limit", edtPerDayLimit);
  addLine("Patient Responsible Amount", edtPatientResponsible);
  form->setRowStretch(line, 1);
  PageControl1->addTab(general, "General");

  // "MOA".
  auto* moa = new QWidget(PageControl1);
  moa->setObjectName("tsMOA");
  auto* moaLayout = new QGridLayout(moa);
  for (int r = 0; r < 5; ++r) {
    edtRemark[r] = box(moa, QStringLiteral("edtRemark%1").arg(r + 1));
    moaLayout->addWidget(new QLabel(QStringLiteral("Remark %1").arg(r + 1), moa), r, 0);
    moaLayout->addWidget(edtRemark[r], r, 1);
    QLineEdit* e = edtRemark[r];
    connect(e, &QLineEdit::textChanged, this, [this, e](const QString& text) {
      const QString upper = text.toUpper();
      if (upper != text) {
        const int pos = e->cursorPosition();
        e->setText(upper);  // comes back here with the upper-case text
        e->setCursorPosition(pos);
        return;
      }
      LocateRemark(text);
    });
    e->installEventFilter(this);
  }
  remarks_ = new EntryRowsModel({{QStringLiteral("Code"), QStringLiteral("Code")},
                                 {QStringLiteral("DESCRIPTION"), QStringLiteral("DESCRIPTION")}},
                                this);
  grdMOA = new QTableView(moa);
  grdMOA->setObjectName("grdMOA");
  grdMOA->setModel(remarks_);
  grdMOA->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grdMOA->setSelectionBehavior(QAbstractItemView::SelectRows);
  grdMOA->setSelectionMode(QAbstractItemView::SingleSelection);
  grdMOA->horizontalHeader()->setStretchLastSection(true);
  connect(grdMOA->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) { showRemark(current.row()); });
  mmoMOA = new QPlainTextEdit(moa);
  mmoMOA->setObjectName("mmoMOA");
  mmoMOA->setReadOnly(true);
  moaLayout->addWidget(grdMOA, 0, 2, 5, 1);
  moaLayout->addWidget(mmoMOA, 5, 0, 1, 3);
  PageControl1->addTab(moa, "MOA");

  // "CAS 1" and "CAS 2".
  for (int g = 0; g < kGroups; ++g) {
    auto* page = new QWidget(PageControl1);
    page->setObjectName(QStringLiteral("tsCAS%1").arg(g + 1));
    auto* grid = new QGridLayout(page);
    cbGroupCode[g] = new QComboBox(page);
    cbGroupCode[g]->setObjectName(QStringLiteral("cb%1GroupCode").arg(g + 1));
    cbGroupCode[g]->addItems(kGroupItems);
    grid->addWidget(new QLabel("Group Code", page), 0, 0);
    grid->addWidget(cbGroupCode[g], 0, 1);
    grid->addWidget(new QLabel("Reason", page), 1, 1);
    grid->addWidget(new QLabel("Amount", page), 1, 2);
    grid->addWidget(new QLabel("Units", page), 1, 3);
    for (int k = 0; k < kRows; ++k) {
      edtReason[g][k] = box(page, QStringLiteral("edt%1Reason%2").arg(g + 1).arg(k + 1));
      edtAmount[g][k] = box(page, QStringLiteral("edt%1Amount%2").arg(g + 1).arg(k + 1));
      edtUnits[g][k] = box(page, QStringLiteral("edt%1Units%2").arg(g + 1).arg(k + 1));
      grid->addWidget(new QLabel(QString::number(k + 1), page), k + 2, 0);
      grid->addWidget(edtReason[g][k], k + 2, 1);
      grid->addWidget(edtAmount[g][k], k + 2, 2);
      grid->addWidget(edtUnits[g][k], k + 2, 3);
    }
    grid->setRowStretch(kRows + 2, 1);
    PageControl1->addTab(page, QStringLiteral("CAS %1").arg(g + 1));
  }

  btnSave = new QPushButton("&Save", this);
  btnSave->setObjectName("btnSave");
  btnCancel = new QPushButton("C&ancel", this);
  btnCancel->setObjectName("btnCancel");
  btnDelete = new QPushButton("Delete", this);
  btnDelete->setObjectName("btnDelete");
  connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
  connect(btnCancel, &QPushButton::clicked, this, &TfrmRemitCLA::btnCancelClick);
  connect(btnDelete, &QPushButton::clicked, this, &TfrmRemitCLA::btnDeleteClick);
  connect(sbPayTotal, &QToolButton::clicked, this, &TfrmRemitCLA::sbPayTotalClick);
  connect(sbAdjudDate, &QToolButton::clicked, this, &TfrmRemitCLA::sbAdjudDateClick);

  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel("Chart:", this));
  top->addWidget(lblChart);
  top->addSpacing(20);
  top->addWidget(new QLabel("Claim:", this));
  top->addWidget(lblClm);
  top->addStretch();
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(btnSave);
  buttons->addWidget(btnCancel);
  buttons->addWidget(btnDelete);
  buttons->addStretch();
  auto* body = new QHBoxLayout;
  body->addWidget(PageControl1, 1);
  body->addLayout(buttons);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(body);
}

TfrmRemitCLA::~TfrmRemitCLA() = default;

bool TfrmRemitCLA::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress)
    for (QLineEdit* e : edtRemark)
      if (watched == e) LocateRemark(e->text());
  return QDialog::eventFilter(watched, event);
}

Database& TfrmRemitCLA::practice() {
  TfrmPracticeManagement* link = win().frmPracticeManagement;
  if (!link) throw DbError(QStringLiteral("The practice database is not open."));
  return link->practiceDb();
}

QList<QVariantMap> TfrmRemitCLA::qryERCLA(qint64 claimNumber, const QString& chartNumber) {
  return practice().rows(
      QStringLiteral("SELECT * FROM \"MWERC\" WHERE \"Chart Number\" = :chart AND \"Claim Number\" = :claim"),
      {{"chart", chartNumber}, {"claim", claimNumber}});
}

// Boxes.

QList<QPair<QLineEdit*, QString>> TfrmRemitCLA::amountBoxes() const {
  return {{edtPayerAmtPaid, QStringLiteral("Payer Amount Paid")},
          {edtPatientAmtPaid, QStringLiteral("Patient Amount Paid")},
          {edtHCPCSPayable, QStringLiteral("HCPCS Payable")},
          {edtESRDPaid, QStringLiteral("ESRD Paid")},
          {edtNonPayablePCB, QStringLiteral("Professional Component Billed")},
          {edtRRate, QStringLiteral("Reimbursement Rate")},
          {edtTax, QStringLiteral("Tax")},
          {edtPreTax, QStringLiteral("Pre-Tax Claim Total")},
          {edtDiscount, QStringLiteral("Discount Amount")},
          {edtPerDayLimit, QStringLiteral("Per Day Limit")},
          {edtPatientResponsible, QStringLiteral("Patient Responsible")}};
}

QList<QWidget*> TfrmRemitCLA::boxes() const {
  QList<QWidget*> out = {edtAdjDate};
  for (const auto& [e, field] : amountBoxes()) out << e;
  for (QLineEdit* e : edtRemark) out << e;
  for (int g = 0; g < kGroups; ++g) {
    out << cbGroupCode[g];
    for (int k = 0; k < kRows; ++k) out << edtReason[g][k] << edtAmount[g][k] << edtUnits[g][k];
  }
  return out;
}

void TfrmRemitCLA::StatusDetail(bool enabled) {
  for (QWidget* w : boxes()) EntryWidgets::setBoxStatus(w, enabled);
}

void TfrmRemitCLA::ClearDetail() {
  StatusDetail(false);
  for (QWidget* w : boxes()) {
    if (auto* e = qobject_cast<QLineEdit*>(w)) e->clear();
    if (auto* c = qobject_cast<QComboBox*>(w)) c->setCurrentIndex(0);
  }
}

bool TfrmRemitCLA::ValidateCurr(const QString& text) {
  if (text.isEmpty() || !Money::tryParse(text)) return false;
  const qsizetype point = text.indexOf(u'.');
  return point < 0 || point >= text.size() - 3;
}

QVariantMap TfrmRemitCLA::ClearSQLParam() {
  QVariantMap params;
  for (const QString& field : savedFields()) params.insert(field, QVariant());
  return params;
}

// Loading.

bool TfrmRemitCLA::OpenDetail(qint64 claimNumber, const QString& chartNumber) {
  PageControl1->setCurrentIndex(0);
  ClearDetail();
  StatusDetail(true);
  claim_ = claimNumber;
  chart_ = chartNumber;
  loaded_.clear();
  if (claimNumber < 1) {
    Dialogs::showMessage(QStringLiteral("The claim selected was invalid."));
    return false;
  }
  loaded_ = qryERCLA(claimNumber, chartNumber);
  lblClm->setText(QString::number(claimNumber));
  lblChart->setText(chartNumber);
  edtAdjDate->setDate(Clock::today());
  // Two rows for one claim are the practice's to sort out: neither is shown,
  // and a save writes both.
  if (loaded_.size() == 1) loadRow(loaded_.first());
  qryMOA();
  sbPayTotalClick();
  sbAdjudDateClick();
  return true;
}

void TfrmRemitCLA::loadRow(const QVariantMap& row) {
  const QDate adjudicated = QDate::fromString(row.value("Adjudication Date").toString().left(10), Qt::ISODate);
  if (adjudicated.isValid()) edtAdjDate->setDate(adjudicated);
  for (int r = 0; r < 5; ++r) {
    const QString remark = row.value(QStringLiteral("Remark Code %1").arg(r + 1)).toString();
    if (!remark.isEmpty()) edtRemark[r]->setText(remark);
  }
  for (const auto& [e, field] : amountBoxes()) e->setText(stored(row.value(field), kStoredFormat));
  for (int g = 0; g < kGroups; ++g) {
    const int index = kGroupItems.indexOf(row.value(groupField(g + 1, QStringLiteral("Group Code"))).toString());
    cbGroupCode[g]->setCurrentIndex(index > 0 ? index : 0);
    for (int k = 0; k < kRows; ++k) {
      edtReason[g][k]->setText(row.value(rowField(g + 1, QStringLiteral("Reason Code"), k + 1)).toString());
      edtAmount[g][k]->setText(stored(row.value(rowField(g + 1, QStringLiteral("Amount"), k + 1)), kStoredFormat));
      edtUnits[g][k]->setText(storedUnits(row.value(rowField(g + 1, QStringLiteral("Units"), k + 1))));
    }
  }
}

void TfrmRemitCLA::sbPayTotalClick() {
  const Money total = win().frmPracticeManagement->primaryPayments().qryPaytotal(claim_);
  edtPayerAmtPaid->setText(total.format(kPaymentFormat));
}

void TfrmRemitCLA::sbAdjudDateClick() {
  const std::optional<QDate> latest = win().frmPracticeManagement->primaryPayments().latestPaymentDate(claim_);
  edtAdjDate->setDate(latest.value_or(Clock::today()));
}

bool TfrmRemitCLA::CheckMinimum(qint64 claimNumber, const QString& chartNumber) {
  if (claimNumber <= 0) return false;
  const QList<QVariantMap> rows = qryERCLA(claimNumber, chartNumber);
  if (rows.isEmpty()) return false;
  return !rows.first().value("Adjudication Date").isNull() && !rows.first().value("Payer Amount Paid").isNull();
}

// The remark code table.

void TfrmRemitCLA::qryMOA() {
  QList<QVariantMap> rows;
  CodeTables::Lookup codes(receiverSettings().SharedProductDirectory);
  for (const auto& [code, description] : codes.allRemarks())
    rows << QVariantMap{{QStringLiteral("Code"), code}, {QStringLiteral("DESCRIPTION"), description}};
  remarksOpen_ = true;
  remarks_->setRows(rows);
  mmoMOA->clear();
  if (!rows.isEmpty()) grdMOA->setCurrentIndex(remarks_->index(0, 0));
}

void TfrmRemitCLA::showRemark(int row) {
  mmoMOA->setPlainText(row >= 0 && row < remarks_->rows().size()
                           ? remarks_->rows()[row].value(QStringLiteral("DESCRIPTION")).toString()
                           : QString());
}

void TfrmRemitCLA::LocateRemark(const QString& code) {
  if (!remarksOpen_) return;
  const QList<QVariantMap>& rows = remarks_->rows();
  for (int i = 0; i < rows.size(); ++i)
    if (rows[i].value(QStringLiteral("Code")).toString() == code) {
      grdMOA->setCurrentIndex(remarks_->index(i, 0));
      showRemark(i);
      return;
    }
}

QString TfrmRemitCLA::CurrentRemarkCode() const {
  const int row = grdMOA->currentIndex().row();
  if (!remarksOpen_ || row < 0 || row >= remarks_->rows().size()) return QString();
  return remarks_->rows()[row].value(QStringLiteral("Code")).toString();
}

// Saving.

void TfrmRemitCLA::updtERC(const QVariantMap& values) {
  QStringList sets;
  QVariantMap params;
  int n = 0;
  for (auto it = values.cbegin(); it != values.cend(); ++it, ++n) {
    const QString name = QStringLiteral("f%1").arg(n);
    sets << QStringLiteral("%1 = :%2").arg(Database::quoted(it.key()), name);
    params.insert(name, it.value());
  }
  params.insert(QStringLiteral("chart"), chart_);
  params.insert(QStringLiteral("claim"), claim_);
  practice().exec(QStringLiteral("UPDATE \"MWERC\" SET %1 WHERE \"Chart Number\" = :chart AND \"Claim Number\" = :claim")
                      .arg(sets.join(QStringLiteral(", "))),
                  params, kTable);
}

void TfrmRemitCLA::tblMWERC(const QVariantMap& values) {
  QVariantMap row = values;
  row.insert(QStringLiteral("Chart Number"), chart_);
  row.insert(QStringLiteral("Claim Number"), claim_);
  practice().insert(kTable, row);
}

void TfrmRemitCLA::qryDel() {
  practice().exec(QStringLiteral("DELETE FROM \"MWERC\" WHERE \"Chart Number\" = :chart AND \"Claim Number\" = :claim"),
                  {{"chart", chart_}, {"claim", claim_}}, kTable);
}

std::optional<QVariantMap> TfrmRemitCLA::savedValues(QString& error) {
  QVariantMap values = ClearSQLParam();
  values.insert(QStringLiteral("Adjudication Date"), edtAdjDate->date().toString(Qt::ISODate));
  for (int r = 0; r < 5; ++r) values.insert(QStringLiteral("Remark Code %1").arg(r + 1), edtRemark[r]->text());
  // An amount that is not one is no error: the box is emptied and the field
  // left without a value.
  for (const auto& [e, field] : amountBoxes()) {
    if (ValidateCurr(e->text()))
      values.insert(field, QVariant::fromValue(Money::parse(e->text()).raw()));
    else
      e->clear();
  }
  // A group is stored only with its group code; a reason is stored with its
  // amount, which it cannot do without, and its units when given.
  for (int g = 0; g < kGroups; ++g) {
    const QString code = cbGroupCode[g]->currentText();
    if (code.isEmpty()) continue;
    values.insert(groupField(g + 1, QStringLiteral("Group Code")), code);
    const QString tab = PageControl1->tabText(2 + g);
    for (int k = 0; k < kRows; ++k) {
      const QString reason = edtReason[g][k]->text();
      if (reason.isEmpty()) continue;
      const QString place = QStringLiteral("%1, row %2").arg(tab).arg(k + 1);
      const QString amountText = edtAmount[g][k]->text();
      const std::optional<Money> amount = Money::tryParse(amountText);
      if (!amount) {
        error = amountText.trimmed().isEmpty()
                    ? QStringLiteral("%1, Amount: reason %2 has no amount.").arg(place, reason)
                    : QStringLiteral("%1, Amount: \"%2\" is not a valid amount for reason %3.")
                          .arg(place, amountText, reason);
        PageControl1->setCurrentIndex(2 + g);
        edtAmount[g][k]->setFocus();
        return std::nullopt;
      }
      values.insert(rowField(g + 1, QStringLiteral("Reason Code"), k + 1), reason);
      values.insert(rowField(g + 1, QStringLiteral("Amount"), k + 1), QVariant::fromValue(amount->raw()));
      const QString unitsText = edtUnits[g][k]->text();
      if (unitsText.isEmpty()) continue;
      bool whole = false;
      const int units = unitsText.trimmed().toInt(&whole);
      if (!whole) {
        error = QStringLiteral("%1, Units: \"%2\" is not a whole number of units for reason %3.")
                    .arg(place, unitsText, reason);
        PageControl1->setCurrentIndex(2 + g);
        edtUnits[g][k]->setFocus();
        return std::nullopt;
      }
      values.insert(rowField(g + 1, QStringLiteral("Units"), k + 1), units);
    }
  }
  return values;
}

bool TfrmRemitCLA::btnSaveClick() {
  StatusDetail(false);
  QString error;
  const std::optional<QVariantMap> values = savedValues(error);
  if (!values) {
    StatusDetail(true);
    Dialogs::showMessage(error + QStringLiteral(" Nothing was saved."));
    return false;
  }
  try {
    if (!loaded_.isEmpty())
      updtERC(*values);
    else
      tblMWERC(*values);
  } catch (const DbError& e) {
    StatusDetail(true);
    Dialogs::showMessage(QStringLiteral("The claim detail could not be saved: %1 Nothing was saved.").arg(e.message()));
    return false;
  }
  accept();
  return true;
}

void TfrmRemitCLA::btnDeleteClick() {
  if (Dialogs::message(QStringLiteral("Are you sure you want to delete this claim detail record?"),
                       {Dialogs::Button::Yes, Dialogs::Button::No}, std::nullopt, Dialogs::Icon::Information) !=
      Dialogs::Button::Yes)
    return;
  qryDel();
  accept();
}

void TfrmRemitCLA::btnCancelClick() { reject(); }

void TfrmRemitCLA::reject() {
  // Escape and the close box cancel as the button does: nothing is written.
  ClearDetail();
  StatusDetail(true);
  QDialog::reject();
}

// Showing.

void TfrmRemitCLA::ShowDetail(qint64 claimNumber, const QString& chartNumber) {
  try {
    if (!OpenDetail(claimNumber, chartNumber)) return;
    runModal();
  } catch (const DbError& e) {
    Dialogs::showMessage(e.message());
  }
  remarks_->setRows({});
  remarksOpen_ = false;
}

void TfrmRemitCLA::runModal() {
  setResult(QDialog::Rejected);
  if (!Dialogs::isScripted()) {
    exec();
    return;
  }
  // Nothing can press the buttons of a window no one sees: the script names
  // them, one at a time; running out of answers cancels.
  const QStringList offered = {QStringLiteral("Cancel"), QStringLiteral("Save"), QStringLiteral("Delete")};
  for (;;) {
    const auto answer = Dialogs::scriptedChoice(windowTitle(), offered);
    if (!answer || *answer == offered[0]) {
      btnCancelClick();
      return;
    }
    if (*answer == offered[1]) {
      if (btnSaveClick()) return;
    } else if (*answer == offered[2]) {
      btnDeleteClick();
      if (result() == QDialog::Accepted) return;
    } else {
      btnCancelClick();
      return;
    }
  }
}
