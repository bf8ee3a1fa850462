// The claim response notification that TMHP delivers with the kind "27S": a
// header at the provider's HL and one block per claim, each written at the HL
// or SE that follows it, with TMHP's own status codes.
//
// TMHP's files come as received, their ISA of 105 characters ending at the
// line break; the segment reader takes that line break as the terminator.
#include "inbox/converters/ClearinghouseReports.h"
#include "inbox/converters/ReportWriter.h"
#include "shell/X12FileHelpers.h"
#include "shell/X12SegmentReader.h"

namespace ReportConverters {

namespace {

using ReportText::rule;

// STC01 of TMHP's notifications and what the report says of it.
const struct {
  const char* code;
  const char* text;
} kTmhpStatus[] = {
    {"PR001", "Status: Accepted"},
    {"01601", "Status: Rejected, BILLING PROVIDER NPI/API TO TPI COMBINATION OR NPI/API INFORMATION IS INVALID"},
};

// The split ICN TMHP sends when a claim was not split.
const QString kNoSplitIcn(24, u'0');

bool isPresent(const X12SegmentReader& s, int n) { return !s.element(n).isEmpty(); }

struct ClaimResponse {
  ClaimResponse(ReportWriter& writer, const ReportSource& from) : out(writer), source(from) {}
  ReportWriter& out;
  const ReportSource& source;

  QString label, date, interchange, sender, receiver, batchId, fileId;
  QString providerId, taxonomy, address1, address2, cityLine;
  QString patientName, memberId, account, claim, serviceDate, icn, splitIcn, trace, billed, status;

  void isa(const X12SegmentReader& s) {
    out.add(QStringLiteral("\t\t27S Health Care Claim Response Notification"));
    out.add(QString());
    date = out.interchangeDate(s.element(9), s.element(10));
    interchange = s.element(13);
    label = QStringLiteral("1000");
  }

  void gs(const X12SegmentReader& s) {
    sender = s.element(2);
    receiver = s.element(3);
  }

  void bht(const X12SegmentReader& s) {
    if (source.partnerCode == QLatin1String("TMHP")) {
      // TMHP's BHT03 is its batch id (8 characters) followed by the file id.
      batchId = s.element(3).left(8);
      fileId = s.element(3).mid(8, 30);
    } else {
      fileId = s.element(3);
      batchId.clear();
    }
  }

  void st(const X12SegmentReader&) { label = QStringLiteral("1000"); }

  void header() {
    out.add(QStringLiteral(" Date Time:\t") + date + QStringLiteral("\t\t") + QStringLiteral("Interchange: ") + interchange);
    out.add(QStringLiteral(" Sender:\t") + sender + QStringLiteral("\t\t") + QStringLiteral("   Receiver: ") + receiver);
    out.add(QStringLiteral(" Batch ID:\t") + batchId + QStringLiteral("\t\t\t") + QStringLiteral("     FileID: ") + fileId);
    out.add(QString());
    out.add(QStringLiteral(" Provider:\t") + providerId + QStringLiteral("\t\t") + QStringLiteral("Taxonomy:") + u'\t' + taxonomy);
    out.add(QStringLiteral("\t\t") + address1);
    if (!address2.isEmpty()) out.add(u'\t' + address2);
    out.add(QStringLiteral("\t\t") + cityLine);
    label = QStringLiteral("1000");
  }

  void claimBlock() {
    out.add(QString());
    out.add(rule(u'-', 87));
    out.add(QStringLiteral("   Patient:\t") + patientName + QStringLiteral("\t\t") + QStringLiteral("MemberID:") + u'\t' + memberId +
            u'\t' + QStringLiteral("Account:") + u'\t' + account);
    out.add(QStringLiteral("     Claim:\t") + claim + QStringLiteral("\t\t") + QStringLiteral("DOS: ") + serviceDate +
            QStringLiteral("\t\t") + QStringLiteral("      ICN:") + u'\t' + icn);
    if (splitIcn != kNoSplitIcn) out.add(QStringLiteral("Split ICN:\t") + splitIcn);
    out.add(QStringLiteral(" Trace Num:\t") + trace + u'\t' + QStringLiteral("Billed Amount: ") + billed + u'\t' + status);
    label = QStringLiteral("2000");
  }

  void hl(const X12SegmentReader& s) {
    const QString id = s.element(1);
    if (id == QLatin1String("2"))
      header();
    else if (id != QLatin1String("1"))
      claimBlock();
  }

  void se(const X12SegmentReader&) { claimBlock(); }

  void nm1(const X12SegmentReader& s) {
    if (s.element(1) == QLatin1String("QC"))
      patientName = s.count() > 4 ? s.element(3) + QStringLiteral(", ") + s.element(4) : QString();
    if (isPresent(s, 9)) memberId = s.element(9);
  }

  void trn(const X12SegmentReader& s) { trace = s.element(2); }

  // TMHP sends the amount in cents, without a decimal point.
  QString cents(const QString& text) const {
    const bool negative = text.startsWith(u'-');
    QString digits = negative ? text.mid(1) : text;
    bool ok = !digits.isEmpty();
    for (const QChar c : digits) ok = ok && c >= u'0' && c <= u'9';
    if (!ok) out.fail(QStringLiteral("\"%1\" is not an amount in cents").arg(text));
    if (digits.size() < 3) digits = digits.rightJustified(3, u'0');
    return (negative ? QStringLiteral("-") : QString()) + digits.left(digits.size() - 2) + u'.' + digits.right(2);
  }

  void stc(const X12SegmentReader& s) {
    if (s.count() >= 5) {
      out.at(s.where() + QStringLiteral(", STC04"));
      billed = cents(s.element(4));
      status = QStringLiteral("Status: Unknown - ") + s.element(1);
      for (const auto& known : kTmhpStatus)
        if (s.element(1) == QLatin1String(known.code)) status = QLatin1String(known.text);
    } else if (label != QLatin1String("1000")) {
      label = QStringLiteral("2220");
    }
    out.add(QString());
  }

  void ref(const X12SegmentReader& s) {
    const QString q = s.element(1);
    if (q == QLatin1String("BT")) {
      out.add(QString());
    } else if (q == QLatin1String("XX")) {
      providerId = s.element(2);
    } else if (q == QLatin1String("EA")) {
      claim = s.element(2);
    } else if (q == QLatin1String("EJ")) {
      account = s.element(2);
    } else if (q == QLatin1String("1K")) {
      icn = s.element(2);
      if (isPresent(s, 3)) splitIcn = s.element(3);
    }
  }

  void prv(const X12SegmentReader& s) {
    if (s.element(1) == QLatin1String("BI") && s.element(2) == QLatin1String("ZZ") && isPresent(s, 3)) taxonomy = s.element(3);
    out.add(QString());
  }

  void n3(const X12SegmentReader& s) {
    if (label != QLatin1String("1000")) return;
    address1 = s.element(1);
    if (isPresent(s, 2)) address2 = s.element(2);
  }

  void n4(const X12SegmentReader& s) {
    if (label != QLatin1String("1000") || s.count() < 4) return;
    cityLine = s.element(1) + QStringLiteral(", ") + s.element(2) + u' ' + s.element(3);
  }

  void dtp(const X12SegmentReader& s) {
    if (s.element(1) != QLatin1String("150")) return;
    out.at(s.where() + QStringLiteral(", DTP03"));
    serviceDate = out.date(s.element(3).left(8));
  }
};

using Handler = void (ClaimResponse::*)(const X12SegmentReader&);
const struct {
  const char* id;
  Handler handle;
} kSegments[] = {
    {"ISA", &ClaimResponse::isa}, {"GS", &ClaimResponse::gs},   {"BHT", &ClaimResponse::bht}, {"ST", &ClaimResponse::st},
    {"HL", &ClaimResponse::hl},   {"SE", &ClaimResponse::se},   {"NM1", &ClaimResponse::nm1}, {"TRN", &ClaimResponse::trn},
    {"STC", &ClaimResponse::stc}, {"REF", &ClaimResponse::ref}, {"PRV", &ClaimResponse::prv}, {"N3", &ClaimResponse::n3},
    {"N4", &ClaimResponse::n4},   {"DTP", &ClaimResponse::dtp},
};

}  // namespace

ConvertedReport Convert27S(const QStringList& lines, const ReportSource& source) {
  ReportWriter out(source);
  ClaimResponse report(out, source);
  out.add(QString());
  try {
    X12SegmentReader reader(lines.join(u'\n').toLatin1(), source.path);
    while (reader.next()) {
      out.at(reader.where());
      for (const auto& segment : kSegments)
        if (reader.id() == QLatin1String(segment.id)) (report.*segment.handle)(reader);
    }
  } catch (const X12FileError& e) {
    // The reader's text names the file and the segment already.
    QStringList shown = out.lines();
    shown << QString() << QString::fromStdString(e.what());
    throw ReportConversionError(QString::fromStdString(e.what()), shown);
  }
  return out.finish();
}

}  // namespace ReportConverters
