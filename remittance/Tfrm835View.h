#pragma once
#include <QDialog>
#include <memory>

class Database;

// "835 Viewer": the list of received checks. This part holds the 835 index
// itself: the table EOBS in EDIReportsDirectory + "835/", filled by AddFile
// from every 835 the report inbox takes in.
class Tfrm835View : public QDialog {
  Q_OBJECT
 public:
  explicit Tfrm835View(QWidget* parent = nullptr);
  ~Tfrm835View() override;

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

  // Hooks for the tables that come with the ERA mapping and code-table
  // features: the mapping tables PayerIDs and InsuranceCodes in
  // PracticeProductDirectory, created when missing; the columns added later
  // to APADJS and APREMS; the downloaded code tables copied into place.
  void CreateMappingTables();
  void UpgradeMappingTables();
  void CopyERASupport();

 private:
  void addFile(const QString& FileName, const QString& Folder, char ElementSeparator, char SegmentTerminator,
               const QByteArray* normalised);
};
