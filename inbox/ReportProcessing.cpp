// The report inbox's processing commands: writing a report's rejections back
// onto the practice's claims, by the report's kind and the clearinghouse
// partner, and marking the report processed.
#include <QAction>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QProgressBar>
#include <QTimer>
#include <QToolBar>
#include <memory>

#include "inbox/RejectionWriteBack.h"
#include "inbox/ReportIntake.h"
#include "inbox/TfrmPostTransmit.h"
#include "platform/Clock.h"
#include "platform/FileFiling.h"
#include "platform/Folders.h"
#include "shell/ReceiverSettings.h"
#include "shell/TfrmProgress.h"
#include "shell/WindowRegistry.h"
#include "shell/X12FileHelpers.h"
#include "shell/X12SegmentReader.h"

namespace {

constexpr int kTimer1IntervalMs = 10000;

bool partnerIs(std::initializer_list<const char*> partners) {
  const QString& partner = receiverSettings().PartnerCode;
  for (const char* p : partners)
    if (partner == QLatin1String(p)) return true;
  return false;
}

QString reportsFolder() { return Folders::withSlash(receiverSettings().EDIReportsDirectory); }

bool isControlNumber(const QString& text) {
  if (text.isEmpty()) return false;
  for (const QChar c : text)
    if (c < u'0' || c > u'9') return false;
  return true;
}

// The group control numbers (AK102) of the groups an acknowledgement gives
// for health care claims, in the order they stand.
QStringList claimGroupsOf(const QString& path) {
  QStringList numbers;
  X12SegmentReader reader(path);
  while (reader.next())
    if (reader.id() == QLatin1String("AK1") && reader.element(1) == QLatin1String("HC")) numbers << reader.element(2);
  return numbers;
}

// The sent claim file a group control number names; empty when the number
// is no control number (and so names no file of the reports folder).
QString sentFileOf(const QString& number) {
  const QString path = reportsFolder() + number + QStringLiteral(".837");
  return isControlNumber(number) && QFileInfo(path).isFile() ? path : QString();
}

void showError(const std::exception& e) {
  if (const auto* w = dynamic_cast<const WriteBackError*>(&e))
    Dialogs::showMessage(w->message());
  else
    Dialogs::showMessage(QString::fromStdString(e.what()));
}

// While a processing command runs it lets the window handle its messages
// (the pauses, a claim's lock retries): the tool bar is off meanwhile with the
// menus, so that no second command starts inside it.
class ToolBarOff {
 public:
  explicit ToolBarOff(QWidget* toolBar) : toolBar_(toolBar), was_(toolBar->isEnabled()) { toolBar_->setEnabled(false); }
  ~ToolBarOff() { toolBar_->setEnabled(was_); }

 private:
  QWidget* toolBar_;
  bool was_;
};

}  // namespace

RejectionWriteBack& TfrmPostTransmit::writeBack() {
  if (!writeBack_) {
    if (!win().frmPracticeManagement)
      throw WriteBackError(QStringLiteral("The practice database is not open, so no rejection can be written."), true);
    writeBack_ = std::make_unique<RejectionWriteBack>(*win().frmPracticeManagement);
  }
  return *writeBack_;
}

void TfrmPostTransmit::Timer1Timer() { Timer1->stop(); }

void TfrmPostTransmit::waitForTimer1() {
  // The window keeps painting and scrolling meanwhile; its commands are off.
  QEventLoop loop;
  const QMetaObject::Connection quit = connect(Timer1, &QTimer::timeout, &loop, &QEventLoop::quit);
  Timer1->setInterval(Clock::userWaitMs(kTimer1IntervalMs));
  Timer1->start();
  loop.exec();
  disconnect(quit);
}

QString TfrmPostTransmit::liveReportPath(const ReportRow& row) const {
  const QString path = reportsFolder() + row.FileName;
  if (!ReportIntake::FileNameProblem(row.FileName).isEmpty()) return path;
  const QString found = FileFiling::FindFileNoCase(path);
  return found.isEmpty() ? path : found;
}

void TfrmPostTransmit::markProcessed(const QString& fileName) {
  connPostTransmit.updtProcessed(true, fileName);
  const int r = tblReports->rowOf(fileName);
  if (r >= 0) tblReports->setProcessed(r, true);
}

void TfrmPostTransmit::appendToViewer(const QStringList& lines) { setViewerLines(ViewerLines() + lines); }

bool TfrmPostTransmit::processAcknowledgement(const ReportRow& row, AckKind kind) {
  if (row.EXT != QLatin1String(kind == AckKind::Ack997 ? "997" : "999")) return true;
  const QString path = liveReportPath(row);
  bool keepUnprocessed = false;
  bool claimWorkerRan = false;
  try {
    if (!QFileInfo(path).isFile()) {
      Dialogs::showMessage(QStringLiteral("Could not find ") + path);
    } else {
      bool anySent = false;
      for (const QString& number : claimGroupsOf(path)) {
        if (!sentFileOf(number).isEmpty())
          anySent = true;
        else
          Dialogs::showMessage(QStringLiteral("Could not find ") + reportsFolder() + number + QStringLiteral(".837"));
      }
      // Each worker reads the whole acknowledgement, every group of it: one
      // run of the two covers them all.
      if (anySent) {
        RejectionWriteBack& wb = writeBack();
        if (kind == AckKind::Ack997) {
          wb.Process997BatchRej(path);
          wb.Process997ClaimRej(path);
        } else {
          wb.Process999BatchRej(path);
          claimWorkerRan = true;
          wb.Process999ClaimRej(path);
        }
      }
    }
  } catch (const WriteBackError& e) {
    showError(e);
    keepUnprocessed = e.keepUnprocessed();
  } catch (const std::exception& e) {
    showError(e);
  }
  // The map shows which blocks were marked, also when the run broke off.
  if (claimWorkerRan) appendToViewer(SentClaimMap::texts(writeBack().map()));
  if (keepUnprocessed) return false;
  try {
    markProcessed(row.FileName);
  } catch (const std::exception& e) {
    showError(e);
    return false;
  }
  return true;
}

bool TfrmPostTransmit::processClearinghouseReport(const ReportRow& row,
                                                  void (RejectionWriteBack::*worker)(const QString&)) {
  const QString path = liveReportPath(row);
  try {
    if (QFileInfo(path).isFile())
      (writeBack().*worker)(path);
    else
      Dialogs::showMessage(QStringLiteral("Could not find ") + path);
  } catch (const WriteBackError& e) {
    showError(e);
    if (e.keepUnprocessed()) return false;
  }
  markProcessed(row.FileName);
  return true;
}

void TfrmPostTransmit::N9972Click() {
  if (const std::optional<ReportRow> row = FocusedRow()) processAcknowledgement(*row, AckKind::Ack997);
}

void TfrmPostTransmit::ProcessSelected9991Click() {
  if (const std::optional<ReportRow> row = FocusedRow()) processAcknowledgement(*row, AckKind::Ack999);
}

void TfrmPostTransmit::List837Claims1Click() {
  const std::optional<ReportRow> row = FocusedRow();
  if (!row || row->EXT != QLatin1String("997")) return;
  try {
    const QString path = liveReportPath(*row);
    if (!QFileInfo(path).isFile()) {
      Dialogs::showMessage(QStringLiteral("Could not find ") + path);
      return;
    }
    for (const QString& number : claimGroupsOf(path)) {
      const QString sent = sentFileOf(number);
      if (sent.isEmpty()) {
        Dialogs::showMessage(QStringLiteral("Could not find ") + reportsFolder() + number + QStringLiteral(".837"));
        continue;
      }
      writeBack().MapANSI837(sent);
      appendToViewer(SentClaimMap::texts(writeBack().map()));
    }
  } catch (const std::exception& e) {
    showError(e);
  }
}

bool TfrmPostTransmit::ProcessRejects(const QString& fileName) {
  ReportRow named;
  named.FileName = fileName;
  const QString path = liveReportPath(named);
  setViewerLines(FileFiling::SplitLines(FileFiling::ReadFileText(path)));
  // Rows an earlier report gathered are never written again by the
  // CheckRejects of a later one, also when this report is no CareVu report.
  writeBack().EmptyRejections();
  if (ViewerLines().isEmpty() || !ViewerLines().first().contains(QLatin1String("CareVu"))) return false;
  const QList<ReportRow> rows = connPostTransmit.qrySingleReport(fileName);
  bool filled = false;
  if (!rows.isEmpty() && rows.first().Type == 10 && rows.first().EXT == QLatin1String("RSP")) {
    writeBack().ProcessRejectsCareVu(path);
    filled = true;
    RefreshGrid();
  } else {
    Dialogs::showMessage(fileName + QStringLiteral(" is not an rsp file."));
  }
  markProcessed(fileName);
  return filled;
}

void TfrmPostTransmit::ToolButton1Click() {
  DisableButts(false);
  ToolBarOff busy(ToolBar1);
  try {
    if (const std::optional<ReportRow> row = FocusedRow()) {
      const QString& ext = row->EXT;
      if (ext == QLatin1String("RSP") && partnerIs({"CAREVU"})) {
        if (Dialogs::message(QStringLiteral("Would you like to process the current file for rejections?"),
                             {Dialogs::Button::Yes, Dialogs::Button::No}, std::nullopt,
                             Dialogs::Icon::Information) == Dialogs::Button::Yes) {
          // The rejection table holds what this run gathered only once it ran.
          if (ProcessRejects(row->FileName)) writeBack().CheckRejects();
          Dialogs::showMessage(QStringLiteral("Complete."));
        }
      } else if (ext == QLatin1String("IBR") && partnerIs({"AVAILITY", "CLAIMMD"})) {
        processClearinghouseReport(*row, &RejectionWriteBack::ProcessRejectsIBR);
      } else if (ext == QLatin1String("DPR") && partnerIs({"AVAILITY", "CLAIMMD"})) {
        processClearinghouseReport(*row, &RejectionWriteBack::ProcessRejectsDPR);
      } else if (ext == QLatin1String("EBR") && partnerIs({"AVAILITY"})) {
        processClearinghouseReport(*row, &RejectionWriteBack::ProcessRejectsEBR);
      } else if (ext == QLatin1String("997")) {
        N9972Click();
      } else if (ext == QLatin1String("999")) {
        ProcessSelected9991Click();
      }
    }
  } catch (const std::exception& e) {
    showError(e);
  }
  DisableButts(true);
  RefreshGrid();
}

void TfrmPostTransmit::ToolButton2Click() {
  DisableButts(false);
  auto busy = std::make_unique<ToolBarOff>(ToolBar1);
  TfrmProgress* progress = win().frmProgress;
  try {
    const QList<ReportRow> unprocessed = connPostTransmit.qryUnprocessed();
    if (unprocessed.isEmpty()) {
      Dialogs::showMessage(QStringLiteral("There are no unprocessed reports."));
    } else if (Dialogs::message(QStringLiteral("Would you like to process all unprocessed files for rejects?"),
                                {Dialogs::Button::Yes, Dialogs::Button::No}, std::nullopt,
                                Dialogs::Icon::Information) == Dialogs::Button::Yes) {
      if (progress) {
        progress->gTotal->setRange(0, int(unprocessed.size()));
        progress->gTotal->setValue(0);
        progress->show();
      }
      FocusDisplayed(0);
      for (const ReportRow& report : unprocessed) {
        waitForTimer1();
        if (!FocusFileName(report.FileName)) continue;
        const std::optional<ReportRow> located = FocusedRow();
        if (!located || located->FileName != report.FileName) continue;
        // A report whose rejections could not all be written is named and
        // stays unprocessed; the run goes on with the next one.
        bool done = true;
        try {
          if (partnerIs({"CAREVU"})) {
            if (ProcessRejects(report.FileName)) writeBack().CheckRejects();
          } else if (report.EXT == QLatin1String("IBR") && partnerIs({"AVAILITY"})) {
            done = processClearinghouseReport(report, &RejectionWriteBack::ProcessRejectsIBR);
          } else if (report.EXT == QLatin1String("DPR") && partnerIs({"AVAILITY"})) {
            done = processClearinghouseReport(report, &RejectionWriteBack::ProcessRejectsDPR);
          } else if (report.EXT == QLatin1String("EBR") && partnerIs({"AVAILITY"})) {
            done = processClearinghouseReport(report, &RejectionWriteBack::ProcessRejectsEBR);
          } else if (report.EXT == QLatin1String("997")) {
            done = processAcknowledgement(*located, AckKind::Ack997);
          }
        } catch (const WriteBackError& e) {
          showError(e);
          if (e.keepUnprocessed()) done = false;
        }
        if (done) markProcessed(report.FileName);
        if (progress) progress->gTotal->setValue(progress->gTotal->value() + 1);
        QCoreApplication::processEvents();
      }
    }
  } catch (const std::exception& e) {
    showError(e);
  }
  DisableButts(true);
  busy.reset();
  if (progress) progress->close();
  tableOpen_ = false;
  setDisplaySwitch(false);
  SetView(ReportView::responseReports(), ViewFocus::Unchanged);
  openTable();
  FocusLastRow();
  setDisplaySwitch(true);
  Dialogs::showMessage(QStringLiteral("Complete."));
}
