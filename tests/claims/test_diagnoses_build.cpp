// Loop 2300 of the professional file, second half, over practice rows: the ICD
// version of each claim, the diagnosis codes and text, and the condition
// segments.
#include <gtest/gtest.h>

#include "tests/claims/test_loop2010_fixture.h"

namespace {

void addDiagnosis(LoopPractice& p, const QString& code, const QString& icd9, const QString& icd10,
                  const QString& description) {
  p.practice.add("MWDIA", {{"Code 1", code},
                           {"Description", description},
                           {"Code 2", icd9},
                           {"Code 2 Description", description + " (9)"},
                           {"Code 3", icd10},
                           {"Code 3 Description", description + " (10)"}});
}

QString diagnosisCodes() {
  auto db = Database::openFolder(receiverSettings().PracticeProductDirectory);
  return db->scalar(R"(SELECT "DiagnosisCodes" FROM "Claims")").toString();
}

}  // namespace

TEST(Diagnoses, VersionByEffectiveDateOverClaims) {
  struct Case {
    const char* what;
    QString effective;
    QStringList serviceDates;  // one charge each
    QString hi;
    QStringList errors;
    // A charge without "Date To" ends on its "Date From".
    bool firstDateTo = true, secondDateTo = true;
  };
  const QString straddle =
      "Claim Number: 1 contains dates of service before and after the ICD10 Effective Date of the Insurance carrier. "
      "Claims can not contain both ICD9 and ICD10 codes.";
  const Case cases[] = {
      {"on and after", "2015-10-01", {"2015-10-01", "2015-10-03"}, "HI*ABK:E119", {}},
      {"straddling", "2015-10-01", {"2015-09-28", "2015-10-02"}, "HI*BK:25000", {straddle}},
      {"before", "2015-10-01", {"2015-09-01", "2015-09-30"}, "HI*BK:25000", {}},
      {"on and after, no charge with a Date To", "2015-10-01", {"2015-10-01", "2015-10-03"}, "HI*ABK:E119", {},
       false, false},
      {"straddling, the later charge without a Date To", "2015-10-01", {"2015-09-28", "2015-10-02"}, "HI*BK:25000",
       {straddle}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoopPractice p;
    p.set("MWINS", "ICD 10 Effective Date", c.effective);
    p.set("MWINS", "Diagnosis Code Set", "2");
    p.selfClaim();
    p.set("MWTRN", "Date From", c.serviceDates[0]);
    p.set("MWTRN", "Date To", c.firstDateTo ? QVariant(c.serviceDates[0]) : QVariant());
    p.addCharge(1, "CHART01", 1,
                {{"Date To", c.secondDateTo ? FixtureValue(c.serviceDates[1]) : FixtureValue()},
                 {"Date From", c.serviceDates[1]}});
    const LoopPractice::Result r = p.run();
    EXPECT_EQ(r.in(kL2300, "HI"), QStringList({c.hi}));
    EXPECT_EQ(r.errorLines(), c.errors);
    // A straddling claim is reported; the version question is for a carrier
    // without any version.
    EXPECT_FALSE(p.builder.ICDVersionMissing);
    EXPECT_EQ(p.filesIn(receiverSettings().WorkingDirectory).isEmpty(), !c.errors.isEmpty());
  }
}

TEST(Diagnoses, VersionByCodeSet) {
  struct Case {
    const char* set;
    QString hi;
    bool missing;
  };
  for (const Case& c : {Case{"3", "HI*ABK:E119", false}, Case{"2", "HI*BK:25000", false},
                        Case{"1", "HI*BK:25000", true}}) {
    SCOPED_TRACE(c.set);
    LoopPractice p;
    p.set("MWINS", "Diagnosis Code Set", c.set);
    p.selfClaim();
    const LoopPractice::Result r = p.run();
    EXPECT_EQ(r.in(kL2300, "HI"), QStringList({c.hi}));
    EXPECT_EQ(p.builder.ICDVersionMissing, c.missing);
    if (c.missing) {
      EXPECT_EQ(r.errorLines(), QStringList({"Claim Number: 1. The Insurance setup Diagnosis Code Set is Code. Unable "
                                             "to determine ICD version."}));
      EXPECT_TRUE(p.filesIn(receiverSettings().WorkingDirectory).isEmpty());
    } else {
      EXPECT_TRUE(r.ok) << r.errors.toStdString();
    }
  }
}

TEST(Diagnoses, CodesTextAndMissingCodes) {
  {
    SCOPED_TRACE("positions 1 and 3");
    LoopPractice p;
    addDiagnosis(p, "I10", "401.9", "I10", "Hypertension");
    p.selfClaim("CHART01", "MCR", "DOC1", {}, {{"Diagnosis Code 3", "I10"}});
    const LoopPractice::Result r = p.run();
    ASSERT_TRUE(r.ok) << r.errors.toStdString();
    EXPECT_EQ(r.in(kL2300, "HI"), QStringList({"HI*ABK:E119**ABF:I10"}));
    EXPECT_EQ(r.lineBefore("HI*"), "    Health Care Diagnosis Code - Medisoft Claim Diagnosis Codes");
    EXPECT_EQ(diagnosisCodes(),
              "D1: E11.9 Type 2 diabetes mellitus without complications\rD3: I10 Hypertension (10)\r");
    EXPECT_TRUE(p.builder.UseICD10);
  }
  {
    SCOPED_TRACE("ICD-10 chosen, position 2 without an ICD-10 code; position 3 not in the list");
    LoopPractice p;
    addDiagnosis(p, "V04.81", "V04.81", "", "Vaccination");
    p.selfClaim("CHART01", "MCR", "DOC1", {}, {{"Diagnosis Code 2", "V04.81"}, {"Diagnosis Code 3", "NOPE"}});
    const LoopPractice::Result r = p.run();
    EXPECT_EQ(r.in(kL2300, "HI"), QStringList({"HI*ABK:E119"}));
    EXPECT_EQ(r.errorLines(),
              QStringList({"Claim 1 created an error. One or more of the Diagnosis Code is missing.",
                           "  D1: E11.9 Type 2 diabetes mellitus without complications "}));
    EXPECT_TRUE(p.filesIn(receiverSettings().WorkingDirectory).isEmpty());
  }
  {
    SCOPED_TRACE("twelve positions, the newer fields included");
    LoopPractice p;
    FixtureRow claimFields;
    for (int n = 2; n <= 12; ++n) {
      const QString code = QStringLiteral("Z%1.0").arg(n, 2, 10, QLatin1Char('0'));
      addDiagnosis(p, code, QStringLiteral("V%1").arg(n), code, code);
      claimFields << qMakePair(n <= 4 ? QStringLiteral("Diagnosis Code %1").arg(n)
                                      : QStringLiteral("Diagnosis_Code%1").arg(n),
                               FixtureValue(code));
    }
    p.selfClaim("CHART01", "MCR", "DOC1", {}, claimFields);
    const LoopPractice::Result r = p.run();
    ASSERT_TRUE(r.ok) << r.errors.toStdString();
    EXPECT_EQ(r.in(kL2300, "HI"),
              QStringList({"HI*ABK:E119*ABF:Z020*ABF:Z030*ABF:Z040*ABF:Z050*ABF:Z060*ABF:Z070*ABF:Z080*ABF:Z090*"
                           "ABF:Z100*ABF:Z110*ABF:Z120"}));
    EXPECT_TRUE(diagnosisCodes().endsWith("D12: Z12.0 Z12.0 (10)\r"));
  }
}

TEST(Diagnoses, ConditionSegments) {
  LoopPractice p;
  p.check("cbAmbulance");
  p.selfClaim("CHART01", "MCR", "DOC1",
              {{"Nature of Condition", "a"},
               {"Condition Description 1", "Acute"},
               {"Condition Description 2", "Lumbar"},
               {"Code_Category", "E1"},
               {"Condition_Indicator", "L2"},
               {"Certification_Code_Applies", "0"},
               {"Homebound indicator", true},
               {"EPSDT", true},
               {"EPSDT_Code_1", "AV"},
               {"EPSDT_Code_2", "S2"}});
  p.practice.add("MWCCD", {{"Case Number", 1},
                           {"AmbulanceClaim", true},
                           {"PatientWeightLbs", "180"},
                           {"AmbulanceTransportReasonCode", "a"},
                           {"TransportDistance", "12"},
                           {"RoundTripPurposeDescription", "Dialysis"},
                           {"OriginInformation", "Home"},
                           {"AmbulanceConditionCode1", "01"},
                           {"OriginAddress", "418 W Monroe St"},
                           {"OriginCity", "Springfield"},
                           {"OriginState", "IL"},
                           {"OriginZipCode", "62704"}});
  const LoopPractice::Result r = p.run();
  ASSERT_TRUE(r.ok) << r.errors.toStdString();
  EXPECT_EQ(r.in(kL2300, "CR1"), QStringList({"CR1*LB*180**A*DH*12***DIALYSIS"}));
  EXPECT_EQ(r.in(kL2300, "CR2"), QStringList({"CR2********A**Acute*Lumbar"}));
  EXPECT_EQ(r.in(kL2300, "CRC"), QStringList({"CRC*07*Y*01", "CRC*E1*N*L2", "CRC*75*Y*IH", "CRC*ZZ*Y*AV*S2"}));
  EXPECT_EQ(r.lineBefore("CR1"), "    Ambulance Transportation Information - Medisoft Patient Case Custom Ambulance Tab ");
  EXPECT_EQ(r.lineBefore("CRC*75"), " Homebound Indicator - Medisoft Case Homebound ");
  EXPECT_EQ(r.lineBefore("CRC*ZZ"), "    EPSDT Referral - Medisoft Case EPSDT Referral");
}

TEST(Diagnoses, ConditionRulesThatSendNothing) {
  LoopPractice p;
  p.check("cbAmbulance");
  p.set("MWINS", "Type", "Blue Cross/Shield");
  p.selfClaim("CHART01", "MCR", "DOC1",
              {{"Code_Category", "E1"}, {"Condition_Indicator", "L9"}, {"Homebound indicator", true},
               {"EPSDT", true}, {"EPSDT_Code_1", "XX"}});
  p.practice.add("MWCCD", {{"Case Number", 1}, {"AmbulanceClaim", true}, {"OriginState", "IL"}});
  const LoopPractice::Result r = p.run();
  ASSERT_TRUE(r.ok) << r.errors.toStdString();
  // The ambulance annotation without its segment; no vision, homebound or EPSDT CRC.
  EXPECT_TRUE(r.hasLine("    Ambulance Transportation Information - Medisoft Patient Case Custom Ambulance Tab "));
  EXPECT_TRUE(r.in(kL2300, "CR1").isEmpty());
  EXPECT_TRUE(r.in(kL2300, "CRC").isEmpty());
  EXPECT_TRUE(r.hasLine("    EPSDT Referral - Medisoft Case EPSDT Referral"));
}

TEST(Diagnoses, AnesthesiaRelatedProcedure) {
  {
    SCOPED_TRACE("from the case's custom data");
    LoopPractice p;
    p.check("cbAnesthesiaRelated");
    p.selfClaim();
    p.practice.add("MWCCD", {{"Case Number", 1}, {"AnesthesiaRelatedProcedure_A", "00142"},
                             {"AnesthesiaRelatedProcedure_B", "0014"}});
    const LoopPractice::Result r = p.run();
    ASSERT_TRUE(r.ok) << r.errors.toStdString();
    EXPECT_EQ(r.in(kL2300, "HI"), QStringList({"HI*ABK:E119", "HI*BP:00142*BO:0014"}));
    EXPECT_EQ(r.lineBefore("HI*BP"), "    Anesthesia Related Procedure - EDI Setting");
  }
  for (const QString& set : {QStringLiteral("2"), QStringLiteral("3")}) {
    SCOPED_TRACE("the payer's special edit, code set " + set.toStdString());
    LoopPractice p;
    p.set("MWINS", "PrimaryClaimsPayerID", "26375");
    p.set("MWINS", "Diagnosis Code Set", set);
    addDiagnosis(p, "O75.4", "654.21", "O75.4", "Delivery");
    p.selfClaim("CHART01", "MCR", "DOC1", {}, {{"Diagnosis Code 1", "O75.4"}});
    p.addCharge(1, "CHART01", 1, {{"Procedure Code", "01961"}});
    const LoopPractice::Result r = p.run();
    ASSERT_TRUE(r.ok) << r.errors.toStdString();
    EXPECT_TRUE(r.hasLine("    Anesthesia Related Procedure - Special Edit for payer"));
    EXPECT_EQ(r.in(kL2300, "HI"), set == "2" ? QStringList({"HI*BK:65421", "HI*BP:01961"}) : QStringList({"HI*ABK:O754"}));
  }
}

TEST(Diagnoses, ConditionCodesOfTheCase) {
  for (const bool first : {true, false}) {
    SCOPED_TRACE(first ? "first code given" : "only a later code");
    LoopPractice p;
    p.selfClaim();
    p.practice.add("MWUBF", {{"Chart Number", "CHART01"}, {"Case Number", 1},
                             {"Condition_Code18", first ? "07" : ""}, {"Condition_Code19", "A1"}});
    const LoopPractice::Result r = p.run();
    ASSERT_TRUE(r.ok) << r.errors.toStdString();
    EXPECT_EQ(r.in(kL2300, "HI").filter("BG"), first ? QStringList({"HI*BG:07*BG:A1"}) : QStringList());
  }
}
