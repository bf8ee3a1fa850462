#include "autopost/Tfrm835Autopost.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTime>
#include <QTimer>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QSplitter>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

#include "autopost/CheckGridModels.h"
#include "autopost/ClaimReview.h"
#include "autopost/PostingRun.h"
#include "autopost/PostingUndo.h"
#include "autopost/Tfrm835Adjs.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/RegistryStore.h"
#include "remittance/Tfrm835Rpt.h"
#include "remittance/Tfrm835Setup.h"
#include "shell/PracticeSearch.h"
#include "shell/ReceiverSettings.h"
#include "shell/TfrmOutput.h"
#include "shell/TfrmProgress.h"
#include "shell/WindowRegistry.h"

namespace {

QAction* action(QObject* parent, const char* name, const QString& text, const QString& hint = QString()) {
  auto* a = new QAction(text, parent);
  a->setObjectName(name);
  if (!hint.isEmpty()) a->setToolTip(hint);
  return a;
}

QTableView* gridView(QWidget* parent, const char* name, QAbstractItemModel* model) {
  auto* v = new QTableView(parent);
  v->setObjectName(name);
  v->setModel(model);
  v->setEditTriggers(QAbstractItemView::NoEditTriggers);
  v->setSelectionBehavior(QAbstractItemView::SelectRows);
  v->setSelectionMode(QAbstractItemView::SingleSelection);
  v->horizontalHeader()->setSectionsMovable(true);
  return v;
}

constexpr int kPaintIntervalMs = 30;

const QString kChangeStatusQuestion = QStringLiteral(
    "Change the Claim Status of a claim may have unintended affects. Do you wish to continue?");

}  // namespace

Tfrm835Autopost::Tfrm835Autopost(QWidget* parent) : QDialog(parent) {
  setObjectName("frm835Autopost");
  setWindowTitle("835 Autopost");
  buildWindow();
}

Tfrm835Autopost::~Tfrm835Autopost() = default;

void Tfrm835Autopost::buildWindow() {
  auto* layout = new QVBoxLayout(this);
  ToolBar1 = new QToolBar(this);
  ToolBar1->setObjectName("ToolBar1");
  tbPost = action(this, "tbPost", QStringLiteral("Post"), QStringLiteral("Post Payments and Adjustments"));
  ToolButton2 = action(this, "ToolButton2", QStringLiteral("Review"), QStringLiteral("Review Adjustments"));
  tbPrint = action(this, "tbPrint", QStringLiteral("Print"), QStringLiteral("Print Posting Report"));
  ToolButton4 = action(this, "ToolButton4", QStringLiteral("Posted"),
                       QStringLiteral("Print Posting Report with only posted items"));
  ToolButton5 = action(this, "ToolButton5", QStringLiteral("Not Posted"),
                       QStringLiteral("Print Posting Report with only non-posted items"));
  ToolButton3 = action(this, "ToolButton3", QStringLiteral("Remove"), QStringLiteral("Remove Posted Payments and Adjustments"));
  ToolButton1 = action(this, "ToolButton1", QStringLiteral("Exit"), QStringLiteral("Exit"));
  for (QAction* a : {tbPost, ToolButton2, tbPrint, ToolButton4, ToolButton5, ToolButton3, ToolButton1}) ToolBar1->addAction(a);
  tbPost->setEnabled(false);
  layout->addWidget(ToolBar1);

  auto* panel = new QHBoxLayout();
  panel->addWidget(new QLabel(QStringLiteral("Payment Date"), this));
  cxDateEdit1 = new QDateEdit(this);
  cxDateEdit1->setObjectName("cxDateEdit1");
  cxDateEdit1->setCalendarPopup(true);
  cxDateEdit1->setDisplayFormat(QStringLiteral("M/d/yyyy"));
  panel->addWidget(cxDateEdit1);
  panel->addWidget(new QLabel(QStringLiteral("Deposit ID"), this));
  lblDepositID = new QLabel(this);
  lblDepositID->setObjectName("lblDepositID");
  lblDepositID->setContextMenuPolicy(Qt::CustomContextMenu);
  PopupMenu2 = new QMenu(this);
  PopupMenu2->setObjectName("PopupMenu2");
  DeleteDepositReference1 = action(PopupMenu2, "DeleteDepositReference1", QStringLiteral("Delete Deposit Reference"));
  PopupMenu2->addAction(DeleteDepositReference1);
  connect(lblDepositID, &QLabel::customContextMenuRequested, this,
          [this](const QPoint& at) { PopupMenu2->popup(lblDepositID->mapToGlobal(at)); });
  panel->addWidget(lblDepositID);
  panel->addStretch(1);
  layout->addLayout(panel);

  cxGrid1 = new QWidget(this);
  cxGrid1->setObjectName("cxGrid1");
  auto* grid = new QVBoxLayout(cxGrid1);
  grid->setContentsMargins(0, 0, 0, 0);
  auto* split = new QSplitter(Qt::Vertical, cxGrid1);
  claimsModel = new WorkingRowsModel(QStringLiteral("ERA2100"), CheckGridColumns::claims(), this);
  linesModel = new WorkingRowsModel(QStringLiteral("ERA2110"), CheckGridColumns::lines(), this);
  adjustmentsModel = new WorkingRowsModel(QStringLiteral("CAS2110"), CheckGridColumns::adjustments(), this);
  remarksModel = new WorkingRowsModel(QStringLiteral("LQ"), CheckGridColumns::remarks(), this);
  cxGrid1DBTableView1 = gridView(split, "cxGrid1DBTableView1", claimsModel);
  cxGrid1DBTableView2 = gridView(split, "cxGrid1DBTableView2", linesModel);
  cxGrid1Level3 = new QTabWidget(split);
  cxGrid1Level3->setObjectName("cxGrid1Level3");
  cxGrid1Level3->setTabPosition(QTabWidget::North);
  cxGrid1DBTableView3 = gridView(cxGrid1Level3, "cxGrid1DBTableView3", adjustmentsModel);
  cxGrid1DBTableView4 = gridView(cxGrid1Level3, "cxGrid1DBTableView4", remarksModel);
  cxGrid1Level3->addTab(cxGrid1DBTableView3, QStringLiteral("Adjustment Reasons"));
  cxGrid1Level3->addTab(cxGrid1DBTableView4, QStringLiteral("Remark Codes"));
  grid->addWidget(split);
  layout->addWidget(cxGrid1, 1);

  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName("PopupMenu1");
  CollapseAllLevels1 = action(PopupMenu1, "CollapseAllLevels1", QStringLiteral("Collapse All Levels"));
  PrintEOBforthisClaim1 = action(PopupMenu1, "PrintEOBforthisClaim1", QStringLiteral("Print EOB for this Claim"));
  PrintEntireEOB1 = action(PopupMenu1, "PrintEntireEOB1", QStringLiteral("Print Entire EOB"));
  PrintSecondaryClaimPostingReport1 =
      action(PopupMenu1, "PrintSecondaryClaimPostingReport1", QStringLiteral("Print Secondary Claim Posting Report"));
  RemoveChargeEntryNumber1 = action(
      PopupMenu1, "RemoveChargeEntryNumber1",
      QStringLiteral("Remove Charge Entry Number where the Charge Entry Number is greater than the last Entry Number in My Data."));
  RemovePayorIdentifiers1 =
      action(PopupMenu1, "RemovePayorIdentifiers1",
             QStringLiteral("Remove the Payor provided charge identifiers for all transactions in this EOB."));
  OverrideClaimStatus1 = new QMenu(QStringLiteral("Override Claim Status"), PopupMenu1);
  OverrideClaimStatus1->setObjectName("OverrideClaimStatus1");
  Primary1 = action(OverrideClaimStatus1, "Primary1", QStringLiteral("Primary"));
  Secondary1 = action(OverrideClaimStatus1, "Secondary1", QStringLiteral("Secondary"));
  OverrideClaimStatus1->addAction(Primary1);
  OverrideClaimStatus1->addAction(Secondary1);
  OverridePatientControlUsingPatientSearch1 = action(PopupMenu1, "OverridePatientControlUsingPatientSearch1",
                                                     QStringLiteral("Override Patient Control Using Patient Search"));
  OverridePatientControlUsingClaimNumber1 = action(PopupMenu1, "OverridePatientControlUsingClaimNumber1",
                                                   QStringLiteral("Override Patient Control Using Claim Number"));
  OverridePatientControlUsingClaimNumber1->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+C")));
  addAction(OverridePatientControlUsingClaimNumber1);
  CopyPayerClaimNumber1 =
      action(PopupMenu1, "CopyPayerClaimNumber1", QStringLiteral("Copy Payer Claim Number to Case Primary Payer"));
  PopupMenu1->addAction(CollapseAllLevels1);
  PopupMenu1->addAction(PrintEOBforthisClaim1);
  PopupMenu1->addAction(PrintEntireEOB1);
  PopupMenu1->addAction(PrintSecondaryClaimPostingReport1);
  PopupMenu1->addAction(RemoveChargeEntryNumber1);
  PopupMenu1->addAction(RemovePayorIdentifiers1);
  PopupMenu1->addMenu(OverrideClaimStatus1);
  PopupMenu1->addAction(OverridePatientControlUsingPatientSearch1);
  PopupMenu1->addAction(OverridePatientControlUsingClaimNumber1);
  PopupMenu1->addAction(CopyPayerClaimNumber1);
  for (QTableView* v : {cxGrid1DBTableView1, cxGrid1DBTableView2}) {
    v->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(v, &QTableView::customContextMenuRequested, this,
            [this, v](const QPoint& at) { PopupMenu1->popup(v->viewport()->mapToGlobal(at)); });
  }

  connect(tbPost, &QAction::triggered, this, &Tfrm835Autopost::tbPostClick);
  connect(ToolButton2, &QAction::triggered, this, &Tfrm835Autopost::ToolButton2Click);
  connect(tbPrint, &QAction::triggered, this, &Tfrm835Autopost::tbPrintClick);
  connect(ToolButton4, &QAction::triggered, this, &Tfrm835Autopost::ToolButton4Click);
  connect(ToolButton5, &QAction::triggered, this, &Tfrm835Autopost::ToolButton5Click);
  connect(ToolButton3, &QAction::triggered, this, &Tfrm835Autopost::ToolButton3Click);
  connect(ToolButton1, &QAction::triggered, this, &Tfrm835Autopost::ToolButton1Click);
  connect(DeleteDepositReference1, &QAction::triggered, this, &Tfrm835Autopost::DeleteDepositReference1Click);
  connect(CollapseAllLevels1, &QAction::triggered, this, &Tfrm835Autopost::CollapseAllLevels1Click);
  connect(PrintEOBforthisClaim1, &QAction::triggered, this, &Tfrm835Autopost::PrintEOBforthisClaim1Click);
  connect(PrintEntireEOB1, &QAction::triggered, this, &Tfrm835Autopost::PrintEntireEOB1Click);
  connect(PrintSecondaryClaimPostingReport1, &QAction::triggered, this,
          &Tfrm835Autopost::PrintSecondaryClaimPostingReport1Click);
  connect(RemoveChargeEntryNumber1, &QAction::triggered, this, &Tfrm835Autopost::RemoveChargeEntryNumber1Click);
  connect(RemovePayorIdentifiers1, &QAction::triggered, this, &Tfrm835Autopost::RemovePayorIdentifiers1Click);
  connect(Primary1, &QAction::triggered, this, &Tfrm835Autopost::Primary1Click);
  connect(Secondary1, &QAction::triggered, this, &Tfrm835Autopost::Secondary1Click);
  connect(OverridePatientControlUsingPatientSearch1, &QAction::triggered, this,
          &Tfrm835Autopost::OverridePatientControlUsingPatientSearch1Click);
  connect(OverridePatientControlUsingClaimNumber1, &QAction::triggered, this,
          &Tfrm835Autopost::OverridePatientControlUsingClaimNumber1Click);
  connect(CopyPayerClaimNumber1, &QAction::triggered, this, &Tfrm835Autopost::CopyPayerClaimNumber1Click);
  connect(cxGrid1DBTableView1, &QTableView::doubleClicked, this, [this](const QModelIndex& i) { ExpandClaim(i.row()); });
  connect(cxGrid1DBTableView2->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& i) { SetCurrentLine(i.row()); });
}

// ---- the check --------------------------------------------------------------

void Tfrm835Autopost::OpenWorkingFolder(const QString& workingFolder, const QDate& postingDate) {
  const ReceiverSettings& rs = receiverSettings();
  check_.open(workingFolder, rs.DataPath, rs.PracticeProductDirectory);
  cxDateEdit1->setDate(postingDate.isValid() ? postingDate : Clock::today());
  CollapseAll();
  RefreshGrid();
}

void Tfrm835Autopost::CloseWorkingFolder() {
  CollapseAll();
  claimsModel->clear();
  check_.close();
}

QDate Tfrm835Autopost::PostingDate() const { return cxDateEdit1->date(); }

void Tfrm835Autopost::finish(ModalResult result) {
  modalResult_ = result;
  if (shownModal_ && isVisible()) done(result == ModalResult::Yes ? QDialog::Accepted : QDialog::Rejected);
}

bool Tfrm835Autopost::ShowDetails(bool review, const QString& insuranceCode) {
  modalResult_ = ModalResult::None;
  tbPost->setEnabled(false);
  if (check_.insuranceCode() != insuranceCode) check_.setEra1000(QStringLiteral("InsuranceCode"), insuranceCode);
  if (!check_.carrierExists()) {
    Dialogs::showMessage(QStringLiteral("Could not find specified insurance code. ") + insuranceCode);
    return false;
  }
  ModalResult adjustments = ModalResult::None;
  if (review) {
    const Tfrm835Setup* options = win().frm835Setup;
    adjustments = ShowAdjustments(!(options && options->cbShowAdjustments->isChecked()));
  }
  // "Continue and Post" posted the check inside the review.
  if (adjustments == ModalResult::Yes) return modalResult_ == ModalResult::Yes;
  RefreshGrid();
  showModal();
  return modalResult_ == ModalResult::Yes;
}

int Tfrm835Autopost::showModal() {
  FormShow();
  if (Dialogs::isScripted()) {
    // Nothing can click a modal window under a script: the script names the
    // commands, one a line, until the window closes.
    while (modalResult_ == ModalResult::None) {
      const auto answer = Dialogs::scriptedChoice(windowTitle(), {"Exit", "Post", "Review Adjustments", "Undo"});
      if (answer == QStringLiteral("Post") && tbPost->isEnabled()) tbPostClick();
      else if (answer == QStringLiteral("Review Adjustments")) ToolButton2Click();
      else if (answer == QStringLiteral("Undo")) ToolButton3Click();
      else if (answer != QStringLiteral("Post")) ToolButton1Click();
    }
    FormClose();
    return int(modalResult_);
  }
  shownModal_ = true;
  showMaximized();
  exec();
  shownModal_ = false;
  FormClose();
  if (modalResult_ == ModalResult::None) modalResult_ = ModalResult::Cancel;
  return int(modalResult_);
}

ModalResult Tfrm835Autopost::ShowAdjustments(bool silent) {
  check_.postCarrier();
  const QString ins = check_.insuranceCode();
  if (ins.isEmpty()) return ModalResult::None;
  if (!check_.carrierExists()) {
    Dialogs::showMessage(QStringLiteral("You must select an Insurance Company."));
    return ModalResult::None;
  }
  {
    Database& work = check_.connAutopostDir();
    Database& mapping = check_.connVorland();
    Transaction tx(work);
    work.exec(QStringLiteral(R"(UPDATE "ADJCODES" SET "InsuranceCode" = :ins)"), {{"ins", ins}}, "ADJCODES");
    QSqlQuery apadjs = mapping.prepare(QStringLiteral(
        R"(SELECT "AdjustmentCode", "StatementNote", "Apply", "ApplyZeroPayment", "ChallengeClaim" FROM "APADJS"
           WHERE "InsuranceCode" = :ins AND "GroupCode" = :grp AND "ReasonCode" = :rsn)"));
    QSqlQuery copyAdj = work.prepare(QStringLiteral(
        R"(UPDATE "ADJCODES" SET "AdjustmentCode" = :code, "StatementNote" = :note, "Apply" = :apply,
             "ApplyZeroPayment" = :zero, "ChallengeClaim" = :challenge WHERE rowid = :rid)"));
    for (const QVariantMap& r : work.rows(QStringLiteral(
             R"(SELECT rowid AS "rid", "GroupCode", "ReasonCode" FROM "ADJCODES"
                WHERE "AdjustmentCode" IS NULL OR "AdjustmentCode" = '')"))) {
      mapping.run(apadjs, {{"ins", ins}, {"grp", r.value("GroupCode")}, {"rsn", r.value("ReasonCode")}}, "APADJS");
      if (apadjs.next())
        work.run(copyAdj,
                 {{"code", apadjs.value(0)}, {"note", apadjs.value(1)}, {"apply", apadjs.value(2)},
                  {"zero", apadjs.value(3)}, {"challenge", apadjs.value(4)}, {"rid", r.value("rid")}},
                 "ADJCODES");
      apadjs.finish();
    }
    work.exec(QStringLiteral(R"(UPDATE "REMCODES" SET "InsuranceCode" = :ins)"), {{"ins", ins}}, "REMCODES");
    QSqlQuery aprems = mapping.prepare(QStringLiteral(
        R"(SELECT "ApplyZeroPayment", "StatementNote" FROM "APREMS"
           WHERE "InsuranceCode" = :ins AND "Qualifier" = :q AND "RemarkCode" = :code)"));
    QSqlQuery copyRem = work.prepare(
        QStringLiteral(R"(UPDATE "REMCODES" SET "ApplyZeroPayment" = :zero, "StatementNote" = :note WHERE rowid = :rid)"));
    for (const QVariantMap& r :
         work.rows(QStringLiteral(R"(SELECT rowid AS "rid", "Qualifier", "RemarkCode" FROM "REMCODES")"))) {
      mapping.run(aprems, {{"ins", ins}, {"q", r.value("Qualifier")}, {"code", r.value("RemarkCode")}}, "APREMS");
      if (aprems.next())
        work.run(copyRem, {{"zero", aprems.value(0)}, {"note", aprems.value(1)}, {"rid", r.value("rid")}}, "REMCODES");
      aprems.finish();
    }
    tx.commit();
  }
  ModalResult outcome = ModalResult::Ok;
  if (!silent) outcome = win().frm835Adjs ? win().frm835Adjs->Execute(check_) : ModalResult::Cancel;
  if (outcome == ModalResult::Ok || outcome == ModalResult::Yes) {
    const bool reviewed = ReviewData();
    CollapseAll();
    RefreshGrid();
    if (!reviewed) return ModalResult::Cancel;
    tbPost->setEnabled(true);
    if (outcome == ModalResult::Yes) tbPostClick();
  }
  return outcome;
}

ReviewOptions Tfrm835Autopost::reviewOptions() {
  ReviewOptions o;
  if (const Tfrm835Setup* s = win().frm835Setup) {
    o.usePrefix = s->cbUsePrefix->isChecked();
    o.prefix = s->edtPrefix->text();
    o.applyPaymentWithLevelAdjs = s->cbApplyPaymentWithLevelAdjs->isChecked();
    o.procCode1 = s->cbProcCode1->isChecked();
    o.applyMMAdjPay = s->cbApplyMMAdjPay->isChecked();
  }
  return o;
}

bool Tfrm835Autopost::ReviewData() {
  cxGrid1->setEnabled(false);
  TfrmProgress* progress = win().frmProgress;
  bool ok = true;
  try {
    ClaimReview review(check_, reviewOptions());
    if (!review.carrierRulesFound()) Dialogs::showMessage(QStringLiteral("Code Not found"));
    if (progress) {
      progress->gTotal->setVisible(false);
      progress->gCurrent->setRange(0, review.claimCount());
      progress->gCurrent->setValue(0);
      progress->Label1->setText(QStringLiteral("Reviewing 835 Content."));
      progress->show();
    }
    // The gauge and the window messages every few claims, not every claim:
    // a repaint costs more than a claim's review.
    int done = 0;
    QElapsedTimer sincePaint;
    sincePaint.start();
    review.run([&] {
      ++done;
      if (sincePaint.elapsed() < kPaintIntervalMs) return;
      sincePaint.restart();
      if (progress) progress->gCurrent->setValue(done);
      QCoreApplication::processEvents();
    });
  } catch (const ReviewError& e) {
    Dialogs::showMessage(e.message());
    ok = false;
  } catch (const DbError& e) {
    Dialogs::showMessage(QStringLiteral("The review could not start: %1").arg(e.message()));
    ok = false;
  }
  if (progress) {
    progress->gTotal->setVisible(true);
    progress->close();
  }
  cxGrid1->setEnabled(true);
  CollapseAll();
  return ok;
}

// ---- commands ---------------------------------------------------------------

void Tfrm835Autopost::tbPostClick() {
  const bool posted = Post835();
  // Tasks and notes describe what was posted, so they follow only a posting
  // that committed.
  if (!posted) return;
  const Tfrm835Setup* options = win().frm835Setup;
  if (options && options->cbCreateTasks->isChecked()) CreateTasks();
  if (options && options->cbSaveReasonNotes->isChecked()) SaveReasonNotes();
}

namespace {

// Waits while window messages run: between tries of a unit that met a lock.
void pauseForOtherUser() {
  QEventLoop wait;
  QTimer::singleShot(Clock::userWaitMs(1000), &wait, &QEventLoop::quit);
  wait.exec();
}

QString elapsedText(qint64 ms) { return QTime(0, 0).addMSecs(int(ms)).toString(QStringLiteral("hh:mm:ss")); }

}  // namespace

bool Tfrm835Autopost::holdPatients(RecordLocks& locks, Database& lockDb, const QStringList& charts, QStringList& held) {
  // The patients of the check are held for the unit, taken together; one
  // another user holds is waited for, with the message, until it is free.
  QString lockedChart;
  try {
    Transaction take(lockDb);
    for (const QString& chart : charts) {
      lockedChart = chart;
      if (locks.acquire(QStringLiteral("MWPAT"), chart)) held << chart;
    }
    take.commit();
    return true;
  } catch (const DbError& e) {
    held.clear();
    if (!e.isLock()) throw;
    Dialogs::message(QStringLiteral("Patient ") + lockedChart +
                         QStringLiteral(" is locked by another user. Autopost can not continue until the record is "
                                        "closed by the other user."),
                     {Dialogs::Button::Ok}, std::nullopt, Dialogs::Icon::Information);
    pauseForOtherUser();
    return false;
  }
}

void Tfrm835Autopost::releasePatients(RecordLocks& locks, Database& lockDb, const QStringList& held) {
  try {
    Transaction give(lockDb);
    for (const QString& chart : held) locks.release(QStringLiteral("MWPAT"), chart);
    give.commit();
  } catch (const DbError&) {
    // Locks of this process left behind are taken over by its next unit and
    // are stale once it ends.
  }
}

PostingRun::Options Tfrm835Autopost::postingOptions() {
  PostingRun::Options o;
  if (const Tfrm835Setup* s = win().frm835Setup) {
    o.depositCode = s->DefaultDepositCode();
    o.addDeniedNote = s->cbAddDeniedNote->isChecked();
    o.deniedNoteCode = s->edtDeniedNote->text();
    o.updateClaimStatusDenied = s->cbUpdateClaimStatusDenied->isChecked();
    o.markAllComplete = s->cbMarkAllComplete->isChecked();
  }
  return o;
}

PostingContext Tfrm835Autopost::postingContext() const {
  return {PostingDate(), receiverSettings().UserCode, Clock::now(), Clock::today()};
}

bool Tfrm835Autopost::Post835() {
  CollapseAll();
  if (!check_.isOpen() || check_.insuranceCode().isEmpty()) {
    Dialogs::showMessage(QStringLiteral("Unable to post EOB, Insurance Company Unknown"));
    return false;
  }
  QElapsedTimer started;
  started.start();
  cxGrid1->setEnabled(false);
  TfrmProgress* progress = win().frmProgress;
  PostingRun::Outcome outcome = PostingRun::Outcome::Failed;
  try {
    PostingRun run(check_, postingOptions(), postingContext());
    std::unique_ptr<Database> lockDb = Database::openFolder(receiverSettings().PracticeProductDirectory);
    RecordLocks locks(*lockDb);
    // The gauges follow the claims and lines; they are painted, and window
    // messages run, every few milliseconds rather than at every line.
    int claimAt = 0, claimCount = 0, lineAt = 0, lineCount = 0;
    QElapsedTimer sincePaint;
    sincePaint.start();
    auto paint = [&](bool now) {
      if (!progress || (!now && sincePaint.elapsed() < kPaintIntervalMs)) return;
      sincePaint.restart();
      progress->gCurrent->setRange(0, claimCount);
      progress->gCurrent->setValue(claimAt);
      progress->gTotal->setRange(0, qMax(1, lineCount));
      progress->gTotal->setValue(lineAt);
      progress->Label1->setText(lineAt > 0 ? QStringLiteral("Posting 835.. ") + elapsedText(started.elapsed())
                                           : QStringLiteral("Posting 835 Content."));
      if (!progress->isVisible()) progress->show();
      progress->raise();
      QCoreApplication::processEvents();
    };
    PostingRun::Progress steps;
    steps.claim = [&](int claim, int claims, int lines) {
      claimAt = claim;
      claimCount = claims;
      lineAt = 0;
      lineCount = lines;
      paint(claim == 1);
    };
    steps.line = [&] {
      ++lineAt;
      paint(false);
    };
    for (;;) {
      QStringList held;
      if (!holdPatients(locks, *lockDb, run.charts(), held)) continue;
      outcome = run.post(steps);
      releasePatients(locks, *lockDb, held);
      if (outcome != PostingRun::Outcome::Locked) break;
      Dialogs::message(run.lockMessage() + QStringLiteral(" Autopost can not continue until the record is closed by the other user."),
                       {Dialogs::Button::Ok}, std::nullopt, Dialogs::Icon::Information);
      pauseForOtherUser();
    }
    if (outcome == PostingRun::Outcome::Failed) {
      if (TfrmOutput* output = win().frmOutput) {
        output->AddLine(run.failedStep());
        output->AddLine(run.failedMessage());
        output->AddLine(QStringLiteral("The check was not posted: %1.").arg(run.failedAt()));
      }
      Dialogs::showMessage(QStringLiteral("The check was not posted; nothing of it was written. At %1: %2: %3")
                               .arg(run.failedAt(), run.failedStep(), run.failedMessage()));
    }
  } catch (const DbError& e) {
    outcome = PostingRun::Outcome::Failed;
    Dialogs::showMessage(QStringLiteral("The check was not posted; nothing of it was written: %1").arg(e.message()));
  }
  setWindowTitle(QStringLiteral("835 Autopost... Completed in ") + elapsedText(started.elapsed()));
  if (progress) {
    progress->gTotal->setVisible(true);
    progress->close();
  }
  cxGrid1->setEnabled(true);
  if (outcome != PostingRun::Outcome::Posted) RefreshGrid();  // a posted check's window closes
  if (outcome == PostingRun::Outcome::NoDeposit) {
    Dialogs::showMessage(QStringLiteral("EOB was not posted. Unable to find Deposit."));
    return false;
  }
  if (outcome != PostingRun::Outcome::Posted) return false;
  tbPrintClick();
  finish(ModalResult::Yes);
  return true;
}


void Tfrm835Autopost::ToolButton3Click() {
  if (Dialogs::message(QStringLiteral("Do you want to undo this 835?"), {Dialogs::Button::Yes, Dialogs::Button::No},
                       std::nullopt, Dialogs::Icon::Information) != Dialogs::Button::Yes)
    return;
  CollapseAll();
  cxGrid1->setEnabled(false);
  bool undone = false;
  try {
    PostingUndo undo(check_, postingContext());
    std::unique_ptr<Database> lockDb = Database::openFolder(receiverSettings().PracticeProductDirectory);
    RecordLocks locks(*lockDb);
    for (;;) {
      QCoreApplication::processEvents();
      QStringList held;
      if (!holdPatients(locks, *lockDb, undo.charts(), held)) continue;
      const PostingUndo::Outcome outcome = undo.undo();
      releasePatients(locks, *lockDb, held);
      if (outcome == PostingUndo::Outcome::Locked) {
        Dialogs::message(QStringLiteral("At %1: %2 The undo can not continue until the record is closed by the other user.")
                             .arg(undo.failedAt(), undo.failedMessage()),
                         {Dialogs::Button::Ok}, std::nullopt, Dialogs::Icon::Information);
        pauseForOtherUser();
        continue;
      }
      if (outcome == PostingUndo::Outcome::Failed) {
        if (TfrmOutput* output = win().frmOutput) {
          output->AddLine(undo.failedMessage());
          output->AddLine(QStringLiteral("The check was not undone: %1.").arg(undo.failedAt()));
        }
        Dialogs::showMessage(QStringLiteral("The check was not undone; nothing of it was changed. At %1: %2")
                                 .arg(undo.failedAt(), undo.failedMessage()));
      }
      undone = outcome == PostingUndo::Outcome::Undone;
      break;
    }
  } catch (const DbError& e) {
    Dialogs::showMessage(QStringLiteral("The check was not undone; nothing of it was changed: %1").arg(e.message()));
  }
  cxGrid1->setEnabled(true);
  RefreshGrid();
  if (!undone) return;  // the window stays open on the check as it was
  if (Dialogs::message(QStringLiteral("Do you want to clear the Deposit reference?"),
                       {Dialogs::Button::Yes, Dialogs::Button::No}, std::nullopt,
                       Dialogs::Icon::Information) == Dialogs::Button::Yes)
    DeleteDepositReference1Click();
  finish(ModalResult::Cancel);
}

void Tfrm835Autopost::ToolButton2Click() {
  check_.postRules();
  const ModalResult outcome = ShowAdjustments(false);
  if (outcome == ModalResult::Ok || outcome == ModalResult::Yes) tbPost->setEnabled(true);
}

void Tfrm835Autopost::withNormalSize(const std::function<void()>& work) {
  const bool shown = isVisible();
  if (shown) showNormal();
  work();
  if (shown) showMaximized();
}

void Tfrm835Autopost::printPostingReport(const ClaimFilter& filter) {
  withNormalSize([&] {
    if (Tfrm835Rpt* rpt = win().frm835Rpt) rpt->ShowPostingReport(check_, filter);
  });
}

void Tfrm835Autopost::tbPrintClick() { printPostingReport({}); }

void Tfrm835Autopost::ToolButton4Click() { printPostingReport({{"Status", "=", QStringLiteral("Can be posted")}}); }

void Tfrm835Autopost::ToolButton5Click() { printPostingReport({{"PostingReason", "<>", QString(QLatin1String(""))}}); }

void Tfrm835Autopost::PrintSecondaryClaimPostingReport1Click() { printPostingReport({{"ClmSeq", "=", 2}}); }

void Tfrm835Autopost::Print835(const ClaimFilter& filter) {
  CollapseAll();
  withNormalSize([&] {
    if (check_.countClaims(filter) >= 1) {
      if (Tfrm835Rpt* rpt = win().frm835Rpt) rpt->Show835(check_, filter);
    } else {
      Dialogs::showMessage(QStringLiteral("There are no claims of this type to be printed."));
    }
  });
}

void Tfrm835Autopost::PrintEntireEOB1Click() { Print835({}); }

void Tfrm835Autopost::PrintEOBforthisClaim1Click() {
  const QVariantMap claim = CurrentClaimRow();
  if (claim.isEmpty()) return;
  Print835({{"PatientControl", "=", claim.value(QStringLiteral("PatientControl")).toString()}});
}

void Tfrm835Autopost::DeleteDepositReference1Click() {
  check_.setEra1000(QStringLiteral("DepositID"), 0);
  showDepositID();
}

void Tfrm835Autopost::RemovePayorIdentifiers1Click() {
  check_.connAutopostDir().exec(
      QStringLiteral(R"(UPDATE "ERA2110" SET "Charge_EntryNumber" = 0 WHERE "Charge_EntryNumber" > -1)"), {}, "ERA2110");
  RefreshGrid();
}

void Tfrm835Autopost::RemoveChargeEntryNumber1Click() {
  // qryLastEntryNumber, then updtResetChargeEntryNumber.
  const QVariant last =
      check_.conn835APMedisoft().scalar(QStringLiteral(R"(SELECT MAX("Entry Number") AS "LastEntry" FROM "MWTRN")"));
  check_.connAutopostDir().exec(
      QStringLiteral(R"(UPDATE "ERA2110" SET "Charge_EntryNumber" = 0 WHERE "Charge_EntryNumber" > :ent)"),
      {{"ent", last.isNull() ? 0 : last.toLongLong()}}, "ERA2110");
  RefreshGrid();
}

void Tfrm835Autopost::markChangedByUser(int id2100) {
  Database& work = check_.connAutopostDir();
  if (!work.columns(QStringLiteral("ERA2100")).contains(QStringLiteral("StatusChangedByUser"), Qt::CaseInsensitive)) return;
  work.exec(QStringLiteral(R"(UPDATE "ERA2100" SET "StatusChangedByUser" = 1 WHERE "ID2100" = :id)"), {{"id", id2100}},
            "ERA2100");
}

void Tfrm835Autopost::overrideClaimStatus(bool secondary) {
  const QVariantMap claim = CurrentClaimRow();
  if (claim.isEmpty()) return;
  if (Dialogs::message(kChangeStatusQuestion, {Dialogs::Button::Yes, Dialogs::Button::No}, std::nullopt,
                       Dialogs::Icon::Information) != Dialogs::Button::Yes)
    return;
  const int id = claim.value(QStringLiteral("ID2100")).toInt();
  check_.connAutopostDir().exec(
      QStringLiteral(R"(UPDATE "ERA2100" SET "ClaimStatus" = :cs, "ClaimStatusDescription" = :dsc, "ClmSeq" = :seq,
           "PostingReason" = '', "Status" = '' WHERE "ID2100" = :id)"),
      {{"cs", secondary ? "2" : "1"},
       {"dsc", secondary ? "Processed as Secondary" : "Processed as Primary"},
       {"seq", secondary ? 2 : 1},
       {"id", id}},
      "ERA2100");
  markChangedByUser(id);
  RefreshGrid();
}

void Tfrm835Autopost::Primary1Click() { overrideClaimStatus(false); }

void Tfrm835Autopost::Secondary1Click() { overrideClaimStatus(true); }

void Tfrm835Autopost::setPatientControl(int id2100, const QString& chart) {
  check_.connAutopostDir().exec(QStringLiteral(R"(UPDATE "ERA2100" SET "PatientControl" = :pc WHERE "ID2100" = :id)"),
                                {{"pc", chart}, {"id", id2100}}, "ERA2100");
  markChangedByUser(id2100);
}

void Tfrm835Autopost::OverridePatientControlUsingPatientSearch1Click() {
  const QVariantMap claim = CurrentClaimRow();
  if (claim.isEmpty()) return;
  const QString chart = SearchPatient(check_.conn835APMedisoft(), this);
  if (!chart.isEmpty()) setPatientControl(claim.value(QStringLiteral("ID2100")).toInt(), chart);
  RefreshGrid();
}

void Tfrm835Autopost::OverridePatientControlUsingClaimNumber1Click() {
  const QVariantMap claim = CurrentClaimRow();
  if (claim.isEmpty()) return;
  bool ok = false;
  const qint64 claimNumber = claim.value(QStringLiteral("PatientControl")).toString().toLongLong(&ok);
  if (!ok) {
    Dialogs::showMessage(QStringLiteral("The Patient Control Number is not a valid integer."));
    return;
  }
  const QVariant chart = check_.conn835APMedisoft().scalar(
      QStringLiteral(R"(SELECT "Chart Number" FROM "MWCLA" WHERE "Claim Number" = :clm)"), {{"clm", claimNumber}});
  if (!chart.isNull() && !chart.toString().isEmpty())
    setPatientControl(claim.value(QStringLiteral("ID2100")).toInt(), chart.toString());
  RefreshGrid();
}

void Tfrm835Autopost::CopyPayerClaimNumber1Click() {
  const QVariantMap claim = CurrentClaimRow();
  const qint64 practiceClaim = claim.value(QStringLiteral("Medisoft_ClaimNumber")).toLongLong();
  if (practiceClaim <= 0) return;
  const QVariant payerClaim = check_.connAutopostDir().scalar(
      QStringLiteral(R"(SELECT "PayerClaimControl" FROM "ERA2100" WHERE "ID2100" = :id)"),
      {{"id", claim.value(QStringLiteral("ID2100"))}});
  // updtCaseClaimNumber1.
  check_.conn835APMedisoft().exec(
      QStringLiteral(R"(UPDATE "MWCAS" SET "PC Claim Number 1" = :clm
           WHERE "Case Number" IN (SELECT "Case Number" FROM "MWCLA" WHERE "Claim Number" = :mclm))"),
      {{"clm", payerClaim}, {"mclm", practiceClaim}}, "MWCAS");
}

void Tfrm835Autopost::ToolButton1Click() {
  if (check_.isOpen() && check_.carrierEdited()) {
    const Dialogs::Button answer = Dialogs::message(
        QStringLiteral("Changes have been made to the Insurance default codes. Do you wish to save them?"),
        {Dialogs::Button::Yes, Dialogs::Button::No}, std::nullopt, Dialogs::Icon::Information);
    if (answer == Dialogs::Button::Yes) check_.postCarrier();
    else check_.cancelCarrier();
  }
  if (check_.isOpen()) check_.postRules();
  finish(ModalResult::Cancel);
}

// ---- the grid ---------------------------------------------------------------

void Tfrm835Autopost::showDepositID() {
  lblDepositID->setText(check_.isOpen() ? check_.era1000().value(QStringLiteral("DepositID")).toString() : QString());
}

void Tfrm835Autopost::RefreshGrid() {
  if (!check_.isOpen()) return;
  const int current = CurrentClaim();
  claimsModel->load(check_.connAutopostDir(), {}, {}, QStringLiteral("\"ID2100\""));
  if (current >= 0 && current < claimsModel->rowCount()) SetCurrentClaim(current);
  if (expandedClaim_ >= 0) ExpandClaim(expandedClaim_);
  showDepositID();
}

void Tfrm835Autopost::SetCurrentClaim(int row) {
  if (row < 0 || row >= claimsModel->rowCount()) return;
  cxGrid1DBTableView1->setCurrentIndex(claimsModel->index(row, 0));
}

int Tfrm835Autopost::CurrentClaim() const {
  const QModelIndex i = cxGrid1DBTableView1->currentIndex();
  return i.isValid() ? i.row() : -1;
}

QVariantMap Tfrm835Autopost::CurrentClaimRow() {
  const int row = CurrentClaim();
  if (row < 0 || row >= claimsModel->rowCount() || !check_.isOpen()) return {};
  return check_.connAutopostDir()
      .rows(QStringLiteral(R"(SELECT * FROM "ERA2100" WHERE "ID2100" = :id)"),
            {{"id", claimsModel->rowAt(row).value(QStringLiteral("ID2100"))}})
      .value(0);
}

void Tfrm835Autopost::ExpandClaim(int row) {
  if (!check_.isOpen() || row < 0 || row >= claimsModel->rowCount()) return;
  expandedClaim_ = row;
  SetCurrentClaim(row);
  linesModel->load(check_.connAutopostDir(), QStringLiteral("\"ID2100\" = :id"),
                   {{"id", claimsModel->rowAt(row).value(QStringLiteral("ID2100"))}}, QStringLiteral("\"ID2110\""));
  adjustmentsModel->clear();
  remarksModel->clear();
  cxGrid1Level3->setTabVisible(0, false);
  cxGrid1Level3->setTabVisible(1, false);
}

void Tfrm835Autopost::SetCurrentLine(int row) {
  if (!check_.isOpen() || row < 0 || row >= linesModel->rowCount()) return;
  const QVariantMap& line = linesModel->rowAt(row);
  const QVariantMap key{{"a", line.value(QStringLiteral("ID2100"))}, {"b", line.value(QStringLiteral("ID2110"))}};
  const QString where = QStringLiteral("\"ID2100\" = :a AND \"ID2110\" = :b");
  adjustmentsModel->load(check_.connAutopostDir(), where, key, QStringLiteral("rowid"));
  remarksModel->load(check_.connAutopostDir(), where, key, QStringLiteral("rowid"));
  // A line shows a tab only for the rows it has.
  cxGrid1Level3->setTabVisible(0, adjustmentsModel->rowCount() > 0);
  cxGrid1Level3->setTabVisible(1, remarksModel->rowCount() > 0);
}

void Tfrm835Autopost::CollapseAll() {
  expandedClaim_ = -1;
  linesModel->clear();
  adjustmentsModel->clear();
  remarksModel->clear();
  cxGrid1Level3->setTabVisible(0, false);
  cxGrid1Level3->setTabVisible(1, false);
}

void Tfrm835Autopost::FormShow() {
  const QByteArray level1 = RegistryStore::readBinary(QLatin1String(kLevel1Key), QLatin1String(kLayoutName));
  if (!level1.isEmpty()) cxGrid1DBTableView1->horizontalHeader()->restoreState(level1);
  const QByteArray level2 = RegistryStore::readBinary(QLatin1String(kLevel2Key), QLatin1String(kLayoutName));
  if (!level2.isEmpty()) cxGrid1DBTableView2->horizontalHeader()->restoreState(level2);
  showDepositID();
}

void Tfrm835Autopost::FormClose() {
  // A layout that cannot be stored costs nothing but the layout; the line
  // view's is not tried once the claim view's failed.
  try {
    RegistryStore::writeBinary(QLatin1String(kLevel1Key), QLatin1String(kLayoutName),
                               cxGrid1DBTableView1->horizontalHeader()->saveState());
    RegistryStore::writeBinary(QLatin1String(kLevel2Key), QLatin1String(kLayoutName),
                               cxGrid1DBTableView2->horizontalHeader()->saveState());
  } catch (...) {
  }
}

void Tfrm835Autopost::closeEvent(QCloseEvent* event) {
  if (modalResult_ == ModalResult::None) modalResult_ = ModalResult::Cancel;
  QDialog::closeEvent(event);
}
