// Loop 2300 of the professional file, first half: CLM, the claim dates, the
// attachment, the references and the claim note.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "claims/ClaimSelection.h"
#include "claims/professional/Tfrm837p.h"
#include "platform/Database.h"
#include "shell/Vorland.h"
#include "tests/claims/test_loop2010_fixture.h"

namespace {

// The build's clock stands at 5 January 2025, 14:35:45; the fixture's charge
// is dated 2 January.
QStringList dates(const LoopPractice::Result& r) { return r.in(kL2300, "DTP"); }
// Both helpers keep file order, so comparing their lists also checks the sequence of the segments.
QStringList refs(const LoopPractice::Result& r) { return r.in(kL2300, "REF"); }

}  // namespace

// Fills the optional elements of CLM from the case, claim, provider and charge rows and checks the
// whole segment, empty elements included.
TEST(Loop2300, ClaimSegment) {
  LoopPractice p;
  p.set("MWPHY", "Signature On File", 0);
  p.selfClaim("CHART01", "MCR", "DOC1",
              {{"Related to Accident", "Auto"}, {"Accident State", "tx"}, {"Assignment_Indicator", "P"},
               {"Timely_Filing_Indicator", "11"}, {"Special Program Code", "03"}},
              {{"Frequency_Type", "6"}});
  // A second charge with the lower place of service code.
  p.addCharge(1, "CHART01", 1, {{"Place of Service", "11"}, {"Amount", "12.50"}});
  // The condition limits the change to the first charge; the added one keeps 11, so the claim has
  // two places of service to choose from.
  p.set("MWTRN", "Place of Service", "21", "\"Entry Number\" = 1");
  // Place of service 21 calls for an admission date, as PlaceOfServiceChecks shows, so the case is
  // given one.
  p.set("MWCAS", "Hospital Date From", "2025-01-02");
  const LoopPractice::Result r = p.run();
  ASSERT_TRUE(r.ok) << r.errors.toStdString();
  // The total is 110 + 12.50 = 122.5, with no trailing zero. The lower place of service, 11, wins
  // over 21. Frequency type 6 goes out as 7, the missing signature turns CLM06 into N, Auto
  // becomes AA and the state is put in capitals. The eight separators after 03 carry the timely
  // filing code from CLM12 to CLM20.
  EXPECT_EQ(r.in(kL2300, "CLM"), QStringList({"CLM*CHART01-1*122.5***11:B:7*N*A*Y*Y*P*AA:::TX:*03********11"}));
}

// Each block makes its own practice, so neither rows nor errors carry over from one check to the
// next.
TEST(Loop2300, PlaceOfServiceChecks) {
  {
    LoopPractice p;
    p.selfClaim();
    p.set("MWTRN", "Place of Service", "1");
    const LoopPractice::Result r = p.run();
    // The one-digit code is reported, yet CLM is still written with it, so the result shows what
    // the error is about.
    EXPECT_EQ(r.errorLines(), QStringList({"Chart: CHART01 Claim: 1 does not have a valid place of service."}));
    EXPECT_EQ(r.in(kL2300, "CLM"), QStringList({"CLM*CHART01-1*110***1:B:1*Y*A*Y*Y"}));
  }
  {
    // Inpatient hospital without an admission date: no DTP*435.
    LoopPractice p;
    p.selfClaim();
    p.set("MWTRN", "Place of Service", "21");
    const LoopPractice::Result r = p.run();
    EXPECT_EQ(r.errorLines(),
              QStringList({"Chart: CHART01 Case: 1, place of service 21 requires Date of Admission. Use "
                           "Case/Condition/Hospitilazation Date From."}));
    EXPECT_TRUE(dates(r).isEmpty());
    // The error also keeps the file itself from being left in the working folder.
    EXPECT_TRUE(p.filesIn(receiverSettings().WorkingDirectory).isEmpty());
  }
  {
    // No charge with a place of service: CLM05-1 is required, so the claim
    // stops the file.
    LoopPractice p;
    p.selfClaim();
    p.addCharge(1, "CHART01", 1, {{"Amount", "12.50"}});
    // Without a condition the null goes to both charges, the added one included.
    p.set("MWTRN", "Place of Service", QVariant());
    const LoopPractice::Result r = p.run();
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.errorLines(), QStringList({"Claim CHART01-1 has no place of service on any charge."}));
    // The total still counts both charges, and the empty first component leaves ":B:1" in CLM05.
    EXPECT_EQ(r.in(kL2300, "CLM"), QStringList({"CLM*CHART01-1*122.5***:B:1*Y*A*Y*Y"}));
    EXPECT_TRUE(p.filesIn(receiverSettings().WorkingDirectory).isEmpty());
  }
  {
    // One charge with a place of service is enough.
    LoopPractice p;
    p.selfClaim();
    // The default FixtureValue() leaves the added charge without a place of service; the 11 comes
    // from the first charge, while both amounts are summed.
    p.addCharge(1, "CHART01", 1, {{"Amount", "12.50"}, {"Place of Service", FixtureValue()}});
    const LoopPractice::Result r = p.run();
    ASSERT_TRUE(r.ok) << r.errors.toStdString();
    EXPECT_EQ(r.in(kL2300, "CLM"), QStringList({"CLM*CHART01-1*122.5***11:B:1*Y*A*Y*Y"}));
  }
}

// Each entry runs alone in a new practice, and both the date segments and the error lines are
// compared in full, so an empty list means that nothing at all may be written or reported.
TEST(Loop2300, ClaimDatesTable) {
  struct Case {
    const char* what;
    // Columns set on the case row on top of what the fixture fills in.
    FixtureRow caseFields;
    // Empty leaves the carrier type as the fixture has it.
    QString carrierType;
    QStringList expected;
    QStringList errors;
  };
  // Onset (431) is sent only when it differs from the first date of service, 2 January, or the
  // case is an emergency. An injury tied to an accident or to work adds 439, and LMP sends 484 in
  // place of 431. Disability with both dates is one 314, as D8 for a single day and RD8 for a
  // range; one date alone gives 360 or 361. The PCP date may be today, 5 January, but not the 6th.
  // Manifestation is sent for Medicare.
  const Case cases[] = {
      {"onset on the first date of service: none", {{"Date of Injury/Illness", "2025-01-02"}}, "", {}, {}},
      {"onset on the first date of service, emergency",
       {{"Date of Injury/Illness", "2025-01-02"}, {"Emergency", true}},
       "",
       {"DTP*431*D8*20250102"},
       {}},
      {"onset before the first date of service", {{"Date of Injury/Illness", "2024-12-20"}}, "",
       {"DTP*431*D8*20241220"}, {}},
      {"an emergency after the first date of service still gets its onset",
       {{"Date of Injury/Illness", "2025-01-03"}, {"Emergency", true}},
       "",
       {"DTP*431*D8*20250103"},
       {}},
      {"auto accident injury: onset and accident",
       {{"Date of Injury/Illness", "2024-12-20"}, {"Illness Indicator", "Injury"}, {"Related to Accident", "Auto"}},
       "",
       {"DTP*431*D8*20241220", "DTP*439*D8*20241220"},
       {}},
      {"injury at work",
       {{"Date of Injury/Illness", "2025-01-02"}, {"Illness Indicator", "Injury"}, {"Related To Employment", true}},
       "",
       {"DTP*439*D8*20250102"},
       {}},
      {"last menstrual period", {{"Date of Injury/Illness", "2024-11-20"}, {"Illness Indicator", "LMP"}}, "",
       {"DTP*484*D8*20241120"}, {}},
      {"disability from and to on one day",
       {{"Date Tot Disability From", "2025-05-05"}, {"Date Tot Disability To", "2025-05-05"}},
       "",
       {"DTP*314*D8*20250505"},
       {}},
      {"disability range",
       {{"Date Tot Disability From", "2025-05-05"}, {"Date Tot Disability To", "2025-05-09"}},
       "",
       {"DTP*314*RD8*20250505-20250509"},
       {}},
      {"disability from only", {{"Date Tot Disability From", "2025-05-05"}}, "", {"DTP*360*D8*20250505"}, {}},
      {"disability to only", {{"Date Tot Disability To", "2025-05-09"}}, "", {"DTP*361*D8*20250509"}, {}},
      {"PCP seen today", {{"Date Last Seen PCP", "2025-01-05"}}, "", {"DTP*304*D8*20250105"}, {}},
      {"PCP seen in the future",
       {{"Date Last Seen PCP", "2025-01-06"}},
       "",
       {},
       {"Chart: CHART01 Case: 1 has a PCP Date Last Seen that occurs in the future."}},
      {"manifestation, Medicare", {{"Date of Manifestation", "2024-12-01"}}, "Medicare", {"DTP*453*D8*20241201"}, {}},
      {"manifestation, not Medicare", {{"Date of Manifestation", "2024-12-01"}}, "Blue Cross/Shield", {}, {}},
      {"the other dates in their order",
       {{"Date First Consulted", "2024-12-02"},
        {"Last Xray Date", "2024-12-03"},
        {"Prescription Date", "2024-12-04"},
        {"Last worked Date", "2024-12-05"},
        {"Date Unable to Work To", "2025-02-01"},
        {"Hospital Date From", "2024-12-06"},
        {"Hospital Date To", "2024-12-07"},
        {"Date assumed care", "2024-12-08"},
        {"Date relinquished care", "2024-12-09"}},
       "",
       {"DTP*454*D8*20241202", "DTP*455*D8*20241203", "DTP*471*D8*20241204", "DTP*297*D8*20241205",
        "DTP*296*D8*20250201", "DTP*435*D8*20241206", "DTP*096*D8*20241207", "DTP*090*D8*20241208",
        "DTP*091*D8*20241209"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoopPractice p;
    // The type is set on the carrier row before the build, since it decides which dates the payer
    // receives.
    if (!c.carrierType.isEmpty()) p.set("MWINS", "Type", c.carrierType);
    p.selfClaim("CHART01", "MCR", "DOC1", c.caseFields);
    const LoopPractice::Result r = p.run();
    // Order counts here: the last entry expects 297 before 296 and 435 before 096, which is not
    // the order of the qualifiers.
    EXPECT_EQ(dates(r), c.expected);
    EXPECT_EQ(r.errorLines(), c.errors);
  }
}

// Text that cannot be read as a date must leave out its segment without stopping the build or
// writing a broken DTP.
TEST(Loop2300, DateTextThatIsNotADateWritesNothing) {
  LoopPractice p;
  p.selfClaim();
  // Stored behind the fixture's back, as a damaged practice row would hold it.
  p.set("MWCAS", "Date Unable to Work To", "not a date");
  // It has the shape of a date, but there is no month 31.
  p.set("MWCAS", "Hospital Date From", "31/31/2024");
  p.set("MWCAS", "Last Xray Date", "soon");
  // Place of service 21 asks for an admission date. The unreadable text counts as present for that
  // check, so no error comes up, but no DTP*435 is written either.
  p.set("MWTRN", "Place of Service", "21");
  const LoopPractice::Result r = p.run();
  ASSERT_TRUE(r.ok) << r.errors.toStdString();
  EXPECT_TRUE(dates(r).isEmpty());
}

// Annotations are compared to the letter, including the four leading blanks and, for some, a
// trailing one.
TEST(Loop2300, DateAnnotations) {
  LoopPractice p;
  p.selfClaim("CHART01", "MCR", "DOC1",
              {{"Date of Injury/Illness", "2024-12-20"}, {"Date Last Seen PCP", "2025-01-06"}});
  const LoopPractice::Result r = p.run();
  // lineBefore() returns the line directly above the segment, so this checks where the annotation
  // stands as well as its text.
  EXPECT_EQ(r.lineBefore("DTP*431"), "    Onset of Current Illness or Symptom - Medisoft Date of Injury/Illness");
  // The PCP line is written before the date is found to lie in the future.
  EXPECT_TRUE(r.hasLine("    Last Seen Date - Medisoft Miscellaneous tab PCP Date Last Seen"));
  // The blank at the end belongs to the expected text.
  EXPECT_EQ(r.lineBefore("REF*D9"), "    Claim Identifier - Medisoft Claim Number ");
  EXPECT_EQ(r.lineBefore("REF*EA"), "    Medical Record Number - Medisoft Claim Number ");
}

// Checks which cases produce a PWK segment, where its control number comes from, and when the lack
// of one is reported.
TEST(Loop2300, Attachment) {
  struct Case {
    const char* what;
    // The partner matters because it changes the default way a workers' compensation report is
    // sent.
    QString partner;
    QString carrierType;
    FixtureRow caseFields;
    QStringList expected;
    QStringList errors;
  };
  // Workers' comp with no control number of its own uses the claim id, and without codes defaults
  // to OZ by FX, or EL for WCEDI. Once a control number is entered the common rule applies: no
  // listed report type, no PWK. Under that rule FX without a number still writes the segment but
  // reports an error, AA needs no number, and an unlisted type such as ZZ is dropped silently.
  const Case cases[] = {
      {"workers' comp without codes: by fax", "NAVICURE", "Worker's Comp", {}, {"PWK*OZ*FX***AC*CHART01-1"}, {}},
      {"workers' comp for WCEDI: electronically", "WCEDI", "Worker's Comp", {}, {"PWK*OZ*EL***AC*CHART01-1"}, {}},
      {"workers' comp with listed codes",
       "NAVICURE",
       "Worker's Comp",
       {{"Report Type Code", "OB"}, {"Report Transmission Code", "BM"}},
       {"PWK*OB*BM***AC*CHART01-1"},
       {}},
      {"workers' comp with its control number follows the common rule",
       "NAVICURE",
       "Worker's Comp",
       {{"Attachment Control Number", "ATT-7"}},
       {},
       {}},
      {"faxed report without control number",
       "NAVICURE",
       "Medicare",
       {{"Report Type Code", "OZ"}, {"Report Transmission Code", "FX"}},
       {"PWK*OZ*FX"},
       {"Claim 1 requires an Attachment Control Number in the Diagnosis Tab of the Case."}},
      {"faxed report with control number",
       "NAVICURE",
       "Medicare",
       {{"Report Type Code", "OZ"}, {"Report Transmission Code", "FX"}, {"Attachment Control Number", "ATT-7"}},
       {"PWK*OZ*FX***AC*ATT-7"},
       {}},
      {"available on request needs no number",
       "NAVICURE",
       "Medicare",
       {{"Report Type Code", "OZ"}, {"Report Transmission Code", "AA"}},
       {"PWK*OZ*AA"},
       {}},
      {"unlisted report type", "NAVICURE", "Medicare",
       {{"Report Type Code", "ZZ"}, {"Report Transmission Code", "FX"}}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoopPractice p(c.partner);
    p.set("MWINS", "Type", c.carrierType);
    p.selfClaim("CHART01", "MCR", "DOC1", c.caseFields);
    const LoopPractice::Result r = p.run();
    EXPECT_EQ(r.in(kL2300, "PWK"), c.expected);
    EXPECT_EQ(r.errorLines(), c.errors);
    // An entry that expects no PWK has no line to look above, so the annotation is checked only
    // where the segment exists.
    if (!c.expected.isEmpty()) {
      EXPECT_EQ(r.lineBefore("PWK"), "    Claim Supplemental Information - Medisoft EDI Report ");
    }
  }
}

// Fills many reference sources at once to fix their order and to show which source wins where two
// could supply the same qualifier.
TEST(Loop2300, ReferencesInOrder) {
  LoopPractice p;
  // Only the id row of DOC1 gets the certificate; the case has none, so EW falls back to the
  // provider's.
  p.set("MWEDI_ID", "Mammography Cert", "PROVMAM", "\"Code\" = 'DOC1'");
  p.set("MWPHY", "CLIA Number", "PHYCLIA");
  p.selfClaim("CHART01", "MCR", "DOC1",
              {{"Service Authorization Exception Code", "4"},
               {"Medicaid_Referral_Access_Number", "REF9F"},
               {"Treatment_Authorization_63a", "AUTH63A"},
               {"Prior Authorization No", "MISC"},
               {"PC Claim Number 1", "PAYER77"},
               {"IDE Number", "IDE5"},
               {"Demonstration_Code", "45"},
               {"Care_Plan_Oversight_Number", "CPO1"}},
              {{"Frequency_Type", "7"}});
  const LoopPractice::Result r = p.run();
  ASSERT_TRUE(r.ok) << r.errors.toStdString();
  // Both authorization columns are filled, and the treatment authorization beats the misc tab's
  // MISC for G1. F8 appears because the frequency is 7. The demonstration code 45 is padded with
  // zeros to eight digits. D9 and EA both carry the claim number.
  EXPECT_EQ(refs(r), QStringList({"REF*4N*4", "REF*EW*PROVMAM", "REF*9F*REF9F", "REF*G1*AUTH63A", "REF*F8*PAYER77",
                                  "REF*X4*PHYCLIA", "REF*LX*IDE5", "REF*D9*1", "REF*EA*1", "REF*P4*00000045",
                                  "REF*1J*CPO1"}));
  // The annotation names the place the value was taken from, so these lines confirm the choice of
  // source and not only the value.
  EXPECT_EQ(r.lineBefore("REF*EW"), "    Mammography Certification - Medisoft Provider Mammography Certification ");
  EXPECT_EQ(r.lineBefore("REF*G1"), "    Prior Authorization - Medisoft Treatment Auth Number Policy 1");
  EXPECT_EQ(r.lineBefore("REF*X4"), "    CLIA Number - Medisoft Provider CLIA Number");
}

// Covers the conditions under which a single reference is sent, changed or left out, one at a
// time.
TEST(Loop2300, ReferenceRules) {
  struct Case {
    const char* what;
    FixtureRow caseFields;
    FixtureRow claimFields;
    QString carrierType;
    QStringList expected;  // the references other than D9 and EA
  };
  // F8 depends on the frequency: 1 leaves it out, 8 sends it. The demonstration code must be a
  // number other than 0, and one of more than eight digits keeps its first eight. MISC is used for
  // G1 when there is no treatment authorization. The case's CLIA number goes to Medicaid but not
  // to Blue Cross/Shield, and care plan oversight is withheld from Blue Cross/Shield too.
  const Case cases[] = {
      {"frequency 1 sends no payer claim number", {{"PC Claim Number 1", "PAYER77"}}, {{"Frequency_Type", "1"}},
       "Medicare", {}},
      {"frequency 8 does", {{"PC Claim Number 1", "PAYER77"}}, {{"Frequency_Type", "8"}}, "Medicare",
       {"REF*F8*PAYER77"}},
      {"demonstration code 0", {{"Demonstration_Code", "0"}}, {}, "Medicare", {}},
      {"demonstration code that is not a number", {{"Demonstration_Code", "4A"}}, {}, "Medicare", {}},
      {"a long demonstration code is cut", {{"Demonstration_Code", "1234567890"}}, {}, "Medicare", {"REF*P4*12345678"}},
      {"prior authorization from the misc tab", {{"Prior Authorization No", "MISC"}}, {}, "Medicare", {"REF*G1*MISC"}},
      {"the claim's mammography certificate first",
       {{"Mammography_Certification", "CLMMAM"}},
       {},
       "Medicare",
       {"REF*EW*CLMMAM"}},
      {"care plan oversight only for Medicare", {{"Care_Plan_Oversight_Number", "CPO1"}}, {}, "Blue Cross/Shield", {}},
      {"the claim's CLIA number for Medicaid", {{"CLIA_Number", "CLMCLIA"}}, {}, "Medicaid", {"REF*X4*CLMCLIA"}},
      {"no CLIA for other payers", {{"CLIA_Number", "CLMCLIA"}}, {}, "Blue Cross/Shield", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoopPractice p;
    p.set("MWINS", "Type", c.carrierType);
    p.selfClaim("CHART01", "MCR", "DOC1", c.caseFields, c.claimFields);
    const LoopPractice::Result r = p.run();
    QStringList others = refs(r);
    // removeAll() does nothing when the text is absent, so this test does not prove that D9 and EA
    // were written; ReferencesInOrder does.
    others.removeAll("REF*D9*1");
    others.removeAll("REF*EA*1");
    EXPECT_EQ(others, c.expected);
  }
}

// Both the facility and the provider have a CLIA number, and the cb2400CLIA option decides which
// of them the claim carries.
TEST(Loop2300, FacilityAndProviderClia) {
  for (const bool lineClia : {false, true}) {
    SCOPED_TRACE(lineClia ? "CLIA on the lab lines" : "facility CLIA on the claim");
    LoopPractice p;
    p.set("MWPHY", "CLIA Number", "PHYCLIA");
    p.practice.add("MWADD", {{"Code", "FAC1"}, {"Name", "Riverbend Lab"}});
    // Type 3 marks the ids of a facility. The insurance code and category are blank, so the row is
    // not tied to one payer.
    p.practice.add("MWEDI_ID", {{"ID Type", 3}, {"Code", "FAC1"}, {"Insurance Code", ""}, {"Ins Category", ""},
                                {"CLIA", "FACCLIA"}});
    p.check("cb2400CLIA", lineClia);
    p.selfClaim("CHART01", "MCR", "DOC1", {}, {{"Facility", "FAC1"}});
    const LoopPractice::Result r = p.run();
    // Nothing else that comes earlier in the reference order is filled, so X4 is the first REF.
    // With the option off the facility's number takes precedence, with it on the provider's is
    // used.
    EXPECT_EQ(r.in(kL2300, "REF").first(), lineClia ? "REF*X4*PHYCLIA" : "REF*X4*FACCLIA");
    EXPECT_EQ(r.lineBefore("REF*X4"), lineClia ? "    CLIA Number - Medisoft Provider CLIA Number"
                                               : "    CLIA Number - Medisoft Facility CLIA Number ");
  }
}

// The practice id goes in front of the claim number only for certain partners, and then only for
// submitters named in that partner's list.
TEST(Loop2300, ClaimIdentifierForListedSubmitters) {
  struct Case {
    const char* what;
    QString partner;
    QString list;
    QString uniqueId;
    QString expected;
  };
  // The list is matched by whole entries between semicolons, so SUB10 does not stand for SUB1.
  // When the submitter is listed and there is a practice id, ABC and claim 1 give "ABC-1"; if
  // either is missing, the plain claim number remains.
  const Case cases[] = {
      {"CAREVU, listed, with the unique id", "CAREVU", ";X1;SUB1;", "ABC", "REF*D9*ABC-1"},
      {"CAREVU, listed, no unique id", "CAREVU", ";SUB1;", "", "REF*D9*1"},
      {"CAREVU, not listed", "CAREVU", ";SUB10;", "ABC", "REF*D9*1"},
      {"AVAILITY, listed", "AVAILITY", ";SUB1;", "Q7", "REF*D9*Q7-1"},
      {"another partner", "NAVICURE", ";SUB1;", "ABC", "REF*D9*1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoopPractice p(c.partner);
    // Both lists are written on every pass, the one not under test as empty, because a stored
    // value would otherwise stay in place for the next case.
    RegistryStore::writeString(Vorland::kProductKey, "CareVu Practice ID Submitters",
                               c.partner == "CAREVU" ? c.list : QString());
    RegistryStore::writeString(Vorland::kProductKey, "Availity Practice ID Submitters",
                               c.partner == "AVAILITY" ? c.list : QString());
    receiverSettings().UniquePracticeID = c.uniqueId;
    p.selfClaim();
    const LoopPractice::Result r = p.run();
    // Only the D9 line is picked out, since the other references are not affected by the list.
    EXPECT_EQ(r.in(kL2300, "REF").filter("REF*D9"), QStringList({c.expected}));
  }
}

// The note reaches the file in a reduced form, while the product's own Claims table keeps it as
// typed.
TEST(Loop2300, ClaimNote) {
  {
    LoopPractice p;
    p.selfClaim("CHART01", "MCR", "DOC1", {}, {{"Note Reference Code", "ADD"}, {"Claim Note", "Patient*seen: twice~"}});
    const LoopPractice::Result r = p.run();
    ASSERT_TRUE(r.ok) << r.errors.toStdString();
    // The characters * : ~ separate parts of the file, so they are taken out of the text before it
    // is put in capitals: "Patient*seen: twice~" becomes "PATIENTSEEN TWICE".
    EXPECT_EQ(r.in(kL2300, "NTE"), QStringList({"NTE*ADD*PATIENTSEEN TWICE"}));
    EXPECT_EQ(r.lineBefore("NTE"), "    Claim Note - Medisoft Claim EDI note ");
    auto db = Database::openFolder(receiverSettings().PracticeProductDirectory);
    // The stored text puts the note before the diagnoses and ends each entry with a carriage
    // return.
    EXPECT_EQ(db->scalar(R"(SELECT "DiagnosisCodes" FROM "Claims")").toString(),
              "Claim Note: Patient*seen: twice~\rD1: E11.9 Type 2 diabetes mellitus without complications\r");
  }
  {
    LoopPractice p;
    // OTH is not a code this segment is written for; the note is dropped without an error and the
    // build still succeeds.
    p.selfClaim("CHART01", "MCR", "DOC1", {}, {{"Note Reference Code", "OTH"}, {"Claim Note", "Other"}});
    const LoopPractice::Result r = p.run();
    ASSERT_TRUE(r.ok) << r.errors.toStdString();
    EXPECT_TRUE(r.in(kL2300, "NTE").isEmpty());
  }
}

// The claim totals are summed from one read of the charges; every walked
// claim's row reads as the grouped statement's walk gives it, for either
// policy, over NULLs, blanks, equal and trailing-blank dates, payments,
// claims without charges and the type boundary. Values the sums do not take
// leave the statement to run.
TEST(Loop2300, ClaimTotalsSummedHereReadAsTheStatementsWalk) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  auto db = Database::openFolder(dir.path() + QLatin1Char('/'));
  // Replaces MWTRN with an empty table. The argument goes only into the definition of "Date From",
  // which lets the last check change that column's collation and nothing else.
  const auto make = [&db](const QString& collate) {
    db->exec(QStringLiteral("DROP TABLE IF EXISTS \"MWTRN\""));
    db->exec(QStringLiteral("CREATE TABLE \"MWTRN\" (\"Entry Number\" INTEGER PRIMARY KEY, \"Claim Number\" INTEGER, "
                            "\"Transaction Type\" TEXT, \"Insurance 1 Responsible\" INTEGER, "
                            "\"Insurance 2 Responsible\" INTEGER, \"Amount\" INTEGER, \"Allowed Amount\" INTEGER, "
                            "\"Date From\" TEXT %1, \"Date To\" TEXT, \"Place of Service\" TEXT)")
                 .arg(collate));
  };
  make(QString());
  // The table names come from ClaimSelection, so the test fills the very tables the totals read.
  // Being temporary, they exist only on this connection, and the same db has to be passed to both
  // functions.
  const QString charges = Database::quoted(QString::fromLatin1(ClaimSelection::ClaimChargesTable));
  const QString order = Database::quoted(QString::fromLatin1(ClaimSelection::ClaimOrderTable));
  db->exec(QStringLiteral("CREATE TEMPORARY TABLE %1 (\"Claim Number\" INTEGER, \"Entry Number\" INTEGER)").arg(charges));
  db->exec(QStringLiteral("CREATE TEMPORARY TABLE %1 (\"Walk\" INTEGER PRIMARY KEY, \"Receiver\" TEXT, "
                          "\"Claim Number\" INTEGER)")
               .arg(order));
  // first and second fill the responsibility columns of insurance 1 and 2; the QVariant fields
  // allow a NULL in any column but the claim number.
  struct Charge {
    int claim;
    QVariant type, first, second, amount, allowed, from, to, pos;
  };
  const QVariant null;
  const Charge rows[] = {
      {1, "A", 1, 0, 10000, null, "2024-01-05", null, "21"},
      {1, "B", 1, 0, 250000, 5000, "2024-01-03", "2024-01-09", "11"},
      {1, "P", 1, 0, -10000, null, "2023-01-01", null, "01"},  // a payment: not a charge
      {2, "A", 0, 1, 7500, 7000, "2024-02-01", "2024-02-03", "22"},
      {2, "H", null, 1, -2500, null, "2024-02-01 ", "", null},
      {3, "P", 1, 1, 900, null, "2024-03-01", null, "11"},
      {5, "A", 1, 1, null, null, "2024-05-05 ", null, " "},
      {5, "H", 1, null, 100, 100, "2024-05-05", null, "11"},
      {5, "I", 1, 1, 999, 999, "2024-01-01", null, "00"},
      {5, "a", 1, 1, 999, 999, "2024-01-01", null, "00"},
      {6, "C", 1, 1, null, null, null, null, null},
      {7, "D", 1, 0, 1, 2, "", "2024-07-01", "11"},
      {7, "E", 1, 0, 3, null, "2024-07-02", null, "9"},
  };
  // Entry numbers follow the order of the array from 1. The updates at the end rely on that:
  // entries 1 and 2 are the first two charges of claim 1, and entry 12 is the first of claim 7.
  int entry = 0;
  for (const Charge& c : rows) {
    ++entry;
    db->exec(QStringLiteral("INSERT INTO \"MWTRN\" VALUES (:e, :c, :t, :r1, :r2, :a, :al, :f, :to, :p)"),
             {{"e", entry}, {"c", c.claim}, {"t", c.type}, {"r1", c.first}, {"r2", c.second}, {"a", c.amount},
              {"al", c.allowed}, {"f", c.from}, {"to", c.to}, {"p", c.pos}});
    // Payments are listed here as well, so leaving them out is up to the totals and not to this
    // table.
    db->exec(QStringLiteral("INSERT INTO %1 VALUES (:c, :e)").arg(charges), {{"c", c.claim}, {"e", entry}});
  }
  // Claim 4 has no charges; claim 8 has charges but is not walked.
  for (int claim : {1, 2, 3, 4, 5, 6, 7})
    db->exec(QStringLiteral("INSERT INTO %1 VALUES (:w, 'R', :c)").arg(order), {{"w", claim}, {"c", claim}});
  // Entry 99 is a valid charge in both tables; only the missing row in the order table keeps claim
  // 8 out.
  db->exec(QStringLiteral("INSERT INTO \"MWTRN\" VALUES (99, 8, 'A', 1, 1, 5, 5, '2024-08-01', NULL, '11')"));
  db->exec(QStringLiteral("INSERT INTO %1 VALUES (8, 99)").arg(charges));

  const QStringList columns = {"Claim Number", "totalamt", "totalAllowed", "FDOS",
                               "Place Of Service", "FirstDOS", "LastDOS", "WalkClaim"};
  for (const QString& claimType : {QStringLiteral("P"), QStringLiteral("S")}) {
    // The result is an optional holding a lookup from claim number to an optional row. An empty
    // outer value means the sums declined the whole set; an empty inner one means that this claim
    // was not walked.
    const auto summed = Tfrm837p::ClaimTotalsByClaim(*db, claimType);
    ASSERT_TRUE(summed.has_value()) << claimType.toStdString();
    const QHash<qint64, QueryRow> walked = Tfrm837p::ClaimTotalsByClaimFromStatement(*db, claimType);
    // All seven walked claims have a row, even claim 3 with only a payment and claim 4 with no
    // charges.
    ASSERT_EQ(walked.size(), 7);
    // A claim that is not walked has no row: its loop reads its own.
    EXPECT_FALSE((*summed)(8).has_value());
    // Claim 42 is in none of the tables, unlike claim 8, and gets the same answer.
    EXPECT_FALSE((*summed)(42).has_value());
    for (auto it = walked.cbegin(); it != walked.cend(); ++it) {
      SCOPED_TRACE(claimType.toStdString() + " claim " + std::to_string(it.key()));
      const std::optional<QueryRow> made = (*summed)(it.key());
      ASSERT_TRUE(made.has_value());
      const QueryRow& a = *made;
      const QueryRow& b = it.value();
      EXPECT_EQ(a.exists(), b.exists());
      for (const QString& column : columns) {
        SCOPED_TRACE(column.toStdString());
        // NULL and empty text are compared separately, because both may read as an empty string
        // through text().
        EXPECT_EQ(a.isNull(column), b.isNull(column));
        EXPECT_EQ(a.text(column), b.text(column));
        EXPECT_EQ(a.value(column), b.value(column));
      }
      // The typed readers are compared too, since a value stored under another type could give the
      // same text and still convert differently.
      for (const char* column : {"totalamt", "totalAllowed", "Claim Number", "WalkClaim"}) {
        EXPECT_EQ(a.money(column), b.money(column)) << column;
        EXPECT_EQ(a.integer(column), b.integer(column)) << column;
      }
      for (const char* column : {"FDOS", "FirstDOS", "LastDOS"}) EXPECT_EQ(a.date(column), b.date(column)) << column;
    }
  }
  // Spot checks of what the sums hold.
  const auto primary = *Tfrm837p::ClaimTotalsByClaim(*db, QStringLiteral("P"));
  // Claim 1 adds 10000 and 250000. Taking in the payment of -10000 would give 250000 instead.
  EXPECT_EQ(primary(1)->money("totalamt"), Money::fromRaw(260000));
  // 11 is the lower of the charges' 21 and 11; the payment's 01 is lower still but is not
  // considered.
  EXPECT_EQ(primary(1)->text("Place Of Service"), QStringLiteral("11"));
  EXPECT_EQ(primary(5)->text("FDOS"), QStringLiteral("2024-05-05"));
  // Without charges the total is NULL, not zero.
  EXPECT_TRUE(primary(4)->isNull("totalamt"));

  // An amount kept as decimal text, a sum beyond the whole numbers, a text
  // longer than the sums keep and a column with an order of its own are left
  // to the statement.
  db->exec(QStringLiteral("UPDATE \"MWTRN\" SET \"Date To\" = '2024-07-01 10:11:12.123456' WHERE \"Entry Number\" = 12"));
  // One text of 26 characters is enough to give up the whole set, not only the claim that holds
  // it.
  EXPECT_FALSE(Tfrm837p::ClaimTotalsByClaim(*db, QStringLiteral("P")).has_value());
  // A text of 19 characters still fits. The change also removes the cause of the last refusal, so
  // the next checks fail only for their own reason.
  db->exec(QStringLiteral("UPDATE \"MWTRN\" SET \"Date To\" = '2024-07-09 10:11:12' WHERE \"Entry Number\" = 12"));
  ASSERT_TRUE(Tfrm837p::ClaimTotalsByClaim(*db, QStringLiteral("P")).has_value());
  // The time of day is kept in full. The date comes from the first charge's "Date To", which is
  // later than the second charge's start on 2 July.
  EXPECT_EQ((*Tfrm837p::ClaimTotalsByClaim(*db, QStringLiteral("P")))(7)->text("LastDOS"),
            QStringLiteral("2024-07-09 10:11:12"));
  db->exec(QStringLiteral("UPDATE \"MWTRN\" SET \"Amount\" = '12.50' WHERE \"Entry Number\" = 1"));
  EXPECT_FALSE(Tfrm837p::ClaimTotalsByClaim(*db, QStringLiteral("P")).has_value());
  // The value is the largest signed 64-bit integer. Each amount fits by itself, but the two belong
  // to claim 1 and their sum does not. The update also overwrites the 12.50 in entry 1, leaving
  // the overflow as the only cause.
  db->exec(QStringLiteral("UPDATE \"MWTRN\" SET \"Amount\" = 9223372036854775807 WHERE \"Entry Number\" IN (1, 2)"));
  EXPECT_FALSE(Tfrm837p::ClaimTotalsByClaim(*db, QStringLiteral("P")).has_value());
  // The new table is empty, so the refusal can come only from the collation declared on "Date
  // From".
  make(QStringLiteral("COLLATE NOCASE"));
  EXPECT_FALSE(Tfrm837p::ClaimTotalsByClaim(*db, QStringLiteral("P")).has_value());
}
