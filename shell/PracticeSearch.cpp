#include "shell/PracticeSearch.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include "platform/Database.h"
#include "platform/Dialogs.h"

namespace {

struct SearchSpec {
  const char* objectName;
  const char* caption;
  const char* table;
  QStringList columns;  // the first is the code the search returns
};

const SearchSpec& specFor(TfrmPracticeSearch::Kind kind) {
  static const SearchSpec patient{"frmPatientSearch", "Patient Search", "MWPAT",
                                  {"Chart Number", "Last Name", "First Name", "Middle Initial", "Date of Birth"}};
  static const SearchSpec provider{"frmProviderSearch", "Provider Search", "MWPHY",
                                   {"Code", "Last Name", "First Name", "Middle Initial", "Credentials"}};
  return kind == TfrmPracticeSearch::Kind::Patient ? patient : provider;
}

QString selectSql(const SearchSpec& spec) {
  QStringList cols;
  for (const QString& c : spec.columns) cols << Database::quoted(c);
  return QStringLiteral("SELECT %1 FROM %2 ORDER BY %3, %4, %5")
      .arg(cols.join(QStringLiteral(", ")), Database::quoted(QString::fromLatin1(spec.table)),
           Database::quoted(QStringLiteral("Last Name")), Database::quoted(QStringLiteral("First Name")), cols.first());
}

}  // namespace

TfrmPracticeSearch::TfrmPracticeSearch(Kind kind, QWidget* parent) : QDialog(parent), kind_(kind) {
  const SearchSpec& spec = specFor(kind);
  setObjectName(QString::fromLatin1(spec.objectName));
  setWindowTitle(QString::fromLatin1(spec.caption));
  setModal(true);
  resize(640, 420);

  auto* label = new QLabel(QStringLiteral("Search:"), this);
  edtSearch = new QLineEdit(this);
  edtSearch->setObjectName("edtSearch");
  label->setBuddy(edtSearch);

  model_ = new QStandardItemModel(0, spec.columns.size(), this);
  model_->setHorizontalHeaderLabels(spec.columns);
  proxy_ = new QSortFilterProxyModel(this);
  proxy_->setSourceModel(model_);
  proxy_->setFilterKeyColumn(-1);
  proxy_->setFilterCaseSensitivity(Qt::CaseInsensitive);

  grdResults = new QTableView(this);
  grdResults->setObjectName("grdResults");
  grdResults->setModel(proxy_);
  grdResults->setSelectionBehavior(QAbstractItemView::SelectRows);
  grdResults->setSelectionMode(QAbstractItemView::SingleSelection);
  grdResults->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grdResults->verticalHeader()->hide();
  grdResults->horizontalHeader()->setStretchLastSection(true);

  btnOK = new QPushButton(QStringLiteral("OK"), this);
  btnOK->setObjectName("btnOK");
  btnOK->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btnCancel->setObjectName("btnCancel");

  auto* top = new QHBoxLayout;
  top->addWidget(label);
  top->addWidget(edtSearch);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(grdResults);
  layout->addLayout(buttons);

  connect(edtSearch, &QLineEdit::textChanged, this, &TfrmPracticeSearch::SetSearchText);
  connect(grdResults, &QTableView::doubleClicked, this, &TfrmPracticeSearch::chooseRow);
  connect(btnOK, &QPushButton::clicked, this, &TfrmPracticeSearch::chooseRow);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmPracticeSearch::Load(Database& db) {
  const SearchSpec& spec = specFor(kind_);
  model_->removeRows(0, model_->rowCount());
  QSqlQuery q = db.exec(selectSql(spec), {}, QString::fromLatin1(spec.table));
  while (q.next()) {
    QList<QStandardItem*> row;
    for (int i = 0; i < spec.columns.size(); ++i) row << new QStandardItem(q.value(i).toString());
    model_->appendRow(row);
  }
  q.finish();
  SetSearchText(edtSearch->text());
}

void TfrmPracticeSearch::SetSearchText(const QString& text) {
  // Plain text, never a pattern: what the user types is only looked for.
  proxy_->setFilterFixedString(text);
  if (proxy_->rowCount() > 0) grdResults->selectRow(0);
  else grdResults->clearSelection();
}

QStringList TfrmPracticeSearch::VisibleCodes() const {
  QStringList codes;
  for (int r = 0; r < proxy_->rowCount(); ++r) codes << proxy_->index(r, 0).data().toString();
  return codes;
}

bool TfrmPracticeSearch::SelectCode(const QString& code) {
  for (int r = 0; r < proxy_->rowCount(); ++r) {
    if (proxy_->index(r, 0).data().toString() == code) {
      grdResults->selectRow(r);
      return true;
    }
  }
  return false;
}

QString TfrmPracticeSearch::SelectedCode() const {
  const QModelIndexList rows = grdResults->selectionModel()->selectedRows(0);
  if (rows.isEmpty()) return QString();
  return rows.first().data().toString();
}

void TfrmPracticeSearch::chooseRow() {
  if (SelectedCode().isEmpty()) return;
  accept();
}

QString TfrmPracticeSearch::Execute(Database& db) {
  edtSearch->clear();
  Load(db);
  if (Dialogs::isScripted()) {
    const QStringList offered = VisibleCodes();
    const auto answer = Dialogs::scriptedChoice(windowTitle(), offered);
    if (!answer || !SelectCode(*answer)) return QString();
    return SelectedCode();
  }
  if (exec() != QDialog::Accepted) return QString();
  return SelectedCode();
}

QString SearchPatient(Database& db, QWidget* parent) {
  TfrmPracticeSearch search(TfrmPracticeSearch::Kind::Patient, parent);
  return search.Execute(db);
}

QString SearchProvider(Database& db, QWidget* parent) {
  TfrmPracticeSearch search(TfrmPracticeSearch::Kind::Provider, parent);
  return search.Execute(db);
}
