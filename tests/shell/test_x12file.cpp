#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include "shell/X12FileHelpers.h"
#include "tests/support/TestEnv.h"

namespace {

// A standard ISA: 106 characters with its terminator.
const QByteArray kIsa =
    "ISA*00*          *00*          *ZZ*SENDER         *ZZ*RECEIVER       *240105*1435*^*00501*000000001*0*P*:~";
const QByteArray kGs = "GS*HC*SENDER*RECEIVER*20240105*1435*1*X*005010X221A1~";
const QByteArray kSt = "ST*835*0001~";

QString writeFile(const QString& name, const QByteArray& bytes) {
  const QString path = TestEnv::makeDir("x12") + name;
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
  return path;
}

QByteArray readFile(const QString& path) {
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
  return f.readAll();
}

// What every shape of the same interchange becomes.
const QByteArray kNormalized = kIsa + "\r" + kGs + "\n" + kSt + "\n";

}  // namespace

TEST(X12File, NormalizerGivesTheSameBytesForEveryShapeOfAFile) {
  ASSERT_EQ(kIsa.size(), 106);
  struct Case {
    const char* what;
    QByteArray bytes;
  };
  const QByteArray oneLine = kIsa + kGs + kSt;
  QByteArray wrapped;  // wrapped at 80 columns with CR LF, the ISA split too
  for (qsizetype i = 0; i < oneLine.size(); i += 80) wrapped += oneLine.mid(i, 80) + "\r\n";
  const Case cases[] = {
      {"one line", oneLine},
      {"one line with Ctrl-Z and garbage after it", oneLine + "\x1a" + "NOT*PART~"},
      {"CR LF after each segment", kIsa + "\r\n" + kGs + "\r\n" + kSt + "\r\n"},
      {"LF after each segment", kIsa + "\n" + kGs + "\n" + kSt + "\n"},
      {"wrapped at a fixed width", wrapped},
      {"mixed line breaks", kIsa.left(50) + "\n" + kIsa.mid(50) + "\r" + kGs + "\r\n\r\n" + kSt.left(4) + "\n" + kSt.mid(4)},
      {"already normalized", kNormalized},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString path = writeFile("RPT.835", c.bytes);
    char e = 0, comp = 0, t = 0;
    EXPECT_EQ(NormalizeX12File(path, e, comp, t), path);
    EXPECT_EQ(e, '*');
    EXPECT_EQ(comp, ':');
    EXPECT_EQ(t, '~');
    EXPECT_EQ(readFile(path), kNormalized);
  }
}

TEST(X12File, OtherSeparatorsAndLineFeedTerminator) {
  QByteArray isa = kIsa;
  isa.replace('*', '|');
  isa[104] = '>';
  isa[105] = '\n';
  // The terminator is the line feed right after ISA16: each line keeps it, a CR
  // before it is dropped.
  const QString path = writeFile("LF.997", isa + "GS|FA|S|R\r\n" + "ST|997|0001\n");
  char e = 0, comp = 0, t = 0;
  NormalizeX12File(path, e, comp, t);
  EXPECT_EQ(e, '|');
  EXPECT_EQ(comp, '>');
  EXPECT_EQ(t, '\n');
  EXPECT_EQ(readFile(path), isa + "GS|FA|S|R\n" + "ST|997|0001\n");

  QByteArray tilde = kIsa;
  tilde.replace('*', '^');
  tilde[82] = '+';
  const QString other = writeFile("CARET.TXT", tilde + "GS^HC~ST^835^0001~");
  NormalizeX12FileShort(other);
  EXPECT_EQ(readFile(other), tilde + "\rGS^HC~\nST^835^0001~\n");
}

TEST(X12File, MissingFileIsLeftMissingAndTooShortFileGetsNothingAdded) {
  const QString missing = TestEnv::makeDir("x12") + "NOPE.835";
  char e = 'a', comp = 'b', t = 'c';
  EXPECT_EQ(NormalizeX12File(missing, e, comp, t), missing);
  EXPECT_EQ(NormalizeX12FileCounted(missing, e, comp, t), missing);
  EXPECT_EQ(StripLineBreaks(missing), missing);
  EXPECT_EQ(e, 'a');
  EXPECT_EQ(comp, 'b');
  EXPECT_EQ(t, 'c');
  EXPECT_FALSE(QFile::exists(missing));

  const QString shortFile = writeFile("SHORT.TXT", "ISA*00*\r\nshort");
  NormalizeX12FileShort(shortFile);
  EXPECT_EQ(readFile(shortFile), QByteArray("ISA*00*short"));
}

TEST(X12File, RewriteKeepsContentWhateverTheNameAndTouchesNoNeighbour) {
  const QString folder = TestEnv::makeDir("x12names");
  // A neighbour named as the old fixed temporary name of RPT.835 must survive.
  QFile neighbour(folder + "RPT.new");
  ASSERT_TRUE(neighbour.open(QIODevice::WriteOnly));
  neighbour.write("keep me");
  neighbour.close();
  for (const QString& name : {QStringLiteral("RPT.835"), QStringLiteral("REPORT.NEW"), QStringLiteral("x.new"),
                              QStringLiteral("ab")}) {
    SCOPED_TRACE(name.toStdString());
    QFile f(folder + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(kIsa + "\r\n" + kGs + "\r\n" + kSt + "\r\n");
    f.close();
    NormalizeX12FileShort(folder + name);
    EXPECT_EQ(readFile(folder + name), kNormalized);
  }
  EXPECT_EQ(readFile(folder + "RPT.new"), QByteArray("keep me"));
  // Nothing is left beside the files.
  EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 5);
}

TEST(X12File, FailedRewriteRaisesAndLeavesTheFileAsItWas) {
  const QString folder = TestEnv::makeDir("x12fail");
  // A name that exists but cannot be read as a file.
  QDir().mkpath(folder + "FOLDER.835");
  EXPECT_THROW(NormalizeX12FileShort(folder + "FOLDER.835"), X12FileError);

  // A folder where no temporary file can be created.
  const QString locked = TestEnv::makeDir("x12fail/locked");
  const QString path = locked + "RPT.835";
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(kIsa + kGs);
  f.close();
  QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  QFile probe(locked + "probe");
  if (probe.open(QIODevice::WriteOnly)) {
    // Running with rights that ignore folder permissions: a kernel folder where
    // no file can be created shows the same failure.
    probe.remove();
    const QByteArray before = readFile("/proc/version");
    EXPECT_THROW(NormalizeX12FileShort("/proc/version"), X12FileError);
    EXPECT_EQ(readFile("/proc/version"), before);
  } else {
    EXPECT_THROW(NormalizeX12FileShort(path), X12FileError);
  }
  QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  EXPECT_EQ(readFile(path), kIsa + kGs);
  EXPECT_EQ(QDir(locked).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST(X12File, CountedRuleFindsTheEndOfANonStandardIsa) {
  // Elements not at their fixed widths, a line break inside the ISA.
  const QByteArray isa = "ISA*00**00**ZZ*S1*ZZ*R1\r\n*240105*1435*^*00501*1*0*P*:~";
  const QString path = writeFile("ODD.999", isa + "GS*FA*S1*R1~\r\nST*999*0001~\nSE*2*0001~");
  char e = 0, comp = 0, t = 0;
  EXPECT_EQ(NormalizeX12FileCounted(path, e, comp, t), path);
  EXPECT_EQ(e, '*');
  EXPECT_EQ(comp, ':');
  EXPECT_EQ(t, '~');
  EXPECT_EQ(readFile(path), isa + "\r" + "GS*FA*S1*R1~\r" + "ST*999*0001~\r" + "SE*2*0001~\r");

  const QString lf = writeFile("LF.999", "ISA*00**00**ZZ*S1*ZZ*R1*240105*1435*^*00501*1*0*P*:\nGS*FA\r\nST*999\n");
  NormalizeX12FileCounted(lf, e, comp, t);
  EXPECT_EQ(t, '\n');
  EXPECT_EQ(readFile(lf), QByteArray("ISA*00**00**ZZ*S1*ZZ*R1*240105*1435*^*00501*1*0*P*:\nGS*FA\nST*999\n"));

  const QString shortFile = writeFile("SHORT.999", "ISA*00*");
  NormalizeX12FileCountedShort(shortFile);
  EXPECT_EQ(readFile(shortFile), QByteArray("ISA*00*\x1a\x1a\r"));
  NormalizeX12FileCounted(writeFile("SHORT2.999", "ISA*00*"), e, comp, t);
  EXPECT_EQ(comp, '\x1a');
  EXPECT_EQ(t, '\x1a');
}

TEST(X12File, StripLineBreaksRemovesEveryCrAndLf) {
  const QString path = writeFile("WRAP.TXT", "ISA*00\r\n*01~\nGS*HC~\r\rST\x1a" "after");
  EXPECT_EQ(StripLineBreaks(path), path);
  EXPECT_EQ(readFile(path), QByteArray("ISA*00*01~GS*HC~ST"));
}

TEST(X12File, SplittingSegmentsAndTexts) {
  struct Case {
    QString segment;
    QStringList elements;
  };
  const Case cases[] = {
      {"NM1*QC*1*DOE*JOHN~", {"NM1", "QC", "1", "DOE", "JOHN"}},
      {"REF*EA*~", {"REF", "EA", "~"}},
      {"CLP*A**1~", {"CLP", "A", "", "1"}},
      {"SE*2*0001", {"SE", "2", "0001"}},
      {"LX", {"LX"}},
      {"", {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.segment.toStdString());
    EXPECT_EQ(SplitSegment(c.segment, "*", "~"), c.elements);
  }
  EXPECT_EQ(SplitOnChar("A|B|", '|'), QStringList({"A", "B", ""}));
  EXPECT_EQ(SplitOnChar("", '|'), QStringList({""}));
  EXPECT_EQ(SplitOnChar("HC:99213::25", ':'), QStringList({"HC", "99213", "", "25"}));
}

// A file whose terminator never comes reaches the splitter as one segment of
// the whole file: it must split in linear time (it once copied the rest of
// the text at every separator, seconds for a few hundred kilobytes).
TEST(X12File, AnEndlessSegmentSplitsInLinearTime) {
  QString segment = "ST*277*0001*005010X214";
  while (segment.size() < 800 * 1024) segment += "*NM1:QC:1";
  QElapsedTimer timer;
  timer.start();
  const QStringList elements = SplitSegment(segment, "*", "~");
  EXPECT_LT(timer.elapsed(), 1000);
  ASSERT_GT(elements.size(), 3);
  EXPECT_EQ(elements.at(3), "005010X214");
  EXPECT_EQ(elements.join('*'), segment);

  QStringList lines{QString(kIsa), "GS*HC~", segment};
  EXPECT_EQ(FirstOverlongSegment(lines), -1);
  lines << QString(kMaxX12SegmentLength + 1, 'A');
  EXPECT_EQ(FirstOverlongSegment(lines), 3);
}

TEST(X12File, AnIsaIsReadableOnlyAtStandardWidth) {
  const QString isa = QString(kIsa);
  struct Case {
    QString line;
    const char* problem;  // empty: readable
  };
  QString narrow = isa;
  narrow.remove(10, 2);  // ISA02 two characters short
  QString sameSeparators = isa;
  sameSeparators[104] = '*';
  const Case cases[] = {
      {isa, ""},
      {isa.left(105), ""},  // a line-break terminator ends the line
      {"GS*HC*SENDER~", "its first segment is no ISA"},
      {"", "its first segment is no ISA"},
      {isa.left(60), "shorter than 105 characters"},
      {narrow + "XX", "sixteen elements of standard width"},
      {"ISAX" + isa.mid(4), "no element separator"},
      {sameSeparators, "no component separator"},
      {isa.left(105) + "*", "no segment terminator"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line.toStdString());
    const QString problem = IsaProblem(c.line);
    if (*c.problem == 0)
      EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
    else
      EXPECT_TRUE(problem.contains(c.problem)) << problem.toStdString();
  }
}
