#pragma once
#include <QString>
#include <QStringList>

// Shared routines of the shell that every subsystem calls: file versions,
// folders, file lists, the practice-management program's registry values, text
// cleaning, and the installation's configured values.
//
// On this platform folders end with '/', and nothing taken from outside or
// found on disk is re-cased: a folder keeps the case it was given, and a
// listing returns names as they are on disk.
namespace Vorland {

// Files and versions. A file carries version information when it holds the
// version block our build embeds in the program (every tobrin build has one);
// the running program's version is the one it was built with.
//
// Sets major, minor, release and build and versionText ("%d.%d.%d.%d") from
// the file's version block; versionText is emptied first, and without a block
// (or when the file cannot be read) it stays empty and the numbers keep the
// values the caller passed.
void GetFileVersionNumbers(const QString& fileName, int& major, int& minor, int& release, int& build,
                           QString& versionText);
// A missing file shows "Unable to find " + fileName and leaves both results
// unchanged; a file without version information empties both; a file that
// cannot be read shows "Error, attempting to get file version.".
void ReadVersionStrings(const QString& fileName, QString& fileVersion, QString& productVersion);
QString ReadFileVersion(const QString& fileName);  // "" when there is none
// The version of that file, or of the running program when fileName is empty.
QString GetFileVersionString(const QString& fileName = QString());
// 0 when the name ends in "/." or the file cannot be opened for reading and writing.
qint64 GetFileSizeBytes(const QString& fileName);
// Everything up to and including the last '/'; empty when there is none.
QString ExtractPathOf(const QString& fullFileName);
QString GetProgramFolder();  // the running program's folder, with '/'
// The upper-cased last three characters when the fourth from the end is '.',
// else empty ('a.b.rsp' -> 'RSP', 'REPORT.TEXT' -> '').
QString GetFileExt3(const QString& fileName);
// Clears list, then adds the name of every file (not folder) that matches
// mask, a folder followed by a pattern with '*' and '?' ("<folder>*.*": every
// file, with or without a dot; letters match in any case), in the order the
// file system returns them, names as they are on disk, hidden files
// included. Window messages run after each entry.
void ListFiles(const QString& mask, QStringList& list);

// Folders and registry.
// Adds a trailing '/' when missing; an empty text stays empty; never re-cased.
QString NormalizeFolder(const QString& folder);
QString GetMyDocumentsFolder();  // the documents folder, with '/'
QString GetAppDataFolder();      // the application-data folder, with '/'; empty when there is none
// Values of Software\Medisoft in the registry store, unchanged; empty when missing.
QString GetMedisoftRootDataPath();     // "Root Data Path"
QString GetMedisoftCurrentPractice();  // "Current Practice"
// The value named name under Software\Medisoft\EMC Receiver (the receiver of a
// practice, by its data path); empty when missing.
QString ReadReceiverSetting(const QString& name);
// Writes it (the key is created when needed); returns name.
QString WriteReceiverSetting(const QString& name, const QString& value);
// Deletes Software\Sablecrest\<name> with everything below it.
void DeleteProductRegistryKey(const QString& name);
void SaveModemSetting(const QString& value);  // value "Modem" of Software\Sablecrest

// Text cleaning. Letters and digits are the ASCII ones; each routine returns a
// new text.
QString DigitsOnly(const QString& text);
// Without '*', ':', '~', CR and LF, then without trailing blanks and control characters.
QString StripX12Delimiters(const QString& text);
QString AlphaNumOnly(const QString& text, bool keepBlanks);
QString AlphaNumDashOnly(const QString& text, bool keepBlanks, bool keepDashUnderscore);
// Longer than width: its first width characters (empty for width <= 0).
// Shorter: fill added (width - length) times, in front when padLeft; so a
// longer fill gives a longer result and an empty fill changes nothing.
QString PadOrCut(const QString& text, const QString& fill, int width, bool padLeft);

// Installation settings: values of Software\Sablecrest in the registry store,
// each with its default. The submitter lists hold each ID between ';'.
inline constexpr const char* kProductKey = "Software\\Sablecrest";
QString UpdateHost();                    // "Update Host", default ""
QString UpdateFallbackHost();            // "Update Fallback Host", default ""
inline constexpr const char* UpdatePath = "/updates5/";
inline constexpr const char* UpdateListFile = "updates5.txt";
// 8080, or 80 with the setup's port-80 option; SABLECREST_UPDATE_PORT (tests
// only, which serve on a free loopback port) takes the place of both.
int UpdatePort(bool usePort80);
// "Update Signing Key": the file of the update publisher's OpenPGP public key
// that every downloaded program's detached signature is checked against;
// default "" (nothing downloaded is started).
QString UpdateSigningKey();
// "Chart Prefix Submitters": submitter IDs, each followed by a blank, that are
// offered the ERA option "Use Chart Prefix"; default "".
QString ChartPrefixSubmitters();
QString CareVuPracticeIDSubmitters();    // "CareVu Practice ID Submitters", default ""
QString AvailityPracticeIDSubmitters();  // "Availity Practice ID Submitters", default ""
QString ApplicationSenderCodeSetting();  // "Application Sender Code", default ""
QString ClaimMdDomain();                 // "CLAIMMD Domain", default "CLAIM.MD"; compared upper-cased
QString OnlineHelpURL();                 // "Online Help Page", default ""
// "Text Editor", default "": the program the report inbox opens copied text
// in (a program name found on the path, or a full path).
QString TextEditor();

}  // namespace Vorland
