#include "remittance/TfrmRemitTRN.h"

#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "remittance/EntryWidgets.h"
#include "remittance/TfrmNewCAS.h"
#include "shell/PrimaryPayments.h"
#include "shell/TfrmPracticeManagement.h"
#include "shell/WindowRegistry.h"

namespace {

using Kind = EntryRowsModel::Kind;

const QString kBalanceFormat = QStringLiteral("0.00;-0.00");
const QString kPaymentFormat = QStringLiteral("#.##;#.##;0");
const QString kStoredFormat = QStringLiteral("#.##;-#.##;0");
const QString kNotACharge = QStringLiteral("This transaction is not a charge.");
const QString kBalanceIsZero = QStringLiteral("The balance is 0.");

QList<EntryRowsModel::Column> chargeColumns() {
  return {{"Date From", "Date From"},
          {"Procedure Code", "Procedure Code"},
          {"Modifier 1", "M1"},
          {"Modifier 2", "M2"},
          {"Modifier 3", "M3"},
          {"Modifier 4", "M4"},
          {"Amount", "Amount", Kind::Money},
          {"Allowed Amount", "Allowed Amount", Kind::Money},
          {"Insurance 1 Amount Paid", "Insurance 1 Amount Paid", Kind::Money},
          {"Adjustment Amount", "Adjustment Amount", Kind::Money},
          {"Insurance 1 Paid", "In1 Paid", Kind::Logical},
          {"Insurance 2 Paid", "Ins2 Paid", Kind::Logical},
          {"Entry Number", "Entry Number"},
          {"Transaction Type", "Transaction Type"}};
}

QList<EntryRowsModel::Column> groupColumns() {
  QList<EntryRowsModel::Column> out = {{"Group Code", "Group Code"}};
  for (int k = 1; k <= 6; ++k) {
    out << EntryRowsModel::Column{QStringLiteral("Reason Code %1").arg(k), QStringLiteral("Reason Code %1").arg(k)};
    out << EntryRowsModel::Column{QStringLiteral("Amount %1").arg(k), QStringLiteral("Amount %1").arg(k), Kind::Money};
  }
  for (const char* f : {"Claim Number", "Unique ID", "Entry Number", "Chart Number"})
    out << EntryRowsModel::Column{QString::fromLatin1(f), QString::fromLatin1(f)};
  for (int k = 1; k <= 6; ++k)
    out << EntryRowsModel::Column{QStringLiteral("Units %1").arg(k), QStringLiteral("Units %1").arg(k)};
  return out;
}

QList<EntryRowsModel::Column> adjustmentColumns() {
  return {{"Date From", "Date From"},
          {"Procedure Code", "Procedure Code"},
          {"Description", "Description"},
          {"Amount", "Amount", Kind::Money},
          {"Payment Amount", "Payment Amount", Kind::Money},
          {"Chart Number", "Chart Number"},
          {"Case Number", "Case Number"},
          {"Entry Number", "Entry Number"},
          {"Transaction Type", "Transaction Type"}};
}

Money moneyOf(const QVariant& stored) { return stored.isNull() ? Money() : Money::fromRaw(stored.toLongLong()); }

// The charges of a claim: its transactions of types "A" to "H".
const char* const kChargesSql =
    "SELECT \"Date From\", \"Procedure Code\", \"Modifier 1\", \"Modifier 2\", \"Modifier 3\", \"Modifier 4\",\n"
    "       \"Amount\", \"Allowed Amount\", \"Insurance 1 Amount Paid\", \"Insurance 1 Paid\", \"Insurance 2 Paid\",\n"
    "       \"Entry Number\", \"Transaction Type\", \"Chart Number\", \"Claim Number\", \"Adjustment Amount\"\n"
    "FROM \"MWTRN\"\n"
    "WHERE \"Claim Number\" = :claim\n"
    "  AND \"Transaction Type\" IN ('A', 'B', 'C', 'D', 'E', 'F', 'G', 'H')\n"
    "ORDER BY \"Entry Number\"";

QGroupBox* framed(const QString& title, QWidget* inside, QWidget* parent) {
  auto* box = new QGroupBox(title, parent);
  auto* layout = new QVBoxLayout(box);
  layout->addWidget(inside);
  return box;
}

QTableView* readOnlyGrid(const QString& name, QAbstractItemModel* model, QWidget* parent) {
  auto* grid = new QTableView(parent);
  grid->setObjectName(name);
  grid->setModel(model);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->verticalHeader()->setVisible(false);
  return grid;
}

}  // namespace

TfrmRemitTRN::TfrmRemitTRN(QWidget* parent) : QDialog(parent) {
  setObjectName("frmRemitTRN");
  setWindowTitle("Transaction Payment Detail");

  auto* bar = new QToolBar(this);
  bar->setObjectName("ToolBar1");
  auto tool = [&](const char* name, const QString& text, const QString& hint) {
    auto* b = new QToolButton(bar);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setToolTip(hint);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addWidget(b);
    return b;
  };
  tbNew = tool("tbNew", "New", "Add New Adjustment Group");
  tbEdit = tool("tbEdit", "Edit", "Edit Adjustment Group");
  tbDelete = tool("tbDelete", "Delete", "Delete Adjustment Group");
  bar->addSeparator();
  tbAllowed = tool("tbAllowed", "Allowed", "Add Allowed Amount Adjustment");
  tbCoInsurance = tool("tbCoInsurance", "Co-Insurance", "Add Co-Insurance Adjustment");
  tbDeductible = tool("tbDeductible", "Deductible", "Add Deductible Adjustment");
  bar->addSeparator();
  tbAuto = tool("tbAuto", "Best Guess", "Best Guess Adjustments");
  ToolButton3 = tool("ToolButton3", "Close", "Close");
  connect(tbNew, &QToolButton::clicked, this, &TfrmRemitTRN::tbNewClick);
  connect(tbEdit, &QToolButton::clicked, this, &TfrmRemitTRN::tbEditClick);
  connect(tbDelete, &QToolButton::clicked, this, &TfrmRemitTRN::tbDeleteClick);
  connect(tbAllowed, &QToolButton::clicked, this, &TfrmRemitTRN::tbAllowedClick);
  connect(tbCoInsurance, &QToolButton::clicked, this, &TfrmRemitTRN::tbCoInsuranceClick);
  connect(tbDeductible, &QToolButton::clicked, this, &TfrmRemitTRN::tbDeductibleClick);
  connect(tbAuto, &QToolButton::clicked, this, &TfrmRemitTRN::tbAutoClick);
  connect(ToolButton3, &QToolButton::clicked, this, &TfrmRemitTRN::reject);

  charges_ = new EntryRowsModel(chargeColumns(), this);
  mwert_ = new EntryRowsModel(groupColumns(), this);
  payAdj_ = new EntryRowsModel(adjustmentColumns(), this);
  grdCharges = readOnlyGrid("grdCharges", charges_, this);
  grdMWERT = readOnlyGrid("grdMWERT", mwert_, this);
  grdMWERT->setSelectionBehavior(QAbstractItemView::SelectRows);
  grdPayAdj = readOnlyGrid("grdPayAdj", payAdj_, this);
  grdPayAdj->setSelectionBehavior(QAbstractItemView::SelectRows);

  // The charges grid edits nothing itself; the allowed amount is typed into
  // an editor laid over its cell.
  edtAllowed = new QLineEdit(grdCharges->viewport());
  edtAllowed->setObjectName("edtAllowed");
  edtAllowed->hide();
  edtAllowed->installEventFilter(this);
  connect(grdCharges->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& now, const QModelIndex& before) {
            if (followingGrid_) return;
            if (AllowedEditActive() && before.column() != now.column()) EndAllowedEdit();
            if (now.isValid() && now.row() != current_) GotoCharge(now.row());
            if (now.isValid() && now.column() == charges_->columnOf("Allowed Amount") && grdCharges->hasFocus())
              BeginAllowedEdit();
          });
  connect(grdMWERT->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& now) {
            if (!followingGrid_ && now.isValid()) GotoGroup(now.row());
          });

  lblBalance = new QLabel("Unexplained Balance: ", this);
  lblBalance->setObjectName("lblBalance");
  lblBalance->setToolTip("Double Click to recalculate balance.");
  lblBalance->installEventFilter(this);
  lblID = new QLabel(QString::fromLatin1(kNewGroup), this);
  lblID->setObjectName("lblID");
  lblID->hide();

  auto* claimLevel = new QGroupBox("Claim Level Information", this);
  claimLevel->setObjectName("gbClaimLevel");
  edtPayerAmtPaid = new QLineEdit(claimLevel);
  edtPayerAmtPaid->setObjectName("edtPayerAmtPaid");
  edtPayerAmtPaid->setReadOnly(true);
  sbPayTotal = new QToolButton(claimLevel);
  sbPayTotal->setObjectName("sbPayTotal");
  sbPayTotal->setText("...");
  sbPayTotal->setToolTip("Total of the posted primary payments");
  edtAdjDate = new QDateEdit(claimLevel);
  edtAdjDate->setObjectName("edtAdjDate");
  edtAdjDate->setCalendarPopup(true);
  edtAdjDate->setDisplayFormat(QStringLiteral("MM/dd/yyyy"));
  sbAdjudDate = new QToolButton(claimLevel);
  sbAdjudDate->setObjectName("sbAdjudDate");
  sbAdjudDate->setText("...");
  sbAdjudDate->setToolTip("Latest primary payment date");
  btnSave = new QPushButton("Save", claimLevel);
  btnSave->setObjectName("btnSave");
  connect(sbPayTotal, &QToolButton::clicked, this, &TfrmRemitTRN::sbPayTotalClick);
  connect(sbAdjudDate, &QToolButton::clicked, this, &TfrmRemitTRN::sbAdjudDateClick);
  connect(btnSave, &QPushButton::clicked, this, &TfrmRemitTRN::btnSaveClick);
  auto* claimLayout = new QHBoxLayout(claimLevel);
  claimLayout->addWidget(new QLabel("Payer Amount Paid", claimLevel));
  claimLayout->addWidget(edtPayerAmtPaid);
  claimLayout->addWidget(sbPayTotal);
  claimLayout->addSpacing(12);
  claimLayout->addWidget(new QLabel("Adjudication Date", claimLevel));
  claimLayout->addWidget(edtAdjDate);
  claimLayout->addWidget(sbAdjudDate);
  claimLayout->addSpacing(12);
  claimLayout->addWidget(btnSave);

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(lblBalance);
  bottom->addStretch();
  bottom->addWidget(claimLevel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(bar);
  layout->addWidget(framed("Charges", grdCharges, this), 2);
  layout->addWidget(framed("Remittance Information", grdMWERT, this), 1);
  layout->addWidget(framed("Adjustments and Deductibles in Medisoft", grdPayAdj, this), 1);
  layout->addLayout(bottom);
  resize(900, 640);
}

TfrmRemitTRN::~TfrmRemitTRN() = default;

bool TfrmRemitTRN::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lblBalance && event->type() == QEvent::MouseButtonDblClick) {
    ShowBalance();
    return true;
  }
  if (watched == edtAllowed && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_F3 || key == Qt::Key_Return || key == Qt::Key_Enter) {
      EndAllowedEdit();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

Database& TfrmRemitTRN::practice() {
  TfrmPracticeManagement* link = win().frmPracticeManagement;
  if (!link) throw DbError(QStringLiteral("The practice database is not open."));
  return link->practiceDb();
}

TfrmNewCAS& TfrmRemitTRN::dialog() {
  if (TfrmNewCAS* shared = win().frmNewCAS) return *shared;
  if (!ownDialog_) ownDialog_ = std::make_unique<TfrmNewCAS>();
  return *ownDialog_;
}

// Charges and their rows.

int TfrmRemitTRN::ChargeCount() const { return int(charges_->rows().size()); }

QVariantMap TfrmRemitTRN::Charge() const {
  return current_ >= 0 && current_ < ChargeCount() ? charges_->rows()[current_] : QVariantMap();
}

const QList<QVariantMap>& TfrmRemitTRN::Groups() const { return mwert_->rows(); }
const QList<QVariantMap>& TfrmRemitTRN::PrimaryAdjustments() const { return payAdj_->rows(); }

int TfrmRemitTRN::CurrentGroup() const {
  const int row = grdMWERT->currentIndex().row();
  return row >= 0 && row < Groups().size() ? row : (Groups().isEmpty() ? -1 : 0);
}

QList<QVariantMap> TfrmRemitTRN::qryERTRN(qint64 claimNumber) {
  return practice().rows(QString::fromLatin1(kChargesSql), {{"claim", claimNumber}});
}

QList<QVariantMap> TfrmRemitTRN::qryMWERT(qint64 entry) {
  return practice().rows(QStringLiteral("SELECT * FROM \"MWERT\" WHERE \"Entry Number\" = :entry ORDER BY \"Unique ID\""),
                         {{"entry", entry}});
}

QList<QVariantMap> TfrmRemitTRN::qryPayAdj(qint64 entry) {
  return practice().rows(
      QStringLiteral("SELECT t.\"Date From\", t.\"Procedure Code\", t.\"Description\", t.\"Amount\",\n"
                     "       p.\"Payment Amount\", t.\"Chart Number\", t.\"Case Number\", t.\"Entry Number\",\n"
                     "       t.\"Transaction Type\"\n"
                     "FROM \"MWPAX\" p\n"
                     "JOIN \"MWTRN\" t ON t.\"Entry Number\" = p.\"Payment Reference\"\n"
                     "WHERE p.\"Charge Reference\" = :entry\n"
                     "  AND p.\"Who Paid\" = '1'\n"
                     "  AND t.\"Transaction Type\" IN ('P', 'T', 'U', 'V')\n"
                     "ORDER BY t.\"Entry Number\""),
      {{"entry", entry}});
}

qint64 TfrmRemitTRN::addNewMWERT(const QVariantMap& values) { return practice().insert(QStringLiteral("MWERT"), values); }

void TfrmRemitTRN::updtMWERT(qint64 uniqueId, const QVariantMap& values) {
  QStringList sets;
  QVariantMap params;
  int n = 0;
  for (auto it = values.cbegin(); it != values.cend(); ++it, ++n) {
    sets << QStringLiteral("%1 = :f%2").arg(Database::quoted(it.key())).arg(n);
    params.insert(QStringLiteral("f%1").arg(n), it.value());
  }
  params.insert(QStringLiteral("id"), uniqueId);
  practice().exec(QStringLiteral("UPDATE \"MWERT\" SET %1 WHERE \"Unique ID\" = :id").arg(sets.join(", ")), params,
                  QStringLiteral("MWERT"));
}

void TfrmRemitTRN::delMWERT(const QVariant& uniqueId) {
  practice().exec(QStringLiteral("DELETE FROM \"MWERT\" WHERE \"Unique ID\" = :id"), {{"id", uniqueId}},
                  QStringLiteral("MWERT"));
}

void TfrmRemitTRN::tblMWTRN(const QVariant& entry, Money allowed) {
  practice().exec(QStringLiteral("UPDATE \"MWTRN\" SET \"Allowed Amount\" = :allowed WHERE \"Entry Number\" = :entry"),
                  {{"allowed", QVariant::fromValue(allowed.raw())}, {"entry", entry}}, QStringLiteral("MWTRN"));
}

QList<QVariantMap> TfrmRemitTRN::qryERCLA() {
  return practice().rows(
      QStringLiteral("SELECT * FROM \"MWERC\" WHERE \"Chart Number\" = :chart AND \"Claim Number\" = :claim"),
      {{"chart", chart_}, {"claim", claim_}});
}

void TfrmRemitTRN::qryAddERC(const QDate& adjudicated, Money paid) {
  practice().insert(QStringLiteral("MWERC"), {{"Chart Number", chart_},
                                              {"Claim Number", claim_},
                                              {"Adjudication Date", adjudicated.toString(Qt::ISODate)},
                                              {"Payer Amount Paid", QVariant::fromValue(paid.raw())}});
}

void TfrmRemitTRN::updtERC(const QDate& adjudicated, Money paid) {
  practice().exec(QStringLiteral("UPDATE \"MWERC\" SET \"Payer Amount Paid\" = :paid, \"Adjudication Date\" = :date "
                                 "WHERE \"Chart Number\" = :chart AND \"Claim Number\" = :claim"),
                  {{"paid", QVariant::fromValue(paid.raw())},
                   {"date", adjudicated.toString(Qt::ISODate)},
                   {"chart", chart_},
                   {"claim", claim_}},
                  QStringLiteral("MWERC"));
}

void TfrmRemitTRN::openCharges(const QVariant& stayOnEntry) {
  const int column = std::max(0, grdCharges->currentIndex().column());
  charges_->setRows(qryERTRN(claim_));
  int row = ChargeCount() > 0 ? 0 : -1;
  if (!stayOnEntry.isNull())
    for (int i = 0; i < ChargeCount(); ++i)
      if (charges_->rows()[i].value("Entry Number") == stayOnEntry) row = i;
  current_ = row;
  const QScopedValueRollback<bool> guard(followingGrid_, true);
  if (row >= 0) grdCharges->setCurrentIndex(charges_->index(row, column));
}

void TfrmRemitTRN::GotoCharge(int row) {
  if (row < 0 || row >= ChargeCount()) return;
  if (AllowedEditActive()) EndAllowedEdit();
  current_ = row;
  {
    const QScopedValueRollback<bool> guard(followingGrid_, true);
    const int column = std::max(0, grdCharges->currentIndex().column());
    grdCharges->setCurrentIndex(charges_->index(row, column));
  }
  chargeMoved();
}

void TfrmRemitTRN::chargeMoved() {
  RefreshMWERT();
  payAdj_->setRows(qryPayAdj(Charge().value("Entry Number").toLongLong()));
  LoadDetail();
  ShowBalance();
}

void TfrmRemitTRN::RefreshMWERT(const QVariant& uniqueId) {
  const QVariant stay = uniqueId.isNull() && CurrentGroup() >= 0 ? Groups()[CurrentGroup()].value("Unique ID") : uniqueId;
  mwert_->setRows(current_ >= 0 ? qryMWERT(Charge().value("Entry Number").toLongLong()) : QList<QVariantMap>());
  int row = Groups().isEmpty() ? -1 : 0;
  for (int i = 0; i < Groups().size(); ++i)
    if (!stay.isNull() && Groups()[i].value("Unique ID") == stay) row = i;
  const QScopedValueRollback<bool> guard(followingGrid_, true);
  if (row >= 0) grdMWERT->setCurrentIndex(mwert_->index(row, 0));
}

void TfrmRemitTRN::GotoGroup(int row) {
  if (row < 0 || row >= Groups().size()) return;
  {
    const QScopedValueRollback<bool> guard(followingGrid_, true);
    grdMWERT->setCurrentIndex(mwert_->index(row, 0));
  }
  LoadDetail();
}

// Balances.

Money TfrmRemitTRN::balanceOf(const QVariantMap& charge) {
  const qint64 entry = charge.value("Entry Number").toLongLong();
  Money balance = moneyOf(charge.value("Amount"));
  balance += win().frmPracticeManagement->primaryPayments().qryPrimPayDetail(entry).total;
  for (const QVariantMap& group : qryMWERT(entry))
    for (int k = 1; k <= 6; ++k) balance -= moneyOf(group.value(QStringLiteral("Amount %1").arg(k)));
  return balance.roundedToCents();
}

Money TfrmRemitTRN::CalculateBalance() { return current_ >= 0 ? balanceOf(Charge()) : Money(); }

void TfrmRemitTRN::ShowBalance() {
  lblBalance->setText(QStringLiteral("Unexplained Balance: ") + CalculateBalance().format(kBalanceFormat));
}

bool TfrmRemitTRN::CheckBalance(qint64 claimNumber) {
  const qint64 claim = claimNumber == 0 ? claim_ : claimNumber;
  Money adjustments, balances;
  for (const QVariantMap& charge : qryERTRN(claim)) {
    for (const QVariantMap& group : qryMWERT(charge.value("Entry Number").toLongLong()))
      for (int k = 1; k <= 6; ++k) adjustments += moneyOf(group.value(QStringLiteral("Amount %1").arg(k)));
    balances += balanceOf(charge);
  }
  return adjustments.isZero() || balances.isZero();
}

// The dialog and the groups.

void TfrmRemitTRN::LoadDetail() {
  TfrmNewCAS& d = dialog();
  lblID->setText(QString::fromLatin1(kNewGroup));
  d.ClearDetail();
  const int row = CurrentGroup();
  if (row < 0) return;
  const QVariantMap& group = Groups()[row];
  lblID->setText(group.value("Unique ID").toString());
  if (!d.SelectGroupCode(group.value("Group Code").toString())) Dialogs::showMessage(QStringLiteral("Invalid Group Code"));
  for (int k = 0; k < TfrmNewCAS::kRows; ++k) {
    d.edtReasonCode[k]->setText(group.value(QStringLiteral("Reason Code %1").arg(k + 1)).toString());
    const QVariant units = group.value(QStringLiteral("Units %1").arg(k + 1));
    if (!units.isNull()) d.edtUnits[k]->setText(QString::number(units.toLongLong()));
    const QVariant amount = group.value(QStringLiteral("Amount %1").arg(k + 1));
    if (!amount.isNull()) d.edtAmount[k]->setText(moneyOf(amount).format(QStringLiteral("0.00")));
  }
}

void TfrmRemitTRN::prepareNewGroup() {
  TfrmNewCAS& d = dialog();
  d.ClearDetail();
  d.StatusDetail(true);
  d.EnableButtons(true);
  lblID->setText(QString::fromLatin1(kNewGroup));
}

void TfrmRemitTRN::SaveCAS() {
  TfrmNewCAS& d = dialog();
  d.StatusDetail(false);
  d.ValidateEntry();
  const QVariantMap charge = Charge();
  if (charge.isEmpty()) return;
  QVariantMap values{{"Entry Number", charge.value("Entry Number")},
                     {"Chart Number", charge.value("Chart Number")},
                     {"Claim Number", charge.value("Claim Number")},
                     {"Group Code", d.GroupCode()}};
  QVariant stay;
  const bool editing = lblID->text() != QLatin1String(kNewGroup);
  auto putRow = [&](int k) {
    values.insert(QStringLiteral("Reason Code %1").arg(k + 1), d.edtReasonCode[k]->text());
    values.insert(QStringLiteral("Amount %1").arg(k + 1),
                  QVariant::fromValue(Money::parse(d.edtAmount[k]->text()).raw()));
    values.insert(QStringLiteral("Units %1").arg(k + 1), d.edtUnits[k]->text().trimmed().toInt());
  };
  if (editing) {
    for (int k = 0; k < TfrmNewCAS::kRows; ++k) putRow(k);
    stay = lblID->text().toLongLong();
    updtMWERT(stay.toLongLong(), values);
  } else if (!d.GroupCode().isEmpty() && !d.edtReasonCode[0]->text().isEmpty()) {
    for (int k = 0; k < TfrmNewCAS::kRows; ++k)
      if (k == 0 || !d.edtReasonCode[k]->text().isEmpty()) putRow(k);
    stay = addNewMWERT(values);
  }
  RefreshMWERT(stay);
  ShowBalance();
  // A charge that balances is done with: on to the next one.
  if (CalculateBalance().isZero() && current_ + 1 < ChargeCount()) GotoCharge(current_ + 1);
}

bool TfrmRemitTRN::isChargeType(const QString& letters) const {
  const QString type = Charge().value("Transaction Type").toString();
  return type.size() == 1 && letters.contains(type);
}

void TfrmRemitTRN::tbNewClick() {
  if (current_ < 0) return;
  if (!isChargeType(QStringLiteral("ABCD"))) {
    Dialogs::showMessage(kNotACharge);
    return;
  }
  prepareNewGroup();
  dialog().SelectGroupCode(QStringLiteral("CO"));
  if (dialog().Execute()) SaveCAS();
  LoadDetail();
}

void TfrmRemitTRN::tbEditClick() {
  if (current_ < 0) return;
  if (Groups().isEmpty()) {
    lblID->setText(QString::fromLatin1(kNewGroup));
    return;
  }
  dialog().StatusDetail(true);
  dialog().EnableButtons(true);
  if (dialog().Execute()) SaveCAS();
  LoadDetail();
}

void TfrmRemitTRN::tbDeleteClick() {
  const int row = CurrentGroup();
  if (row < 0) return;
  if (Dialogs::message(QStringLiteral("Are you sure you want to delete this entry?"),
                       {Dialogs::Button::Yes, Dialogs::Button::No}, std::nullopt, Dialogs::Icon::Information) !=
      Dialogs::Button::Yes)
    return;
  delMWERT(Groups()[row].value("Unique ID"));
  RefreshMWERT();
  LoadDetail();
  ShowBalance();
}

// The standard groups: prepared as a new group, then shown or saved at once.
void TfrmRemitTRN::SaveAllowedAdj(bool withoutDialog) {
  if (current_ < 0) return;
  if (!isChargeType(QStringLiteral("ABCDEFGH"))) {
    Dialogs::showMessage(kNotACharge);
    return;
  }
  const QVariantMap charge = Charge();
  const Money adjustment = (moneyOf(charge.value("Amount")) - moneyOf(charge.value("Allowed Amount"))).abs();
  prepareNewGroup();
  TfrmNewCAS& d = dialog();
  d.SelectGroupCode(QStringLiteral("CO"));
  d.edtReasonCode[0]->setText(QStringLiteral("45"));
  d.edtAmount[0]->setText(adjustment.format(QStringLiteral("0.00")));
  if (withoutDialog ? (d.Saved = true) : d.Execute()) SaveCAS();
  LoadDetail();
}

void TfrmRemitTRN::SaveCoInsAdj(bool withoutDialog) {
  if (current_ < 0) return;
  const Money balance = CalculateBalance();
  if (balance.isZero()) {
    Dialogs::showMessage(kBalanceIsZero);
    return;
  }
  prepareNewGroup();
  TfrmNewCAS& d = dialog();
  d.SelectGroupCode(QStringLiteral("PR"));
  d.edtReasonCode[0]->setText(QStringLiteral("2"));
  d.edtAmount[0]->setText(balance.format(kBalanceFormat));
  if (withoutDialog ? (d.Saved = true) : d.Execute()) SaveCAS();
  LoadDetail();
}

void TfrmRemitTRN::SaveDedAdj(bool withoutDialog) {
  if (current_ < 0) return;
  Money amount;
  for (const QVariantMap& adjustment : PrimaryAdjustments())
    if (adjustment.value("Transaction Type").toString() == QLatin1String("P")) {
      amount = moneyOf(adjustment.value("Payment Amount")).abs();
      break;
    }
  if (amount.isZero()) amount = CalculateBalance();
  if (amount.isZero()) {
    Dialogs::showMessage(kBalanceIsZero);
    return;
  }
  prepareNewGroup();
  TfrmNewCAS& d = dialog();
  d.SelectGroupCode(QStringLiteral("PR"));
  d.edtReasonCode[0]->setText(QStringLiteral("1"));
  d.edtAmount[0]->setText(amount.format(kBalanceFormat));
  if (withoutDialog ? (d.Saved = true) : d.Execute()) SaveCAS();
  LoadDetail();
}

void TfrmRemitTRN::tbAllowedClick() {
  if (current_ < 0) return;
  if (AllowedEditActive()) EndAllowedEdit();
  const QVariantMap charge = Charge();
  if (moneyOf(charge.value("Allowed Amount")) >= moneyOf(charge.value("Amount"))) {
    Dialogs::showMessage(
        QStringLiteral("The allowed amount is not below the amount billed, so there is no allowed amount adjustment to add."));
    return;
  }
  SaveAllowedAdj(false);
}

void TfrmRemitTRN::tbCoInsuranceClick() { SaveCoInsAdj(false); }
void TfrmRemitTRN::tbDeductibleClick() { SaveDedAdj(false); }

void TfrmRemitTRN::tbAutoClick() {
  if (ChargeCount() == 0) return;
  GotoCharge(0);
  for (;;) {
    const int row = current_;
    const QVariantMap charge = Charge();
    if (moneyOf(charge.value("Insurance 1 Amount Paid")).isNegative() && Groups().isEmpty()) {
      const Money amount = moneyOf(charge.value("Amount"));
      const Money allowed = moneyOf(charge.value("Allowed Amount"));
      if (allowed > Money() && amount - allowed > Money()) SaveAllowedAdj(true);
      // A save that explains the charge moves on to the next one; on the last
      // charge it stays, so what is left to explain is asked of the balance.
      bool hasDeductible = false;
      for (const QVariantMap& adjustment : PrimaryAdjustments())
        if (adjustment.value("Transaction Type").toString() == QLatin1String("P")) hasDeductible = true;
      if (current_ == row && hasDeductible && !CalculateBalance().isZero()) SaveDedAdj(true);
      if (current_ == row && CalculateBalance() > Money()) SaveCoInsAdj(true);
    }
    if (current_ == row) {
      if (row + 1 >= ChargeCount()) break;
      GotoCharge(row + 1);
    }
  }
  btnSaveClick();
}

// The allowed-amount editor.

bool TfrmRemitTRN::AllowedEditActive() const { return editEntry_.isValid(); }

void TfrmRemitTRN::BeginAllowedEdit() {
  if (current_ < 0 || AllowedEditActive()) return;
  openCharges(Charge().value("Entry Number"));
  const int column = charges_->columnOf("Allowed Amount");
  const QRect cell = grdCharges->visualRect(charges_->index(current_, column));
  editEntry_ = Charge().value("Entry Number");
  edtAllowed->setGeometry(cell);
  edtAllowed->setText(moneyOf(Charge().value("Allowed Amount")).format(QStringLiteral("0.00")));
  edtAllowed->show();
  edtAllowed->setFocus();
  edtAllowed->selectAll();
}

void TfrmRemitTRN::EndAllowedEdit() {
  if (!AllowedEditActive()) return;
  const QVariant entry = editEntry_;
  editEntry_ = QVariant();
  edtAllowed->hide();
  const QString text = edtAllowed->text().trimmed();
  const std::optional<Money> allowed = Money::tryParse(text);
  const qsizetype point = text.indexOf(u'.');
  if (!allowed || allowed->isNegative() || (point >= 0 && point < text.size() - 3)) {
    Dialogs::showMessage(
        QStringLiteral("The allowed amount \"%1\" is not a valid amount; the charge keeps its allowed amount.").arg(text));
  } else {
    tblMWTRN(entry, *allowed);
  }
  openCharges(entry);
  ShowBalance();
}

// The claim level.

void TfrmRemitTRN::sbPayTotalClick() {
  edtPayerAmtPaid->setText(win().frmPracticeManagement->primaryPayments().qryPaytotal(claim_).format(kPaymentFormat));
}

void TfrmRemitTRN::sbAdjudDateClick() {
  edtAdjDate->setDate(win().frmPracticeManagement->primaryPayments().latestPaymentDate(claim_).value_or(Clock::today()));
}

void TfrmRemitTRN::saveClaimLevel(bool updateOnly) {
  const std::optional<Money> paid = Money::tryParse(edtPayerAmtPaid->text());
  if (!paid) {
    Dialogs::showMessage(
        QStringLiteral("The payer amount paid \"%1\" is not an amount; the claim level was not saved.")
            .arg(edtPayerAmtPaid->text()));
    return;
  }
  if (!qryERCLA().isEmpty())
    updtERC(edtAdjDate->date(), *paid);
  else if (!updateOnly)
    qryAddERC(edtAdjDate->date(), *paid);
}

void TfrmRemitTRN::btnSaveClick() { saveClaimLevel(false); }

// Opening and closing.

bool TfrmRemitTRN::OpenDetail(qint64 claimNumber, const QString& chartNumber) {
  claim_ = claimNumber;
  chart_ = chartNumber;
  editEntry_ = QVariant();
  edtAllowed->hide();
  dialog().ClearDetail();
  current_ = -1;
  charges_->setRows({});
  mwert_->setRows({});
  payAdj_->setRows({});
  if (claimNumber <= 0) {
    Dialogs::showMessage(QStringLiteral("The claim selected was invalid."));
    return false;
  }
  openCharges();
  if (ChargeCount() == 0) {
    Dialogs::showMessage(QStringLiteral("This claim does not have transactions."));
    return false;
  }
  chargeMoved();
  const QList<QVariantMap> remittance = qryERCLA();
  if (remittance.isEmpty()) {
    sbAdjudDateClick();
    sbPayTotalClick();
  } else {
    const QDate adjudicated =
        QDate::fromString(remittance.first().value("Adjudication Date").toString().left(10), Qt::ISODate);
    if (adjudicated.isValid())
      edtAdjDate->setDate(adjudicated);
    else
      sbAdjudDateClick();
    // A stored amount keeps its sign, so saving again never flips it.
    const QVariant paid = remittance.first().value("Payer Amount Paid");
    edtPayerAmtPaid->setText(paid.isNull() ? QString() : moneyOf(paid).format(kStoredFormat));
    if (paid.isNull()) sbPayTotalClick();
  }
  return true;
}

void TfrmRemitTRN::CloseDetail() {
  editEntry_ = QVariant();
  edtAllowed->hide();
  payAdj_->setRows({});
  mwert_->setRows({});
  charges_->setRows({});
  current_ = -1;
}

bool TfrmRemitTRN::CloseQuery() {
  if (AllowedEditActive()) EndAllowedEdit();
  if (CheckBalance()) return true;
  if (Dialogs::message(QStringLiteral("Your are not done with all transactions. Do you want to quit any way?"),
                       {Dialogs::Button::Yes, Dialogs::Button::No}, std::nullopt, Dialogs::Icon::Information) ==
      Dialogs::Button::Yes)
    return true;
  saveClaimLevel(true);
  return false;
}

void TfrmRemitTRN::reject() {
  if (!CloseQuery()) return;
  QDialog::reject();
}

void TfrmRemitTRN::ShowDetail(qint64 claimNumber, const QString& chartNumber) {
  try {
    if (OpenDetail(claimNumber, chartNumber)) runModal();
  } catch (const DbError& e) {
    Dialogs::showMessage(e.message());
  }
  CloseDetail();
}

void TfrmRemitTRN::runModal() {
  if (!Dialogs::isScripted()) {
    exec();
    return;
  }
  const QStringList offered = {QStringLiteral("Close"),      QStringLiteral("New"),
                               QStringLiteral("Edit"),       QStringLiteral("Delete"),
                               QStringLiteral("Allowed"),    QStringLiteral("Co-Insurance"),
                               QStringLiteral("Deductible"), QStringLiteral("Best Guess"),
                               QStringLiteral("Save")};
  const QList<void (TfrmRemitTRN::*)()> pressed = {
      nullptr,           &TfrmRemitTRN::tbNewClick,        &TfrmRemitTRN::tbEditClick,
      &TfrmRemitTRN::tbDeleteClick, &TfrmRemitTRN::tbAllowedClick, &TfrmRemitTRN::tbCoInsuranceClick,
      &TfrmRemitTRN::tbDeductibleClick, &TfrmRemitTRN::tbAutoClick, &TfrmRemitTRN::btnSaveClick};
  for (;;) {
    const auto answer = Dialogs::scriptedChoice(windowTitle(), offered);
    const int index = answer ? int(offered.indexOf(*answer)) : 0;
    if (index <= 0) {
      if (CloseQuery()) return;
      continue;
    }
    (this->*pressed[index])();
  }
}
