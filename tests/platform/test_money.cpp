#include <gtest/gtest.h>

#include <limits>

#include "platform/Money.h"

namespace {

Money M(const char* text) { return Money::parse(QString::fromLatin1(text)); }

TEST(Money, ParsesDecimalTextExactly) {
  struct Case { const char* text; int64_t raw; };
  const Case cases[] = {
      {"125.35", 1253500},  {"-1", -10000},          {"+.5", 5000},      {"7.", 70000},
      {"  12.3456 ", 123456}, {"\t-0.0001", -1},      {"0", 0},           {"-0", 0},
      {"00012.10", 121000},   {"922337203685477.5807", std::numeric_limits<int64_t>::max()},
      {"-922337203685477.5807", -std::numeric_limits<int64_t>::max()},
  };
  for (const Case& c : cases) {
    const auto m = Money::tryParse(QString::fromLatin1(c.text));
    ASSERT_TRUE(m.has_value()) << c.text;
    EXPECT_EQ(m->raw(), c.raw) << c.text;
  }
}

TEST(Money, RefusesBadTextNamingIt) {
  const char* bad[] = {"12.3.4", "", "   ", "abc", "1e5", "1.23456", ".", "-", "+-1", "--1", "1 2",
                       "1,000", "0x10", "12a", "922337203685477.5808", "1000000000000000",
                       "99999999999999999999999"};
  for (const char* text : bad) {
    EXPECT_FALSE(Money::tryParse(QString::fromLatin1(text)).has_value()) << text;
    try {
      Money::parse(QString::fromLatin1(text));
      ADD_FAILURE() << "accepted " << text;
    } catch (const MoneyError& e) {
      EXPECT_NE(std::string(e.what()).find(std::string("\"") + text + "\""), std::string::npos) << e.what();
    }
  }
}

// The range is symmetric, so every amount has a negation and an absolute value;
// a text just beyond either end is refused as too large, naming the text.
// A control character in a refused text is shown, not passed on: a NUL once
// ended the message in the middle of the text.
TEST(Money, RefusedTextWithControlCharactersIsNamedWhole) {
  const QString text = QString::fromLatin1("12\0\x31\r", 5);
  try {
    Money::parse(text);
    ADD_FAILURE() << "accepted";
  } catch (const MoneyError& e) {
    EXPECT_STREQ(e.what(), "\"12\\x001\\x0d\" is not a valid amount");
  }
}

TEST(Money, RangeIsSymmetricAndTextsBeyondItAreTooLarge) {
  struct Case { const char* text; bool accepted; };
  const Case cases[] = {
      {"922337203685477.5807", true},   {"-922337203685477.5807", true},
      {"922337203685477.5808", false},  {"-922337203685477.5808", false},
      {"922337203685477.6", false},     {"-922337203685477.6", false},
      {"922337203685478", false},       {"-922337203685478", false},
      {"922337203685477", true},        {"-922337203685477", true},
      {"0922337203685477.5807", true},  {"99999999999999999999999999.5", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto m = Money::tryParse(QString::fromLatin1(c.text));
    EXPECT_EQ(m.has_value(), c.accepted);
    if (m) {
      EXPECT_EQ((-*m).toString(), (m->isNegative() ? m->abs() : -*m).toString());
      EXPECT_FALSE(m->abs().isNegative());
      EXPECT_LE(*m, Money::max());
      EXPECT_GE(*m, Money::min());
      continue;
    }
    try {
      Money::parse(QString::fromLatin1(c.text));
      ADD_FAILURE() << "accepted";
    } catch (const MoneyError& e) {
      EXPECT_NE(std::string(e.what()).find(std::string("\"") + c.text + "\" is too large"), std::string::npos) << e.what();
    }
  }
  EXPECT_EQ(Money::min(), -Money::max());
  // A text that is no number stays "not a valid amount", however long.
  EXPECT_THROW(
      {
        try {
          Money::parse("99999999999999999999x");
        } catch (const MoneyError& e) {
          EXPECT_NE(std::string(e.what()).find("not a valid amount"), std::string::npos) << e.what();
          throw;
        }
      },
      MoneyError);
}

TEST(Money, ArithmeticIsExact) {
  EXPECT_TRUE((M("125.35") + M("-100.25") - M("25.10")).isZero());
  Money sum;
  for (int i = 0; i < 10; ++i) sum += M("0.1");
  EXPECT_EQ(sum, M("1"));
  sum -= M("0.3");
  EXPECT_EQ(sum.toString(), "0.7");
  EXPECT_EQ((M("12.34") * 3).toString(), "37.02");
  EXPECT_EQ((-M("2.5")).raw(), -25000);
  EXPECT_LT(M("-0.01"), Money());
  EXPECT_GT(M("10.0001"), M("10"));
  EXPECT_EQ(M("3.50"), Money::fromCents(350));
  EXPECT_EQ(M("-4"), Money::fromInt(-4));
  EXPECT_EQ(M("-4.75").abs(), M("4.75"));
  EXPECT_EQ(M("-4.75").truncatedToInt(), -4);
}

TEST(Money, RoundsHalvesAwayFromZero) {
  struct Case { const char* value; int decimals; const char* expected; };
  const Case cases[] = {
      {"1.005", 2, "1.01"},  {"-1.005", 2, "-1.01"}, {"1.0049", 2, "1"},   {"-1.0049", 2, "-1"},
      {"2.5", 0, "3"},       {"-2.5", 0, "-3"},      {"2.4999", 0, "2"},   {"1.2345", 3, "1.235"},
      {"-1.2344", 3, "-1.234"}, {"9.9999", 3, "10"}, {"1.2345", 4, "1.2345"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(M(c.value).rounded(c.decimals).toString(), c.expected) << c.value << " to " << c.decimals;
  EXPECT_EQ(M("0.125").roundedToCents(), M("0.13"));
  EXPECT_EQ(M("-0.125").roundedToCents(), M("-0.13"));
  EXPECT_THROW(Money::fromRaw(std::numeric_limits<int64_t>::max()).rounded(0), MoneyError);
}

TEST(Money, PlainAndFixedText) {
  EXPECT_EQ(M("125.35").toString(), "125.35");
  EXPECT_EQ(M("-0.5").toString(), "-0.5");
  EXPECT_EQ(Money().toString(), "0");
  EXPECT_EQ(M("12.000").toString(), "12");
  EXPECT_EQ(Money::fromRaw(std::numeric_limits<int64_t>::min()).toString(), "-922337203685477.5808");
  EXPECT_EQ(M("3.5").toFixed(2), "3.50");
  EXPECT_EQ(M("2.5").toFixed(0), "3");
  EXPECT_EQ(M("1.2345").toFixed(3), "1.235");
  EXPECT_EQ(M("-0.001").toFixed(2), "0.00");  // never "-0.00"
  EXPECT_EQ(M("-7.125").toFixed(2), "-7.13");
  EXPECT_EQ(M("1.5").toFixed(6), "1.500000");
}

// Zero under a mask without a '0' placeholder shows nothing ("" for "#.##"):
// X12 amounts never carry a bare "0" from such a mask, and a three-section
// mask names what zero shows.
TEST(Money, FormatsWithDisplayMasks) {
  struct Case { const char* mask; const char* value; const char* expected; };
  const Case cases[] = {
      {"#.##", "125.35", "125.35"}, {"#.##", "0.5", ".5"},   {"#.##", "0", ""},
      {"#.##", "100", "100"},       {"#.##", "-25.1", "-25.1"}, {"#.##", "1.005", "1.01"},
      {"#.##", "-1.005", "-1.01"},  {"#.##", "0.004", ""},   {"#.##", "-0.004", ""},
      {"#.##", "12.3456", "12.35"}, {"#.##", "0.995", "1"},  {"#.##", "1234567.891", "1234567.89"},
      {"#.00", "0.5", ".50"},       {"#.00", "0", ".00"},    {"#.00", "125", "125.00"},
      {"#.00", "-3.456", "-3.46"},
      {"0.00", "0", "0.00"},        {"0.00", "0.5", "0.50"}, {"0.00", "-0.5", "-0.50"},
      {"0.00", "1.999", "2.00"},    {"0.00", "-0.001", "0.00"},
      {"$0.00", "12.5", "$12.50"},  {"$0.00", "-12.5", "$-12.50"}, {"$0.00", "0", "$0.00"},
      {"$#.00", "0.07", "$.07"},    {"$#.00", "1234.5", "$1234.50"}, {"$#.00", "0", "$.00"},
      {"0.00;-0.00", "-7.125", "-7.13"}, {"0.00;-0.00", "7.125", "7.13"}, {"0.00;-0.00", "0", "0.00"},
      {"0.00;-0.00", "-0.004", "0.00"},
      {"#.##;#.##;0", "0", "0"},    {"#.##;#.##;0", "-5.5", "5.5"}, {"#.##;#.##;0", "5.5", "5.5"},
      {"#.##;#.##;0", "0.001", "0"}, {"#.##;#.##;0", "-0.004", "0"},
      {"#.##;-#.##", "-5.5", "-5.5"}, {"#.##;-#.##", "0", ""}, {"#.##;-#.##", "2", "2"},
      {"#.##;-#.##", "-0.001", ""},
      {"#.###;#.###;0", "1.2345", "1.235"}, {"#.###;#.###;0", "-1.2345", "1.235"},
      {"#.###;#.###;0", "0.0004", "0"}, {"#.###;#.###;0", "0", "0"}, {"#.###;#.###;0", "0.0005", ".001"},
      {"Total:  $#,###,###.00", "1234567.5", "Total:  $1,234,567.50"},
      {"Total:  $#,###,###.00", "0", "Total:  $.00"},
      {"Total:  $#,###,###.00", "999.999", "Total:  $1,000.00"},
      {"Total:  $#,###,###.00", "12345678901.25", "Total:  $12,345,678,901.25"},
      {"Total:  $#,###,###.00", "-1234.5", "Total:  $-1,234.50"},
      {"Total:  $#,###,###.00", "12", "Total:  $12.00"},
      // Quoted text is literal, placeholders and separators included.
      {"'#'0 \"a;b.\"", "7", "#7 a;b."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(M(c.value).format(QString::fromLatin1(c.mask)), QString::fromLatin1(c.expected))
        << "mask " << c.mask << " value " << c.value;
}

}  // namespace
