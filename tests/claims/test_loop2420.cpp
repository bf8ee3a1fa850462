// The line provider loops 2420B (purchased service provider) and 2420E
// (ordering provider) of the professional file.
#include <gtest/gtest.h>

#include "tests/claims/test_loop2400_fixture.h"

TEST(Loop2420E, OrderingProviderOnEveryLine) {
  LinePractice p;
  p.set("MWINS", "SendOrderingProvider", true);
  p.referring("REF1", "Smith", "John", "A", "1234567890", {{"Street 2", "Suite 2"}, {"Phone", "(217)555-0100"}});
  const qint64 claim = p.claim({}, {{"Referring Provider", "REF1"}});
  p.line(claim);
  const LoopPractice::Result r = p.run();
  ASSERT_TRUE(r.ok) << r.errors.toStdString();
  const QStringList one = {"NM1*DK*1*SMITH*JOHN*A***XX*1234567890", "N3*12 ELM ST*SUITE 2",
                           "N4*SPRINGFIELD*IL*627045555", "PER*IC*ANY BODY*TE*2175550100"};
  EXPECT_EQ(r.in(kL2420E), one + one);
  EXPECT_EQ(r.lineBefore("NM1*DK"), "    Ordering Provider - Medisoft Case Referring Provider");
}

TEST(Loop2420E, NameWithoutNpiAndWhenItIsNotWritten) {
  {
    SCOPED_TRACE("a 9-character NPI ends the name segment after the middle initial; no phone, no PER");
    LinePractice p;
    p.set("MWINS", "SendOrderingProvider", true);
    p.referring("REF1", "Smith", "John", "A", "123456789");
    p.claim({}, {{"Referring Provider", "REF1"}});
    const LoopPractice::Result r = p.run();
    EXPECT_EQ(r.in(kL2420E), QStringList({"NM1*DK*1*SMITH*JOHN*A", "N3*12 ELM ST", "N4*SPRINGFIELD*IL*627045555"}));
  }
  {
    SCOPED_TRACE("a payer that does not want it, and a code without a referring provider row");
    LinePractice p;
    p.referring("REF1", "Smith", "John", "A", "1234567890");
    p.claim({}, {{"Referring Provider", "REF1"}});
    p.set("MWINS", "SendOrderingProvider", true, "\"Code\" = 'BCB'");
    p.addCarrier("ORD", "Medicare", "60499");
    p.set("MWINS", "SendOrderingProvider", true, "\"Code\" = 'ORD'");
    p.set("MWINS", "Diagnosis Code Set", "3");
    p.person("CHART02");
    const qint64 c = p.addCase("CHART02", "ORD", "CHART02", "18", {{"Referring Provider", "NOBODY"}});
    const qint64 claim = p.addClaim(c, "CHART02", "ORD", "DOC1", {{"Diagnosis Code 1", "E11.9"}}, false);
    p.line(claim);
    const LoopPractice::Result r = p.run();
    EXPECT_TRUE(r.in(kL2420E).isEmpty());
    EXPECT_FALSE(r.errors.contains("Ordering Provider")) << r.errors.toStdString();
  }
}

TEST(Loop2420E, AddressMessagesOncePerFile) {
  LinePractice p;
  p.set("MWINS", "SendOrderingProvider", true);
  p.referring("NOADDR", "Smith", "John", "A", "1234567890",
              {{"Street 1", ""}, {"City", ""}, {"State", ""}, {"Zip Code", ""}});
  p.referring("BADST", "Lowe", "Anna", "", "1234567890", {{"State", "XX"}});
  p.referring("LOWER", "Price", "Ruth", "", "1234567890", {{"State", "ca"}});
  const qint64 claim = p.claim({}, {{"Referring Provider", "NOADDR"}});
  p.line(claim);
  p.line(claim);
  p.claim({}, {{"Referring Provider", "BADST"}}, {}, "CHART02");
  p.claim({}, {{"Referring Provider", "LOWER"}}, {}, "CHART03");
  const LoopPractice::Result r = p.run();
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.errorLines().count("NOADDR (Referring Provider) has a blank street address. Ordering Provider"), 1);
  EXPECT_EQ(r.errorLines().count("NOADDR (Referring Provider) has a blank City, State, Zip Code. Ordering Provider"),
            1);
  EXPECT_EQ(r.errorLines().count("BADST (Referring Provider) has a blank City, State, Zip Code. Ordering Provider"), 1);
  EXPECT_FALSE(r.errors.contains("BADST (Referring Provider) has a blank street address."));
  EXPECT_FALSE(r.errors.contains("LOWER (Referring Provider)")) << r.errors.toStdString();
  // The loop is written on every line all the same; an empty address has no
  // N3 or N4 to send.
  EXPECT_EQ(r.in(kL2420E, "NM1"),
            QStringList({"NM1*DK*1*SMITH*JOHN*A***XX*1234567890", "NM1*DK*1*SMITH*JOHN*A***XX*1234567890",
                         "NM1*DK*1*SMITH*JOHN*A***XX*1234567890", "NM1*DK*1*LOWE*ANNA****XX*1234567890",
                         "NM1*DK*1*PRICE*RUTH****XX*1234567890"}));
  EXPECT_EQ(r.in(kL2420E, "N4"), QStringList({"N4*SPRINGFIELD*XX*627045555", "N4*SPRINGFIELD*CA*627045555"}));
}

TEST(Loop2420B, PurchasedServiceProvider) {
  LinePractice p;
  p.facility("LAB1", {{"Purchased_Services", true}}, {{"Legacy 1", "G2-LAB"}, {"Legacy Qualifier 1", "g2"}});
  p.procedure("88305", "Tissue exam by pathologist", {{"Purch Svc Amt", "40"}});
  const qint64 claim = p.emptyClaim("CHART01", {}, {{"Facility", "LAB1"}});
  p.line(claim, {{"Procedure Code", "88305"}, {"Modifier 1", "WU"}, {"Purchased Service", true}});
  p.line(claim, {{"Procedure Code", "88305"}, {"Modifier 1", "26"}, {"Purchased Service", true}});
  p.line(claim, {{"Procedure Code", "88305"}, {"Modifier 1", "90"}, {"Purchased Service", false}});
  const LoopPractice::Result r = p.run();
  ASSERT_TRUE(r.ok) << r.errors.toStdString();
  EXPECT_EQ(r.in(kL2420B), QStringList({"NM1*QB*2******XX*1972600006", "REF*G2*G2-LAB"}));
  EXPECT_EQ(r.in(kL2400, "PS1"), QStringList({"PS1*1972600006*40"}));
  const int nm1 = int(r.lines.indexOf(QRegularExpression("^  LOOP 2420B  NM1\\*QB.*")));
  ASSERT_GT(nm1, 2);
  EXPECT_EQ(
      r.lines[nm1 - 2],
      "    Purchased Service Provider - Medisoft Case Facility - Transaction and Facility Purchased Service should "
      "be checked");
  EXPECT_EQ(r.lines[nm1 - 1], "    Purchased Service Provider - Medisoft Case Facility - Mo");
  {
    SCOPED_TRACE("qualifier 1C is not sent; a facility without purchased services has no 2420B");
    LinePractice q;
    q.facility("LAB1", {{"Purchased_Services", true}}, {{"Legacy 1", "1C-LAB"}, {"Legacy Qualifier 1", "1C"}});
    q.facility("LAB2", {{"Purchased_Services", false}});
    q.claim({{"Modifier 1", "90"}, {"Purchased Service", true}}, {}, {{"Facility", "LAB1"}});
    q.claim({{"Modifier 1", "90"}, {"Purchased Service", true}}, {}, {{"Facility", "LAB2"}}, "CHART02");
    const LoopPractice::Result s = q.run();
    EXPECT_EQ(s.in(kL2420B), QStringList({"NM1*QB*2******XX*1972600006"}));
  }
}
