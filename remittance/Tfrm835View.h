#pragma once
#include <QDialog>
#include <functional>
#include <memory>

class AutopostWindow;
class Database;

// "835 Viewer": the list of received checks. This part holds the 835 index
// itself: the table EOBS in EDIReportsDirectory + "835/", filled by AddFile
// from every 835 the report inbox takes in.
class Tfrm835View : public QDialog {
  Q_OBJECT
 public:
  explicit Tfrm835View(QWidget* parent = nullptr);
  ~Tfrm835View() override;

  // The auto-post window, which app/ hands over once every window exists.
  AutopostWindow* autopost = nullptr;

  // The index folder's database while AddFile works on it; closed between calls.
  std::unique_ptr<Database> conn835;
  QString conn835Folder;

  // What the window's creation does once the receiver settings are known:
  // creates the index folder and table when missing, then the ERA mapping
  // tables and the code tables.
  void FormCreate();

  // Indexes an 835 file (one segment a line): one EOBS row for each ST..SE,
  // then moves the file into Folder under its own name. FileName is the
  // file's full path; its name is stored as given and the file is found
  // without regard to letter case. ComponentSeparator is not used here;
  // SegmentTerminator is 0 when the lines carry none. Sets indexed already are
  // skipped and, after the new ones are indexed and the file moved, reported
  // by an EobIndexError naming them, together with any payment amount that
  // could not be read (that check is indexed without one). A file whose
  // content cannot be indexed (EobIndex::ReadTransactionSets) raises
  // EobFileError before anything is written. Any other failure indexes
  // nothing, leaves the file where it was and raises EobIndexError or DbError.
  void AddFile(const QString& FileName, const QString& Folder, char ElementSeparator, char ComponentSeparator,
               char SegmentTerminator);
  // AddFile for a file the caller has normalised in memory: the lines are
  // read from normalised, and the file is filed with those bytes in place of
  // its own. The file must not lie in Folder already.
  void AddFile(const QString& FileName, const QString& Folder, char ElementSeparator, char ComponentSeparator,
               char SegmentTerminator, const QByteArray& normalised);

  // The ERA mapping tables (PAYERIDS, InsuranceCodes, APADJS, APREMS) in
  // PracticeProductDirectory's database: each missing table is created, the
  // others keep their rows, and the columns added later are added.
  void CreateMappingTables();
  // The later columns of APADJS and APREMS alone (every AddFile, and when the
  // viewer opens).
  void UpgradeMappingTables();

  // Code tables (see CodeTables.h). The download folder is the program
  // folder's "temp/"; the shared copies are tables of SharedProductDirectory's
  // database.
  //
  // Imports each table whose file lies in the download folder; with
  // onlyWhenMissing (the window's creation) only those the shared database
  // lacks. One transaction: a file that is no code table imports none of
  // them. A failure is shown and gives false.
  bool CopyERASupport(bool onlyWhenMissing);
  // Fetches the five code tables from the update server (UpdateHost,
  // UpdatePort, UpdatePath + "/data/" + name) into the download folder, each
  // placed only when it arrived whole with a 2xx answer and is a code table,
  // then imports all five. The progress window shows "Downloading <name>";
  // the viewer's commands are off meanwhile. A failure stops there, is shown
  // naming the file and its fault, and leaves the shared tables as they were;
  // result false. Connected by app/ to the program setup's "Update ERA".
  Q_INVOKABLE bool UpdateERASupport();
  // Fetches PayCrossRef.exe and its detached signature (".sig") from
  // "/downloads/medisoft/" into the download folder and checks the signature
  // against the key file of the setting "Update Signing Key". A missing or
  // bad signature deletes both and is shown; a good one is placed in the
  // program folder (with its signature) unless a PayCrossRef.exe is there.
  // True when the program folder then holds one.
  bool DownloadFixPax();
  // The HTTP transfer's progress on the progress window's current gauge.
  void httpConnProgress(qint64 position, qint64 total);
  // The viewer's menus and tool buttons off and on again during downloads.
  void DisableButts();
  void EnableButts();

  // The check's working folder (see WorkingTables::EOBWorkingFolder): the
  // index folder + the EOBS ID, + "-" + the ERA setup's chart prefix when
  // "Use Chart Prefix" is on. Every command that works on a check uses it.
  // A prefix unfit for a folder name raises WorkingFolderError naming it.
  QString EOBWorkingFolder(qint64 CheckID) const;
  // The index folder (EDIReportsDirectory + "835/"), as configured.
  QString IndexFolder() const;

  // Reads one check (the 835 transaction set FileName / InterchangeControl /
  // GroupControl / TransactionSetControl of EOBS row CheckID) into a new
  // working folder. The tables are built in a hidden folder beside it and
  // renamed to EOBWorkingFolder only once they are committed, with the new
  // mapping rows in the same transaction; a failed read leaves no working
  // folder and no new mapping row, so the next Apply reads the check again.
  // The progress window shows "Reading 835 File." meanwhile. True when read;
  // a failure raises Era835ReadError (the file, the segment and the fault),
  // WorkingFolderError or DbError. A working folder that exists already is
  // an Era835ReadError: a check is read once. GroupControl empty: the set of
  // any group (rows indexed before groups counted).
  bool ReadIn835(const QString& FileName, const QString& TransactionSetControl, const QString& InterchangeControl,
                 const QString& InsuranceCode, qint64 CheckID, const QString& GroupControl = QString());

  // The program's folder (with '/'), where PayCrossRef.exe is placed and
  // below which "temp/" receives downloads; tests point it elsewhere.
  QString ProgramFolder() const;
  void setProgramFolder(const QString& folder) { programFolder_ = folder; }
  QString DownloadFolder() const { return ProgramFolder() + QStringLiteral("temp/"); }
  static constexpr const char* kFixPaxProgram = "PayCrossRef.exe";
  static constexpr const char* kFixPaxPath = "/downloads/medisoft/PayCrossRef.exe";

 private:
  bool download(class HttpClient& http, const QString& path, const QString& target, const QString& caption,
                const std::function<QString(const QString&)>& check);
  bool failDownload(const QString& message);
  QString programFolder_;
  void addFile(const QString& FileName, const QString& Folder, char ElementSeparator, char SegmentTerminator,
               const QByteArray* normalised);
};
