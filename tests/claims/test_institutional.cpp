// The 837 institutional file: envelope, claim loop 2300 and its UB codes.
#include <gtest/gtest.h>

#include "tests/claims/test_institutional_fixture.h"

namespace {

using IP = InstitutionalPractice;

TEST(InstitutionalFile, BaseClaimIsAWellFormedInterchange) {
  IP b;
  const QString file = b.plainBuild();
  ASSERT_TRUE(b.lastResult) << b.builder.ErrorText.toStdString();
  EXPECT_EQ(X12Structure::Check837(file, "005010X223A2"), QStringList());
  const QStringList segs = X12Structure::Segments(file);
  EXPECT_TRUE(segs.contains("GS*HC*APPSEND*APPRECV*" + segs[1].section('*', 4, 5) + "*700552545*X*005010X223A2"));
  EXPECT_TRUE(segs.contains("ST*837*0001*005010X223A2"));
  EXPECT_TRUE(segs.contains("NM1*41*2*LAKESIDE HOSPITAL*****46*SUB1"));
  EXPECT_TRUE(segs.contains("REF*EI*12-3456789"));
  EXPECT_TRUE(segs.contains("CLM*CH01-12*110***13:A:1**A*Y*Y"));
  EXPECT_TRUE(segs.contains("SV2*0450*HC:99213*110*UN*1"));
}

TEST(InstitutionalFile, ControlNumbersAndFileNamesByPartner) {
  const QDateTime at(QDate(2025, 1, 5), QTime(14, 35, 45));
  EXPECT_EQ(Tfrm837i::InterchangeControlNumber(at), 700552545);
  struct Row {
    const char* partner;
    const char* fileName;
    const char* expected;
  };
  for (const Row& r : {Row{"NAVICURE", "", "700552545.837"}, Row{"ZIRMED", "", "700552545.CLI"},
                       Row{"ZIRMED", "LAKE", "LAKE_700552545.CLI"}, Row{"CAPARIO", "", "700552545.837"},
                       Row{"P2PLINK", "", "X2_P_20250105143545.837"}})
    EXPECT_EQ(Tfrm837i::ClaimFileName(r.partner, 700552545, at, r.fileName, "X2"), r.expected) << r.partner;
  IP b;
  const IP::Result r = b.run();
  ASSERT_TRUE(r.ok) << r.errors.toStdString();
  EXPECT_EQ(QFileInfo(r.fileName).fileName(), "700552545.837");
}

TEST(InstitutionalFile, EnvelopeAndReceiverLoopByPartner) {
  struct Row {
    const char* partner;
    const char* mode;
    const char* nm109;
  };
  for (const Row& row : {Row{"TMHP", "Production", "617591011C21P"}, Row{"TMHP", "Test", "617591011C21T"},
                         Row{"EMDEON", "Test", "RECV1"}, Row{"AVAILITY", "Test", "AVAILITY"},
                         Row{"CAPARIO", "Test", "CAPARIO"}}) {
    IP b(row.partner);
    b.set("MWECR", "Transmission Mode", row.mode);
    const QString file = b.plainBuild();
    ASSERT_TRUE(b.lastResult) << row.partner << b.builder.ErrorText.toStdString();
    const QStringList segs = X12Structure::Segments(file);
    EXPECT_TRUE(segs.contains(QStringLiteral("NM1*40*2*CLEARING ONE*****46*") + row.nm109)) << row.partner;
    // Authorization and security information are never sent, CAPARIO included.
    EXPECT_TRUE(segs[0].startsWith("ISA*00*          *00*          *")) << row.partner;
  }
  // "Include Queries" changes no byte of the file.
  IP b;
  const QString plain = b.plainBuild();
  QFile::remove(b.builder.Ctx.FileName);
  b.builder.IncludeQueries = true;
  EXPECT_EQ(b.plainBuild(), plain);
}

TEST(InstitutionalClaim, TypeOfBillFrequencyAndReferences) {
  {
    IP b;
    b.set("MWCLA", "Frequency_Type", "7");
    b.set("MWCAS", "PC Claim Number 1", "PAYER77");
    const IP::Result r = b.run();
    EXPECT_EQ(r.with("CLM*").value(0), "CLM*CH01-12*110***13:A:7**A*Y*Y");
    EXPECT_TRUE(r.has("REF*F8*PAYER77"));
  }
  {
    IP b;
    b.set("MWUBF", "Primary_Bill_Type", "");
    const IP::Result r = b.run();
    EXPECT_TRUE(r.hasError("Patient CH01 Case Number 5 Claim 12 does not have a Type of Bill specified."));
    EXPECT_FALSE(r.ok);
  }
  {
    // The default row's bill type serves when the UB04 data has none.
    IP b;
    b.set("MWUBF", "Primary_Bill_Type", "");
    b.practice.add("MWDEF", {{"Table", "MWUBF"}, {"Field", "Primary_Bill_Type"}, {"Default", "111"}});
    const IP::Result r = b.run();
    EXPECT_EQ(r.with("CLM*").value(0), "CLM*CH01-12*110***11:A:1**A*Y*Y");
  }
  EXPECT_EQ(Tfrm837i::TypeOfBill("S", "111", "", ""), "111");
  EXPECT_EQ(Tfrm837i::TypeOfBill("S", "111", "121", ""), "121");
  EXPECT_EQ(Tfrm837i::TypeOfBill("P", "111", "121", ""), "111");
  {
    IP b;
    b.set("MWCAS", "Demonstration_Code", "39");
    b.set("MWCAS", "Related to Accident", "Auto");
    b.set("MWCAS", "Accident State", "tx");
    const IP::Result r = b.run();
    EXPECT_TRUE(r.has("REF*P4*39"));
    EXPECT_TRUE(r.has("REF*LU*TX"));
  }
  {
    IP b;
    b.set("MWCAS", "Demonstration_Code", "12");
    b.set("MWCAS", "Related to Accident", "Auto");
    b.set("MWCAS", "Accident State", "TEX");
    const IP::Result r = b.run();
    EXPECT_TRUE(r.with("REF*P4").isEmpty());
    EXPECT_TRUE(r.with("REF*LU").isEmpty());
  }
}

TEST(InstitutionalClaim, DischargeStatementAndAdmissionDates) {
  {
    IP b;
    b.inpatient();
    b.set("MWUBF", "Discharge_Hour", "14");
    b.set("MWUBF", "Admission_Date", "2025-01-02");
    b.set("MWUBF", "Admission_Hour", "09");
    const IP::Result r = b.run();
    EXPECT_TRUE(r.has("DTP*096*TM*1400"));
    EXPECT_TRUE(r.has("DTP*434*RD8*20250103-20250103"));
    EXPECT_TRUE(r.has("DTP*435*DT*202501020900"));
  }
  {
    IP b;
    b.set("MWUBF", "Admission_Date", "2025-01-02");
    const IP::Result r = b.run();
    EXPECT_TRUE(r.has("DTP*435*D8*20250102"));
    EXPECT_TRUE(r.with("DTP*096").isEmpty());
  }
  {
    // No admission date: outpatient nothing; inpatient the message.
    IP b;
    EXPECT_TRUE(b.run().with("DTP*435").isEmpty());
    EXPECT_TRUE(b.lastResult);
    b.inpatient();
    EXPECT_TRUE(b.run().hasError(
        "Chart Number: CH01 Case Number: 5 is missing an Admission Date/Hour in the UB04 screen."));
  }
  {
    // A charge without "Date To" ends on its "Date From".
    IP b;
    b.set("MWTRN", "Date To", QVariant());
    const IP::Result r = b.run();
    EXPECT_TRUE(r.has("DTP*434*RD8*20250103-20250103"));
    EXPECT_TRUE(r.has("DTP*472*RD8*20250103-20250103"));
  }
}

TEST(InstitutionalClaim, InstitutionalClaimCodeAndItsChecks) {
  {
    IP b("TMHP");
    b.set("MWUBF", "Admission_Type", "");
    EXPECT_TRUE(b.run().hasError("Chart Number: CH01 Case Number: 5 is missing an Admission Type Code in the UB04 screen."));
  }
  {
    IP b;
    b.set("MWUBF", "Admission_Source", "");
    b.check("cbUB04Defaults");
    b.practice.add("MWDEF", {{"Table", "MWUBF"}, {"Field", "Admission_Source"}, {"Default", "1"}});
    const IP::Result r = b.run();
    EXPECT_TRUE(r.has("CL1*1*1*01"));
    EXPECT_TRUE(r.ok) << r.errors.toStdString();
  }
  {
    IP b;
    b.set("MWUBF", "Discharge_Status", "");
    EXPECT_TRUE(b.run().hasError("Chart Number: CH01 Case Number: 5 is missing a Discharge Status Code in the UB04 screen."));
  }
}

TEST(InstitutionalClaim, ThcicDataCollection) {
  {
    IP b;
    b.check("cbTHCIC");
    b.set("MWPAT", "Ethnicity", "H");
    b.set("MWPAT", "Race", "A");
    const IP::Result r = b.run();
    EXPECT_TRUE(r.has("K3*123456789"));
    EXPECT_TRUE(r.has("NTE*UPI*1"));
    EXPECT_EQ(r.with("DMG*").value(0), "DMG*D8*19560412*M**2");
  }
  {
    IP b;
    b.check("cbTHCIC");
    b.set("MWPAT", "Social Security Number", "");
    b.set("MWPAT", "Ethnicity", "N");
    b.set("MWPAT", "Race", "E");
    const IP::Result r = b.run();
    EXPECT_TRUE(r.has("K3*999999999"));
    EXPECT_TRUE(r.has("NTE*UPI*2"));
    EXPECT_TRUE(r.has("REF*SY*999999999"));
    EXPECT_EQ(r.with("DMG*").value(0), "DMG*D8*19560412*M**5");
  }
  {
    IP b;
    b.check("cbTHCIC");
    b.set("MWPAT", "Race", "A");
    EXPECT_TRUE(b.run().hasError("The Chart Number CH01 does not have an ethnicity code."));
  }
  EXPECT_EQ(Tfrm837i::ThcicRaceCode("A"), "2");
  EXPECT_EQ(Tfrm837i::ThcicRaceCode("E"), "5");
  EXPECT_EQ(Tfrm837i::ThcicRaceCode(""), "5");
}

TEST(InstitutionalClaim, DiagnosesAndUBCodes) {
  {
    IP b;
    b.set("MWUBF", "Patient_Reason_dx70a", "R10.9");
    b.set("MWUBF", "Admitting_dx", "R10.9");
    const IP::Result r = b.run();
    EXPECT_TRUE(r.has("HI*APR:R109"));
    EXPECT_TRUE(r.with("HI*ABJ").isEmpty());
    b.inpatient();
    b.set("MWUBF", "Admission_Date", "2025-01-02");
    const IP::Result in = b.run();
    EXPECT_TRUE(in.has("HI*ABJ:R109"));
    EXPECT_TRUE(in.with("HI*APR").isEmpty());
  }
  {
    // Codes 1 and 3 only: no other-diagnoses HI, the text lines D1 and D3.
    IP b;
    b.practice.add("MWDIA", {{"Code 1", "I10"}, {"Description", "Hypertension"}, {"Code 2", "401.9"},
                             {"Code 2 Description", "Hypertension"}, {"Code 3", "I10"},
                             {"Code 3 Description", "Essential hypertension"}});
    b.set("MWCLA", "Diagnosis Code 3", "I10");
    const IP::Result r = b.run();
    EXPECT_EQ(r.with("HI*"), QStringList{"HI*ABK:E119"});
    auto db = Database::openFolder(receiverSettings().PracticeProductDirectory);
    EXPECT_EQ(db->scalar("SELECT \"DiagnosisCodes\" FROM \"Claims\"").toString(),
              "D1: E11.9 Type 2 diabetes mellitus\rD3: I10 Essential hypertension\r");
  }
  {
    IP b;
    b.set("MWUBF", "Other_Procedure_Box74A", "0DTJ4ZZ");
    b.set("MWUBF", "Other_Procedure_Box74a_DATE", "2025-01-03");
    b.set("MWUBF", "Other_Procedure_Box74B", "0FT44ZZ");
    b.set("MWUBF", "Other_Procedure_Box74b_DATE", "2025-01-03");
    b.set("MWUBF", "Occurrence_Code32a", "11");
    b.set("MWUBF", "Occurrence_Code32a_Date", "2025-01-01");
    b.set("MWUBF", "Value_Code40a", "80");
    b.set("MWUBF", "Value_Code40a_Amount", 1255000);
    const IP::Result r = b.run();
    EXPECT_TRUE(r.has("HI*BBQ:0DTJ4ZZ:D8:20250103*BBQ:0FT44ZZ:D8:20250103"));
    EXPECT_TRUE(r.with("HI*BH").isEmpty());
    EXPECT_TRUE(r.with("HI*BE").isEmpty());
    b.set("MWUBF", "Value_Code39a", "01");
    b.set("MWUBF", "Value_Code39a_Amount", 1255000);
    EXPECT_TRUE(b.run().has("HI*BE:01:::125.5*BE:80:::125.5"));
  }
  {
    // A principal diagnosis without a code of the chosen version stops the file.
    IP b;
    b.set("MWDIA", "Code 3", "");
    const IP::Result r = b.run();
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.hasError("Claim CH01-12 has no principal diagnosis in ICD-10: diagnosis code 1 has no code of that "
                           "version."));
  }
  {
    // Dates of service on both sides of the carrier's ICD-10 date: ICD-9 and the prompt.
    IP b;
    b.set("MWINS", "ICD 10 Effective Date", "2025-01-03");
    b.charge({{"Date From", "2025-01-02"}, {"Date To", "2025-01-02"}});
    const IP::Result r = b.run();
    EXPECT_TRUE(r.has("HI*BK:25000"));
    EXPECT_TRUE(r.hasError("Claim Number: 12 contains dates of service before and after the ICD10 Effective Date of the "
                           "Insurance carrier. Claims can not contain both ICD9 and ICD10 codes."));
    EXPECT_TRUE(b.builder.ICDVersionMissing);
  }
}

TEST(InstitutionalClaim, SubscriberLevelsAndBundledLines) {
  {
    IP b;
    b.set("MWINS", "Type", "Worker's Comp");
    const IP::Result r = b.run();
    EXPECT_TRUE(r.with("HL*").size() == 2);
    EXPECT_TRUE(r.has("HL*2*1*22*0"));
  }
  {
    IP b;
    b.set("MWINS", "Type", "HMO");
    EXPECT_EQ(b.run().with("SBR*").value(0), "SBR*P*18*GRP1******CI");
  }
  {
    // A dependent: the patient level with the relationship of the case.
    IP b;
    b.person("CH02", {{"First Name", "Mary"}});
    b.set("MWCAS", "Insured #1", "CH02");
    b.set("MWCAS", "Insured Relationship #1", "Child");
    const IP::Result r = b.run();
    EXPECT_TRUE(r.has("HL*3*2*23*0"));
    EXPECT_TRUE(r.has("PAT*19"));
  }
  {
    // Medicare Part A with the bundle code: one line for the whole claim.
    IP b;
    b.text("EDTCAREHCPC", "G0000");
    b.charge({{"Amount", "40.00"}, {"Revenue_Code", "0300"}});
    b.charge({{"Procedure Code", "G0000"}, {"Amount", "5.00"}});
    const IP::Result r = b.run();
    ASSERT_TRUE(r.ok) << r.errors.toStdString();
    EXPECT_EQ(r.with("LX*"), QStringList{"LX*1"});
    EXPECT_EQ(r.with("SV2*"), QStringList{"SV2*0450*HC:G0000*155*UN*1"});
  }
}

}  // namespace
