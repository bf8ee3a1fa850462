#pragma once
#include <QDate>
#include <QDialog>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

#include "platform/Dialogs.h"
#include "remittance/AutopostCheck.h"

class AutopostWindow;
class CarrierLookupDelegate;
class Database;
class EobsFilter;
class EobsModel;
class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QTableView;
class QToolBar;

// "835 Viewer": the checks received for the EDI receiver, one row per 835
// transaction set of the 835 index (the table EOBS in EDIReportsDirectory +
// "835/", filled by AddFile from every 835 the report inbox takes in), and
// the commands that turn a check into postings: Apply (read the check into
// its working folder on first use, then review and post it in the auto-post
// window), Record, the EOB prints, Archive Check and the maintenance
// commands of the menus.
//
// Each command is a method that runs without the window being shown (every
// question through Dialogs); the menus and buttons only call them. A command
// works on the grid's focused check, after saving the pending edit of its
// row (Printed, Archived and the carrier are edited in place, and written
// when the row is left, as a record being edited is).
//
// The auto-post window lies a layer above (autopost/), so the viewer never
// includes it: app/ hands it over as the AutopostWindow interface
// (remittance/AutopostWindow.h) in `autopost`, once every window exists.
// What the viewer asks of it, in this order:
//   Apply:  OpenWorkingFolder(EOBWorkingFolder, posting date)
//           -> ShowDetails(review = not Applied, carrier code); true is the
//              window's mrYes, a completed posting run
//           -> CloseWorkingFolder()
//   Record: OpenWorkingFolder -> ShowAdjustments(silent) -> Record835()
//           -> CloseWorkingFolder()
//   Print:  OpenWorkingFolder -> the reports over check() -> CloseWorkingFolder()
// The posting date is the check's PaymentDate when the ERA option
// "Use Adjudication date as the default date." is on, else today. Failures
// come back as exceptions (DbError) and are shown here. Without an auto-post
// window (none handed over) Apply says so after preparing the check, and the
// prints open the check's components themselves.
class Tfrm835View : public QDialog {
  Q_OBJECT
 public:
  explicit Tfrm835View(QWidget* parent = nullptr);
  ~Tfrm835View() override;

  static constexpr const char* kCaption = "835 Viewer";
  // The grid layout, where the main window's "Remove Grid Settings" finds it.
  static constexpr const char* kGridKey = "Software\\Sablecrest\\frm835View\\GridSettings";
  static constexpr const char* kGridValue = "Settings";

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
  // Enables or disables the menu bar's items and the tool bar's buttons
  // (the downloads and the filter commands turn them off while they run).
  void DisableButts(bool enabled);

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

  // Controls.
  QMenuBar* MainMenu1;
  QToolBar* ToolBar1;
  QAction* tbApply;          // "Apply 835/EOB"
  QAction* tbRecord;         // "Record 835/EOB"
  QAction* tbPrint;          // "Print 835/EOB"
  QAction* tbDelete;         // "Delete Report": Archive Check
  QAction* tbSetup;          // "Setup 835/EOB options"
  QAction* tbSearch835File;  // "Searches for 835 file containing given text."
  QAction* ToolButton1;      // "Close"
  QLabel* lblFilter;         // the grid's filter caption, shown while a filter is on
  QTableView* cxGrid1DBTableView1;
  EobsModel* tblReports;
  EobsFilter* tblReportsFilter;
  CarrierLookupDelegate* carrierLookup;
  // Menu bar: View.
  QMenu* View1;
  QAction* Refresh1;
  // Tools.
  QMenu* Tools1;
  QMenu* Mark1;
  QAction* MarkAllPrinted1;
  QAction* FixArchivedStatus1;
  QAction* MarkThisListArchived1;
  QAction* UnmarkThisListArchived1;
  QAction* UpdateERASupportData1;
  QAction* DeleteWorkingTables1;
  QMenu* Fixes1;
  QAction* ChangeTransactionNoteType1;
  // Print.
  QMenu* Print1;
  QAction* PrintEOBLegend1;
  QAction* PrintDeniedClaims1;
  QAction* PrintClaimReversals1;
  QAction* PrintSecondaryPaymentsOnly1;
  // The grid's menu.
  QMenu* PopupMenu1;
  QAction* CopyFile2;                                 // "Copy File to..."
  QAction* Open835FileinWordpad1;                     // "Open 835 File"
  QAction* Export835file1;
  QAction* DeleteReport1;                             // the same as tbDelete
  QAction* FilterChecksFromSameFileAsSelectedEOB1;    // "Show Only Checks From Same File As Selected EOB"
  QAction* HideArchivedEOBs1;
  QAction* OpenWorkingDirectory1;
  QAction* CopyFileandDeleteAssociatedChecks1;

  // The ERA export folder as ViewReports was given it (with a trailing '/',
  // not re-cased; empty when none is set); "Export 835 file" copies into it.
  QString EraExportDir;

  // Opens the viewer modally on the index of reportsFolder (EDIReportsDirectory
  // + "835/"): eraExportFolder becomes EraExportDir (and the inbox's, through
  // eraExportDirChanged), the filter of "Hide archived EOBs." is set, the
  // tables are opened and upgraded, the last row focused. An empty
  // SubmitterID shows "Submitter ID was not properly identified." instead.
  // Returns when the window is closed.
  void ViewReports(const QString& reportsFolder, const QString& eraExportFolder);
  // ViewReports up to the showing; false when refused (no submitter).
  bool OpenViewer(const QString& reportsFolder, const QString& eraExportFolder);
  // Shows the window modally; under a dialog script the showing and closing
  // steps run and "SHOW 835 Viewer" is logged.
  int ShowModal();
  // What showing and closing do: the grid layout restored; on closing, a
  // pending edit saved or discarded as the user answers, the layout stored
  // (errors ignored), the index closed.
  void FormShow();
  void FormClose();

  // The grid. Rows are "displayed" in the grid's order under its filter.
  // (Re)reads EOBS and the carriers into the grid, pending edits dropped.
  void OpenTable();
  int DisplayedRowCount() const;
  QVariantMap DisplayedRow(int displayed) const;
  int FocusedIndex() const;  // -1 when none
  std::optional<QVariantMap> FocusedRow() const;
  void FocusDisplayed(int displayed);
  bool FocusCheck(qint64 id);
  void FocusLastRow();
  // Writes the pending edits of the grid's rows into EOBS; false (the error
  // shown, the edits kept) when the database refused them.
  bool SavePendingEdits();
  // The index folder's database, opened when closed.
  Database& IndexDb();
  // A check's 835 file: the index folder + its FileName, which is used only
  // as a plain name inside that folder; empty for any other name.
  QString CheckFile(const QVariantMap& check) const;

  // The check's carrier: when its MedisoftInsuranceCode is empty, the one of
  // the PAYERIDS row with its PayerID, PayerSecondID, BPR10 and TRN03 (empty
  // values matching empty), written into EOBS. Returns the carrier, empty
  // when none is known.
  QString ResolveCarrier(qint64 checkID);
  // The default posting rules row of a carrier in InsuranceCodes (every
  // switch off, "Do Not Apply") unless it has one.
  void SaveInsuranceDef(const QString& code);
  // The grid's carrier cell was set to code for the check of a row: its
  // working tables take the code, the payer's PAYERIDS row names it (added
  // when missing) and the carrier gets its default rules.
  void MedisoftInsuranceCodeChosen(qint64 checkID, const QString& code);
  // The check's working folder, created and read from its 835 on first use;
  // an existing one is upgraded when upgrade is set (Apply). Raises the
  // reader's, the folder's or the database's error.
  QString PrepareWorkingFolder(const QVariantMap& check, bool upgrade);
  // The column upgrades of an older working folder: ADJCODES ApplyReversal
  // and ChallengeClaim, ERA2100 CasePrintStatement, CaseSecondaryInsurance
  // and Medisoft_CaseNumber.
  static void UpgradeWorkingTables(const QString& folder);
  // The posting date the auto-post window starts with.
  QDate PostingDate(const QVariantMap& check) const;

  // The EOB of the focused check (Tfrm835Rpt::Show835), limited to the
  // claims of the filter: the carrier resolved first ("Select a Medisoft
  // Insurance Code before proceeding." without one), the working folder
  // prepared, and "There are no claims of this type to be printed." when a
  // filter matches none. Printed is set only when the user printed it.
  void Print835(const ClaimFilter& filter = {});

  // Commands of the tool bar.
  void tbApplyClick();
  void tbRecordClick();
  void tbPrintClick();
  void tbDeleteClick();  // Archive Check
  void tbSetupClick();
  void tbSearch835FileClick();
  // The find over the displayed checks' 835 files from the focused one; true
  // when a check whose file holds the text (letter case ignored) is focused.
  bool FindFileContaining(const QString& text, Dialogs::FindDirection direction);

  // Commands of the menus.
  void Refresh1Click();
  void MarkAllPrinted1Click();
  void FixArchivedStatus1Click();
  void MarkThisListArchived1Click();
  void UnmarkThisListArchived1Click();
  void DeleteWorkingTables1Click();
  void ChangeTransactionNoteType1Click();
  void PrintEOBLegend1Click();
  void PrintDeniedClaims1Click();
  void PrintClaimReversals1Click();
  void PrintSecondaryPaymentsOnly1Click();
  void CopyFile2Click();
  void Open835FileinWordpad1Click();
  void Export835file1Click();
  void FilterChecksFromSameFileAsSelectedEOB1Click();
  void HideArchivedEOBs1Click();
  void OpenWorkingDirectory1Click();
  void CopyFileandDeleteAssociatedChecks1Click();

  // The program's folder (with '/'), where PayCrossRef.exe is placed and
  // below which "temp/" receives downloads; tests point it elsewhere.
  QString ProgramFolder() const;
  void setProgramFolder(const QString& folder) { programFolder_ = folder; }
  QString DownloadFolder() const { return ProgramFolder() + QStringLiteral("temp/"); }
  static constexpr const char* kFixPaxProgram = "PayCrossRef.exe";
  static constexpr const char* kFixPaxPath = "/downloads/medisoft/PayCrossRef.exe";

 signals:
  // ViewReports was given this ERA export folder (with its trailing '/'):
  // app/ hands it to the report inbox, whose intake copies every 835 there.
  void eraExportDirChanged(const QString& folder);

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void done(int result) override;

 private:
  void createMenus();
  void createToolBar();
  void createPopup();
  void setArchived(bool archived);
  // Archived, Printed and the other flags written at once (a command's
  // change, not an edit of the grid).
  void storeFlag(qint64 checkID, const QString& column, bool on);
  // The copy of "Copy File to..." and "Copy File and Delete Associated
  // Checks": the chosen target, empty when cancelled or failed.
  QString copyCheckFileTo(const QVariantMap& check);
  // The print commands' shared steps: the focused check's carrier and
  // working folder, the check opened, work done on it, the check closed.
  // False when the check had no carrier or a step failed (shown).
  bool withPrintedCheck(const std::function<void(AutopostCheck& check, qint64 checkID)>& work);
  void setFilter(int column, const QVariant& value, const QString& caption);
  void carrierEdited(int row, const QString& code);
  void loadCarriers();
  bool shown_ = false;
  QByteArray defaultGridLayout_;
  QString indexFolder_;
  Dialogs::FindDirection findDirection_ = Dialogs::FindDirection::Down;
  QString findText_;
  bool download(class HttpClient& http, const QString& path, const QString& target, const QString& caption,
                const std::function<QString(const QString&)>& check);
  bool failDownload(const QString& message);
  QString programFolder_;
  void addFile(const QString& FileName, const QString& Folder, char ElementSeparator, char SegmentTerminator,
               const QByteArray* normalised);
};
