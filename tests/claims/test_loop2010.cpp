// Loops 2010AA and 2010AB (billing provider), 2010BA, 2010BB, 2000C and
// 2010CA (subscriber, payer, patient) of the professional file.
#include <gtest/gtest.h>

#include "tests/claims/test_loop2010_fixture.h"

namespace {

// Joins two filtered lists, so PRV comes first by construction. A comparison with this list proves
// the order inside 2010AA, but not that the file has the PRV ahead of the NM1; the LoopLabels test
// covers that with the segment counts. Other segments under the 2000A label are dropped here.
QStringList group(const LoopPractice::Result& r) {
  // The billing provider's segments: the PRV under the 2000A label, then 2010AA.
  return r.in(kL2000A, "PRV") + r.in(kL2010AA);
}

}  // namespace

// Covers both results of a build: the segments in the annotated file and the row the build leaves
// in the work database. A group claim takes its name, address, NPI and legacy ids from the
// practice, not from DOC1.
TEST(Loop2010AA, GroupBillingSendsThePracticeAndTheWorkRow) {
  LoopPractice p;
  // Without a where argument, set updates the whole table, so the flag is on whichever carrier the
  // claim uses.
  p.set("MWINS", "SendPracticeTaxonomy", 1);
  // The identifier table also holds the rows of DOC1 and DOC2, so the update must be limited to
  // the practice's row. Otherwise the test could not tell whose legacy id was sent.
  p.set("MWEDI_ID", "Legacy 1", "LEG-1", QStringLiteral("\"ID\" = %1").arg(p.practiceIds));
  // Stored in lower case on purpose: the segment must come out as REF*0B, so the qualifier is
  // matched and written without regard to case.
  p.set("MWEDI_ID", "Legacy Qualifier 1", "0b", QStringLiteral("\"ID\" = %1").arg(p.practiceIds));
  p.set("MWEDI_ID", "Legacy 2", "G2ID", QStringLiteral("\"ID\" = %1").arg(p.practiceIds));
  p.set("MWEDI_ID", "Legacy Qualifier 2", "G2", QStringLiteral("\"ID\" = %1").arg(p.practiceIds));
  p.selfClaim();
  const LoopPractice::Result r = p.run();
  ASSERT_TRUE(r.ok) << r.errors.toStdString();
  // Text is upper-cased and punctuation removed: zip 62701-1234 becomes 627011234. The identifier
  // row's Tax ID is empty in the fixture, so the number falls back to the practice record's
  // 37-1234567, sent as 371234567.
  EXPECT_EQ(group(r), QStringList({"PRV*BI*PXC*207Q00000X", "NM1*85*2*LAKESIDE CLINIC*****XX*1234567893",
                                   "N3*1200 RIVERBEND PKWY*SUITE 300", "N4*SPRINGFIELD*IL*627011234",
                                   // Practice tax id cleaned; a 0B legacy id, and no G2 in this loop.
                                   "REF*EI*371234567", "REF*0B*LEG-1"}));
  // The payer loop takes the G2 id of the same practice row.
  EXPECT_EQ(r.in(kL2010BB, "REF"), QStringList({"REF*G2*G2ID"}));

  // The work database is opened after the run, when the build has written its row. If there were
  // no row, value(0) would give an empty map, and the checks below would fail instead of reading
  // past the end.
  auto db = Database::openFolder(receiverSettings().PracticeProductDirectory);
  const QVariantMap row = db->rows(R"(SELECT * FROM "Providers")").value(0);
  // The work row keeps the name in its stored case; upper-casing applies to the segment.
  EXPECT_EQ(row["ProviderName"].toString(), "Lakeside Clinic");
  EXPECT_EQ(row["GroupNPI"].toString(), "1234567893");
  EXPECT_EQ(row["EDIReceiver"].toString(), "EDI01");
  EXPECT_EQ(row["EDIReceiverName"].toString(), "Clearing One");
  EXPECT_EQ(row["BatchID"].toString(), "600552545");
  EXPECT_EQ(row["Insurance"].toString(), "MCR");
  EXPECT_EQ(row["InsuranceName"].toString(), "MCR Insurance");
  EXPECT_EQ(row["PayerID"].toString(), "60412");
  EXPECT_EQ(row["SignatureOnFile"].toString(), "Yes");
  // The claim's work row points at it.
  EXPECT_EQ(db->scalar(R"(SELECT "ID" FROM "Claims")").toLongLong(), row["ID"].toLongLong());
}

// Each block builds its own practice, so options and changed rows do not carry over. The fixture's
// constructor also empties the working folder, which makes the later check for an absent output
// file meaningful.
TEST(Loop2010AA, GroupBillingNameTaxonomyAndAddressChoices) {
  {
    SCOPED_TRACE("taxonomy without SendPracticeTaxonomy, class name option with an empty class name");
    LoopPractice p;
    p.set("MWPHY", "Class", "A");
    // The class exists but has an empty name, so the billing name must fall back to the practice's
    // name even with the option on.
    p.practice.add("MWPCL", {{"ID", "A"}, {"Class_Name", ""}});
    // The assertion inside check ends that helper, not the test. If the option's box were missing,
    // the failure would be recorded and the build would still run with the option unset.
    p.check("cbUseClassName");
    p.selfClaim();
    const LoopPractice::Result r = p.run();
    ASSERT_TRUE(r.ok) << r.errors.toStdString();
    // The practice's identifier row does have a taxonomy code, so the missing PRV comes from the
    // carrier flag being off, not from missing data.
    EXPECT_TRUE(r.in(kL2000A, "PRV").isEmpty());
    EXPECT_EQ(r.in(kL2010AA, "NM1"), QStringList({"NM1*85*2*LAKESIDE CLINIC*****XX*1234567893"}));
  }
  {
    SCOPED_TRACE("class name sent, the attending provider's address, no tax id anywhere");
    LoopPractice p;
    p.set("MWPHY", "Class", "A");
    p.set("MWPHY", "Zip Code", "62701");
    p.set("MWPHY", "State", "XX");
    // The identifier row's Tax ID is already empty and no SSN is set, so clearing this column
    // removes the last source of a tax number.
    p.set("MWPRA", "Federal Tax ID", "");
    p.practice.add("MWPCL", {{"ID", "A"}, {"Class_Name", "Riverbend Group"}});
    p.check("cbUseClassName");
    p.check("cbSendProviderasBilling");
    p.selfClaim();
    const LoopPractice::Result r = p.run();
    EXPECT_FALSE(r.ok);
    // Errors do not stop the loop: the bad state and the short zip are written as stored, and just
    // the REF is left out. The address is the provider's, but the entity type 2 and the NPI are
    // still the group's.
    EXPECT_EQ(r.in(kL2010AA), QStringList({"NM1*85*2*RIVERBEND GROUP*****XX*1234567893", "N3*400 OAK ST",
                                           "N4*SPRINGFIELD*XX*62701"}));
    EXPECT_TRUE(r.hasError("Claim Provider (DOC1) must have a 9 digit zip code when sending the Provider address as "
                           "the billing address in loop 2010AA."));
    EXPECT_TRUE(r.hasError("Claim Provider (DOC1) has an invalid state."));
    // hasError compares whole lines, so the two spaces before the full stop are part of the
    // expected text.
    EXPECT_TRUE(r.hasError("No Tax ID or SSN found in practice information  ."));
    EXPECT_TRUE(p.filesIn(receiverSettings().WorkingDirectory).isEmpty());
    // The provider row is written to the work database even though the build fails and leaves no
    // claim file. It holds the class name that was sent, not the practice's name.
    auto db = Database::openFolder(receiverSettings().PracticeProductDirectory);
    EXPECT_EQ(db->scalar(R"(SELECT "ProviderName" FROM "Providers")").toString(), "Riverbend Group");
  }
  {
    SCOPED_TRACE("practice address checks; SSN when there is no tax id");
    LoopPractice p;
    p.set("MWPRA", "Zip Code", "12345");
    p.set("MWPRA", "State", "");
    p.set("MWPRA", "Federal Tax ID", "");
    p.set("MWEDI_ID", "SSN", "900-11-2222", QStringLiteral("\"ID\" = %1").arg(p.practiceIds));
    p.selfClaim();
    const LoopPractice::Result r = p.run();
    // The full list is compared, so this also proves that no tax id error is raised: the SSN is
    // enough.
    EXPECT_EQ(r.errorLines(), QStringList({"Billing Provider must have a 9 digit zip code. Check Practice Information.",
                                           "Practice Addres does not have a valid state."}));
    // An empty state is written as NA, which keeps the zip code in its own element.
    EXPECT_EQ(r.in(kL2010AA, "N4"), QStringList({"N4*SPRINGFIELD*NA*12345"}));
    EXPECT_EQ(r.in(kL2010AA, "REF"), QStringList({"REF*SY*900112222"}));
  }
  {
    SCOPED_TRACE("a lower-case state passes; the identifier row's tax id comes first");
    LoopPractice p;
    p.set("MWPRA", "State", "il");
    // Both sources are filled now: this row has 12-3456789 and the practice record 37-1234567. The
    // expected 123456789 shows which one wins.
    p.set("MWEDI_ID", "Tax ID", "12-3456789", QStringLiteral("\"ID\" = %1").arg(p.practiceIds));
    p.selfClaim();
    const LoopPractice::Result r = p.run();
    ASSERT_TRUE(r.ok) << r.errors.toStdString();
    EXPECT_EQ(r.in(kL2010AA, "REF"), QStringList({"REF*EI*123456789"}));
  }
}

// DOC2 has claim type 1, so the name segment has entity type 1, and the NPI, taxonomy, tax id and
// legacy id come from the provider's own identifier row.
TEST(Loop2010AA, IndividualBilling) {
  LoopPractice p;
  p.set("MWEDI_ID", "Legacy 1", "1G-77", QStringLiteral("\"ID\" = %1").arg(p.doc2Ids));
  p.set("MWEDI_ID", "Legacy Qualifier 1", "1g", QStringLiteral("\"ID\" = %1").arg(p.doc2Ids));
  p.selfClaim("CHART01", "MCR", "DOC2");
  const LoopPractice::Result r = p.run();
  ASSERT_TRUE(r.ok) << r.errors.toStdString();
  // No SendPracticeTaxonomy test for the provider's own taxonomy.
  EXPECT_EQ(group(r), QStringList({"PRV*BI*PXC*207R00000X", "NM1*85*1*KLINE*ROBERT*Alice**MD*XX*1679022347",
                                   "N3*400 OAK ST", "N4*SPRINGFIELD*IL*627015555", "REF*EI*377654321",
                                   "REF*1G*1G-77"}));
  auto db = Database::openFolder(receiverSettings().PracticeProductDirectory);
  const QVariantMap row = db->rows(R"(SELECT * FROM "Providers")").value(0);
  // The work row joins first, middle and last name, while the segment puts the last name first.
  // NPI is filled and GroupNPI is empty, the reverse of a group claim.
  EXPECT_EQ(row["ProviderName"].toString(), "Robert Alice Kline");
  EXPECT_EQ(row["NPI"].toString(), "1679022347");
  EXPECT_EQ(row["GroupNPI"].toString(), "");
}

TEST(Loop2010AA, ProviderWithoutIdentifierRowBillsAsIndividual) {
  LoopPractice p;
  // Deleting the row takes away the claim type along with the NPI, taxonomy and tax id. The build
  // must then fall back to individual billing, not to the group.
  p.practice.db().exec(R"(DELETE FROM "MWEDI_ID" WHERE "ID" = :id)", {{"id", p.doc2Ids}});
  p.set("MWPHY", "Zip Code", "62701", "\"Code\" = 'DOC2'");
  p.selfClaim("CHART01", "MCR", "DOC2");
  const LoopPractice::Result r = p.run();
  EXPECT_FALSE(r.ok);
  // Without the identifier row there is no PRV and no REF, and the name segment ends after the
  // middle name: the credentials are left out as well as the NPI.
  EXPECT_EQ(group(r), QStringList({"NM1*85*1*KLINE*ROBERT*Alice", "N3*400 OAK ST", "N4*SPRINGFIELD*IL*62701"}));
  EXPECT_EQ(r.errorLines(),
            QStringList({"Provider: DOC2. Billing Provider must have a 9 digit zip code. Check Provider Information.",
                         "No Tax ID or SSN found in provider information.(DOC2)"}));
  EXPECT_TRUE(p.filesIn(receiverSettings().WorkingDirectory).isEmpty());
}

TEST(Loop2010AB, PayToAddressAndItsExclusions) {
  {
    SCOPED_TRACE("excluded payer");
    LoopPractice p;
    p.set("MWINS", "PrimaryClaimsPayerID", "86916");
    // A complete pay-to address is present and the option is on, so the payer id is the one reason
    // left for the loop to be absent.
    p.practice.add("MWBSP", {{"Street 1", "PO Box 4410"}, {"City", "Springfield"}, {"State", "IL"},
                             {"Zip Code", "627084410"}});
    p.check("cbPayToProvider");
    p.selfClaim();
    const LoopPractice::Result r = p.run();
    ASSERT_TRUE(r.ok) << r.errors.toStdString();
    EXPECT_TRUE(r.in(kL2010AB).isEmpty());
  }
  {
    SCOPED_TRACE("a payer id that is only part of an excluded one");
    LoopPractice p;
    // 8691 is the start of 86916. A substring search in the excluded ids would match it and drop
    // the loop, so ids must be compared whole.
    p.set("MWINS", "PrimaryClaimsPayerID", "8691");
    p.practice.add("MWBSP", {{"Street 1", "PO Box 4410"}, {"City", "Springfield"}, {"State", "IL"},
                             {"Zip Code", "627084410"}});
    p.check("cbPayToProvider");
    p.selfClaim();
    const LoopPractice::Result r = p.run();
    ASSERT_TRUE(r.ok) << r.errors.toStdString();
    EXPECT_EQ(r.in(kL2010AB), QStringList({"NM1*87*2", "N3*PO BOX 4410", "N4*SPRINGFIELD*IL*627084410"}));
  }
  {
    SCOPED_TRACE("no pay-to row");
    LoopPractice p;
    p.check("cbPayToProvider");
    p.selfClaim();
    const LoopPractice::Result r = p.run();
    // With no address row the NM1 is still written, but N3 and N4 are not. The empty state is then
    // reported as invalid.
    EXPECT_EQ(r.in(kL2010AB), QStringList({"NM1*87*2"}));
    EXPECT_EQ(r.errorLines(), QStringList({"The Pay to Address has an invalid state."}));
  }
}

TEST(Loop2010BA, SelfAndDependentSubscribers) {
  LoopPractice p;
  p.selfClaim("CHART01", "MCR", "DOC1", {}, {}, {{"Suffix", "Jr."}, {"Zip Code", "62704-1234"}});
  // Run before the dependent's case is added, so that case does not get the number. The first case
  // has one and still sends no REF, since the carrier's payer id is not one that asks for it.
  p.set("MWCAS", "PC Claim Number 1", "PAYER-CLM-9");
  p.dependentClaim("CHART02", "CHART01", "19");
  const LoopPractice::Result r = p.run();
  ASSERT_TRUE(r.ok) << r.errors.toStdString();
  // The first claim's subscriber is the patient: address and demographics,
  // and no REF Y4 for an ordinary payer.
  const QStringList subscribers = r.in(kL2010BA);
  // An assertion, not an expectation, because subscribers[4] below would read past the end of a
  // shorter list. Five is four segments for the first claim and one for the dependent's.
  ASSERT_EQ(subscribers.size(), 5);
  EXPECT_EQ(subscribers.mid(0, 4), QStringList({"NM1*IL*1*SMITH*JOHN*Q**Jr*MI*POLCHART01", "N3*418 W MONROE ST",
                                                "N4*SPRINGFIELD*IL*627041234", "DMG*D8*19560412*M"}));
  // The dependent's subscriber gets only the name; the patient loop the rest.
  EXPECT_EQ(subscribers[4], "NM1*IL*1*SMITH*JOHN*Q**Jr*MI*POLCHART02");
  // One PAT for two claims: a patient who is his own insured gets no patient level here.
  EXPECT_EQ(r.in(kL2000C, "PAT"), QStringList({"PAT*19"}));
  // The zip is 62704, not the subscriber's 627041234, which shows that the address comes from the
  // dependent's own record.
  EXPECT_EQ(r.in(kL2010CA), QStringList({"NM1*QC*1*SMITH*EMILY*Q", "N3*418 W MONROE ST", "N4*SPRINGFIELD*IL*62704",
                                         "DMG*D8*20140930*F"}));
  // The payer loop is repeated for the second claim although both claims have the same payer.
  EXPECT_EQ(r.in(kL2010BB), QStringList({"NM1*PR*2*MCR INSURANCE*****PI*60412", "N3*PO BOX 6475",
                                         "N4*INDIANAPOLIS*IN*462066475", "NM1*PR*2*MCR INSURANCE*****PI*60412",
                                         "N3*PO BOX 6475", "N4*INDIANAPOLIS*IN*462066475"}));
}

TEST(Loop2010BA, PayerClaimNumberAndPatientRelationship) {
  LoopPractice p;
  p.set("MWINS", "PrimaryClaimsPayerID", "31059", "\"Code\" = 'MCR'");
  p.selfClaim("CHART01");
  // The order matters: CHART03's case is added after this update, so PCN-1 belongs to the first
  // case and a single REF is expected.
  p.set("MWCAS", "PC Claim Number 1", "PCN-1");
  p.person("CHART03", {{"Date of Death", "2025-01-03"}});
  const qint64 c = p.addCase("CHART03", "MCR", "CHART01", "07");
  p.addClaim(c, "CHART03", "MCR", "DOC1", {{"Diagnosis Code 1", "E11.9"}});
  const LoopPractice::Result r = p.run();
  ASSERT_TRUE(r.ok) << r.errors.toStdString();
  EXPECT_EQ(r.in(kL2010BA, "REF"), QStringList({"REF*Y4*PCN-1"}));
  // Relationship code 07 is sent as 21, with the date of death.
  EXPECT_EQ(r.in(kL2000C, "PAT"), QStringList({"PAT*21****D8*20250103"}));
  // Not workers' compensation: no REF in the patient loop.
  EXPECT_TRUE(r.in(kL2010CA, "REF").isEmpty());
}

TEST(Loop2010BA, SubscriberAndPatientChecks) {
  LoopPractice p;
  // Six digits are neither a 5 nor a 9 digit zip. The mixed-case state "Il" is there to pass, so
  // no state error is expected for the subscriber.
  p.selfClaim("CHART01", "MCR", "DOC1", {}, {},
              {{"Zip Code", "123456"}, {"Sex", ""}, {"State", "Il"}, {"Street 1", ""}});
  p.set("MWCAS", "Policy Number #1", "X");
  // Street and city are both empty, and the expected list has the complete address message twice
  // for this patient. The subscriber lacks just the street and gets it once.
  p.person("CHART02", {{"City", ""}, {"Street 1", ""}, {"State", "ZZ"}, {"Zip Code", "6270"}, {"Sex", ""}});
  const qint64 c = p.addCase("CHART02", "MCR", "CHART01", "19");
  p.addClaim(c, "CHART02", "MCR", "DOC1", {{"Diagnosis Code 1", "E11.9"}});
  const LoopPractice::Result r = p.run();
  EXPECT_FALSE(r.ok);
  const QString claim2 = QString::number(2);
  EXPECT_EQ(r.errorLines(),
            QStringList({"Invalid Policy Number. Chart Number: CHART01 Case Number: 1",
                         "The subscriber must have a complete address. Chart Number: CHART01 Case Number: 1",
                         "The subscriber must have a 5 or 9 digit zip code. Chart Number: CHART01 Case Number: 1",
                         "The subscriber must have a gender. Chart Number: CHART01 Case Number: 1",
                         // The dependent's subscriber gets no address checks.
                         "The patient must have a complete address. Chart Number: CHART02 Case Number: 2",
                         "The Patient has an invalid state. For claim " + claim2,
                         "The patient must have a 5 or 9 digit zip code. Chart Number: CHART02 Case Number: 2",
                         "The patient must have a complete address. Chart Number: CHART02 Case Number: 2",
                         "The patient must have a gender. Chart Number: CHART02 Case Number: 2"}));
  // The loops still write what they have: no N3 and no N4 for the
  // subscriber, the patient's N4 regardless.
  EXPECT_EQ(r.in(kL2010BA).mid(0, 1), QStringList({"NM1*IL*1*SMITH*JOHN*Q***MI*X"}));
  // The empty city becomes NA, while the invalid state and the four-digit zip are written as
  // stored.
  EXPECT_EQ(r.in(kL2010CA), QStringList({"NM1*QC*1*SMITH*JOHN*Q", "N4*NA*ZZ*6270"}));
  EXPECT_TRUE(p.filesIn(receiverSettings().WorkingDirectory).isEmpty());
}

TEST(Loop2010BA, WorkersCompensationEmployerAsInsured) {
  for (const QString& partner : {QStringLiteral("NAVICURE"), QStringLiteral("ZIRMED")}) {
    SCOPED_TRACE(partner.toStdString());
    LoopPractice p(partner);
    p.addCarrier("WC1", "Worker's Comp", "16565");
    // The fixture's constructor filled the carriers that existed then. WC1 is added later, so it
    // needs its code set, city and state here for the build to succeed.
    p.set("MWINS", "Diagnosis Code Set", "3");
    p.set("MWINS", "City", "Dallas", "\"Code\" = 'WC1'");
    p.set("MWINS", "State", "TX", "\"Code\" = 'WC1'");
    p.practice.add("MWADD", {{"Code", "EMP1"}, {"Name", "Acme Tool & Die"}, {"Street 1", "9 Mill Rd"},
                             {"City", "Decatur"}, {"State", "IL"}, {"Zip Code", "62521"}});
    p.check("cbEmpWC");
    p.selfClaim("CHART01", "WC1", "DOC1", {{"Employer", "EMP1"}, {"PC Claim Number 1", "WC-778"}});
    const LoopPractice::Result r = p.run();
    ASSERT_TRUE(r.ok) << r.errors.toStdString();
    QStringList expected = {"NM1*IL*2*ACME TOOL & DIE*****MI*POLCHART01"};
    // This partner also gets the employer's address; the other gets the name segment alone.
    if (partner == QLatin1String("ZIRMED")) expected << "N3*9 MILL RD" << "N4*DECATUR*IL*62521";
    // No DMG and no REF for an employer.
    EXPECT_EQ(r.in(kL2010BA), expected);
    // Workers' compensation always has a patient level, with the claim number
    // and the social security number in digits.
    // Relationship 18 is not a patient relationship code.
    EXPECT_EQ(r.in(kL2000C, "PAT"), QStringList({"PAT*21"}));
    EXPECT_EQ(r.in(kL2010CA, "REF"), QStringList({"REF*Y4*WC-778", "REF*SY*900412201"}));
  }
  {
    SCOPED_TRACE("no employer on the case: the insured; an eight-digit SSN is not sent");
    LoopPractice p;
    p.addCarrier("WC1", "Worker's Comp", "16565");
    p.set("MWINS", "Diagnosis Code Set", "3");
    p.set("MWINS", "City", "Dallas", "\"Code\" = 'WC1'");
    p.set("MWINS", "State", "TX", "\"Code\" = 'WC1'");
    p.check("cbEmpWC");
    // 900-41-220 has eight digits once the dashes are removed, so REF*SY is left out while the
    // claim number is still sent. It is sent in both the subscriber and the patient loop, because
    // the insured is a person here.
    p.selfClaim("CHART01", "WC1", "DOC1", {{"PC Claim Number 1", "WC-778"}}, {},
                {{"Social Security Number", "900-41-220"}});
    const LoopPractice::Result r = p.run();
    ASSERT_TRUE(r.ok) << r.errors.toStdString();
    EXPECT_EQ(r.in(kL2010BA), QStringList({"NM1*IL*1*SMITH*JOHN*Q***MI*POLCHART01", "N3*418 W MONROE ST",
                                           "N4*SPRINGFIELD*IL*62704", "DMG*D8*19560412*M", "REF*Y4*WC-778"}));
    EXPECT_EQ(r.in(kL2010CA, "REF"), QStringList({"REF*Y4*WC-778"}));
  }
  {
    SCOPED_TRACE("P2PLINK checks the employer's address");
    LoopPractice p(QStringLiteral("P2PLINK"));
    p.addCarrier("WC1", "Worker's Comp", "16565");
    p.set("MWINS", "Diagnosis Code Set", "3");
    // The employer has no street or city, and its state is invalid. The name segment is still
    // written, without N3 and N4.
    p.practice.add("MWADD", {{"Code", "EMP1"}, {"Name", "Acme"}, {"State", "QQ"}, {"Zip Code", "62521"}});
    p.check("cbEmpWC");
    p.selfClaim("CHART01", "WC1", "DOC1", {{"Employer", "EMP1"}});
    const LoopPractice::Result r = p.run();
    EXPECT_EQ(r.in(kL2010BA), QStringList({"NM1*IL*2*ACME*****MI*POLCHART01"}));
    for (const QString& e : {QStringLiteral("The employer must have a complete address. Chart Number: CHART01 Case "
                                            "Number: 1"),
                             QStringLiteral("The Employer has an invalid state. For claim 1")})
      EXPECT_TRUE(r.hasError(e)) << e.toStdString() << "\n" << r.errors.toStdString();
    // hasError cannot see repeats, so the count is checked separately: the message is expected
    // twice.
    EXPECT_EQ(r.errorLines().count("The employer must have a complete address. Chart Number: CHART01 Case Number: 1"),
              2);
  }
}

TEST(Loop2010BB, PayerReferencesByPartner) {
  {
    SCOPED_TRACE("AVAILITY: the FY reference of a flagged payer");
    LoopPractice p(QStringLiteral("AVAILITY"));
    // The value holds the qualifier and the reference with a space between them: "FY FPPN22" is
    // sent as REF*FY*FPPN22.
    p.set("MWINS", "EMC Extra 2", "FY FPPN22");
    p.selfClaim();
    const LoopPractice::Result r = p.run();
    ASSERT_TRUE(r.ok) << r.errors.toStdString();
    EXPECT_EQ(r.in(kL2010BB, "REF"), QStringList({"REF*FY*FPPN22"}));
  }
  {
    SCOPED_TRACE("P2PLINK: the receiver's LU and the subscriber's address for a dependent");
    LoopPractice p(QStringLiteral("P2PLINK"));
    // Unlike the FY value above, this one is sent whole, with its leading LU: REF*LU*LU555.
    p.set("MWECR", "Extra 2", "LU555");
    p.set("MWEDI_ID", "Legacy 1", "NF-1", QStringLiteral("\"ID\" = %1").arg(p.doc2Ids));
    p.set("MWEDI_ID", "Legacy Qualifier 1", "nf", QStringLiteral("\"ID\" = %1").arg(p.doc2Ids));
    // A 0B id belongs to the billing provider loop, so it must not appear among the payer
    // references below.
    p.set("MWEDI_ID", "Legacy 2", "0B-1", QStringLiteral("\"ID\" = %1").arg(p.doc2Ids));
    p.set("MWEDI_ID", "Legacy Qualifier 2", "0B", QStringLiteral("\"ID\" = %1").arg(p.doc2Ids));
    // The insured has no claim in this case, so his record must be added separately for the
    // subscriber loop to find.
    p.person("CHART01");
    p.person("CHART02", {{"First Name", "Emily"}});
    const qint64 c = p.addCase("CHART02", "MCR", "CHART01", "19");
    p.addClaim(c, "CHART02", "MCR", "DOC2", {{"Diagnosis Code 1", "E11.9"}});
    const LoopPractice::Result r = p.run();
    // P2PLINK names its files by "Extra 2"; the build itself is clean.
    ASSERT_TRUE(r.ok) << r.errors.toStdString();
    EXPECT_EQ(r.in(kL2010BB, "REF"), QStringList({"REF*LU*LU555", "REF*NF*NF-1"}));
    // The default partner sends just the name for a dependent's subscriber; this one also wants
    // the address and demographics. The policy number is still that of the dependent's case.
    EXPECT_EQ(r.in(kL2010BA), QStringList({"NM1*IL*1*SMITH*JOHN*Q***MI*POLCHART02", "N3*418 W MONROE ST",
                                           "N4*SPRINGFIELD*IL*62704", "DMG*D8*19560412*M"}));
  }
  {
    SCOPED_TRACE("an invalid payer state is reported only with a city");
    LoopPractice p;
    p.set("MWINS", "State", "XX");
    p.selfClaim();
    const LoopPractice::Result r = p.run();
    EXPECT_EQ(r.errorLines(), QStringList({"The Insurance has an invalid state. For claim 1"}));
    LoopPractice q;
    q.set("MWINS", "State", "XX");
    // The state is as invalid as before, but with no city the state check is skipped and the build
    // succeeds.
    q.set("MWINS", "City", "");
    q.selfClaim();
    EXPECT_TRUE(q.run().ok);
  }
}

// Each loop sets its label before its segments: in the annotated file the
// taxonomy of a group carries the label of loop 2000A.
TEST(Loop2010AA, LoopLabels) {
  LoopPractice p;
  p.set("MWINS", "SendPracticeTaxonomy", 1);
  p.selfClaim();
  p.dependentClaim("CHART02", "CHART01", "19");
  const LoopPractice::Result r = p.run();
  ASSERT_TRUE(r.ok) << r.errors.toStdString();
  // The whole line is compared, including the label's padding and the segment count after the
  // terminator. Counts 7 and 8 prove that the PRV stands directly before the NM1; a segment added
  // earlier in the file would shift both.
  EXPECT_TRUE(r.hasLine("  LOOP 2000A  PRV*BI*PXC*207Q00000X~7")) << r.lines.join("\n").toStdString();
  EXPECT_TRUE(r.hasLine("  LOOP 2010AA NM1*85*2*LAKESIDE CLINIC*****XX*1234567893~8"));
  EXPECT_EQ(r.in(kL2010BA).size(), 5);
  EXPECT_EQ(r.in(kL2010CA).size(), 4);
}
