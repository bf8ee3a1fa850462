// The hand-over of received files into the working folder, before the intake.
#include "inbox/DownloadedFiles.h"
#include "tests/transfer/TransferTestSupport.h"

using namespace TransferTest;

namespace {

// A file with content (or empty) below the test's root.
QString put(const QString& path, const QByteArray& content = "ISA*00*~\n") {
  EXPECT_TRUE(writeFile(path, content)) << path.toStdString();
  return path;
}

}  // namespace

TEST(HandOver, ListFromTheTargetFolderItselfStaysAndEmptyFilesGo) {
  Receiver r;
  const QString a = put(work() + "A.997");
  const QString lower = put(work() + "lower.txt", "report");
  const QString empty = put(work() + "EMPTY.999", "");
  QStringList files{a, empty, lower};

  DownloadedFiles::DecryptFileListGPG(work(), "unused", true, files);

  EXPECT_EQ(files, QStringList({work() + "A.997", empty, work() + "lower.txt"}));
  EXPECT_TRUE(QFile::exists(a));
  EXPECT_TRUE(QFile::exists(lower)) << "a file's own name is kept";
  EXPECT_FALSE(QFile::exists(empty));
  EXPECT_EQ(entries(work()), QStringList({"A.997", "lower.txt"})) << "nothing copied, no temporary file left";
  EXPECT_TRUE(messages().isEmpty());
}

TEST(HandOver, PickedReportMovesIntoTheTargetFolder) {
  Receiver r;
  const QString picked = TestEnv::makeDir("picked");
  const QByteArray content = randomBytes(200 * 1024);
  const QString report = put(picked + "REPORT.RSP", content);
  const QString bare = put(picked + "NOEXTENSION", "plain");
  QStringList files{report, bare};

  DownloadedFiles::DecryptFileListGPG(work(), QString(), true, files);

  EXPECT_EQ(files, QStringList({work() + "REPORT.RSP", work() + "NOEXTENSION"}));
  EXPECT_EQ(readFile(work() + "REPORT.RSP"), content);
  EXPECT_EQ(readFile(work() + "NOEXTENSION"), QByteArray("plain"));
  EXPECT_TRUE(entries(picked).isEmpty()) << entries(picked).join(", ").toStdString();
  EXPECT_EQ(entries(work()), QStringList({"NOEXTENSION", "REPORT.RSP"}));
}

TEST(HandOver, TakenNameInTheTargetFolder) {
  struct Case {
    bool keepExisting;
    bool moved;
  };
  for (const Case& c : {Case{true, false}, Case{false, true}}) {
    SCOPED_TRACE(c.keepExisting);
    Receiver r;
    const QString picked = TestEnv::makeDir(c.keepExisting ? "keep" : "replace");
    const QString report = put(picked + "DAILY.RSP", "new report");
    put(work() + "DAILY.RSP", "earlier report");
    QStringList files{report};

    DownloadedFiles::DecryptFileListGPG(work(), QString(), c.keepExisting, files);

    EXPECT_EQ(files, QStringList{c.moved ? work() + "DAILY.RSP" : report});
    EXPECT_EQ(readFile(work() + "DAILY.RSP"), QByteArray(c.moved ? "new report" : "earlier report"));
    EXPECT_EQ(QFile::exists(report), !c.moved);
    EXPECT_EQ(entries(work()), QStringList{"DAILY.RSP"}) << "no temporary file left";
    QDir(work()).removeRecursively();
    QDir().mkpath(work());
  }
}

TEST(HandOver, EncryptedLookingFilesStayWithOneWarningEach) {
  Receiver r;
  const QString picked = TestEnv::makeDir("picked");
  const QString pgp = put(picked + "REPORT.PGP", "-----BEGIN PGP MESSAGE-----");
  const QString asc = put(picked + "reply.asc", "-----BEGIN PGP MESSAGE-----");
  const QString gpg = put(work() + "DATA.GPG", "binary");
  const QString plain = put(picked + "PLAIN.TXT", "text");
  QStringList files{pgp, asc, gpg, plain};

  DownloadedFiles::DecryptFileListGPG(work(), "phrase", true, files);

  EXPECT_EQ(files, QStringList({pgp, asc, gpg, work() + "PLAIN.TXT"}));
  EXPECT_TRUE(QFile::exists(pgp));
  EXPECT_TRUE(QFile::exists(asc));
  EXPECT_TRUE(QFile::exists(gpg));
  const QStringList shown = messages();
  ASSERT_EQ(shown.size(), 3);
  for (const QString& m : shown) EXPECT_TRUE(m.contains("File(s) might be encrypted")) << m.toStdString();
}

TEST(HandOver, MissingFilesAndAFolderOfOtherCaseAreNotConfused) {
  Receiver r;
  // Two folders whose names differ only in case are two folders here.
  const QString upper = TestEnv::makeDir("cased/Work");
  const QString lower = TestEnv::makeDir("cased/work");
  const QString report = put(lower + "ACK.997");
  const QString missing = lower + "GONE.999";
  QStringList files{report, missing};

  DownloadedFiles::DecryptFileListGPG(upper, QString(), true, files);

  EXPECT_EQ(files, QStringList({upper + "ACK.997", missing}));
  EXPECT_TRUE(QFile::exists(upper + "ACK.997"));
  EXPECT_FALSE(QFile::exists(report));
  EXPECT_TRUE(messages().isEmpty());
}

TEST(HandOver, SingleFileAndAnEmptyTargetFolder) {
  Receiver r;
  const QString picked = TestEnv::makeDir("picked");
  QString path = put(picked + "ONE.TXT", "one");
  DownloadedFiles::DecryptFileGPG(QString(), QString(), true, path);
  EXPECT_EQ(path, picked + "ONE.TXT") << "without a target folder the file stays";
  DownloadedFiles::DecryptFileGPG(work(), QString(), true, path);
  EXPECT_EQ(path, work() + "ONE.TXT");
  EXPECT_EQ(readFile(path), QByteArray("one"));
}
