// The claim provider loops 2310A to 2310F of the professional file.
#include <gtest/gtest.h>

#include "tests/claims/test_loop2400_fixture.h"

TEST(Loop2310A, ReferringAndPrimaryCareProviders) {
  LinePractice p;
  p.referring("REF1", "Smith", "John", "A", "1234567890", {}, {{"Legacy 1", "LEG-REF"}, {"Legacy Qualifier 1", "1g"}});
  p.referring(
      "PCP1", "Doe", "Mary", "", "123456789", {},
      {{"Legacy 1", "PCP-G2"}, {"Legacy Qualifier 1", "G2"}, {"Legacy 2", "PCP-X5"}, {"Legacy Qualifier 2", "X5"}});
  const qint64 claim = p.claim({}, {{"Referring Provider", "REF1"}, {"Primary Care Provider", "PCP1"}});
  const LoopPractice::Result r = p.run();
  ASSERT_TRUE(r.ok) << r.errors.toStdString();
  // The referring provider goes by its NPI; the primary care provider's
  // 9-character NPI is not one, so its listed legacy id goes instead.
  EXPECT_EQ(r.in(kL2310A),
            QStringList({"NM1*DN*1*SMITH*JOHN*A***XX*1234567890", "NM1*P3*1*DOE*MARY", "REF*G2*PCP-G2"}));
  EXPECT_EQ(r.lineBefore("NM1*DN"), "    Referring Provider - Medisoft Referring Provider");
  EXPECT_EQ(r.lineBefore("NM1*P3"), "    Primary Care Provider - Medisoft Outside Primary Care Provider");

  const QVariantMap row = p.workRow("Claims");
  EXPECT_EQ(row["ClaimNumber"].toLongLong(), claim);
  EXPECT_EQ(row["ReferringProvider"].toString(), "REF1");
  EXPECT_EQ(row["ReferringProviderName"].toString(), "John A Smith");
  EXPECT_EQ(row["ReferringProviderNPI"].toString(), "1234567890");
  EXPECT_EQ(row["PCP"].toString(), "PCP1");
  EXPECT_EQ(row["PCPName"].toString(), "Mary  Doe");
  EXPECT_EQ(row["PCPNPI"].toString(), "123456789");
}

TEST(Loop2310A, LegacyIdentifiersForWorkersCompensationAndWithoutNpi) {
  {
    SCOPED_TRACE("a 9-character referring NPI: no XX, and the listed legacy ids are sent");
    LinePractice p;
    p.referring(
        "REF1", "Smith", "John", "A", "123456789", {},
        {{"Legacy 1", "OB-1"}, {"Legacy Qualifier 1", "0B"}, {"Legacy 2", "EI-2"}, {"Legacy Qualifier 2", "EI"}});
    p.claim({}, {{"Referring Provider", "REF1"}});
    const LoopPractice::Result r = p.run();
    EXPECT_EQ(r.in(kL2310A), QStringList({"NM1*DN*1*SMITH*JOHN*A", "REF*0B*OB-1"}));
  }
  {
    SCOPED_TRACE("workers' comp: the referring provider's legacy ids with a full NPI; the PCP's not");
    LinePractice p;
    p.set("MWINS", "Type", "Worker's Comp");
    p.referring("REF1", "Smith", "John", "A", "1234567890", {}, {{"Legacy 1", "G2-REF"}, {"Legacy Qualifier 1", "g2"}});
    p.referring("PCP1", "Doe", "Mary", "B", "1987654321", {}, {{"Legacy 1", "G2-PCP"}, {"Legacy Qualifier 1", "G2"}});
    p.claim({}, {{"Referring Provider", "REF1"}, {"Primary Care Provider", "PCP1"}});
    const LoopPractice::Result r = p.run();
    EXPECT_EQ(r.in(kL2310A), QStringList({"NM1*DN*1*SMITH*JOHN*A***XX*1234567890", "REF*G2*G2-REF",
                                          "NM1*P3*1*DOE*MARY*B***XX*1987654321"}));
  }
  {
    SCOPED_TRACE("a referring code without a row: the loop with an empty name, nothing reported");
    LinePractice p;
    p.claim({}, {{"Referring Provider", "NOBODY"}});
    const LoopPractice::Result r = p.run();
    EXPECT_TRUE(r.ok) << r.errors.toStdString();
    EXPECT_EQ(r.in(kL2310A), QStringList({"NM1*DN*1"}));
  }
}

TEST(Loop2310B, RenderingProviderOfAGroup) {
  {
    SCOPED_TRACE("NPI, credentials and a 10-character taxonomy");
    LinePractice p;
    p.set("MWPHY", "Middle Initial", "A");
    p.set("MWEDI_ID", "Taxonomy Code", "207Q00000X", "\"Code\" = 'DOC1'");
    p.set("MWEDI_ID", "Legacy 1", "LU-9", "\"Code\" = 'DOC1'");
    p.set("MWEDI_ID", "Legacy Qualifier 1", "LU", "\"Code\" = 'DOC1'");
    p.claim();
    const LoopPractice::Result r = p.run();
    ASSERT_TRUE(r.ok) << r.errors.toStdString();
    EXPECT_EQ(r.in(kL2310B), QStringList({"NM1*82*1*MORENO*JANE*A**MD*XX*1245319599", "PRV*PE*PXC*207Q00000X"}));
    EXPECT_EQ(r.lineBefore("NM1*82"), "    Rendering Provider - Medisoft Claim Provider");
    EXPECT_EQ(p.workRow("Providers")["NPI"].toString(), "1245319599");
  }
  {
    SCOPED_TRACE("paper payer: last and first name only; a 9-character taxonomy sends no PRV");
    LinePractice p;
    p.set("MWINS", "PrimaryClaimsPayerID", "PAPER");
    p.set("MWPHY", "Middle Initial", "A");
    p.set("MWEDI_ID", "Taxonomy Code", "207Q0000X", "\"Code\" = 'DOC1'");
    p.claim();
    const LoopPractice::Result r = p.run();
    EXPECT_EQ(r.in(kL2310B), QStringList({"NM1*82*1*MORENO*JANE****XX*1245319599"}));
  }
  {
    SCOPED_TRACE("payer 86916 with qualifier lu: legacy ids beside the NPI; its EPSDT claims have no 2310B");
    LinePractice p;
    p.set("MWINS", "PrimaryClaimsPayerID", "86916");
    p.set("MWEDI_ID", "Legacy 1", "LU-9", "\"Code\" = 'DOC1'");
    p.set("MWEDI_ID", "Legacy Qualifier 1", "lu", "\"Code\" = 'DOC1'");
    p.set("MWEDI_ID", "Legacy 3", "1G-3", "\"Code\" = 'DOC1'");
    p.set("MWEDI_ID", "Legacy Qualifier 3", "1G", "\"Code\" = 'DOC1'");
    p.claim();
    p.claim({}, {{"EPSDT", true}, {"EPSDT_Code_1", "NU"}}, {}, "CHART02");
    const LoopPractice::Result r = p.run();
    EXPECT_EQ(r.in(kL2310B), QStringList({"NM1*82*1*MORENO*JANE***MD*XX*1245319599", "REF*LU*LU-9", "REF*1G*1G-3"}));
  }
  {
    SCOPED_TRACE("no NPI: the credentials are not sent");
    LinePractice p;
    p.set("MWEDI_ID", "NPI", "", "\"Code\" = 'DOC1'");
    p.set("MWEDI_ID", "Legacy 2", "G2-2", "\"Code\" = 'DOC1'");
    p.set("MWEDI_ID", "Legacy Qualifier 2", "G2", "\"Code\" = 'DOC1'");
    p.claim();
    const LoopPractice::Result r = p.run();
    EXPECT_EQ(r.in(kL2310B), QStringList({"NM1*82*1*MORENO*JANE", "REF*G2*G2-2"}));
  }
}

TEST(Loop2310C, ServiceFacility) {
  LinePractice p;
  p.facility("FAC1", {}, {{"Legacy 1", "FAC-G2"}, {"Legacy Qualifier 1", "G2"}});
  p.claim({}, {}, {{"Facility", "FAC1"}});
  const LoopPractice::Result r = p.run();
  ASSERT_TRUE(r.ok) << r.errors.toStdString();
  // With its NPI the facility sends no legacy id.
  EXPECT_EQ(r.in(kL2310C), QStringList({"NM1*77*2*LAKESIDE SURGERY CENTER*****XX*1972600006", "N3*900 LAKE DR",
                                        "N4*SPRINGFIELD*IL*627031234"}));
  EXPECT_EQ(r.lineBefore("NM1*77"), "    Service Facility - Medisoft Claim Facility");
  EXPECT_EQ(p.workRow("Providers")["FacilityNPI"].toString(), "1972600006");
}

TEST(Loop2310C, FacilityChecksAndTheOncePerFileMessages) {
  LinePractice p;
  // No street, a lower-case state, a 5-digit zip, no NPI but a listed legacy id.
  p.facility("FAC1", {{"Street 1", ""}, {"State", "il"}, {"Zip Code", "62703"}},
             {{"NPI", ""},
              {"Legacy 1", "LU-1"},
              {"Legacy Qualifier 1", "lu"},
              {"Legacy 2", "1G-2"},
              {"Legacy Qualifier 2", "1G"}});
  // A second facility whose code ends like the first one's and comes first
  // in the file, with a bad city, state and zip.
  p.facility("AFAC1", {{"Street 1", ""}, {"City", ""}, {"State", ""}, {"Zip Code", ""}});
  p.claim({}, {}, {{"Facility", "FAC1"}}, "CHART01");
  p.claim({}, {}, {{"Facility", "FAC1"}}, "CHART02");
  p.claim({}, {}, {{"Facility", "AFAC1"}}, "CHART03");
  const LoopPractice::Result r = p.run();
  EXPECT_FALSE(r.ok);
  const QStringList fac1 = {"NM1*77*2*LAKESIDE SURGERY CENTER", "N4*SPRINGFIELD*IL*62703", "REF*LU*LU-1"};
  EXPECT_EQ(r.in(kL2310C), QStringList{"NM1*77*2*LAKESIDE SURGERY CENTER*****XX*1972600006"} + fac1 + fac1);
  EXPECT_EQ(r.errorLines().count("AFAC1 (Facility) has a blank street address."), 1);
  EXPECT_EQ(r.errorLines().count("AFAC1 (Facility) has a bad city state and zip code."), 1);
  EXPECT_EQ(r.errorLines().count("FAC1 (Facility) has a blank street address."), 1);
  EXPECT_EQ(r.errorLines().count("Facility: FAC1 must have a 9 digit zip code."), 2);  // once per claim
  EXPECT_EQ(r.errorLines().count("FAC1 (Facility) has a bad city state and zip code."), 0);
}

TEST(Loop2310C, FacilityNotSentOrUnknown) {
  LinePractice p;
  p.facility("FAC1", {}, {{"Send Facility on Claim", false}});
  p.claim({}, {}, {{"Facility", "FAC1"}});
  p.claim({}, {}, {{"Facility", "NOFAC"}}, "CHART02");
  const LoopPractice::Result r = p.run();
  ASSERT_TRUE(r.ok) << r.errors.toStdString();
  EXPECT_TRUE(r.in(kL2310C).isEmpty());
  // The facility's NPI is still recorded for the report.
  EXPECT_EQ(p.workRow("Providers")["FacilityNPI"].toString(), "1972600006");
}

TEST(Loop2310C, PatientAddressForPlaceOfService12) {
  {
    SCOPED_TRACE("the option off: no loop");
    LinePractice p;
    p.claim({{"Place of Service", "12"}});
    const LoopPractice::Result r = p.run();
    EXPECT_TRUE(r.in(kL2310C).isEmpty());
  }
  {
    SCOPED_TRACE("the patient's home; country CA is sent, and a 5-digit zip and a bad state are errors");
    LinePractice p;
    p.check("cbSendPatient2310C");
    const qint64 claim = p.emptyClaim(
        "CHART01", {}, {}, {{"Street 2", "Apt 4"}, {"Country", "ca"}, {"State", "ON"}, {"Zip Code", "62704"}});
    p.line(claim, {{"Place of Service", "12"}});
    const LoopPractice::Result r = p.run();
    EXPECT_EQ(r.in(kL2310C), QStringList({"NM1*77*2*SMITH", "N3*418 W MONROE ST*APT 4", "N4*SPRINGFIELD*ON*62704*CA"}));
    EXPECT_TRUE(r.hasError("Patient: CHART01 must have a 9 digit zip code. To send as a facility address."));
    EXPECT_TRUE(r.hasError(QStringLiteral("The Patient has an invalid state. For claim %1").arg(claim)));
  }
  {
    SCOPED_TRACE("country US is not sent");
    LinePractice p;
    p.check("cbSendPatient2310C");
    const qint64 claim = p.emptyClaim("CHART01", {}, {}, {{"Country", "US"}, {"Zip Code", "627041234"}});
    p.line(claim, {{"Place of Service", "12"}});
    const LoopPractice::Result r = p.run();
    EXPECT_EQ(r.in(kL2310C), QStringList({"NM1*77*2*SMITH", "N3*418 W MONROE ST", "N4*SPRINGFIELD*IL*627041234"}));
    EXPECT_FALSE(r.errors.contains("To send as a facility address.")) << r.errors.toStdString();
    EXPECT_FALSE(r.errors.contains("The Patient has an invalid state.")) << r.errors.toStdString();
  }
}

TEST(Loop2310D, SupervisingProvider) {
  {
    SCOPED_TRACE("a practice provider (type P): the provider lookup, no legacy ids");
    LinePractice p;
    p.set("MWPHY", "Middle Initial", "P", "\"Code\" = 'DOC2'");
    p.set("MWEDI_ID", "Legacy 1", "G2-DOC2", QStringLiteral("\"ID\" = %1").arg(p.doc2Ids));
    p.set("MWEDI_ID", "Legacy Qualifier 1", "G2", QStringLiteral("\"ID\" = %1").arg(p.doc2Ids));
    p.claim({}, {{"Supervising Provider", "DOC2"}, {"Supervising_Provider_Type", "P"}});
    const LoopPractice::Result r = p.run();
    ASSERT_TRUE(r.ok) << r.errors.toStdString();
    EXPECT_EQ(r.in(kL2310D), QStringList({"NM1*DQ*1*KLINE*ROBERT*P***XX*1679022347"}));
    EXPECT_EQ(r.lineBefore("NM1*DQ"), "    Supervising Provider - Medisoft Case Supervising Provider");
  }
  {
    SCOPED_TRACE("a referring provider: any NPI is sent, and its legacy ids");
    LinePractice p;
    p.referring(
        "SUP1", "Grant", "Ellen", "", "12345", {},
        {{"Legacy 1", "LU-S"}, {"Legacy Qualifier 1", "LU"}, {"Legacy 2", "X5-S"}, {"Legacy Qualifier 2", "X5"}});
    p.claim({}, {{"Supervising Provider", "SUP1"}, {"Supervising_Provider_Type", "R"}});
    const LoopPractice::Result r = p.run();
    EXPECT_EQ(r.in(kL2310D), QStringList({"NM1*DQ*1*GRANT*ELLEN****XX*12345", "REF*LU*LU-S"}));
  }
  {
    SCOPED_TRACE("type P names no practice provider: no loop");
    LinePractice p;
    p.referring("SUP1", "Grant", "Ellen", "", "1234567890");
    p.claim({}, {{"Supervising Provider", "SUP1"}, {"Supervising_Provider_Type", "P"}});
    const LoopPractice::Result r = p.run();
    EXPECT_TRUE(r.in(kL2310D).isEmpty());
  }
}

TEST(Loop2310EF, AmbulancePickUpAndDropOff) {
  {
    SCOPED_TRACE("pick-up and the case's facility as drop-off");
    LinePractice p;
    p.check("cbAmbulance");
    p.facility("HOSP", {{"Street 2", "Wing B"}});
    const qint64 claim = p.claim({}, {{"Facility", "HOSP"}});
    const qint64 caseNumber =
        p.practice.db()
            .scalar(R"(SELECT "Case Number" FROM "MWCLA" WHERE "Claim Number" = :c)", {{"c", claim}})
            .toLongLong();
    p.practice.add("MWCCD", {{"Case Number", caseNumber},
                             {"AmbulanceClaim", true},
                             {"OriginAddress", "5 Mill Rd"},
                             {"OriginCity", "Chatham"},
                             {"OriginState", "il"},
                             {"OriginZipCode", "62629"}});
    const LoopPractice::Result r = p.run();
    ASSERT_TRUE(r.ok) << r.errors.toStdString();
    EXPECT_EQ(r.in(kL2310E), QStringList({"NM1*PW*2", "N3*5 MILL RD", "N4*CHATHAM*IL*62629"}));
    EXPECT_EQ(r.in(kL2310F), QStringList({"NM1*45*2", "N3*900 LAKE DR", "N4*SPRINGFIELD*IL*627031234"}));
  }
  {
    SCOPED_TRACE("a case without a facility: 2310E only; bad states are errors");
    LinePractice p;
    p.check("cbAmbulance");
    const qint64 claim = p.claim();
    const qint64 claim2 = p.claim({}, {{"Facility", "NOFAC"}}, {}, "CHART02");
    for (const qint64 c : {claim, claim2}) {
      const qint64 caseNumber =
          p.practice.db()
              .scalar(R"(SELECT "Case Number" FROM "MWCLA" WHERE "Claim Number" = :c)", {{"c", c}})
              .toLongLong();
      p.practice.add("MWCCD", {{"Case Number", caseNumber},
                               {"AmbulanceClaim", true},
                               {"OriginAddress", "5 Mill Rd"},
                               {"OriginCity", "Chatham"},
                               {"OriginState", "XX"},
                               {"OriginZipCode", "62629"}});
    }
    const LoopPractice::Result r = p.run();
    EXPECT_EQ(r.in(kL2310E, "NM1").size(), 2);
    EXPECT_EQ(r.in(kL2310F), QStringList({"NM1*45*2"}));
    EXPECT_TRUE(
        r.hasError(QStringLiteral("The Ambulance Origin Address has an invalid state. For claim %1").arg(claim)));
    EXPECT_TRUE(r.hasError(QStringLiteral("The Facility has an invalid state. For claim %1").arg(claim2)));
    EXPECT_FALSE(r.hasError(QStringLiteral("The Facility has an invalid state. For claim %1").arg(claim)));
  }
  {
    SCOPED_TRACE("without the ambulance option: neither loop");
    LinePractice p;
    const qint64 claim = p.claim({}, {{"Facility", "HOSP"}});
    const qint64 caseNumber =
        p.practice.db()
            .scalar(R"(SELECT "Case Number" FROM "MWCLA" WHERE "Claim Number" = :c)", {{"c", claim}})
            .toLongLong();
    p.practice.add("MWCCD", {{"Case Number", caseNumber}, {"AmbulanceClaim", true}});
    const LoopPractice::Result r = p.run();
    EXPECT_TRUE(r.in(kL2310E).isEmpty());
    EXPECT_TRUE(r.in(kL2310F).isEmpty());
  }
}
