// The 837 institutional claim's provider loops (2310A, 2310B, 2310E, 2310F)
// and its service lines (2400, 2410).
#include <gtest/gtest.h>

#include "claims/WorkTables.h"
#include "tests/claims/test_institutional_fixture.h"

namespace {

using IP = InstitutionalPractice;

// A referring provider on the case, with his identifier row.
void referring(IP& b, const QString& npi = QStringLiteral("1316045872"), int entityType = 1) {
  b.practice.add("MWRPH", {{"Code", "HAL01"}, {"Last Name", "Hale"}, {"First Name", "Gregory"}, {"Middle Initial", "M"}});
  b.practice.add("MWEDI_ID", {{"ID Type", 4}, {"Code", "HAL01"}, {"NPI", npi}, {"Taxonomy Code", "207R00000X"},
                              {"Ref Entity Type", entityType}});
  b.set("MWCAS", "Referring Provider", "HAL01");
}

QVariantMap claimRow() {
  auto db = WorkTables::open(receiverSettings().PracticeProductDirectory);
  return db->rows(R"(SELECT * FROM "Claims")").value(0);
}

TEST(InstitutionalProviders, AttendingAndReferringSwapForPayer04001) {
  {
    IP b;
    referring(b);
    b.set("MWINS", "PrimaryClaimsPayerID", "04001");
    b.check("cbSwapRefAssignedUB");
    const IP::Result r = b.run();
    ASSERT_TRUE(r.ok) << r.errors.toStdString();
    EXPECT_EQ(r.in(kI2310A), (QStringList{"NM1*71*1*HALE*GREGORY*M***XX*1316045872", "PRV*AT*PXC*207R00000X"}));
    EXPECT_EQ(r.in(kI2310F), QStringList{"NM1*DN*1*MORENO*JANE****XX*1245319599"});
    // The work row names the person loop 2310F sent.
    EXPECT_EQ(claimRow().value("ReferringProvider").toString(), "DOC1");
    EXPECT_EQ(claimRow().value("ReferringProviderNPI").toString(), "1245319599");
  }
  {
    IP b;
    referring(b);
    b.set("MWINS", "PrimaryClaimsPayerID", "04001");
    const IP::Result r = b.run();
    EXPECT_EQ(r.in(kI2310A).value(0), "NM1*71*1*MORENO*JANE*A***XX*1245319599");
    EXPECT_EQ(r.in(kI2310A).value(1), "PRV*AT*PXC*207Q00000X");
    EXPECT_EQ(r.in(kI2310F).value(0), "NM1*DN*1*HALE*GREGORY*M***XX*1316045872");
    EXPECT_EQ(claimRow().value("ReferringProviderName").toString(), "Gregory M Hale");
  }
  {
    IP b;
    b.set("MWINS", "PrimaryClaimsPayerID", "04001");
    b.check("cbSwapRefAssignedUB");
    const IP::Result r = b.run();
    EXPECT_TRUE(r.hasError(" Claim Number 12 does not have a Referring Provider."));
    EXPECT_EQ(r.in(kI2310A).value(0), "NM1*71*1");
  }
}

TEST(InstitutionalProviders, WhenTheReferringAndFacilityLoopsAreLeftOut) {
  {
    IP b;
    referring(b, "1245319599");  // the attending provider's NPI
    EXPECT_TRUE(b.run().in(kI2310F).isEmpty());
  }
  {
    IP b;
    referring(b);
    b.inpatient();
    b.set("MWUBF", "Admission_Date", "2025-01-02");
    EXPECT_TRUE(b.run().in(kI2310F).isEmpty());
  }
  {
    // A referring provider the guide cannot take as a person stops the file.
    IP b;
    referring(b, "1316045872", 2);
    const IP::Result r = b.run();
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.hasError("Claim CH01-12: the referring provider HAL01 is marked as a non-person entity (Ref Entity "
                           "Type 2) in its EDI identifier; the institutional claim needs a person there."));
  }
  for (const char* pos : {"11", "12", "", "21"}) {
    IP b;
    b.practice.add("MWADD", {{"Code", "FAC01"}, {"Name", "Riverbend Surgery Center"}, {"Street 1", "9 Oak St"},
                             {"City", "Springfield"}, {"State", "IL"}, {"Zip Code", "627010009"}});
    b.practice.add("MWEDI_ID", {{"ID Type", 3}, {"Code", "FAC01"}, {"Insurance Code", ""}, {"Ins Category", ""},
                                {"Send Facility on Claim", true}, {"NPI", "1336204812"}, {"Legacy 1", "FAC-77"},
                                {"Legacy Qualifier 1", "0b"}});
    b.set("MWCLA", "Facility", "FAC01");
    b.set("MWTRN", "Place of Service", QString::fromLatin1(pos).isEmpty() ? QVariant() : QVariant(pos));
    const IP::Result r = b.run();
    const bool facilityLoop = QString::fromLatin1(pos) != "11" && QString::fromLatin1(pos) != "12";
    EXPECT_EQ(!r.in(kI2310E).isEmpty(), facilityLoop) << pos;
    if (facilityLoop) {
      EXPECT_EQ(r.in(kI2310E), (QStringList{"NM1*77*2*RIVERBEND SURGERY CENTER*****XX*1336204812", "N3*9 OAK ST",
                                            "N4*SPRINGFIELD*IL*627010009", "REF*0B*FAC-77"}))
          << pos;
    }
  }
}

TEST(InstitutionalProviders, FacilityAddressErrorsComeOncePerFile) {
  IP b;
  b.practice.add("MWADD", {{"Code", "FAC01"}, {"Name", "Annex"}, {"City", "Springfield"}, {"State", "XX"}});
  b.practice.add("MWEDI_ID", {{"ID Type", 3}, {"Code", "FAC01"}, {"Insurance Code", ""}, {"Ins Category", ""},
                              {"Send Facility on Claim", true}});
  b.set("MWCLA", "Facility", "FAC01");
  b.set("MWTRN", "Place of Service", "22");
  // A second claim at the same facility.
  b.practice.add("MWCLA", {{"Claim Number", 13}, {"Chart Number", "CH01"}, {"Case Number", 5}, {"Provider", "DOC1"},
                           {"Facility", "FAC01"}, {"Insurance Carrier 1", "MCA"}, {"EMC Receiver 1", "UB01"},
                           {"Primary Billing Method", "E"}, {"Claim Status 1", "1"}, {"Diagnosis Code 1", "E11.9"}});
  b.charge({{"Claim Number", 13}, {"Place of Service", "22"}});
  const IP::Result r = b.run();
  EXPECT_EQ(r.errorLines().count("FAC01 (Facility) has a blank street address."), 1);
  EXPECT_EQ(r.errorLines().count("FAC01 (Facility) has a bad city state and zip code."), 1);
}

TEST(InstitutionalProviders, OperatingPhysicianFromItsTable) {
  IP b;
  referring(b);
  b.practice.add("MWPHY", {{"Code", "HAL01"}, {"Last Name", "Surgeon"}, {"First Name", "Sam"}});
  b.practice.add("MWEDI_ID", {{"ID Type", 2}, {"Code", "HAL01"}, {"NPI", "1992748301"}});
  b.set("MWCAS", "Operating_Provider", "HAL01");
  b.set("MWCAS", "Operating_Provider_Type", "P");
  const IP::Result r = b.run();
  ASSERT_TRUE(r.ok) << r.errors.toStdString();
  EXPECT_EQ(r.in(kI2310B), QStringList{"NM1*72*1*SURGEON*SAM****XX*1992748301"});
  // The referring provider after it is still read from the referring providers.
  EXPECT_EQ(r.in(kI2310F).value(0), "NM1*DN*1*HALE*GREGORY*M***XX*1316045872");
}

TEST(InstitutionalLines, ServiceLineRules) {
  {
    // Skilled nursing rate code: bill type 21x, qualifier ZZ, a three-character code.
    IP b;
    b.set("MWUBF", "Primary_Bill_Type", "211");
    b.practice.add("MWPRO", {{"Code 1", "RUA"}, {"Code 2", "RUA"}, {"Code 3", "RUA"}, {"Description", "Rate"}});
    b.set("MWTRN", "Procedure Code", "RUA");
    b.set("MWTRN", "Code_ID_Qualifier", "ZZ");
    b.set("MWTRN", "Modifier 1", "01");
    EXPECT_EQ(b.run().with("SV2*").value(0), "SV2*0450*HC:RUA01*110*UN*1");
    b.set("MWUBF", "Primary_Bill_Type", "131");
    EXPECT_EQ(b.run().with("SV2*").value(0), "SV2*0450*HC:RUA:01*110*UN*1");
  }
  {
    IP b;
    struct Row {
      const char* qualifier;
      const char* unit;
    };
    for (const Row& row : {Row{"DA", "DA"}, Row{"", "UN"}, Row{"MJ", "UN"}}) {
      b.set("MWTRN", "Quantity_Qualifier", row.qualifier);
      EXPECT_EQ(b.run().with("SV2*").value(0).section('*', 4, 4), row.unit) << row.qualifier;
    }
    // Anesthesia with "QK" only in modifier 2 bills its units.
    b.set("MWTRN", "Type Of Service", "7");
    b.set("MWTRN", "Modifier 2", "QK");
    b.set("MWTRN", "Minutes", 45);
    EXPECT_EQ(b.run().with("SV2*").value(0).section('*', 5, 5), "1");
  }
  {
    IP b;
    b.set("MWTRN", "Revenue_Code", "");
    EXPECT_EQ(b.run().with("SV2*").value(0), "SV2*0510*HC:99213*110*UN*1");
    b.set("MWPRO", "Revenue Code", "");
    const IP::Result r = b.run();
    EXPECT_EQ(r.with("SV2*").value(0), "SV2**HC:99213*110*UN*1");
    EXPECT_TRUE(r.hasError("Claim CH01-12 Procedure Code 99213 is missing the Revenue Code."));
    EXPECT_FALSE(r.ok);
  }
}

TEST(InstitutionalLines, DrugDatesPointersAndUnits) {
  {
    IP b;
    b.set("MWTRN", "National_Drug_Code", "00409123401");
    b.set("MWTRN", "NDCUnitMeasurement", "ML");
    b.set("MWTRN", "NDCUnitCount", 20000);
    const IP::Result r = b.run();
    ASSERT_TRUE(r.ok) << r.errors.toStdString();
    EXPECT_EQ(r.in(kI2410), (QStringList{"LIN**N4*00409123401", "CTP****2*ML"}));
    b.set("MWTRN", "NDCCode", "0040912340");
    const IP::Result bad = b.run();
    EXPECT_EQ(bad.in(kI2410).value(0), "LIN**N4*0040912340");
    EXPECT_TRUE(bad.hasError("Claim CH01-12 Procedure Code 99213 NDC code must be 11 digits."));
  }
  {
    IP b;
    b.set("MWTRN", "Date From", "2025-02-01");
    b.set("MWTRN", "Date To", "2025-02-01");
    const IP::Result r = b.run();
    EXPECT_TRUE(r.has("DTP*472*RD8*20250201-20250201"));
    EXPECT_TRUE(r.hasError("Claim CH01-12 has a date of service beyond the current system date."));
    b.inpatient();
    b.set("MWUBF", "Admission_Date", "2025-01-02");
    const IP::Result in = b.run();
    EXPECT_TRUE(in.with("DTP*472").isEmpty());
    EXPECT_FALSE(in.hasError("Claim CH01-12 has a date of service beyond the current system date."));
  }
  {
    IP b;
    b.set("MWTRN", "Diagnosis 1", false);
    b.set("MWTRN", "Units", 0);
    const IP::Result r = b.run();
    EXPECT_TRUE(r.hasError("Claim CH01-12 has no diagnosis pointers."));
    EXPECT_TRUE(r.hasError("Claim CH01-12 has a transaction with zero units."));
  }
  {
    // The line's work row: the final code, the units as stored, the amount sent.
    IP b;
    b.set("MWTRN", "Units", 20000);
    ASSERT_TRUE(b.run().ok);
    auto db = WorkTables::open(receiverSettings().PracticeProductDirectory);
    const QVariantMap row = db->rows(R"(SELECT * FROM "Transactions")").value(0);
    EXPECT_EQ(row.value("ProcedureCode").toString(), "99213");
    EXPECT_EQ(row.value("Units").toLongLong(), 20000);
    EXPECT_EQ(row.value("Amount").toLongLong(), 1100000);
    EXPECT_EQ(row.value("POS").toString(), "11");
  }
}

TEST(InstitutionalLines, SecondaryFileBillsEveryChargeAndNeedsItsOtherPayerLoops) {
  IP b;
  b.text("EDTCAREHCPC", "G0000");
  b.charge({{"Amount", "40.00"}});
  b.set("MWTRN", "Insurance 2 Responsible", true);
  b.addCarrier("BCB", "Blue Cross/Shield", "73105");
  b.set("MWCAS", "Insurance Carrier #2", "BCB");
  b.set("MWCAS", "Insured #2", "CH01");
  b.set("MWCAS", "Policy Number #2", "XPB1");
  b.set("MWCLA", "Insurance Carrier 2", "BCB");
  b.set("MWCLA", "EMC Receiver 2", "UB01");
  b.set("MWCLA", "Secondary Billing Method", "E");
  b.set("MWCLA", "Claim Status 1", "6");
  b.set("MWCLA", "Claim Status 2", "1");
  b.practice.add("MWERC", {{"Chart Number", "CH01"}, {"Claim Number", 12}});
  const IP::Result r = b.run("S");
  EXPECT_EQ(r.with("LX*"), (QStringList{"LX*1", "LX*2"}));
  EXPECT_FALSE(r.ok);
}

}  // namespace
