// "Backup or Restore Reports": the reports folder to a tar.gz and back, the
// index databases copied consistently, and a restore that refuses entries
// leading anywhere but into the reports folder and never leaves it half done.
#include <gtest/gtest.h>

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRandomGenerator>

#include "inbox/ReportIndex.h"
#include "platform/Database.h"
#include "remittance/EobIndex.h"
#include "shell/ReceiverSettings.h"
#include "shell/TfrmBackupRestore.h"
#include "tests/support/DialogScript.h"
#include "tests/support/TestEnv.h"

namespace {

using TestDialogs::messages;

void writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  f.write(bytes);
}

// Every file below folder with its bytes (databases by their rows instead).
QMap<QString, QByteArray> contents(const QString& folder) {
  QMap<QString, QByteArray> out;
  QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QString relative = path.mid(folder.size());
    if (QFileInfo(path).isDir()) {
      out.insert(relative + "/", {});
    } else if (Database::isDatabaseFile(path)) {
      out.insert(relative, "database");
    } else if (!relative.endsWith("-journal")) {
      QFile f(path);
      f.open(QIODevice::ReadOnly);
      out.insert(relative, f.readAll());
    }
  }
  return out;
}

ReportRow report(const QString& name) {
  ReportRow row;
  row.FileName = name;
  row.EXT = name.section('.', -1);
  row.Type = 10;
  row.Date = "2024-03-01";
  return row;
}

QStringList indexNames(const QString& folder) {
  ReportIndex index;
  index.setFolder(folder);
  QStringList names;
  for (const ReportRow& r : index.qryReportsx()) names << r.FileName;
  return names;
}

// A reports folder as intake leaves it: reports with their index, the archive
// with its own, and the 835 folder with its index and a check's folder.
struct ReportsFolder {
  QString folder = TestEnv::makeDir("root/Sablecrest/NAVICURE_SUB1");
  int closed = 0;
  int reopened = 0;
  TfrmBackupRestore dialog;

  ReportsFolder() {
    ReceiverSettings& rs = receiverSettings();
    rs.PartnerCode = "NAVICURE";
    rs.SubmitterID = "SUB1";
    rs.EDIReportsDirectory = folder;
    QObject::connect(&dialog, &TfrmBackupRestore::reportIndexesCloseRequested, [this] { ++closed; });
    QObject::connect(&dialog, &TfrmBackupRestore::reportIndexesReopenRequested, [this] { ++reopened; });
    writeFile(folder + "A.997", "ISA*00*~\nIEA*1*1~\n");
    writeFile(folder + "B.IBR", "report B\n");
    writeFile(folder + "Archive/OLD.EBR", "old report\n");
    writeFile(folder + "835/12/ERA.835", "ISA*835~\n");
    ReportIndex live;
    live.setFolder(folder);
    live.createLive();
    live.qryAddFile(report("A.997"));
    live.qryAddFile(report("B.IBR"));
    ReportIndex archive;
    archive.setFolder(folder + "Archive/");
    archive.create();
    archive.qryAddFileArchive(report("OLD.EBR"));
    std::unique_ptr<Database> eobs = Database::openFolder(folder + "835/");
    EobIndex::ensureTable(*eobs);
    eobs->exec(R"(INSERT INTO "EOBS" ("FileName", "Check_EFT_Number") VALUES (:f, :c))", {{"f", "ERA.835"}, {"c", "123"}});
  }

  void empty() {
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
  }
};

// An archive written directly, holding what no backup of ours holds.
struct HandMadeArchive {
  QString path;
  struct archive* a;
  explicit HandMadeArchive(const QString& name) : path(TestEnv::makeDir("archives") + name) {
    a = archive_write_new();
    archive_write_add_filter_gzip(a);
    archive_write_set_format_pax_restricted(a);
    archive_write_open_filename(a, QFile::encodeName(path).constData());
  }
  ~HandMadeArchive() { close(); }
  void close() {
    if (!a) return;
    archive_write_close(a);
    archive_write_free(a);
    a = nullptr;
  }
  void add(const QString& name, mode_t type, const QByteArray& data = {}, const char* link = nullptr, bool hard = false) {
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, name.toUtf8().constData());
    archive_entry_set_filetype(e, type);
    archive_entry_set_perm(e, 0644);
    archive_entry_set_size(e, type == AE_IFREG ? data.size() : 0);
    if (link && hard) archive_entry_set_hardlink(e, link);
    else if (link) archive_entry_set_symlink(e, link);
    if (type == AE_IFCHR) archive_entry_set_rdev(e, makedev(1, 3));
    archive_write_header(a, e);
    if (type == AE_IFREG && !data.isEmpty()) archive_write_data(a, data.constData(), size_t(data.size()));
    archive_entry_free(e);
  }
};

}  // namespace

TEST(BackupRestore, RestoreIntoAnEmptiedReportsFolderBringsBackEveryFileAndRow) {
  ReportsFolder reports;
  // Another desktop in the middle of a write: the backup holds what was
  // committed, not the row being written.
  ReportIndex other;
  other.setFolder(reports.folder);
  other.db().begin();
  other.qryAddFile(report("HALF.WRITTEN"));
  const QString archive = TestEnv::makeDir("backups") + "reports.tar.gz";
  ASSERT_TRUE(reports.dialog.Backup(reports.folder, archive)) << messages().join('\n').toStdString();
  other.db().rollback();
  other.close();
  EXPECT_TRUE(QFileInfo(archive).isFile());
  EXPECT_EQ(QDir(QFileInfo(archive).path()).entryList(QDir::Files | QDir::Hidden), QStringList({"reports.tar.gz"}));

  const QMap<QString, QByteArray> before = contents(reports.folder);
  reports.empty();
  ASSERT_TRUE(reports.dialog.Restore(reports.folder, archive)) << messages().join('\n').toStdString();
  EXPECT_EQ(contents(reports.folder), before);
  EXPECT_EQ(indexNames(reports.folder), QStringList({"A.997", "B.IBR"}));
  EXPECT_EQ(indexNames(reports.folder + "Archive/"), QStringList({"OLD.EBR"}));
  std::unique_ptr<Database> eobs = Database::openFolder(reports.folder + "835/");
  EXPECT_EQ(eobs->scalar(R"(SELECT "Check_EFT_Number" FROM "EOBS")").toString(), "123");
  EXPECT_EQ(reports.closed, 1);
  EXPECT_EQ(reports.reopened, 1);
  // Nothing of the staging stays beside the reports folder.
  EXPECT_EQ(QDir(reports.folder + "..").entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList({"NAVICURE_SUB1"}));
}

TEST(BackupRestore, RestoreReplacesSameNamedFilesAndKeepsOthers) {
  ReportsFolder reports;
  const QString archive = TestEnv::makeDir("backups") + "reports.tar.gz";
  ASSERT_TRUE(reports.dialog.Backup(reports.folder, archive));
  writeFile(reports.folder + "B.IBR", "changed since\n");
  writeFile(reports.folder + "NEW.RSP", "received since\n");
  ASSERT_TRUE(reports.dialog.Restore(reports.folder, archive));
  QFile b(reports.folder + "B.IBR");
  ASSERT_TRUE(b.open(QIODevice::ReadOnly));
  EXPECT_EQ(b.readAll(), "report B\n");
  EXPECT_TRUE(QFile::exists(reports.folder + "NEW.RSP"));
}

TEST(BackupRestore, EntryLeadingOutOfTheReportsFolderIsRefusedByName) {
  const QString probe = QStringLiteral("/tmp/sablecrest-restore-probe-%1").arg(QRandomGenerator::global()->generate(), 8, 16, QChar('0'));
  struct Case {
    QString entry;
    mode_t type;
    const char* link;
    bool hard;
    const char* reason;
  };
  const QList<Case> cases = {
      {"../x", AE_IFREG, nullptr, false, "leads out of the reports folder through \"..\""},
      {probe, AE_IFREG, nullptr, false, "is an absolute path"},
      {"Archive/../../x", AE_IFREG, nullptr, false, "leads out of the reports folder through \"..\""},
      {"link", AE_IFLNK, "/etc/passwd", false, "is a link"},
      {"hard", AE_IFREG, "A.997", true, "is a link"},
      {"null", AE_IFCHR, nullptr, false, "is a device or other special file"},
  };
  ReportsFolder reports;
  const QMap<QString, QByteArray> before = contents(reports.folder);
  int n = 0;
  for (const Case& c : cases) {
    HandMadeArchive archive(QString("bad-%1.tar.gz").arg(++n));
    archive.add("C.RSP", AE_IFREG, "fine\n");
    archive.add(c.entry, c.type, "outside\n", c.link, c.hard);
    archive.close();
    EXPECT_FALSE(reports.dialog.Restore(reports.folder, archive.path)) << c.entry.toStdString();
    const QString expected = QString("MESSAGE [OK] The archive %1 was not restored: its entry \"%2\" %3. The reports "
                                     "folder was not changed. => OK")
                                 .arg(archive.path, c.entry, c.reason);
    EXPECT_EQ(messages().last(), expected);
  }
  EXPECT_EQ(contents(reports.folder), before);
  EXPECT_FALSE(QFileInfo::exists(probe));
  EXPECT_FALSE(QFileInfo::exists(reports.folder + "../x"));
  EXPECT_EQ(reports.closed, 0);  // nothing was even begun
}

TEST(BackupRestore, FailureWhileReplacingPutsEveryFileBack) {
  ReportsFolder reports;
  const QString archive = TestEnv::makeDir("backups") + "reports.tar.gz";
  ASSERT_TRUE(reports.dialog.Backup(reports.folder, archive));
  writeFile(reports.folder + "A.997", "newer A\n");
  QFile::remove(reports.folder + "B.IBR");
  QDir(reports.folder + "835/12").removeRecursively();
  const QMap<QString, QByteArray> before = contents(reports.folder);
  static int placed;
  placed = 0;
  TfrmBackupRestore::restoreFaultHook = [](const QString&) {
    if (++placed == 3) throw std::runtime_error("disk full");
  };
  EXPECT_FALSE(reports.dialog.Restore(reports.folder, archive));
  TfrmBackupRestore::restoreFaultHook = nullptr;
  EXPECT_EQ(placed, 3);
  EXPECT_TRUE(messages().last().contains("the reports folder was not changed. disk full")) << messages().last().toStdString();
  EXPECT_EQ(contents(reports.folder), before);
  EXPECT_EQ(reports.reopened, 1);
}

TEST(BackupRestore, ButtonsAskForTheArchiveThroughTheFileDialogs) {
  ReportsFolder reports;
  const QString archive = TestEnv::makeDir("chosen") + "mine.tar.gz";
  TestDialogs::script({"Backup", archive, "OK", "Restore", archive, "Yes", "OK", "Close"});
  reports.dialog.ShowModal();
  const QString log = TestDialogs::dialogLog();
  EXPECT_TRUE(log.contains("SAVEFILE Backup Reports => " + archive)) << log.toStdString();
  EXPECT_TRUE(log.contains("OPENFILE Restore Reports => " + archive)) << log.toStdString();
  EXPECT_TRUE(QFileInfo(archive).isFile());
  EXPECT_EQ(reports.closed, 1);
  EXPECT_TRUE(messages().last().contains("were restored into")) << messages().last().toStdString();
}
