// The update list as the update server publishes it: records split on ';',
// read strictly enough that a cut line is an error naming it.
#include <gtest/gtest.h>

#include <QFile>

#include "shell/UpdateChecker.h"
#include "shell/UpdateFile.h"
#include "tests/support/TestEnv.h"

TEST(UpdateFile, SplitTextKeepsInnerEmptiesOnlyWhenAskedAndNeverATrailingOne) {
  struct Case {
    const char* text;
    bool keepEmpty;
    QStringList pieces;
  };
  const Case cases[] = {
      {"a;b;c", true, {"a", "b", "c"}},
      {"a;;c", true, {"a", "", "c"}},
      {"a;;c", false, {"a", "c"}},
      {";a", true, {"", "a"}},
      {"a;", true, {"a"}},
      {"a;;", true, {"a", ""}},
      {"", true, {}},
  };
  for (const Case& c : cases) {
    QStringList list;
    SplitText(c.text, ';', &list, c.keepEmpty);
    EXPECT_EQ(list, c.pieces) << c.text;
  }
  EXPECT_THROW(SplitText("a;b", ';', nullptr, true), std::invalid_argument);
}

TEST(UpdateFile, RecordReadsItsNineFieldsAndNumbersThatAreNoNumbersAsZero) {
  const TUpdateRecord r("FILE;TOBRIN.EXE;x;5;2;3;9;0;x;ignored");
  EXPECT_TRUE(r.isFile());
  EXPECT_EQ(r.FileName, "TOBRIN.EXE");
  EXPECT_EQ(r.versionText(), "5.2.3.9");
  const TUpdateRecord odd("NEWS;A;;;x;7;;1;t");
  EXPECT_FALSE(odd.isFile());
  EXPECT_EQ(odd.versionText(), "0.0.7.0");
  EXPECT_EQ(odd.Number, 1);
}

TEST(UpdateFile, LineWithoutANonEmptyNinthFieldIsAnErrorNamingFileAndLine) {
  const QString file = TestEnv::makeDir("list") + "updates5.txt";
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("FILE;TOBRIN.EXE;x;5;2;3;9;0;x\r\n\r\nFILE;TOBRIN.EXE;x;5;2;3;9;0;\r\n");
  }
  try {
    TUpdateFile::fromFile(file);
    FAIL() << "the cut line was read";
  } catch (const UpdateFileError& e) {
    EXPECT_TRUE(e.message().contains(file)) << e.message().toStdString();
    EXPECT_TRUE(e.message().contains("line 3")) << e.message().toStdString();
    EXPECT_TRUE(e.message().endsWith("FILE;TOBRIN.EXE;x;5;2;3;9;0;")) << e.message().toStdString();
  }
  EXPECT_THROW(TUpdateFile::fromFile(file + ".missing"), UpdateFileError);
}

TEST(UpdateFile, ItemsOutsideTheListRaiseGetkeyIndexOutOfRange) {
  const TUpdateFile list = TUpdateFile::fromText("FILE;A;x;1;0;0;0;0;x\nFILE;B;x;2;0;0;0;0;x\n");
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Items(1).FileName, "B");
  for (int bad : {-1, 2}) {
    try {
      list.Items(bad);
      FAIL() << bad;
    } catch (const std::out_of_range& e) {
      EXPECT_STREQ(e.what(), "Getkey index out of range");
    }
  }
}

TEST(UpdateFile, ListedNamesNameFilesByBaseNameInAnyCaseWithoutExe) {
  struct Case {
    const char* listed;
    const char* file;
    bool same;
  };
  const Case cases[] = {
      {"TOBRIN.EXE", "/opt/sablecrest/tobrin", true},  {"TOBRIN.EXE", "tobrin.exe", true},
      {"UPDATEME4.EXE", "/p/updateme4.exe", true},     {"UPDATEME.EXE", "/p/UPDATEME4.EXE", false},
      {"TOBRIN.EXE", "/p/xtobrin", false},             {"", "tobrin", false},
  };
  for (const Case& c : cases) EXPECT_EQ(UpdateChecker::SameFileName(c.listed, c.file), c.same) << c.listed << " " << c.file;
}
