// The 835 viewer's window: its controls, opening and closing, and the grid
// over the 835 index.
#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QShowEvent>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/Folders.h"
#include "platform/RegistryStore.h"
#include "remittance/CarrierLookup.h"
#include "remittance/EobIndex.h"
#include "remittance/EobsModel.h"
#include "remittance/Tfrm835Setup.h"
#include "remittance/Tfrm835View.h"
#include "shell/ReceiverSettings.h"
#include "shell/WindowRegistry.h"

namespace {

QAction* item(QWidget* owner, QMenu* menu, const char* name, const QString& caption) {
  auto* a = new QAction(caption, owner);
  a->setObjectName(QLatin1String(name));
  if (menu) menu->addAction(a);
  return a;
}

QMenu* submenu(QWidget* owner, QMenu* parent, const char* name, const QString& caption) {
  QMenu* m = parent->addMenu(caption);
  m->setObjectName(QLatin1String(name));
  m->menuAction()->setObjectName(QLatin1String(name) + QStringLiteral("Item"));
  Q_UNUSED(owner);
  return m;
}

QString columnList() {
  QStringList out;
  for (int c = 0; c < EobsModel::ColumnCount; ++c) out << Database::quoted(EobsModel::columnName(c));
  out << Database::quoted(QStringLiteral("GroupControl"));
  return out.join(QStringLiteral(", "));
}

}  // namespace

Tfrm835View::Tfrm835View(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frm835View"));
  setWindowTitle(QLatin1String(kCaption));

  MainMenu1 = new QMenuBar(this);
  MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
  createMenus();
  createToolBar();

  lblFilter = new QLabel(this);
  lblFilter->setObjectName(QStringLiteral("lblFilter"));
  lblFilter->hide();

  tblReports = new EobsModel(this);
  tblReports->setObjectName(QStringLiteral("tblReports"));
  tblReportsFilter = new EobsFilter(this);
  tblReportsFilter->setSourceModel(tblReports);
  carrierLookup = new CarrierLookupDelegate(this);
  cxGrid1DBTableView1 = new QTableView(this);
  cxGrid1DBTableView1->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
  cxGrid1DBTableView1->setModel(tblReportsFilter);
  cxGrid1DBTableView1->setItemDelegateForColumn(EobsModel::MedisoftInsuranceCode, carrierLookup);
  cxGrid1DBTableView1->setSelectionBehavior(QAbstractItemView::SelectRows);
  cxGrid1DBTableView1->setSelectionMode(QAbstractItemView::SingleSelection);
  cxGrid1DBTableView1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                                       QAbstractItemView::EditKeyPressed);
  cxGrid1DBTableView1->verticalHeader()->hide();
  cxGrid1DBTableView1->horizontalHeader()->setSectionsMovable(true);
  cxGrid1DBTableView1->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  cxGrid1DBTableView1->setSortingEnabled(true);
  cxGrid1DBTableView1->setContextMenuPolicy(Qt::CustomContextMenu);
  defaultGridLayout_ = cxGrid1DBTableView1->horizontalHeader()->saveState();
  createPopup();

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->setMenuBar(MainMenu1);
  layout->addWidget(ToolBar1);
  layout->addWidget(lblFilter);
  layout->addWidget(cxGrid1DBTableView1, 1);

  connect(tblReports, &EobsModel::carrierEdited, this, &Tfrm835View::carrierEdited);
  // Leaving a row saves its edit, as a record being edited is saved.
  connect(cxGrid1DBTableView1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current, const QModelIndex& previous) {
            if (!previous.isValid() || current.row() == previous.row()) return;
            const qint64 left = tblReports->idAt(tblReportsFilter->mapToSource(previous).row());
            if (tblReports->hasPendingEdit(left)) SavePendingEdits();
          });
  connect(cxGrid1DBTableView1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { PopupMenu1->popup(cxGrid1DBTableView1->viewport()->mapToGlobal(at)); });
}

void Tfrm835View::createMenus() {
  View1 = MainMenu1->addMenu(QStringLiteral("View"));
  View1->setObjectName(QStringLiteral("View1"));
  Refresh1 = item(this, View1, "Refresh1", QStringLiteral("Refresh"));

  Tools1 = MainMenu1->addMenu(QStringLiteral("Tools"));
  Tools1->setObjectName(QStringLiteral("Tools1"));
  Mark1 = submenu(this, Tools1, "Mark1", QStringLiteral("Mark"));
  MarkAllPrinted1 = item(this, Mark1, "MarkAllPrinted1", QStringLiteral("Mark All Printed"));
  FixArchivedStatus1 = item(this, Mark1, "FixArchivedStatus1", QStringLiteral("Fix Archived Status"));
  MarkThisListArchived1 = item(this, Mark1, "MarkThisListArchived1", QStringLiteral("Mark This List Archived"));
  UnmarkThisListArchived1 = item(this, Mark1, "UnmarkThisListArchived1", QStringLiteral("Unmark This List Archived"));
  UpdateERASupportData1 = item(this, Tools1, "UpdateERASupportData1", QStringLiteral("Update ERA Support Data"));
  DeleteWorkingTables1 = item(this, Tools1, "DeleteWorkingTables1", QStringLiteral("Delete Working Tables"));
  Fixes1 = submenu(this, Tools1, "Fixes1", QStringLiteral("Fixes"));
  ChangeTransactionNoteType1 =
      item(this, Fixes1, "ChangeTransactionNoteType1", QStringLiteral("Change Transaction Note Type"));

  Print1 = MainMenu1->addMenu(QStringLiteral("Print"));
  Print1->setObjectName(QStringLiteral("Print1"));
  PrintEOBLegend1 = item(this, Print1, "PrintEOBLegend1", QStringLiteral("Print EOB Legend"));
  PrintDeniedClaims1 = item(this, Print1, "PrintDeniedClaims1", QStringLiteral("Print Denied Claims"));
  PrintClaimReversals1 = item(this, Print1, "PrintClaimReversals1", QStringLiteral("Print Claim Reversals"));
  PrintSecondaryPaymentsOnly1 =
      item(this, Print1, "PrintSecondaryPaymentsOnly1", QStringLiteral("Print Secondary Payments Only"));

  connect(Refresh1, &QAction::triggered, this, &Tfrm835View::Refresh1Click);
  connect(MarkAllPrinted1, &QAction::triggered, this, &Tfrm835View::MarkAllPrinted1Click);
  connect(FixArchivedStatus1, &QAction::triggered, this, &Tfrm835View::FixArchivedStatus1Click);
  connect(MarkThisListArchived1, &QAction::triggered, this, &Tfrm835View::MarkThisListArchived1Click);
  connect(UnmarkThisListArchived1, &QAction::triggered, this, &Tfrm835View::UnmarkThisListArchived1Click);
  connect(UpdateERASupportData1, &QAction::triggered, this, [this] { UpdateERASupport(); });
  connect(DeleteWorkingTables1, &QAction::triggered, this, &Tfrm835View::DeleteWorkingTables1Click);
  connect(ChangeTransactionNoteType1, &QAction::triggered, this, &Tfrm835View::ChangeTransactionNoteType1Click);
  connect(PrintEOBLegend1, &QAction::triggered, this, &Tfrm835View::PrintEOBLegend1Click);
  connect(PrintDeniedClaims1, &QAction::triggered, this, &Tfrm835View::PrintDeniedClaims1Click);
  connect(PrintClaimReversals1, &QAction::triggered, this, &Tfrm835View::PrintClaimReversals1Click);
  connect(PrintSecondaryPaymentsOnly1, &QAction::triggered, this, &Tfrm835View::PrintSecondaryPaymentsOnly1Click);
}

void Tfrm835View::createToolBar() {
  ToolBar1 = new QToolBar(this);
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  ToolBar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
  ToolBar1->setIconSize(QSize(32, 32));
  auto button = [this](const char* name, const char* theme, QStyle::StandardPixmap fallback, const QString& hint) {
    auto* a = new QAction(QIcon::fromTheme(QLatin1String(theme), style()->standardIcon(fallback)), hint, this);
    a->setObjectName(QLatin1String(name));
    a->setToolTip(hint);
    a->setStatusTip(hint);
    ToolBar1->addAction(a);
    return a;
  };
  tbApply = button("tbApply", "dialog-ok-apply", QStyle::SP_DialogApplyButton, QStringLiteral("Apply 835/EOB"));
  tbRecord = button("tbRecord", "document-save", QStyle::SP_DialogSaveButton, QStringLiteral("Record 835/EOB"));
  tbPrint = button("tbPrint", "document-print", QStyle::SP_FileDialogDetailedView, QStringLiteral("Print 835/EOB"));
  tbDelete = button("tbDelete", "edit-delete", QStyle::SP_TrashIcon, QStringLiteral("Delete Report"));
  tbSetup = button("tbSetup", "configure", QStyle::SP_FileDialogInfoView, QStringLiteral("Setup 835/EOB options"));
  tbSearch835File = button("tbSearch835File", "edit-find", QStyle::SP_FileDialogContentsView,
                           QStringLiteral("Searches for 835 file containing given text."));
  ToolButton1 = button("ToolButton1", "window-close", QStyle::SP_DialogCloseButton, QStringLiteral("Close"));

  connect(tbApply, &QAction::triggered, this, &Tfrm835View::tbApplyClick);
  connect(tbRecord, &QAction::triggered, this, &Tfrm835View::tbRecordClick);
  connect(tbPrint, &QAction::triggered, this, &Tfrm835View::tbPrintClick);
  connect(tbDelete, &QAction::triggered, this, &Tfrm835View::tbDeleteClick);
  connect(tbSetup, &QAction::triggered, this, &Tfrm835View::tbSetupClick);
  connect(tbSearch835File, &QAction::triggered, this, &Tfrm835View::tbSearch835FileClick);
  connect(ToolButton1, &QAction::triggered, this, &QDialog::close);
}

void Tfrm835View::createPopup() {
  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  CopyFile2 = item(this, PopupMenu1, "CopyFile2", QStringLiteral("Copy File to..."));
  Open835FileinWordpad1 = item(this, PopupMenu1, "Open835FileinWordpad1", QStringLiteral("Open 835 File"));
  Export835file1 = item(this, PopupMenu1, "Export835file1", QStringLiteral("Export 835 file"));
  DeleteReport1 = item(this, PopupMenu1, "DeleteReport1", QStringLiteral("Delete Report"));
  FilterChecksFromSameFileAsSelectedEOB1 = item(this, PopupMenu1, "FilterChecksFromSameFileAsSelectedEOB1",
                                                QStringLiteral("Show Only Checks From Same File As Selected EOB"));
  HideArchivedEOBs1 = item(this, PopupMenu1, "HideArchivedEOBs1", QStringLiteral("Hide Archived EOBs"));
  OpenWorkingDirectory1 = item(this, PopupMenu1, "OpenWorkingDirectory1", QStringLiteral("Open Working Directory"));
  CopyFileandDeleteAssociatedChecks1 = item(this, PopupMenu1, "CopyFileandDeleteAssociatedChecks1",
                                            QStringLiteral("Copy File and Delete Associated Checks"));

  connect(CopyFile2, &QAction::triggered, this, &Tfrm835View::CopyFile2Click);
  connect(Open835FileinWordpad1, &QAction::triggered, this, &Tfrm835View::Open835FileinWordpad1Click);
  connect(Export835file1, &QAction::triggered, this, &Tfrm835View::Export835file1Click);
  connect(DeleteReport1, &QAction::triggered, tbDelete, &QAction::trigger);
  connect(FilterChecksFromSameFileAsSelectedEOB1, &QAction::triggered, this,
          &Tfrm835View::FilterChecksFromSameFileAsSelectedEOB1Click);
  connect(HideArchivedEOBs1, &QAction::triggered, this, &Tfrm835View::HideArchivedEOBs1Click);
  connect(OpenWorkingDirectory1, &QAction::triggered, this, &Tfrm835View::OpenWorkingDirectory1Click);
  connect(CopyFileandDeleteAssociatedChecks1, &QAction::triggered, this,
          &Tfrm835View::CopyFileandDeleteAssociatedChecks1Click);
}

void Tfrm835View::DisableButts(bool enabled) {
  for (QAction* a : MainMenu1->actions()) a->setEnabled(enabled);
}

void Tfrm835View::ViewReports(const QString& reportsFolder, const QString& eraExportFolder) {
  if (!OpenViewer(reportsFolder, eraExportFolder)) return;
  ShowModal();
}

bool Tfrm835View::OpenViewer(const QString& reportsFolder, const QString& eraExportFolder) {
  if (isVisible()) close();
  conn835.reset();
  conn835Folder = Folders::withSlash(reportsFolder);
  EraExportDir = eraExportFolder.isEmpty() ? QString() : Folders::withSlash(eraExportFolder);
  emit eraExportDirChanged(EraExportDir);

  tblReportsFilter->clear();
  lblFilter->hide();
  const Tfrm835Setup* options = win().frm835Setup;
  if (options && options->cbHideArchive->isChecked()) setFilter(EobsModel::Archived, false, QStringLiteral("Not Archived"));

  try {
    EobIndex::ensureTable(IndexDb());
    CreateMappingTables();
  } catch (const DbError& e) {
    Dialogs::showMessage(e.message());
  }
  OpenTable();
  FocusLastRow();

  if (receiverSettings().SubmitterID.isEmpty()) {
    Dialogs::showMessage(QStringLiteral("Submitter ID was not properly identified."));
    conn835.reset();
    return false;
  }
  return true;
}

int Tfrm835View::ShowModal() {
  if (Dialogs::isScripted()) {
    // Nothing can answer a modal window under a script: it opens and closes.
    FormShow();
    Dialogs::log(QStringLiteral("SHOW %1").arg(QLatin1String(kCaption)));
    FormClose();
    return QDialog::Rejected;
  }
  setWindowState(windowState() | Qt::WindowMaximized);
  return exec();
}

void Tfrm835View::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

void Tfrm835View::closeEvent(QCloseEvent* event) {
  QDialog::closeEvent(event);
  if (event->isAccepted()) FormClose();
}

void Tfrm835View::done(int result) {
  FormClose();
  QDialog::done(result);
}

void Tfrm835View::FormShow() {
  if (shown_) return;
  shown_ = true;
  const QByteArray layout = RegistryStore::readBinary(QLatin1String(kGridKey), QLatin1String(kGridValue));
  if (!layout.isEmpty()) cxGrid1DBTableView1->horizontalHeader()->restoreState(layout);
}

void Tfrm835View::FormClose() {
  if (!shown_) return;
  shown_ = false;
  if (tblReports->hasPendingEdits()) {
    if (Dialogs::askYesNo(QStringLiteral("Changes have not been saved. Do you want to save now?")))
      SavePendingEdits();
    else
      tblReports->discardAllPending();
  }
  try {
    RegistryStore::writeBinary(QLatin1String(kGridKey), QLatin1String(kGridValue),
                               cxGrid1DBTableView1->horizontalHeader()->saveState());
  } catch (...) {
    // A layout that cannot be stored costs the user only the layout.
  }
  if (auto* find = findChild<QDialog*>(QStringLiteral("FindDialog1"), Qt::FindDirectChildrenOnly)) find->close();
  conn835.reset();
}

Database& Tfrm835View::IndexDb() {
  if (!conn835) {
    if (conn835Folder.isEmpty()) conn835Folder = IndexFolder();
    conn835 = Database::openFolder(conn835Folder);
  }
  return *conn835;
}

void Tfrm835View::loadCarriers() {
  QList<QVariantMap> carriers;
  try {
    carriers = practiceCarriers();
  } catch (const DbError& e) {
    Dialogs::showMessage(e.message());
  }
  QHash<QString, QString> names;
  for (const QVariantMap& c : carriers)
    names.insert(c.value(QStringLiteral("Code")).toString(), c.value(QStringLiteral("Name")).toString());
  carrierLookup->setCarriers(carriers);
  tblReports->setCarrierNames(names);
}

void Tfrm835View::OpenTable() {
  loadCarriers();
  QList<QVariantMap> rows;
  try {
    Database& db = IndexDb();
    if (db.tableExists(QLatin1String(EobIndex::kTable)))
      rows = db.rows(QStringLiteral("SELECT %1 FROM \"EOBS\"").arg(columnList()));
  } catch (const DbError& e) {
    Dialogs::showMessage(e.message());
  }
  tblReports->setRows(rows);
}

int Tfrm835View::DisplayedRowCount() const { return tblReportsFilter->rowCount(); }

QVariantMap Tfrm835View::DisplayedRow(int displayed) const {
  if (displayed < 0 || displayed >= DisplayedRowCount()) return {};
  return tblReports->row(tblReportsFilter->mapToSource(tblReportsFilter->index(displayed, 0)).row());
}

int Tfrm835View::FocusedIndex() const {
  const QModelIndex current = cxGrid1DBTableView1->currentIndex();
  return current.isValid() ? current.row() : -1;
}

std::optional<QVariantMap> Tfrm835View::FocusedRow() const {
  const int at = FocusedIndex();
  if (at < 0) return std::nullopt;
  return DisplayedRow(at);
}

void Tfrm835View::FocusDisplayed(int displayed) {
  if (displayed < 0 || displayed >= DisplayedRowCount()) return;
  const int column = qMax(0, cxGrid1DBTableView1->currentIndex().column());
  cxGrid1DBTableView1->setCurrentIndex(tblReportsFilter->index(displayed, column));
}

bool Tfrm835View::FocusCheck(qint64 id) {
  const int source = tblReports->rowOfId(id);
  if (source < 0) return false;
  const QModelIndex shown = tblReportsFilter->mapFromSource(tblReports->index(source, 0));
  if (!shown.isValid()) return false;
  FocusDisplayed(shown.row());
  return true;
}

void Tfrm835View::FocusLastRow() { FocusDisplayed(DisplayedRowCount() - 1); }

void Tfrm835View::setFilter(int column, const QVariant& value, const QString& caption) {
  tblReportsFilter->setCondition(column, value, caption);
  lblFilter->setText(caption);
  lblFilter->setVisible(true);
}

bool Tfrm835View::SavePendingEdits() {
  if (!tblReports->hasPendingEdits()) return true;
  try {
    Database& db = IndexDb();
    Transaction unit(db);
    for (auto it = tblReports->pendingEdits().constBegin(); it != tblReports->pendingEdits().constEnd(); ++it) {
      QStringList sets;
      QVariantMap params{{QStringLiteral("id"), it.key()}};
      int n = 0;
      for (auto v = it->constBegin(); v != it->constEnd(); ++v) {
        const QString name = QStringLiteral("v%1").arg(n++);
        sets << QStringLiteral("%1 = :%2").arg(Database::quoted(v.key()), name);
        params.insert(name, v.value());
      }
      db.exec(QStringLiteral("UPDATE \"EOBS\" SET %1 WHERE \"ID\" = :id").arg(sets.join(QStringLiteral(", "))), params,
              QLatin1String(EobIndex::kTable));
    }
    unit.commit();
  } catch (const DbError& e) {
    Dialogs::showMessage(e.message());
    return false;
  }
  const QList<qint64> ids = tblReports->pendingEdits().keys();
  for (qint64 id : ids) tblReports->acceptPending(id);
  return true;
}

void Tfrm835View::storeFlag(qint64 checkID, const QString& column, bool on) {
  IndexDb().exec(QStringLiteral("UPDATE \"EOBS\" SET %1 = :v WHERE \"ID\" = :id").arg(Database::quoted(column)),
                 {{QStringLiteral("v"), int(on)}, {QStringLiteral("id"), checkID}}, QLatin1String(EobIndex::kTable));
  tblReports->setStored(tblReports->rowOfId(checkID), column, int(on));
}
