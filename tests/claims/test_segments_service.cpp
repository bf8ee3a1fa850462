#include <gtest/gtest.h>

#include "claims/x12/ANSI5010Segments.h"

using namespace ANSI5010Segments;

namespace {
Money M(const char* text) { return Money::parse(QString::fromLatin1(text)); }

SV1Fields officeVisitLine() {
  SV1Fields f;
  f.qualifier = "HC";
  f.procedure = "99213";
  f.modifiers = {"", "25", "", ""};
  f.charge = M("75");
  f.unit = "UN";
  f.count = M("1");
  f.pointers = "1:2";
  return f;
}
}  // namespace

TEST(ServiceLineSegments, ProfessionalLine) {
  struct Case {
    const char* what;
    void (*change)(SV1Fields&);
    QString expected;
  };
  const Case cases[] = {
      {"plain", [](SV1Fields&) {}, "SV1*HC:99213:25*75*UN*1***1:2~"},
      {"description is the seventh component",
       [](SV1Fields& f) { f.description = " Office visit. "; }, "SV1*HC:99213:25::::Office visit*75*UN*1***1:2~"},
      {"no pointers with emergency keeps the empty pointer composite",
       [](SV1Fields& f) { f.pointers.clear(); f.emergency = "Y"; }, "SV1*HC:99213:25*75*UN*1***:::**Y~"},
      {"emergency other than Y is dropped with the pointer composite",
       [](SV1Fields& f) { f.pointers.clear(); f.emergency = "N"; }, "SV1*HC:99213:25*75*UN*1~"},
      {"half a unit", [](SV1Fields& f) { f.count = M("0.5"); }, "SV1*HC:99213:25*75*UN*.5***1:2~"},
      {"negative count without sign", [](SV1Fields& f) { f.count = M("-1"); }, "SV1*HC:99213:25*75*UN*1***1:2~"},
      {"zero count", [](SV1Fields& f) { f.count = M("0"); }, "SV1*HC:99213:25*75*UN*0***1:2~"},
      {"zero charge", [](SV1Fields& f) { f.charge = M("0"); }, "SV1*HC:99213:25*0*UN*1***1:2~"},
      {"tiny charge still an amount", [](SV1Fields& f) { f.charge = M("0.001"); }, "SV1*HC:99213:25*0*UN*1***1:2~"},
      {"stored payment sign dropped", [](SV1Fields& f) { f.charge = M("-75.505"); }, "SV1*HC:99213:25*75.51*UN*1***1:2~"},
      {"place of service, EPSDT and family planning",
       [](SV1Fields& f) { f.placeOfService = "1*1"; f.epsdt = "Y"; f.familyPlanning = "N"; },
       "SV1*HC:99213:25*75*UN*1*11**1:2****Y*N~"},
      {"modifiers cleaned and packed", [](SV1Fields& f) { f.modifiers = {"2-6", "", "", "Q.W"}; },
       "SV1*HC:99213:26:QW*75*UN*1***1:2~"},
      {"procedure loses delimiters", [](SV1Fields& f) { f.procedure = "992:13"; f.modifiers = {}; },
       "SV1*HC:99213*75*UN*1***1:2~"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SV1Fields f = officeVisitLine();
    c.change(f);
    X12Writer w;
    EXPECT_EQ(WriteSV1(w, f), c.expected);
  }
  SV1Fields f = officeVisitLine();
  f.description = QString(90, 'd');
  X12Writer w;
  EXPECT_TRUE(WriteSV1(w, f).contains("::::" + QString(80, 'd') + "*75"));
}

TEST(ServiceLineSegments, InstitutionalLine) {
  X12Writer w;
  EXPECT_EQ(WriteSV2(w, {.revenueCode = "0450", .qualifier = "XX", .procedure = "99284", .charge = M("0"),
                         .count = M("2")}),
            "SV2*0450*HC:99284*0*UN*2~");
  EXPECT_EQ(WriteSV2(w, {.revenueCode = "0250", .qualifier = "HC", .charge = M("12.5"), .unit = "XY",
                         .count = M("1")}),
            "SV2*0250**12.5*UN*1~");
  EXPECT_EQ(WriteSV2(w, {.revenueCode = "0300", .qualifier = "IV", .procedure = "80053", .modifiers = {"", "9.1"},
                         .description = "Lab panel", .charge = M("100"), .unit = "DA", .count = M("1.25")}),
            "SV2*0300*IV:80053:91::::Lab panel*100*DA*1.25~");
}

TEST(ServiceLineSegments, DrugMeasurementPurchaseAndForms) {
  X12Writer w;
  EXPECT_EQ(WriteLX(w, 3), "LX*3~");
  EXPECT_EQ(WriteLIN(w, "00002-*7510-01"), "LIN**N4*00002-7510-01~");
  EXPECT_EQ(WriteLIN(w, ""), "");
  EXPECT_EQ(WriteCTP(w, "0010", "UN"), "CTP****10*UN~");
  EXPECT_EQ(WriteCTP(w, "007", "ML"), "CTP****7*ML~");
  EXPECT_EQ(WriteCTP(w, "0.5", "ML"), "CTP****.5*ML~");
  EXPECT_EQ(WriteCTP(w, "0", "UN"), "CTP****0*UN~");
  EXPECT_EQ(WriteCTP(w, "", ""), "");
  EXPECT_EQ(WriteMEA(w, "TR", "R1", "12.5"), "MEA*TR*R1*12.5~");
  EXPECT_EQ(WriteMEA(w, "TR", "", "12.5"), "");
  EXPECT_EQ(WritePS1(w, "1234567890", M("45.50")), "PS1*1234567890*45.5~");
  EXPECT_EQ(WritePS1(w, "1234567890", M("0")), "");
  EXPECT_EQ(WritePS1(w, "", M("10")), "");
  EXPECT_EQ(WriteLQ(w, "UT", "01.02"), "LQ*UT*01.02~");
  EXPECT_EQ(WriteLQ(w, "UT", ""), "");

  EXPECT_EQ(WriteFRM(w, "1", "n", 2), "FRM*1*N~");
  EXPECT_EQ(WriteFRM(w, "1", "X", 2), "");
  EXPECT_EQ(WriteFRM(w, "1", "", 2), "");
  EXPECT_EQ(WriteFRM(w, "1", "YN", 2), "");
  EXPECT_EQ(WriteFRM(w, "2", "free text", 3), "FRM*2**FREE TEXT~");
  EXPECT_EQ(WriteFRM(w, "6", "", 4, QDate(2024, 1, 5)), "FRM*6***20240105~");
  EXPECT_EQ(WriteFRM(w, "7", "50", 5), "FRM*7****50~");
  EXPECT_EQ(WriteFRM(w, "7", "50", 6), "");
  EXPECT_EQ(WriteFRM(w, "", "Y", 2), "");
}

TEST(ServiceLineSegments, OtherPayerAdjudication) {
  X12Writer w;
  EXPECT_EQ(WriteSVD(w, {.payerId = "12345", .paid = M("40"), .procedure = "992135", .modifiers = {"25"},
                         .paidUnits = "1"}),
            "SVD*12345*40*HC:99213:25**1~");
  EXPECT_EQ(WriteSVD(w, {.payerId = "12345", .paid = M("-0"), .procedure = "99213", .modifiers = {"", "", "59"},
                         .paidUnits = "2"}),
            "SVD*12345*0*HC:99213:59**2~");
  EXPECT_EQ(WriteSVD(w, {.payerId = "P1", .paid = M("-40.25"), .procedure = "J3301"}), "SVD*P1*40.25*HC:J3301~");

  const int before = w.SegmentCount;
  QString cas = WriteCAS({}, "CO", "45", M("0"), M("10"));
  EXPECT_EQ(cas, "CAS*CO*45*10**");
  cas = WriteCAS(cas, "PR", "253", M("0"), M("1.5"));
  EXPECT_EQ(cas, "CAS*CO*45*10**253*1.5**");
  EXPECT_EQ(w.SegmentCount, before);
  EXPECT_EQ(w.FinishSegment(cas), "CAS*CO*45*10**253*1.5~");
  EXPECT_EQ(w.SegmentCount, before + 1);

  QString counted = WriteCAS({}, "PR", "1", M("-2"), M("-20"));
  EXPECT_EQ(counted, "CAS*PR*1*20*-2*");
  counted = WriteCAS(counted, "", "2", M("1.5"), M("0"));
  EXPECT_EQ(w.FinishSegment(counted), "CAS*PR*1*20*-2*2*0*1.5~");
}
