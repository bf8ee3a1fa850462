#include <gtest/gtest.h>

#include "shell/WebParser.h"

using namespace WebParser;

TEST(WebParser, TagValues) {
  struct Case {
    QString text;
    QString path;
    QString value;
  };
  const Case cases[] = {
      {"<A><B>1</B></A>", "A/B", "1"},
      {"<A><B>1</B></A>", "B", "1"},
      {"<A><B>1</B></A>", "A", "<B>1</B>"},
      {"<X><A><B>deep</B></A></X>", "X/A/B", "deep"},
      {"<BPR02 />", "BPR02", ""},
      {"<BPR02>12.50</BPR02><BPR02 />", "BPR02", ""},
      {"<BPR02>12.50</BPR02>", "BPR02", "12.50"},
      {"<N1> ACME\r\n CLINIC </N1>", "N1", " ACME\r\n CLINIC "},
      {"<ST02x>9</ST02x><ST02>7</ST02>", "ST02", "9</ST02x><ST02>7"},
      {"<ST02>7", "ST02", ""},
      {"<A>1</A>", "B", ""},
      {"<E></E>", "E", ""},
      {"<C a=\"1\">x</C>", "C", "x"},
      {"", "A", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((c.text + " / " + c.path).toStdString());
    EXPECT_EQ(GetTagValue(c.text, c.path), c.value);
  }
}

TEST(WebParser, CountingAndNthValues) {
  EXPECT_EQ(CountTags("<C>1</C><C>2</C>", "C"), 2);
  EXPECT_EQ(CountTags("<C a=\"1\">x</C>", "C"), 0);
  EXPECT_EQ(CountTags("<c>1</c>", "C"), 0);
  EXPECT_EQ(CountTags("<C>1</C>", ""), 0);
  EXPECT_EQ(CountTags("", "C"), 0);

  const QString two = "<C>1</C><C>2</C>";
  EXPECT_EQ(GetNthTagValue(two, "C", 1), "1");
  EXPECT_EQ(GetNthTagValue(two, "C", 0), "1");
  EXPECT_EQ(GetNthTagValue(two, "C", 2), "2");
  EXPECT_EQ(GetNthTagValue(two, "C", 3), "");
  EXPECT_EQ(GetNthTagValue("<CLP><CLP01>A</CLP01></CLP><CLP><CLP01>B</CLP01></CLP>", "CLP", 2), "<CLP01>B</CLP01>");
  // Two openings but the first element never closes: no whole second element.
  EXPECT_EQ(GetNthTagValue("<C>1<C>2", "C", 2), "");
}
