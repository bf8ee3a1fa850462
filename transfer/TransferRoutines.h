#pragma once
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "platform/FtpClient.h"

class TfrmFtp;

// The clearinghouse transfer routines: one engine that runs the common
// sequence of every routine (show the transfer window, connect, upload the
// claim file or download the waiting files, hand files to the report inbox,
// disconnect), driven by one description per routine. What the clearinghouses
// share is data in the description (protocol, port, folders, which step runs
// when, what happens to a fetched file); where one truly departs from the
// others, the description names a hook.
//
//   const Routine* r = TransferRoutines::find("ftpNavicure");
//   bool sent = TransferRoutines::run(*win().frmFtp, *r, args);
//
// Results are explicit: a send succeeds when the claim file's upload
// succeeded, and only then is the sent file handed to the inbox. A download
// counts when the fetch succeeded; only then is the server's copy removed.
namespace TransferRoutines {

// The arguments the routines share; each routine reads those it needs.
struct Args {
  QString FileName;     // full path of the claim file to send; empty in a receive call
  QString Login;        // SubmitterID (the PaySpan user for PaySpan)
  QString Password;     // SubmitterPassword
  QString Host;         // FTP Address, or the partner's default host; empty: the routine's default
  QString ClaimType;    // "P" or "I" for routines whose folder depends on it; upper-cased at the start
  QString LocalFolder;  // WorkingDirectory; downloads land here under their remote names
  QString Extra;        // a routine's further input: attachments folder, receiver file path, transmission mode text
  int Mode = 0;         // 1: active-mode FTP ("Use Active Mode FTP."), 0: passive
  int Port = 0;         // for routines that take their port from the dispatch
};

// Connection profiles: A never gives up on an idle server (the user can still
// press "Disconnect"); B gives up after Routine::idleTimeout seconds.
enum class Profile { A, B };
enum class PortFrom {
  Routine,    // Routine::port, unless the setting "<partner> Port" overrides it
  Arguments,  // Args::Port
  Component,  // whatever port the connection was last set to
};
enum class DownloadWhen { Never, ReceiveCalls, EveryCall };
enum class AfterFetch { Delete, Keep, Move };

// A folder that must be listed in a remote folder before it is used. The name
// is compared without regard to case; the name as the server lists it is then
// used in the paths that follow, because servers differ in letter case.
struct FolderCheck {
  QString listedIn;        // the folder listed, below the routine's root ("" : the root)
  QString name;            // the folder looked for; empty: no check
  QString missingMessage;  // shown when it is missing; empty: skipped silently
  bool missingResetsPhase = false;  // FTransferPhase back to 0 when it is missing
  bool active() const { return !name.isEmpty(); }
};

struct Upload {
  bool enabled = false;
  FolderCheck check;
  // The remote folder below the root, as written ("IN", "inbound",
  // "TEST/CLAIMS/"). With a check, the path component at the checked folder's
  // place is replaced by the name the listing gave.
  QString remoteFolder;
  bool handOver = false;  // the sent file goes to the inbox once the put succeeded
  bool onlyWhenDownloadsAllowed = false;  // runs only while "Do not download Reports." is off
};

// One remote folder that the download step empties.
struct Source {
  QString folder;     // below the root, as written ("out/", "download", "837P/Out/")
  FolderCheck check;  // usually in the root listing
  // Instead of fetching folder's entries, walk its entries that pass walk
  // (default: folders whose names do not begin with ".") and fetch theirs.
  bool walkSubfolders = false;
  std::function<bool(const FtpDirItem&)> walk;
  // Skip entries the listing marks as folders. A folder is no report, and
  // fetching one breaks an SFTP session, which would end the remaining
  // downloads of the call.
  bool filesOnly = true;
  std::function<bool(const FtpDirItem&)> fetch;  // further test per entry; empty: every entry
  QString announce;  // a line put at the top of the status log before the folder is listed
};

struct Download {
  DownloadWhen when = DownloadWhen::Never;
  bool honoursNoDownload = false;  // skipped while "Do not download Reports." is checked
  QList<Source> sources;
  AfterFetch after = AfterFetch::Delete;
  QString moveTo;       // AfterFetch::Move: folder below the root the fetched file is moved into
  bool counts = true;   // FDownloadCount += 1 per file (FDownloaded is set either way)
  bool handOver = true; // each fetched file goes to the inbox
};

class Run;

// Where a routine departs from the common sequence. Every hook is optional.
struct Hooks {
  std::function<QString(const Run&)> root;       // default "/"
  std::function<QString(const Run&)> caption;    // default from Routine::caption
  std::function<void(Run&, Upload&)> chooseUpload;  // folders by claim type, transmission mode, login...
  std::function<void(Run&)> afterConnect;        // runs while connected, before the upload step
  std::function<void(Run&)> beforeUpload;        // before the upload folder is checked
  std::function<void(Run&, const QString& remoteFolder)> beforePut;  // the folder is there; the put comes next
  // After a put that succeeded; may set FSendSucceeded false when a further
  // step the send needs fails.
  std::function<void(Run&, const QString& remoteFolder)> afterPut;
  std::function<void(Run&)> afterUpload;         // after the upload step, whatever its outcome
  std::function<void(Run&, const QString& folder)> beforeList;  // a download folder is listed next
  std::function<void(Run&, const QString& folder, const QList<FtpDirItem>& items)> listed;  // a download folder's listing
  // Whether a listed entry (a plain name, not a folder where the source takes
  // files only, passed by Source::fetch) is fetched; may say why not.
  std::function<bool(Run&, const FtpDirItem&)> admit;
  std::function<void(Run&, const QString& remoteFile)> beforeFetch;
  std::function<void(Run&, const QString& remoteFile)> afterFetch;  // after each get, whether or not the file came
  std::function<void(Run&)> atEnd;  // after the disconnect of a call that was connected
};

// One routine: the row of the routine table.
struct Routine {
  QString name;      // "ftpNavicure"
  QString partner;   // "NAVICURE"; also names the routine's settings ("NAVICURE Host", "NAVICURE Port")
  FtpClient::Protocol protocol = FtpClient::Protocol::Sftp;
  PortFrom portFrom = PortFrom::Routine;
  int port = 22;
  Profile profile = Profile::B;
  int idleTimeout = 120;      // profile B: seconds without progress before a transfer is given up
  bool alwaysPassive = false; // ignores Mode
  // Plain FTP: TLS whenever the server offers it (FtpClient::setTlsWhenOffered).
  bool tlsWhenOffered = false;
  // Window caption; "{host}" and "{port}" are filled in. Empty: the window keeps its caption.
  QString caption;
  bool hasDefaultHost = false;  // an empty Host takes defaultHost(partner)
  bool listRootAfterConnect = false;  // the root is listed even when no folder check needs it
  Upload upload;
  Download download;
  Hooks hooks;
};

// The routine table.
const QList<Routine>& routines();
// The routine of that name ("ftpNavicure"), compared without regard to case; nullptr when there is none.
const Routine* find(const QString& name);

// Runs one call of the routine on the transfer window: one connection, a send
// when args.FileName is set, a receive otherwise. Returns FSendSucceeded.
bool run(TfrmFtp& window, const Routine& routine, Args args);

// Settings (values of Software\Sablecrest in the registry store), so that an
// installation, and the tests, can point a routine at another server.
// "<partner> Host" (production) and "<partner> Test Host"; empty when not set.
QString defaultHost(const QString& partner, bool production = true);
// "<partner> Port", else builtIn.
int portSetting(const QString& partner, int builtIn);
// "FTPS CA File": the authorities FTPS certificates are checked against; empty: the system's.
QString caFileSetting();

// The state of one call, handed to the hooks.
class Run {
 public:
  Run(TfrmFtp& window, const Routine& routine, Args args);

  TfrmFtp& window() { return window_; }
  FtpClient& client();
  const Routine& routine() const { return routine_; }
  const Args& args() const { return args_; }
  QString root() const { return root_; }
  QString host() const { return args_.Host; }
  int port() const { return port_; }
  bool sending() const { return !args_.FileName.isEmpty(); }
  bool connected() const;
  // "Do not download Reports." of the connection setup.
  bool noDownload() const;

  // A line at the end of the status log, or at its top; after a line at the
  // top the window repaints, as those routines report each step while the
  // blocking calls run.
  void status(const QString& line);
  void statusTop(const QString& line);
  // A modal message.
  void message(const QString& text);
  // Hands a file to the report inbox; an intake error is shown and the file
  // stays. A path outside the working folder (LocalFolder) is refused with a
  // status line.
  void handOver(const QString& path);
  bool liesInWorkingFolder(const QString& path) const;
  // Whether a listed entry's name may be used in a path: a plain name
  // (FtpClient::isSafeRemoteName). Any other is skipped before it is fetched,
  // counted, deleted, moved or handed over, with the status line
  // "Skipping unsafe file name <name>".
  bool admitListedName(const FtpDirItem& item);
  // name with control characters written as \r, \n, \t, \0 or \xNN, for the log.
  static QString printable(const QString& name);

  // A remote folder's listing, read once per call and folder; nullptr when
  // it could not be read (the reason shown).
  const QList<FtpDirItem>* listing(const QString& folder);
  const QList<FtpDirItem>* rootListing() { return listing(root_); }
  // The folder's listed name when folder check.name is in check.listedIn (case
  // ignored); empty when it is not there (its message shown).
  QString findFolder(const FolderCheck& check);
  // root + a path below it, with one '/' between the parts.
  QString below(const QString& relative) const;
  static QString join(const QString& folder, const QString& name);

  // The sequence's steps.
  bool execute();

 private:
  void configure();
  bool connect();
  void uploadStep();
  void downloadStep();
  void downloadSource(const Source& source);
  void fetchFolder(const Source& source, const QString& folder);
  void fetchEntry(const QString& folder, const FtpDirItem& item);
  QString resolved(const QString& relative, const FolderCheck& check, const QString& listedName) const;

  TfrmFtp& window_;
  const Routine& routine_;
  Args args_;
  QString root_ = QStringLiteral("/");
  int port_ = 0;
  QHash<QString, QList<FtpDirItem>> listings_;
};

}  // namespace TransferRoutines
