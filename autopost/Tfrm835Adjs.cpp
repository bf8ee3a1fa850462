#include "autopost/Tfrm835Adjs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "remittance/AutopostCheck.h"
#include "remittance/MappingModels.h"
#include "remittance/MappingTables.h"

namespace {

bool isTrue(const QVariant& v) { return !v.isNull() && v.toLongLong() != 0; }
QString text(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

}  // namespace

// ---- CodeMappingsModel ------------------------------------------------------

CodeMappingsModel::CodeMappingsModel(const QString& checkTable, const QString& mappingTable, const QStringList& keys,
                                     const QList<ColumnDef>& columns, QObject* parent)
    : QAbstractItemModel(parent), checkTable_(checkTable), mappingTable_(mappingTable), keys_(keys), columns_(columns) {}

QStringList CodeMappingsModel::keyOf(const QVariantMap& row) const {
  QStringList key{text(row.value(QStringLiteral("InsuranceCode")))};
  for (const QString& k : keys_) key << text(row.value(k));
  return key;
}

void CodeMappingsModel::load(Database& checkDb, Database& mappingDb, const QString& insuranceCode) {
  beginResetModel();
  checkDb_ = &checkDb;
  mappingDb_ = &mappingDb;
  rows_.clear();
  checkEdits_.clear();
  mappingEdits_.clear();
  QStringList order{QStringLiteral("\"InsuranceCode\"")};
  for (const QString& k : keys_) order << Database::quoted(k);
  QHash<QString, QVariantMap> mappings;
  for (const QVariantMap& m :
       mappingDb.rows(QStringLiteral("SELECT * FROM %1 WHERE \"InsuranceCode\" = :ins").arg(Database::quoted(mappingTable_)),
                      {{"ins", insuranceCode}}))
    mappings.insert(keyOf(m).join(QChar(0x1f)), m);
  for (const QVariantMap& r :
       checkDb.rows(QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(Database::quoted(checkTable_), order.join(", "))))
    rows_ << Row{r, mappings.value(keyOf(r).join(QChar(0x1f)))};
  endResetModel();
}

void CodeMappingsModel::clear() {
  beginResetModel();
  rows_.clear();
  checkEdits_.clear();
  mappingEdits_.clear();
  checkDb_ = mappingDb_ = nullptr;
  endResetModel();
}

void CodeMappingsModel::write(Database* db, const QString& table, const QHash<int, QVariantMap>& edits, bool mapping) {
  if (!db || edits.isEmpty()) return;
  Transaction tx(*db);
  for (auto it = edits.cbegin(); it != edits.cend(); ++it) {
    const QVariantMap& row = mapping ? rows_.at(it.key()).mapping : rows_.at(it.key()).check;
    const QStringList key = keyOf(row);
    QStringList sets;
    QStringList where{QStringLiteral("\"InsuranceCode\" = :k0")};
    QVariantMap params{{"k0", key.first()}};
    for (int i = 0; i < keys_.size(); ++i) {
      where << QStringLiteral("%1 = :k%2").arg(Database::quoted(keys_[i])).arg(i + 1);
      params.insert(QStringLiteral("k%1").arg(i + 1), key.at(i + 1));
    }
    int n = 0;
    for (auto v = it.value().cbegin(); v != it.value().cend(); ++v, ++n) {
      sets << QStringLiteral("%1 = :v%2").arg(Database::quoted(v.key())).arg(n);
      params.insert(QStringLiteral("v%1").arg(n), v.value());
    }
    db->exec(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                 .arg(Database::quoted(table), sets.join(", "), where.join(QStringLiteral(" AND "))),
             params, table);
  }
  tx.commit();
}

void CodeMappingsModel::submitCheckRows() {
  write(checkDb_, checkTable_, checkEdits_, false);
  checkEdits_.clear();
}

void CodeMappingsModel::submitMappingRows() {
  write(mappingDb_, mappingTable_, mappingEdits_, true);
  mappingEdits_.clear();
}

void CodeMappingsModel::cancel() {
  if (checkDb_ && mappingDb_ && !rows_.isEmpty()) {
    const QString ins = text(rows_.first().check.value(QStringLiteral("InsuranceCode")));
    load(*checkDb_, *mappingDb_, ins);
  } else {
    checkEdits_.clear();
    mappingEdits_.clear();
  }
}

int CodeMappingsModel::columnOf(const QString& name) const {
  for (int i = 0; i < columns_.size(); ++i)
    if (columns_[i].name == name) return i;
  return -1;
}

QModelIndex CodeMappingsModel::cell(const QStringList& key, const QString& column, bool mapping) const {
  const int col = columnOf(column);
  if (col < 0) return {};
  for (int r = 0; r < rows_.size(); ++r) {
    if (keyOf(rows_[r].check).mid(1) != key) continue;
    if (!mapping) return index(r, col);
    if (rows_[r].mapping.isEmpty()) return {};
    return index(0, col, index(r, 0));
  }
  return {};
}

QModelIndex CodeMappingsModel::index(int row, int column, const QModelIndex& parent) const {
  if (column < 0 || column >= columns_.size()) return {};
  if (!parent.isValid()) return row >= 0 && row < rows_.size() ? createIndex(row, column, quintptr(0)) : QModelIndex();
  if (parent.internalId() != 0 || row != 0 || rows_.at(parent.row()).mapping.isEmpty()) return {};
  return createIndex(0, column, quintptr(parent.row() + 1));
}

QModelIndex CodeMappingsModel::parent(const QModelIndex& child) const {
  if (!child.isValid() || child.internalId() == 0) return {};
  return createIndex(int(child.internalId() - 1), 0, quintptr(0));
}

int CodeMappingsModel::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid()) return int(rows_.size());
  if (parent.internalId() != 0 || parent.column() != 0) return 0;
  return rows_.at(parent.row()).mapping.isEmpty() ? 0 : 1;
}

int CodeMappingsModel::columnCount(const QModelIndex&) const { return int(columns_.size()); }

QVariant CodeMappingsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const bool mapping = index.internalId() != 0;
  const int r = mapping ? int(index.internalId() - 1) : index.row();
  const ColumnDef& col = columns_.at(index.column());
  if (mapping && !col.inMapping) return {};
  const QVariant v = (mapping ? rows_.at(r).mapping : rows_.at(r).check).value(col.name);
  if (col.kind == ColumnDef::Logical) {
    if (role == Qt::CheckStateRole) return isTrue(v) ? Qt::Checked : Qt::Unchecked;
    return {};
  }
  if (role == Qt::DisplayRole || role == Qt::EditRole) return text(v);
  return {};
}

bool CodeMappingsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid()) return false;
  const bool mapping = index.internalId() != 0;
  const int r = mapping ? int(index.internalId() - 1) : index.row();
  const ColumnDef& col = columns_.at(index.column());
  if (mapping && !col.inMapping) return false;
  QVariant stored;
  if (col.kind == ColumnDef::Logical && role == Qt::CheckStateRole)
    stored = qlonglong(value.toInt() == Qt::Checked ? 1 : 0);
  else if ((col.kind == ColumnDef::Text || col.kind == ColumnDef::Code) && role == Qt::EditRole)
    stored = value.toString();
  else
    return false;
  QVariantMap& row = mapping ? rows_[r].mapping : rows_[r].check;
  row.insert(col.name, stored);
  (mapping ? mappingEdits_ : checkEdits_)[r].insert(col.name, stored);
  emit dataChanged(index, index);
  return true;
}

Qt::ItemFlags CodeMappingsModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  const ColumnDef& col = columns_.at(index.column());
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (index.internalId() != 0 && !col.inMapping) return f;
  if (col.kind == ColumnDef::Logical) f |= Qt::ItemIsUserCheckable;
  if (col.kind == ColumnDef::Text || col.kind == ColumnDef::Code) f |= Qt::ItemIsEditable;
  return f;
}

QVariant CodeMappingsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columns_.size()) return {};
  if (columns_[section].name == QLatin1String("ApplyReversal")) return QStringLiteral("Apply Reversal");
  return columns_[section].name;
}

// ---- Tfrm835Adjs ------------------------------------------------------------

namespace {

using Col = CodeMappingsModel::ColumnDef;

QList<Col> adjustmentColumns() {
  return {{"GroupCode", Col::ReadOnly},      {"ReasonCode", Col::ReadOnly},      {"AdjustmentCode", Col::Code},
          {"Apply", Col::Logical},           {"ApplySecondary", Col::Logical},   {"ApplyZeroPayment", Col::Logical},
          {"ChallengeClaim", Col::Logical},  {"ApplyReversal", Col::Logical},    {"StatementNote", Col::Text},
          {"Description", Col::ReadOnly, false}};
}

QList<Col> remarkColumns() {
  return {{"RemarkCode", Col::ReadOnly},
          {"ApplyZeroPayment", Col::Logical},
          {"StatementNote", Col::Text},
          {"Description", Col::ReadOnly, false}};
}

// The default codes: label, field, whether the field is the carrier's posting
// rules (InsuranceCodes) rather than MWINS, and the MWPRO type offered.
struct DefaultCode {
  const char* label;
  const char* field;
  bool rules;
  const char* type;
};

const DefaultCode kDefaultCodes[] = {
    {"Payment", "Default Payment Code", false, "I"},
    {"Adjustment", "Default Write Off Code", false, "T"},
    {"Adjustment Takeback", "Default Take Back Code", false, "V"},
    {"Payment Takeback", "PaymentTakebackCode", true, "V"},
    {"Deductible", "Default Deductible Code", false, "P"},
    {"Withhold", "Default Withhold Code", false, "U"},
};

const char* const kRuleBoxes[][2] = {
    {"Apply 1 cent adjustments and zero payments to 1 cent charges.", "Apply1CentCharges"},
    {"Modify Crossover Status.", "ModifyCrossOverStatus"},
    {"Use Alternative Lookup to find charges.", "UseAlternativeLookup"},
    {"Apply Reversals", "ApplyReversals"},
};

}  // namespace

Tfrm835Adjs::Tfrm835Adjs(QWidget* parent) : QDialog(parent) {
  setObjectName("frm835Adjs");
  setWindowTitle("ERA Autopost Adjustment List");
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout();
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btnCancel->setObjectName("btnCancel");
  btnContinueReview = new QPushButton(QStringLiteral("Continue and Review"), this);
  btnContinueReview->setObjectName("btnContinueReview");
  btnContinuePost = new QPushButton(QStringLiteral("Continue and Post"), this);
  btnContinuePost->setObjectName("btnContinuePost");
  lblInsurance = new QLabel(QStringLiteral("Insurance "), this);
  lblInsurance->setObjectName("lblInsurance");
  top->addWidget(btnCancel);
  top->addWidget(btnContinueReview);
  top->addWidget(btnContinuePost);
  top->addWidget(lblInsurance, 1);
  layout->addLayout(top);

  auto* codes = new QGridLayout();
  QComboBox** boxes[] = {&lcbPayment, &lcbAdjustment, &lcbAdjustmentTakeback, &lcbPaymentTakeback, &lcbDeductible,
                         &lcbWithhold};
  const char* names[] = {"lcbPayment", "lcbAdjustment", "lcbAdjustmentTakeback", "lcbPaymentTakeback",
                         "lcbDeductible", "lcbWithhold"};
  for (int i = 0; i < 6; ++i) {
    auto* box = new QComboBox(this);
    box->setObjectName(names[i]);
    *boxes[i] = box;
    codes->addWidget(new QLabel(QString::fromLatin1(kDefaultCodes[i].label), this), i / 3, (i % 3) * 2);
    codes->addWidget(box, i / 3, (i % 3) * 2 + 1);
    bindDefaultCode(box, QString::fromLatin1(kDefaultCodes[i].field), kDefaultCodes[i].rules);
  }
  layout->addLayout(codes);

  auto* rules = new QHBoxLayout();
  QCheckBox** checks[] = {&cbApply1CentCharges, &cbModifyCrossOverStatus, &cbUseAlternativeLookup, &cbApplyReversals};
  for (int i = 0; i < 4; ++i) {
    auto* box = new QCheckBox(QString::fromLatin1(kRuleBoxes[i][0]), this);
    box->setObjectName(QStringLiteral("cb") + QString::fromLatin1(kRuleBoxes[i][1]));
    *checks[i] = box;
    rules->addWidget(box);
    const QString field = QString::fromLatin1(kRuleBoxes[i][1]);
    connect(box, &QCheckBox::toggled, this, [this, field](bool on) {
      if (!showing_ && check_) check_->editRules(field, qlonglong(on ? 1 : 0));
    });
  }
  rules->addWidget(new QLabel(QStringLiteral("When Adjustment Causes a Credit."), this));
  cbWhenAdjustmentCausesCredit = new QComboBox(this);
  cbWhenAdjustmentCausesCredit->setObjectName("cbWhenAdjustmentCausesCredit");
  cbWhenAdjustmentCausesCredit->addItems({"Do Not Apply", "Partially Apply", "Over Apply"});
  connect(cbWhenAdjustmentCausesCredit, &QComboBox::currentTextChanged, this, [this](const QString& value) {
    if (!showing_ && check_) check_->editRules(QStringLiteral("WhenAdjustmentCausesCredit"), value);
  });
  rules->addWidget(cbWhenAdjustmentCausesCredit);
  layout->addLayout(rules);

  cxGrid1 = new QTabWidget(this);
  cxGrid1->setObjectName("cxGrid1");
  adjustmentCodes = new CodeMappingsModel(QStringLiteral("ADJCODES"), QStringLiteral("APADJS"),
                                          {QStringLiteral("GroupCode"), QStringLiteral("ReasonCode")},
                                          adjustmentColumns(), this);
  remarkCodes = new CodeMappingsModel(QStringLiteral("REMCODES"), QStringLiteral("APREMS"),
                                      {QStringLiteral("Qualifier"), QStringLiteral("RemarkCode")}, remarkColumns(),
                                      this);
  viewAdjustmentCodes = new QTreeView(this);
  viewAdjustmentCodes->setObjectName("viewAdjustmentCodes");
  viewAdjustmentCodes->setModel(adjustmentCodes);
  adjustmentCodeChoice = new ChoiceDelegate(this);
  viewAdjustmentCodes->setItemDelegateForColumn(adjustmentCodes->columnOf(QStringLiteral("AdjustmentCode")),
                                                adjustmentCodeChoice);
  viewRemarkCodes = new QTreeView(this);
  viewRemarkCodes->setObjectName("viewRemarkCodes");
  viewRemarkCodes->setModel(remarkCodes);
  cxGrid1->addTab(viewAdjustmentCodes, QStringLiteral("Adjustment Codes"));
  cxGrid1->addTab(viewRemarkCodes, QStringLiteral("Remark Codes"));
  layout->addWidget(cxGrid1, 1);

  connect(btnCancel, &QPushButton::clicked, this, &Tfrm835Adjs::btnCancelClick);
  connect(btnContinueReview, &QPushButton::clicked, this, &Tfrm835Adjs::btnContinueReviewClick);
  connect(btnContinuePost, &QPushButton::clicked, this, &Tfrm835Adjs::btnContinuePostClick);
}

void Tfrm835Adjs::bindDefaultCode(QComboBox* box, const QString& field, bool rules) {
  connect(box, &QComboBox::currentIndexChanged, this, [this, box, field, rules](int) {
    if (showing_ || !check_) return;
    const QString code = box->currentData().toString();
    if (rules) check_->editRules(field, code);
    else check_->editCarrier(field, code);
  });
}

QList<QPair<QString, QString>> Tfrm835Adjs::procedureCodes(Database& practice, const QStringList& types) {
  QStringList marks;
  QVariantMap params;
  for (int i = 0; i < types.size(); ++i) {
    marks << QStringLiteral(":t%1").arg(i);
    params.insert(QStringLiteral("t%1").arg(i), types[i]);
  }
  QList<QPair<QString, QString>> out;
  for (const QVariantMap& r : practice.rows(
           QStringLiteral(R"(SELECT "Code 1", "Description" FROM "MWPRO"
              WHERE "Type" IN (%1) AND ("Inactive" IS NULL OR "Inactive" = 0) ORDER BY "Code 1")")
               .arg(marks.join(", ")),
           params))
    out << qMakePair(text(r.value("Code 1")), text(r.value("Description")));
  return out;
}

void Tfrm835Adjs::showCarrier() {
  showing_ = true;
  const QVariantMap carrier = check_->carrier();
  const QVariantMap rules = check_->rules();
  lblInsurance->setText(QStringLiteral("Insurance ") + check_->insuranceCode() + QStringLiteral("  ") +
                        text(carrier.value(QStringLiteral("Name"))));
  QComboBox* boxes[] = {lcbPayment, lcbAdjustment, lcbAdjustmentTakeback, lcbPaymentTakeback, lcbDeductible, lcbWithhold};
  Database& practice = check_->conn835APMedisoft();
  for (int i = 0; i < 6; ++i) {
    QComboBox* box = boxes[i];
    box->clear();
    box->addItem(QString(), QString());
    for (const auto& [code, description] : procedureCodes(practice, {QString::fromLatin1(kDefaultCodes[i].type)}))
      box->addItem(code + QStringLiteral("  ") + description, code);
    const QString current = text((kDefaultCodes[i].rules ? rules : carrier).value(QString::fromLatin1(kDefaultCodes[i].field)));
    int at = box->findData(current);
    if (at < 0) {
      box->addItem(current, current);  // a code no longer offered is still shown as stored
      at = box->count() - 1;
    }
    box->setCurrentIndex(at);
  }
  QCheckBox* checks[] = {cbApply1CentCharges, cbModifyCrossOverStatus, cbUseAlternativeLookup, cbApplyReversals};
  for (int i = 0; i < 4; ++i) checks[i]->setChecked(isTrue(rules.value(QString::fromLatin1(kRuleBoxes[i][1]))));
  cbWhenAdjustmentCausesCredit->setCurrentIndex(
      qMax(0, cbWhenAdjustmentCausesCredit->findText(text(rules.value(QStringLiteral("WhenAdjustmentCausesCredit"))))));
  showing_ = false;
}

void Tfrm835Adjs::FormShow() {
  Database& work = check_->connAutopostDir();
  Database& mapping = check_->connVorland();
  const QString ins = check_->insuranceCode();
  adjustmentCodes->load(work, mapping, ins);
  remarkCodes->load(work, mapping, ins);
  // The carrier's rules row is normally made by the viewer; a carrier that
  // has none gets the defaults, so its boxes have a row to stand on.
  if (!check_->rulesExist()) MappingTables::addInsuranceCode(mapping, ins);
  const QVariantMap rules = check_->rules();
  const QString credit = text(rules.value(QStringLiteral("WhenAdjustmentCausesCredit")));
  if (!MappingTables::creditChoices().contains(credit))
    mapping.exec(QStringLiteral(R"(UPDATE "InsuranceCodes" SET "WhenAdjustmentCausesCredit" = :v WHERE "InsuranceCode" = :c)"),
                 {{"v", MappingTables::creditChoices().first()}, {"c", ins}}, "InsuranceCodes");
  for (const char* field : {"ApplyReversals", "ModifyCrossOverStatus", "Apply1CentCharges", "UseAlternativeLookup"})
    if (rules.value(QString::fromLatin1(field)).isNull())
      mapping.exec(QStringLiteral(R"(UPDATE "InsuranceCodes" SET %1 = 0 WHERE "InsuranceCode" = :c)")
                       .arg(Database::quoted(QString::fromLatin1(field))),
                   {{"c", ins}}, "InsuranceCodes");
  adjustmentCodeChoice->setChoices(procedureCodes(check_->conn835APMedisoft(), {"P", "S", "T", "U", "V"}));
  showCarrier();
  emit shown();
}

void Tfrm835Adjs::FinishReview() {
  check_->postCarrier();
  adjustmentCodes->submitCheckRows();
  adjustmentCodes->submitMappingRows();
  remarkCodes->submitCheckRows();
  remarkCodes->submitMappingRows();
  check_->postRules();
  Database& work = check_->connAutopostDir();
  Transaction tx(work);  // updt2110CAS_ApplySpecial
  work.exec(QStringLiteral(R"(UPDATE "ERA2110" SET "Apply" = 0, "PostingReason" = '' WHERE "PaymentAmount" = 0)"), {},
            "ERA2110");
  work.exec(QStringLiteral(R"(UPDATE "CAS2110" SET "Apply" = 0, "PostingReason" = '')"), {}, "CAS2110");
  tx.commit();
  adjustmentCodes->clear();
  remarkCodes->clear();
}

void Tfrm835Adjs::btnCancelClick() {
  if (check_) {
    check_->cancelCarrier();
    check_->cancelRules();
  }
  adjustmentCodes->clear();
  remarkCodes->clear();
  result_ = ModalResult::Cancel;
  if (isVisible()) reject();
}

namespace {
void finishOrSay(Tfrm835Adjs* w, ModalResult wanted, ModalResult& result) {
  try {
    w->FinishReview();
    result = wanted;
  } catch (const DbError& e) {
    Dialogs::showMessage(QStringLiteral("The adjustment codes could not be saved: %1").arg(e.message()));
    return;
  }
  if (w->isVisible()) w->accept();
}
}  // namespace

void Tfrm835Adjs::btnContinueReviewClick() { finishOrSay(this, ModalResult::Ok, result_); }

void Tfrm835Adjs::btnContinuePostClick() { finishOrSay(this, ModalResult::Yes, result_); }

void Tfrm835Adjs::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    btnCancelClick();
    return;
  }
  QDialog::keyPressEvent(event);
}

ModalResult Tfrm835Adjs::Execute(AutopostCheck& check) {
  check_ = &check;
  result_ = ModalResult::None;
  FormShow();
  if (Dialogs::isScripted()) {
    const auto answer = Dialogs::scriptedChoice(windowTitle(), {"Cancel", "Continue and Review", "Continue and Post"});
    if (answer == QStringLiteral("Continue and Review")) btnContinueReviewClick();
    else if (answer == QStringLiteral("Continue and Post")) btnContinuePostClick();
    else btnCancelClick();
    return result_;
  }
  showMaximized();
  exec();
  // Closed without a button: the edits stay pending, nothing is reviewed.
  if (result_ == ModalResult::None) result_ = ModalResult::Cancel;
  return result_;
}
