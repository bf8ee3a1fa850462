// The EOB with its legends and the posting report, as PDFs and as laid-out
// pages.
#include <QAction>
#include <QDir>

#include "autopost/Tfrm835Autopost.h"
#include "platform/ReportDocument.h"
#include "remittance/EobReports.h"
#include "remittance/Tfrm835Rpt.h"
#include "tests/remittance/ViewerTestSupport.h"
#include "tests/support/TestFiles.h"

using namespace ViewerTestSupport;

namespace {

QStringList messages() { return TestDialogs::messages(); }
void clearLog() { QFile(qEnvironmentVariable("SABLECREST_DIALOG_LOG")).resize(0); }

// The check of these tests: a paid claim forwarded to a crossover carrier,
// with its adjustments, remarks and MOA; a denied claim; a reversal; and two
// provider-level adjustments.
CheckText fixtureCheck() {
  CheckText c;
  c.body = {
      "CLP*PAT-1*1*200*145*5*12*ICN0001~",
      "NM1*QC*1*DOE*JOHN****MI*W123~",
      "NM1*TT*2*MEDICAID OF TEXAS*****PI*77777~",
      "NM1*82*1*SMITH*ANN****XX*1999999992~",
      "MOA***MA01*N130~",
      "SVC*HC:99213:25*120*95~",
      "DTM*472*20240102~",
      "CAS*CO*45*20~",
      "CAS*PR*2*5~",
      "AMT*B6*100~",
      "LQ*HE*N130~",
      "SVC*HC:85025*80*50~",
      "DTM*472*20240103~",
      "CAS*CO*45*0.5~",
      "AMT*B6*50.5~",
      "CLP*PAT-2*4*110*0*0*12*ICN0002~",
      "NM1*QC*1*ROE*JANE****MI*W456~",
      "CAS*OA*23*10~",
      "SVC*HC:99214*110*0~",
      "DTM*472*20240104~",
      "CAS*CO*50*110~",
      "CLP*PAT-3*22*-60*-40*0*12*ICN0003~",
      "NM1*QC*1*POE*EDGAR****MI*W789~",
      "SVC*HC:99212*-60*-40~",
      "DTM*472*20240105~",
      "CAS*CO*45*-20~",
      "PLB*1234567893*20241231*WO:ACCT1*-10*FB:ACCT2*5~",
  };
  return c;
}

struct Printing : Viewer {
  Printing(const CheckText& check = fixtureCheck()) {
    qputenv("SABLECREST_NOW", "2025-02-03T09:30:00");
    addChecks("eob.835", {check});
    setEob(1, "MedisoftInsuranceCode", "AET00");
    EXPECT_TRUE(open());
  }
  ~Printing() { qunsetenv("SABLECREST_NOW"); }
  QStringList pdfsBefore = TestFiles::printedPdfs();
  // The PDFs printed since the last call.
  QStringList newPdfs() {
    QStringList now = TestFiles::printedPdfs(), added;
    for (const QString& p : now)
      if (!pdfsBefore.contains(p)) added << QDir(qEnvironmentVariable("SABLECREST_PRINT_DIR")).filePath(p);
    pdfsBefore = now;
    return added;
  }
  QString onePdfText() {
    const QStringList pdfs = newPdfs();
    EXPECT_EQ(pdfs.size(), 1) << pdfs.join(' ').toStdString() << TestDialogs::dialogLog().toStdString();
    return pdfs.isEmpty() ? QString() : TestFiles::squeezedLines(TestFiles::pdfText(pdfs.first())).join('\n');
  }
  // The check's rows as the reports read them.
  EobReports::CheckRows rows(const ClaimFilter& filter = {}) {
    std::unique_ptr<Database> work = working(1);
    return EobReports::read(*work, filter);
  }
};

// Every laid-out text of a document, with its colour.
QList<QPair<QString, QColor>> texts(const ReportDocument& doc) {
  QList<QPair<QString, QColor>> out;
  for (const ReportPage& page : doc.pages())
    for (const ReportOp& op : page.ops)
      if (op.kind == ReportOp::Text) out.append({op.text, op.color});
  return out;
}

QColor colourOf(const ReportDocument& doc, const QString& text) {
  for (const auto& [t, colour] : texts(doc))
    if (t == text) return colour;
  ADD_FAILURE() << "no text " << text.toStdString();
  return QColor();
}

bool laidOut(const ReportDocument& doc, const QString& text) {
  for (const auto& [t, colour] : texts(doc))
    if (t == text) return true;
  return false;
}

}  // namespace

TEST(EobReports, TheEobPrintsItsPagesThenTheProviderAdjustmentsAndBothLegends) {
  Printing p;
  p.view().tbPrintClick();
  const QString text = p.onePdfText();
  ASSERT_FALSE(text.isEmpty());
  const QStringList inOrder = {"Sablecrest EOB", "Check Amount: 300.00", "Payment Method: ACH", "Service Dates",
                               "DOE, JOHN", "DENIED ROE, JANE", "REVERSAL POE, EDGAR",
                               "EOB level Payments/Adjustments", "Adjustment Descriptions", "Remark Code Descriptions"};
  int at = 0;
  for (const QString& t : inOrder) {
    const int found = text.indexOf(t, at);
    EXPECT_GE(found, 0) << "missing or out of order: " << t.toStdString() << "\n" << text.toStdString();
    if (found >= 0) at = found;
  }
  for (const QString& t : {QString("CO-45_20.00 PR-2_5.00"), QString("CO-45_.50"), QString("Forwarded to MEDICAID OF TEXAS"),
                           QString("MOA Remarks: MA01|N130"), QString("NPI #: 1234567893"), QString("Remarks N130"),
                           QString("Date/Time Created: 2/3/2025 9:30:00 AM"), QString("Page: 1"),
                           QString("Claim Level Adjustment"), QString("CO-45 Charge exceeds fee schedule"),
                           QString("N130 Consult plan benefit documents")})
    EXPECT_TRUE(text.contains(t)) << t.toStdString() << "\n" << text.toStdString();
  // "Remarks" only on the one line with remark codes.
  EXPECT_EQ(text.count("Remarks"), 1 + 1) << text.toStdString();  // the line, and "MOA Remarks:"
  // Closed without printing: the check stays unprinted.
  EXPECT_EQ(p.eob(1)["Printed"].toInt(), 0);
}

TEST(EobReports, TheLinesAdjustmentsAndRemarksMakeTheirCaptions) {
  struct Case {
    QStringList adjustments;  // group, reason, amount
    QString remarks;
    QString caption;
    bool secondRow;
  };
  const QList<Case> cases = {
      {{"CO", "45", "200000", "PR", "2", "50000"}, "", "CO-45_20.00 PR-2_5.00", false},
      {{"CO", "45", "5000"}, "", "CO-45_.50", false},
      {{}, "N130|MA01", "", true},
      {{"CO", "45", "200000", "CO", "253", "15000", "PR", "2", "50000"}, "", "CO-45_20.00 CO-253_1.50 PR-2_5.00", false},
      {{"CO", "45", "200000", "CO", "253", "115000", "PR", "2", "50000"}, "", "CO-45_20.00 CO-253_11.50 PR-2_5.00", true},
  };
  for (const Case& c : cases) {
    ReportRows adjustments;
    for (int i = 0; i + 2 < c.adjustments.size(); i += 3)
      adjustments.append({{"GroupCode", c.adjustments[i]}, {"ReasonCode", c.adjustments[i + 1]},
                          {"AdjustmentAmount", c.adjustments[i + 2].toLongLong()}});
    const QString caption = EobReports::adjustmentsCaption(adjustments);
    EXPECT_EQ(caption, c.caption);
    EXPECT_EQ(EobReports::printsRemarks({{"AdjustmentsCaption", caption}, {"RemarksCaption", c.remarks}}), c.secondRow)
        << caption.toStdString();
  }
  EXPECT_EQ(EobReports::procedureCaption({{"ProcedureCode", "99213"}, {"Mod1", "25"}, {"Mod3", "59"}}), "99213:25:59");
  EXPECT_EQ(EobReports::procedureCaption({{"ProcedureCode", "99213"}, {"Mod1", "25"}, {"ProcedureCode1", "99214"},
                                          {"Mod21", "GT"}}),
            "99214:GT");
  EXPECT_EQ(EobReports::payeeIdCaption({{"PayeeIDQual", "FI"}}), "Payee ID FI  :");
  EXPECT_EQ(EobReports::payeeIdCaption({{"PayeeIDQual", "XX"}}), "NPI #:");
  EXPECT_EQ(EobReports::cityLine({{"PayerCity", "AUSTIN"}, {"PayerState", "TX"}, {"PayerZip", "78701"}}, "Payer"),
            "AUSTIN TX 78701");
}

TEST(EobReports, LineAndFooterHeightsFollowWhatTheyPrint) {
  Printing p;
  p.view().autopost = nullptr;
  p.view().tbPrintClick();  // reads the check
  const ReportDocument doc = EobReports::eobReport(p.rows())->render();
  // The distance (mm) from the n-th occurrence of a text to the next text
  // below it on its page.
  auto gapBelow = [&](const QString& text, int n = 1) {
    for (const ReportPage& page : doc.pages())
      for (const ReportOp& op : page.ops)
        if (op.kind == ReportOp::Text && op.text == text && --n == 0) {
          qreal next = 1e9;
          for (const ReportOp& o : page.ops)
            if (o.kind == ReportOp::Text && o.rect.top() > op.rect.top() + 1) next = std::min(next, o.rect.top());
          return (next - op.rect.top()) * 25.4 / ReportDocument::kDotsPerInch;
        }
    return -1.0;
  };
  using EobReports::screenPoints;
  const double mm = 0.05;
  // A line with remarks is 34 high, its second row holding them; one without is 16.
  EXPECT_NEAR(gapBelow("99213:25"), screenPoints(16), mm);
  EXPECT_NEAR(gapBelow("Remarks"), screenPoints(34) - screenPoints(16), mm);
  EXPECT_NEAR(gapBelow("85025"), screenPoints(16), mm);
  // Claim footers: 81 with a forwarding caption, 49 with only an MOA caption,
  // 25 with neither (claim 2's is followed by its claim-level adjustment).
  EXPECT_NEAR(gapBelow("Totals", 1), screenPoints(25), mm);
  EXPECT_NEAR(gapBelow("MOA Remarks: MA01|N130"), screenPoints(49) - screenPoints(25), mm);
  EXPECT_NEAR(gapBelow("Forwarded to MEDICAID OF TEXAS"), screenPoints(81) - screenPoints(49) + 1.5, mm);
  EXPECT_NEAR(gapBelow("Totals", 2), screenPoints(25), mm);
}

TEST(EobReports, APayeeOfAnotherQualifierIsNamedByIt) {
  CheckText c = fixtureCheck();
  Printing p(c);
  p.view().tbPrintClick();
  std::unique_ptr<Database> work = p.working(1);
  work->exec("UPDATE \"ERA1000\" SET \"PayeeIDQual\" = 'FI'");
  const ReportDocument doc = EobReports::eobDocument(p.rows());
  EXPECT_TRUE(laidOut(doc, "Payee ID FI  :"));
  EXPECT_FALSE(laidOut(doc, "NPI #:"));
}

TEST(EobReports, OnlyAPrintFromThePreviewMarksTheCheckPrinted) {
  Printing p;
  TestDialogs::script({"Close"});
  p.view().tbPrintClick();
  EXPECT_EQ(p.eob(1)["Printed"].toInt(), 0);
  EXPECT_TRUE(TestDialogs::dialogLog().contains("CHOICE Preview of Sablecrest EOB [Close|Print] => Close"));

  TestDialogs::script({"Print"});
  p.view().tbPrintClick();
  EXPECT_EQ(p.eob(1)["Printed"].toInt(), 1);
  EXPECT_TRUE(p.view().tbPrint->isEnabled());

  // The legend never marks it, printed or not.
  p.setEob(1, "Printed", 0);
  p.view().Refresh1Click();
  clearLog();
  TestDialogs::script({"Print"});
  p.view().PrintEOBLegend1Click();
  const QString legend = p.newPdfs().join(' ');
  EXPECT_TRUE(legend.contains("Sablecrest EOB Legend")) << legend.toStdString();
  EXPECT_EQ(p.eob(1)["Printed"].toInt(), 0);
}

TEST(EobReports, WithThePrinterPromptThePrintDialogComesBeforeThePreview) {
  Printing p;
  p.options().cbPrinterPrompt->setChecked(true);
  p.view().tbPrintClick();
  const QString log = TestDialogs::dialogLog();
  const int prompt = log.indexOf("PRINT Sablecrest EOB => OK");
  const int preview = log.indexOf("LOG PRINT ");
  EXPECT_GE(prompt, 0) << log.toStdString();
  EXPECT_LT(prompt, preview) << log.toStdString();
}

TEST(EobReports, AFilteredPrintWithoutMatchingClaimsPrintsNothingAndLeavesTheCheckWhole) {
  CheckText c;  // one paid claim: nothing denied, reversed or secondary
  Printing p(c);
  for (QAction* command : {p.view().PrintDeniedClaims1, p.view().PrintClaimReversals1,
                           p.view().PrintSecondaryPaymentsOnly1}) {
    clearLog();
    command->trigger();
    EXPECT_EQ(messages(), QStringList{"MESSAGE [OK] There are no claims of this type to be printed. => OK"})
        << command->text().toStdString();
    EXPECT_TRUE(p.newPdfs().isEmpty());
  }
  p.view().tbPrintClick();
  EXPECT_TRUE(p.onePdfText().contains("DOE, JOHN"));
}

TEST(EobReports, TheDeniedAndReversedPrintsTakeTheirClaimsOnly) {
  Printing p;
  p.view().PrintDeniedClaims1Click();
  const QString denied = p.onePdfText();
  EXPECT_TRUE(denied.contains("DENIED ROE, JANE"));
  EXPECT_FALSE(denied.contains("DOE, JOHN"));
  EXPECT_FALSE(denied.contains("POE, EDGAR"));
  p.view().PrintClaimReversals1Click();
  const QString reversed = p.onePdfText();
  EXPECT_TRUE(reversed.contains("REVERSAL POE, EDGAR"));
  EXPECT_FALSE(reversed.contains("ROE, JANE"));
}

TEST(EobReports, ACheckWithoutACarrierPreparesNothing) {
  Printing p;
  p.setEob(1, "MedisoftInsuranceCode", "");
  p.view().Refresh1Click();
  for (QAction* command : {p.view().tbPrint, p.view().PrintEOBLegend1}) {
    clearLog();
    command->trigger();
    EXPECT_EQ(messages(), QStringList{"MESSAGE [OK] Select a Medisoft Insurance Code before proceeding. => OK"});
  }
  EXPECT_FALSE(QFileInfo::exists(p.folder(1)));
  EXPECT_TRUE(p.newPdfs().isEmpty());
}

TEST(EobReports, ACheckOfOnlyProviderAdjustmentsPrintsThemAloneUnderTheirHeading) {
  CheckText c;
  c.body = {"PLB*1234567893*20241231*WO:ACCT1*-10*FB:ACCT2*5~"};
  Printing p(c);
  p.view().tbPrintClick();
  const QString text = p.onePdfText();
  for (const QString& t : {QString("Sablecrest EOB"), QString("ACME HEALTH PLAN"), QString("Check/EFT #: CHK10001"),
                           QString("EOB level Payments/Adjustments"), QString("ACCT1"), QString("ACCT2")})
    EXPECT_TRUE(text.contains(t)) << t.toStdString() << "\n" << text.toStdString();
  EXPECT_FALSE(text.contains("Payment Method:"));
  EXPECT_FALSE(text.contains("Adjustment Descriptions"));
  EXPECT_FALSE(text.contains("Service Dates"));
}

// The posting report.

TEST(EobReports, ThePostingReportTotalsTheAppliedRowsAndColoursWhatDoesNotApply) {
  Printing p;
  p.view().autopost = nullptr;
  p.view().tbPrintClick();  // reads the check
  p.newPdfs();
  {
    std::unique_ptr<Database> work = p.working(1);
    // Claim 1 posted: line 1 applied and posted, line 2 not applied; CO-45
    // applied, PR-2 and the 0.50 CO-45 not.
    work->exec("UPDATE \"ERA2100\" SET \"Status\" = 'Can be posted', \"PostingReason\" = 'Posted', \"ClmSeq\" = 1 WHERE \"ID2100\" = 1");
    work->exec("UPDATE \"ERA2100\" SET \"Status\" = 'Can not be posted', \"PostingReason\" = 'Non-Payment of claim' WHERE \"ID2100\" = 2");
    work->exec("UPDATE \"ERA2110\" SET \"Apply\" = 1, \"Payment_EntryNumber\" = 501 WHERE \"ID2100\" = 1 AND \"ID2110\" = 1");
    work->exec("UPDATE \"ERA2110\" SET \"Apply\" = 0 WHERE \"ID2100\" = 1 AND \"ID2110\" = 2");
    work->exec("UPDATE \"CAS2110\" SET \"Apply\" = 1 WHERE \"ID2100\" = 1 AND \"ID2110\" = 1 AND \"ReasonCode\" = '45'");
    work->exec("UPDATE \"CAS2110\" SET \"Apply\" = 0 WHERE NOT (\"ID2100\" = 1 AND \"ID2110\" = 1 AND \"ReasonCode\" = '45')");
  }
  const ReportDocument doc = EobReports::postingDocument(p.rows());
  EXPECT_TRUE(laidOut(doc, "ROE, JANE : DENIED"));
  EXPECT_TRUE(laidOut(doc, "POE, EDGAR : REVERSAL"));
  EXPECT_TRUE(laidOut(doc, "CO-45 Charge exceeds fee schedule"));
  EXPECT_EQ(colourOf(doc, "99213"), EobReports::postedColour());
  EXPECT_EQ(colourOf(doc, "85025"), EobReports::notAppliedColour());
  EXPECT_FALSE(colourOf(doc, "PR-2 ").isValid()) << "an unapplied reason 2 is the normal colour";
  int red45 = 0;
  for (const auto& [t, colour] : texts(doc))
    if (t == "CO-45 Charge exceeds fee schedule" && colour == EobReports::notAppliedColour()) ++red45;
  EXPECT_EQ(red45, 2) << "the unapplied CO-45 of line 2 and of the reversal";

  // Through the auto-post window's print commands, with their filters.
  Tfrm835Autopost& window = *win().frm835Autopost;
  window.OpenWorkingFolder(p.folder(1), QDate(2025, 1, 31));
  window.tbPrintClick();
  const QString all = p.onePdfText();
  EXPECT_TRUE(all.contains("Autopost Detail Report"));
  EXPECT_TRUE(all.contains("Total Payments Applied: 95.00"));
  EXPECT_TRUE(all.contains("Total Adjustments Applied: 20.00"));
  window.ToolButton4Click();  // "Status = Can be posted"
  const QString postable = p.onePdfText();
  EXPECT_TRUE(postable.contains("DOE, JOHN"));
  EXPECT_FALSE(postable.contains("ROE, JANE"));
  clearLog();
  window.PrintSecondaryClaimPostingReport1Click();  // "ClmSeq = 2": none
  EXPECT_EQ(messages(), QStringList{"MESSAGE [OK] No data for report. => OK"});
  EXPECT_TRUE(p.newPdfs().isEmpty());
  window.CloseWorkingFolder();
}

TEST(EobReports, PrintEobForThisClaimPrintsThatClaimAloneWhateverItsControlNumberHolds) {
  CheckText c = fixtureCheck();
  c.body[0] = "CLP*O'BRIEN' OR '1'='1*1*200*145*5*12*ICN0001~";
  Printing p(c);
  p.view().autopost = nullptr;
  p.view().tbPrintClick();
  p.newPdfs();
  Tfrm835Autopost& window = *win().frm835Autopost;
  window.OpenWorkingFolder(p.folder(1), QDate(2025, 1, 31));
  window.SetCurrentClaim(0);
  ASSERT_EQ(window.CurrentClaimRow().value("PatientControl").toString(), "O'BRIEN' OR '1'='1");
  window.PrintEOBforthisClaim1Click();
  const QString text = p.onePdfText();
  EXPECT_TRUE(text.contains("DOE, JOHN"));
  EXPECT_FALSE(text.contains("ROE, JANE"));
  EXPECT_FALSE(text.contains("POE, EDGAR"));
  window.CloseWorkingFolder();
}
