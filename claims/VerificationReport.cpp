#include "claims/VerificationReport.h"

#include <QColor>
#include <QDate>

#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/Money.h"

namespace {

// Column positions in millimetres across the 190.5 mm of a letter page
// between its margins.
constexpr double kValueX = 18;
constexpr double kLine = 4.2;
constexpr double kAmountX = 150;
constexpr double kAmountWidth = 35;

QString text(const ReportContext& c, const char* field) { return c.text(QString::fromLatin1(field)); }

QString provider(const ReportContext& c) {
  const QString head = text(c, "ProviderName") + "(" + text(c, "Provider") + ")";
  if (!text(c, "GroupNPI").isEmpty())
    return head + " Group NPI: " + text(c, "GroupNPI") + " NPI: " + text(c, "NPI");
  return head + " NPI: " + text(c, "NPI");
}

QString payer(const ReportContext& c) {
  return text(c, "InsuranceName") + " (" + text(c, "Insurance") + ")   Payer ID: " + text(c, "PayerID");
}

QString facility(const ReportContext& c) {
  return text(c, "FacilityName") + " (" + text(c, "Facility") + ")   NPI: " + text(c, "FacilityNPI");
}

QString date(const QVariant& value) {
  if (value.isNull()) return QString();
  const QDate d = value.typeId() == QMetaType::QDate ? value.toDate()
                                                     : QDate::fromString(value.toString().left(10), Qt::ISODate);
  return d.isValid() ? d.toString(QStringLiteral("MM/dd/yyyy")) : value.toString();
}

QString claimHeading(const ReportContext& c) {
  return text(c, "ChartNumber") + "-" + text(c, "ClaimNumber") + " " + text(c, "PatientsName") +
         " DOB: " + date(c.row("Claims").value("PatientsDOB"));
}

QString referringProvider(const ReportContext& c) {
  const ReportRow& claim = c.row("Claims");
  const QString code = claim.value("ReferringProvider").toString();
  if (code.isEmpty()) return QString();
  return claim.value("ReferringProviderName").toString() + "(" + code +
         ") NPI: " + claim.value("ReferringProviderNPI").toString();
}

// Units are a quantity kept, like amounts, as a count of ten-thousandths.
QString units(const QVariant& value) {
  if (value.isNull()) return QString();
  switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
      return Money::fromRaw(value.toLongLong()).toString();
    default:
      return value.toString();
  }
}

bool saysNo(const ReportContext& c, const char* field) { return text(c, field) == QLatin1String("No"); }

const ReportStyle kNoStyle{false, QColor(), QColor(Qt::yellow)};
const ReportStyle kYesStyle{false, QColor(), QColor(Qt::white)};

ReportRows tableRows(Database& db, const QString& table, const QString& sql) {
  if (!db.tableExists(table)) return {};
  return db.rows(sql);
}

}  // namespace

VerificationData VerificationData::read(Database& workTables) {
  VerificationData d;
  d.receivers = tableRows(workTables, "Providers",
                          R"(SELECT DISTINCT "EDIReceiver", "EDIReceiverName" FROM "Providers"
                             ORDER BY "EDIReceiver", "EDIReceiverName")");
  d.providers = tableRows(workTables, "Providers",
                          R"(SELECT * FROM "Providers" ORDER BY "EDIReceiver", "Provider", "Insurance", "Facility", "ID")");
  d.claims = tableRows(workTables, "Claims", R"(SELECT * FROM "Claims" ORDER BY "ID", "ClaimNumber")");
  d.transactions = tableRows(workTables, "Transactions",
                             R"(SELECT * FROM "Transactions" ORDER BY "ClaimNumber", "EntryNumber")");
  return d;
}

std::unique_ptr<Report> makeVerificationReport(const VerificationData& data, const VerificationLabels& labels) {
  auto report = std::make_unique<Report>(QStringLiteral("EMC Verification"));
  report->page(QPageSize::Letter, QPageLayout::Portrait, QMarginsF(12.7, 12.7, 12.7, 12.7));
  QFont font(QStringLiteral("Sans Serif"), 8);
  font.setStyleHint(QFont::SansSerif);
  report->font(font);
  report->pageHeaderOnFirstPage(true).pageFooterOnLastPage(true).printWhenEmpty(true);

  QFont titleFont(font);
  titleFont.setPointSize(14);
  titleFont.setBold(true);
  report->title().height(10);
  report->title().label(0, 0, QStringLiteral("EMC Verification")).align(Qt::AlignHCenter).font(titleFont);

  // The receivers.
  ReportLevel& receivers = report->data(QStringLiteral("Receivers"), data.receivers);
  ReportBand& receiver = receivers.detail();
  receiver.keepWithNext().height(6);
  receiver.rule(0.5);
  receiver.field(0, 1.5, QStringLiteral("EDIReceiver")).bold();
  receiver.field(25, 1.5, QStringLiteral("EDIReceiverName")).bold();

  // The billing groups of a receiver.
  ReportLevel& groups = receivers.subDetail(QStringLiteral("Providers"), data.providers, {QStringLiteral("EDIReceiver")});
  ReportBand& group = groups.detail();
  group.rule(0.5);
  group.label(0, 1.5, QStringLiteral("Provider:"));
  group.computed(kValueX, 1.5, provider);
  group.label(0, 1.5 + kLine, QStringLiteral("Payer:"));
  group.computed(kValueX, 1.5 + kLine, payer);
  group.label(0, 1.5 + 2 * kLine, QStringLiteral("Facility:"));
  group.computed(kValueX, 1.5 + 2 * kLine, facility);

  // Receiver totals, after the receiver's last billing group.
  ReportBand& receiverTotals = groups.footer();
  receiverTotals.rule(0.5);
  receiverTotals.label(0, 1.5, QStringLiteral("Receiver Totals for: "));
  receiverTotals.field(32, 1.5, QStringLiteral("EDIReceiverName"));
  receiverTotals.sum(100, 1.5, QStringLiteral("Transactions"), QStringLiteral("Amount"))
      .width(kAmountX + kAmountWidth - 100)
      .align(Qt::AlignRight)
      .mask(QStringLiteral("Total:  $#,###,###.00"));
  receiverTotals.count(0, 1.5 + kLine, QStringLiteral("Claims")).prefix(QStringLiteral("Claim Count: "));
  receiverTotals.height(1.5 + 2 * kLine);

  // The claims of a billing group.
  ReportLevel& claims = groups.subDetail(QStringLiteral("Claims"), data.claims, {QStringLiteral("ID")});
  ReportBand& claim = claims.detail();
  claim.rule(0.5);
  claim.computed(0, 1.5, claimHeading).bold();
  const double second = 1.5 + kLine;
  claim.label(0, second, QStringLiteral("Policy #"));
  claim.field(13, second, QStringLiteral("PolicyNumber"));
  claim.label(52, second, QStringLiteral("Group #"));
  claim.field(66, second, QStringLiteral("GroupNumber"));
  claim.label(104, second, QStringLiteral("Signature:"));
  claim.field(120, second, QStringLiteral("SignatureOnFile"))  // QRDBSOF
      .width(8)
      .highlight([](const ReportContext& c) { return saysNo(c, "SignatureOnFile"); }, kNoStyle)
      .highlight([](const ReportContext& c) { return !saysNo(c, "SignatureOnFile"); }, kYesStyle);
  claim.label(134, second, QStringLiteral("Assignment:"));
  claim.field(152, second, QStringLiteral("AcceptAssignment"))  // QRDBAA
      .width(8)
      .highlight([](const ReportContext& c) { return saysNo(c, "AcceptAssignment"); }, kNoStyle)
      .highlight([](const ReportContext& c) { return !saysNo(c, "AcceptAssignment"); }, kYesStyle);
  const double third = second + kLine;
  claim.label(0, third, QStringLiteral("Referring Provider:"));
  claim.computed(30, third, referringProvider);
  claim.field(0, third + kLine, QStringLiteral("DiagnosisCodes")).width(190).wrap();

  // The charge lines of a claim and its total.
  ReportLevel& lines =
      claims.subDetail(QStringLiteral("Transactions"), data.transactions, {QStringLiteral("ClaimNumber")});
  lines.printWhenEmpty();
  lines.header().height(1);
  lines.header().rule(0.5);
  ReportBand& line = lines.detail();
  line.computed(5, 0.5, [](const ReportContext& c) { return QVariant(date(c.row("Transactions").value("Date"))); });
  line.computed(25, 0.5, [](const ReportContext& c) { return QVariant(date(c.row("Transactions").value("DateTo"))); });
  line.field(45, 0.5, QStringLiteral("ProcedureCode"));
  line.field(65, 0.5, QStringLiteral("Modifiers"));
  line.field(88, 0.5, QStringLiteral("DPointers"));
  line.computed(112, 0.5, [](const ReportContext& c) { return QVariant(units(c.row("Transactions").value("Units"))); });
  line.field(130, 0.5, QStringLiteral("POS"));
  line.field(kAmountX, 0.5, QStringLiteral("Amount")).width(kAmountWidth).align(Qt::AlignRight).mask("#.00");
  ReportBand& claimTotal = lines.footer();
  claimTotal.line(kAmountX + 10, 0.5, kAmountX + kAmountWidth, 0.5);
  claimTotal.sum(kAmountX, 1.2, QStringLiteral("Transactions"), QStringLiteral("Amount"))
      .width(kAmountWidth)
      .align(Qt::AlignRight)
      .mask(QStringLiteral("$#.00"));
  claimTotal.height(1.2 + kLine);

  // The whole report.
  ReportBand& summary = report->summary();
  summary.rule(0.5);
  summary.sum(100, 1.5, QStringLiteral("Transactions"), QStringLiteral("Amount"))
      .width(kAmountX + kAmountWidth - 100)
      .align(Qt::AlignRight)
      .mask(QStringLiteral("Report Total:  $#,###,###.00"));
  summary.count(0, 1.5, QStringLiteral("Claims")).prefix(QStringLiteral("Total Claim Count: "));

  ReportBand& footer = report->pageFooter();
  footer.rule(0.5);
  const QString printedOn = Clock::now().toString(QStringLiteral("M/d/yyyy h:mm:ss AP"));
  footer.label(0, 1.5, QStringLiteral("Printed On: ") + printedOn);
  footer.pageNumber(0, 1.5, QStringLiteral("Page: %1")).align(Qt::AlignRight);
  footer.label(0, 1.5 + kLine, labels.version);                       // QRLabel11
  footer.label(60, 1.5 + kLine, labels.fileName).width(130).align(Qt::AlignRight);  // QRLabel1
  return report;
}
