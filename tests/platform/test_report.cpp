#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QAction>
#include <QPrintPreviewWidget>
#include <QRegularExpression>
#include <QStandardItemModel>

#include "platform/Money.h"
#include "platform/Report.h"
#include "platform/ReportPreview.h"
#include "tests/support/DialogScript.h"
#include "tests/support/TestEnv.h"
#include "tests/support/TestFiles.h"

namespace {

using TestDialogs::dialogLog;
using TestFiles::pdfText;
using TestFiles::squeezedLines;
using TestFiles::printedPdfs;

QString textOf(const ReportDocument& doc) {
  const QString pdf = TestEnv::makeDir(QStringLiteral("pdf")) + QStringLiteral("out.pdf");
  QString error;
  EXPECT_TRUE(doc.writePdf(pdf, &error)) << error.toStdString();
  return pdfText(pdf);
}

void appendScript(const QStringList& lines) {
  QFile f(qEnvironmentVariable("SABLECREST_DIALOG_SCRIPT"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Append));
  for (const QString& l : lines) f.write(l.toUtf8() + '\n');
}

const ReportOp* findText(const ReportDocument& doc, const QString& text, int* pageOut = nullptr) {
  for (int p = 0; p < doc.pageCount(); ++p)
    for (const ReportOp& op : doc.pages()[p].ops)
      if (op.kind == ReportOp::Text && op.text == text) {
        if (pageOut) *pageOut = p;
        return &op;
      }
  return nullptr;
}

ReportRow claim(int number, const QString& provider, const QString& patient, const QString& signature) {
  return {{"ClaimNumber", number}, {"Provider", provider}, {"PatientsName", patient}, {"SignatureOnFile", signature}};
}

ReportRow charge(int claimNumber, const QString& code, const QString& date, Money amount) {
  return {{"CLAIMNUMBER", claimNumber}, {"ProcedureCode", code}, {"Date", date}, {"Amount", qlonglong(amount.raw())}};
}

// Claims grouped by provider, each with its charge lines: the shape of the
// verification report, with its masks.
struct ChargeReport {
  ReportRows claims;
  ReportRows charges;
  Report report{QStringLiteral("Charge Verification")};

  ChargeReport(ReportRows claimRows, ReportRows chargeRows) : claims(std::move(claimRows)), charges(std::move(chargeRows)) {
    report.title().label(0, 0, "Charge Verification").align(Qt::AlignHCenter).bold();
    report.pageHeader().label(0, 0, "Practice Charges");
    ReportLevel& c = report.data("Claims", claims);
    ReportGroup& byProvider = c.group("Provider");
    byProvider.header().rule(0);
    byProvider.header().computed(0, 1, [](const ReportContext& ctx) {
      return QStringLiteral("Provider: ") + ctx.text("Provider");
    });
    byProvider.footer().computed(0, 0, [](const ReportContext& ctx) { return "Provider Totals for: " + ctx.text("Provider"); });
    byProvider.footer().sum(100, 0, "Charges", "Amount").width(60).align(Qt::AlignRight).mask("Total:  $#,###,###.00");
    byProvider.footer().count(165, 0, "Claims").prefix("Claim Count: ");
    ReportBand& claimBand = c.detail();
    claimBand.computed(0, 0, [](const ReportContext& ctx) {
      return ctx.text("ClaimNumber") + " " + ctx.text("PatientsName");
    }).bold();
    claimBand.label(80, 0, "Signature:");
    const ReportPredicate unsigned_ = [](const ReportContext& ctx) { return ctx.text("SignatureOnFile") == "No"; };
    claimBand.field(100, 0, "SignatureOnFile").width(10).highlight(unsigned_, {false, {}, QColor(Qt::yellow)});
    ReportLevel& lines = c.subDetail("Charges", charges, {"CLAIMNUMBER"}, {"ClaimNumber"});
    lines.header().rule(0.5).height(1);
    ReportBand& line = lines.detail();
    line.field(5, 0, "Date").mask("mm/dd/yyyy");
    line.field(35, 0, "ProcedureCode");
    line.field(140, 0, "Amount").width(30).align(Qt::AlignRight).mask("#.00");
    line.highlight([](const ReportContext& ctx) { return ctx.value("Amount").toLongLong() >= Money::fromInt(500).raw(); },
                   {true, {}, QColor(220, 220, 220)});
    lines.footer().line(140, 0, 170, 0);
    lines.footer().sum(140, 0.5, "Charges", "Amount").width(30).align(Qt::AlignRight).mask("$#.00");
    report.summary().rule(0);
    report.summary().sum(110, 1, "Charges", "Amount").width(60).align(Qt::AlignRight)
        .mask("Report Total:  $#,###,###.00");
    report.summary().count(0, 1, "Claims").prefix("Total Claim Count: ");
    report.pageFooter().label(0, 0, "Printed On: 12/21/2026");
    report.pageFooter().pageNumber(0, 0, "Page %1 of %2").align(Qt::AlignRight);
  }
};

ChargeReport smallChargeReport() {
  return ChargeReport(
      {claim(101, "DRSMITH", "DOE, JANE", "Yes"), claim(102, "DRSMITH", "ROE, RICHARD", "No"),
       claim(201, "DRWU", "POE, EDGAR", "Yes")},
      {charge(101, "99213", "2026-03-05", Money::parse("75")), charge(101, "36415", "2026-03-05", Money::parse("0.50")),
       charge(102, "99214", "2026-03-06", Money::parse("1250.25")), charge(201, "99212", "2026-03-07", Money::parse("40.1"))});
}

TEST(Report, MasterDetailWithGroupsTotalsAndMasksInPdfText) {
  ChargeReport r = smallChargeReport();
  const ReportDocument doc = r.report.render();
  ASSERT_EQ(doc.pageCount(), 1);
  const QStringList lines = squeezedLines(textOf(doc));
  const QString all = lines.join('\n');

  EXPECT_EQ(lines.value(0), "Practice Charges");
  EXPECT_EQ(lines.value(1), "Charge Verification");
  EXPECT_TRUE(lines.contains("Provider: DRSMITH")) << all.toStdString();
  EXPECT_TRUE(lines.contains("Provider: DRWU"));
  EXPECT_TRUE(lines.contains("101 DOE, JANE Signature: Yes"));
  EXPECT_TRUE(lines.contains("102 ROE, RICHARD Signature: No"));
  // Charge lines: the date mask, and "#.00" drops the leading zero of a cent amount.
  EXPECT_TRUE(lines.contains("03/05/2026 99213 75.00"));
  EXPECT_TRUE(lines.contains("03/05/2026 36415 .50"));
  EXPECT_TRUE(lines.contains("03/06/2026 99214 1250.25"));
  // Claim totals reset after each claim.
  EXPECT_TRUE(lines.contains("$75.50"));
  EXPECT_TRUE(lines.contains("$1250.25"));
  EXPECT_TRUE(lines.contains("$40.10"));
  // Group totals reset after each provider; the mask carries its own caption.
  EXPECT_TRUE(lines.contains("Provider Totals for: DRSMITH Total: $1,325.75 Claim Count: 2"));
  EXPECT_TRUE(lines.contains("Provider Totals for: DRWU Total: $40.10 Claim Count: 1"));
  EXPECT_TRUE(lines.contains("Total Claim Count: 3 Report Total: $1,365.85"));
  EXPECT_TRUE(lines.contains("Printed On: 12/21/2026 Page 1 of 1"));

  // Bands in order: provider, its claims with their lines, the provider's totals.
  const QStringList order{"Provider: DRSMITH", "101 DOE, JANE Signature: Yes", "03/05/2026 36415 .50", "$75.50",
                          "102 ROE, RICHARD Signature: No", "$1250.25", "Provider Totals for: DRSMITH",
                          "Provider: DRWU", "Provider Totals for: DRWU", "Total Claim Count: 3"};
  int last = -1;
  for (const QString& expected : order) {
    const int at = all.indexOf(expected);
    EXPECT_GT(at, last) << expected.toStdString();
    last = at;
  }
}

TEST(Report, HighlightsShadeAndEmboldenOnlyWhereThePredicateHolds) {
  ChargeReport r = smallChargeReport();
  const ReportDocument doc = r.report.render();
  const QList<ReportOp>& ops = doc.pages()[0].ops;
  auto fillBehind = [&](const ReportOp& text, const QColor& color) {
    for (const ReportOp& op : ops)
      if (op.kind == ReportOp::Box && op.fill == color && op.rect.contains(text.rect.center())) return true;
    return false;
  };
  // The unsigned claim's value is on yellow, the signed one's not.
  const ReportOp* no = findText(doc, "No");
  const ReportOp* yes = findText(doc, "Yes");
  ASSERT_TRUE(no && yes);
  EXPECT_TRUE(fillBehind(*no, Qt::yellow));
  EXPECT_FALSE(fillBehind(*yes, Qt::yellow));
  // The large charge's whole line is shaded and bold; a small one is plain.
  const ReportOp* big = findText(doc, "1250.25");
  const ReportOp* small = findText(doc, ".50");
  ASSERT_TRUE(big && small);
  EXPECT_TRUE(big->font.bold());
  EXPECT_TRUE(fillBehind(*big, QColor(220, 220, 220)));
  EXPECT_TRUE(fillBehind(*findText(doc, "99214"), QColor(220, 220, 220)));
  EXPECT_FALSE(small->font.bold());
  EXPECT_FALSE(fillBehind(*small, QColor(220, 220, 220)));
}

TEST(Report, PageNumbersAndBreaksOverManyPages) {
  ReportRows claims, charges;
  for (int i = 1; i <= 80; ++i) {
    claims << claim(i, i <= 40 ? "DRSMITH" : "DRWU", QStringLiteral("PATIENT %1").arg(i), "Yes");
    charges << charge(i, "99213", "2026-03-05", Money::fromInt(10)) << charge(i, "36415", "2026-03-05", Money::fromCents(50));
  }
  ChargeReport r(claims, charges);
  const ReportDocument doc = r.report.render();
  const int pages = doc.pageCount();
  ASSERT_GE(pages, 3);
  const QStringList pageTexts = textOf(doc).split('\f');
  ASSERT_GE(pageTexts.size(), pages);
  for (int p = 0; p < pages; ++p) {
    const QStringList lines = squeezedLines(pageTexts[p]);
    ASSERT_FALSE(lines.isEmpty());
    // Header on every page, footer with this page's number of the total at its foot.
    EXPECT_EQ(lines.first(), "Practice Charges") << p;
    EXPECT_EQ(lines.last(), QStringLiteral("Printed On: 12/21/2026 Page %1 of %2").arg(p + 1).arg(pages)) << p;
    EXPECT_EQ(lines.contains("Charge Verification"), p == 0);
  }
  // Nothing lost or repeated across the breaks; totals run across pages.
  const QString all = pageTexts.join('\n');
  for (int i = 1; i <= 80; ++i) EXPECT_EQ(all.count(QRegularExpression(QStringLiteral("\\b%1 PATIENT %1\\b").arg(i))), 1) << i;
  EXPECT_TRUE(squeezedLines(all).contains("Provider Totals for: DRSMITH Total: $420.00 Claim Count: 40"));
  EXPECT_TRUE(squeezedLines(all).contains("Total Claim Count: 80 Report Total: $840.00"));
  // Every band stays above the page footer.
  for (int p = 0; p < pages; ++p) {
    const ReportOp* footer = nullptr;
    for (const ReportOp& op : doc.pages()[p].ops)
      if (op.text == "Printed On: 12/21/2026") footer = &op;
    ASSERT_TRUE(footer);
    for (const ReportOp& op : doc.pages()[p].ops)
      if (op.kind == ReportOp::Text && op.text.contains("PATIENT")) {
        EXPECT_LE(op.rect.bottom(), footer->rect.top() + 1);
      }
  }
}

TEST(Report, WrappedMemoGrowsItsBandAndMovesWhatIsBelow) {
  const QString memo =
      "D1: E11.9 Type 2 diabetes mellitus without complications\r"
      "D2: I10 Essential (primary) hypertension of a length that needs wrapping in a narrow column\r";
  Report report("Memo");
  ReportLevel& level = report.data("Claims", {{{"Memo", memo}, {"Name", "FIRST"}}, {{"Memo", ""}, {"Name", "SECOND"}}});
  ReportBand& band = level.detail();
  band.field(0, 0, "Name");
  band.field(10, 5, "Memo").width(60).wrap();
  band.label(80, 5, "Beside");
  band.label(0, 10, "Below");
  band.height(15);
  const ReportDocument doc = report.render();
  ASSERT_EQ(doc.pageCount(), 1);

  QList<const ReportOp*> memoLines, below;
  const ReportOp *first = nullptr, *second = nullptr, *beside = nullptr;
  for (const ReportOp& op : doc.pages()[0].ops) {
    if (op.kind != ReportOp::Text) continue;
    if (op.text.startsWith("D") || op.text.contains("hypertension") || op.text.contains("column") ||
        op.text.contains("complications"))
      memoLines << &op;
    if (op.text == "Below") below << &op;
    if (op.text == "FIRST") first = &op;
    if (op.text == "SECOND") second = &op;
    if (op.text == "Beside" && !beside) beside = &op;
  }
  ASSERT_TRUE(first && second && beside);
  ASSERT_EQ(below.size(), 2);
  // Two memo lines became more than two lines, none wider than the column.
  ASSERT_GT(memoLines.size(), 2);
  QFontMetricsF metrics(memoLines.first()->font);
  for (const ReportOp* op : memoLines) EXPECT_LE(metrics.horizontalAdvance(op->text), ReportDocument::dotsFromMm(60) + 1);
  // "Below" moved under the memo's last line; "Beside" did not move.
  const qreal lastMemoBottom = memoLines.last()->rect.bottom();
  EXPECT_GE(below[0]->rect.top(), lastMemoBottom - 1);
  EXPECT_NEAR(beside->rect.top() - first->rect.top(), ReportDocument::dotsFromMm(5), 1);
  // The next row's band starts below the grown one, and keeps its designed height.
  EXPECT_GT(second->rect.top(), below[0]->rect.bottom() - 1);
  EXPECT_NEAR(below[1]->rect.top() - second->rect.top(), ReportDocument::dotsFromMm(10), 1);
  const QString text = textOf(doc);
  EXPECT_TRUE(text.contains("Essential")) << text.toStdString();
}

TEST(Report, KeepWithNextMovesAHeaderToTheNextPageWithItsFirstRow) {
  auto build = [](bool keep) {
    auto report = std::make_unique<Report>("Keep");
    ReportRows rows;
    for (int g = 1; g <= 12; ++g)
      for (int i = 1; i <= 3; ++i) rows << ReportRow{{"G", g}, {"Item", QStringLiteral("Item %1-%2").arg(g).arg(i)}};
    ReportLevel& level = report->data("Rows", rows);
    level.group("G").header().height(12).keepWithNext(keep).computed(0, 0, [](const ReportContext& c) {
      return "Group " + c.text("G");
    });
    level.detail().height(22).field(5, 0, "Item");
    return report;
  };
  auto separated = [](const ReportDocument& doc) {
    int apart = 0;
    for (int g = 1; g <= 12; ++g) {
      int headerPage = -1, itemPage = -2;
      findText(doc, QStringLiteral("Group %1").arg(g), &headerPage);
      findText(doc, QStringLiteral("Item %1-1").arg(g), &itemPage);
      if (headerPage != itemPage) ++apart;
    }
    return apart;
  };
  // Without the option some header is left at the foot of a page: the layout
  // below really puts one there.
  EXPECT_GT(separated(build(false)->render()), 0);
  EXPECT_EQ(separated(build(true)->render()), 0);
}

TEST(Report, ValuesFromModelsMasterRowsAndCallbacks) {
  QStandardItemModel master(0, 2), lines(0, 3);
  master.setHorizontalHeaderLabels({"EDIReceiver", "EDIReceiverName"});
  master.appendRow({new QStandardItem("R1"), new QStandardItem("First Receiver")});
  master.appendRow({new QStandardItem("R2"), new QStandardItem("Second Receiver")});
  lines.setHorizontalHeaderLabels({"EDIReceiver", "Units", "Amount"});
  auto item = [](const QVariant& v) {
    auto* i = new QStandardItem;
    i->setData(v, Qt::EditRole);
    return i;
  };
  lines.appendRow({item("R1"), item("1"), item(QVariant::fromValue(Money::parse("12.5")))});
  lines.appendRow({item("R2"), item("2"), item("7.25")});
  lines.appendRow({item("R1"), item("3"), item(QVariant())});

  EXPECT_EQ(reportRowsOf(master).value(1).value("EDIReceiverName").toString(), "Second Receiver");

  Report report("Models");
  ReportLevel& receivers = report.data("Receivers", master);
  receivers.detail().field(0, 0, "EDIReceiverName");
  ReportLevel& detail = receivers.subDetail("Lines", lines, {"EDIReceiver"});
  // A field missing from the band's own row comes from the master row; names ignore case.
  detail.detail().field(0, 0, "edireceivername").prefix("of ");
  detail.detail().field(50, 0, "Amount").mask("0.00").width(20).align(Qt::AlignRight);
  detail.detail().computed(80, 0, [](const ReportContext& c) { return "units " + c.text("Units") + " page " + QString::number(c.page()); });
  detail.footer().sum(50, 0, "Lines", "Amount").mask("0.00").width(20).align(Qt::AlignRight).prefix("sum ");
  detail.footer().sum(100, 0, "Lines", [](const ReportContext& c) { return Money::parse(c.text("Units")); })
      .where([](const ReportContext& c) { return c.text("Units") != "3"; }).prefix("units ");
  const QStringList text = squeezedLines(textOf(report.render()));
  EXPECT_TRUE(text.contains("of First Receiver 12.50 units 1 page 1")) << text.join('\n').toStdString();
  EXPECT_TRUE(text.contains("of First Receiver units 3 page 1"));  // a null amount prints as nothing
  EXPECT_TRUE(text.contains("sum 12.50 units 1"));
  EXPECT_TRUE(text.contains("of Second Receiver 7.25 units 2 page 1"));
  EXPECT_TRUE(text.contains("sum 7.25 units 2"));
}

TEST(Report, EmptyReportsAndCompositeNumbering) {
  Report empty("Adjustments");
  empty.printWhenEmpty(false);
  empty.title().label(0, 0, "Adjustments");
  empty.data("PLB", ReportRows{}).detail().field(0, 0, "Amount");
  EXPECT_EQ(empty.render().pageCount(), 0);
  EXPECT_FALSE(empty.render().preview());
  EXPECT_TRUE(printedPdfs().isEmpty());

  // Printed even when empty: title and summary on one page.
  Report shown("Verification");
  shown.title().label(0, 0, "Verification Title");
  shown.data("Claims", ReportRows{}).detail().field(0, 0, "x");
  shown.summary().count(0, 0, "Claims").prefix("Claims: ");
  EXPECT_EQ(squeezedLines(textOf(shown.render())), QStringList({"Verification Title", "Claims: 0"}));

  // A composite: each report from a new page, pages numbered as one document,
  // a report without rows leaves no page.
  Report a("EOB"), b("Legend");
  for (Report* r : {&a, &b}) {
    r->title().label(0, 0, r->titleText() + " Title");
    r->pageFooter().pageNumber(0, 0, "Page: %1");
    r->pageFooter().pageNumber(100, 0, "of %2");
  }
  const ReportDocument doc = Report::render({&a, &empty, &b});
  EXPECT_EQ(doc.title(), "EOB");
  ASSERT_EQ(doc.pageCount(), 2);
  const QStringList pages = textOf(doc).split('\f');
  EXPECT_EQ(squeezedLines(pages[0]), QStringList({"EOB Title", "Page: 1 of 2"}));
  EXPECT_EQ(squeezedLines(pages[1]), QStringList({"Legend Title", "Page: 2 of 2"}));
}

TEST(Report, SavedReportOpensAsItWasAndDamagedFilesAreRefused) {
  ChargeReport r = smallChargeReport();
  const ReportDocument doc = r.report.render();
  const QString folder = TestEnv::makeDir("saved");
  QString error;
  ASSERT_TRUE(doc.save(folder + "verification.srp", &error)) << error.toStdString();
  const std::optional<ReportDocument> loaded = ReportDocument::load(folder + "verification.srp", &error);
  ASSERT_TRUE(loaded) << error.toStdString();
  EXPECT_EQ(loaded->title(), doc.title());
  EXPECT_EQ(loaded->paper().pageSize().id(), QPageSize::Letter);
  ASSERT_EQ(loaded->pageCount(), doc.pageCount());
  ASSERT_EQ(loaded->pages()[0].ops.size(), doc.pages()[0].ops.size());
  for (int i = 0; i < doc.pages()[0].ops.size(); ++i) {
    const ReportOp &x = doc.pages()[0].ops[i], &y = loaded->pages()[0].ops[i];
    EXPECT_EQ(x.kind, y.kind);
    EXPECT_EQ(x.text, y.text);
    EXPECT_EQ(x.rect, y.rect);
    EXPECT_EQ(x.font, y.font);
    EXPECT_EQ(x.fill, y.fill);
  }
  EXPECT_EQ(textOf(*loaded), textOf(doc));

  QFile whole(folder + "verification.srp");
  ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
  const QByteArray bytes = whole.readAll();
  const QList<QPair<QString, QByteArray>> damaged{
      {"missing.srp", QByteArray()},
      {"text.srp", "This is not a report\n"},
      {"truncated.srp", bytes.left(bytes.size() / 2)},
      {"trailing.srp", bytes + "x"},
  };
  for (const auto& [name, content] : damaged) {
    if (!content.isNull()) {
      QFile f(folder + name);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(content);
    }
    error.clear();
    EXPECT_FALSE(ReportDocument::load(folder + name, &error)) << name.toStdString();
    EXPECT_TRUE(error.contains(folder + name)) << error.toStdString();
  }
}

TEST(ReportPreview, SavesAndOpensReportsThroughTheDialogs) {
  ChargeReport r = smallChargeReport();
  const QString folder = TestEnv::makeDir("reports");
  const ReportDocument doc = r.report.render();
  ReportPreview preview(doc);
  EXPECT_TRUE(preview.showsOriginal());
  EXPECT_TRUE(preview.findChild<QAction*>("actSaveReport"));
  EXPECT_TRUE(preview.findChild<QAction*>("actOpenReport"));
  // The preview draws the pages through the same painting as the printer.
  auto* view = preview.findChild<QPrintPreviewWidget*>();
  ASSERT_TRUE(view);
  view->updatePreview();
  EXPECT_EQ(view->pageCount(), doc.pageCount());
  appendScript({folder + "kept"});  // no extension: the report file's is added
  ASSERT_TRUE(preview.saveReport());
  ASSERT_TRUE(QFile::exists(folder + "kept.srp"));

  Report other("Other Report");
  other.title().label(0, 0, "Other");
  ASSERT_TRUE(other.render().save(folder + "other.srp"));
  QFile bad(folder + "bad.srp");
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("garbage");
  bad.close();

  appendScript({folder + "bad.srp", "", "Cancel", folder + "other.srp"});  // "": the error message's OK
  EXPECT_FALSE(preview.openReport());
  EXPECT_TRUE(preview.showsOriginal());
  EXPECT_TRUE(dialogLog().contains(folder + "bad.srp is not a saved report."));
  EXPECT_FALSE(preview.openReport());  // cancelled
  ASSERT_TRUE(preview.openReport());
  EXPECT_FALSE(preview.showsOriginal());
  EXPECT_EQ(preview.document().title(), "Other Report");
  EXPECT_EQ(preview.windowTitle(), "Other Report");
  view->updatePreview();
  EXPECT_EQ(view->pageCount(), 1);

  // The saved verification report reopens as it was.
  appendScript({folder + "kept.srp"});
  ASSERT_TRUE(preview.openReport());
  EXPECT_EQ(preview.document().title(), "Charge Verification");
  EXPECT_TRUE(squeezedLines(textOf(preview.document())).contains("03/05/2026 36415 .50"));
}

TEST(ReportOutput, HeadlessPreviewAndPrintWritePdfsToThePrintFolder) {
  ASSERT_TRUE(ReportDocument::isHeadless());
  const QString dir = qEnvironmentVariable("SABLECREST_PRINT_DIR");
  ChargeReport r = smallChargeReport();
  const ReportDocument doc = r.report.render();

  EXPECT_FALSE(doc.preview());  // looked at, not printed
  EXPECT_EQ(printedPdfs(), QStringList({"Charge Verification-1.pdf"}));
  EXPECT_TRUE(dialogLog().contains("LOG PRINT " + QDir(dir).filePath("Charge Verification-1.pdf")));
  EXPECT_TRUE(squeezedLines(pdfText(QDir(dir).filePath("Charge Verification-1.pdf"))).contains("03/05/2026 36415 .50"));

  // Print dialog: cancelled prints nothing; confirmed writes the next number.
  appendScript({"Cancel", "OK"});
  QString error;
  EXPECT_FALSE(doc.print(true, &error));
  EXPECT_EQ(printedPdfs().size(), 1);
  EXPECT_TRUE(doc.print(true));
  EXPECT_TRUE(doc.print(false));
  EXPECT_EQ(printedPdfs(), QStringList({"Charge Verification-1.pdf", "Charge Verification-2.pdf", "Charge Verification-3.pdf"}));

  // The printer prompt comes before the preview; the script can say the user printed from it.
  appendScript({"OK", "Print"});
  EXPECT_TRUE(doc.preview({.printerPrompt = true, .scriptMayPrint = true}));
  EXPECT_EQ(printedPdfs().size(), 5);
  const QString log = dialogLog();
  EXPECT_LT(log.indexOf("PRINT Charge Verification => OK"), log.indexOf("Charge Verification-4.pdf"));
  appendScript({""});
  EXPECT_FALSE(doc.preview({.scriptMayPrint = true}));  // the default answer closes it
  EXPECT_EQ(printedPdfs().size(), 6);
}

TEST(ReportOutput, TitleIsMadeSafeForTheFileName) {
  Report report("../Claims: 01/02 *final*");
  report.title().label(0, 0, "x");
  const QString path = report.render().printHeadless();
  ASSERT_FALSE(path.isEmpty());
  EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(qEnvironmentVariable("SABLECREST_PRINT_DIR")).absoluteFilePath());
  EXPECT_EQ(QFileInfo(path).fileName(), "Report.._Claims_ 01_02 _final_-1.pdf");
}

}  // namespace
