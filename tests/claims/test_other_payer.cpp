// The other payer of a professional claim: loops 2320 and 2330 of secondary
// and crossover claims and the first payer's line adjudication (2430), built
// on a practice that holds the first payer's remittance as the primary EOB
// entry and the ERA posting leave it.
#include <gtest/gtest.h>

#include <functional>

#include "tests/claims/test_interchange_fixture.h"
#include "tests/support/X12Structure.h"

namespace {

// A secondary claim of the patient SMIJO000: Medicare (id 12345) paid first,
// Blue Cross is billed now. One charge of 100.00 for 99213, 80.00 paid by
// Medicare on 20 January 2025, 20.00 written off (CO 45).
struct SecondaryClaim : PracticeBuild {
  SecondaryClaim() {
    QDir work(receiverSettings().WorkingDirectory);
    for (const QString& f : work.entryList(QDir::Files | QDir::Hidden)) work.remove(f);
    practice.db().exec(R"(UPDATE "MWINS" SET "PrimaryClaimsPayerID" = '12345', "Street 1" = 'PO Box 6475',
                          "City" = 'Indianapolis', "State" = 'IN', "Zip Code" = '462066475' WHERE "Code" = 'MCR')");
    addPatient("SMIJO000");
    caseNumber = addCase("SMIJO000", "MCR", "SMIJO000", "18",
                         {{"Insurance Carrier #2", "BCB"}, {"Insured #2", "SMIJO000"}, {"Policy Number #2", "P2"},
                          {"Insured Relationship Code #2", "18"}});
    claim = addClaim(caseNumber, "SMIJO000", "MCR", "DOC1",
                     {{"Claim Status 1", "6"}, {"Claim Status 2", "1"}, {"Insurance Carrier 2", "BCB"},
                      {"EMC Receiver 2", "EDI01"}, {"Secondary Billing Method", "E"}},
                     false);
    entry = addCharge(claim, "SMIJO000", caseNumber,
                      {{"Amount", "100.00"}, {"Insurance 2 Responsible", true}, {"Place of Service", "11"}});
    pay(entry, "-80.00", "2025-01-20");
    remittance = practice.add("MWERC", {{"Chart Number", "SMIJO000"}, {"Claim Number", claim}});
    adjust(entry, "CO", {{"45", "20.00"}});
  }

  // A payment of the first payer applied to the charge.
  void pay(qint64 charge, const QString& amount, const FixtureValue& date) {
    const qint64 payment = practice.add("MWTRN", {{"Chart Number", "SMIJO000"}, {"Case Number", caseNumber},
                                                  {"Transaction Type", "I"}, {"Amount", amount},
                                                  {"Date From", date}, {"Who Paid", "1"}});
    practice.add("MWPAX", {{"Payment Reference", payment}, {"Charge Reference", charge},
                           {"Payment Amount", amount}, {"Who Paid", "1"}});
  }
  // One adjustment group of the charge: reason and amount per slot (an
  // empty reason leaves the slot empty), units per slot when given.
  void adjust(qint64 charge, const QString& group, const QList<QPair<QString, QString>>& parts,
              const QList<int>& units = {}) {
    FixtureRow row = {{"Entry Number", charge}, {"Chart Number", "SMIJO000"}, {"Claim Number", claim},
                      {"Group Code", group}};
    for (int i = 0; i < parts.size(); ++i) {
      if (!parts[i].first.isEmpty()) row << qMakePair(QStringLiteral("Reason Code %1").arg(i + 1), FixtureValue(parts[i].first));
      row << qMakePair(QStringLiteral("Amount %1").arg(i + 1), FixtureValue(parts[i].second));
      row << qMakePair(QStringLiteral("Units %1").arg(i + 1), FixtureValue(units.value(i, 0)));
    }
    practice.add("MWERT", row);
  }
  void clearAdjustments() { practice.db().exec(R"(DELETE FROM "MWERT")"); }
  void clearPayments() {
    practice.db().exec(R"(DELETE FROM "MWPAX")");
    practice.db().exec(R"(DELETE FROM "MWTRN" WHERE "Transaction Type" = 'I')");
  }
  void setRemittance(const QString& column, const QVariant& value) {
    practice.db().exec(QStringLiteral("UPDATE \"MWERC\" SET %1 = :v").arg(Database::quoted(column)), {{"v", value}});
  }
  void exec(const QString& sql) { practice.db().exec(sql); }

  // The segments of the file, or of the log of a diagnostic build when the
  // build kept no file.
  QStringList run(const QString& sequence = QStringLiteral("S")) {
    file = build(sequence);
    if (!file.isEmpty()) {
      text = read(file);
      return segments(text);
    }
    build(sequence, {}, false, true);
    QStringList out;
    static const QRegularExpression re(QStringLiteral("([A-Z][A-Z0-9]{1,2}\\*[^~]*)~"));
    for (auto it = re.globalMatch(output->Text()); it.hasNext();) out << it.next().captured(1);
    return out;
  }
  // The segments from the first of one id up to (not with) the first of another.
  static QStringList between(const QStringList& segs, const QString& from, const QString& to) {
    QStringList out;
    bool in = false;
    for (const QString& s : segs) {
      if (s.startsWith(from)) in = true;
      if (in && s.startsWith(to)) break;
      if (in) out << s;
    }
    return out;
  }
  QString claimId() const { return QStringLiteral("SMIJO000-%1").arg(claim); }

  qint64 caseNumber = 0, claim = 0, entry = 0, remittance = 0;
  QString file, text;
};

}  // namespace

TEST(OtherPayer, SecondaryClaimReportsTheFirstPayerAndWhatItPaid) {
  SecondaryClaim p;
  const QStringList segs = p.run();
  ASSERT_NE(p.file, "") << p.builder.ErrorText.toStdString();
  EXPECT_EQ(X12Structure::Check837(p.text, "005010X222A1"), QStringList());
  EXPECT_EQ(SecondaryClaim::between(segs, "SBR*P", "LX*"),
            QStringList({"SBR*P*18*GRP1******MB", "AMT*D*80", "OI***Y***Y", "NM1*IL*1*SMITH*JOHN****MI*POLSMIJO000",
                         "N3*2 ELM ST", "N4*SPRINGFIELD*IL*62704", "NM1*PR*2*MCR INSURANCE*****PI*12345",
                         "N3*PO BOX 6475", "N4*INDIANAPOLIS*IN*462066475"}));
  EXPECT_EQ(SecondaryClaim::between(segs, "SVD*", "SE*"),
            QStringList({"SVD*12345*80*HC:99213**1", "CAS*CO*45*20", "DTP*573*D8*20250120"}));
  // The subscriber's own SBR names the second payer.
  EXPECT_TRUE(segs.contains("SBR*S*18**PLAN BCB*****BL"));
}

TEST(OtherPayer, LineAdjudicationOfTheFirstPayer) {
  struct Case {
    const char* name;
    std::function<void(SecondaryClaim&)> setup;
    QStringList adjudication;  // SVD to the end of the line
  };
  const QList<Case> cases = {
      {"slots with a gap", [](SecondaryClaim& p) {
         p.clearAdjustments();
         p.clearPayments();
         p.pay(p.entry, "-85.00", "2025-01-20");
         p.adjust(p.entry, "CO", {{"45", "10.00"}, {"", "0"}, {"253", "5.00"}});
       }, {"SVD*12345*85*HC:99213**1", "CAS*CO*45*10**253*5", "DTP*573*D8*20250120"}},
      {"two groups", [](SecondaryClaim& p) {
         p.clearAdjustments();
         p.adjust(p.entry, "CO", {{"45", "15.00"}});
         p.adjust(p.entry, "PR", {{"1", "5.00"}}, {1});
       }, {"SVD*12345*80*HC:99213**1", "CAS*CO*45*15", "CAS*PR*1*5*1", "DTP*573*D8*20250120"}},
      {"a group without a first reason", [](SecondaryClaim& p) {
         p.adjust(p.entry, "OA", {{"", "0"}, {"23", "0"}});
       }, {"SVD*12345*80*HC:99213**1", "CAS*CO*45*20", "DTP*573*D8*20250120"}},
      {"no payer id", [](SecondaryClaim& p) {
         p.exec(R"(UPDATE "MWINS" SET "PrimaryClaimsPayerID" = NULL WHERE "Code" = 'MCR')");
       }, {"SVD*99999*80*HC:99213**1", "CAS*CO*45*20", "DTP*573*D8*20250120"}},
      {"units 2.5", [](SecondaryClaim& p) {
         p.exec(R"(UPDATE "MWTRN" SET "Units" = 25000 WHERE "Transaction Type" = 'A')");
       }, {"SVD*12345*80*HC:99213**2", "CAS*CO*45*20", "DTP*573*D8*20250120"}},
      {"units 3.5", [](SecondaryClaim& p) {
         p.exec(R"(UPDATE "MWTRN" SET "Units" = 35000 WHERE "Transaction Type" = 'A')");
       }, {"SVD*12345*80*HC:99213**4", "CAS*CO*45*20", "DTP*573*D8*20250120"}},
      {"an adjudication date", [](SecondaryClaim& p) {
         p.setRemittance("Adjudication Date", "2025-01-04");
         p.pay(p.entry, "-0.00", "2025-02-11");
       }, {"SVD*12345*80*HC:99213**1", "CAS*CO*45*20", "DTP*573*D8*20250104"}},
      {"the latest of two payments", [](SecondaryClaim& p) {
         p.clearPayments();
         p.pay(p.entry, "-30.00", "2025-02-03");
         p.pay(p.entry, "-50.00", "2025-01-20");
       }, {"SVD*12345*80*HC:99213**1", "CAS*CO*45*20", "DTP*573*D8*20250203"}},
      {"the first payer's code set and the modifiers", [](SecondaryClaim& p) {
         p.exec(R"(UPDATE "MWINS" SET "Procedure Code Set" = '2' WHERE "Code" = 'MCR')");
         p.exec(R"(UPDATE "MWPRO" SET "Code 2" = 'g0463' WHERE "Code 1" = '99213')");
         p.exec(R"(UPDATE "MWTRN" SET "Modifier 1" = '25', "Modifier 3" = 'GT' WHERE "Transaction Type" = 'A')");
       }, {"SVD*12345*80*HC:G0463:25:GT**1", "CAS*CO*45*20", "DTP*573*D8*20250120"}},
  };
  for (const Case& c : cases) {
    SecondaryClaim p;
    c.setup(p);
    const QStringList segs = p.run();
    EXPECT_NE(p.file, "") << c.name << ": " << p.builder.ErrorText.toStdString();
    EXPECT_EQ(SecondaryClaim::between(segs, "SVD*", "SE*"), c.adjudication) << c.name;
    EXPECT_EQ(X12Structure::Check837(p.text, "005010X222A1"), QStringList()) << c.name;
  }
}

TEST(OtherPayer, AClaimThatDoesNotBalanceIsNotSent) {
  const QString lineMessage = QStringLiteral(
      "CAS Adjustment Amounts are out of balance with the charge amount. Review the Primary pay information "
      "adjustment amounts to correct this issue. Chart Number: SMIJO000 Claim Number:%1");
  {
    // The write-off keyed in as 15.00 leaves 5.00 of the charge unexplained;
    // the line is still written in full.
    SecondaryClaim p;
    p.exec(R"(UPDATE "MWERT" SET "Amount 1" = 150000)");
    const QStringList segs = p.run();
    EXPECT_EQ(p.file, "");
    EXPECT_EQ(p.builder.ErrorText, lineMessage.arg(p.claim) + "\n");
    EXPECT_EQ(SecondaryClaim::between(segs, "SVD*", "SE*"),
              QStringList({"SVD*12345*80*HC:99213**1", "CAS*CO*45*15", "DTP*573*D8*20250120"}));
    EXPECT_TRUE(p.filesIn(receiverSettings().WorkingDirectory).isEmpty());
  }
  {
    // An amount recorded in a group that sends no CAS still counts.
    SecondaryClaim p;
    p.adjust(p.entry, "OA", {{"", "5.00"}});
    p.run();
    EXPECT_EQ(p.builder.ErrorText, lineMessage.arg(p.claim) + "\n");
  }
  {
    // The remittance says 75.00 was paid, the payments on the line say 80.00.
    SecondaryClaim p;
    p.setRemittance("Payer Amount Paid", 750000);
    const QStringList segs = p.run();
    EXPECT_EQ(p.file, "");
    EXPECT_TRUE(segs.contains("AMT*D*75"));
    EXPECT_EQ(p.builder.ErrorText,
              QStringLiteral("The primary payer's paid amount is out of balance with the paid amounts of the service "
                             "lines. Review the Primary pay information paid amounts to correct this issue. Chart "
                             "Number: SMIJO000 Claim Number:%1\n")
                  .arg(p.claim));
  }
}

TEST(OtherPayer, ClaimLevelPaidAmountAndRemarks) {
  {
    // Nothing recorded as paid: the guide still wants the paid amount.
    SecondaryClaim p;
    p.clearPayments();
    p.clearAdjustments();
    p.adjust(p.entry, "PR", {{"1", "100.00"}});
    p.setRemittance("Adjudication Date", "2025-01-04");
    p.setRemittance("Reimbursement Rate", 0);
    p.setRemittance("Remark Code 1", "MA01");
    const QStringList segs = p.run();
    ASSERT_NE(p.file, "") << p.builder.ErrorText.toStdString();
    EXPECT_EQ(SecondaryClaim::between(segs, "SBR*P", "NM1*IL"),
              QStringList({"SBR*P*18*GRP1******MB", "AMT*D*0", "OI***Y***Y", "MOA***MA01"}));
    EXPECT_TRUE(segs.contains("SVD*12345*0*HC:99213**1"));
  }
  {
    // The remittance's paid amount, stored as the practice stores payments.
    SecondaryClaim p;
    p.setRemittance("Payer Amount Paid", -800000);
    p.setRemittance("HCPCS Payable", 125000);
    const QStringList segs = p.run();
    ASSERT_NE(p.file, "") << p.builder.ErrorText.toStdString();
    EXPECT_TRUE(segs.contains("AMT*D*80"));
    EXPECT_TRUE(segs.contains("MOA**12.5"));
  }
}

TEST(OtherPayer, OtherSubscriberAndOtherPayerNames) {
  SecondaryClaim p;
  // The first policy is held by the patient's wife; the first payer's claim
  // number goes with its name.
  p.addPatient("SMIMA000", "Smith", "Mary");
  p.exec(R"(UPDATE "MWPAT" SET "Middle Initial" = 'K', "Country" = 'ca' WHERE "Chart Number" = 'SMIMA000')");
  p.exec(R"(UPDATE "MWCAS" SET "Insured #1" = 'SMIMA000', "Insured Relationship Code #1" = '01',
            "Group Number #1" = 'none', "PC Claim Number 1" = 'MCR778')");
  const QStringList segs = p.run();
  ASSERT_NE(p.file, "") << p.builder.ErrorText.toStdString();
  EXPECT_EQ(SecondaryClaim::between(segs, "SBR*P", "LX*"),
            QStringList({"SBR*P*01**PLAN MCR*****MB", "AMT*D*80", "OI***Y***Y", "NM1*IL*1*SMITH*MARY*K***MI*POLSMIJO000",
                         "N3*2 ELM ST", "N4*SPRINGFIELD*IL*62704*CA", "NM1*PR*2*MCR INSURANCE*****PI*12345",
                         "N3*PO BOX 6475", "N4*INDIANAPOLIS*IN*462066475", "REF*F8*MCR778"}));
  EXPECT_EQ(X12Structure::Check837(p.text, "005010X222A1"), QStringList());
}

TEST(OtherPayer, WhatAClearinghouseWouldRejectIsAnErrorNamingTheClaim) {
  struct Case {
    const char* name;
    std::function<void(SecondaryClaim&)> setup;
    QString message;  // %1 the claim, %2 its case, %3 the charge
  };
  const QList<Case> cases = {
      {"the first payer is no carrier",
       [](SecondaryClaim& p) { p.exec(R"(UPDATE "MWCLA" SET "Insurance Carrier 1" = 'GONE')"); },
       "Claim %1: the other payer \"GONE\" is not an insurance carrier of the practice, so the other payer's loops "
       "cannot be written."},
      {"the other subscriber is no patient",
       [](SecondaryClaim& p) { p.exec(R"(UPDATE "MWCAS" SET "Insured #1" = 'NOBODY')"); },
       "Claim %1: the other subscriber NOBODY is not a patient of the practice, so the other subscriber's loop cannot "
       "be written."},
      {"no other policy number", [](SecondaryClaim& p) { p.exec(R"(UPDATE "MWCAS" SET "Policy Number #1" = '')"); },
       "Chart Number SMIJO000 and Case Number %2 does not have a policy number."},
      {"no date the first payer paid",
       [](SecondaryClaim& p) {
         p.clearPayments();
         p.clearAdjustments();
         p.adjust(p.entry, "PR", {{"1", "100.00"}});
       },
       "Claim %1 has neither an Adjudication Date nor a primary payment, so the date the primary payer paid its lines "
       "is unknown."},
      {"a group code the guide lacks",
       [](SecondaryClaim& p) { p.exec(R"(UPDATE "MWERT" SET "Group Code" = 'XX')"); },
       "Claim %1: charge %3 has the adjustment group code \"XX\", which is not one of CO, CR, OA, PI, PR."},
      {"six adjustment groups",
       [](SecondaryClaim& p) {
         p.clearAdjustments();
         for (const char* g : {"CO", "PR", "OA", "PI", "CR", "CO"}) p.adjust(p.entry, g, {{"45", "3.00"}});
         p.adjust(p.entry, "CO", {{"45", "2.00"}});
       },
       "Claim %1: charge %3 has 7 adjustment groups in the primary pay information; a line takes at most 5."},
      {"a take-back",
       [](SecondaryClaim& p) {
         p.clearPayments();
         p.pay(p.entry, "20.00", "2025-01-20");
         p.clearAdjustments();
         p.adjust(p.entry, "CO", {{"45", "120.00"}});
       },
       "Claim %1: the primary payer's payments on charge %3 add up to a take-back of 20, which a secondary claim "
       "cannot report."},
  };
  for (const Case& c : cases) {
    SecondaryClaim p;
    c.setup(p);
    p.run();
    EXPECT_EQ(p.file, "") << c.name;
    const QString message = QString(c.message)
                                .replace("%1", p.claimId())
                                .replace("%2", QString::number(p.caseNumber))
                                .replace("%3", QString::number(p.entry));
    EXPECT_TRUE(p.builder.ErrorText.split('\n').contains(message))
        << c.name << ": " << p.builder.ErrorText.toStdString();
    EXPECT_TRUE(p.filesIn(receiverSettings().WorkingDirectory).isEmpty()) << c.name;
  }
}

TEST(OtherPayer, CrossoverClaimNamesTheSecondPayer) {
  struct Case {
    const char* name;
    std::function<void(PracticeBuild&)> setup;
    QStringList otherPayer;  // loop 2320 up to the first line
  };
  const QList<Case> cases = {
      {"no second payer id", [](PracticeBuild&) {},
       {"SBR*S*18*G2******BL", "OI***Y***Y", "NM1*IL*1*SMITH*JOHN****MI*P2", "N3*2 ELM ST",
        "N4*SPRINGFIELD*IL*62704", "NM1*PR*2*BCB INSURANCE*****PI*99999"}},
      {"the second payer's id for secondary claims",
       [](PracticeBuild& b) {
         b.practice.db().exec(R"(UPDATE "MWINS" SET "SecondaryClaimsPayerID" = 'BC2', "EMC Extra 1" = 'BCX'
                                 WHERE "Code" = 'BCB')");
         // A non-Medicare first payer does not use the crossover id.
         b.practice.db().exec(R"(UPDATE "MWINS" SET "Type" = 'PPO' WHERE "Code" = 'MCR')");
       },
       {"SBR*S*18*G2******BL", "OI***Y***Y", "NM1*IL*1*SMITH*JOHN****MI*P2", "N3*2 ELM ST",
        "N4*SPRINGFIELD*IL*62704", "NM1*PR*2*BCB INSURANCE*****PI*BC2"}},
      {"Medicare's crossover id of the second payer, and its rendering provider numbers",
       [](PracticeBuild& b) {
         b.practice.db().exec(R"(UPDATE "MWINS" SET "SecondaryClaimsPayerID" = 'BC2', "EMC Extra 1" = 'BCX'
                                 WHERE "Code" = 'BCB')");
         b.practice.db().exec(R"(UPDATE "MWEDI_ID" SET "Legacy 1" = '55501', "Legacy Qualifier 1" = 'XX',
                                 "Legacy 2" = 'G2X77', "Legacy Qualifier 2" = 'G2' WHERE "Code" = 'DOC1')");
       },
       {"SBR*S*18*G2******BL", "OI***Y***Y", "NM1*IL*1*SMITH*JOHN****MI*P2", "N3*2 ELM ST",
        "N4*SPRINGFIELD*IL*62704", "NM1*PR*2*BCB INSURANCE*****PI*BCX", "NM1*82*1", "REF*G2*G2X77"}},
      {"a rendering provider row with no legacy number the payer takes",
       [](PracticeBuild& b) {
         b.practice.db().exec(R"(UPDATE "MWEDI_ID" SET "Legacy 1" = '55501', "Legacy Qualifier 1" = 'XX'
                                 WHERE "Code" = 'DOC1')");
       },
       {"SBR*S*18*G2******BL", "OI***Y***Y", "NM1*IL*1*SMITH*JOHN****MI*P2", "N3*2 ELM ST",
        "N4*SPRINGFIELD*IL*62704", "NM1*PR*2*BCB INSURANCE*****PI*99999"}},
  };
  for (const Case& c : cases) {
    PracticeBuild b;
    QDir work(receiverSettings().WorkingDirectory);
    for (const QString& f : work.entryList(QDir::Files)) work.remove(f);
    b.addPatient("SMIJO000");
    const qint64 k = b.addCase("SMIJO000", "MCR", "SMIJO000", "18",
                               {{"Insurance Carrier #2", "BCB"}, {"Insured #2", "SMIJO000"}, {"Policy Number #2", "P2"},
                                {"Group Number #2", "G2"}, {"Insured Relationship Code #2", "18"},
                                {"Policy #2 Crossover Claim", true}});
    const qint64 claim = b.addClaim(k, "SMIJO000", "MCR", "DOC1", {{"Insurance Carrier 2", "BCB"}}, false);
    b.addCharge(claim, "SMIJO000", k, {{"Place of Service", "11"}});
    const qint64 plain = b.selfClaim("GARMA000");
    b.practice.db().exec(R"(UPDATE "MWTRN" SET "Place of Service" = '11')");
    c.setup(b);
    const QString file = b.build("P");
    ASSERT_NE(file, "") << c.name << ": " << b.builder.ErrorText.toStdString();
    const QString text = PracticeBuild::read(file);
    EXPECT_EQ(X12Structure::Check837(text, "005010X222A1"), QStringList()) << c.name;
    const QStringList segs = PracticeBuild::segments(text);
    EXPECT_EQ(SecondaryClaim::between(segs, "SBR*S", "LX*"), c.otherPayer) << c.name;
    EXPECT_EQ(PracticeBuild::withId(segs, "SBR").size(), 3) << c.name << ": only the crossover has a 2320";
    EXPECT_TRUE(PracticeBuild::withId(segs, "AMT").isEmpty() && PracticeBuild::withId(segs, "SVD").isEmpty())
        << c.name << ": the second payer has not adjudicated anything";
    auto db = Database::openFolder(receiverSettings().PracticeProductDirectory);
    EXPECT_EQ(db->scalar(R"(SELECT "CrossOver" FROM "Claims" WHERE "ClaimNumber" = :c)", {{"c", claim}}).toInt(), 1);
    EXPECT_EQ(db->scalar(R"(SELECT "CrossOver" FROM "Claims" WHERE "ClaimNumber" = :c)", {{"c", plain}}).toInt(), 0);
  }
}

// The structural check these tests lean on finds each fault of the other
// payer's loops that a validator would reject.
TEST(OtherPayer, TheStructuralCheckFindsFaultsOfTheOtherPayerLoops) {
  SecondaryClaim p;
  p.run();
  ASSERT_NE(p.file, "") << p.builder.ErrorText.toStdString();
  ASSERT_EQ(X12Structure::Check837(p.text, "005010X222A1"), QStringList());
  const struct {
    const char* from;
    const char* to;
    const char* fault;
  } cases[] = {
      {"SVD*12345*", "SVD*99999*", "SVD names payer 99999 of no 2330B"},
      {"~DTP*573*D8*20250120", "", "2430 with 0 DTP*573"},
      {"CAS*CO*45*20", "CAS*CO*45*25", "LX*1 does not balance: charge 100, paid 80, adjusted 25"},
      {"CAS*CO*45*20", "CAS*ZZ*45*20", "LX*1 CAS*ZZ*45*20"},
      {"AMT*D*80", "AMT*D*81", "AMT*D 81 of payer 12345, its lines paid 80"},
      {"~OI***Y***Y", "", "2320 with 0 OI"},
      {"SBR*P*18*GRP1", "SBR*S*18*GRP1", "2320 SBR01 S repeats a payer's sequence"},
      {"NM1*PR*2*MCR INSURANCE*****PI*12345", "NM1*PR*2*MCR INSURANCE", "2330B NM1*PR*2*MCR INSURANCE"},
      {"~SVD*12345*80*HC:99213**1", "~SVD*12345*80*HC:99213*0450*1", "SVD04 \"0450\""},
  };
  for (const auto& c : cases) {
    QString broken = p.text;
    ASSERT_TRUE(broken.contains(c.from)) << c.from;
    broken.replace(c.from, c.to);
    const QString faults = X12Structure::Check837(broken, "005010X222A1").join('\n');
    EXPECT_TRUE(faults.contains(c.fault)) << c.fault << " in:\n" << faults.toStdString();
  }
}
