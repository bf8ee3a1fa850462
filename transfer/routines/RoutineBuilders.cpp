#include "transfer/routines/RoutineFamilies.h"

namespace TransferRoutines {

// The common SFTP start of most rows: port 22 (a "<partner> Port" setting
// overrides it), the SSH caption, and the profile.
Routine sftpRoutine(const QString& name, const QString& partner, Profile profile) {
  Routine r;
  r.name = name;
  r.partner = partner;
  r.protocol = FtpClient::Protocol::Sftp;
  r.portFrom = PortFrom::Routine;
  r.port = 22;
  r.profile = profile;
  r.idleTimeout = profile == Profile::A ? 0 : 120;
  r.caption = QString::fromLatin1(kSshCaption);
  return r;
}

Routine ftpRoutine(const QString& name, const QString& partner, FtpClient::Protocol protocol, int port) {
  Routine r;
  r.name = name;
  r.partner = partner;
  r.protocol = protocol;
  r.portFrom = PortFrom::Routine;
  r.port = port;
  r.profile = Profile::B;
  r.idleTimeout = 120;
  return r;
}

// A folder of the root listing that must be there.
FolderCheck inRoot(const QString& name, const QString& missingMessage, bool resetsPhase) {
  FolderCheck check;
  check.listedIn = QString();
  check.name = name;
  check.missingMessage = missingMessage;
  check.missingResetsPhase = resetsPhase;
  return check;
}

// A folder whose every entry is fetched, found in the root listing first.
Source checkedSource(const QString& folder, const QString& listedName, const QString& missingMessage) {
  Source s;
  s.folder = folder;
  s.check = inRoot(listedName, missingMessage);
  return s;
}

Source plainSource(const QString& folder) {
  Source s;
  s.folder = folder;
  return s;
}

Source subfolderSource(const QString& folder) {
  Source s = plainSource(folder);
  s.walkSubfolders = true;
  s.walk = isFolderNotHidden;
  return s;
}

bool isFolderNotHidden(const FtpDirItem& item) { return item.isFolder() && !item.name.startsWith(u'.'); }

// A send without a claim type the clearinghouse files claims under has no
// folder to go to.
void refuseClaimType(Run& run, Upload& upload) {
  run.message(QStringLiteral("The claim type \"%1\" is neither P (professional) nor I (institutional), so the file "
                             "was not sent.")
                  .arg(run.args().ClaimType));
  upload.enabled = false;
}

QString listedName(const QString& remoteFile) { return FtpClient::remoteFileName(remoteFile); }

void reportStepsAtTop(Routine& r) {
  r.hooks.afterConnect = [](Run& run) {
    run.statusTop(QStringLiteral("Get root file list."));
    run.rootListing();
  };
  r.hooks.listed = [](Run& run, const QString&, const QList<FtpDirItem>&) { run.statusTop(QStringLiteral("Got list.")); };
  r.hooks.beforeFetch = [](Run& run, const QString& remoteFile) {
    run.statusTop(QStringLiteral("Getting file ") + listedName(remoteFile));
  };
  r.hooks.beforePut = [](Run& run, const QString&) { run.statusTop(QStringLiteral("Sending file ") + run.args().FileName); };
}

Args makeArgs(const QString& FileName, const QString& Login, const QString& Password, const QString& Host, int Mode,
              const QString& LocalFolder) {
  Args args;
  args.FileName = FileName;
  args.Login = Login;
  args.Password = Password;
  args.Host = Host;
  args.Mode = Mode;
  args.LocalFolder = LocalFolder;
  return args;
}

}  // namespace TransferRoutines
