#include "transfer/TfrmFtp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryFile>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include <cerrno>
#include <cstdio>
#include <limits>
#include <unistd.h>

#include "platform/Dialogs.h"
#include "platform/Folders.h"
#include "shell/Vorland.h"

namespace {

bool looksEncrypted(const QString& ext) {
  return ext == QLatin1String("ASC") || ext == QLatin1String("PGP") || ext == QLatin1String("GPG");
}

// True when path is the file name in folder (the same file, not merely the
// same letters in another case: this file system tells case).
bool liesIn(const QString& path, const QString& folder) {
  const QFileInfo file(path);
  const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
  return !canonicalFolder.isEmpty() && QFileInfo(file.absolutePath()).canonicalFilePath() == canonicalFolder;
}

// Copies source beside target under a hidden temporary name and flushes it
// to disk, so nothing takes a half-copied file for the real one.
bool copyBeside(const QString& source, const QString& target, QString* tempName) {
  QFile in(source);
  if (!in.open(QIODevice::ReadOnly)) return false;
  const QFileInfo t(target);
  QTemporaryFile out(t.absolutePath() + QStringLiteral("/.") + t.fileName() + QStringLiteral(".XXXXXX.part"));
  if (!out.open()) return false;
  while (!in.atEnd()) {
    const QByteArray chunk = in.read(1 << 20);
    if (chunk.isEmpty() && in.error() != QFileDevice::NoError) return false;
    if (out.write(chunk) != chunk.size()) return false;
  }
  if (!out.flush() || ::fsync(out.handle()) != 0) return false;
  out.setPermissions(in.permissions());
  out.setAutoRemove(false);
  *tempName = out.fileName();
  return true;
}

// Puts from at to; without replace an existing to is never touched.
bool placeAt(const QString& from, const QString& to, bool replace) {
  const QByteArray f = QFile::encodeName(from), t = QFile::encodeName(to);
  if (replace) return std::rename(f.constData(), t.constData()) == 0;
  // A hard link fails when the name is taken, so no file is ever replaced.
  if (::link(f.constData(), t.constData()) != 0) return false;
  ::unlink(f.constData());
  return true;
}

// Moves source to target: renamed in one step on the same file system, else
// copied and then removed at its origin. False when target could not be made
// (among others because it exists and replace is false).
bool moveFile(const QString& source, const QString& target, bool replace) {
  const QByteArray s = QFile::encodeName(source), t = QFile::encodeName(target);
  if (replace) {
    if (std::rename(s.constData(), t.constData()) == 0) return true;
  } else {
    if (::link(s.constData(), t.constData()) == 0) {
      ::unlink(s.constData());
      return true;
    }
    if (errno == EEXIST) return false;
  }
  if (!replace && QFileInfo::exists(target)) return false;
  QString temp;
  if (!copyBeside(source, target, &temp)) return false;
  if (!placeAt(temp, target, replace)) {
    QFile::remove(temp);
    return false;
  }
  QFile::remove(source);
  return true;
}

}  // namespace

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

bool TfrmFtp::ftpNavicure(const QString& FileName, const QString& Login, const QString& Password, const QString& Host,
                          const QString& LocalFolder, int Mode) {
  TransferRoutines::Args args;
  args.FileName = FileName;
  args.Login = Login;
  args.Password = Password;
  args.Host = Host;
  args.LocalFolder = LocalFolder;
  args.Mode = Mode;
  return RunRoutine(QStringLiteral("ftpNavicure"), args);
}

bool TfrmFtp::RunRoutine(const QString& routineName, const TransferRoutines::Args& args) {
  const TransferRoutines::Routine* routine = TransferRoutines::find(routineName);
  return routine && TransferRoutines::run(*this, *routine, args);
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

void TfrmFtp::DecryptFileListGPG(const QString& TargetFolder, const QString& Passphrase, bool KeepExisting,
                                 QStringList& Files) {
  for (QString& entry : Files) {
    const QFileInfo info(entry);
    // The size from the file system: a report that only this user may not
    // write is still a report, not an empty file.
    if (info.isFile() && info.size() == 0) {
      QFile::remove(entry);
      continue;
    }
    if (!info.isFile()) continue;  // nothing there: the inbox ignores the entry
    DecryptFileGPG(TargetFolder, Passphrase, KeepExisting, entry);
  }
}

void TfrmFtp::DecryptFileGPG(const QString& TargetFolder, const QString& /*Passphrase*/, bool KeepExisting,
                             QString& FilePath) {
  const QFileInfo info(FilePath);
  if (!info.isFile()) return;
  if (looksEncrypted(Vorland::GetFileExt3(FilePath))) {
    Dialogs::showMessage(QStringLiteral("File(s) might be encrypted"));
    return;
  }
  if (TargetFolder.isEmpty()) return;
  const QString target = Vorland::NormalizeFolder(TargetFolder) + info.fileName();
  if (liesIn(FilePath, TargetFolder)) {
    FilePath = target;
    return;
  }
  if (moveFile(FilePath, target, !KeepExisting)) FilePath = target;
}
