#include "transfer/TfrmFtp.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include <limits>

#include "platform/Dialogs.h"
#include "platform/Folders.h"
#include "transfer/RoutineTable.h"

TfrmFtp::TfrmFtp(QWidget* parent) : QDialog(parent) {
  setObjectName("frmFtp");
  setWindowTitle("frmFtp");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
  setFixedSize(605, 264);

  GroupBox1 = new QGroupBox("FTP Status", this);
  GroupBox1->setObjectName("GroupBox1");
  GroupBox1->setFixedHeight(217);
  mmoStatus = new QTextEdit(GroupBox1);
  mmoStatus->setObjectName("mmoStatus");
  mmoStatus->setReadOnly(true);
  mmoStatus->setAcceptRichText(false);
  cxProgressBar1 = new QProgressBar(GroupBox1);
  cxProgressBar1->setObjectName("cxProgressBar1");
  cxProgressBar1->setTextVisible(false);
  cxProgressBar1->setStyleSheet(
      "QProgressBar::chunk { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #4cc417, stop:1 #006400); }");
  auto* groupLayout = new QVBoxLayout(GroupBox1);
  groupLayout->addWidget(mmoStatus, 1);
  groupLayout->addWidget(cxProgressBar1);

  Button2 = new QPushButton("Disconnect", this);
  Button2->setObjectName("Button2");
  Button2->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(Button2);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(GroupBox1);
  layout->addStretch();
  layout->addLayout(buttons);
  connect(Button2, &QPushButton::clicked, this, &TfrmFtp::Button2Click);

  ftpConn = new FtpClient(this);
  ftpConn->setObjectName("ftpConn");
  connect(ftpConn, &FtpClient::connected, this, [this](int, const QString& text) { AddStatus(text); });
  connect(ftpConn, &FtpClient::done, this, &TfrmFtp::onDone);
  connect(ftpConn, &FtpClient::command, this, &TfrmFtp::AddStatus);
  connect(ftpConn, &FtpClient::reply, this, &TfrmFtp::AddStatus);
  connect(ftpConn, &FtpClient::message, this, &TfrmFtp::AddStatus);
  connect(ftpConn, &FtpClient::hostFingerprint, this, [this](const QString& fingerprint, bool) { AddStatus(fingerprint); });
  connect(ftpConn, &FtpClient::hostCertificate, this, [this](const QString& text, bool) { AddStatus(text); });
  connect(ftpConn, &FtpClient::progress, this, &TfrmFtp::onProgress);
}

TfrmFtp::~TfrmFtp() = default;

bool TfrmFtp::SetupFTP() {
  return FtpClient::protocolAvailable(FtpClient::Protocol::Sftp) && FtpClient::protocolAvailable(FtpClient::Protocol::Ftp) &&
         FtpClient::protocolAvailable(FtpClient::Protocol::FtpsExplicit);
}

bool TfrmFtp::RunRoutine(const QString& routineName, const TransferRoutines::Args& args) {
  return TransferRoutines::runByName(*this, routineName, args);
}

void TfrmFtp::FormShow() {
  mmoStatus->clear();
  cxProgressBar1->setRange(0, 100);
  cxProgressBar1->setValue(0);
  FDownloadCount = 0;
}

void TfrmFtp::ShowWindow() {
  FormShow();
  show();

}

void TfrmFtp::Button2Click() {
  if (ftpConn->state() == FtpClient::State::Connected &&
      Dialogs::message(QString::fromLatin1(kDisconnectQuestion), {Dialogs::Button::Yes, Dialogs::Button::No}, std::nullopt,
                       Dialogs::Icon::Information) != Dialogs::Button::Yes)
    return;
  ftpConn->disconnectFromServer();
  hide();
}

void TfrmFtp::AddStatus(const QString& line) {
  QTextCursor cursor(mmoStatus->document());
  cursor.movePosition(QTextCursor::End);
  if (!mmoStatus->document()->isEmpty()) cursor.insertBlock();
  cursor.insertText(line);
  mmoStatus->setTextCursor(cursor);
  mmoStatus->ensureCursorVisible();
}

void TfrmFtp::AddStatusTop(const QString& line) {
  QTextCursor cursor(mmoStatus->document());
  cursor.movePosition(QTextCursor::Start);
  const bool empty = mmoStatus->document()->isEmpty();
  cursor.insertText(line);
  if (!empty) cursor.insertBlock();
}

QString TfrmFtp::StatusText() const { return mmoStatus->toPlainText(); }

void TfrmFtp::onDone(int errorCode, const QString& errorText) {
  // The routine's result comes from the upload's own outcome, not from the
  // last completion report: a later operation must never turn a failed send
  // into a sent one.
  AddStatus(QStringLiteral("done.. %1 %2").arg(errorCode).arg(errorText));
}

void TfrmFtp::onProgress(qint64 position, qint64 total) {
  // The bar counts in int; large files are shown in proportion.
  qint64 scale = 1;
  while (total / scale > std::numeric_limits<int>::max()) scale *= 1024;
  cxProgressBar1->setMaximum(int(qMax<qint64>(total / scale, 0)));
  cxProgressBar1->setValue(int(qBound<qint64>(0, position / scale, qMax<qint64>(total / scale, 0))));
}
