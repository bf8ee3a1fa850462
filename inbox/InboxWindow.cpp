// The report inbox window: its layout, opening and closing, the grid and its
// views, the display of the focused report, and the settings group.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>
#include <QStyle>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include "inbox/RejectionWriteBack.h"
#include "inbox/ReportIntake.h"
#include "inbox/TfrmPostTransmit.h"
#include "platform/FileFiling.h"
#include "platform/Folders.h"
#include "platform/RegistryStore.h"
#include "shell/ReceiverSettings.h"
#include "shell/TagSettings.h"
#include "shell/Vorland.h"

namespace {

constexpr TagSettings::Kinds kSettingKinds = TagSettings::CheckBox | TagSettings::Edit | TagSettings::ComboBox |
                                             TagSettings::RadioGroupKind | TagSettings::RichEdit |
                                             TagSettings::MenuItem;

// Converted reports line their columns up with blanks, so the viewer needs a
// fixed-pitch face; where "Courier New" is not installed the name stays (it
// is what the settings keep) and the desktop's fixed-pitch face stands in.
QFont viewerFont() {
  QFont font(QStringLiteral("Courier New"), 10);
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  if (!QFontInfo(font).fixedPitch()) {
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setFamilies({QStringLiteral("Courier New"), fixed.family()});
  }
  return font;
}

QAction* menuItem(QMenu* menu, const char* name, const QString& caption) {
  QAction* a = menu->addAction(caption);
  a->setObjectName(QLatin1String(name));
  return a;
}

QIcon toolIcon(const QWidget* w, const char* theme, QStyle::StandardPixmap fallback) {
  return QIcon::fromTheme(QLatin1String(theme), w->style()->standardIcon(fallback));
}

}  // namespace

TfrmPostTransmit::TfrmPostTransmit(QWidget* parent) : QDialog(parent) {
  setObjectName(QLatin1String(kSettingsSection));
  setWindowTitle(QLatin1String(kCaption));

  MainMenu1 = new QMenuBar(this);
  MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
  createMenus();
  createToolBar();

  pnlSearch = new QWidget(this);
  pnlSearch->setObjectName(QStringLiteral("pnlSearch"));
  chkDisplayReport = new QCheckBox(QStringLiteral("Display Reports"), pnlSearch);
  chkDisplayReport->setObjectName(QStringLiteral("chkDisplayReport"));
  chkDisplayReport->setChecked(true);
  pnlSearch->hide();

  tblReports = new ReportsModel(this);
  tblReports->setObjectName(QStringLiteral("tblReports"));
  tblReportsFilter = new ReportsFilter(this);
  tblReportsFilter->setSourceModel(tblReports);
  cxGrid1DBTableView1 = new QTableView(this);
  cxGrid1DBTableView1->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
  cxGrid1DBTableView1->setModel(tblReportsFilter);
  cxGrid1DBTableView1->setSelectionBehavior(QAbstractItemView::SelectRows);
  cxGrid1DBTableView1->setSelectionMode(QAbstractItemView::SingleSelection);
  cxGrid1DBTableView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  cxGrid1DBTableView1->verticalHeader()->hide();
  cxGrid1DBTableView1->horizontalHeader()->setSectionsMovable(true);
  cxGrid1DBTableView1->horizontalHeader()->setStretchLastSection(true);
  // File names are the longest column; the last column takes up the rest.
  for (const auto& [column, width] : {std::pair{ReportsModel::ColDate, 100}, {ReportsModel::ColPrinted, 70},
                                      {ReportsModel::ColProcessed, 80}, {ReportsModel::ColFileName, 320},
                                      {ReportsModel::ColType, 60}})
    cxGrid1DBTableView1->horizontalHeader()->resizeSection(column, width);
  cxGrid1DBTableView1->setSortingEnabled(true);
  cxGrid1DBTableView1->sortByColumn(ReportsModel::ColDate, Qt::AscendingOrder);
  cxGrid1DBTableView1->setContextMenuPolicy(Qt::CustomContextMenu);
  defaultGridLayout_ = cxGrid1DBTableView1->horizontalHeader()->saveState();

  pnlFilterBox = new QWidget(this);
  pnlFilterBox->setObjectName(QStringLiteral("pnlFilterBox"));
  lblFilter = new QLabel(pnlFilterBox);
  lblFilter->setObjectName(QStringLiteral("lblFilter"));
  edtFilter = new QLineEdit(pnlFilterBox);
  edtFilter->setObjectName(QStringLiteral("edtFilter"));
  edtFilter->setPlaceholderText(QStringLiteral("Filter"));
  edtFilter->setClearButtonEnabled(true);
  auto* filterLayout = new QHBoxLayout(pnlFilterBox);
  filterLayout->setContentsMargins(2, 2, 2, 2);
  filterLayout->addWidget(lblFilter);
  filterLayout->addWidget(edtFilter, 1);
  pnlFilterBox->hide();

  reFile = new QTextEdit(this);
  reFile->setObjectName(QStringLiteral("reFile"));
  reFile->setReadOnly(true);
  reFile->setAcceptRichText(false);
  reFile->setLineWrapMode(QTextEdit::NoWrap);
  reFile->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  reFile->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  reFile->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  reFile->setFont(viewerFont());
  reFile->setContextMenuPolicy(Qt::CustomContextMenu);
  TagSettings::setTag(reFile, kSettingsGroup);
  FontDialog1 = reFile->font();

  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  connect(Timer1, &QTimer::timeout, this, &TfrmPostTransmit::Timer1Timer);

  auto* gridArea = new QWidget(this);
  auto* gridLayout = new QVBoxLayout(gridArea);
  gridLayout->setContentsMargins(0, 0, 0, 0);
  gridLayout->setSpacing(0);
  gridLayout->addWidget(cxGrid1DBTableView1);
  gridLayout->addWidget(pnlFilterBox);
  Splitter1 = new QSplitter(Qt::Vertical, this);
  Splitter1->setObjectName(QStringLiteral("Splitter1"));
  Splitter1->addWidget(gridArea);
  Splitter1->addWidget(reFile);
  Splitter1->setStretchFactor(0, 1);
  Splitter1->setStretchFactor(1, 1);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->setMenuBar(MainMenu1);
  layout->addWidget(ToolBar1);
  layout->addWidget(pnlSearch);
  layout->addWidget(Splitter1, 1);
  resize(1000, 700);

  createPopups();
  connectHousekeepingCommands();

  connect(cxGrid1DBTableView1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this] { onFocusedRowChanged(); });
  connect(tblReports, &ReportsModel::printedEdited, this, &TfrmPostTransmit::printedEdited);
  connect(edtFilter, &QLineEdit::textEdited, this, &TfrmPostTransmit::FilterEdited);
  connect(chkDisplayReport, &QCheckBox::toggled, this, [this] {
    if (tableOpen_) doloadf();
  });
}

TfrmPostTransmit::~TfrmPostTransmit() = default;

void TfrmPostTransmit::createToolBar() {
  ToolBar1 = new QToolBar(this);
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  ToolBar1->setIconSize(QSize(32, 32));
  ToolBar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
  auto button = [this](const char* name, const char* caption, const char* theme, QStyle::StandardPixmap fallback,
                       void (TfrmPostTransmit::*handler)()) {
    QAction* a = ToolBar1->addAction(toolIcon(this, theme, fallback), QLatin1String(caption));
    a->setObjectName(QLatin1String(name));
    a->setToolTip(QLatin1String(caption));
    if (QWidget* w = ToolBar1->widgetForAction(a)) {
      w->setObjectName(QLatin1String(name));
      w->setFixedSize(44, 38);
    }
    connect(a, &QAction::triggered, this, handler);
    return a;
  };
  tbPrint = button("tbPrint", "Print Selected Report", "document-print", QStyle::SP_FileIcon,
                   &TfrmPostTransmit::tbPrintClick);
  tbPrintall = button("tbPrintall", "Print All Unprinted Reports", "document-print-preview",
                      QStyle::SP_FileDialogListView, &TfrmPostTransmit::tbPrintallClick);
  ToolBar1->addSeparator();
  ToolButton1 = button("ToolButton1", "Process this report", "system-run", QStyle::SP_MediaPlay,
                       &TfrmPostTransmit::ToolButton1Click);
  ToolButton2 = button("ToolButton2", "Process all unprocessed reports", "media-seek-forward",
                       QStyle::SP_MediaSeekForward, &TfrmPostTransmit::ToolButton2Click);
  ToolBar1->addSeparator();
  tbAddReports = button("tbAddReports", "Add report(s)", "list-add", QStyle::SP_FileDialogNewFolder,
                        &TfrmPostTransmit::tbAddReportsClick);
  tbDeleteReport = button("tbDeleteReport", "Delete report", "edit-delete", QStyle::SP_TrashIcon,
                          &TfrmPostTransmit::tbDeleteReportClick);
  tbFindFile = button("tbFindFile", "Find file containing text", "edit-find", QStyle::SP_FileDialogContentsView,
                      &TfrmPostTransmit::tbFindFileClick);
  tbSearchReport = button("tbSearchReport", "Search report for text", "edit-find-replace",
                          QStyle::SP_FileDialogInfoView, &TfrmPostTransmit::tbSearchReportClick);
  tbCopyFileTo = button("tbCopyFileTo", "Copy File To", "edit-copy", QStyle::SP_DialogSaveButton,
                        &TfrmPostTransmit::tbCopyFileToClick);
  ToolBar1->addSeparator();
  tbClose = button("tbClose", "Close", "window-close", QStyle::SP_DialogCloseButton, &TfrmPostTransmit::tbCloseClick);
}

void TfrmPostTransmit::createMenus() {
  View1 = MainMenu1->addMenu(QStringLiteral("&View"));
  View1->setObjectName(QStringLiteral("View1"));
  AllFiles1 = menuItem(View1, "AllFiles1", QStringLiteral("All Files"));
  AllReports1 = menuItem(View1, "AllReports1", QStringLiteral("Reponse Reports"));
  ShowFiltering1 = menuItem(View1, "ShowFiltering1", QStringLiteral("Show Filtering"));
  ShowFiltering1->setCheckable(true);
  View1->addSeparator();
  Settings1 = View1->addMenu(QStringLiteral("Settings"));
  Settings1->setObjectName(QStringLiteral("Settings1"));
  Font1 = menuItem(Settings1, "Font1", QStringLiteral("Font"));
  View1->addSeparator();
  OpenFilewithDefaultProgram1 =
      menuItem(View1, "OpenFilewithDefaultProgram1", QStringLiteral("Open File with Default Program"));
  OpenFilewithDefaultProgram1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  OpenFileWith1 = menuItem(View1, "OpenFileWith1", QStringLiteral("Open File With ...."));
  OpenFileWith1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
  OpenFirst10UnprintedPDFFiles1 =
      menuItem(View1, "OpenFirst10UnprintedPDFFiles1", QStringLiteral("Open First 10 Unprinted PDF Files"));
  View1->addSeparator();
  Refresh1 = menuItem(View1, "Refresh1", QStringLiteral("Refresh"));
  ResetGrid1 = menuItem(View1, "ResetGrid1", QStringLiteral("Reset Grid"));

  Tools1 = MainMenu1->addMenu(QStringLiteral("&Tools"));
  Tools1->setObjectName(QStringLiteral("Tools1"));
  QMenu* copy = Tools1->addMenu(QStringLiteral("Copy"));
  copy->setObjectName(QStringLiteral("Copy1"));
  CopytoClipboardandOpenWordpad1 =
      menuItem(copy, "CopytoClipboardandOpenWordpad1", QStringLiteral("Copy to Clipboard and Open Wordpad"));
  CopyFiletoClipboardandOpenWordpad1 =
      menuItem(copy, "CopyFiletoClipboardandOpenWordpad1", QStringLiteral("Copy File to Clipboard and Open Wordpad"));
  QMenu* mark = Tools1->addMenu(QStringLiteral("Mark"));
  mark->setObjectName(QStringLiteral("Mark1"));
  MarkAllProcessed1 = menuItem(mark, "MarkAllProcessed1", QStringLiteral("Mark All Processed"));
  MarkAllPrinted1 = menuItem(mark, "MarkAllPrinted1", QStringLiteral("Mark All Printed"));
  MarklistasnotProcessed1 = menuItem(mark, "MarklistasnotProcessed1", QStringLiteral("Mark list as not Processed"));
  QMenu* ansi = Tools1->addMenu(QStringLiteral("ANSI"));
  ansi->setObjectName(QStringLiteral("ANSI1"));
  AddSegmentPositions1 = menuItem(ansi, "AddSegmentPositions1", QStringLiteral("Add Segment Positions"));
  NormalizeANSIFile1 = menuItem(ansi, "NormalizeANSIFile1", QStringLiteral("Normalize ANSI File"));
  List837Claims1 = menuItem(ansi, "List837Claims1", QStringLiteral("List 837 Claims"));
  QMenu* maintenance = Tools1->addMenu(QStringLiteral("Maintenance"));
  maintenance->setObjectName(QStringLiteral("Maintenance1"));
  PackandIndex1 = menuItem(maintenance, "PackandIndex1", QStringLiteral("Pack and Index"));
  Purge837files1 = menuItem(maintenance, "Purge837files1", QStringLiteral("Purge 837 files older than 180 days"));
  Purge997files1 = menuItem(maintenance, "Purge997files1", QStringLiteral("Purge 997 files older than 180 days"));
  RecoverFilesRemovedfromIndex1 =
      menuItem(maintenance, "RecoverFilesRemovedfromIndex1", QStringLiteral("Recover Files Removed from Index"));
  ArchiveReports1 = menuItem(maintenance, "ArchiveReports1", QStringLiteral("Archive Reports older than 180 days"));
  QMenu* conversion = Tools1->addMenu(QStringLiteral("Conversion"));
  conversion->setObjectName(QStringLiteral("Conversion1"));
  ConvertLegacy835s1 = conversion->addMenu(QStringLiteral("Convert Legacy 835s"));
  ConvertLegacy835s1->setObjectName(QStringLiteral("ConvertLegacy835s1"));
  Last30Days1 = menuItem(ConvertLegacy835s1, "Last30Days1", QStringLiteral("Last 30 Days"));
  Last60Days1 = menuItem(ConvertLegacy835s1, "Last60Days1", QStringLiteral("Last 60 Days"));
  Last90Days1 = menuItem(ConvertLegacy835s1, "Last90Days1", QStringLiteral("Last 90 Days"));
  Last180Days1 = menuItem(ConvertLegacy835s1, "Last180Days1", QStringLiteral("Last 180 Days"));
  All835s1 = menuItem(ConvertLegacy835s1, "All835s1", QStringLiteral("All 835s"));
  DeleteXML9971 = menuItem(conversion, "DeleteXML9971", QStringLiteral("Delete XML 997"));
  ConvertDateToTimeStamp1 = menuItem(conversion, "ConvertDateToTimeStamp1", QStringLiteral("Convert Date To TimeStamp"));
  ConvertTimeStamptoDate1 = menuItem(conversion, "ConvertTimeStamptoDate1", QStringLiteral("Convert TimeStamp to Date"));
  QMenu* fixes = Tools1->addMenu(QStringLiteral("Fixes"));
  fixes->setObjectName(QStringLiteral("Fixes1"));
  FixBrokenlinks1 = menuItem(fixes, "FixBrokenlinks1", QStringLiteral("Fix Broken links"));
  FixFileExtensions1 = menuItem(fixes, "FixFileExtensions1", QStringLiteral("Fix File Extensions"));
  StripCRLF1 = menuItem(fixes, "StripCRLF1", QStringLiteral("Strip CRLF"));
  Tools1->addSeparator();
  ProcessSelected9991 = menuItem(Tools1, "ProcessSelected9991", QStringLiteral("Process Selected 999"));
  N9972 = menuItem(Tools1, "N9972", QStringLiteral("Process Selected 997"));
  cbAutoPrint = menuItem(Tools1, "cbAutoPrint", QStringLiteral("Process Report after Printing"));
  cbAutoPrint->setCheckable(true);
  TagSettings::setTag(cbAutoPrint, kSettingsGroup);
  SummaryReportbyPayer1 = menuItem(Tools1, "SummaryReportbyPayer1", QStringLiteral("Summary Report by Payer"));

  EDIVersion1 = MainMenu1->addAction(QStringLiteral("EDI Version: "));
  EDIVersion1->setObjectName(QStringLiteral("EDIVersion1"));

  connect(AllFiles1, &QAction::triggered, this, &TfrmPostTransmit::AllFiles1Click);
  connect(AllReports1, &QAction::triggered, this, &TfrmPostTransmit::AllReports1Click);
  connect(ShowFiltering1, &QAction::toggled, this, &TfrmPostTransmit::showFilterBox);
  connect(Font1, &QAction::triggered, this, &TfrmPostTransmit::Font1Click);
  connect(OpenFilewithDefaultProgram1, &QAction::triggered, this, &TfrmPostTransmit::OpenFilewithDefaultProgram1Click);
  connect(OpenFileWith1, &QAction::triggered, this, &TfrmPostTransmit::OpenFileWith1Click);
  connect(OpenFirst10UnprintedPDFFiles1, &QAction::triggered, this,
          &TfrmPostTransmit::OpenFirst10UnprintedPDFFiles1Click);
  connect(Refresh1, &QAction::triggered, this, &TfrmPostTransmit::RefreshGrid);
  connect(ResetGrid1, &QAction::triggered, this, &TfrmPostTransmit::ResetGrid1Click);
  connect(CopytoClipboardandOpenWordpad1, &QAction::triggered, this,
          &TfrmPostTransmit::CopytoClipboardandOpenWordpad1Click);
  connect(CopyFiletoClipboardandOpenWordpad1, &QAction::triggered, this,
          &TfrmPostTransmit::CopyFiletoClipboardandOpenWordpad1Click);
  connect(List837Claims1, &QAction::triggered, this, &TfrmPostTransmit::List837Claims1Click);
  connect(ProcessSelected9991, &QAction::triggered, this, &TfrmPostTransmit::ProcessSelected9991Click);
  connect(N9972, &QAction::triggered, this, &TfrmPostTransmit::N9972Click);
}

void TfrmPostTransmit::createPopups() {
  GridPopup = new QMenu(this);
  GridPopup->setObjectName(QStringLiteral("GridPopup"));
  ShowAllFiles1 = menuItem(GridPopup, "ShowAllFiles1", QStringLiteral("Show All Files"));
  ShowAllReports1 = menuItem(GridPopup, "ShowAllReports1", QStringLiteral("Show All Reports"));
  ShowOnly837ClaimFiles1 = menuItem(GridPopup, "ShowOnly837ClaimFiles1", QStringLiteral("Show Only 837 Claim Files"));
  ShowOnlyIBREBRDPRReports1 =
      menuItem(GridPopup, "ShowOnlyIBREBRDPRReports1", QStringLiteral("Show Only IBR EBR DPR Reports"));
  ShowOnlyProcessableFiles1 =
      menuItem(GridPopup, "ShowOnlyProcessableFiles1", QStringLiteral("Show Only Processable Files"));
  GridPopup->addSeparator();
  ShowFiltering2 = menuItem(GridPopup, "ShowFiltering2", QStringLiteral("Show Filtering"));
  GridPopup->addSeparator();
  OpeninSeparateWindow1 = menuItem(GridPopup, "OpeninSeparateWindow1", QStringLiteral("Open in Separate Window"));
  ChangeProcessedStatus1 = menuItem(GridPopup, "ChangeProcessedStatus1", QStringLiteral("Change Processed Status"));
  AddFiletoClaimTracker1 = menuItem(GridPopup, "AddFiletoClaimTracker1", QStringLiteral("Add File to Claim Tracker"));
  AddFiletoClaimTracker1->setEnabled(false);

  ViewerPopup = new QMenu(this);
  ViewerPopup->setObjectName(QStringLiteral("ViewerPopup"));
  ChangeFont1 = menuItem(ViewerPopup, "ChangeFont1", QStringLiteral("Change Font"));
  CopytoClipboardandopenWordpad2 =
      menuItem(ViewerPopup, "CopytoClipboardandopenWordpad2", QStringLiteral("Copy to Clipboard and open Wordpad"));
  CopyFiletoClipboardandOpenWordpad2 = menuItem(ViewerPopup, "CopyFiletoClipboardandOpenWordpad2",
                                                QStringLiteral("Copy File to Clipboard and Open Wordpad"));
  CopySelectedTextandOpenWordpad1 =
      menuItem(ViewerPopup, "CopySelectedTextandOpenWordpad1", QStringLiteral("Copy Selected Text and Open Wordpad"));
  Searchotherfilesforselectedtext1 = menuItem(ViewerPopup, "Searchotherfilesforselectedtext1",
                                              QStringLiteral("Search other files for selected text."));
  Decrypt1 = menuItem(ViewerPopup, "Decrypt1", QStringLiteral("Decrypt"));

  connect(ShowAllFiles1, &QAction::triggered, this, &TfrmPostTransmit::ShowAllFiles1Click);
  connect(ShowAllReports1, &QAction::triggered, this, &TfrmPostTransmit::AllReports1Click);
  connect(ShowOnly837ClaimFiles1, &QAction::triggered, this, &TfrmPostTransmit::ShowOnly837ClaimFiles1Click);
  connect(ShowOnlyIBREBRDPRReports1, &QAction::triggered, this, &TfrmPostTransmit::ShowOnlyIBREBRDPRReports1Click);
  connect(ShowOnlyProcessableFiles1, &QAction::triggered, this, &TfrmPostTransmit::ShowOnlyProcessableFiles1Click);
  connect(ShowFiltering2, &QAction::triggered, ShowFiltering1, &QAction::toggle);
  connect(OpeninSeparateWindow1, &QAction::triggered, this, &TfrmPostTransmit::OpeninSeparateWindow1Click);
  connect(ChangeProcessedStatus1, &QAction::triggered, this, &TfrmPostTransmit::ChangeProcessedStatus1Click);
  connect(ChangeFont1, &QAction::triggered, this, &TfrmPostTransmit::Font1Click);
  connect(CopytoClipboardandopenWordpad2, &QAction::triggered, this,
          &TfrmPostTransmit::CopytoClipboardandOpenWordpad1Click);
  connect(CopyFiletoClipboardandOpenWordpad2, &QAction::triggered, this,
          &TfrmPostTransmit::CopyFiletoClipboardandOpenWordpad1Click);
  connect(CopySelectedTextandOpenWordpad1, &QAction::triggered, this,
          &TfrmPostTransmit::CopySelectedTextandOpenWordpad1Click);
  connect(Searchotherfilesforselectedtext1, &QAction::triggered, this,
          &TfrmPostTransmit::Searchotherfilesforselectedtext1Click);
  connect(Decrypt1, &QAction::triggered, this, &TfrmPostTransmit::Decrypt1Click);

  connect(cxGrid1DBTableView1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    GridPopup->popup(cxGrid1DBTableView1->viewport()->mapToGlobal(at));
  });
  connect(reFile, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { ViewerPopup->popup(reFile->viewport()->mapToGlobal(at)); });
}

// Opening and closing.

void TfrmPostTransmit::ViewReports(const QString& reportsFolder, const QString& eraExportFolder) {
  if (!OpenReports(reportsFolder, eraExportFolder)) return;
  ShowModal();
  connPostTransmit.close();
  connPostTransmit.setFolder(Folders::withSlash(reportsFolder));
}

bool TfrmPostTransmit::OpenReports(const QString& reportsFolder, const QString& eraExportFolder) {
  const ReceiverSettings& rs = receiverSettings();
  setDisplaySwitch(true);
  ShowFiltering1->setChecked(false);
  showFilterBox(false);
  if (isVisible()) close();
  tableOpen_ = false;

  const QString folder = Folders::withSlash(reportsFolder);
  connPostTransmit.setFolder(folder);
  connPostTransmitArchive.setFolder(Folders::withSlash(rs.EDIReportsDirectory) + QStringLiteral("Archive/"));
  EraExportDir = Vorland::NormalizeFolder(eraExportFolder);
  viewFolder_ = folder;
  if (rs.SubmitterID.isEmpty()) {
    Dialogs::showMessage(QStringLiteral("Submitter ID was not properly identified."));
    close();
    return false;
  }
  try {
    UpgradeIndex();
  } catch (const std::exception& e) {
    Dialogs::showMessage(QString::fromStdString(e.what()));
  }
  // New files always go into the live index, whose folder receives them,
  // whichever index the window is about to show.
  ImportNew(rs.WorkingDirectory, rs.EDIReportsDirectory);
  connPostTransmit.setFolder(folder);

  SetView(ReportView::responseReports(), ViewFocus::Unchanged);
  setDisplaySwitch(false);
  openTable();
  FocusLastRow();
  setDisplaySwitch(true);
  return true;
}

int TfrmPostTransmit::ShowModal() {
  if (Dialogs::isScripted()) {
    // Nothing can answer a modal window under a script: it opens and closes.
    FormShow();
    Dialogs::log(QStringLiteral("SHOW %1").arg(QLatin1String(kCaption)));
    FormClose();
    return QDialog::Rejected;
  }
  return exec();
}

void TfrmPostTransmit::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

void TfrmPostTransmit::closeEvent(QCloseEvent* event) {
  QDialog::closeEvent(event);
  // A window closed while it was not shown (a command run without showing
  // it) still closes its index.
  if (event->isAccepted()) FormClose();
}

void TfrmPostTransmit::done(int result) {
  FormClose();
  QDialog::done(result);
}

void TfrmPostTransmit::FormShow() {
  if (shown_) return;
  shown_ = true;
  const QByteArray layout = RegistryStore::readBinary(QLatin1String(kGridKey), QLatin1String(kGridValue));
  if (!layout.isEmpty()) cxGrid1DBTableView1->horizontalHeader()->restoreState(layout);
}

void TfrmPostTransmit::FormClose() {
  if (shown_) {
    shown_ = false;
    try {
      RegistryStore::writeBinary(QLatin1String(kGridKey), QLatin1String(kGridValue),
                                 cxGrid1DBTableView1->horizontalHeader()->saveState());
    } catch (...) {
      // A layout that cannot be stored costs the user only the layout.
    }
  }
  // The find dialogs search this window's rows; they go with it.
  for (const char* name : {"FindDialog1", "FindDialog2"})
    if (auto* find = findChild<QDialog*>(QLatin1String(name), Qt::FindDirectChildrenOnly)) find->close();
  connPostTransmit.close();
  tableOpen_ = false;
}

void TfrmPostTransmit::openTable() {
  QList<ReportRow> rows;
  try {
    if (connPostTransmit.tableExists()) rows = connPostTransmit.tblReports();
  } catch (const std::exception& e) {
    Dialogs::showMessage(QString::fromStdString(e.what()));
  }
  ++displayHeld_;
  tblReports->setRows(rows);
  --displayHeld_;
  tableOpen_ = true;
}

void TfrmPostTransmit::RefreshGrid() {
  setViewerLines({});
  reFile->raise();
  if (!tableOpen_) return;
  const std::optional<ReportRow> focused = FocusedRow();
  setDisplaySwitch(false);
  openTable();
  ++displayHeld_;
  if (!focused || !FocusFileName(focused->FileName)) {
    // The row has gone: the table stands at its first row in file-name order.
    if (tblReports->rowCount() > 0) {
      const QModelIndex first = tblReportsFilter->mapFromSource(tblReports->index(0, ReportsModel::ColFileName));
      if (first.isValid()) FocusDisplayed(first.row());
    }
  }
  --displayHeld_;
  setDisplaySwitch(true);
  if (const std::optional<ReportRow> row = FocusedRow())
    setWindowTitle(QStringLiteral("Post Transmit... ") + row->FileName);
}

void TfrmPostTransmit::setDisplaySwitch(bool on) {
  {
    const QSignalBlocker quiet(chkDisplayReport);
    chkDisplayReport->setChecked(on);
  }
  if (on && tableOpen_) doloadf();
}

void TfrmPostTransmit::onFocusedRowChanged() {
  if (displayHeld_ == 0 && chkDisplayReport->isChecked() && tableOpen_) doloadf();
}

void TfrmPostTransmit::DisableButts(bool enabled) {
  for (QAction* a : MainMenu1->actions()) a->setEnabled(enabled);
  for (QPushButton* b : findChildren<QPushButton*>()) b->setEnabled(enabled);
}

// Settings.

void TfrmPostTransmit::LoadINI(const QString& fileName, int tag, int defaultGroup) {
  TagSettings::loadINI(this, QLatin1String(kSettingsSection), fileName, tag, defaultGroup, kSettingKinds);
}

bool TfrmPostTransmit::SaveINI(const QString& fileName, int tag) {
  return TagSettings::saveGroups(this, QLatin1String(kSettingsSection), {{fileName, tag}}, kSettingKinds);
}

// The grid.

int TfrmPostTransmit::FocusedIndex() const {
  const QModelIndex current = cxGrid1DBTableView1->selectionModel()->currentIndex();
  return current.isValid() ? current.row() : -1;
}

std::optional<ReportRow> TfrmPostTransmit::FocusedRow() const {
  const int displayed = FocusedIndex();
  if (displayed < 0) return std::nullopt;
  return DisplayedRow(displayed);
}

int TfrmPostTransmit::DisplayedRowCount() const { return tblReportsFilter->rowCount(); }

ReportRow TfrmPostTransmit::DisplayedRow(int displayed) const {
  const QModelIndex source = tblReportsFilter->mapToSource(tblReportsFilter->index(displayed, 0));
  return source.isValid() ? tblReports->row(source.row()) : ReportRow();
}

void TfrmPostTransmit::FocusDisplayed(int displayed) {
  if (displayed < 0 || displayed >= DisplayedRowCount()) return;
  const QModelIndex index = tblReportsFilter->index(displayed, ReportsModel::ColFileName);
  cxGrid1DBTableView1->selectionModel()->setCurrentIndex(
      index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  cxGrid1DBTableView1->scrollTo(index);
}

bool TfrmPostTransmit::FocusFileName(const QString& fileName) {
  const int source = tblReports->rowOf(fileName);
  if (source < 0) return false;
  const QModelIndex index = tblReportsFilter->mapFromSource(tblReports->index(source, ReportsModel::ColFileName));
  if (!index.isValid()) return false;
  FocusDisplayed(index.row());
  return true;
}

void TfrmPostTransmit::FocusLastRow() { FocusDisplayed(DisplayedRowCount() - 1); }

void TfrmPostTransmit::FocusLastByFileName() {
  int best = -1;
  QString bestName;
  for (int i = 0; i < DisplayedRowCount(); ++i) {
    const QString name = DisplayedRow(i).FileName;
    if (best < 0 || name > bestName) {
      best = i;
      bestName = name;
    }
  }
  FocusDisplayed(best);
}

void TfrmPostTransmit::printedEdited(const QString& fileName, bool printed) {
  try {
    connPostTransmit.updtPrinted(printed, fileName);
    tblReports->setPrinted(tblReports->rowOf(fileName), printed);
  } catch (const std::exception& e) {
    Dialogs::showMessage(QString::fromStdString(e.what()));
  }
}

// Views.

void TfrmPostTransmit::SetView(const ReportView& view, ViewFocus focus) {
  DisableButts(false);
  const std::optional<ReportRow> before = FocusedRow();
  ++displayHeld_;
  {
    const QSignalBlocker quiet(edtFilter);
    edtFilter->clear();
  }
  tblReportsFilter->setUserText(QString());
  tblReportsFilter->setView(view);
  lblFilter->setText(tblReportsFilter->filterCaption());
  if (focus == ViewFocus::LastRow || !before || !FocusFileName(before->FileName)) FocusLastRow();
  --displayHeld_;
  const std::optional<ReportRow> after = FocusedRow();
  if ((after ? after->FileName : QString()) != (before ? before->FileName : QString())) onFocusedRowChanged();
  DisableButts(true);
}

void TfrmPostTransmit::FilterEdited(const QString& text) {
  const std::optional<ReportRow> before = FocusedRow();
  ++displayHeld_;
  tblReportsFilter->setUserText(text);
  lblFilter->setText(tblReportsFilter->filterCaption());
  FocusLastByFileName();
  --displayHeld_;
  const std::optional<ReportRow> after = FocusedRow();
  if ((after ? after->FileName : QString()) != (before ? before->FileName : QString())) onFocusedRowChanged();
}

void TfrmPostTransmit::showFilterBox(bool shown) {
  pnlFilterBox->setVisible(shown);
  ShowFiltering2->setText(shown ? QStringLiteral("Hide Filtering") : QStringLiteral("Show Filtering"));
  if (shown) lblFilter->setText(tblReportsFilter->filterCaption());
}

bool TfrmPostTransmit::isFilterBoxShown() const { return !pnlFilterBox->isHidden(); }

// Display.

QString TfrmPostTransmit::ReportFolder() const {
  return viewFolder_.isEmpty() ? Folders::withSlash(receiverSettings().EDIReportsDirectory) : viewFolder_;
}

QString TfrmPostTransmit::ReportFile(const ReportRow& row) const {
  // The name comes from a shared table: it names a file in the index's folder
  // and nothing else.
  if (!ReportIntake::FileNameProblem(row.FileName).isEmpty()) return QString();
  return FileFiling::FindFileNoCase(ReportFolder() + row.FileName);
}

void TfrmPostTransmit::setViewerLines(const QStringList& lines) {
  // The lines are kept as loaded: the text control's own text is not a
  // faithful copy of every character a received file may hold.
  viewerLines_ = lines;
  reFile->setPlainText(lines.join(u'\n'));
}

void TfrmPostTransmit::setViewerColour(ReportColour colour) {
  viewerColour_ = colour;
  QPalette palette = reFile->palette();
  const QColor text = colour == ReportColour::Red    ? QColor(Qt::red)
                      : colour == ReportColour::Blue ? QColor(Qt::blue)
                                                     : QApplication::palette(reFile).color(QPalette::Text);
  palette.setColor(QPalette::Text, text);
  reFile->setPalette(palette);
}

void TfrmPostTransmit::ShowReport(const ConvertedReport& report) {
  setViewerLines(report.lines);
  if (report.colour != ReportColour::Unchanged) setViewerColour(report.colour);
}

std::optional<ReportSource> TfrmPostTransmit::FocusedSource() const {
  const std::optional<ReportRow> row = FocusedRow();
  if (!row) return std::nullopt;
  return ReportSource{row->FileName, row->EXT, FocusedPath(), receiverSettings().PartnerCode};
}

bool TfrmPostTransmit::applyConversion(const std::function<ConvertedReport(const QStringList&)>& convert,
                                       const QString& path) {
  try {
    try {
      ShowReport(convert(ViewerLines()));
    } catch (const ReportConversionError& e) {
      if (!e.partial().isEmpty()) setViewerLines(e.partial());
      throw;
    }
  } catch (const std::exception&) {
    Dialogs::showMessage(QStringLiteral("An Error Occured in viewing the file ") + path);
    return false;
  }
  return true;
}

bool TfrmPostTransmit::RunConverter(const QString& slotName) {
  const ConverterSlot* slot = ReportConverters::ConverterSlotNamed(slotName);
  const std::optional<ReportSource> source = FocusedSource();
  if (!slot || !source) return false;
  return applyConversion([&](const QStringList& lines) { return slot->convert(lines, *source); }, source->path);
}

void TfrmPostTransmit::doloadf() {
  setViewerColour(ReportColour::Unchanged);
  reFile->setLineWrapMode(QTextEdit::NoWrap);
  const std::optional<ReportSource> source = FocusedSource();
  if (!source) {
    setViewerLines({});
    return;
  }
  if (ReportFile(*FocusedRow()).isEmpty()) {
    setViewerLines({QStringLiteral("File could not be found.")});
  } else if (source->ext == QLatin1String("PDF")) {
    setViewerLines({QStringLiteral(
        "This file is an Adobe PDF. It must be viewed with Adobe Acrobat. Click on the View Menu, then Open PDF File.")});
  } else {
    bool loaded = false;
    try {
      setViewerLines(FileFiling::SplitLines(FileFiling::ReadFileText(source->path)));
      loaded = true;
    } catch (const std::exception&) {
      Dialogs::showMessage(QStringLiteral("An Error Occured in viewing the file ") + source->path);
    }
    if (loaded)
      applyConversion([&](const QStringList& lines) { return ReportConverters::ConvertReport(lines, *source); },
                      source->path);
  }
  setWindowTitle(QStringLiteral("Post Transmit... ") + source->fileName);
}
