#include "shell/TfrmSrchReceiver.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/Database.h"
#include "platform/Dialogs.h"

namespace {

bool keyLess(const QString& a, const QString& b) {
  const int c = a.compare(b, Qt::CaseInsensitive);
  return c != 0 ? c < 0 : a < b;
}

}  // namespace

TfrmSrchReceiver::TfrmSrchReceiver(QWidget* parent) : QDialog(parent) {
  setObjectName("frmSrchReceiver");
  setWindowTitle("EDI Receiver");

  model_ = new QStandardItemModel(0, 2, this);
  model_->setHorizontalHeaderLabels({"Code", "Name"});

  Edit1 = new QLineEdit(this);
  Edit1->setObjectName("Edit1");
  ComboBox1 = new QComboBox(this);
  ComboBox1->setObjectName("ComboBox1");
  ComboBox1->addItems({"Code", "Name"});
  ComboBox1->setCurrentIndex(0);

  grdReceivers = new QTableView(this);
  grdReceivers->setObjectName("grdReceivers");
  grdReceivers->setModel(model_);
  grdReceivers->setSelectionBehavior(QAbstractItemView::SelectRows);
  grdReceivers->setSelectionMode(QAbstractItemView::SingleSelection);
  grdReceivers->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grdReceivers->horizontalHeader()->setStretchLastSection(true);
  grdReceivers->verticalHeader()->hide();

  btnSelect = new QPushButton("&Select", this);
  btnSelect->setObjectName("btnSelect");
  btnSelect->setDefault(true);
  btnCancel = new QPushButton("&Cancel", this);
  btnCancel->setObjectName("btnCancel");

  auto* search = new QHBoxLayout;
  search->addWidget(Edit1, 1);
  search->addWidget(ComboBox1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnSelect);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(search);
  layout->addWidget(grdReceivers, 1);
  layout->addLayout(buttons);
  resize(420, 360);

  connect(Edit1, &QLineEdit::textEdited, this, &TfrmSrchReceiver::Edit1Change);
  connect(ComboBox1, &QComboBox::activated, this, &TfrmSrchReceiver::ComboBox1Change);
  connect(btnSelect, &QPushButton::clicked, this, &TfrmSrchReceiver::btnSelectClick);
  connect(btnCancel, &QPushButton::clicked, this, &TfrmSrchReceiver::btnCancelClick);
  connect(grdReceivers, &QTableView::doubleClicked, this, [this] { btnSelectClick(); });
}

TfrmSrchReceiver::~TfrmSrchReceiver() = default;

void TfrmSrchReceiver::Load(Database& db) {
  const QList<QVariantMap> rows = db.rows(QStringLiteral("SELECT \"Code\", \"Name\" FROM \"MWECR\" ORDER BY \"Code\""));
  model_->removeRows(0, model_->rowCount());
  for (const QVariantMap& row : rows) {
    auto* code = new QStandardItem(row.value("Code").toString());
    auto* name = new QStandardItem(row.value("Name").toString());
    model_->appendRow({code, name});
  }
  ComboBox1->setCurrentIndex(0);
  sortBy(0);
  setCurrentRow(model_->rowCount() > 0 ? 0 : -1);
}

QStringList TfrmSrchReceiver::Codes() const {
  QStringList codes;
  for (int r = 0; r < model_->rowCount(); ++r) codes << model_->item(r, 0)->text();
  return codes;
}

int TfrmSrchReceiver::ReceiverCount() const { return model_->rowCount(); }

int TfrmSrchReceiver::orderColumn() const { return ComboBox1->currentIndex() == 1 ? 1 : 0; }

void TfrmSrchReceiver::sortBy(int column) {
  QList<QList<QStandardItem*>> rows;
  while (model_->rowCount() > 0) rows.append(model_->takeRow(0));
  std::stable_sort(rows.begin(), rows.end(), [column](const QList<QStandardItem*>& a, const QList<QStandardItem*>& b) {
    return keyLess(a[column]->text(), b[column]->text());
  });
  for (const auto& row : rows) model_->appendRow(row);
}

void TfrmSrchReceiver::setCurrentRow(int row) {
  if (row < 0 || row >= model_->rowCount()) {
    grdReceivers->clearSelection();
    grdReceivers->setCurrentIndex(QModelIndex());
    return;
  }
  grdReceivers->setCurrentIndex(model_->index(row, 0));
  grdReceivers->selectRow(row);
}

void TfrmSrchReceiver::Edit1Change(const QString& text) {
  const QString upper = text.toUpper();
  if (Edit1->text() != upper) {
    const int cursor = Edit1->cursorPosition();
    Edit1->setText(upper);
    Edit1->setCursorPosition(cursor);
  }
  const int column = orderColumn();
  const int rows = model_->rowCount();
  if (rows == 0) return;
  int found = rows - 1;
  for (int r = 0; r < rows; ++r) {
    if (model_->item(r, column)->text().compare(upper, Qt::CaseInsensitive) >= 0) {
      found = r;
      break;
    }
  }
  setCurrentRow(found);
}

void TfrmSrchReceiver::ComboBox1Change(int index) {
  if (ComboBox1->currentIndex() != index) ComboBox1->setCurrentIndex(index);
  const QString before = CurrentCode();
  const int column = orderColumn();
  sortBy(column);
  int current = -1;
  for (int r = 0; r < model_->rowCount(); ++r) {
    if (model_->item(r, 0)->text() == before) current = r;
  }
  const QString search = Edit1->text();
  for (int r = 0; r < model_->rowCount() && !search.isEmpty(); ++r) {
    if (model_->item(r, column)->text().compare(search, Qt::CaseInsensitive) == 0) {
      current = r;
      break;
    }
  }
  setCurrentRow(current);
  Edit1->setFocus();
}

QString TfrmSrchReceiver::CurrentCode() const {
  const QModelIndex current = grdReceivers->currentIndex();
  if (!current.isValid()) return QString();
  return model_->item(current.row(), 0)->text();
}

bool TfrmSrchReceiver::SelectRow(const QString& code) {
  for (int r = 0; r < model_->rowCount(); ++r) {
    if (model_->item(r, 0)->text() == code) {
      setCurrentRow(r);
      return true;
    }
  }
  return false;
}

void TfrmSrchReceiver::btnSelectClick() {
  result_ = CurrentCode();
  accept();
}

void TfrmSrchReceiver::btnCancelClick() {
  result_.clear();
  reject();
}

QString TfrmSrchReceiver::GetReceiver(const QString& dataPath) {
  setWindowTitle(QStringLiteral("EDI Recievers ") + dataPath);
  result_.clear();
  model_->removeRows(0, model_->rowCount());
  std::unique_ptr<Database> AdsConnection1;
  try {
    AdsConnection1 = Database::openPractice(dataPath);
    Load(*AdsConnection1);
  } catch (const DbError& e) {
    model_->removeRows(0, model_->rowCount());
    Dialogs::message(e.message(), {Dialogs::Button::Ok}, std::nullopt, Dialogs::Icon::Error);
    return QString();
  }
  Edit1->clear();
  if (Dialogs::isScripted()) {
    const std::optional<QString> answer = Dialogs::scriptedChoice(windowTitle(), Codes());
    if (answer && SelectRow(*answer)) btnSelectClick();
    else btnCancelClick();
  } else {
    exec();
  }
  return result_;
}
