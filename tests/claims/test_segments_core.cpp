#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>

#include "claims/x12/ANSI5010Segments.h"
#include "tests/support/TestEnv.h"

using namespace ANSI5010Segments;

namespace {
Money M(const char* text) { return Money::parse(QString::fromLatin1(text)); }
}  // namespace

TEST(SegmentCore, FinishSegmentTrimsOnlyTrailingEmptyElementsAndCountsWhatItKeeps) {
  struct Case {
    const char* raw;
    const char* finished;
  };
  const Case cases[] = {
      {"REF*EI*", "REF*EI~"},
      {"N3**", ""},
      {"HI*:", ""},
      {"SV1*HC:99213*50*UN*1***:::", "SV1*HC:99213*50*UN*1~"},
      {"NM1*IL*1*DOE*JOHN****MI*A123", "NM1*IL*1*DOE*JOHN****MI*A123~"},
      {"CLM*1*10***11:B:1*Y*A*Y*Y*P*AA:::TX:*02", "CLM*1*10***11:B:1*Y*A*Y*Y*P*AA:::TX:*02~"},
      {"DTP*472*D8*20240105~", "DTP*472*D8*20240105~"},
      {"N3**~", "N3**~"},
      {"", ""},
      {"LX", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raw);
    X12Writer w;
    w.SegmentCount = 7;
    const QString out = w.FinishSegment(QString::fromLatin1(c.raw));
    EXPECT_EQ(out, QString::fromLatin1(c.finished));
    EXPECT_EQ(w.SegmentCount, out.isEmpty() ? 7 : 8);
  }
}

TEST(SegmentCore, DiagnosticModeAnnotatesCountedSegmentsButNotEnvelopes) {
  X12Writer w;
  w.DiagnosticMode = true;
  w.CurrentLoopLabel = "  LOOP 1000A  ";
  w.SegmentCount = 2;
  EXPECT_EQ(w.FinishSegment("NM1*41*2*SMITH CLINIC*****46*12345"),
            "  LOOP 1000A  NM1*41*2*SMITH CLINIC*****46*12345~3\r\n");
  EXPECT_EQ(w.FinishSegment("PER*IC*ANY BODY*TE*5550101234"), "  LOOP 1000A  PER*IC*ANY BODY*TE*5550101234~4\r\n");
  EXPECT_EQ(w.FinishSegment("N3**"), "");
  EXPECT_EQ(w.SegmentCount, 4);
  EXPECT_EQ(w.FinishEnvelope("GE*1*2~"), "GE*1*2~\r\n");
  EXPECT_EQ(w.SegmentCount, 4);
  w.DiagnosticMode = false;
  EXPECT_EQ(w.FinishEnvelope("GE*1*2~"), "GE*1*2~");
}

TEST(SegmentCore, CleanElementStripsThenUppercasesThenCutsOrTrims) {
  struct Case {
    QString value;
    int length;
    char mode;
    QString expected;
  };
  const Case cases[] = {
      {"smith*jones~", 5, 'L', "SMITH"},
      {"  a:b  ", 0, ' ', "AB"},
      {"  a:b  ", 3, 'r', "  A"},
      {"abc", 10, 'l', "ABC"},
      {"line\r\nbreak  ", 40, 'R', "LINEBREAK"},
      // Only a-z change case: Latin-1 letters are left as they are.
      {QString::fromLatin1("m\xfcller \xe9"), 20, 'L', QString::fromLatin1("M\xfcLLER \xe9")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.toStdString());
    EXPECT_EQ(CleanElement(c.value, c.length, QLatin1Char(c.mode)), c.expected);
  }
}

TEST(SegmentCore, UpperAsciiChangesOnlySmallLettersAndKeepsNullAndEmptyApart) {
  struct Case {
    QString value;
    QString expected;
  };
  const Case cases[] = {
      {QString(), QString()},
      {QStringLiteral(""), QStringLiteral("")},
      {QStringLiteral("ABC 123"), QStringLiteral("ABC 123")},
      {QStringLiteral("aBc"), QStringLiteral("ABC")},
      {QStringLiteral("ABz"), QStringLiteral("ABZ")},
      {QStringLiteral("a"), QStringLiteral("A")},
      {QStringLiteral("`{@["), QStringLiteral("`{@[")},
      {QString::fromLatin1("\xe9t\xe9"), QString::fromLatin1("\xe9T\xe9")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.toStdString());
    const QString upper = UpperAscii(c.value);
    EXPECT_EQ(upper, c.expected);
    EXPECT_EQ(upper.isNull(), c.expected.isNull());
  }
  // The text given is never changed through a copy that shares it.
  const QString given = QStringLiteral("mixed Case");
  const QString kept = given;
  EXPECT_EQ(UpperAscii(kept), QStringLiteral("MIXED CASE"));
  EXPECT_EQ(given, QStringLiteral("mixed Case"));
  EXPECT_EQ(kept, QStringLiteral("mixed Case"));
}

TEST(SegmentCore, FormatAmountWritesMagnitudesWithAtMostTwoDecimals) {
  struct Case {
    const char* amount;
    const char* plain;
    const char* zeroAsText;
  };
  const Case cases[] = {
      {"125", "125", "125"},
      {"125.50", "125.5", "125.5"},
      {"0.5", ".5", ".5"},
      {"12.345", "12.35", "12.35"},
      {"12.3449", "12.34", "12.34"},
      {"-12.345", "12.35", "12.35"},
      {"0.005", ".01", ".01"},
      {"0.0049", "", "0"},
      {"-20", "20", "20"},
      {"-0.25", ".25", ".25"},
      {"0", "", "0"},
      {"1000000.10", "1000000.1", "1000000.1"},
      {"100.00", "100", "100"},
      {"0.10", ".1", ".1"},
      {"10.05", "10.05", "10.05"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.amount);
    EXPECT_EQ(FormatAmount(M(c.amount)), QString::fromLatin1(c.plain));
    EXPECT_EQ(FormatAmount(M(c.amount), true), QString::fromLatin1(c.zeroAsText));
  }
}

TEST(SegmentCore, SignedAmountAndQuantityFormats) {
  struct Case {
    const char* value;
    const char* signedAmount;
    const char* service;
    const char* adjustment;
  };
  const Case cases[] = {
      {"0", "", "0", ""},
      {"0.5", ".5", ".5", ".5"},
      {"-2", "-2", "2", "-2"},
      {"1.2345", "1.23", "1.235", "1.235"},
      {"-1.0005", "-1", "1.001", "-1.001"},
      {"1.0004", "1", "1", "1"},
      {"-0.0004", "", "0", ""},
      {"-0.004", "", ".004", "-.004"},
      {"12.500", "12.5", "12.5", "12.5"},
      {"3", "3", "3", "3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(FormatSignedAmount(M(c.value)), QString::fromLatin1(c.signedAmount));
    EXPECT_EQ(FormatServiceQuantity(M(c.value)), QString::fromLatin1(c.service));
    EXPECT_EQ(FormatAdjustmentQuantity(M(c.value)), QString::fromLatin1(c.adjustment));
  }
}

TEST(SegmentCore, DatesOnOrBeforeTheZeroDayAreAbsent) {
  EXPECT_EQ(FormatDateValue(QDate()), "");
  EXPECT_EQ(FormatDateValue(QDate(1899, 12, 30)), "");
  EXPECT_EQ(FormatDateValue(QDate(1850, 1, 1)), "");
  EXPECT_EQ(FormatDateValue(QDate(1899, 12, 31)), "18991231");
  EXPECT_EQ(FormatDateValue(QDate(2024, 1, 5)), "20240105");
}

TEST(SegmentCore, ListTestNeedsTheWholeCode) {
  EXPECT_TRUE(InCodeList("TX", ValidStateCodes));
  EXPECT_FALSE(InCodeList("tx", ValidStateCodes));
  EXPECT_FALSE(InCodeList("T", ValidStateCodes));
  EXPECT_FALSE(InCodeList("", ValidStateCodes));
  EXPECT_EQ(QString(ValidStateCodes).count(';'), 56);
  EXPECT_EQ(X12Writer::RepetitionSeparatorFor("TMHP"), "|");
  EXPECT_EQ(X12Writer::RepetitionSeparatorFor("AVAILITY"), "^");
}

TEST(SegmentCore, WriteAppendsLatin1BytesAndIgnoresEmptyTexts) {
  QByteArray bytes;
  X12Writer w;
  w.write("NM1*85~");  // nothing attached yet: nothing written anywhere
  w.attach(&bytes);
  w.write("NM1*85*2*CAF\u00c9~");
  w.write(QString());
  w.write("N3*NA~");
  // Outside Latin-1 each UTF-16 unit is one '?' (Ł, and both halves of an emoji).
  w.write(QString::fromUtf8("REF*\xc5\x81\xf0\x9f\x98\x80~"));
  EXPECT_EQ(bytes, QByteArray("NM1*85*2*CAF\xc9~N3*NA~REF*???~"));
}

TEST(SegmentCore, WriteFlushesEachSegmentToTheFileAndReportsAFailedWrite) {
  const QString path = TestEnv::makeDir("claims") + "600552545.837";
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  X12Writer w;
  w.attach(&file);
  w.write("ST*837*0001*005010X222A1~");
  // Flushed already: another reader sees the segment while the file is open.
  QFile reader(path);
  ASSERT_TRUE(reader.open(QIODevice::ReadOnly));
  EXPECT_EQ(reader.readAll(), QByteArray("ST*837*0001*005010X222A1~"));

  QBuffer closed;  // never opened: every write fails
  w.attach(&closed);
  EXPECT_THROW(w.write("SE*2*0001~"), X12OutputError);

  QFile full("/dev/full");
  if (full.open(QIODevice::WriteOnly)) {
    w.attach(&full);
    EXPECT_THROW(w.write("SE*2*0001~"), X12OutputError);
  }
}
