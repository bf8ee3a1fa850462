#include <gtest/gtest.h>

#include "claims/x12/ANSI5010Segments.h"

using namespace ANSI5010Segments;

namespace {
// 5 January 2024, 14:35:45: the clock every envelope test writes under.
void fixClock() { qputenv("SABLECREST_NOW", "2024-01-05T14:35:45"); }

ISAFields ordinaryIsa() {
  ISAFields f;
  f.senderQualifier = "ZZ";
  f.senderId = "S1";
  f.receiverQualifier = "01";
  f.receiverId = "R1";
  f.repetitionSeparator = "^";
  f.controlNumber = 600552545;
  f.acknowledgment = "1";
  f.usage = "P";
  return f;
}
}  // namespace

TEST(EnvelopeSegments, IsaIsOneHundredSixCharactersWithPaddedFixedFields) {
  fixClock();
  X12Writer w;
  const QString blanks10(10, ' ');
  const QString isa = WriteISA(w, ordinaryIsa());
  EXPECT_EQ(isa, "ISA*00*" + blanks10 + "*00*" + blanks10 + "*ZZ*S1" + QString(13, ' ') + "*01*R1" +
                     QString(13, ' ') + "*240105*1435*^*00501*600552545*1*P*:~");
  EXPECT_EQ(isa.size(), 106);
  EXPECT_EQ(w.SegmentCount, 0);

  ISAFields f = ordinaryIsa();
  f.authorization = "ABCDEFGHIJKL";
  f.security = "pw";
  f.senderId = "A-VERY-LONG-SENDER-ID";
  f.controlNumber = 1234567;
  f.senderQualifier = "Z";  // a short qualifier still keeps every later field in place
  const QString cut = WriteISA(w, f);
  EXPECT_EQ(cut.size(), 106);
  EXPECT_EQ(cut.mid(3, 15), "*03*ABCDEFGHIJ*");
  EXPECT_EQ(cut.mid(17, 15), "*01*pw        *");
  EXPECT_EQ(cut.mid(31, 20), "*Z *A-VERY-LONG-SEN*");
  EXPECT_EQ(cut.mid(89, 11), "*001234567*");
  EXPECT_EQ(cut.at(104), QLatin1Char(':'));
  EXPECT_EQ(cut.at(105), QLatin1Char('~'));
}

TEST(EnvelopeSegments, GroupAndInterchangeFrames) {
  fixClock();
  X12Writer w;
  EXPECT_EQ(WriteGS(w, "HC", "SENDER", "RECV", 600552545, "005010X222A1"),
            "GS*HC*SENDER*RECV*20240105*1435*600552545*X*005010X222A1~");
  EXPECT_EQ(WriteGE(w, 2, 600552545), "GE*2*600552545~");
  EXPECT_EQ(WriteIEA(w, 1, 1234567), "IEA*1*001234567~");
  EXPECT_EQ(w.SegmentCount, 0);
}

TEST(EnvelopeSegments, TransactionSetCountsItsSegmentsFromStToSe) {
  fixClock();
  X12Writer w;
  w.SegmentCount = 99;  // left over from an earlier set
  w.SegmentCount = 0;
  EXPECT_EQ(WriteST(w, "837", 1, "005010X222A1"), "ST*837*0001*005010X222A1~");
  EXPECT_EQ(WriteBHT(w, "00", "5052545000", "CH", "0019"), "BHT*0019*00*5052545000*20240105*1435*CH~");
  for (int i = 0; i < 23; ++i) w.FinishSegment("LX*1");
  EXPECT_EQ(w.SegmentCount, 25);
  EXPECT_EQ(WriteSE(w, 1), "SE*26*0001~");
  EXPECT_EQ(WriteST(w, "837", 12345, "005010X223A2"), "ST*837*12345*005010X223A2~");
}

TEST(EnvelopeSegments, HierarchicalLevels) {
  X12Writer w;
  EXPECT_EQ(WriteHL(w, 1, 0, "20", "1"), "HL*1**20*1~");
  EXPECT_EQ(WriteHL(w, 3, 2, "23", "0"), "HL*3*2*23*0~");
}

TEST(EnvelopeSegments, DiagnosticModeGivesEnvelopesLineBreaksOnlyAndLabelsTheRest) {
  fixClock();
  X12Writer w;
  w.DiagnosticMode = true;
  w.CurrentLoopLabel = " TRANSACTION SET HEADER  ";
  const QString isa = WriteISA(w, ordinaryIsa());
  EXPECT_EQ(isa.size(), 108);
  EXPECT_TRUE(isa.startsWith("ISA*00*"));
  EXPECT_TRUE(isa.endsWith("*:~\r\n"));
  EXPECT_EQ(WriteGS(w, "HC", "S", "R", 7, "005010X222A1"), "GS*HC*S*R*20240105*1435*7*X*005010X222A1~\r\n");
  w.SegmentCount = 0;
  EXPECT_EQ(WriteST(w, "837", 1, "005010X222A1"), " TRANSACTION SET HEADER  ST*837*0001*005010X222A1~1\r\n");
  EXPECT_EQ(WriteIEA(w, 1, 7), "IEA*1*000000007~\r\n");
}
