#pragma once
#include <QDialog>
#include <QStringList>

#include "inbox/ReportIndex.h"

class QStandardItemModel;
class QTableView;

// "Post Transmit": the report inbox. This part holds the report index
// (ediFiles in the reports folder and in its Archive folder) and the intake
// that every sent and received file goes through.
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
class TfrmPostTransmit : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmPostTransmit(QWidget* parent = nullptr);
  ~TfrmPostTransmit() override;

  // The ERA export folder with a trailing '/', empty when none is set.
  QString EraExportDir;

  // The index in view (the reports folder, or its Archive folder while the
  // inbox shows the archive), and the archive index.
  ReportIndex connPostTransmit;
  ReportIndex connPostTransmitArchive;
  // The shared product folder, where the code tables lie.
  QString connRepRoot;

  // Until the inbox window proper is built, the rows in a plain grid.
  QTableView* cxGrid1DBTableView1;

  // Creation, after the start-up wait for the receiver settings: points the
  // connections at their folders and creates missing index tables. Does
  // nothing when the receiver has no partner word.
  void PrepareAfterSettings();
  // Creates the missing index tables: the live one, and the archive table once
  // the live one exists.
  void SetupDB();
  // Adds "Tracked" and "TrackFailed" to the index in view when it lacks them.
  void UpgradeIndex();

  // Takes one file in (see above). The third value is accepted for the
  // callers that pass one and is not used.
  void AddFile(const QString& fileName, bool printed, bool unused = false);
  // AddFile for each file of the list, in order, under the progress window;
  // with decrypt the list first goes through IsEncryptedLst. An error of one
  // file is shown and the next file taken.
  void AddFiles(QStringList files, bool printed, bool decrypt);
  // Every file of folder (subfolders left out) through AddFiles, printed
  // false and decrypt true, with the index of indexFolder.
  void ImportNew(const QString& folder, const QString& indexFolder);
  // Brings the files into the working folder and drops empty ones (the
  // transfer window's list preparation); each entry becomes its file's path.
  void IsEncryptedLst(QStringList& files);

  // Opens the inbox on the index of reportsFolder (EDIReportsDirectory, or its
  // Archive folder) after importing what waits in the working folder;
  // eraExportFolder becomes EraExportDir. Returns when the window is closed.
  void ViewReports(const QString& reportsFolder, const QString& eraExportFolder);
  // Reloads the grid from the index in view.
  void RefreshGrid();
  // Shows the window modally; under a dialog script it is logged and closed.
  int ShowModal();

  // Where the filing of a report can be interrupted (tests).
  enum class IntakeStep { CopyStaged, RowReplaced };
  using IntakeFaultHook = void (*)(IntakeStep step, const QString& fileName);
  static IntakeFaultHook intakeFaultHook;

 private:
  QString eraExportFromSetup() const;
  ReportIndex& intakeIndex();
  // normalised: the 835's normalised bytes, filed in place of the source's
  // own; null when the source has been rewritten already.
  // Whether an 835's normalised bytes can go straight into its copies.
  bool canDefer835(const QString& source, const QString& name) const;
  // A received file that cannot be read as what it says it is: filed in the
  // inbox as "<name>.ERR" (EXT "ERR"), never indexed as its kind; raises the
  // fault with where the file is kept. Where filing fails it stays in place.
  [[noreturn]] void fileUnreadable(const QString& source, const QString& name, bool printed, const QString& fault,
                                   const QByteArray* normalised);
  void hand835ToIndex(const QString& source, const QString& name, char e, char c, char t,
                      const QByteArray* normalised);
  void setAsideEligibility(const QString& source, const QString& name, bool createFolder);
  // normalised: the interchange's normalised bytes, filed in place of the
  // source's own; null for a file filed as it is.
  void fileReport(const QString& source, const ReportRow& row, const QByteArray* normalised);

  // The live index that intake records into while the archive is in view.
  ReportIndex liveIndex_;
  QStandardItemModel* model_;
};
