#include "remittance/EobReports.h"

#include <QHash>
#include <QSet>

#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/DateText.h"
#include "platform/Money.h"

namespace EobReports {

namespace {

QString text(const QVariantMap& row, const char* column) { return row.value(QLatin1String(column)).toString(); }
QString trimmed(const QVariantMap& row, const char* column) { return text(row, column).trimmed(); }

QString key(const QVariantMap& row, const char* a, const char* b = nullptr) {
  QString k = row.value(QLatin1String(a)).toString();
  if (b) k += QLatin1Char('\x1f') + row.value(QLatin1String(b)).toString();
  return k;
}

bool isOn(const QVariant& v) { return !v.isNull() && v.toLongLong() != 0; }

QString yesNo(const QVariant& v) { return isOn(v) ? QStringLiteral("True") : QStringLiteral("False"); }

// Widths of the page inside its margins: Letter less 12.7 mm on each side.
constexpr double kPageWidth = 215.9 - 2 * 12.7;
constexpr double kLine = 4.2;  // one line of the reports' 8-point type

// Columns of the EOB.
constexpr double kFromX = 0, kToX = 12, kProcX = 33, kBilledX = 74, kAllowedX = 96, kAdjX = 121, kPaidX = 168.5;
constexpr double kAmountW = 22;

QFont reportFont() { return QFont(QStringLiteral("Arial"), 8); }

// The check heading of the EOB, the provider-level list and the posting
// report: payer and payee blocks, the payee's identifier and the check's
// amount, date and number (and its payment method on the EOB).
void checkHeading(ReportBand& band, const QVariantMap& h, double top, bool withMethod) {
  const QStringList payer = {text(h, "PayerName"), text(h, "PayerAddress1"), cityLine(h, QStringLiteral("Payer")),
                             text(h, "PayerID"), text(h, "PayerSecondID")};
  for (int i = 0; i < payer.size(); ++i) band.label(0, top + i * kLine, payer[i]).width(68);
  const QStringList payee = {text(h, "PayeeName"), text(h, "PayeeAddress1"), cityLine(h, QStringLiteral("Payee"))};
  for (int i = 0; i < payee.size(); ++i) band.label(70, top + i * kLine, payee[i]).width(60);
  QList<QPair<QString, QString>> right = {
      {payeeIdCaption(h), text(h, "PayeeID")},
      {QStringLiteral("Check Amount:"), Money::fromRaw(h.value(QStringLiteral("PaymentAmount")).toLongLong()).format(
                                            QStringLiteral("#,##0.00"))},
      {QStringLiteral("Payment Date:"),
       DateText::shortDate(QDate::fromString(text(h, "PaymentDate"), Qt::ISODate))},
      {QStringLiteral("Check/EFT #:"), text(h, "CheckEFTNumber")}};
  if (withMethod) right.append({QStringLiteral("Payment Method:"), text(h, "PaymentMethod")});
  for (int i = 0; i < right.size(); ++i) {
    band.label(132, top + i * kLine, right[i].first).width(25);
    band.label(157, top + i * kLine, right[i].second).width(kPageWidth - 157).align(Qt::AlignRight);
  }
}

void eobColumnHeads(ReportBand& band, double top) {
  band.label(kFromX, top, QStringLiteral("Service Dates")).bold();
  band.label(kProcX, top, QStringLiteral("MODS")).bold();
  band.label(kBilledX, top, QStringLiteral("BILLED")).width(kAmountW).align(Qt::AlignRight).bold();
  band.label(kAllowedX, top, QStringLiteral("ALLOWED")).width(kAmountW).align(Qt::AlignRight).bold();
  band.label(kPaidX, top, QStringLiteral("PAYMENT")).width(kAmountW).align(Qt::AlignRight).bold();
}

void dateTimeFooter(Report& r) {
  const QDateTime now = Clock::now();
  r.pageFooter().rule(0);
  r.pageFooter()
      .label(0, 1, QStringLiteral("Date/Time Created: ") + DateText::shortDate(now.date()) + QLatin1Char(' ') +
                       now.time().toString(QStringLiteral("h:mm:ss AP")));
  r.pageFooter().pageNumber(150, 1, QStringLiteral("Page: %1")).width(kPageWidth - 150).align(Qt::AlignRight);
}

std::unique_ptr<Report> newReport(const QString& title) {
  auto r = std::make_unique<Report>(title);
  r->page(QPageSize::Letter, QPageLayout::Portrait, QMarginsF(12.7, 12.7, 12.7, 12.7));
  r->font(reportFont());
  return r;
}

ReportRows rowsOf(Database& work, const QString& table, const QString& order) {
  if (!work.tableExists(table)) return {};
  return work.rows(QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(Database::quoted(table), order));
}

}  // namespace

double screenPoints(int points) { return points * 25.4 / 96.0; }

QColor postedColour() { return QColor(0, 128, 0); }
QColor notAppliedColour() { return QColor(255, 0, 0); }

QString cityLine(const QVariantMap& header, const QString& who) {
  const QString w = who;
  return header.value(w + QStringLiteral("City")).toString() + QLatin1Char(' ') +
         header.value(w + QStringLiteral("State")).toString() + QLatin1Char(' ') +
         header.value(w + QStringLiteral("Zip")).toString();
}

QString payeeIdCaption(const QVariantMap& header) {
  const QString qualifier = text(header, "PayeeIDQual");
  if (qualifier == QLatin1String("XX")) return QStringLiteral("NPI #:");
  return QStringLiteral("Payee ID ") + qualifier + QStringLiteral("  :");
}

QString eobPatientCaption(const QVariantMap& claim) {
  const QString name = text(claim, "PatientLastName") + QStringLiteral(", ") + text(claim, "PatientFirstName");
  const QString status = trimmed(claim, "ClaimStatus");
  if (status == QLatin1String("4")) return QStringLiteral("DENIED ") + name;
  if (status == QLatin1String("22")) return QStringLiteral("REVERSAL ") + name;
  return name;
}

QString postingPatientCaption(const QVariantMap& claim) {
  const QString name = text(claim, "PatientLastName") + QStringLiteral(", ") + text(claim, "PatientFirstName");
  const QString status = trimmed(claim, "ClaimStatus");
  if (status == QLatin1String("4")) return name + QStringLiteral(" : DENIED");
  if (status == QLatin1String("22")) return name + QStringLiteral(" : REVERSAL");
  return name;
}

QString procedureCaption(const QVariantMap& line) {
  // The code as submitted stands for the line when the payer changed it.
  const bool submitted = !trimmed(line, "ProcedureCode1").isEmpty();
  QString caption = submitted ? text(line, "ProcedureCode1") : text(line, "ProcedureCode");
  const char* const mods[] = {"Mod1", "Mod2", "Mod3", "Mod4"};
  const char* const submittedMods[] = {"Mod11", "Mod21", "Mod31", "Mod41"};
  for (int i = 0; i < 4; ++i) {
    const QString mod = text(line, submitted ? submittedMods[i] : mods[i]);
    if (!mod.trimmed().isEmpty()) caption += QLatin1Char(':') + mod;
  }
  return caption;
}

QString adjustmentsCaption(const ReportRows& adjustments) {
  QStringList parts;
  for (const QVariantMap& a : adjustments)
    parts << text(a, "GroupCode") + QLatin1Char('-') + text(a, "ReasonCode") + QLatin1Char('_') +
                 Money::fromRaw(a.value(QStringLiteral("AdjustmentAmount")).toLongLong()).format(QStringLiteral("#.00"));
  return parts.join(QLatin1Char(' '));
}

bool printsRemarks(const QVariantMap& line) {
  return !text(line, "RemarksCaption").isEmpty() || text(line, "AdjustmentsCaption").size() > 33;
}

CheckRows read(Database& work, const ClaimFilter& filter) {
  CheckRows out;
  const ReportRows header = rowsOf(work, QStringLiteral("ERA1000"), QStringLiteral("rowid"));
  if (!header.isEmpty()) out.header = header.first();
  {
    QVariantMap params;
    const QString where = AutopostCheck::whereClause(filter, params);
    out.claims = work.rows(QStringLiteral(R"(SELECT * FROM "ERA2100"%1 ORDER BY "ID2100")").arg(where), params);
  }
  QSet<QString> claimIds;
  for (const QVariantMap& c : out.claims) claimIds.insert(key(c, "ID2100"));
  auto ofClaims = [&](const ReportRows& rows) {
    if (filter.isEmpty()) return rows;
    ReportRows kept;
    for (const QVariantMap& r : rows)
      if (claimIds.contains(key(r, "ID2100"))) kept.append(r);
    return kept;
  };

  // Codes and descriptions of the check.
  out.adjustmentCodes = rowsOf(work, QStringLiteral("ADJCODES"), QStringLiteral(R"("InsuranceCode", "GroupCode", "ReasonCode")"));
  out.remarkCodes = rowsOf(work, QStringLiteral("REMCODES"), QStringLiteral(R"("InsuranceCode", "Qualifier", "RemarkCode")"));
  out.plb = rowsOf(work, QStringLiteral("PLB"), QStringLiteral("rowid"));
  const QString carrier = text(out.header, "InsuranceCode");
  // The carrier's row of a code pair; until the adjustment review has named
  // the carrier in them, the pair's row as the reader wrote it.
  QHash<QString, QString> reasonTexts;
  for (const QVariantMap& a : out.adjustmentCodes) {
    const QString pair = key(a, "GroupCode", "ReasonCode");
    if (text(a, "InsuranceCode") == carrier || !reasonTexts.contains(pair)) reasonTexts.insert(pair, text(a, "Description"));
  }

  // Line adjustments and remarks, by line, in the order they were read.
  out.lineAdjustments = ofClaims(rowsOf(work, QStringLiteral("CAS2110"), QStringLiteral("rowid")));
  QHash<QString, ReportRows> adjustmentsByLine;
  for (QVariantMap& a : out.lineAdjustments) {
    const QString reason = text(a, "ReasonCode");
    a.insert(QStringLiteral("PostingCaption"),
             reason.isEmpty() ? QString() : text(a, "GroupCode") + QLatin1Char('-') + reason + QLatin1Char(' ') +
                                                reasonTexts.value(key(a, "GroupCode", "ReasonCode")));
    a.insert(QStringLiteral("ApplyText"), yesNo(a.value(QStringLiteral("Apply"))));
    adjustmentsByLine[key(a, "ID2100", "ID2110")].append(a);
  }
  QHash<QString, QStringList> remarksByLine;
  for (const QVariantMap& lq : rowsOf(work, QStringLiteral("LQ"), QStringLiteral("rowid")))
    remarksByLine[key(lq, "ID2100", "ID2110")].append(text(lq, "RemarkCode"));

  out.lines = ofClaims(rowsOf(work, QStringLiteral("ERA2110"), QStringLiteral(R"("ID2100", "ID2110")")));
  for (QVariantMap& l : out.lines) {
    const QString k = key(l, "ID2100", "ID2110");
    l.insert(QStringLiteral("ProcedureCaption"), procedureCaption(l));
    l.insert(QStringLiteral("AdjustmentsCaption"), adjustmentsCaption(adjustmentsByLine.value(k)));
    l.insert(QStringLiteral("RemarksCaption"), remarksByLine.value(k).join(QLatin1Char('|')));
    l.insert(QStringLiteral("ApplyText"), yesNo(l.value(QStringLiteral("Apply"))));
  }

  // A later MOA row of a claim replaces the caption of an earlier one.
  QHash<QString, QString> moaByClaim;
  for (const QVariantMap& m : rowsOf(work, QStringLiteral("MOA"), QStringLiteral("rowid"))) {
    QString caption = QStringLiteral("MOA Remarks: ") + text(m, "RemarkCode1");
    for (const char* more : {"RemarkCode2", "RemarkCode3", "RemarkCode4", "RemarkCode5"})
      if (!trimmed(m, more).isEmpty()) caption += QLatin1Char('|') + text(m, more);
    moaByClaim.insert(key(m, "ID2100"), caption);
  }
  for (QVariantMap& c : out.claims) {
    c.insert(QStringLiteral("EobPatient"), eobPatientCaption(c));
    c.insert(QStringLiteral("PostingPatient"), postingPatientCaption(c));
    c.insert(QStringLiteral("MoaCaption"), moaByClaim.value(key(c, "ID2100")));
    const QString crossover = trimmed(c, "CrossOverCarrierName");
    c.insert(QStringLiteral("ForwardingCaption"),
             crossover.isEmpty() ? QString() : QStringLiteral("Forwarded to ") + text(c, "CrossOverCarrierName"));
  }
  out.claimAdjustments = ofClaims(rowsOf(work, QStringLiteral("CAS2100"), QStringLiteral("rowid")));
  return out;
}

std::unique_ptr<Report> eobReport(const CheckRows& rows) {
  std::unique_ptr<Report> r = newReport(QLatin1String(kEobTitle));
  Report& eob = *r;
  eob.pageHeaderOnFirstPage(false);
  eob.printWhenEmpty(false);

  ReportBand& title = eob.title();
  title.label(0, 0, QLatin1String(kEobTitle)).align(Qt::AlignRight).bold().font(QFont(QStringLiteral("Arial"), 12));
  checkHeading(title, rows.header, 7, true);
  eobColumnHeads(title, 7 + 6 * kLine);
  eobColumnHeads(eob.pageHeader(), 0);
  eob.pageHeader().height(kLine + 1);
  dateTimeFooter(eob);

  ReportLevel& claims = eob.data(QStringLiteral("Claims"), rows.claims);
  ReportBand& head = claims.detail();
  head.keepWithNext();
  head.rule(0.5);
  head.field(kFromX, 1.5, QStringLiteral("EobPatient")).width(56).bold();
  head.label(57, 1.5, QStringLiteral("Policy ID"));
  head.field(70, 1.5, QStringLiteral("PatientID")).width(32);
  head.label(103, 1.5, QStringLiteral("ACCNT"));
  head.field(115, 1.5, QStringLiteral("PatientControl")).width(31);
  head.label(147, 1.5, QStringLiteral("ICN"));
  head.field(154, 1.5, QStringLiteral("PayerClaimControl")).width(kPageWidth - 154);
  head.label(kFromX, 1.5 + kLine, QStringLiteral("Provider:"));
  head.field(14, 1.5 + kLine, QStringLiteral("ProviderID")).width(24);
  head.field(39, 1.5 + kLine, QStringLiteral("ProviderLastName")).width(50);
  head.label(103, 1.5 + kLine, QStringLiteral("Statement Covers"));
  head.field(128, 1.5 + kLine, QStringLiteral("StatementPeriodStart")).mask(QStringLiteral("mm/dd/yyyy")).width(20);
  head.field(149, 1.5 + kLine, QStringLiteral("StatementPeriodEnd")).mask(QStringLiteral("mm/dd/yyyy")).width(20);

  ReportLevel& lines = claims.subDetail(QStringLiteral("Lines"), rows.lines, {QStringLiteral("ID2100")});
  lines.printWhenEmpty();
  ReportBand& line = lines.detail();
  // One row, or two when the line has remarks or a long adjustments caption.
  line.height(screenPoints(16));
  line.field(kFromX, 0, QStringLiteral("DateFrom")).mask(QStringLiteral("mm/dd")).width(11);
  line.field(kToX, 0, QStringLiteral("DateTo")).mask(QStringLiteral("mm/dd/yyyy")).width(20);
  line.field(kProcX, 0, QStringLiteral("ProcedureCaption")).width(40);
  line.field(kBilledX, 0, QStringLiteral("ChargeAmount")).mask(QStringLiteral("#.00")).width(kAmountW).align(Qt::AlignRight);
  line.field(kAllowedX, 0, QStringLiteral("AllowedAmount")).mask(QStringLiteral("#.00")).width(kAmountW).align(Qt::AlignRight);
  QFont underlined = reportFont();
  underlined.setUnderline(true);
  line.field(kAdjX, 0, QStringLiteral("AdjustmentsCaption")).width(kPaidX - kAdjX - 1).font(underlined).wrap();
  line.field(kPaidX, 0, QStringLiteral("PaymentAmount")).mask(QStringLiteral("#.00")).width(kAmountW).align(Qt::AlignRight);
  const ReportPredicate remarks = [](const ReportContext& c) { return printsRemarks(c.row(QStringLiteral("Lines"))); };
  const double second = screenPoints(16);
  line.label(kProcX, second, QStringLiteral("Remarks")).height(screenPoints(34) - second).visibleWhen(remarks);
  line.field(kProcX + 14, second, QStringLiteral("RemarksCaption")).width(kAdjX - kProcX - 15).visibleWhen(remarks);

  ReportBand& foot = lines.footer();
  foot.height(screenPoints(25));
  foot.label(kFromX, 0, QStringLiteral("Totals")).bold();
  foot.label(kProcX, 0, QStringLiteral("PT RESP")).bold();
  foot.field(kProcX + 15, 0, QStringLiteral("PatientResponsibility")).mask(QStringLiteral("#.00")).width(20).bold();
  foot.field(kBilledX, 0, QStringLiteral("TotalChargeAmount")).mask(QStringLiteral("#.00")).width(kAmountW).align(Qt::AlignRight).bold();
  foot.sum(kAllowedX, 0, QStringLiteral("Lines"), QStringLiteral("AllowedAmount"))
      .mask(QStringLiteral("#.00")).width(kAmountW).align(Qt::AlignRight).bold();
  foot.field(kPaidX, 0, QStringLiteral("TotalPaymentAmount")).mask(QStringLiteral("#.00")).width(kAmountW).align(Qt::AlignRight).bold();
  // The footer grows to 49 with an MOA caption and to 81 with a forwarding one.
  const double moaTop = screenPoints(25), forwardTop = screenPoints(49);
  foot.field(kProcX, moaTop, QStringLiteral("MoaCaption"))
      .width(kPageWidth - kProcX)
      .height(forwardTop - moaTop)
      .bold()
      .visibleWhen([](const ReportContext& c) { return !c.row(QStringLiteral("Claims")).value(QStringLiteral("MoaCaption")).toString().isEmpty(); });
  foot.field(kProcX, forwardTop, QStringLiteral("ForwardingCaption"))
      .width(kPageWidth - kProcX)
      .height(screenPoints(81) - forwardTop)
      .bold()
      .visibleWhen([](const ReportContext& c) {
        return !c.row(QStringLiteral("Claims")).value(QStringLiteral("ForwardingCaption")).toString().isEmpty();
      });

  ReportLevel& claimAdjustments =
      claims.subDetail(QStringLiteral("ClaimAdjustments"), rows.claimAdjustments, {QStringLiteral("ID2100")});
  ReportBand& adjustment = claimAdjustments.detail();
  adjustment.label(kProcX, 0, QStringLiteral("Claim Level Adjustment"));
  adjustment.field(kBilledX - 4, 0, QStringLiteral("GroupCode")).width(6);
  adjustment.field(kBilledX + 3, 0, QStringLiteral("ReasonCode")).width(15);
  adjustment.field(kAllowedX, 0, QStringLiteral("AdjustmentAmount")).mask(QStringLiteral("#.00")).width(kAmountW).align(Qt::AlignRight);
  return r;
}

std::unique_ptr<Report> providerAdjustmentsReport(const CheckRows& rows, bool alone) {
  std::unique_ptr<Report> r = newReport(QLatin1String(kEobTitle));
  r->printWhenEmpty(false);
  if (alone) {
    ReportBand& heading = r->pageHeader();
    heading.label(0, 0, QLatin1String(kEobTitle)).align(Qt::AlignRight).bold().font(QFont(QStringLiteral("Arial"), 12));
    checkHeading(heading, rows.header, 7, false);
    heading.height(7 + 5 * kLine + 2);
  }
  ReportLevel& plb = r->data(QStringLiteral("PLB"), rows.plb);
  ReportBand& head = plb.header();
  head.rule(0.5);
  head.label(0, 1.5, QStringLiteral("EOB level Payments/Adjustments")).bold();
  head.label(0, 1.5 + kLine,
             QStringLiteral("Reference ID      Fiscal Period       Reason Code      Amount                              "
                            "                Provider Adjustment ID"));
  head.height(2 + 2 * kLine + 1);
  ReportBand& row = plb.detail();
  row.field(0, 0, QStringLiteral("ReferenceID")).width(28);
  row.field(29, 0, QStringLiteral("FiscalPeriod")).mask(QStringLiteral("mm/dd/yyyy")).width(24);
  row.field(55, 0, QStringLiteral("AdjustmentReasonCode")).width(18);
  row.field(70, 0, QStringLiteral("AdjustmentAmount")).mask(QStringLiteral("#.00")).width(kAmountW).align(Qt::AlignRight);
  row.field(110, 0, QStringLiteral("ProviderAdjustmentID")).width(kPageWidth - 110).align(Qt::AlignRight);
  return r;
}

std::unique_ptr<Report> adjustmentLegend(const CheckRows& rows) {
  std::unique_ptr<Report> r = newReport(QLatin1String(kEobTitle));
  r->title().rule(0.5);
  r->title().label(0, 1.5, QStringLiteral("Adjustment Descriptions")).bold();
  r->title().height(2 + kLine + 1);
  ReportLevel& codes = r->data(QStringLiteral("AdjustmentCodes"), rows.adjustmentCodes);
  ReportBand& row = codes.detail();
  row.computed(0, 0, [](const ReportContext& c) {
       return QVariant(c.text(QStringLiteral("GroupCode")) + QLatin1Char('-') + c.text(QStringLiteral("ReasonCode")));
     }).width(20);
  row.field(22, 0, QStringLiteral("Description")).width(kPageWidth - 22).wrap();
  return r;
}

std::unique_ptr<Report> remarkLegend(const CheckRows& rows) {
  std::unique_ptr<Report> r = newReport(QLatin1String(kEobTitle));
  r->title().rule(0.5);
  r->title().label(0, 1.5, QStringLiteral("Remark Code Descriptions")).bold();
  r->title().height(2 + kLine + 1);
  ReportLevel& codes = r->data(QStringLiteral("RemarkCodes"), rows.remarkCodes);
  ReportBand& row = codes.detail();
  row.field(0, 0, QStringLiteral("RemarkCode")).width(20);
  row.field(22, 0, QStringLiteral("Description")).width(kPageWidth - 22).wrap();
  return r;
}

std::unique_ptr<Report> postingReport(const CheckRows& rows) {
  std::unique_ptr<Report> r = newReport(QLatin1String(kPostingTitle));
  Report& posting = *r;
  ReportBand& title = posting.title();
  title.label(0, 0, QLatin1String(kPostingTitle)).align(Qt::AlignHCenter).bold().font(QFont(QStringLiteral("Arial"), 12));
  checkHeading(title, rows.header, 7, false);
  title.height(7 + 5 * kLine + 2);

  ReportLevel& claims = posting.data(QStringLiteral("Claims"), rows.claims);
  ReportBand& claim = claims.detail();
  claim.keepWithNext();
  claim.rule(0.5);
  claim.field(0, 1.5, QStringLiteral("PatientControl")).width(38);
  claim.field(40, 1.5, QStringLiteral("PostingPatient")).width(70);
  claim.field(112, 1.5, QStringLiteral("PostingReason")).width(kPageWidth - 112).align(Qt::AlignRight).bold();
  claim.label(0, 1.5 + kLine, QStringLiteral("Pay Seq"));
  claim.field(14, 1.5 + kLine, QStringLiteral("ClmSeq")).width(10);

  const ReportStyle posted{false, postedColour(), QColor()};
  const ReportStyle notApplied{false, notAppliedColour(), QColor()};
  ReportLevel& lines = claims.subDetail(QStringLiteral("Lines"), rows.lines, {QStringLiteral("ID2100")});
  ReportBand& line = lines.detail();
  line.font([] {
    QFont f = reportFont();
    f.setBold(true);
    return f;
  }());
  line.field(4, 0, QStringLiteral("DateFrom")).mask(QStringLiteral("mm/dd/yyyy")).width(20);
  line.field(25, 0, QStringLiteral("ProcedureCode")).width(19);
  const char* const mods[] = {"Mod1", "Mod2", "Mod3", "Mod4"};
  for (int i = 0; i < 4; ++i) line.field(45 + 5 * i, 0, QLatin1String(mods[i])).width(5);
  line.field(66, 0, QStringLiteral("PostingReason")).width(50);
  line.field(118, 0, QStringLiteral("ChargeAmount")).mask(QStringLiteral("#.00")).width(kAmountW).align(Qt::AlignRight);
  line.field(142, 0, QStringLiteral("PaymentAmount")).mask(QStringLiteral("#.00")).width(kAmountW).align(Qt::AlignRight);
  line.field(168, 0, QStringLiteral("ApplyText")).width(kPageWidth - 168);
  // Red wins over green: a posted line that no longer applies needs a look.
  line.highlight([](const ReportContext& c) {
    return c.row(QStringLiteral("Lines")).value(QStringLiteral("Payment_EntryNumber")).toLongLong() != 0;
  }, posted);
  line.highlight([](const ReportContext& c) { return !isOn(c.row(QStringLiteral("Lines")).value(QStringLiteral("Apply"))); },
                 notApplied);

  ReportLevel& adjustments = lines.subDetail(QStringLiteral("Adjustments"), rows.lineAdjustments,
                                             {QStringLiteral("ID2100"), QStringLiteral("ID2110")});
  ReportBand& adjustment = adjustments.detail();
  adjustment.field(25, 0, QStringLiteral("PostingCaption")).width(40);
  adjustment.field(66, 0, QStringLiteral("PostingReason")).width(50);
  adjustment.field(142, 0, QStringLiteral("AdjustmentAmount")).mask(QStringLiteral("#.00")).width(kAmountW).align(Qt::AlignRight);
  adjustment.field(168, 0, QStringLiteral("ApplyText")).width(kPageWidth - 168);
  // Reasons 2 and 3 (coinsurance, copayment) are the patient's to pay: not
  // applying them is no fault.
  adjustment.highlight([](const ReportContext& c) {
    const QVariantMap& a = c.row(QStringLiteral("Adjustments"));
    const QString reason = a.value(QStringLiteral("ReasonCode")).toString();
    return !isOn(a.value(QStringLiteral("Apply"))) && reason != QLatin1String("2") && reason != QLatin1String("3");
  }, notApplied);

  ReportBand& summary = posting.summary();
  summary.rule(0.5);
  summary.label(0, 1.5, QStringLiteral("Total Payments Applied: "));
  summary.sum(45, 1.5, QStringLiteral("Lines"), QStringLiteral("PaymentAmount"))
      .where([](const ReportContext& c) { return isOn(c.row(QStringLiteral("Lines")).value(QStringLiteral("Apply"))); })
      .mask(QStringLiteral("0.00"))
      .width(25)
      .align(Qt::AlignRight);
  summary.label(0, 1.5 + kLine, QStringLiteral("Total Adjustments Applied: "));
  summary.sum(45, 1.5 + kLine, QStringLiteral("Adjustments"), QStringLiteral("AdjustmentAmount"))
      .where([](const ReportContext& c) {
        return isOn(c.row(QStringLiteral("Adjustments")).value(QStringLiteral("Apply")));
      })
      .mask(QStringLiteral("0.00"))
      .width(25)
      .align(Qt::AlignRight);
  return r;
}

ReportDocument eobDocument(const CheckRows& rows) {
  if (rows.claims.isEmpty()) {
    std::unique_ptr<Report> alone = providerAdjustmentsReport(rows, true);
    return alone->render();
  }
  std::unique_ptr<Report> eob = eobReport(rows);
  std::unique_ptr<Report> plb = providerAdjustmentsReport(rows, false);
  std::unique_ptr<Report> adjustments = adjustmentLegend(rows);
  std::unique_ptr<Report> remarks = remarkLegend(rows);
  return Report::render({eob.get(), plb.get(), adjustments.get(), remarks.get()}, QLatin1String(kEobTitle));
}

ReportDocument legendDocument(const CheckRows& rows) {
  std::unique_ptr<Report> adjustments = adjustmentLegend(rows);
  std::unique_ptr<Report> remarks = remarkLegend(rows);
  return Report::render({adjustments.get(), remarks.get()}, QLatin1String(kLegendTitle));
}

ReportDocument postingDocument(const CheckRows& rows) { return postingReport(rows)->render(); }

}  // namespace EobReports
