#pragma once
#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

// "Backup or Restore Reports": the receiver's reports folder (its reports, the
// Archive folder and the 835 folder with its check folders) written to a
// gzip-compressed tar archive, and read back from one.
//
// A backup copies the index databases through the database (as of one
// moment), never as raw files that may be mid-write, and writes the archive
// beside its name, renamed into place once whole. A restore looks at every
// entry first and refuses, naming the entry, an archive holding an absolute
// path, a path through "..", a link or a device; it unpacks into a staging
// folder beside the reports folder and only then replaces the files of the
// reports folder, keeping the replaced ones aside until every file is in
// place, so a failure leaves the reports folder as it was. Around the
// replacement it asks for the report and 835 index databases to be closed
// (reportIndexesCloseRequested) and opened again (reportIndexesReopenRequested).
class TfrmBackupRestore : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmBackupRestore(QWidget* parent = nullptr);

  static constexpr const char* kCaption = "Backup or Restore Reports";

  QLabel* lblReportsFolder;
  QPushButton* btnBackup;
  QPushButton* btnRestore;
  QPushButton* btnClose;

  // Each shows what happened (done, or why not) and returns whether it was done.
  bool Backup(const QString& reportsFolder, const QString& archivePath);
  bool Restore(const QString& reportsFolder, const QString& archivePath);

  // The buttons: the archive is chosen through the platform's file dialogs,
  // the reports folder is EDIReportsDirectory.
  void btnBackupClick();
  void btnRestoreClick();
  // Shows the window modally. Under a dialog script the script answers with
  // the buttons to press ("Backup", "Restore"), until "Close".
  int ShowModal();

  // The archive name offered for a backup: <partner>_<submitter>-reports-<yyyyMMdd>.tar.gz.
  static QString SuggestedArchiveName();

  // Where a restore can be interrupted (tests): after the placement of a file.
  using RestoreFaultHook = void (*)(const QString& placedEntry);
  static RestoreFaultHook restoreFaultHook;

 signals:
  void reportIndexesCloseRequested();
  void reportIndexesReopenRequested();

 private:
  QString reportsFolder() const;
};
