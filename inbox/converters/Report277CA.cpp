// The 277CA claim acknowledgement (005010X214) as a readable report: a
// header per billing provider and one block per patient claim, with the
// status texts of the claim status code tables.
//
// The report follows the loops by a label, set by the NM1 that opens a loop
// (2100A payer, 2100B receiver, 2100C provider, 2100D patient), advanced by the
// TRN that follows it (2200A..2200D) and reset by every HL and SE. The block
// read so far is written when the next HL, SE or patient NM1 comes: after a
// provider loop its header, after a patient loop its claim.

#include "inbox/converters/ClearinghouseReports.h"
#include "inbox/converters/ReportWriter.h"
#include "remittance/CodeTables.h"
#include "remittance/Tfrm835View.h"
#include "shell/ReceiverSettings.h"
#include "shell/WindowRegistry.h"
#include "shell/X12SegmentReader.h"

namespace ReportConverters {

namespace {

using ReportText::rule;

// An NM1 name: last ", " first when the first name's place is there, the
// last name alone when only that is, otherwise empty.
QString personName(const X12SegmentReader& s) {
  if (s.count() > 4) return s.element(3) + QStringLiteral(", ") + s.element(4);
  if (s.count() == 4) return s.element(3);
  return QString();
}

QString present(const X12SegmentReader& s, int n, const QString& otherwise) {
  return s.element(n).isEmpty() ? otherwise : s.element(n);
}

struct ClaimAcknowledgement {
  ClaimAcknowledgement(ReportWriter& writer, const ReportSource& from, CodeTables::Lookup& lookup)
      : out(writer), source(from), codes(lookup) {}
  ReportWriter& out;
  const ReportSource& source;
  CodeTables::Lookup& codes;

  QString label, date, interchange;
  QString senderName, senderId, receiverName, receiverId, batchId, batch837;
  QString providerName, providerId, patientName, memberId;
  QString account, claim, serviceDate, status, billed, typeOfBill;
  QString categoryLine, statusLine, stc12Line;

  void writeBlock() {
    if (label == QLatin1String("1000") || label == QLatin1String("2200A") || label == QLatin1String("2200B")) return;
    if (label == QLatin1String("2100C") || label == QLatin1String("2200C")) {
      out.add(QStringLiteral(" Date Time:\t") + date + QStringLiteral("\t\t") + QStringLiteral("Interchange: ") + interchange +
              u'\t' + QStringLiteral("Billed Amount: ") + billed);
      out.add(QStringLiteral(" Sender:\t") + senderName + u'(' + senderId + u')' + QStringLiteral("\t\t") +
              QStringLiteral("   Receiver: ") + u'\t' + receiverName + u'(' + receiverId + u')');
      out.add(QStringLiteral(" Batch ID:\t") + batchId + QStringLiteral("\t\t\t\t") + QStringLiteral("837 Batch ID: ") + batch837);
      out.add(rule(u'-', 87));
      out.add(QStringLiteral(" Provider: ") + providerName + QStringLiteral(" (") + providerId + u')' + QStringLiteral("\t\t"));
      return;
    }
    out.add(rule(u'-', 87));
    out.add(QStringLiteral("  Patient:\t") + patientName + QStringLiteral("\t\t") + QStringLiteral("MemberID:") + u'\t' + memberId +
            u'\t' + QStringLiteral("Account: ") + account);
    out.add(QStringLiteral("   Claim:\t") + claim + QStringLiteral("\t\t") + QStringLiteral("DOS: ") + serviceDate +
            QStringLiteral("\t\t\t\t") + QStringLiteral("Status: ") + status);
    QString amount = QStringLiteral("   Billed Amount: ") + billed;
    if (!typeOfBill.isEmpty()) amount += QStringLiteral("\t\t") + QStringLiteral("Type of Bill: ") + typeOfBill;
    out.add(amount);
    for (const QString* line : {&categoryLine, &statusLine, &stc12Line})
      if (!line->isEmpty()) out.add(*line);
  }

  void isa(const X12SegmentReader& s) {
    out.add(QStringLiteral("\t\t277CA Health Care Claim Acknowledgement"));
    out.add(QString());
    interchange = s.element(13);
    date = out.interchangeDate(s.element(9), s.element(10));
    label = QStringLiteral("1000");
  }

  void st(const X12SegmentReader&) { label = QStringLiteral("1000"); }

  void closingSegment(const X12SegmentReader&) {  // HL and SE
    writeBlock();
    label = QStringLiteral("1000");
  }

  void nm1(const X12SegmentReader& s) {
    const QString who = s.element(1);
    if (who == QLatin1String("QC")) {
      writeBlock();
      patientName = personName(s);
      memberId = present(s, 9, memberId);
      label = QStringLiteral("2100D");
    } else if (who == QLatin1String("AY") || who == QLatin1String("PR")) {
      label = QStringLiteral("2100A");
      senderName = personName(s);
      senderId = present(s, 9, senderId);
    } else if (who == QLatin1String("41")) {
      label = QStringLiteral("2100B");
      receiverName = personName(s);
      receiverId = present(s, 9, receiverId);
    } else if (who == QLatin1String("85")) {
      label = QStringLiteral("2100C");
      providerName = s.element(4).isEmpty() ? s.element(3) : s.element(4) + u' ' + s.element(3);
      providerId = present(s, 9, providerId);
    }
  }

  void dtp(const X12SegmentReader& s) {
    if (s.element(1) != QLatin1String("472")) return;
    out.at(s.where() + QStringLiteral(", DTP03"));
    serviceDate = s.element(2) == QLatin1String("RD8") ? s.element(3) : out.date(s.element(3));
  }

  void trn(const X12SegmentReader& s) {
    if (label == QLatin1String("2100A")) {
      label = QStringLiteral("2200A");
    } else if (label == QLatin1String("2100B")) {
      batch837 = s.element(2);
      // TMHP names its batch in the report's file name, between its first two dots.
      batchId = source.partnerCode == QLatin1String("TMHP") ? source.fileName.section(u'.', 1, 1) : s.element(2);
      label = QStringLiteral("2200B");
    } else if (label == QLatin1String("2100C")) {
      label = QStringLiteral("2200C");
    } else if (label == QLatin1String("2100D")) {
      account = s.element(2);
      label = QStringLiteral("2200D");
    }
  }

  void stc(const X12SegmentReader& s) {
    if (s.count() < 5) return;
    billed = s.element(4);
    const QString action = s.element(3);
    if (action == QLatin1String("U")) {
      status = QStringLiteral("Rejected");
      out.red();
    } else if (action == QLatin1String("WQ")) {
      status = QStringLiteral("Accepted");
    } else {
      status = QStringLiteral("Unknown");
    }
    const QStringList parts = s.components(1);
    const QString category = parts.value(0);
    const QString code = parts.value(1);
    const QString categoryText = category.isEmpty() ? QString() : codes.claimStatusCategory(category);
    categoryLine = categoryText.isEmpty() ? QStringLiteral("Status Category: Unknown - ") + category
                                          : QStringLiteral("Status Category: ") + category + u' ' + categoryText;
    const QString codeText = code.isEmpty() ? QString() : codes.claimStatus(code);
    statusLine = codeText.isEmpty() ? QStringLiteral("Status Code: Unknown - ") + code
                                    : QStringLiteral("Status Code: ") + code + u' ' + codeText;
    stc12Line = s.element(12).isEmpty() ? QString() : QStringLiteral("STC12 Message: ") + s.element(12);
  }

  void ref(const X12SegmentReader& s) {
    const QString q = s.element(1);
    if (q == QLatin1String("BT"))
      out.add(QString());
    else if (q == QLatin1String("D9"))
      claim = s.element(2);
    else if (q == QLatin1String("EJ"))
      account = s.element(2);
    else if (q == QLatin1String("BLT"))
      typeOfBill = s.element(2);
  }
};

using Handler = void (ClaimAcknowledgement::*)(const X12SegmentReader&);
const struct {
  const char* id;
  Handler handle;
} kSegments[] = {
    {"ISA", &ClaimAcknowledgement::isa},           {"ST", &ClaimAcknowledgement::st},
    {"HL", &ClaimAcknowledgement::closingSegment}, {"SE", &ClaimAcknowledgement::closingSegment},
    {"NM1", &ClaimAcknowledgement::nm1},           {"DTP", &ClaimAcknowledgement::dtp},
    {"TRN", &ClaimAcknowledgement::trn},           {"STC", &ClaimAcknowledgement::stc},
    {"REF", &ClaimAcknowledgement::ref},
};

ConvertedReport build(const QStringList& lines, const ReportSource& source, CodeTables::Lookup& codes) {
  ReportWriter out(source);
  ClaimAcknowledgement report(out, source, codes);
  out.add(QString());
  X12SegmentReader reader(lines.join(u'\n').toLatin1(), source.path);
  while (reader.next()) {
    for (const auto& segment : kSegments)
      if (reader.id() == QLatin1String(segment.id)) (report.*segment.handle)(reader);
  }
  return out.finish();
}

}  // namespace

ConvertedReport Convert277CA(const QStringList& lines, const ReportSource& source) {
  try {
    const QString shared = receiverSettings().SharedProductDirectory;
    {
      CodeTables::Lookup check(shared);
      if (!check.claimStatusTablesPresent() && win().frm835View) win().frm835View->UpdateERASupport();
    }
    CodeTables::Lookup codes(shared);
    if (!codes.claimStatusTablesPresent()) return {lines, ReportColour::Unchanged};
    return build(lines, source, codes);
  } catch (const std::exception&) {
    // The acknowledgement is still worth reading as it came.
    return {lines, ReportColour::Unchanged};
  }
}

}  // namespace ReportConverters
