// A primary remittance keyed in through the entry windows, as the secondary
// professional claim then sends it to the second payer.
#include <gtest/gtest.h>

#include "remittance/TfrmNewCAS.h"
#include "remittance/TfrmRemitTRN.h"
#include "shell/PrimaryPayments.h"
#include "shell/TfrmPracticeManagement.h"
#include "tests/claims/test_interchange_fixture.h"
#include "tests/support/TestEnv.h"
#include "tests/support/X12Structure.h"

namespace {

// The Part's line of a secondary claim: 99213, 1 unit, 100.00 billed and
// 80.00 allowed, 80.00 paid by the primary payer (id 12345) on 20 January.
struct SecondaryPractice : PracticeBuild {
  SecondaryPractice() {
    practice.db().exec(R"(UPDATE "MWINS" SET "PrimaryClaimsPayerID" = '12345' WHERE "Code" = 'MCR')");
    addPatient("SMIJO000");
    const qint64 c = addCase("SMIJO000", "MCR", "SMIJO000", "18",
                             {{"Insurance Carrier #2", "BCB"}, {"Insured #2", "SMIJO000"},
                              {"Policy Number #2", "P2"}, {"Insured Relationship Code #2", "18"}});
    claim = addClaim(c, "SMIJO000", "MCR", "DOC1",
                     {{"Claim Status 1", "6"}, {"Claim Status 2", "1"}, {"Insurance Carrier 2", "BCB"},
                      {"EMC Receiver 2", "EDI01"}, {"Secondary Billing Method", "E"}},
                     false);
    entry = addCharge(claim, "SMIJO000", c,
                      {{"Amount", "100.00"}, {"Allowed Amount", "80.00"}, {"Insurance 1 Amount Paid", "-80.00"},
                       {"Insurance 2 Responsible", true}});
    const qint64 payment = practice.add("MWTRN", {{"Chart Number", "SMIJO000"}, {"Case Number", c},
                                                  {"Transaction Type", "I"}, {"Amount", "-80.00"},
                                                  {"Date From", "2025-01-20"}, {"Who Paid", "1"}});
    practice.add("MWPAX", {{"Payment Reference", payment}, {"Charge Reference", entry},
                           {"Payment Amount", "-80.00"}, {"Who Paid", "1"}});

    // The practice gateway on the same practice, as start-up links it.
    receiverSettings().RootDataPath = TestEnv::makeDir("root");
    link = std::make_unique<TfrmPracticeManagement>();
    EXPECT_EQ(link->FinishCreation(), TfrmPracticeManagement::LinkResult::Linked);
    win().frmPracticeManagement = link.get();
    win().frmNewCAS = &dialog;
  }
  ~SecondaryPractice() {
    win().frmPracticeManagement = nullptr;
    win().frmNewCAS = nullptr;
  }

  std::unique_ptr<TfrmPracticeManagement> link;
  TfrmNewCAS dialog;
  TfrmRemitTRN lines;
  qint64 claim = 0, entry = 0;
};

}  // namespace

TEST(RemitSecondaryBuild, TheKeyedInRemittanceIsWhatTheSecondaryClaimSends) {
  SecondaryPractice p;
  ASSERT_TRUE(p.lines.OpenDetail(p.claim, "SMIJO000"));
  p.lines.tbAutoClick();  // best guess, then the claim-level save
  p.lines.CloseDetail();
  // What the loops read: the claim's remittance row, and a line that balances
  // (charge less adjustments plus the primary payment) to the cent.
  const QVariantMap remittance = p.practice.db()
                                     .rows(R"(SELECT * FROM "MWERC" WHERE "Claim Number" = :c)", {{"c", p.claim}})
                                     .value(0);
  EXPECT_EQ(Money::fromRaw(remittance["Payer Amount Paid"].toLongLong()), Money::parse("80"));
  EXPECT_EQ(remittance["Adjudication Date"].toString(), "2025-01-20");
  const Money adjustments = Money::fromRaw(
      p.practice.db()
          .scalar(R"(SELECT SUM("Amount 1") FROM "MWERT" WHERE "Entry Number" = :e AND "Chart Number" = 'SMIJO000')",
                  {{"e", p.entry}})
          .toLongLong());
  EXPECT_EQ(Money::parse("100") - adjustments + p.link->primaryPayments().qryPrimPayDetail(p.entry).total, Money());

  const QString file = p.build("S");
  ASSERT_NE(file, "") << p.builder.ErrorText.toStdString();
  const QString text = PracticeBuild::read(file);
  EXPECT_EQ(X12Structure::Check837(text, "005010X222A1"), QStringList());
  const QStringList segs = PracticeBuild::segments(text);
  EXPECT_TRUE(segs.contains("AMT*D*80"));
  EXPECT_TRUE(segs.contains("SVD*12345*80*HC:99213**1"));
  EXPECT_TRUE(segs.contains("CAS*CO*45*20"));
  EXPECT_TRUE(segs.contains("DTP*573*D8*20250120"));

  // The adjustment edited to 15.00 no longer explains the line.
  ASSERT_TRUE(p.lines.OpenDetail(p.claim, "SMIJO000"));
  p.dialog.StatusDetail(true);
  p.dialog.edtAmount[0]->setText("15");
  p.lines.SaveCAS();
  p.lines.CloseDetail();
  for (const QString& f : p.filesIn(receiverSettings().WorkingDirectory)) QFile::remove(receiverSettings().WorkingDirectory + f);
  EXPECT_EQ(p.build("S"), "");
  EXPECT_TRUE(p.builder.ErrorText.contains(
      "CAS Adjustment Amounts are out of balance with the charge amount. Review the Primary pay information "
      "adjustment amounts to correct this issue. Chart Number: SMIJO000"))
      << p.builder.ErrorText.toStdString();
  EXPECT_TRUE(p.filesIn(receiverSettings().WorkingDirectory).isEmpty());
}
