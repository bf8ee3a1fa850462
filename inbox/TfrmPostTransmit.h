#pragma once
#include <QDialog>
#include <QFont>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "inbox/ReportConverters.h"
#include "inbox/ReportIndex.h"
#include "inbox/converters/CareVuResponseTable.h"
#include "inbox/ReportsModel.h"
#include "platform/Dialogs.h"
#include "platform/FileFiling.h"

class QAction;
class QCheckBox;
class QTimer;
class RejectionWriteBack;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QSplitter;
class QTableView;
class QTextEdit;
class QToolBar;

// "Post Transmit": the report inbox. It holds the report index (ediFiles in
// the reports folder and in its Archive folder), the intake that every sent
// and received file goes through, and the window that shows the index as a
// grid above a viewer of the focused row's report.
//
// Intake, for the transfer routines and the claim sending:
//   win().frmPostTransmit->AddFile(path, false);
// takes one file in: an 835 goes to the 835 index and its folder, a 270 or
// 271 into WorkingDirectory + "Other/", a ZIP, PGP, GPG or ASC file stays, and
// every other file is recorded in ediFiles and moved into EDIReportsDirectory
// under its upper-cased name. A missing path does nothing. Errors that the
// user must see (an empty or unreadable file, a bad file name, an 835 the
// index refused) are raised as exceptions derived from std::exception (their
// what() is the message); the file then stays where it was. A file that is
// not what its kind says (an 835 cut off or without BPR/TRN, a ".999" of
// random bytes, an ISA that cannot be read) is instead filed in the inbox as
// "<name>.ERR" with no row of its kind, and the message says so.
//
// The window: ViewReports opens it modally on one index. Each command is a
// method that runs without the window being shown (every question through
// Dialogs); the menus and buttons only call them. A row's file is its FileName
// in the folder of the index in view, found without regard to letter case.
class TfrmPostTransmit : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmPostTransmit(QWidget* parent = nullptr);
  ~TfrmPostTransmit() override;

  static constexpr const char* kCaption = "Post Transmit";
  static constexpr const char* kSettingsSection = "frmPostTransmit";
  static constexpr const char* kGridKey = "Software\\Sablecrest\\frmPostTransmit\\GridSettings";
  static constexpr const char* kGridValue = "Settings";
  static constexpr int kSettingsGroup = 100;

  // The ERA export folder with a trailing '/', empty when none is set.
  QString EraExportDir;

  // The index in view (the reports folder, or its Archive folder while the
  // inbox shows the archive), and the archive index.
  ReportIndex connPostTransmit;
  ReportIndex connPostTransmitArchive;
  // The shared product folder, where the code tables lie.
  QString connRepRoot;

  // Controls, top to bottom.
  QMenuBar* MainMenu1;
  QToolBar* ToolBar1;
  QAction* tbPrint;         // "Print Selected Report"
  QAction* tbPrintall;      // "Print All Unprinted Reports"
  QAction* ToolButton1;     // "Process this report"
  QAction* ToolButton2;     // "Process all unprocessed reports"
  QAction* tbAddReports;    // "Add report(s)"
  QAction* tbDeleteReport;  // "Delete report"
  QAction* tbFindFile;      // "Find file containing text"
  QAction* tbSearchReport;  // "Search report for text"
  QAction* tbCopyFileTo;    // "Copy File To"
  QAction* tbClose;         // "Close"
  QWidget* pnlSearch;            // never shown
  QCheckBox* chkDisplayReport;   // "Display Reports": the display switch
  QTableView* cxGrid1DBTableView1;
  ReportsModel* tblReports;
  ReportsFilter* tblReportsFilter;
  QWidget* pnlFilterBox;         // shown while "Show Filtering" is ticked
  QLabel* lblFilter;             // the filter's caption
  QLineEdit* edtFilter;          // the user's own filter text
  QSplitter* Splitter1;
  QTextEdit* reFile;             // the viewer: read-only plain text, no wrap

  // Menu bar: View.
  QMenu* View1;
  QAction* AllFiles1;            // "All Files"
  QAction* AllReports1;          // "Reponse Reports"
  QAction* ShowFiltering1;       // "Show Filtering" (ticks itself)
  QMenu* Settings1;
  QAction* Font1;                // "Font"
  QAction* OpenFilewithDefaultProgram1;  // Ctrl+O
  QAction* OpenFileWith1;                // "Open File With ....", Ctrl+P
  QAction* OpenFirst10UnprintedPDFFiles1;
  QAction* Refresh1;
  QAction* ResetGrid1;
  // Menu bar: Tools.
  QMenu* Tools1;
  QAction* CopytoClipboardandOpenWordpad1;
  QAction* CopyFiletoClipboardandOpenWordpad1;
  QAction* MarkAllProcessed1;
  QAction* MarkAllPrinted1;
  QAction* MarklistasnotProcessed1;
  QAction* AddSegmentPositions1;
  QAction* NormalizeANSIFile1;
  QAction* List837Claims1;
  QAction* PackandIndex1;
  QAction* Purge837files1;
  QAction* Purge997files1;
  QAction* RecoverFilesRemovedfromIndex1;
  QAction* ArchiveReports1;      // "Archive Reports older than 180 days"; disabled in the archive view
  QMenu* ConvertLegacy835s1;
  QAction* Last30Days1;
  QAction* Last60Days1;
  QAction* Last90Days1;
  QAction* Last180Days1;
  QAction* All835s1;
  QAction* DeleteXML9971;
  QAction* ConvertDateToTimeStamp1;
  QAction* ConvertTimeStamptoDate1;
  QAction* FixBrokenlinks1;
  QAction* FixFileExtensions1;
  QAction* StripCRLF1;
  QAction* ProcessSelected9991;
  QAction* N9972;                // "Process Selected 997"
  QAction* cbAutoPrint;          // "Process Report after Printing" (ticks itself; kept in the settings)
  QAction* SummaryReportbyPayer1;
  QAction* EDIVersion1;          // "EDI Version: " + the program's file version
  // The grid's menu.
  QMenu* GridPopup;
  QAction* ShowAllFiles1;
  QAction* ShowAllReports1;
  QAction* ShowOnly837ClaimFiles1;
  QAction* ShowOnlyIBREBRDPRReports1;
  QAction* ShowOnlyProcessableFiles1;
  QAction* ShowFiltering2;       // "Show Filtering" / "Hide Filtering"
  QAction* OpeninSeparateWindow1;
  QAction* ChangeProcessedStatus1;
  QAction* AddFiletoClaimTracker1;  // always disabled
  // The viewer's menu.
  QMenu* ViewerPopup;
  QAction* ChangeFont1;
  QAction* CopytoClipboardandopenWordpad2;
  QAction* CopyFiletoClipboardandOpenWordpad2;
  QAction* CopySelectedTextandOpenWordpad1;
  QAction* Searchotherfilesforselectedtext1;
  QAction* Decrypt1;

  // The font dialog's font (FontDialog1): the viewer's after creation and
  // after each choice.
  QFont FontDialog1;
  // The pause before each report of "Process all unprocessed reports"
  // (Clock::userWaitMs(10000)); stopped at rest and by its own tick.
  QTimer* Timer1;
  void Timer1Timer();

  // Creation, after the start-up wait for the receiver settings: points the
  // connections at their folders, creates missing index tables, loads the
  // settings group and names the version item. Does nothing when the
  // receiver has no partner word.
  void PrepareAfterSettings();
  // Creates the missing index tables: the live one, and the archive table once
  // the live one exists.
  void SetupDB();
  // Adds "Tracked" and "TrackFailed" to the index in view when it lacks them.
  void UpgradeIndex();
  // Maintenance of the index in use: its indexes rebuilt (missing ones made
  // again), its database packed, then the 835 index's indexes dropped and
  // made again (skipped while another user holds the 835 index). Works on the
  // index's database alone, so another desktop that holds it gives the lock
  // error. Shows the progress window meanwhile; an error is shown with its
  // message and false returned, with the index as it was.
  bool FileMaintenance();

  // Takes one file in (see above). The third value is accepted for the
  // callers that pass one and is not used.
  void AddFile(const QString& fileName, bool printed, bool unused = false);
  // AddFile for each file of the list, in order, under the progress window;
  // with decrypt the list first goes through IsEncryptedLst. An error of one
  // file is shown and the next file taken. Ends with "Refresh".
  void AddFiles(QStringList files, bool printed, bool decrypt);
  // Every file of folder (subfolders left out) through AddFiles, printed
  // false and decrypt true, with the index of indexFolder.
  void ImportNew(const QString& folder, const QString& indexFolder);
  // Brings the files into the working folder and drops empty ones (the
  // transfer window's list preparation); each entry becomes its file's path.
  void IsEncryptedLst(QStringList& files);

  // Opens the inbox modally on the index of reportsFolder (EDIReportsDirectory,
  // or its Archive folder) after importing what waits in the working folder
  // into the live index; eraExportFolder becomes EraExportDir. An empty
  // SubmitterID refuses ("Submitter ID was not properly identified.").
  // Returns when the window is closed.
  void ViewReports(const QString& reportsFolder, const QString& eraExportFolder);
  // ViewReports up to the showing: the index opened, the "Reponse Reports"
  // view, the last row focused and displayed. False when refused.
  bool OpenReports(const QString& reportsFolder, const QString& eraExportFolder);
  // Shows the window modally; under a dialog script the showing and closing
  // steps run and "SHOW Post Transmit" is logged.
  int ShowModal();
  // What showing and closing the window do: restore the grid layout; store
  // it (errors ignored) and close the index.
  void FormShow();
  void FormClose();
  bool isTableOpen() const { return tableOpen_; }

  // "Refresh": clears the viewer; when the table is open, rereads it and
  // returns to the focused row, displayed again.
  void RefreshGrid();
  // The focused row's report into the viewer, through the converter slots.
  void doloadf();
  // Enables or disables the menu bar's items (View, Tools, the version item)
  // and the window's push buttons.
  void DisableButts(bool enabled);
  // The settings group tag in file (section "frmPostTransmit"): the viewer's
  // font and "Process Report after Printing", with the defaults of the tag
  // scheme (check boxes false for the base group and true otherwise, lists
  // and radio groups the tag minus the base group, the viewer's own font).
  void LoadINI(const QString& fileName, int tag, int defaultGroup);
  bool SaveINI(const QString& fileName, int tag);
  static QString FormatStrAmt(const QString& amount) { return ::FormatStrAmt(amount); }

  // The grid.
  std::optional<ReportRow> FocusedRow() const;
  int FocusedIndex() const;  // the focused row in the displayed order, -1 when none
  int DisplayedRowCount() const;
  ReportRow DisplayedRow(int displayed) const;
  void FocusDisplayed(int displayed);
  bool FocusFileName(const QString& fileName);
  void FocusLastRow();            // last in the displayed order
  void FocusLastByFileName();     // the table's last row in file-name order
  // The folder of the index in view, with '/'.
  QString ReportFolder() const;
  // The existing file of a row, found without regard to case; empty when the
  // row's file is missing or its name is not a plain file name.
  QString ReportFile(const ReportRow& row) const;
  // The focused row's file as found, or the path it would have; empty without a row.
  QString FocusedPath() const;
  // The viewer's lines as they were put there (a file as loaded, a report as
  // converted), and the display of a converted report.
  const QStringList& ViewerLines() const { return viewerLines_; }
  void ShowReport(const ConvertedReport& report);
  ReportColour ViewerColour() const { return viewerColour_; }
  // What the converters get for the focused row: its name, kind, file (as
  // found, or the path it would have) and the partner; none without a row.
  std::optional<ReportSource> FocusedSource() const;
  // Runs the named slot's converter on the viewer's lines for the focused row,
  // as the display does: the report replaces the lines; a failure shows
  // "An Error Occured in viewing the file " + path and leaves the viewer with
  // what it held (or the report as far as written). False on a failure, an
  // unknown slot or no row.
  bool RunConverter(const QString& slotName);
  // The claim status and clearinghouse report converters on the viewer, as
  // the display runs them; false on a failure (shown) or without a row.
  bool ConvertEBR() { return RunConverter(QStringLiteral("ConvertEBR")); }
  bool ConvertIBR() { return RunConverter(QStringLiteral("ConvertIBR")); }
  bool ConvertDPR() { return RunConverter(QStringLiteral("ConvertDPR")); }
  bool Convert277CA() { return RunConverter(QStringLiteral("Convert277CA")); }
  bool Convert27S() { return RunConverter(QStringLiteral("Convert27S")); }
  bool ConvertRSPpi() { return RunConverter(QStringLiteral("ConvertRSPpi")); }
  bool ConvertCAREVUCSV() { return RunConverter(QStringLiteral("ConvertCAREVUCSV")); }
  // The claim responses of the last CAREVU CSV report shown.
  static CareVuResponseTable& dxMemData1() { return careVuResponses(); }

  // Views. Focus: Unchanged keeps the focused row (the last row when it is
  // filtered out); LastRow moves to the last row in the displayed order.
  enum class ViewFocus { Unchanged, LastRow };
  void SetView(const ReportView& view, ViewFocus focus);
  void AllFiles1Click() { SetView(ReportView::allFiles(), ViewFocus::Unchanged); }
  void ShowAllFiles1Click() { SetView(ReportView::allFiles(), ViewFocus::LastRow); }
  void AllReports1Click() { SetView(ReportView::responseReports(), ViewFocus::Unchanged); }
  void ShowOnly837ClaimFiles1Click() { SetView(ReportView::claimFiles(), ViewFocus::LastRow); }
  void ShowOnlyIBREBRDPRReports1Click() { SetView(ReportView::ibrEbrDpr(), ViewFocus::LastRow); }
  void ShowOnlyProcessableFiles1Click() { SetView(ReportView::processable(), ViewFocus::LastRow); }
  // The user's own filter text (the filter box); moves to the last row in
  // file-name order.
  void FilterEdited(const QString& text);
  bool isFilterBoxShown() const;

  // Commands of the tool bar.
  void tbPrintClick();
  void tbPrintallClick();
  void ToolButton1Click();
  void ToolButton2Click();
  void tbAddReportsClick();
  void tbDeleteReportClick();
  void tbFindFileClick();    // the find dialog for files
  void tbSearchReportClick();  // the find dialog for the viewer
  void tbCopyFileToClick();
  void tbCloseClick();       // the only save of the settings group
  // The two finds, as each request of their dialogs runs them.
  // Over the displayed rows from the focused one: true when the text was found
  // (selected in the viewer).
  bool FindFileContaining(const QString& text, Dialogs::FindDirection direction);
  // In the viewer from the end of its selection, downwards.
  bool FindInViewer(const QString& text);

  // Printing (inbox/ReportPrinting.cpp): through the Information window's
  // PrintReport, each report a print job titled by its FileName, whose first
  // line is "File: " and the FileName. tbPrintClick prints the focused report
  // as the viewer shows it; PrintAllUnprinteda prints every unprinted report
  // after one print dialog, converted where its kind is printed converted.
  void PrintAllUnprinteda();
  // The viewer's EPS print file filled with blank lines so that every page
  // that a "1" in the first column starts begins on a new printed page; into
  // the Information window's text.
  void AdjEPSReport();

  // Maintenance (inbox/InboxMaintenance.cpp). Rows are worked on in the index
  // in view and their files in its folder; "older than 180 days" compares
  // the day of Date with the platform clock's today.
  void PackandIndex1Click();
  void ArchiveReports1Click();
  void Purge837files1Click();
  void Purge997files1Click();
  void RecoverFilesRemovedfromIndex1Click();
  void FixBrokenlinks1Click();
  void FixFileExtensions1Click();
  void StripCRLF1Click();
  void DeleteXML9971Click();
  void ConvertDateToTimeStamp1Click();
  void ConvertTimeStamptoDate1Click();
  void MarkAllProcessed1Click();
  void MarkAllPrinted1Click();
  void MarklistasnotProcessed1Click();
  void NormalizeANSIFile1Click();
  void AddSegmentPositions1Click();

  // The legacy 835 entries (inbox/LegacyRemittances.cpp): the 835 rows and
  // their XML renderings that older versions kept in the report index move
  // to the 835 index. days 0 converts all, else the rows of the last days.
  void ConvertLegacy835s(int days);

  // The summary by payer (inbox/PayerSummary.cpp). The command asks for the
  // output file, starts it empty and shows the find dialog (FindDialog3),
  // whose each request runs SummarizePayer: every displayed row from the
  // focused one that mentions the payer adds its part through
  // CopyPayerContent. False when a report did not fit the layout (the
  // message names it; what was written before stays).
  void SummaryReportbyPayer1Click();
  bool SummarizePayer(const QString& payer, const QString& outputFile);
  // Appends the payer's part of the viewer's report to outputFile, whole or
  // not at all; throws PayerSummaryError when the report does not fit.
  void CopyPayerContent(const QString& outputFile, const QString& payer);

  // Commands of the menus.
  void Font1Click();
  void OpenFilewithDefaultProgram1Click();
  void OpenFileWith1Click();
  void OpenFirst10UnprintedPDFFiles1Click();
  void ResetGrid1Click();
  void CopytoClipboardandOpenWordpad1Click();
  void CopyFiletoClipboardandOpenWordpad1Click();
  void CopySelectedTextandOpenWordpad1Click();
  void Searchotherfilesforselectedtext1Click();
  void Decrypt1Click();
  void OpeninSeparateWindow1Click();
  void ChangeProcessedStatus1Click();
  void ProcessSelected9991Click();
  void N9972Click();
  void List837Claims1Click();

  // Processing (inbox/ReportProcessing.cpp). A report's file is its FileName
  // in the live reports folder. A report is marked processed once its
  // rejections are written, also when its sent claim file was missing or the
  // file itself is at fault; one whose rejections could not all be written
  // (a claim another user holds, a database failure, a worker not built yet)
  // stays unprocessed, so that it is offered again.
  //
  // The CareVu response report: loads it into the viewer and, when its first
  // line names CareVu and its row is a report (Type 10) of EXT RSP, gathers
  // its rejections into Rejectionstmp; then marks it processed. True when
  // the table was filled, so that the caller goes on with CheckRejects.
  bool ProcessRejects(const QString& fileName);
  // The write-back over the practice database gateway, made on first use.
  RejectionWriteBack& writeBack();

  // Where the filing of a report can be interrupted (tests).
  enum class IntakeStep { CopyStaged, RowReplaced };
  using IntakeFaultHook = void (*)(IntakeStep step, const QString& fileName);
  static IntakeFaultHook intakeFaultHook;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void done(int result) override;

 private:
  QString eraExportFromSetup() const;
  ReportIndex& intakeIndex();
  // Whether an 835's normalised bytes can go straight into its copies.
  bool canDefer835(const QString& source, const QString& name) const;
  // A received file that cannot be read as what it says it is: filed in the
  // inbox as "<name>.ERR" (EXT "ERR"), never indexed as its kind; raises the
  // fault with where the file is kept. Where filing fails it stays in place.
  [[noreturn]] void fileUnreadable(const QString& source, const QString& name, bool printed, const QString& fault,
                                   const QByteArray* normalised);
  // normalised: the 835's normalised bytes, filed in place of the source's
  // own; null when the source has been rewritten already.
  void hand835ToIndex(const QString& source, const QString& name, char e, char c, char t,
                      const QByteArray* normalised);
  void setAsideEligibility(const QString& source, const QString& name, bool createFolder);
  // normalised: the interchange's normalised bytes, filed in place of the
  // source's own; null for a file filed as it is.
  void fileReport(const QString& source, const ReportRow& row, const QByteArray* normalised);
  // Removes name's twins of other letter case from folder after a filing.
  void removeTwins(const QString& folder, const QString& name, const QString& source);
  bool inRun_ = false;  // AddFiles is filing a list
  std::unique_ptr<FileFiling::FolderNames> runNames_;  // the reports folder as listed once for the run

  // Layout and wiring (the constructor's parts).
  void createMenus();
  void createToolBar();
  void createPopups();

  void openTable();
  // The display switch set without a display; on, it displays the focused row.
  void setDisplaySwitch(bool on);
  void onFocusedRowChanged();
  void setViewerLines(const QStringList& lines);
  // Shows what convert makes of the viewer's lines; on a failure the message
  // naming path. Returns whether it succeeded.
  bool applyConversion(const std::function<ConvertedReport(const QStringList&)>& convert, const QString& path);
  void setViewerColour(ReportColour colour);
  void showFilterBox(bool shown);
  void printedEdited(const QString& fileName, bool printed);
  // Connects the maintenance, legacy conversion and summary commands.
  void connectHousekeepingCommands();
  // Housekeeping steps: rows into the archive, a batch at a time; the old
  // rows of a kind purged; one legacy 835 row handed to the 835 index; one
  // legacy XML row's marks carried over (true when a check took them).
  void archiveRows(const QList<ReportRow>& rows);
  void purgeOldRows(int type, const QString& ext);
  void convertLegacy835(const ReportRow& row);
  bool carryLegacyMarks(const ReportRow& row, Database& eobs);
  // Printing steps: the lines a report prints as (its first line added by
  // the caller), for the one report and for the run over all unprinted ones.
  QStringList selectedReportLines(const ReportRow& row);
  QStringList unprintedReportLines(const ReportRow& row);
  void markPrinted(const ReportRow& row);
  // Starts the text editor in temp/ below the working folder.
  void startTextEditor();
  // Processing steps.
  enum class AckKind { Ack997, Ack999 };
  // "Process Selected 997/999" on a row; false when the report stays unprocessed.
  bool processAcknowledgement(const ReportRow& row, AckKind kind);
  // An IBR, EBR or DPR report through its worker; false when it stays unprocessed.
  bool processClearinghouseReport(const ReportRow& row, void (RejectionWriteBack::*worker)(const QString&));
  QString liveReportPath(const ReportRow& row) const;
  void markProcessed(const QString& fileName);
  void waitForTimer1();
  void appendToViewer(const QStringList& lines);
  std::unique_ptr<RejectionWriteBack> writeBack_;

  // The live index that intake records into while the archive is in view.
  ReportIndex liveIndex_;
  QString viewFolder_;           // the folder of the index in view, with '/'
  bool tableOpen_ = false;
  bool shown_ = false;           // between FormShow and FormClose
  int displayHeld_ = 0;          // row moves do not display while held
  ReportColour viewerColour_ = ReportColour::Unchanged;
  Dialogs::FindDirection fileFindDirection_ = Dialogs::FindDirection::Up;
  QString fileFindText_;
  QByteArray defaultGridLayout_;
  QStringList viewerLines_;
};
