#include <gtest/gtest.h>

#include "claims/x12/ANSI5010Segments.h"

using namespace ANSI5010Segments;

namespace {
Money M(const char* text) { return Money::parse(QString::fromLatin1(text)); }

CLMFields officeVisit() {
  CLMFields f;
  f.submitterId = "12345-678";
  f.totalCharge = "150";
  f.placeOfService = "11";
  f.providerSignature = "Y";
  f.assignment = "A";
  f.benefitsAssignment = "Y";
  f.releaseOfInformation = "Y";
  f.patientSignatureSource = "P";
  return f;
}
}  // namespace

TEST(ClaimSegments, ProfessionalClaim) {
  const QString head = "CLM*12345-678*150***11:B:1*Y*A*Y*Y*P";
  struct Case {
    const char* what;
    void (*change)(CLMFields&);
    QString expected;
  };
  const Case cases[] = {
      {"plain", [](CLMFields&) {}, head + "~"},
      {"lower-case state dropped", [](CLMFields& f) { f.relatedCause1 = "AA"; f.accidentState = "tx"; }, head + "*AA~"},
      {"state kept with AA", [](CLMFields& f) { f.relatedCause1 = "AA"; f.accidentState = "TX"; }, head + "*AA:::TX~"},
      {"special program after the composite",
       [](CLMFields& f) { f.relatedCause1 = "AA"; f.accidentState = "TX"; f.specialProgram = "02"; },
       head + "*AA:::TX:*02~"},
      {"state with AA as cause 2",
       [](CLMFields& f) { f.relatedCause1 = "EM"; f.relatedCause2 = "AA"; f.accidentState = "OH"; },
       head + "*EM:AA::OH~"},
      {"state without AA dropped", [](CLMFields& f) { f.relatedCause1 = "EM"; f.accidentState = "TX"; }, head + "*EM~"},
      {"delay reason keeps the empty components",
       [](CLMFields& f) { f.relatedCause1 = "EM"; f.delayReason = "1"; }, head + "*EM::::*********1~"},
      {"unknown delay reason dropped", [](CLMFields& f) { f.relatedCause1 = "EM"; f.delayReason = "12"; }, head + "*EM~"},
      {"delay reason 15 without causes", [](CLMFields& f) { f.delayReason = "15"; }, head + "**********15~"},
      {"cause 2 alone is not written", [](CLMFields& f) { f.relatedCause2 = "AA"; f.accidentState = "TX"; }, head + "~"},
      {"bad special program dropped", [](CLMFields& f) { f.specialProgram = "04"; }, head + "~"},
      {"special program without causes", [](CLMFields& f) { f.specialProgram = "09"; }, head + "**09~"},
      {"signature source other than P dropped", [](CLMFields& f) { f.patientSignatureSource = "Y"; },
       "CLM*12345-678*150***11:B:1*Y*A*Y*Y~"},
      {"frequency 6 is 7", [](CLMFields& f) { f.frequency = "6"; }, "CLM*12345-678*150***11:B:7*Y*A*Y*Y*P~"},
      {"frequency 8 kept", [](CLMFields& f) { f.frequency = "8"; }, "CLM*12345-678*150***11:B:8*Y*A*Y*Y*P~"},
      {"frequency 5 is 1", [](CLMFields& f) { f.frequency = "5"; }, head + "~"},
      {"frequency 17 is 1", [](CLMFields& f) { f.frequency = "17"; }, head + "~"},
      {"total 000 is 0", [](CLMFields& f) { f.totalCharge = "000"; }, "CLM*12345-678*0***11:B:1*Y*A*Y*Y*P~"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CLMFields f = officeVisit();
    c.change(f);
    X12Writer w;
    EXPECT_EQ(WriteCLMProfessional(w, f), c.expected);
  }
}

TEST(ClaimSegments, InstitutionalClaim) {
  CLMFields f = officeVisit();
  f.submitterId = "C1";
  f.totalCharge = "1200.5";
  f.placeOfService = "13";
  f.frequency = "1";
  f.benefitsAssignment = "Y";
  f.releaseOfInformation = "I";
  f.relatedCause1 = "AA";
  f.accidentState = "TX";
  f.specialProgram = "02";
  X12Writer w;
  EXPECT_EQ(WriteCLMInstitutional(w, f), "CLM*C1*1200.5***13:A:1**A*Y*I~");
  f.frequency = "6";
  f.delayReason = "11";
  EXPECT_EQ(WriteCLMInstitutional(w, f), "CLM*C1*1200.5***13:A:7**A*Y*I***********11~");
  f.frequency.clear();
  f.delayReason = "3";
  EXPECT_EQ(WriteCLMInstitutional(w, f), "CLM*C1*1200.5***13:A**A*Y*I***********3~");
}

TEST(ClaimSegments, DatesAmountsNotesAndAttachments) {
  X12Writer w;
  EXPECT_EQ(WriteDTP(w, "472", "20240105"), "DTP*472*D8*20240105~");
  EXPECT_EQ(WriteDTP(w, "096", "202401051430"), "DTP*096*DT*202401051430~");
  EXPECT_EQ(WriteDTP(w, "435", ""), "DTP*435*DT~");
  EXPECT_EQ(WriteDTPTime(w, "096", "09:30"), "DTP*096*TM*0930~");
  EXPECT_EQ(WriteDTPTime(w, "096", "09:30:15"), "DTP*096*TM*0930~");
  EXPECT_EQ(WriteDTPRange(w, "472", "20240101", "20240101"), "DTP*472*D8*20240101~");
  EXPECT_EQ(WriteDTPRange(w, "472", "20240101", "20240105"), "DTP*472*RD8*20240101-20240105~");
  EXPECT_EQ(WriteDTPRange(w, "472", "20240101", ""), "DTP*472*D8*20240101~");
  EXPECT_EQ(WriteDTPRange(w, "434", "20240101", "20240101", true), "DTP*434*RD8*20240101-20240101~");

  EXPECT_EQ(WriteAMT(w, "D", M("0")), "AMT*D*0~");
  EXPECT_EQ(WriteAMT(w, "EAF", M("0")), "");
  EXPECT_EQ(WriteAMT(w, "F5", M("0")), "");
  EXPECT_EQ(WriteAMT(w, "D", M("-12.5")), "AMT*D*12.5~");
  EXPECT_EQ(WriteAMT(w, "F5", M("30.456")), "AMT*F5*30.46~");

  EXPECT_EQ(WriteNTE(w, "ADD", " see*attached~note "), "NTE*ADD*SEEATTACHEDNOTE~");
  EXPECT_EQ(WriteNTE(w, "ADD", QString(90, 'n')), "NTE*ADD*" + QString(80, 'N') + "~");
  EXPECT_EQ(WriteNTE(w, "ADD", ""), "NTE*ADD~");

  EXPECT_EQ(WritePWK(w, "OZ", "FX", ""), "PWK*OZ*FX~");
  EXPECT_EQ(WritePWK(w, "OZZ", "FX", "AB*12"), "PWK*OZ*FX***AC*AB12~");
  EXPECT_EQ(WritePWK(w, "", "", ""), "");
  EXPECT_EQ(WriteCN1(w, "02", "550", "", "", "", ""), "CN1*02*550~");
  EXPECT_EQ(WriteCN1(w, "", "", "", "", "", ""), "");
  EXPECT_EQ(WriteK3(w, "DATA*1"), "K3*DATA1~");
  EXPECT_EQ(WriteK3(w, "*"), "");
}

TEST(ClaimSegments, AmbulanceCertificationAndInstitutionalCodes) {
  X12Writer w;
  EXPECT_EQ(WriteCR1(w, {.weight = "180", .reason = "a", .distance = "12"}), "CR1*LB*180**A*DH*12~");
  EXPECT_EQ(WriteCR1(w, {.weight = "", .cr103 = "X", .reason = "F", .distance = "12.5", .cr107 = "Y",
                         .roundTripPurpose = "to dialysis", .stretcherPurpose = "unable*to sit"}),
            "CR1*****DH*125***TO DIALYSIS*UNABLETO SIT~");
  EXPECT_EQ(WriteCR1(w, {}), "");
  EXPECT_EQ(WriteCR2(w, {}), "");
  EXPECT_EQ(WriteCR2(w, {"1", "", "", "", "", "", "", "", "M"}), "CR2*1********M~");
  EXPECT_EQ(WriteCR3(w, "I", "6"), "CR3*I*MO*6~");
  EXPECT_EQ(WriteCR3(w, "I", ""), "");
  EXPECT_EQ(WriteCRC(w, "07", "Y", {"01", "04"}), "CRC*07*Y*01*04~");
  EXPECT_EQ(WriteCL1(w, "1", "7", "01"), "CL1*1*7*01~");
  EXPECT_EQ(WriteMOA(w, M("0"), M("0"), {"MA01"}, M("0"), M("0")), "MOA***MA01~");
  EXPECT_EQ(WriteMOA(w, M("0.8"), M("-12.345"), {}, M("0"), M("4")), "MOA*.8*-12.35*******4~");
}

TEST(ClaimSegments, HealthCareInformationCodes) {
  X12Writer w;
  EXPECT_EQ(WriteHI(w, {{"ABK", "J45.909"}, {"ABF", ""}, {"ABF", "E11.9"}}), "HI*ABK:J45909**ABF:E119~");
  EXPECT_EQ(WriteHI(w, {{"BK", "250.00"}}), "HI*BK:25000~");
  QList<HICode> thirteen;
  for (int i = 1; i <= 13; ++i) thirteen.append({"ABF", QString("Z%1").arg(i)});
  EXPECT_EQ(WriteHI(w, thirteen).count("ABF:"), 12);

  EXPECT_EQ(WriteHIConditionCodes(w, {"01", "", "A1"}), "HI*BG:01**BG:A1~");

  const QDate jan1(2024, 1, 1), jan5(2024, 1, 5);
  EXPECT_EQ(WriteHIOccurrenceSpans(w, {"70", jan1, jan5}, {}), "HI*BI:70:RD8:20240101-20240105~");
  EXPECT_EQ(WriteHIOccurrenceSpans(w, {"70", jan1, jan5}, {"74", jan1, QDate()}),
            "HI*BI:70:RD8:20240101-20240105*BI:74:RD8:20240101-~");

  EXPECT_EQ(WriteHIDated(w, "BBQ", {{"0DTJ0ZZ", jan5}, {"", jan1}, {"5A1955Z", QDate()}}),
            "HI*BBQ:0DTJ0ZZ:D8:20240105**BBQ:5A1955Z~");
  EXPECT_EQ(WriteHIDated(w, "*BR:", {{"0331", QDate(1899, 12, 30)}}), "HI*BR:0331~");

  EXPECT_EQ(WriteHIOccurrenceCodes(w, {{"11", QDate()}, {"24", jan5}}), "HI*BH:24:D8:20240105~");
  EXPECT_EQ(WriteHIOccurrenceCodes(w, {{"11", jan1}, {"", jan5}, {"24", jan5}}),
            "HI*BH:11:D8:20240101*BH:24:D8:20240105~");
  const int before = w.SegmentCount;
  EXPECT_EQ(WriteHIOccurrenceCodes(w, {{"11", QDate()}, {"", jan5}}), "");
  EXPECT_EQ(w.SegmentCount, before);

  QList<ValueCode> values;
  for (int i = 1; i <= 12; ++i) values.append({QString("%1").arg(i, 2, 10, QChar('0')), "10.5"});
  const QString hi = WriteHIValueCodes(w, values);
  EXPECT_EQ(hi.count("BE:"), 12);
  EXPECT_TRUE(hi.startsWith("HI*BE:01:::10.5*BE:02:::10.5*"));
  EXPECT_TRUE(hi.endsWith("*BE:12:::10.5~"));
  EXPECT_EQ(WriteHIValueCodes(w, {{"80", "3"}, {"", "9"}, {"A1", "12.75"}}), "HI*BE:80:::3**BE:A1:::12.75~");
}
