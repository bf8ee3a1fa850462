#include "remittance/TfrmRemitInfo.h"

#include <QComboBox>
#include <QDate>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "remittance/TfrmRemitCLA.h"
#include "remittance/TfrmRemitTRN.h"
#include "shell/TfrmPracticeManagement.h"
#include "shell/WindowRegistry.h"

namespace {

// The orders "Sort By" offers, by item: the column is ours, never the text.
const char* const kOrders[] = {"\"Claim Number\"", "\"Chart Number\", \"Claim Number\""};

const QStringList kDateFields = {QStringLiteral("Secondary Billing Date"), QStringLiteral("Initial Billing Date 2"),
                                 QStringLiteral("Date Created")};

QString shown(const QString& field, const QVariant& value) {
  if (value.isNull()) return QString();
  if (kDateFields.contains(field)) {
    const QDate d = QDate::fromString(value.toString().left(10), Qt::ISODate);
    if (d.isValid()) return d.toString(QStringLiteral("MM/dd/yyyy"));
  }
  return value.toString();
}

}  // namespace

const QStringList& TfrmRemitInfo::SecondaryFields() {
  static const QStringList fields = {
      QStringLiteral("Claim Number"),           QStringLiteral("Chart Number"),
      QStringLiteral("Insurance Carrier 2"),    QStringLiteral("EMC Receiver 2"),
      QStringLiteral("Secondary Billing Date"), QStringLiteral("Initial Billing Date 2"),
      QStringLiteral("Secondary Submission Cnt"), QStringLiteral("Date Created")};
  return fields;
}

TfrmRemitInfo::TfrmRemitInfo(QWidget* parent) : QDialog(parent) {
  setObjectName("frmRemitInfo");
  setWindowTitle("Secondary EDI Claims List");

  auto* search = new QGroupBox("Search", this);
  search->setObjectName("gbSearch");
  cbSecondaryIndex = new QComboBox(search);
  cbSecondaryIndex->setObjectName("cbSecondaryIndex");
  cbSecondaryIndex->addItems({QStringLiteral("Claim Number"), QStringLiteral("Chart Number")});
  cbSecondaryIndex->setCurrentIndex(0);
  lblCurClaim = new QLabel(search);
  lblCurClaim->setObjectName("lblCurClaim");
  btnBasic = new QPushButton("Basic", search);
  btnBasic->setObjectName("btnBasic");
  btnAdvanced = new QPushButton("Adv Claim Level", search);
  btnAdvanced->setObjectName("btnAdvanced");
  btnClose = new QPushButton("&Close", search);
  btnClose->setObjectName("btnClose");
  auto* searchLayout = new QVBoxLayout(search);
  auto* firstLine = new QHBoxLayout;
  firstLine->addWidget(new QLabel("Sort By", search));
  firstLine->addWidget(cbSecondaryIndex);
  firstLine->addSpacing(16);
  firstLine->addWidget(lblCurClaim, 1);
  firstLine->addWidget(btnBasic);
  firstLine->addWidget(btnAdvanced);
  firstLine->addWidget(btnClose);
  searchLayout->addLayout(firstLine);
  searchLayout->addWidget(
      new QLabel("Claims marked done by automatic process meet minimum requirements for secondary claims.", search));
  searchLayout->addWidget(new QLabel("You must click on the claim number to select a claim.", search));

  ListView1 = new QTreeWidget(this);
  ListView1->setObjectName("ListView1");
  ListView1->setRootIsDecorated(false);
  ListView1->setUniformRowHeights(true);
  ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
  ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListView1->setStyleSheet(QStringLiteral("QTreeView::item { border-right: 1px solid palette(mid); "
                                          "border-bottom: 1px solid palette(mid); }"));
  ListView1->setContextMenuPolicy(Qt::CustomContextMenu);

  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName("PopupMenu1");
  mnuChangeStatus2 = PopupMenu1->addMenu("Change Claim Status 2");
  mnuChangeStatus2->setObjectName("mnuChangeStatus2");
  auto entry = [this](const char* name, const QString& text, const QString& status) {
    QAction* a = mnuChangeStatus2->addAction(text);
    a->setObjectName(QString::fromLatin1(name));
    connect(a, &QAction::triggered, this, [this, status] { ChangeStatus2(status); });
    return a;
  };
  Hold1 = entry("Hold1", "Hold", "0");
  Challenge1 = entry("Challenge1", "Challenge", "4");
  Alert1 = entry("Alert1", "Alert", "5");
  Done1 = entry("Done1", "Done", "6");
  connect(ListView1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { PopupMenu1->popup(ListView1->viewport()->mapToGlobal(at)); });

  connect(ListView1, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* item) { currentItemChanged(item); });
  connect(cbSecondaryIndex, &QComboBox::activated, this, [this] { cbSecondaryIndexChange(); });
  connect(btnBasic, &QPushButton::clicked, this, &TfrmRemitInfo::btnBasicClick);
  connect(btnAdvanced, &QPushButton::clicked, this, &TfrmRemitInfo::btnAdvancedClick);
  connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(search);
  layout->addWidget(ListView1, 1);
  resize(900, 520);
}

Database& TfrmRemitInfo::practice() {
  TfrmPracticeManagement* link = win().frmPracticeManagement;
  if (!link) throw DbError(QStringLiteral("The practice database is not open."));
  return link->practiceDb();
}

void TfrmRemitInfo::qrySecondary() {
  QStringList columns;
  for (const QString& f : SecondaryFields()) columns << Database::quoted(f);
  const int order = cbSecondaryIndex->currentIndex() == 1 ? 1 : 0;
  rows_ = practice().rows(QStringLiteral("SELECT %1\n"
                                         "FROM \"MWCLA\"\n"
                                         "WHERE \"Claim Status 1\" = '6'\n"
                                         "  AND \"Claim Status 2\" = '1'\n"
                                         "  AND \"Secondary Billing Method\" = 'E'\n"
                                         "  AND \"EMC Receiver 2\" IS NOT NULL\n"
                                         "ORDER BY %2")
                              .arg(columns.join(QStringLiteral(", ")), QString::fromLatin1(kOrders[order])));
}

void TfrmRemitInfo::updtStat2(const QString& status, qint64 claimNumber) {
  practice().exec(QStringLiteral("UPDATE \"MWCLA\" SET \"Claim Status 2\" = :stat WHERE \"Claim Number\" = :clm"),
                  {{"stat", status}, {"clm", claimNumber}}, QStringLiteral("MWCLA"));
}

void TfrmRemitInfo::setColumns() {
  QStringList titles = {QStringLiteral("Status")};
  titles << SecondaryFields().mid(1);
  ListView1->setColumnCount(int(titles.size()));
  ListView1->setHeaderLabels(titles);
  ListView1->setColumnWidth(0, 64);
  for (int i = 1; i < titles.size(); ++i) ListView1->setColumnWidth(i, 8 * int(titles[i].size()));
}

bool TfrmRemitInfo::checkMinimum(const QTreeWidgetItem* item) {
  TfrmRemitCLA* claimLevel = win().frmRemitCLA;
  return claimLevel && claimLevel->CheckMinimum(ClaimOf(item), ChartOf(item));
}

void TfrmRemitInfo::FillList() {
  ListView1->clear();
  qrySecondary();
  const QStringList& fields = SecondaryFields();
  for (const QVariantMap& row : rows_) {
    QStringList texts;
    for (const QString& f : fields) texts << shown(f, row.value(f));
    auto* item = new QTreeWidgetItem(ListView1, texts);
    // The box shows a fact about the claim; the user does not tick it.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setCheckState(0, checkMinimum(item) ? Qt::Checked : Qt::Unchecked);
  }
}

void TfrmRemitInfo::cbSecondaryIndexChange() {
  try {
    FillList();
  } catch (const DbError& e) {
    Dialogs::showMessage(e.message());
  }
}

void TfrmRemitInfo::FormShow() {
  setColumns();
  FillList();
  if (ListView1->topLevelItemCount() > 0)
    ListView1->setCurrentItem(ListView1->topLevelItem(0));
  else
    currentItemChanged(nullptr);
}

void TfrmRemitInfo::currentItemChanged(QTreeWidgetItem* item) {
  const QString claim = item ? item->text(0) : QString();
  lblCurClaim->setText(item ? QStringLiteral("Now editing claim ") + claim : QString());
  mnuChangeStatus2->setTitle(item ? QStringLiteral("Change Status 2 for claim ") + claim
                                  : QStringLiteral("Change Claim Status 2"));
}

qint64 TfrmRemitInfo::ClaimOf(const QTreeWidgetItem* item) { return item ? item->text(0).toLongLong() : 0; }
QString TfrmRemitInfo::ChartOf(const QTreeWidgetItem* item) { return item ? item->text(1) : QString(); }

void TfrmRemitInfo::showEntry(bool claimLevel) {
  if (rows_.isEmpty()) return;
  QTreeWidgetItem* item = ListView1->currentItem();
  if (!item || !item->isSelected()) {
    Dialogs::showMessage(QStringLiteral("You must select a claim by clicking on the Claim Number from the list."));
    return;
  }
  const qint64 claim = ClaimOf(item);
  const QString chart = ChartOf(item);
  if (claimLevel) {
    if (TfrmRemitCLA* w = win().frmRemitCLA) w->ShowDetail(claim, chart);
  } else {
    if (TfrmRemitTRN* w = win().frmRemitTRN) w->ShowDetail(claim, chart);
  }
  try {
    item->setCheckState(0, checkMinimum(item) ? Qt::Checked : Qt::Unchecked);
  } catch (const DbError& e) {
    Dialogs::showMessage(e.message());
  }
}

void TfrmRemitInfo::btnBasicClick() { showEntry(false); }
void TfrmRemitInfo::btnAdvancedClick() { showEntry(true); }

void TfrmRemitInfo::ChangeStatus2(const QString& status) {
  try {
    QTreeWidgetItem* item = ListView1->currentItem();
    if (item && item->isSelected()) {
      updtStat2(status, ClaimOf(item));
      delete item;
      currentItemChanged(ListView1->currentItem());
    }
    // The other items keep their places; only the waiting claims are read again.
    qrySecondary();
  } catch (const DbError& e) {
    Dialogs::showMessage(e.message());
  }
}

void TfrmRemitInfo::ShowModal() {
  try {
    FormShow();
  } catch (const DbError& e) {
    Dialogs::showMessage(e.message());
    return;
  }
  if (!Dialogs::isScripted()) {
    exec();
    rows_.clear();
    return;
  }
  const QStringList offered = {QStringLiteral("Close"), QStringLiteral("Basic"), QStringLiteral("Adv Claim Level")};
  for (;;) {
    const auto answer = Dialogs::scriptedChoice(windowTitle(), offered);
    if (!answer || *answer == offered[0]) break;
    if (*answer == offered[1])
      btnBasicClick();
    else if (*answer == offered[2])
      btnAdvancedClick();
    else
      break;
  }
  rows_.clear();
}
