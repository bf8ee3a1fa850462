// The service line loop 2400 of the professional file, with its drug loop
// 2410 and certificate loop 2440.
#include <gtest/gtest.h>

#include "tests/claims/test_loop2400_fixture.h"

namespace {

qint64 caseOf(LinePractice& p, qint64 claim) {
  return p.practice.db()
      .scalar(R"(SELECT "Case Number" FROM "MWCLA" WHERE "Claim Number" = :c)", {{"c", claim}})
      .toLongLong();
}

void note(LinePractice& p, qint64 entry, const QString& type, const FixtureRow& more) {
  p.practice.add("MWTNT", LoopPractice::merged({{"Entry Number", entry}, {"Note Type", type}}, more));
}

}  // namespace

TEST(Loop2400, LineSegmentsInOrder) {
  LinePractice p;
  const qint64 claim = p.claim({{"Date To", "2025-01-03"}, {"Modifier 1", "25"}});
  const qint64 entry = p.practice.db().scalar(R"(SELECT MAX("Entry Number") FROM "MWTRN")").toLongLong();
  const LoopPractice::Result r = p.run();
  ASSERT_TRUE(r.ok) << r.errors.toStdString();
  EXPECT_EQ(r.in(kL2400), QStringList({"LX*1", "SV1*HC:99213:25*110*UN*1***1", "DTP*472*RD8*20250102-20250103",
                                       QStringLiteral("REF*6R*%1").arg(entry)}));
  EXPECT_EQ(r.lineBefore("LX*1"), "    Charge Detail 1");
  // The work row of the line.
  const QList<QVariantMap> rows = p.transactions();
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0]["EntryNumber"].toLongLong(), entry);
  EXPECT_EQ(rows[0]["ClaimNumber"].toLongLong(), claim);
  EXPECT_EQ(rows[0]["ProcedureCode"].toString(), "99213");
  EXPECT_EQ(rows[0]["Date"].toString(), "2025-01-02");
  EXPECT_EQ(rows[0]["DateTo"].toString(), "2025-01-03");
  EXPECT_EQ(rows[0]["Modifiers"].toString(), "25");
  EXPECT_EQ(rows[0]["POS"].toString(), "11");
  EXPECT_EQ(rows[0]["DPointers"].toString(), "1");
  EXPECT_EQ(rows[0]["Units"].toLongLong(), 10000);
  EXPECT_EQ(rows[0]["Amount"].toLongLong(), 1100000);
}

TEST(Loop2400, UnitsMinutesAndPlaceOfService) {
  LinePractice p;
  p.procedure("00790", "Anesthesia upper abdomen");
  const qint64 claim = p.emptyClaim();
  // The claim's place of service is the lowest of its charges (11).
  p.line(claim, {{"Units", "1.5"}});
  p.line(claim, {{"Units", 2}, {"Place of Service", "22"}, {"Date To", "2025-01-02"}});
  p.line(claim, {{"Procedure Code", "00790"},
                 {"Type Of Service", "7"},
                 {"Modifier 3", "QK"},
                 {"Units", 1},
                 {"Minutes", 45},
                 {"Amount", "0"}});
  p.line(claim,
         {{"Procedure Code", "00790"}, {"Type Of Service", "1"}, {"Modifier 1", "QK"}, {"Units", 3}, {"Minutes", 45}});
  const LoopPractice::Result r = p.run();
  ASSERT_TRUE(r.ok) << r.errors.toStdString();
  EXPECT_EQ(r.in(kL2400, "SV1"), QStringList({"SV1*HC:99213*110*UN*1.5***1", "SV1*HC:99213*110*UN*2*22**1",
                                              "SV1*HC:00790:QK*0*MJ*45***1", "SV1*HC:00790:QK*110*UN*3***1"}));
  // A single date of service: D8, also when "Date To" repeats it.
  EXPECT_EQ(r.in(kL2400, "DTP"), QStringList(4, "DTP*472*D8*20250102"));
  QStringList units, pos;
  for (const QVariantMap& row : p.transactions()) {
    units << Quantity::fromRaw(row["Units"].toLongLong()).toString();
    pos << row["POS"].toString();
  }
  EXPECT_EQ(units, QStringList({"1.5", "2", "45", "3"}));
  EXPECT_EQ(pos, QStringList({"11", "22", "11", "11"}));
}

TEST(Loop2400, LineIndicatorsAndDescription) {
  LinePractice p;
  p.procedure("J3301", "Triamcinolone acetonide injection");
  p.check("cbUCPDesc");
  const qint64 claim = p.emptyClaim(
      "CHART01", {{"Emergency", true}, {"EPSDT", true}, {"EPSDT_Code_1", "AV"}, {"Family Planning", true}});
  p.line(claim, {{"Procedure Code", "J3301"}});
  p.line(claim, {{"Procedure Code", "J3301"}, {"Documentation Type", "4"}, {"Documentation", "Left knee 10 mg"}});
  p.line(claim, {{"Documentation Type", "3"}, {"Documentation", "not sent"}});
  const LoopPractice::Result r = p.run();
  EXPECT_EQ(r.in(kL2400, "SV1"), QStringList({"SV1*HC:J3301:::::Triamcinolone acetonide injection*110*UN*1***1**Y**Y*Y",
                                              "SV1*HC:J3301:::::Left knee 10 mg*110*UN*1***1**Y**Y*Y",
                                              "SV1*HC:99213*110*UN*1***1**Y**Y*Y"}));
  {
    SCOPED_TRACE("EPSDT code NU and no emergency: no indicators; option off: no description");
    LinePractice q;
    q.procedure("J3301", "Triamcinolone acetonide injection");
    q.check("cbUCPDesc", false);
    q.claim({{"Procedure Code", "J3301"}}, {{"EPSDT", true}, {"EPSDT_Code_1", "NU"}});
    const LoopPractice::Result s = q.run();
    EXPECT_EQ(s.in(kL2400, "SV1"), QStringList({"SV1*HC:J3301*110*UN*1***1"}));
  }
}

TEST(Loop2400, ProcedureCodeByThePayersCodeSet) {
  LinePractice p;
  p.procedure("OV2", "Office visit", {{"Code 2", "g0463x"}, {"Code 3", "99212"}});
  p.set("MWINS", "Procedure Code Set", "2");
  p.claim({{"Procedure Code", "OV2"}});
  const LoopPractice::Result r = p.run();
  EXPECT_EQ(r.in(kL2400, "SV1"), QStringList({"SV1*HC:G0463*110*UN*1***1"}));
  EXPECT_EQ(p.transactions().value(0)["ProcedureCode"].toString(), "G0463");
}

TEST(Loop2400, LineChecks) {
  LinePractice p;
  const qint64 claim = p.emptyClaim();
  p.line(claim, {{"Units", 0}});
  p.line(claim, {{"Modifier 1", "2-"}, {"Modifier 2", "X"}});
  p.line(claim, {{"Modifier 1", "26"}, {"Modifier 3", "Q"}});
  p.line(claim, {{"Procedure Code", FixtureValue()}});
  p.line(claim, {{"Date From", "2025-01-06"}});
  p.line(claim, {{"Units", "-2"}});
  p.line(claim, {{"Amount", "-110.00"}});
  const LoopPractice::Result r = p.run();
  EXPECT_FALSE(r.ok);
  const QString id = QStringLiteral("CHART01-%1").arg(claim);
  const QStringList expected = {
      "Claim " + id + " has a transaction with zero units.",
      "Claim " + id + " has a modifier 1 that is too short.",
      "Claim " + id + " has a modifier 3 that is too short.",
      QStringLiteral("Procedure Code is blank: CHART01 Claim Number: %1").arg(claim),
      "Claim " + id + " has a date of service beyond the current system date.",
      "Claim " + id + " has a transaction with negative units.",
      "Claim " + id + " has a negative charge amount.",
  };
  for (const QString& e : expected) EXPECT_EQ(r.errorLines().count(e), 1) << e.toStdString();
  EXPECT_FALSE(r.errors.contains("modifier 2")) << r.errors.toStdString();
  // Every line is written; the negative ones as the writers send magnitudes.
  EXPECT_EQ(r.in(kL2400, "SV1"),
            QStringList({"SV1*HC:99213*110*UN*0***1", "SV1*HC:99213:2:X*110*UN*1***1", "SV1*HC:99213:26:Q*110*UN*1***1",
                         "SV1*HC:*110*UN*1***1", "SV1*HC:99213*110*UN*1***1", "SV1*HC:99213*110*UN*2***1",
                         "SV1*HC:99213*110*UN*1***1"}));
  EXPECT_EQ(p.transactions().size(), 7);
  EXPECT_EQ(p.transactions().value(5)["Units"].toLongLong(), -20000);
  EXPECT_EQ(p.transactions().value(6)["Amount"].toLongLong(), -1100000);
  EXPECT_TRUE(p.filesIn(receiverSettings().WorkingDirectory).isEmpty());
}

TEST(Loop2400, AttachmentsTestResultsAndNotes) {
  LinePractice p;
  p.claim();
  const qint64 entry = p.practice.db().scalar(R"(SELECT MAX("Entry Number") FROM "MWTRN")").toLongLong();
  note(p, entry, "PWK",
       {{"Attachment Report Type", "OZ"},
        {"Attachment Transmission Code", "FX"},
        {"Attachment Control Number", "ATT-77"}});
  note(p, entry, "PWK",
       {{"Attachment Report Type", "OZ"},
        {"Attachment Transmission Code", "ZZ"},
        {"Attachment Control Number", "ATT-78"}});
  note(p, entry, "PWK", {{"Attachment Report Type", "OZ"}, {"Attachment Transmission Code", "EL"}});
  note(p, entry, "MEA",
       {{"Measurement Reference ID Code", "TR"}, {"Measurement Qualifier", "R1"}, {"Test Results", "12.5"}});
  note(p, entry, "MEA", {{"Measurement Reference ID Code", "TR"}, {"Measurement Qualifier", "R2"}});
  note(p, entry, "NTE", {{"Note Reference Code", "ADD"}, {"Text", "Bilateral procedure"}});
  note(p, entry, "NTE", {{"Note Reference Code", "AD"}, {"Text", "never sent"}});
  note(p, entry, "NTE", {{"Note Reference Code", "TPO"}, {"Text", "third party"}});
  // A contract goes to the second payer only.
  note(p, entry, "CN1", {{"Contract Type Code", "02"}, {"Contract Amount", "100"}});
  const LoopPractice::Result r = p.run();
  ASSERT_TRUE(r.ok) << r.errors.toStdString();
  EXPECT_EQ(r.in(kL2400), QStringList({"LX*1", "SV1*HC:99213*110*UN*1***1", "PWK*OZ*FX***AC*ATT-77",
                                       "DTP*472*D8*20250102", "MEA*TR*R1*12.5", QStringLiteral("REF*6R*%1").arg(entry),
                                       "NTE*ADD*BILATERAL PROCEDURE", "NTE*TPO*THIRD PARTY"}));
}

TEST(Loop2400, ContractOnASecondaryLine) {
  LinePractice p;
  p.person("CHART01");
  const qint64 c = p.addCase("CHART01", "MCR", "CHART01", "18",
                             {{"Insurance Carrier #2", "BCB"},
                              {"Insured #2", "CHART01"},
                              {"Policy Number #2", "P2"},
                              {"Insured Relationship Code #2", "18"}});
  const qint64 claim = p.addClaim(c, "CHART01", "MCR", "DOC1",
                                  {{"Diagnosis Code 1", "E11.9"},
                                   {"Claim Status 1", "6"},
                                   {"Claim Status 2", "1"},
                                   {"Insurance Carrier 2", "BCB"},
                                   {"EMC Receiver 2", "EDI01"},
                                   {"Secondary Billing Method", "E"}},
                                  false);
  const qint64 entry = p.line(claim, {{"Insurance 2 Responsible", true}});
  p.practice.add("MWERC", {{"Chart Number", "CHART01"}, {"Claim Number", claim}, {"Adjudication Date", "2025-01-04"}});
  note(p, entry, "CN1",
       {{"Contract Type Code", "02"},
        {"Contract Amount", "100"},
        {"Contract Percent", "12.5"},
        {"Contract Code", "K1"},
        {"Terms Discount Percent", "0"},
        {"Contract Version Identifier", "V1"}});
  note(p, entry, "CN1", {{"Contract Type Code", "09"}});
  const LoopPractice::Result r = p.run("S");
  // No primary payment or adjustment explains the charge, so the file is not
  // kept; the line is written in the log all the same.
  EXPECT_EQ(r.in(kL2400, "CN1"), QStringList({"CN1*02*100*12.5*K1*0*V1"}));
}

TEST(Loop2400, FacilityLabNumberAndPurchasedService) {
  LinePractice p;
  p.check("cb2400CLIA");
  p.facility("LAB1", {{"Purchased_Services", true}}, {{"CLIA", "14D0123456"}});
  p.procedure("85025", "Complete blood count", {{"Purch Svc Amt", "18.00"}});
  const qint64 claim = p.emptyClaim("CHART01", {}, {{"Facility", "LAB1"}});
  p.line(claim, {{"Procedure Code", "85025"}, {"Modifier 1", "90"}, {"Purchased Service", true}});
  p.line(claim,
         {{"Procedure Code", "85025"}, {"Modifier 1", "WU"}, {"Purchased Service", true}, {"Purch Svc Amt", "22.50"}});
  p.line(claim, {{"Procedure Code", "85025"}, {"Modifier 1", "26"}, {"Purchased Service", true}});
  const LoopPractice::Result r = p.run();
  ASSERT_TRUE(r.ok) << r.errors.toStdString();
  EXPECT_EQ(r.in(kL2400, "REF").filter("REF*F4"), QStringList({"REF*F4*14D0123456"}));
  EXPECT_EQ(r.lineBefore("REF*F4"), "    CLIA Number - Medisoft Facility CLIA Number ");
  // The purchase price: the procedure's without one of the charge's own.
  EXPECT_EQ(r.in(kL2400, "PS1"), QStringList({"PS1*1972600006*18", "PS1*1972600006*22.5"}));
  {
    SCOPED_TRACE("a payer that is not Medicare: no lab number on the line");
    LinePractice q;
    q.check("cb2400CLIA");
    q.set("MWINS", "Type", "Blue Cross/Shield");
    q.facility("LAB1", {}, {{"CLIA", "14D0123456"}});
    q.claim({{"Modifier 1", "90"}}, {}, {{"Facility", "LAB1"}});
    const LoopPractice::Result s = q.run();
    EXPECT_TRUE(s.in(kL2400, "REF").filter("REF*F4").isEmpty());
  }
}

TEST(Loop2400, DrugIdentification) {
  LinePractice p;
  const qint64 claim = p.emptyClaim();
  p.line(claim, {{"NDCCode", "12345678901"},
                 {"NDCUnitMeasurement", "UN"},
                 {"NDCUnitCount", 2},
                 {"NDCPrescriptionNumber", "RX-42"}});
  p.line(claim, {{"NDCCode", "1234"},
                 {"National_Drug_Code", "00093721001"},
                 {"NDCUnitMeasurement", "ML"},
                 {"NDCUnitCount", "0.5"}});
  p.line(claim, {{"NDCCode", "12345678901"}, {"NDCUnitMeasurement", "UN"}, {"NDCUnitCount", 0}});
  p.line(claim, {{"NDCCode", "123"}});
  const LoopPractice::Result r = p.run();
  ASSERT_TRUE(r.ok) << r.errors.toStdString();
  EXPECT_EQ(r.in(kL2410),
            QStringList({"LIN**N4*12345678901", "CTP****2*UN", "REF*XZ*RX-42", "LIN**N4*00093721001", "CTP****.5*ML"}));
  EXPECT_EQ(r.lineBefore("LIN**N4*12345678901"), "    Drug Identification 1");
  // Incomplete drugs are only told in the annotated file, not errors.
  const int third = int(r.lines.indexOf("    Charge Detail 3"));
  const int fourth = int(r.lines.indexOf("    Charge Detail 4"));
  ASSERT_GT(third, 0);
  ASSERT_GT(fourth, third);
  const QStringList thirdLines = r.lines.mid(third, fourth - third);
  EXPECT_TRUE(thirdLines.contains("NDC Unit count was not entered or was zero"));
  EXPECT_FALSE(thirdLines.contains("NDC Code was the wrong length"));
  const QStringList fourthLines = r.lines.mid(fourth);
  for (const char* message : {"NDC Code was the wrong length", "NDC Unit of Measure was not entered",
                              "NDC Unit count was not entered or was zero"})
    EXPECT_TRUE(fourthLines.contains(message)) << message;
}

TEST(Loop2400, EquipmentCertificate) {
  LinePractice p;
  p.procedure("E0730", "TENS unit");
  const qint64 claim = p.claim({{"Procedure Code", "E0730"}});
  p.practice.add("MWCCD", {{"Case Number", caseOf(p, claim)},
                           {"0603B DME Cert", true},
                           {"CMN Initial Cert Date", "2024-12-01"},
                           {"CMN Length of Need", 6},
                           {"CMN Q1", "y"},
                           {"CMN Q2", "30 minutes"},
                           {"CMN Q3", "Daily"},
                           {"CMN Q4", "X"},
                           {"CMN Q5", "n"},
                           {"CMN Date 1", "2024-11-20"}});
  const LoopPractice::Result r = p.run();
  ASSERT_TRUE(r.ok) << r.errors.toStdString();
  const QStringList segs = r.in(kL2400);
  EXPECT_EQ(segs.filter(QRegularExpression("^(CR3|LQ|FRM)\\*")),
            QStringList({"CR3*I*MO*6", "LQ*UT*0603", "FRM*1*Y", "FRM*2**30 MINUTES", "FRM*3**DAILY", "FRM*5*N",
                         "FRM*6***20241120"}));
  EXPECT_EQ(r.lineBefore("LQ*UT"), "    Form Detail ");
  // The certificate goes right after SV1, the form at the end of the line.
  EXPECT_TRUE(segs[2].startsWith("CR3*"));
  EXPECT_TRUE(segs.last().startsWith("FRM*6"));
}

TEST(Loop2400, RevisedCertificateAndCertificatesNotDue) {
  {
    SCOPED_TRACE("a revised certificate takes its own length of need");
    LinePractice p;
    p.procedure("E0730", "TENS unit");
    const qint64 claim = p.claim({{"Procedure Code", "E0730"}});
    p.practice.add("MWCCD", {{"Case Number", caseOf(p, claim)},
                             {"0603B DME Cert", true},
                             {"CMN Revised Cert Date", "2024-12-01"},
                             {"CMN Length of Need", 6},
                             {"CMN Lenght of Need", 12}});
    const LoopPractice::Result r = p.run();
    EXPECT_EQ(r.in(kL2400, "CR3"), QStringList({"CR3*S*MO*12"}));
  }
  {
    SCOPED_TRACE("without a certificate mark: neither CR3 nor LQ");
    LinePractice p;
    p.procedure("E0730", "TENS unit");
    const qint64 claim = p.claim({{"Procedure Code", "E0730"}});
    p.practice.add("MWCCD", {{"Case Number", caseOf(p, claim)},
                             {"0603B DME Cert", false},
                             {"CMN Initial Cert Date", "2024-12-01"},
                             {"CMN Length of Need", 6}});
    const LoopPractice::Result r = p.run();
    EXPECT_TRUE(r.in(kL2400, "CR3").isEmpty());
    EXPECT_TRUE(r.in(kL2400, "LQ").isEmpty());
  }
  {
    SCOPED_TRACE("a case whose custom data lacks the certificate columns");
    LinePractice p;
    p.procedure("E0730", "TENS unit");
    p.practice.db().exec(R"(ALTER TABLE "MWCCD" DROP COLUMN "0603B DME Cert")");
    const qint64 claim = p.claim({{"Procedure Code", "E0730"}});
    p.practice.db().exec(R"(INSERT INTO "MWCCD" ("Case Number") VALUES (:c))", {{"c", caseOf(p, claim)}});
    const LoopPractice::Result r = p.run();
    ASSERT_TRUE(r.ok) << r.errors.toStdString();
    EXPECT_TRUE(r.in(kL2400, "LQ").isEmpty());
  }
}
