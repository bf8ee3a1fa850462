#include "transfer/TransferRoutinesFirstGroup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

#include "platform/Folders.h"
#include "platform/RegistryStore.h"
#include "transfer/TfrmFtp.h"

namespace TransferRoutines {

namespace {

const QString kSshCaption = QStringLiteral("FTP Transmit.SSH  {host}:{port}");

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
  r.caption = kSshCaption;
  return r;
}

// A folder of the root listing that must be there.
FolderCheck inRoot(const QString& name, const QString& missingMessage, bool resetsPhase = false) {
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

bool isFolderNotHidden(const FtpDirItem& item) { return item.isFolder() && !item.name.startsWith(u'.'); }

// A send without a claim type the clearinghouse files claims under has no
// folder to go to.
void refuseClaimType(Run& run, Upload& upload) {
  run.message(QStringLiteral("The claim type \"%1\" is neither P (professional) nor I (institutional), so the file "
                             "was not sent.")
                  .arg(run.args().ClaimType));
  upload.enabled = false;
}

// ---------------------------------------------------------------------------
// CAREVU: claims by type below IN, reports in the subfolders of out/, on the
// clearinghouse's own servers at the root and elsewhere in the practice's
// home folder.

Routine careVu() {
  Routine r = sftpRoutine(QStringLiteral("ftpCareVu"), QStringLiteral("CAREVU"), Profile::A);
  r.portFrom = PortFrom::Arguments;
  // The window names the clearinghouse's usual port even when the receiver
  // asked for 22.
  r.caption = QStringLiteral("FTP Transmit.SSH  {host}:2022");
  r.hasDefaultHost = true;
  r.upload.enabled = true;
  r.upload.handOver = true;
  r.hooks.root = [](const Run& run) { return careVuRoot(run.host(), run.args().Login, careVuKnownServers()); };
  r.hooks.chooseUpload = [](Run& run, Upload& upload) {
    const QString type = run.args().ClaimType;
    if (type == u"P") {
      upload.check = FolderCheck{QStringLiteral("IN"), QStringLiteral("X12_837P_5010_A1"),
                                 QStringLiteral("The inbound professional claims directory could not be found."), true};
      upload.remoteFolder = QStringLiteral("IN/X12_837P_5010_A1");
    } else if (type == u"I") {
      upload.check = FolderCheck{QStringLiteral("IN"), QStringLiteral("X12_837I_5010_A2"),
                                 QStringLiteral("The inbound institutional directory could not be found."), true};
      // Written in lower case by the clearinghouse's instructions; the
      // listed name takes its place, so a server that tells case is reached.
      upload.remoteFolder = QStringLiteral("IN/x12_837i_5010_a2");
    } else {
      refuseClaimType(run, upload);
    }
  };
  r.download.when = DownloadWhen::ReceiveCalls;
  r.download.honoursNoDownload = true;
  Source reports = plainSource(QStringLiteral("out/"));
  reports.walkSubfolders = true;
  reports.walk = isFolderNotHidden;
  r.download.sources = {reports};
  r.download.after = AfterFetch::Delete;
  r.download.handOver = true;
  return r;
}

// ---------------------------------------------------------------------------
// WCEDI: professional and institutional claims in their own trees, each with
// IN and Out; claim attachments go with a sent claim file.

// Sends each file of the attachments folder after the claim file went: ZIP
// archives into /Attachments, other files into /Attachments/IN. A file the
// server took moves into the folder's "uploaded" subfolder; one it did not
// take is reported and stays, so it goes with the next send. The claim file's
// upload alone decides the routine's result.
void sendAttachments(Run& run, const QString& /*claimFolder*/) {
  const QString given = run.args().Extra;
  if (given.isEmpty() || !QFileInfo(given).isDir()) return;
  const QString folder = Folders::withSlash(given);
  const QString uploaded = folder + QStringLiteral("uploaded/");
  if (!QDir().mkpath(uploaded)) {
    run.message(QStringLiteral("The folder %1 could not be created, so no attachments were sent; they stay in %2.")
                    .arg(uploaded, folder));
    return;
  }
  const QStringList files = QDir(folder).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
  for (const QString& name : files) {
    if (!run.connected()) {
      run.message(QStringLiteral("The connection was closed, so the remaining attachments were not sent; they stay in "
                                 "%1.")
                      .arg(folder));
      return;
    }
    const bool archive = QFileInfo(name).suffix().compare(QLatin1String("ZIP"), Qt::CaseInsensitive) == 0;
    const QString remote = run.below(archive ? QStringLiteral("Attachments") : QStringLiteral("Attachments/IN"));
    if (!run.client().putFile(folder + name, remote)) {
      run.message(QStringLiteral("The attachment %1 was not sent (%2); it stays in %3.")
                      .arg(name, run.client().lastError(), folder));
      continue;
    }
    // One rename within the folder replaces an earlier copy of the same name
    // and never leaves the file in both places or in neither.
    if (std::rename(QFile::encodeName(folder + name).constData(), QFile::encodeName(uploaded + name).constData()) != 0)
      run.message(QStringLiteral("The attachment %1 was sent but could not be moved into %2; it stays in %3.")
                      .arg(name, uploaded, folder));
  }
}

Routine wcedi() {
  Routine r = sftpRoutine(QStringLiteral("ftpWCEDI"), QStringLiteral("WCEDI"), Profile::A);
  r.hasDefaultHost = true;
  r.upload.enabled = true;
  r.upload.handOver = true;
  r.hooks.chooseUpload = [](Run& run, Upload& upload) {
    const QString type = run.args().ClaimType;
    if (type == u"P")
      upload.remoteFolder = QStringLiteral("837P/IN");
    else if (type == u"I")
      upload.remoteFolder = QStringLiteral("837I/IN");
    else
      refuseClaimType(run, upload);
  };
  r.hooks.afterPut = sendAttachments;
  r.download.when = DownloadWhen::ReceiveCalls;
  r.download.honoursNoDownload = true;
  r.download.sources = {plainSource(QStringLiteral("837P/Out/")), plainSource(QStringLiteral("837I/Out/"))};
  r.download.after = AfterFetch::Delete;
  r.download.handOver = true;
  return r;
}

// ---------------------------------------------------------------------------
// REALMED: everything below the practice's home folder; test and production
// claims in different folders; reports in ERA/OUTPUT.

Routine realMed() {
  Routine r = sftpRoutine(QStringLiteral("ftpRealMed"), QStringLiteral("REALMED"), Profile::A);
  r.hasDefaultHost = true;
  r.hooks.root = [](const Run& run) { return QStringLiteral("/") + run.args().Login + u'/'; };
  r.upload.enabled = true;
  r.upload.handOver = true;
  r.hooks.chooseUpload = [](Run& run, Upload& upload) {
    const QString missing = QStringLiteral("The inbound claims directory could not be found.");
    if (run.args().Extra == u"Production") {
      upload.check = FolderCheck{QStringLiteral("CLAIMS/"), QStringLiteral("INPUT"), missing, true};
      upload.remoteFolder = QStringLiteral("CLAIMS/INPUT");
    } else {
      upload.check = FolderCheck{QStringLiteral("TEST/"), QStringLiteral("CLAIMS"), missing, true};
      upload.remoteFolder = QStringLiteral("TEST/CLAIMS/");
    }
  };
  r.download.when = DownloadWhen::ReceiveCalls;
  r.download.honoursNoDownload = false;
  Source era = plainSource(QStringLiteral("ERA"));
  era.walkSubfolders = true;
  era.walk = [](const FtpDirItem& item) { return item.name.compare(QLatin1String("OUTPUT"), Qt::CaseInsensitive) == 0; };
  r.download.sources = {era};
  r.download.after = AfterFetch::Delete;
  r.download.handOver = true;
  // Receive calls always download here, so the line opens every one of them.
  r.hooks.afterConnect = [](Run& run) {
    if (!run.sending()) run.status(QStringLiteral("Downloading files."));
  };
  r.hooks.listed = [](Run& run, const QString& folder, const QList<FtpDirItem>& items) {
    if (items.isEmpty() && folder == run.below(QStringLiteral("ERA"))) run.status(QStringLiteral("ERA Folder appears empty."));
  };
  r.hooks.beforeFetch = [](Run& run, const QString& remoteFile) {
    run.status(QStringLiteral("Downloading ") + remoteFile);
  };
  return r;
}

// ---------------------------------------------------------------------------
// The inbound/outbound servers: one folder in, one (or two) out, both checked
// in the root listing. JOPARI, ATA and MDONLINE empty their outbound folders
// in every call, a send included.

Routine jopari() {
  Routine r = sftpRoutine(QStringLiteral("ftpJopari"), QStringLiteral("JOPARI"), Profile::B);
  r.hasDefaultHost = true;
  r.upload.enabled = true;
  r.upload.check = inRoot(QStringLiteral("upload"), QStringLiteral("The upload directory could not be found on the server."));
  r.upload.remoteFolder = QStringLiteral("upload");
  r.upload.handOver = false;
  r.download.when = DownloadWhen::EveryCall;
  r.download.honoursNoDownload = false;
  r.download.sources = {checkedSource(QStringLiteral("download"), QStringLiteral("download"),
                                      QStringLiteral("Download directory could not be found."))};
  r.download.after = AfterFetch::Delete;
  r.download.handOver = false;
  return r;
}

Routine officeAlly() {
  Routine r = sftpRoutine(QStringLiteral("ftpOfficeAlly"), QStringLiteral("OFFICEALLY"), Profile::B);
  r.upload.enabled = true;
  r.upload.onlyWhenDownloadsAllowed = true;
  r.upload.check =
      inRoot(QStringLiteral("INBOUND"), QStringLiteral("The inbound directory could not be found on the server."));
  r.upload.remoteFolder = QStringLiteral("inbound");
  r.upload.handOver = false;
  r.download.when = DownloadWhen::ReceiveCalls;
  r.download.honoursNoDownload = false;
  r.download.sources = {checkedSource(QStringLiteral("outbound"), QStringLiteral("OUTBOUND"),
                                      QStringLiteral("Outbound directory could not be found."))};
  r.download.after = AfterFetch::Delete;
  r.download.handOver = true;
  return r;
}

Routine ata() {
  Routine r = sftpRoutine(QStringLiteral("ftpATA"), QStringLiteral("ATA"), Profile::B);
  r.upload.enabled = true;
  r.upload.check =
      inRoot(QStringLiteral("INBOUND"), QStringLiteral("The inbound directory could not be found on the server."));
  r.upload.remoteFolder = QStringLiteral("inbound");
  r.upload.handOver = false;
  r.hooks.beforeUpload = [](Run& run) {
    run.status(QStringLiteral("Sending file. ") + run.root() + QStringLiteral("inbound/") + run.args().FileName);
  };
  r.hooks.afterUpload = [](Run& run) { run.status(QStringLiteral("Sending file finished.")); };
  r.download.when = DownloadWhen::EveryCall;
  r.download.honoursNoDownload = false;
  r.download.sources = {checkedSource(QStringLiteral("outbound"), QStringLiteral("OUTBOUND"),
                                      QStringLiteral("Outbound directory could not be found."))};
  r.download.after = AfterFetch::Delete;
  r.download.handOver = false;
  return r;
}

Routine mdOnline() {
  Routine r = sftpRoutine(QStringLiteral("ftpMDOnline"), QStringLiteral("MDONLINE"), Profile::B);
  r.upload.enabled = true;
  r.upload.check = inRoot(QStringLiteral("INBOX"), QStringLiteral("The inbox directory could not be found on the server."));
  r.upload.remoteFolder = QStringLiteral("inbox");
  r.upload.handOver = false;
  r.download.when = DownloadWhen::EveryCall;
  r.download.honoursNoDownload = false;
  // Remittances have a folder of their own on some accounts only.
  r.download.sources = {
      checkedSource(QStringLiteral("outbox"), QStringLiteral("OUTBOX"), QStringLiteral("Outbox directory could not be found.")),
      checkedSource(QStringLiteral("outboxeras"), QStringLiteral("OUTBOXERAS"), QString())};
  r.download.after = AfterFetch::Delete;
  r.download.handOver = false;
  return r;
}

// ---------------------------------------------------------------------------
// FTP over SSL, send only: the window keeps the caption of the last routine.

Routine ingenix() {
  Routine r;
  r.name = QStringLiteral("ftpIngenix");
  r.partner = QStringLiteral("INGENIX");
  r.protocol = FtpClient::Protocol::FtpsExplicit;
  // The clearinghouse's instructions give no port: the connection keeps
  // whatever port it was last set to.
  r.portFrom = PortFrom::Component;
  r.profile = Profile::B;
  r.idleTimeout = 120;
  r.hasDefaultHost = true;
  r.upload.enabled = true;
  r.upload.remoteFolder = QStringLiteral("inbound");
  r.upload.handOver = false;
  r.download.when = DownloadWhen::Never;
  return r;
}

Routine claimsNet() {
  Routine r;
  r.name = QStringLiteral("ftpCLAIMSNET");
  r.partner = QStringLiteral("CLAIMSNET");
  r.protocol = FtpClient::Protocol::FtpsExplicit;
  r.portFrom = PortFrom::Routine;
  r.port = 21;
  r.profile = Profile::B;
  r.idleTimeout = 120;
  r.hasDefaultHost = true;
  // The folders lie below the login folder, not at the server's root.
  r.hooks.root = [](const Run&) { return QStringLiteral("./"); };
  // A call without a file still looks at the root: the receive dispatch runs
  // it only to connect.
  r.listRootAfterConnect = true;
  r.upload.enabled = true;
  r.upload.check =
      inRoot(QStringLiteral("import"), QStringLiteral("The inbound directory could not be found on the server."));
  r.upload.remoteFolder = QStringLiteral("import");
  r.upload.handOver = false;
  r.download.when = DownloadWhen::Never;
  return r;
}

}  // namespace

QList<Routine> firstGroupRoutines() {
  return {careVu(), wcedi(), realMed(), jopari(), officeAlly(), ata(), mdOnline(), ingenix(), claimsNet()};
}

QString careVuKnownServers() {
  const QString known =
      RegistryStore::readString(QStringLiteral("Software\\Sablecrest"), QStringLiteral("CAREVU Known Servers")).trimmed();
  const QString host = defaultHost(QStringLiteral("CAREVU"));
  return host.isEmpty() ? known : host + u';' + known;
}

QString careVuRoot(const QString& host, const QString& login, const QString& knownServers) {
  const bool known = !host.isEmpty() && (u';' + knownServers + u';').contains(u';' + host + u';', Qt::CaseSensitive);
  return known ? QStringLiteral("/") : QStringLiteral("/%1/%1_ftp/").arg(login);
}

}  // namespace TransferRoutines

// ---------------------------------------------------------------------------
// Entry points of the dispatch.

namespace {

TransferRoutines::Args makeArgs(const QString& FileName, const QString& Login, const QString& Password,
                                const QString& Host, int Mode, const QString& LocalFolder = QString()) {
  TransferRoutines::Args args;
  args.FileName = FileName;
  args.Login = Login;
  args.Password = Password;
  args.Host = Host;
  args.Mode = Mode;
  args.LocalFolder = LocalFolder;
  return args;
}

}  // namespace

bool TfrmFtp::ftpCareVu(const QString& FileName, const QString& Login, const QString& Password, const QString& Host,
                        const QString& ClaimType, const QString& LocalFolder, int Mode, int Port) {
  TransferRoutines::Args args = makeArgs(FileName, Login, Password, Host, Mode, LocalFolder);
  args.ClaimType = ClaimType;
  args.Port = Port;
  return RunRoutine(QStringLiteral("ftpCareVu"), args);
}

bool TfrmFtp::ftpWCEDI(const QString& FileName, const QString& Login, const QString& Password, const QString& Host,
                       const QString& ClaimType, const QString& LocalFolder, const QString& AttachmentsFolder, int Mode) {
  TransferRoutines::Args args = makeArgs(FileName, Login, Password, Host, Mode, LocalFolder);
  args.ClaimType = ClaimType;
  args.Extra = AttachmentsFolder;
  return RunRoutine(QStringLiteral("ftpWCEDI"), args);
}

bool TfrmFtp::ftpRealMed(const QString& FileName, const QString& Login, const QString& Password, const QString& Host,
                         const QString& LocalFolder, const QString& TransMode, int Mode) {
  TransferRoutines::Args args = makeArgs(FileName, Login, Password, Host, Mode, LocalFolder);
  args.Extra = TransMode;
  return RunRoutine(QStringLiteral("ftpRealMed"), args);
}

bool TfrmFtp::ftpJopari(const QString& FileName, const QString& Login, const QString& Password, const QString& Host,
                        const QString& LocalFolder, int Mode) {
  return RunRoutine(QStringLiteral("ftpJopari"), makeArgs(FileName, Login, Password, Host, Mode, LocalFolder));
}

bool TfrmFtp::ftpOfficeAlly(const QString& FileName, const QString& Login, const QString& Password, const QString& Host,
                            const QString& LocalFolder, int Mode) {
  return RunRoutine(QStringLiteral("ftpOfficeAlly"), makeArgs(FileName, Login, Password, Host, Mode, LocalFolder));
}

bool TfrmFtp::ftpATA(const QString& FileName, const QString& Login, const QString& Password, const QString& Host,
                     const QString& LocalFolder, int Mode) {
  return RunRoutine(QStringLiteral("ftpATA"), makeArgs(FileName, Login, Password, Host, Mode, LocalFolder));
}

bool TfrmFtp::ftpMDOnline(const QString& FileName, const QString& Login, const QString& Password, const QString& Host,
                          const QString& LocalFolder, int Mode) {
  return RunRoutine(QStringLiteral("ftpMDOnline"), makeArgs(FileName, Login, Password, Host, Mode, LocalFolder));
}

bool TfrmFtp::ftpIngenix(const QString& FileName, const QString& Login, const QString& Password, const QString& Host,
                         int Mode) {
  return RunRoutine(QStringLiteral("ftpIngenix"), makeArgs(FileName, Login, Password, Host, Mode));
}

bool TfrmFtp::ftpCLAIMSNET(const QString& FileName, const QString& Login, const QString& Password, const QString& Host,
                           int Mode) {
  return RunRoutine(QStringLiteral("ftpCLAIMSNET"), makeArgs(FileName, Login, Password, Host, Mode));
}
