#pragma once
#include <QList>
#include <QString>

#include "transfer/TransferRoutines.h"

// The rows of the routine table, one file per clearinghouse family in this
// folder, and the small builders they share. The table's order is in
// transfer/RoutineTable.cpp; each row's entry point for the dispatch (a method
// ftp... of TfrmFtp) sits in the row's own file.
namespace TransferRoutines {

// Shared builders.
inline constexpr const char* kSshCaption = "FTP Transmit.SSH  {host}:{port}";
// The common SFTP start of most rows: port 22 (a "<partner> Port" setting
// overrides it), the SSH caption, and the profile.
Routine sftpRoutine(const QString& name, const QString& partner, Profile profile);
// The common start of the FTP and FTP-over-SSL rows: the protocol and port
// (a "<partner> Port" setting overrides it), profile B, and no caption, so
// the window keeps the caption of the last routine unless the row sets one.
Routine ftpRoutine(const QString& name, const QString& partner, FtpClient::Protocol protocol, int port);
// A folder of the root listing that must be there.
FolderCheck inRoot(const QString& name, const QString& missingMessage, bool resetsPhase = false);
// A folder whose every entry is fetched, found in the root listing first.
Source checkedSource(const QString& folder, const QString& listedName, const QString& missingMessage);
// A folder whose every entry is fetched.
Source plainSource(const QString& folder);
// A folder whose subfolders are each emptied: those not hidden, unless the
// row sets another walk.
Source subfolderSource(const QString& folder);
bool isFolderNotHidden(const FtpDirItem& item);
// A send without a claim type the clearinghouse files claims under has no
// folder to go to: says so and sends nothing.
void refuseClaimType(Run& run, Upload& upload);
// The "ftp.SSH  host:port" caption of the later clearinghouses.
inline constexpr const char* kShortSshCaption = "ftp.SSH  {host}:{port}";
// The routines that report each step as a new first line of the status log:
// "Get root file list." (and the root listing) once connected, "Got list."
// after each download folder's listing, "Getting file " + name before each
// get and "Sending file " + the claim file before the put.
void reportStepsAtTop(Routine& r);
// The name as listed, of a remote path.
QString listedName(const QString& remoteFile);
// The arguments of an entry point, as the dispatch passes them.
Args makeArgs(const QString& FileName, const QString& Login, const QString& Password, const QString& Host, int Mode,
              const QString& LocalFolder = QString());

// The rows (Navicure.cpp, CareVu.cpp, Wcedi.cpp, RealMed.cpp,
// InboundOutbound.cpp, FtpsSendOnly.cpp, P2pLink.cpp, StepsAtTop.cpp,
// KeptReports.cpp, FtpsEveryCall.cpp, Capario.cpp, Availity.cpp,
// GatewayEdi.cpp, Tmhp.cpp).
Routine navicure();
Routine careVu();
Routine wcedi();
Routine realMed();
Routine jopari();
Routine officeAlly();
Routine ata();
Routine mdOnline();
Routine ingenix();
Routine claimsNet();
Routine p2pLink();
Routine iPlexus();
Routine paySpan();
Routine practiceInsight();
Routine zirMed();
Routine ens();
Routine payerHost();
Routine capario();
Routine availity();
Routine gatewayEdi();
Routine tmhp();

// P2PLINK's root: the receiver's file path with a closing '/', "/" when it is empty.
QString p2pRoot(const QString& receiverFilePath);
// AVAILITY's report-type test value of a listed name: the last four
// characters of the upper-cased name (all of it when shorter), "EPS" when it
// begins with "EPS".
QString availityTestValue(const QString& name);
// TMHP's name in its drop box: the last three characters become "dat".
QString tmhpDropName(const QString& name);

// CAREVU's known servers: the setting "CAREVU Known Servers" (host names and
// addresses separated by ';') together with the default host ("CAREVU Host").
QString careVuKnownServers();
// CAREVU keeps claim folders at the server's root on its own servers, and
// below "/<login>/<login>_ftp/" on any other host. The host is compared
// letter for letter.
QString careVuRoot(const QString& host, const QString& login, const QString& knownServers);

}  // namespace TransferRoutines
