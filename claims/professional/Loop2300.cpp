// The claim information loop 2300 of the 837 professional file: CLM, the
// claim dates, the attachment, the references and the note, then the
// conditions and diagnoses (CR1, CR2, CRC, HI).
#include <QCheckBox>
#include <QtNumeric>
#include <algorithm>
#include <array>
#include <cstring>
#include <functional>

#include "claims/x12/ANSI5010Segments.h"
#include "claims/ClaimDiagnoses.h"
#include "claims/ClaimLoopRules.h"
#include "claims/Tfrm837.h"
#include "claims/professional/Tfrm837p.h"
#include "claims/x12/X12Text.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "shell/EdiIdLookups.h"
#include "shell/ReceiverSettings.h"
#include "shell/Vorland.h"

using namespace ANSI5010Segments;
using namespace ClaimLoopRules;

namespace {

const QString kWorkersComp = QStringLiteral("Worker's Comp");
const QString kMedicare = QStringLiteral("Medicare");

// A date the case holds as text: the practice program shows and stores it as
// an ISO date or as mm/dd/yyyy. Empty: the row is not due; not a date: the
// row writes nothing.
struct TextDate {
  bool given = false;
  QDate date;  // invalid when the text is not a date
};

TextDate textDate(const QueryRow& row, const QString& column) {
  const QString text = row.text(column).trimmed();
  if (text.isEmpty()) return {};
  QDate d = QDate::fromString(text.left(10), Qt::ISODate);
  if (!d.isValid()) d = QDate::fromString(text, QStringLiteral("MM/dd/yyyy"));
  if (!d.isValid()) d = QDate::fromString(text, QStringLiteral("M/d/yyyy"));
  return {true, d};
}

// A date field tested for null and read as a date.
QDate nonNullDate(const QueryRow& row, const QString& column) {
  return row.isNull(column) ? QDate() : row.date(column);
}

// A logical the practice keeps in a text field.
bool textFlag(const QueryRow& row, const QString& column) {
  const QString t = row.text(column).trimmed().toUpper();
  return t == QLatin1String("1") || t == QLatin1String("T") || t == QLatin1String("TRUE") ||
         t == QLatin1String("Y") || t == QLatin1String("YES");
}

// The charge queries of one claim go through the build's charge index.
QString claimCharges() { return QStringLiteral(" FROM ") + ClaimSelection::ClaimChargesFrom(QStringLiteral("t")); }

// What the claim loop reads of a claim's charges, in one pass over them:
//   "totalamt", "totalAllowed", "FDOS": the charges (types up to H) the
//     billed policy is responsible for: the claim total and its first date;
//   "Place Of Service": the lowest place of service of the charges the first
//     policy is responsible for (for either claim sequence);
//   "FirstDOS", "LastDOS": the first and last dates of service of all
//     charges, for the ICD version; a charge without "Date To" ends on its
//     "Date From".
// Each policy has its own statements: one claim's (parameter :claim), and
// every claim's, grouped by claim, that the build reads in the claims' order.
// Every column reads charges only (types before I), so the statements leave
// payments and adjustments out before any column is computed (chargesOnly).
// A claim with no charge then has no row in the grouped statement: the walk
// reads it as a row of nulls, as its columns were before.
QString claimChargesColumns(const char* policy) {
  const QString billed =
      QStringLiteral("t.\"Transaction Type\" <= 'H' AND t.\"Insurance %1 Responsible\" = 1").arg(QLatin1String(policy));
  return QStringLiteral("SUM(CASE WHEN %1 THEN t.\"Amount\" END) AS \"totalamt\", "
                        "SUM(CASE WHEN %1 THEN t.\"Allowed Amount\" END) AS \"totalAllowed\", "
                        "MIN(CASE WHEN %1 THEN t.\"Date From\" END) AS \"FDOS\", "
                        "MIN(CASE WHEN t.\"Insurance 1 Responsible\" = 1 "
                        "THEN t.\"Place of Service\" END) AS \"Place Of Service\", "
                        "MIN(t.\"Date From\") AS \"FirstDOS\", "
                        "MAX(COALESCE(t.\"Date To\", t.\"Date From\")) AS \"LastDOS\"")
      .arg(billed);
}

const char* const chargesOnly = "t.\"Transaction Type\" < 'I'";

const char* policyOf(const QString& claimType) { return claimType == QLatin1String("S") ? "2" : "1"; }

const QString& claimChargesSql(const QString& claimType) {
  auto make = [](const char* policy) -> QString {
    return QStringLiteral("SELECT MIN(k.\"Claim Number\") AS \"Claim Number\", ") + claimChargesColumns(policy) +
           claimCharges() + QStringLiteral(" WHERE k.\"Claim Number\" = :claim AND ") +
           QLatin1String(chargesOnly);
  };
  static const QString primary = make("1"), secondary = make("2");
  return claimType == QLatin1String("S") ? secondary : primary;
}

void writeConditionsAndDiagnoses(Tfrm837p& b, bool diagnostic, const QString& payerId, const QueryRow& charges);

}  // namespace

QString Tfrm837p::ClaimTotalsByClaimSql(const QString& claimType) {
  return QStringLiteral("SELECT k.\"Claim Number\" AS \"Claim Number\", ") + claimChargesColumns(policyOf(claimType)) +
         claimCharges() + QStringLiteral(" WHERE ") + QLatin1String(chargesOnly) +
         QStringLiteral(" GROUP BY k.\"Claim Number\"");
}

namespace {

// The totals' columns as their statement's walk names them.
const std::shared_ptr<const QueryColumns>& totalsColumns() {
  static const std::shared_ptr<const QueryColumns> columns = std::make_shared<QueryColumns>(
      QStringList{QStringLiteral("Claim Number"), QStringLiteral("totalamt"), QStringLiteral("totalAllowed"),
                  QStringLiteral("FDOS"), QStringLiteral("Place Of Service"), QStringLiteral("FirstDOS"),
                  QStringLiteral("LastDOS"), QStringLiteral("WalkClaim")});
  return columns;
}

// One claim's sums, as the engine's SUM, MIN and MAX keep them: a NULL adds
// nothing, a column with nothing but NULLs is NULL, texts compare byte by
// byte and then by length.
// A build keeps one for every claim with charges, so the texts are held
// within: a longer one leaves the sums to the statement.
struct KeptText {
  bool set = false;
  quint8 size = 0;
  char bytes[22] = {};
  QByteArrayView view() const { return QByteArrayView(bytes, size); }
};
struct ClaimSums {
  qint64 claim = 0;
  qint64 amount = 0, allowed = 0;
  bool hasAmount = false, hasAllowed = false;
  KeptText firstBilledDay, placeOfService, firstDay, lastDay;
};
struct Totals {
  std::vector<ClaimSums> sums;  // by claim number
  std::vector<qint64> walked;   // sorted
};

bool textBefore(QByteArrayView a, QByteArrayView b) {
  const qsizetype common = std::min(a.size(), b.size());
  const int c = common == 0 ? 0 : std::memcmp(a.data(), b.data(), size_t(common));
  return c < 0 || (c == 0 && a.size() < b.size());
}

bool keepLeast(KeptText& kept, QByteArrayView text, bool least) {
  if (text.size() > qsizetype(sizeof kept.bytes)) return false;
  if (!kept.set || (least ? textBefore(text, kept.view()) : textBefore(kept.view(), text))) {
    kept.set = true;
    kept.size = quint8(text.size());
    if (!text.isEmpty()) std::memcpy(kept.bytes, text.data(), size_t(text.size()));
  }
  return true;
}

QVariant totalValue(bool set, qint64 v) {
  return set ? QVariant(qlonglong(v)) : QVariant(QMetaType::fromType<QString>());
}

QVariant totalValue(const KeptText& v) {
  if (!v.set) return QVariant(QMetaType::fromType<QString>());
  return QVariant(v.size == 0 ? QString(QLatin1String("")) : QString::fromUtf8(v.view()));
}

}  // namespace

std::optional<Claim837Builder::ClaimRowsOf> Tfrm837p::ClaimTotalsByClaim(Database& db, const QString& claimType) {
  // The sums compare texts as the engine's default order does: only where
  // the charges table declares no order of its own and texts are UTF-8.
  if (!db.ordersTextsByBytes(QStringLiteral("MWTRN"))) return std::nullopt;

  // The conditions stay the engine's; the sums are made here.
  const QString policy = QLatin1String(policyOf(claimType));
  NativeQuery read(db, QStringLiteral("SELECT k.\"Claim Number\", "
                                      "(t.\"Transaction Type\" <= 'H' AND t.\"Insurance %1 Responsible\" = 1), "
                                      "(t.\"Insurance 1 Responsible\" = 1), t.\"Amount\", t.\"Allowed Amount\", "
                                      "t.\"Date From\", t.\"Place of Service\", COALESCE(t.\"Date To\", t.\"Date From\")")
                                  .arg(policy) +
                           claimCharges() + QStringLiteral(" WHERE ") + QLatin1String(chargesOnly) +
                           QStringLiteral(" ORDER BY k.\"Claim Number\""));
  using Kind = NativeQuery::Kind;
  // The current row's columns, each looked at once.
  struct Cell {
    Kind kind = Kind::Null;
    qint64 integer = 0;
    double real = 0;
    QByteArrayView bytes;
  };
  std::array<Cell, 8> row;
  const auto isTrue = [&row](int column, bool& ok) {
    const Kind k = row[size_t(column)].kind;
    if (k != Kind::Integer && k != Kind::Null) ok = false;
    return k == Kind::Integer && row[size_t(column)].integer != 0;
  };
  const auto add = [&row](qint64& sum, bool& has, int column, bool& ok) {
    const Kind k = row[size_t(column)].kind;
    if (k == Kind::Null) return;
    if (k != Kind::Integer) {
      ok = false;
      return;
    }
    qint64 total = 0;
    // An overflow is the engine's error: the statement gives it.
    if (qAddOverflow(sum, row[size_t(column)].integer, &total)) ok = false;
    sum = total;
    has = true;
  };
  const auto least = [&row](KeptText& kept, int column, bool lowest, bool& ok) {
    const Kind k = row[size_t(column)].kind;
    if (k == Kind::Null) return;
    if (k != Kind::Text) {
      ok = false;
      return;
    }
    if (!keepLeast(kept, row[size_t(column)].bytes, lowest)) ok = false;
  };
  auto totals = std::make_shared<Totals>();
  std::vector<ClaimSums>& sums = totals->sums;
  // The walked claims first: nearly all have charges, so the list of sums
  // is made as large as they are at once.
  NativeQuery walked(db, QStringLiteral("SELECT o.\"Claim Number\" FROM %1 o")
                             .arg(Database::quoted(QString::fromLatin1(ClaimSelection::ClaimOrderTable))));
  walked.exec();
  while (walked.next()) {
    if (walked.kind(0) != Kind::Integer) return std::nullopt;
    totals->walked.push_back(walked.integer(0));
  }
  walked.finish();
  std::sort(totals->walked.begin(), totals->walked.end());
  sums.reserve(totals->walked.size());
  bool ok = true;
  read.exec();
  while (ok && read.next()) {
    for (size_t c = 0; c < row.size(); ++c)
      row[c].kind = read.read(int(c), row[c].integer, row[c].real, row[c].bytes);
    if (row[0].kind != Kind::Integer) return std::nullopt;
    const qint64 claim = row[0].integer;
    if (sums.empty() || sums.back().claim != claim) {
      if (!sums.empty() && sums.back().claim > claim) return std::nullopt;
      sums.emplace_back().claim = claim;
    }
    ClaimSums& s = sums.back();
    const bool billed = isTrue(1, ok);
    const bool firstPolicy = isTrue(2, ok);
    if (billed) {
      add(s.amount, s.hasAmount, 3, ok);
      add(s.allowed, s.hasAllowed, 4, ok);
      least(s.firstBilledDay, 5, true, ok);
    }
    if (firstPolicy) least(s.placeOfService, 6, true, ok);
    least(s.firstDay, 5, true, ok);
    least(s.lastDay, 7, false, ok);
  }
  read.finish();
  if (!ok) return std::nullopt;


  // A walked claim without charges reads as the walk's row of NULLs.
  return ClaimRowsOf([totals](qint64 claim) -> std::optional<QueryRow> {
    if (!std::binary_search(totals->walked.begin(), totals->walked.end(), claim)) return std::nullopt;
    const auto it = std::lower_bound(totals->sums.begin(), totals->sums.end(), claim,
                                     [](const ClaimSums& s, qint64 c) { return s.claim < c; });
    const QVariant null(QMetaType::fromType<QString>());
    std::vector<QVariant> values;
    if (it == totals->sums.end() || it->claim != claim) {
      values.assign(7, null);
    } else {
      const ClaimSums& s = *it;
      values = {QVariant(qlonglong(claim)),        totalValue(s.hasAmount, s.amount),
                totalValue(s.hasAllowed, s.allowed), totalValue(s.firstBilledDay),
                totalValue(s.placeOfService),      totalValue(s.firstDay),
                totalValue(s.lastDay)};
    }
    values.push_back(QVariant(qlonglong(claim)));
    return QueryRow(totalsColumns(), std::move(values));
  });
}

QHash<qint64, QueryRow> Tfrm837p::ClaimTotalsByClaimFromStatement(Database& db, const QString& claimType) {
  const QString table = QStringLiteral("BuildWalkTotalsCheck");
  ClaimSelection::CreateClaimWalkTable(db, table, ClaimTotalsByClaimSql(claimType), true);
  RowQuery walk(db, QStringLiteral("SELECT x.*, o.\"Claim Number\" AS \"WalkClaim\" FROM %1 o\n"
                                   "LEFT JOIN %2 x ON x.\"Claim Number\" = o.\"Claim Number\"")
                        .arg(Database::quoted(QString::fromLatin1(ClaimSelection::ClaimOrderTable)),
                             Database::quoted(table)));
  QHash<qint64, QueryRow> rows;
  for (const QueryRow& r : walk.all()) rows.insert(r.integer("WalkClaim"), r);
  return rows;
}

void Tfrm837p::Build2300(bool diagnostic, const QString& claimType, const QString& payerId) {
  X12.CurrentLoopLabel = QStringLiteral("  LOOP 2300 ");
  const QueryRow& claim = Ctx.Claim;
  const QueryRow& group = Ctx.BillingGroup;
  const ReceiverSettings& rs = receiverSettings();
  const qint64 claimNo = claim.integer(QStringLiteral("Claim Number"));
  const QString chart = claim.text(QStringLiteral("Chart Number"));
  const qint64 caseNo = claim.integer(QStringLiteral("Case Number"));
  const QString claimId = ClaimIdentifier(chart, claimNo);
  const QString groupType = group.text(QStringLiteral("Type"));
  const QString carrierType = Ctx.Payer.text(QStringLiteral("Type"));
  auto annotate = [&](const QString& text) {
    if (diagnostic) WriteDiagnosticLine(text);
  };

  // Step 1: the claim's totals, its place of service and its dates of
  // service. The place of service row is there only when a charge has one.
  // The build reads every claim's row at once, in the claims' order; a claim
  // the read does not hold next (a loop built on its own) is read by itself.
  QueryRow totals;
  if (!TakeClaimWalkRow(QStringLiteral("qryClaimTotal"), claimNo, totals)) {
    totals = Query(QStringLiteral("qryClaimTotal") + claimType, claimChargesSql(claimType))
                 .first({{QStringLiteral("claim"), claimNo}});
  }
  Ctx.PlaceOfService = totals.isNull(QStringLiteral("Place Of Service")) ? QueryRow() : totals;
  const QString placeOfService = Ctx.PlaceOfService.text(QStringLiteral("Place Of Service"));

  // Step 2. CLM05-1 is required: a claim none of whose charges has a place
  // of service would go out without one and be rejected.
  if (!Ctx.PlaceOfService.exists())
    AddError(QStringLiteral("Claim %1 has no place of service on any charge.").arg(claimId));
  else if (placeOfService.size() != 2)
    AddError(QStringLiteral("Chart: %1 Claim: %2 does not have a valid place of service.").arg(chart).arg(claimNo));

  // Step 3: CLM.
  CLMFields clm;
  clm.submitterId = claimId;
  clm.totalCharge = FormatAmount(totals.money(QStringLiteral("totalamt")), true);
  clm.placeOfService = placeOfService;
  clm.frequency = claim.text(QStringLiteral("Frequency_Type"));
  clm.providerSignature = GetCLM06();
  clm.assignment = GetCLM07();
  clm.benefitsAssignment = GetCLM08();
  clm.releaseOfInformation = GetCLM09();
  clm.patientSignatureSource = claim.text(QStringLiteral("Assignment_Indicator"));
  clm.relatedCause1 = GetCLM11();
  clm.accidentState = claim.text(QStringLiteral("Accident State")).toUpper();
  clm.specialProgram = GetCLM12();
  clm.delayReason = claim.text(QStringLiteral("Timely_Filing_Indicator"));
  X12.write(WriteCLMProfessional(X12, clm));

  // Step 4: claim dates, in this order.
  const QString illness = claim.text(QStringLiteral("Illness Indicator"));
  const QString accident = claim.text(QStringLiteral("Related To Accident"));
  const bool employment = claim.flag(QStringLiteral("Related To Employment"));
  const TextDate injury = textDate(claim, QStringLiteral("Date of Injury/Illness"));
  auto dtp = [&](const QString& qualifier, const QDate& date, const QString& annotation) {
    const QString text = FormatDateValue(date);
    if (text.isEmpty()) return;
    annotate(annotation);
    X12.write(WriteDTPRange(X12, qualifier, text, QString()));
  };
  auto nonNullRow = [&](const QString& qualifier, const QString& column, const QString& annotation) {
    const QDate d = nonNullDate(claim, column);
    if (d.isValid()) dtp(qualifier, d, annotation);
  };
  auto textRow = [&](const QString& qualifier, const QString& column, const QString& annotation) {
    const TextDate d = textDate(claim, column);
    if (d.given && d.date.isValid()) dtp(qualifier, d.date, annotation);
  };

  // 1: onset. A charge later than the onset, or an emergency seen the same day.
  if (injury.given && injury.date.isValid() && illness != QLatin1String("LMP")) {
    const QDate firstService = totals.date(QStringLiteral("FDOS"));
    if ((firstService.isValid() && firstService > injury.date) || claim.flag(QStringLiteral("Emergency")))
      dtp(QStringLiteral("431"), injury.date,
          QStringLiteral("    Onset of Current Illness or Symptom - Medisoft Date of Injury/Illness"));
  }
  nonNullRow(QStringLiteral("454"), QStringLiteral("Date First Consulted"),
             QStringLiteral("    Initial Treatment Date - Medisoft Initial Treatment Date"));
  {
    const QDate lastSeen = nonNullDate(claim, QStringLiteral("Date Last Seen PCP"));
    if (lastSeen.isValid()) {
      annotate(QStringLiteral("    Last Seen Date - Medisoft Miscellaneous tab PCP Date Last Seen"));
      if (lastSeen.startOfDay() > Clock::now())
        AddError(QStringLiteral("Chart: %1 Case: %2 has a PCP Date Last Seen that occurs in the future.")
                     .arg(chart)
                     .arg(caseNo));
      else if (const QString text = FormatDateValue(lastSeen); !text.isEmpty())
        X12.write(WriteDTPRange(X12, QStringLiteral("304"), text, QString()));
    }
  }
  if (groupType == kMedicare)
    nonNullRow(QStringLiteral("453"), QStringLiteral("Date of Manifestation"),
               QStringLiteral("    Acute Manifestation Date - Medisoft Case Miscellaneous tab, Date of Manifestation"));
  if (illness == QLatin1String("Injury") &&
      (accident == QLatin1String("Yes") || accident == QLatin1String("Auto") || employment) && injury.given &&
      injury.date.isValid())
    dtp(QStringLiteral("439"), injury.date, QStringLiteral("    Accident Date - Medisoft Injury/Illness/LMP Date"));
  if (illness == QLatin1String("LMP") && injury.given && injury.date.isValid())
    dtp(QStringLiteral("484"), injury.date, QStringLiteral("    LMP Date - Medisoft Injury/Illness/LMP Date"));
  nonNullRow(QStringLiteral("455"), QStringLiteral("Last Xray Date"),
             QStringLiteral("    Last X-Ray Date - Medisoft Last X-Ray Date"));
  // 471: the guide's qualifier of the hearing and vision prescription date.
  nonNullRow(QStringLiteral("471"), QStringLiteral("Prescription Date"),
             QStringLiteral("    Hearing and Vision Prescription Date - Medisoft Hearing and Vision Prescription Date"));
  {
    const TextDate from = textDate(claim, QStringLiteral("Date Tot Disability From"));
    const TextDate to = textDate(claim, QStringLiteral("Date Tot Disability To"));
    if (from.given && to.given) {
      const QString f = FormatDateValue(from.date), t = FormatDateValue(to.date);
      if (!f.isEmpty() && !t.isEmpty()) {
        annotate(QStringLiteral("    Disability Dates - Medisoft Total Disability From and To"));
        X12.write(WriteDTPRange(X12, QStringLiteral("314"), f, t));
      }
    } else {
      textRow(QStringLiteral("360"), QStringLiteral("Date Tot Disability From"),
              QStringLiteral("    Disability Date From - Medisoft Total Disability From "));
      textRow(QStringLiteral("361"), QStringLiteral("Date Tot Disability To"),
              QStringLiteral("    Disability Date To - Medisoft Total Disability To "));
    }
  }
  nonNullRow(QStringLiteral("297"), QStringLiteral("Last worked Date"),
             QStringLiteral("    Last Worked Date - Medisoft Last Worked Date"));
  textRow(QStringLiteral("296"), QStringLiteral("Date Unable to Work To"),
          QStringLiteral("    Date Authorized Return to work - Medisoft Date Unable to Work To"));
  if (textDate(claim, QStringLiteral("Hospital Date From")).given)
    textRow(QStringLiteral("435"), QStringLiteral("Hospital Date From"),
            QStringLiteral("    Admission Date - Medisoft Hospitalization Date From "));
  else if (placeOfService == QLatin1String("21"))
    AddError(QStringLiteral("Chart: %1 Case: %2, place of service 21 requires Date of Admission. Use "
                            "Case/Condition/Hospitilazation Date From.")
                 .arg(chart)
                 .arg(caseNo));
  textRow(QStringLiteral("096"), QStringLiteral("Hospital Date To"),
          QStringLiteral("    Discharge Date - Medisoft Hospitalization Date To "));
  nonNullRow(QStringLiteral("090"), QStringLiteral("Date assumed care"),
             QStringLiteral("    Assumed Care Date - Medisoft Date Assumed Care "));
  nonNullRow(QStringLiteral("091"), QStringLiteral("Date relinquished care"),
             QStringLiteral("    Reliquished Care Date - Medisoft Date Relinquished Care "));

  // Step 5: attachment.
  {
    const QString reportType = claim.text(QStringLiteral("Report Type Code"));
    const QString transmission = claim.text(QStringLiteral("Report Transmission Code"));
    const QString control = claim.text(QStringLiteral("Attachment Control Number"));
    const QString annotation = QStringLiteral("    Claim Supplemental Information - Medisoft EDI Report ");
    if (carrierType == kWorkersComp && control.isEmpty()) {
      // Workers' compensation payers want a report with every claim; without
      // one on the case, it follows by fax (WCEDI takes it electronically).
      annotate(annotation);
      if (AttachmentCodesListed(reportType, transmission))
        X12.write(WritePWK(X12, reportType, transmission, claimId));
      else
        X12.write(WritePWK(X12, QStringLiteral("OZ"),
                           rs.PartnerCode == QLatin1String("WCEDI") ? QStringLiteral("EL") : QStringLiteral("FX"),
                           claimId));
    } else if (AttachmentCodesListed(reportType, transmission)) {
      annotate(annotation);
      if (AttachmentNeedsControlNumber(transmission, control))
        AddError(AttachmentControlNumberMessage(ClaimForm::Professional, claimNo));
      X12.write(WritePWK(X12, reportType, transmission, control));
    }
  }

  // Step 6: references, in this order.
  auto ref = [&](const QString& qualifier, const QString& value, const QString& annotation) {
    annotate(annotation);
    X12.write(WriteREF(X12, qualifier, value));
  };
  if (const QString v = claim.text(QStringLiteral("Service Authorization Exception Code")); !v.isEmpty())
    ref(QStringLiteral("4N"), v,
        QStringLiteral("    Service Authorization Exception - Medisoft Service Authorization Exception Code "));
  if (const QString v = claim.text(QStringLiteral("Mammography_Certification")); !v.isEmpty())
    ref(QStringLiteral("EW"), v, QStringLiteral("    Mammography Certification - Medisoft Claim Mammography Certification "));
  else if (const QString p = Ctx.EdiIdProvider.text(QStringLiteral("Mammography Cert")); !p.isEmpty())
    ref(QStringLiteral("EW"), p,
        QStringLiteral("    Mammography Certification - Medisoft Provider Mammography Certification "));
  if (const QString v = claim.text(QStringLiteral("Medicaid_Referral_Access_Number")); !v.isEmpty())
    ref(QStringLiteral("9F"), v, QStringLiteral("    Referral Number - Medisoft Referral Access #"));
  if (const PriorAuthorization auth = PriorAuthorizationOf(claim, ClaimSequenceFromText(claimType)); !auth.number.isEmpty())
    ref(QStringLiteral("G1"), auth.number, auth.annotation);
  if (const QString pc = claim.text(QStringLiteral("PCClaimNumber"));
      SendsPayerClaimControlNumber(claim.text(QStringLiteral("Frequency_Type")), pc))
    ref(QStringLiteral("F8"), pc, QStringLiteral("    Payer Claim Control Number- Medisoft Case/Policy tab Claim Number "));
  if (carrierType == kMedicare || carrierType == QLatin1String("Medicaid")) {
    // CLIA: the claim's, else the facility's (unless it goes on the lab
    // lines of loop 2400), else the provider's.
    const QString own = claim.text(QStringLiteral("CLIA_Number"));
    if (!own.isEmpty()) {
      X12.write(WriteREF(X12, QStringLiteral("X4"), own));
    } else {
      // The facility's identifier row depends on the billing group only, so
      // the build looks it up once per facility, carrier and category.
      const QString facility = group.text(QStringLiteral("Facility")),
                    carrier = group.text(QStringLiteral("InsuranceCarrier")),
                    category = group.text(QStringLiteral("Insurance Class"));
      const QString key = facility + QChar(0) + carrier + QChar(0) + category;
      auto found = Ctx.FacilityIdRows.constFind(key);
      if (found == Ctx.FacilityIdRows.constEnd())
        found = Ctx.FacilityIdRows.insert(
            key, Query(QStringLiteral("qryEDI_ID_fac"), QStringLiteral("SELECT * FROM \"MWEDI_ID\" WHERE \"ID\" = :id"))
                     .first({{QStringLiteral("id"), GetEDI_ID_fac(PracticeDb(), facility, carrier, category)}}));
      Ctx.EdiIdFacility = found.value();
      const QString facilityClia = Ctx.EdiIdFacility.text(QStringLiteral("CLIA"));
      const QString providerClia = Ctx.Physician.text(QStringLiteral("CLIA Number"));
      if (!facilityClia.isEmpty() && !Options().cb2400CLIA->isChecked())
        ref(QStringLiteral("X4"), facilityClia, QStringLiteral("    CLIA Number - Medisoft Facility CLIA Number "));
      else if (!providerClia.isEmpty())
        ref(QStringLiteral("X4"), providerClia, QStringLiteral("    CLIA Number - Medisoft Provider CLIA Number"));
    }
  }
  if (const QString v = claim.text(QStringLiteral("IDE Number")); !v.isEmpty())
    ref(QStringLiteral("LX"), v, QStringLiteral("    Investigational Device Exemption Number - Medisoft IDE Number "));
  {
    // The submitter lists are installation settings, read only for the
    // partners that use them.
    ClaimIdentifierInputs id{rs.PartnerCode, rs.SubmitterID, rs.UniquePracticeID, QString(), QString()};
    if (!id.uniquePracticeId.isEmpty() && id.partnerCode == QLatin1String("CAREVU"))
      id.careVuPracticeIdSubmitters = Vorland::CareVuPracticeIDSubmitters();
    if (!id.uniquePracticeId.isEmpty() && id.partnerCode == QLatin1String("AVAILITY"))
      id.availityPracticeIdSubmitters = Vorland::AvailityPracticeIDSubmitters();
    ref(QStringLiteral("D9"), ClaimIdentifierReference(id, claimNo),
        QStringLiteral("    Claim Identifier - Medisoft Claim Number "));
  }
  ref(QStringLiteral("EA"), QString::number(claimNo), QStringLiteral("    Medical Record Number - Medisoft Claim Number "));
  {
    // A demonstration code that is not a whole number counts as none.
    const QString demo = claim.text(QStringLiteral("Demonstration_Code")).trimmed();
    bool whole = false;
    const qint64 n = demo.toLongLong(&whole);
    if (whole && n > 0)
      ref(QStringLiteral("P4"), text::PadOrCut(demo, QStringLiteral("0"), 8, true),
          QStringLiteral("    Demonstration Project Identifier - Medisoft Demo Code "));
  }
  if (const QString v = claim.text(QStringLiteral("Care_Plan_Oversight_Number")); groupType == kMedicare && !v.isEmpty())
    ref(QStringLiteral("1J"), v, QStringLiteral("    Care_Plan_Oversight_Number Case EDI tab "));

  // The claim note, which also heads the claim's diagnosis text.
  Ctx.DiagnosisText.clear();
  {
    const QString code = claim.text(QStringLiteral("Note Reference Code"));
    const QString note = claim.text(QStringLiteral("Claim Note"));
    if (InCodeList(code, QString::fromLatin1(ProfessionalNoteCodes)) && !note.isEmpty()) {
      annotate(QStringLiteral("    Claim Note - Medisoft Claim EDI note "));
      X12.write(WriteNTE(X12, code, note));
      Ctx.DiagnosisText = QStringLiteral("Claim Note: ") + note + QLatin1Char('\r');
    }
  }

  writeConditionsAndDiagnoses(*this, diagnostic, payerId, totals);
}

namespace {

// Conditions and diagnoses: the second half of loop 2300.
void writeConditionsAndDiagnoses(Tfrm837p& b, bool diagnostic, const QString& payerId, const QueryRow& charges) {
  Build837pContext& Ctx = b.Ctx;
  X12Writer& X12 = b.X12;
  const QueryRow& claim = Ctx.Claim;
  const QueryRow& custom = Ctx.CustomData;
  const qint64 claimNo = claim.integer(QStringLiteral("Claim Number"));
  const QString groupType = Ctx.BillingGroup.text(QStringLiteral("Type"));
  auto annotate = [&](const QString& text) {
    if (diagnostic) b.WriteDiagnosticLine(text);
  };
  auto writeCRC = [&](const ClaimDiagnoses::ConditionIndicator& c) {
    X12.write(WriteCRC(X12, c.category, c.indicator, c.conditions));
  };
  // Weight and distance are numbers ("180", "12.5"); the rest is text.
  auto customText = [&](const QString& column) {
    if (column == QLatin1String("PatientWeightLbs") || column == QLatin1String("TransportDistance"))
      return custom.isNull(column) ? QString() : custom.money(column).toString();
    return custom.text(column);
  };

  const bool ambulance = b.Options().cbAmbulance->isChecked() && custom.flag(QStringLiteral("AmbulanceClaim"));
  // Step 7: ambulance transport.
  if (ambulance) {
    annotate(QStringLiteral("    Ambulance Transportation Information - Medisoft Patient Case Custom Ambulance Tab "));
    const QStringList values = {customText(QStringLiteral("PatientWeightLbs")),
                                customText(QStringLiteral("AmbulanceTransportCode")),
                                customText(QStringLiteral("AmbulanceTransportReasonCode")),
                                customText(QStringLiteral("TransportDistance")),
                                customText(QStringLiteral("RoundTripPurposeDescription")),
                                customText(QStringLiteral("StretcherPurposeDescription")),
                                customText(QStringLiteral("OriginInformation")),
                                customText(QStringLiteral("DestinationInformation"))};
    bool any = false;
    for (const QString& v : values) any = any || !v.isEmpty();
    if (any) {
      // Each value goes to its own element: the descriptions to CR109 and
      // CR110; the transport code and the origin and destination have no
      // element in the professional CR1.
      CR1Fields cr1;
      cr1.weight = values[0];
      cr1.cr103 = values[1];
      cr1.reason = values[2];
      cr1.distance = values[3];
      cr1.roundTripPurpose = values[4];
      cr1.stretcherPurpose = values[5];
      cr1.cr107 = values[6];
      cr1.cr108 = values[7];
      X12.write(WriteCR1(X12, cr1));
    }
  }
  // Step 8: spinal manipulation.
  if (const QString nature = claim.text(QStringLiteral("Nature of Condition")); !nature.isEmpty()) {
    annotate(QStringLiteral("    Spinal Manipulation Service Information - Medisoft Nature of Condition "));
    X12.write(WriteCR2(X12, ClaimDiagnoses::SpinalManipulationValues(
                                nature, claim.text(QStringLiteral("Condition Description 1")),
                                claim.text(QStringLiteral("Condition Description 2")))));
  }
  // Step 9: ambulance certification.
  if (ambulance) {
    std::array<QString, 5> codes;
    for (int i = 0; i < 5; ++i) codes[size_t(i)] = custom.text(QStringLiteral("AmbulanceConditionCode%1").arg(i + 1));
    if (const auto c = ClaimDiagnoses::AmbulanceCertification(codes)) writeCRC(*c);
  }
  // Step 10: vision.
  if (const auto c = ClaimDiagnoses::VisionCondition(claim.text(QStringLiteral("Code_Category")),
                                                     claim.text(QStringLiteral("Condition_Indicator")),
                                                     textFlag(claim, QStringLiteral("Certification_Code_Applies")))) {
    annotate(QStringLiteral("    Patient Condition Information: Vision - Medisoft Vision Claims "));
    writeCRC(*c);
  }
  // Step 11: homebound.
  if (groupType == kMedicare && claim.flag(QStringLiteral("Homebound Indicator"))) {
    annotate(QStringLiteral(" Homebound Indicator - Medisoft Case Homebound "));
    writeCRC(ClaimDiagnoses::HomeboundCondition());
  }
  // Step 12: EPSDT referral.
  if (claim.flag(QStringLiteral("EPSDT"))) {
    annotate(QStringLiteral("    EPSDT Referral - Medisoft Case EPSDT Referral"));
    if (const auto c = ClaimDiagnoses::EpsdtReferral(ClaimForm::Professional, claim.text(QStringLiteral("EPSDT_Code_1")),
                                                     claim.text(QStringLiteral("EPSDT_Code_2")),
                                                     claim.text(QStringLiteral("EPSDT_Code_3"))))
      writeCRC(*c);
  }

  // Step 13: diagnoses.
  annotate(QStringLiteral("    Health Care Diagnosis Code - Medisoft Claim Diagnosis Codes"));
  const QVariantMap byClaim{{QStringLiteral("claim"), claimNo}};
  // The claim's diagnosis codes stay current for the pointers of its lines.
  // The practice's diagnosis list is read once per code and build.
  ClaimDiagnoses::DiagnosisList diagnoses;
  {
    static const std::array<QString, 12> diagColumns = [] {
      std::array<QString, 12> c;
      for (size_t i = 0; i < 12; ++i) c[i] = QStringLiteral("Diag%1").arg(i + 1);
      return c;
    }();
    for (size_t i = 0; i < 12; ++i) {
      // Compared as stored, as the list's join compares it.
      const QString code = claim.value(diagColumns[i]).toString();
      if (code.isEmpty()) continue;
      auto found = Ctx.DiagnosesByCode.constFind(code);
      if (found == Ctx.DiagnosesByCode.constEnd())
        found = Ctx.DiagnosesByCode.insert(
            code, ClaimDiagnoses::DiagnosisOf(
                      ClaimForm::Professional,
                      b.Query(QStringLiteral("qryDiagnosisList"), ClaimDiagnoses::DiagnosisListSql())
                          .first({{QStringLiteral("code"), code}})));
      diagnoses[i] = found.value();
    }
    Ctx.Diagnosis = ClaimDiagnoses::CodeRowOf(diagnoses);
  }
  {
    const ClaimDiagnoses::IcdVersion version = ClaimDiagnoses::ChooseIcdVersion(
        ClaimForm::Professional, claimNo, Ctx.Payer.date(QStringLiteral("ICD 10 Effective Date")),
        Ctx.Payer.text(QStringLiteral("Diagnosis Code Set")), charges.date(QStringLiteral("FirstDOS")),
        charges.date(QStringLiteral("LastDOS")));
    b.UseICD10 = version.useIcd10;
    if (version.versionMissing) b.ICDVersionMissing = true;
    if (!version.message.isEmpty()) b.AddError(version.message);
  }
  X12.write(WriteHI(X12, ClaimDiagnoses::ProfessionalDiagnosisCodes(diagnoses, b.UseICD10)));
  Ctx.DiagnosisText += ClaimDiagnoses::DiagnosisTextLines(ClaimForm::Professional, diagnoses, b.UseICD10);
  if (ClaimDiagnoses::ChosenVersionCodesMissing(diagnoses, b.UseICD10))
    for (const QString& line : ClaimDiagnoses::MissingDiagnosisMessages(claimNo, Ctx.DiagnosisText)) b.AddError(line);
  b.RecordDiagnosisCodes(claimNo, Ctx.DiagnosisText);

  // Step 14: the surgical procedure an anesthesia claim relates to.
  if (b.Options().cbAnesthesiaRelated->isChecked()) {
    const QString a = QStringLiteral("AnesthesiaRelatedProcedure_A");
    if (custom.has(a) && !custom.text(a).isEmpty()) {
      annotate(QStringLiteral("    Anesthesia Related Procedure - EDI Setting"));
      X12.write(WriteHI(X12, {{QStringLiteral("BP"), custom.text(a)},
                              {QStringLiteral("BO"), custom.text(QStringLiteral("AnesthesiaRelatedProcedure_B"))}}));
    }
  } else if (InCodeList(payerId, QStringLiteral(";26375;"))) {
    // This payer wants the delivery behind an obstetric anesthesia.
    annotate(QStringLiteral("    Anesthesia Related Procedure - Special Edit for payer"));
    if (!b.UseICD10 && text::AlphaNumOnly(diagnoses[0].icd9, false) == QLatin1String("65421")) {
      const QueryRow line =
          b.Query(QStringLiteral("qryTrnByProc"), QStringLiteral("SELECT t.\"Procedure Code\"") + claimCharges() +
                                                   QStringLiteral(" WHERE k.\"Claim Number\" = :claim AND "
                                                                  "t.\"Procedure Code\" LIKE '01961%' ORDER BY "
                                                                  "t.\"Entry Number\""))
              .first(byClaim);
      if (line.exists())
        X12.write(WriteHI(X12, {{QStringLiteral("BP"), line.text(QStringLiteral("Procedure Code")).left(5)}}));
    }
  }

  // Step 15: condition codes of the case's UB04 data.
  if (!Ctx.ConditionCodesByCase) {
    // Few cases carry UB04 condition codes; the build reads them at once.
    QHash<QString, QStringList> byCase;
    for (const QueryRow& r : b.Query(QStringLiteral("qryUBF"), ClaimDiagnoses::CasesWithConditionCodesSql()).all())
      byCase.insert(ClaimDiagnoses::CaseKey(r.text(QStringLiteral("Chart Number")), r.integer(QStringLiteral("Case Number"))),
                    ClaimDiagnoses::ConditionCodes(r));
    Ctx.ConditionCodesByCase = std::move(byCase);
  }
  const QStringList conditions = Ctx.ConditionCodesByCase->value(
      ClaimDiagnoses::CaseKey(claim.text(QStringLiteral("Chart Number")), claim.integer(QStringLiteral("Case Number"))));
  if (ClaimDiagnoses::SendsConditionCodes(conditions)) {
    annotate(QStringLiteral("    Condition Information - Medisoft Condition Codes"));
    X12.write(WriteHIConditionCodes(X12, conditions));
  }
}

}  // namespace
