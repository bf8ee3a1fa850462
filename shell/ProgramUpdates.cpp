// The program setup's update run: the update list, the updater programs and
// their start. Downloaded programs are placed only when their detached
// signature verifies against the publisher key the installation names, and
// checked again before every start, so neither a server nor a network in
// between can get a program of its own run here.
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <cstdio>

#include "platform/Dialogs.h"
#include "platform/FileFiling.h"
#include "platform/HttpClient.h"
#include "platform/Launcher.h"
#include "platform/SignatureCheck.h"
#include "shell/TfrmProgress.h"
#include "shell/TfrmSetup.h"
#include "shell/UpdateChecker.h"
#include "shell/Vorland.h"
#include "shell/WindowRegistry.h"

namespace {

// The updaters as the update server names them.
const QString kUpdater4 = QStringLiteral("UPDATEME4.EXE");
const QString kUpdater5 = QStringLiteral("UPDATEME.EXE");

QString signatureOf(const QString& file) { return file + QStringLiteral(".sig"); }

bool signingKeySet() { return !Vorland::UpdateSigningKey().trimmed().isEmpty(); }

// The signature check a download passes before it is placed, and a program
// before every start; empty when the file is fit.
QString signatureFault(const QString& file, const QString& signature) {
  const SignatureCheck::Result r = SignatureCheck::verifyDetached(file, signature, Vorland::UpdateSigningKey().trimmed());
  return r.valid ? QString() : (r.error.isEmpty() ? QStringLiteral("has no valid signature") : r.error);
}

void showProgress(const QString& text) {
  TfrmProgress* p = win().frmProgress;
  if (!p) return;
  p->gTotal->setValue(0);
  p->Label1->setText(text);
  p->show();
  p->raise();
}

void closeProgress() {
  if (TfrmProgress* p = win().frmProgress) p->close();
}

}  // namespace

UpdateChecker& TfrmSetup::updateChecker() {
  if (UpdateChecker* shared = win().updateChecker) return *shared;
  if (!ownChecker_) ownChecker_ = std::make_unique<UpdateChecker>();
  return *ownChecker_;
}

bool TfrmSetup::SetupHTTP() { return HttpClient::available(); }

void TfrmSetup::ShowUpdateRefused(const QString& fileName) {
  if (!signingKeySet()) {
    Dialogs::showMessage(QStringLiteral("%1 was not started: no update signing key is set (the registry value "
                                        "\"Update Signing Key\" of Software\\Sablecrest is empty).")
                             .arg(fileName));
    return;
  }
  Dialogs::showMessage(QStringLiteral("%1 has no valid signature and was not started.").arg(fileName));
}

bool TfrmSetup::DownloadUpdate(const QString& fileName, bool useProxy) {
  UpdateChecker& checker = updateChecker();
  checker.Port = UpdatePort();
  checker.UseProxy = useProxy;
  const QString folder = checker.programFolder();
  const QString target = folder + fileName;
  // The server path keeps the doubled '/' it has always been asked with.
  const QString path = QString::fromLatin1(Vorland::UpdatePath) + QLatin1Char('/') + fileName;
  // The signature waits under a hidden name until its program is placed, so a
  // signature of an earlier download is never taken for this one's.
  const QString pendingSignature = folder + QLatin1Char('.') + fileName + QStringLiteral(".sig.download");

  showProgress(QStringLiteral("Downloading ") + fileName);
  Dialogs::log(QStringLiteral("Downloading ") + fileName);  // the label's text, for headless runs
  QString error;
  QFile::remove(pendingSignature);
  // A signature that cannot be fetched leaves none: the program is then refused below.
  checker.Fetch(signatureOf(path), pendingSignature, {}, nullptr);
  bool refused = false;
  const bool placed = checker.Fetch(
      path, target, [&](const QString& temp) { return signatureFault(temp, pendingSignature); }, &error, &refused);
  if (!placed) {
    QFile::remove(pendingSignature);
    closeProgress();
    if (refused) {
      refusedUpdates_.insert(fileName.toUpper());
      return false;
    }
    throw UpdateError(error);
  }
  const QString signature = signatureOf(target);
  std::rename(QFile::encodeName(pendingSignature).constData(), QFile::encodeName(signature).constData());
  closeProgress();
  return true;
}

bool TfrmSetup::RunUpdater(const QString& fileName) {
  UpdateChecker& checker = updateChecker();
  if (refusedUpdates_.contains(fileName.toUpper())) {
    ShowUpdateRefused(fileName);
    return false;
  }
  const QString program = FileFiling::FindFileNoCase(checker.programFolder() + fileName);
  if (program.isEmpty()) {
    Dialogs::showMessage(QStringLiteral("Could not find the file specified. ") + checker.programFolder() + fileName);
    return false;
  }
  const QString name = QFileInfo(program).fileName();
  if (!signingKeySet()) {
    ShowUpdateRefused(name);
    return false;
  }
  // Checked again at every start: the file may have changed since it was placed.
  QString signature = FileFiling::FindFileNoCase(signatureOf(program));
  if (signature.isEmpty()) signature = signatureOf(program);
  if (!signatureFault(program, signature).isEmpty()) {
    QFile::remove(program);
    QFile::remove(signature);
    ShowUpdateRefused(name);
    return false;
  }
  if (SignatureCheck::isWindowsProgram(program)) {
    Dialogs::showMessage(QStringLiteral("%1 is a Windows program and cannot be started on this computer.").arg(name));
    return false;
  }
  QFile(program).setPermissions(QFile(program).permissions() | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
  // The updater fetches the new program from this address; it is given as one
  // argument of a list, so it needs no quotes.
  // The fallback address serves the new program; an installation that names
  // only the main one has it there.
  QString host = Vorland::UpdateFallbackHost().trimmed();
  if (host.isEmpty()) host = Vorland::UpdateHost().trimmed();
  const QString address = QStringLiteral("http://") + host + QString::fromLatin1(Vorland::UpdatePath) +
                          QFileInfo(checker.programFile()).fileName();
  if (!Launcher::run(program, {address})) {
    Dialogs::showMessage(QStringLiteral("%1 could not be started.").arg(name));
    return false;
  }
  return true;
}

bool TfrmSetup::CheckUpdates(bool silent) {
  UpdateChecker& checker = updateChecker();
  checker.Port = UpdatePort();
  checker.UseProxy = cbUseProxy->isChecked();
  refusedUpdates_.clear();
  if (!UpdateChecker::ServerSet()) {
    // An installation without an update server has nothing to check; only a
    // check the user asked for says so.
    if (!silent)
      Dialogs::showMessage(QStringLiteral("No update server is set: the registry values \"Update Host\" and "
                                          "\"Update Fallback Host\" of Software\\Sablecrest are empty."));
    return false;
  }
  // The HTTP and FTP components of the desktop are part of this program
  // here: there is nothing of theirs to fetch or register, and "Update HTTP"
  // stays off.
  const bool forced = cbForceUpdate->isChecked();
  if (!forced && !checker.UpdateAvailable(QString())) {
    if (!silent) Dialogs::showMessage(QStringLiteral("There are no updates available at this time."));
    return false;
  }

  const QString folder = checker.programFolder();
  const bool useProxy = cbUseProxy->isChecked();
  if (FileFiling::FindFileNoCase(folder + kUpdater4).isEmpty()) DownloadUpdate(kUpdater4, useProxy);
  if (FileFiling::FindFileNoCase(folder + kUpdater5).isEmpty()) DownloadUpdate(kUpdater5, useProxy);
  if (!SetupHTTP()) Dialogs::showMessage(QStringLiteral("HTTP component is not setup."));
  // An updater refused a moment ago is not on disk to be compared.
  if (!refusedUpdates_.contains(kUpdater4) && checker.UpdateAvailable(folder + kUpdater4))
    DownloadUpdate(kUpdater4, useProxy);
  if (cbUseVersion5->isChecked() && !refusedUpdates_.contains(kUpdater5) && checker.UpdateAvailable(folder + kUpdater5))
    DownloadUpdate(kUpdater5, useProxy);

  if (!forced &&
      !Dialogs::askYesNo(QStringLiteral(
          "An update is available for this program. Would you like to exit this progam and download the update?")))
    return false;
  return RunUpdater(cbUseVersion5->isChecked() ? kUpdater5 : kUpdater4);
}
