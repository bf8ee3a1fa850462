#include <gtest/gtest.h>

#include "claims/x12/ANSI5010Segments.h"

using namespace ANSI5010Segments;

TEST(NameSegments, Nm1) {
  struct Case {
    const char* what;
    NM1Fields fields;
    QString expected;
  };
  const Case cases[] = {
      {"person: middle keeps case, loses its point; id loses its star",
       {.entity = "IL", .name = "Doe", .first = "John", .middle = "q.", .idQualifier = "MI", .id = "abc-123*"},
       "NM1*IL*1*DOE*JOHN*q***MI*ABC-123~"},
      {"no first name makes an organization that takes the person parts",
       {.entity = "85", .name = "Smith", .middle = "A"},
       "NM1*85*2*A SMITH~"},
      {"organization with id",
       {.entity = "40", .type = "2", .name = "ACME CLINIC", .idQualifier = "46", .id = "X1"},
       "NM1*40*2*ACME CLINIC*****46*X1~"},
      {"without id neither suffix nor qualifier",
       {.entity = "IL", .type = "1", .name = "Doe", .first = "John", .idQualifier = "MI", .suffix = "Jr."},
       "NM1*IL*1*DOE*JOHN~"},
      {"suffix letters and digits only",
       {.entity = "IL", .type = "1", .name = "Doe", .first = "John", .idQualifier = "MI", .id = "1", .suffix = "Jr."},
       "NM1*IL*1*DOE*JOHN***Jr*MI*1~"},
      {"organization keyed with a first name and suffix",
       {.entity = "PR", .type = "2", .name = "Health", .first = "Blue", .idQualifier = "PI", .id = "99", .suffix = "III"},
       "NM1*PR*2*BLUE HEALTH*****PI*99~"},
      {"unknown type with first name is a person",
       {.entity = "QC", .type = "X", .name = "Roe", .first = "Jane"},
       "NM1*QC*1*ROE*JANE~"},
      {"WebBatch keeps its case", {.entity = "41", .type = "2", .name = "Clinic", .idQualifier = "46", .id = "WebBatch"},
       "NM1*41*2*CLINIC*****46*WebBatch~"},
      {"an id of delimiters only is no id",
       {.entity = "41", .type = "2", .name = "Clinic", .idQualifier = "46", .id = "*~"}, "NM1*41*2*CLINIC~"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    X12Writer w;
    EXPECT_EQ(WriteNM1(w, c.fields), c.expected);
  }

  X12Writer w;
  const QString nm1 = WriteNM1(w, {.entity = "IL", .name = QString(70, 'a'), .first = QString(40, 'b'),
                                   .idQualifier = "MI", .id = "1", .suffix = "abcdefghijkl"});
  const QStringList e = nm1.chopped(1).split('*');
  EXPECT_EQ(e.at(3), QString(60, 'A'));
  EXPECT_EQ(e.at(4), QString(35, 'B'));
  EXPECT_EQ(e.at(7), "abcdefghij");
}

TEST(NameSegments, AddressLines) {
  X12Writer w;
  EXPECT_EQ(WriteN3(w, "", "Suite 5"), "N3*NA*SUITE 5~");
  EXPECT_EQ(WriteN3(w, "12 Main St.", ""), "N3*12 MAIN ST.~");
  EXPECT_EQ(WriteN3(w, QString(60, 'x'), "a*b"), "N3*" + QString(55, 'X') + "*AB~");
  EXPECT_EQ(w.SegmentCount, 3);
  EXPECT_EQ(WriteN3(w, "", ""), "");
  EXPECT_EQ(w.SegmentCount, 3);
}

TEST(NameSegments, CityStateZip) {
  struct Case {
    const char* city;
    const char* state;
    const char* zip;
    const char* country;
    const char* expected;
  };
  const Case cases[] = {
      {"Springfield", "IL", "62704-1234", "", "N4*SPRINGFIELD*IL*627041234~"},
      {"Springfield", "IL", "6270", "", "N4*SPRINGFIELD*IL*6270~"},
      {"Springfield", "IL", "627041", "", "N4*SPRINGFIELD*IL*62704~"},
      {"Springfield", "IL", "62704-12345", "", "N4*SPRINGFIELD*IL*627041234~"},
      {"Tijuana", "BC", "22000", "MX", "N4*TIJUANA*BC*22000*MX~"},
      {"Dallas", "TX", "75201", "US", "N4*DALLAS*TX*75201~"},
      {"Dallas", "TX", "75201", "mx", "N4*DALLAS*TX*75201~"},
      {"", "", "", "CA", "N4*NA*NA*00000*CA~"},
      {"St. Louis", "m.o", "", "", "N4*ST LOUIS*mo*00000~"},
      {"", "", "", "US", ""},
      {"", "", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    X12Writer w;
    EXPECT_EQ(WriteN4(w, c.city, c.state, c.zip, c.country), c.expected);
  }
}

TEST(NameSegments, ReferenceContactAndProvider) {
  X12Writer w;
  EXPECT_EQ(WriteREF(w, "g1", "ab*12"), "REF*G1*AB12~");
  EXPECT_EQ(WriteREF(w, "EI", ""), "REF*EI~");
  EXPECT_EQ(WriteREF(w, "", "123"), "");
  EXPECT_EQ(WritePER(w, "any body", "TE", "(555)010-1234", "EX", "52014"), "PER*IC*ANY BODY*TE*5550101234*EX*52014~");
  EXPECT_EQ(WritePER(w, "Jo", "TE", "5550101234"), "PER*IC*JO*TE*5550101234~");
  EXPECT_EQ(WritePRV(w, "BI", "PXC", "207Q00000X"), "PRV*BI*PXC*207Q00000X~");
  EXPECT_EQ(w.SegmentCount, 5);
}

TEST(NameSegments, SubscriberDemographicsPatientAndOtherInsurance) {
  X12Writer w;
  EXPECT_EQ(WriteSBR(w, "P", "18", "GRP*1", "Gold Plan", "", "CI"), "SBR*P*18*GRP1******CI~");
  EXPECT_EQ(WriteSBR(w, "P", "18", "", "Gold Plan", "", "MB"), "SBR*P*18**GOLD PLAN*****MB~");
  EXPECT_EQ(WriteSBR(w, "S", "", "", "", "", ""), "SBR*S~");
  EXPECT_EQ(WriteSBR(w, "S", "18", "", "", "", ""), "SBR*S*18~");

  EXPECT_EQ(WriteDMG(w, "19700101", "F", "3"), "DMG*D8*19700101*F**3~");
  EXPECT_EQ(WriteDMG(w, "19700101", "f", ""), "DMG*D8*19700101*U~");
  EXPECT_EQ(WriteDMG(w, "19700101", "M", "12"), "DMG*D8*19700101*M~");
  EXPECT_EQ(WriteDMG(w, "19700101", "MF", "6"), "DMG*D8*19700101*M~");
  EXPECT_EQ(WriteDMG(w, "", "", ""), "DMG*D8**U~");

  EXPECT_EQ(WritePAT(w, "19", "", "0", "Y"), "PAT*19~");
  EXPECT_EQ(WritePAT(w, "", "20230105", "", ""), "PAT*****D8*20230105~");
  EXPECT_EQ(WritePAT(w, "19", "", "150", "Y"), "PAT*19******01*150*Y~");
  EXPECT_EQ(WritePAT(w, "01", "20230105", "150", ""), "PAT*01****D8*20230105*01*150~");
  const int before = w.SegmentCount;
  EXPECT_EQ(WritePAT(w, "", "", "", "Y"), "");
  EXPECT_EQ(w.SegmentCount, before);

  EXPECT_EQ(WriteOI(w, "Y", "P", "Y"), "OI***Y*P**Y~");
}
