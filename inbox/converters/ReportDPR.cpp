// The DPR (payer status report) of the partners AVAILITY and CLAIMMD: the
// batch header and one block per claim status record.
#include "inbox/PipeRecords.h"
#include "inbox/converters/ClearinghouseReports.h"
#include "inbox/converters/ReportWriter.h"
#include "shell/ReceiverSettings.h"

namespace ReportConverters {

namespace {

// The record fields up to the payer's claim ID (11) must be there for a
// claim status to be read; shorter records are shown as far as they go.
constexpr int kClaimStatusFields = 12;

// Total charges as the report aligns them: one decimal gets a "0", none gets
// ".00", and a result of five characters gets a blank in front.
QString charges(const QString& text) {
  QString out = text;
  if (out.size() >= 2 && out.at(out.size() - 2) == u'.')
    out += u'0';
  else if (!out.contains(u'.'))
    out += QStringLiteral(".00");
  if (out.size() == 5) out.prepend(u' ');
  return out;
}

void header(ReportWriter& out, const PipeRecord& r) {
  out.add(QString());
  out.at(r.place(1));
  out.add(QStringLiteral("Date Received: ") + QStringLiteral("\t\t") + out.date(r.field(1)));
  out.add(QStringLiteral("Availity Batch ID: ") + u'\t' + r.field(2) + u'\t' + QStringLiteral("File Control Number: ") + u'\t' +
          r.field(3));
  if (r.count() >= 7) {
    out.add(QStringLiteral("Customer ID : ") + r.field(4) + u'\t' + QStringLiteral("Original File Name : ") + r.field(6));
    QString& held = receiverSettings().AvailityCustomerID;
    if (r.field(4) != held) held = r.field(4);
  }
  out.add(QString());
}

void claimStatus(ReportWriter& out, const PipeRecord& r) {
  const bool complete = r.count() >= kClaimStatusFields;
  if (!complete) {
    out.red();
    out.add(QStringLiteral("Bad format in DPR file. There are only %1 elements in this DPR segment. Should be 11 or more.")
                .arg(r.count()));
  } else if (r.field(11) == QLatin1String("REJ")) {
    out.red();
  }
  out.at(r.place(7));
  out.checkAmount(r.field(7));
  const QString status = complete ? QStringLiteral("Status: ") + r.field(11) : QStringLiteral("Status: Unknown");
  out.add(QStringLiteral("Claim Number: ") + u'\t' + r.field(2) + u'\t' + QStringLiteral("Total Charges: ") + u'\t' +
          charges(r.field(7)) + QStringLiteral("\t\t") + status);
  out.add(QStringLiteral("Patient Name: ") + u'\t' + r.field(5) + u'\t' + QStringLiteral("Availity: ") + r.field(1));
  out.at(r.place(6));
  const QString service = out.date(r.field(6));
  out.at(r.place(8));
  const QString processed = out.date(r.field(8));
  out.add(QStringLiteral("Date of Service:  ") + service + QStringLiteral("\t\t") + QStringLiteral("Process Date: ") + u'\t' +
          processed);
  out.add(QStringLiteral("Payer Claim ID: ") + r.field(12));
  out.add(QStringLiteral("Billing Provider: ") + r.field(13) + QStringLiteral("\t\t") + QStringLiteral("Payer: ") + r.field(15));
  out.add(QStringLiteral("Rendering Provider: ") + r.field(14));
  // Messages are separated by a backslash and the blank after it.
  QString messages = r.field(9);
  for (qsizetype at = messages.indexOf(u'\\'); at >= 0; at = messages.indexOf(u'\\')) {
    out.add(u' ' + messages.left(at));
    messages = messages.mid(at + 2);
  }
  if (!messages.isEmpty()) out.add(u' ' + messages);
  out.add(ReportText::rule(u'-', 87));
}

}  // namespace

ConvertedReport ConvertDPR(const QStringList& lines, const ReportSource& source) {
  ReportWriter out(source);
  out.add(QString());
  for (int i = 0; i < lines.size(); ++i) {
    const QString& line = lines.at(i);
    const PipeRecord r = PipeRecord::read(line, i + 1);
    if (r.type() == QLatin1String("DPR"))
      header(out, r);
    else if (r.type() == QLatin1String("CST"))
      claimStatus(out, r);
    else
      out.add(line.mid(line.lastIndexOf(u'|') + 1));
  }
  return out.finish();
}

}  // namespace ReportConverters
