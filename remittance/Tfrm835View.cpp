#include "remittance/Tfrm835View.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include "platform/Database.h"
#include "platform/FileFiling.h"
#include "platform/Folders.h"
#include "remittance/EobIndex.h"
#include "remittance/MappingTables.h"
#include "shell/ReceiverSettings.h"

namespace {

constexpr int kSqliteConstraint = 19;
constexpr int kMaxFileName = 200;

QStringList eobColumns() {
  return {"Applied",          "Printed",       "Recorded",      "Archived",       "PaymentDate",
          "PaymentAmount",    "MedisoftInsuranceCode", "PayerName", "PayeeName",   "Check_EFT_Number",
          "PayerID",          "PayerSecondID", "PayeeID",       "PayeeSecondID",  "PaymentMethod",
          "Credit_Debit",     "InterchangeControl", "TransactionSetControl", "FileName", "DepositID",
          "BPR10",            "BPR11",         "TRN03",         "TRN04",          "GroupControl"};
}

QString insertStatement() {
  QStringList cols, marks;
  int i = 0;
  for (const QString& c : eobColumns()) {
    cols << Database::quoted(c);
    marks << QStringLiteral(":c%1").arg(i++);
  }
  return QStringLiteral("INSERT INTO \"EOBS\" (%1) VALUES (%2)").arg(cols.join(", "), marks.join(", "));
}

QVariantMap insertParams(const QVariantMap& row) {
  QVariantMap p;
  int i = 0;
  for (const QString& c : eobColumns()) p.insert(QStringLiteral("c%1").arg(i++), row.value(c));
  return p;
}

// The identity of a check (EobIndex::CheckIdentity); a set without ISA13,
// GS06 or ST02 is matched on the missing value too, and a row indexed before
// groups counted (empty GroupControl) matches a set of any group.
const QString kExistsStatement = QStringLiteral(
    R"(SELECT 1 FROM "EOBS" WHERE "FileName" = :f
  AND ("InterchangeControl" = :ic OR ("InterchangeControl" IS NULL AND :icnull = 1))
  AND ("GroupControl" = :gc OR "GroupControl" = '' OR "GroupControl" IS NULL)
  AND ("TransactionSetControl" = :st OR ("TransactionSetControl" IS NULL AND :stnull = 1)))");

QVariantMap existsParams(const QVariantMap& row) {
  const QVariant ic = row.value(QStringLiteral("InterchangeControl"));
  const QVariant gc = row.value(QStringLiteral("GroupControl"));
  const QVariant st = row.value(QStringLiteral("TransactionSetControl"));
  return {{"f", row.value(QStringLiteral("FileName"))},
          {"ic", ic.isNull() ? QVariant(QString()) : ic},
          {"icnull", int(ic.isNull())},
          {"gc", gc.isNull() ? QVariant(QString()) : gc},
          {"st", st.isNull() ? QVariant(QString()) : st},
          {"stnull", int(st.isNull())}};
}

QString fileNameProblem(const QString& name) {
  if (name.isEmpty() || name == "." || name == ".." || name.contains('\\')) return QStringLiteral("it is no file name");
  for (const QChar c : name)
    if (c.unicode() < 0x20 || c.unicode() == 0x7f) return QStringLiteral("its name holds a control character");
  if (name.size() > kMaxFileName) return QStringLiteral("its name is longer than %1 characters").arg(kMaxFileName);
  return QString();
}

}  // namespace

Tfrm835View::~Tfrm835View() = default;

void Tfrm835View::FormCreate() {
  const ReceiverSettings& rs = receiverSettings();
  if (rs.EDIReportsDirectory.isEmpty()) return;
  conn835Folder = Folders::withSlash(rs.EDIReportsDirectory) + QStringLiteral("835/");
  conn835.reset();
  conn835 = Database::openFolder(conn835Folder);  // creates the folder with its parents
  EobIndex::ensureTable(*conn835);
  conn835.reset();
  CreateMappingTables();
  CopyERASupport(true);
}

void Tfrm835View::AddFile(const QString& FileName, const QString& Folder, char ElementSeparator,
                          char /*ComponentSeparator*/, char SegmentTerminator) {
  addFile(FileName, Folder, ElementSeparator, SegmentTerminator, nullptr);
}

void Tfrm835View::AddFile(const QString& FileName, const QString& Folder, char ElementSeparator,
                          char /*ComponentSeparator*/, char SegmentTerminator, const QByteArray& normalised) {
  addFile(FileName, Folder, ElementSeparator, SegmentTerminator, &normalised);
}

void Tfrm835View::addFile(const QString& FileName, const QString& Folder, char ElementSeparator,
                          char SegmentTerminator, const QByteArray* normalised) {
  conn835.reset();
  const QString name = QFileInfo(FileName).fileName();
  const QString source = FileFiling::FindFileNoCase(FileName);
  if (source.isEmpty())
    throw EobIndexError(QStringLiteral("The 835 file %1 could not be found.").arg(QDir::toNativeSeparators(FileName)));
  if (const QString problem = fileNameProblem(name); !problem.isEmpty())
    throw EobIndexError(QStringLiteral("The 835 file %1 cannot be indexed: %2.").arg(QDir::toNativeSeparators(FileName), problem));

  // The file is read before the index is touched: a file that cannot be
  // indexed as it came leaves the index and the file as they were.
  QStringList lines;
  try {
    lines = FileFiling::SplitLines(normalised ? QString::fromLatin1(*normalised) : FileFiling::ReadFileText(source));
  } catch (const FileFiling::FileFilingError& e) {
    throw EobIndexError(e.message());
  }
  QStringList warnings;
  const QList<QVariantMap> sets = EobIndex::ReadTransactionSets(lines, name, ElementSeparator, SegmentTerminator, &warnings);

  conn835Folder = Folders::withSlash(Folder);
  QList<QVariantMap> already;
  try {
    conn835 = Database::openFolder(conn835Folder);
    Database& db = *conn835;
    // One commit per file: a journal kept at its size with its header zeroed
    // (and synced) at commit spares the folder an entry created and removed
    // each time, and the disk the size changes of a truncated one.
    db.scalar(QStringLiteral("PRAGMA journal_mode = PERSIST"));
    db.scalar(QStringLiteral("PRAGMA journal_size_limit = 1048576"));
    EobIndex::ensureTable(db);
    UpgradeMappingTables();

    // The sets of one file are indexed together: a failure leaves none of
    // them behind, and the file stays to be taken in again.
    Transaction unit(db);
    QSqlQuery exists = db.prepare(kExistsStatement);
    QSqlQuery insert = db.prepare(insertStatement());
    for (const QVariantMap& set : sets) {
      db.run(exists, existsParams(set), EobIndex::kTable);
      const bool known = exists.next();
      exists.finish();
      if (known) {
        already << set;
        continue;
      }
      try {
        db.run(insert, insertParams(set), EobIndex::kTable);
      } catch (const DbError& e) {
        if (e.nativeCode() != kSqliteConstraint) throw;
        already << set;
      }
    }
    unit.commit();

    try {
      if (normalised && !FileFiling::samePath(source, QDir(conn835Folder).filePath(name))) {
        FileFiling::StagedCopy copy(source, *normalised, conn835Folder, name);
        copy.place();
        copy.finish();
        QFile::remove(source);
      } else {
        FileFiling::MoveInto(source, conn835Folder, name);
      }
    } catch (const FileFiling::FileFilingError& e) {
      throw EobIndexError(QStringLiteral("The 835 file %1 was indexed but could not be moved into %2: %3")
                              .arg(QDir::toNativeSeparators(source), QDir::toNativeSeparators(conn835Folder), e.message()));
    }
  } catch (...) {
    conn835.reset();
    throw;
  }
  conn835.reset();

  // What the user must know of a file that was filed: checks it held twice
  // or that were there before, and amounts that could not be read.
  if (!already.isEmpty()) {
    QStringList which;
    for (const QVariantMap& set : already) which << EobIndex::describeSet(set);
    warnings << QStringLiteral("These checks were indexed before and were not added again:\n%1")
                    .arg(which.join(QLatin1Char('\n')));
  }
  if (!warnings.isEmpty()) throw EobIndexError(warnings.join(QLatin1Char('\n')));
}

void Tfrm835View::CreateMappingTables() {
  const QString folder = receiverSettings().PracticeProductDirectory;
  if (folder.isEmpty()) return;
  std::unique_ptr<Database> connVorland = Database::openFolder(folder);
  MappingTables::ensureTables(*connVorland);
}

void Tfrm835View::UpgradeMappingTables() {
  const QString folder = receiverSettings().PracticeProductDirectory;
  if (folder.isEmpty()) return;
  std::unique_ptr<Database> connVorland = Database::openFolder(folder);
  MappingTables::upgradeTables(*connVorland);
}
