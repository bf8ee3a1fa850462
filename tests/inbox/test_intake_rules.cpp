#include <gtest/gtest.h>

#include "inbox/ReportIntake.h"
#include "platform/FileFiling.h"
#include "tests/inbox/InboxTestSupport.h"

using namespace ReportIntake;
using namespace InboxTest;

TEST(IntakeRules, TypeAndFileNames) {
  const std::pair<const char*, int> types[] = {{"837", 5}, {"835", 5}, {"XMT", 5}, {"ARF", 5},  {"EXT", 5},
                                               {"277", 5}, {"TA1", 5}, {"277CA", 10}, {"", 10}, {"997", 10},
                                               {"999", 10}, {"ERR", 10}, {"IBR", 10}};
  for (const auto& [ext, type] : types) EXPECT_EQ(TypeForExt(ext), type) << ext;

  EXPECT_TRUE(FileNameProblem("REPORT.RSP").isEmpty());
  EXPECT_TRUE(FileNameProblem(QString(200, 'A')).isEmpty());
  for (const QString& bad : {QString(), QString("."), QString(".."), QString("A\\B.RSP"), QString("A/B.RSP"),
                             QString("A\tB.RSP"), QString(201, 'A')})
    EXPECT_FALSE(FileNameProblem(bad).isEmpty()) << bad.toStdString();

}

TEST(IntakeRules, ClassificationByTheStSegment) {
  const QString isa106 =
      "ISA*00*          *00*          *ZZ*CLEARINGHOUSE  *ZZ*SUBMITTER01    *240115*1200*^*00501*000000301*0*P*:~";
  ASSERT_EQ(isa106.size(), 106);
  struct Case {
    QStringList lines;
    const char* ext;
    bool is835, is270, is271;
  };
  const Case cases[] = {
      {{isa106, "GS*x~", "ST*835*0001~"}, "835", true, false, false},
      {{isa106, "GS*x~", "ST*270*0001~"}, "270", false, true, false},
      {{isa106, "TA1*x~", "GS*x~", "ST*271*0001~"}, "271", false, false, true},
      {{isa106, "GS*x~", "ST*277*0001*005010X214~"}, "277CA", false, false, false},
      {{isa106, "GS*x~", "ST*277*0001*005010X212~"}, "277", false, false, false},
      {{isa106, "GS*x~", "ST*277*0001~"}, "277", false, false, false},
      {{isa106, "GS*x~", "ST*837*0001*005010X222A1~"}, "837", false, false, false},
      {{isa106, "TA1*x~", "GS*x~", "ST*837*0001~"}, "", false, false, false},
      {{isa106, "GS*x~"}, "", false, false, false},
      // A later match overrides an earlier one; the earlier still acts.
      {{isa106, "GS*x~", "ST*835*0001~", "ST*997*0001~"}, "997", true, false, false},
      {{isa106, "GS*x~", "st*997*0001~"}, "", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines.join(" / ").toStdString());
    const X12Kind kind = ClassifyInterchange(c.lines);
    EXPECT_EQ(kind.ext, c.ext);
    EXPECT_EQ(kind.is835, c.is835);
    EXPECT_EQ(kind.is270, c.is270);
    EXPECT_EQ(kind.is271, c.is271);
    EXPECT_EQ(kind.element, '*');
    EXPECT_EQ(kind.component, ':');
    EXPECT_EQ(kind.terminator, '~');
  }

  // An ISA line of another length has no terminator; its last character is
  // the component separator, and ST03 is read without one.
  QString isaWithoutTerminator = isa106;
  isaWithoutTerminator.chop(1);
  isaWithoutTerminator.replace('*', '|');
  const X12Kind bare = ClassifyInterchange({isaWithoutTerminator, "GS|x", "ST|277|0001|005010X214"});
  EXPECT_EQ(bare.element, '|');
  EXPECT_EQ(bare.component, ':');
  EXPECT_EQ(bare.terminator, 0);
  EXPECT_EQ(bare.ext, "277CA");
}

TEST(IntakeRules, LinesAndFolderListing) {
  using FileFiling::SplitLines;
  EXPECT_EQ(SplitLines("a\r\nb\rc\nd"), QStringList({"a", "b", "c", "d"}));
  EXPECT_EQ(SplitLines("a\n"), QStringList({"a"}));
  EXPECT_EQ(SplitLines("\n"), QStringList({""}));
  EXPECT_TRUE(SplitLines("").isEmpty());

  const QString folder = TestEnv::makeDir("listing");
  for (const char* name : {"b.rsp", "A.837", "C.TXT", ".sablecrest-XXXX12"}) writeFile(folder + name, "x");
  QDir().mkpath(folder + "Other");
  EXPECT_EQ(FilesWaitingIn(folder), QStringList({"A.837", "b.rsp", "C.TXT"}));
  EXPECT_TRUE(FilesWaitingIn(folder + "missing").isEmpty());
}

TEST(Filing, CopiesKeepTheTimeAndReplaceTwinsOfAnotherCase) {
  const QString from = TestEnv::makeDir("from");
  const QString to = TestEnv::makeDir("to");
  writeFile(from + "report.rsp", "NEW\r\n");
  setModified(from + "report.rsp", receivedAt());
  writeFile(to + "Report.RSP", "STRAY\r\n");
  writeFile(to + "REPORT.RSP", "OLD\r\n");

  FileFiling::CopyInto(from + "report.rsp", to, "REPORT.RSP");
  EXPECT_EQ(entries(to), QStringList({"REPORT.RSP"}));
  EXPECT_EQ(readFile(to + "REPORT.RSP"), "NEW\r\n");
  EXPECT_EQ(QFileInfo(to + "REPORT.RSP").lastModified(), receivedAt());
  EXPECT_TRUE(QFileInfo::exists(from + "report.rsp"));

  FileFiling::MoveInto(from + "report.rsp", to, "REPORT.RSP");
  EXPECT_FALSE(QFileInfo::exists(from + "report.rsp"));
  // A file that already is its own target stays.
  FileFiling::MoveInto(to + "REPORT.RSP", to, "REPORT.RSP");
  EXPECT_EQ(readFile(to + "REPORT.RSP"), "NEW\r\n");
  // A twin in its own folder is renamed, in effect.
  writeFile(to + "lower.rsp", "L\r\n");
  FileFiling::MoveInto(to + "lower.rsp", to, "LOWER.RSP");
  EXPECT_EQ(entries(to), QStringList({"LOWER.RSP", "REPORT.RSP"}));

  EXPECT_EQ(FileFiling::FindFileNoCase(to + "report.rsp"), to + "REPORT.RSP");
  EXPECT_TRUE(FileFiling::FindFileNoCase(to + "none.rsp").isEmpty());
}

TEST(Filing, AFailedOrUndoneCopyLeavesTheTargetAsItWas) {
  const QString from = TestEnv::makeDir("from2");
  const QString to = TestEnv::makeDir("to2");
  writeFile(from + "A.RSP", "NEW\r\n");
  writeFile(to + "A.RSP", "OLD\r\n");

  EXPECT_THROW(FileFiling::CopyInto(from + "A.RSP", to + "missing/", "A.RSP"), FileFiling::FileFilingError);
  EXPECT_THROW(FileFiling::CopyInto(from + "GONE.RSP", to, "A.RSP"), FileFiling::FileFilingError);
  EXPECT_EQ(entries(to), QStringList({"A.RSP"}));

  {
    FileFiling::StagedCopy copy(from + "A.RSP", to, "A.RSP");
    EXPECT_EQ(entries(to).size(), 2);  // the staged copy beside the target
    copy.place();
    EXPECT_EQ(readFile(to + "A.RSP"), "NEW\r\n");
    copy.undo();
  }
  EXPECT_EQ(entries(to), QStringList({"A.RSP"}));
  EXPECT_EQ(readFile(to + "A.RSP"), "OLD\r\n");
  {
    FileFiling::StagedCopy copy(from + "A.RSP", to, "B.RSP");
    copy.place();
  }  // never finished: undone
  EXPECT_EQ(entries(to), QStringList({"A.RSP"}));
}

TEST(Filing, AMoveWithinOneFileSystemKeepsDataTimeAndCanBeUndone) {
  const QString from = TestEnv::makeDir("from3");
  const QString to = TestEnv::makeDir("to3");
  writeFile(from + "a.rsp", "MOVED\r\n");
  setModified(from + "a.rsp", receivedAt());
  writeFile(to + "A.RSP", "OLD\r\n");
  {
    FileFiling::StagedCopy copy(from + "a.rsp", to, "A.RSP", true);
    copy.place();
    EXPECT_EQ(readFile(to + "A.RSP"), "MOVED\r\n");
    copy.undo();
  }
  EXPECT_EQ(readFile(to + "A.RSP"), "OLD\r\n");
  EXPECT_EQ(readFile(from + "a.rsp"), "MOVED\r\n");
  EXPECT_EQ(entries(to), QStringList({"A.RSP"}));

  FileFiling::MoveInto(from + "a.rsp", to, "A.RSP");
  EXPECT_FALSE(QFileInfo::exists(from + "a.rsp"));
  EXPECT_EQ(readFile(to + "A.RSP"), "MOVED\r\n");
  EXPECT_EQ(QFileInfo(to + "A.RSP").lastModified(), receivedAt());
  EXPECT_EQ(entries(to), QStringList({"A.RSP"}));
}
