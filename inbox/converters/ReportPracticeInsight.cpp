// The acknowledgement file of the partner PRACTICEINSIGHT: HDR, ACK and TRL
// records separated by '*'; the ACK records of one patient account are one
// claim, shown as its identifiers and a line per message.
#include "inbox/converters/ClearinghouseReports.h"
#include "inbox/converters/ReportWriter.h"

namespace ReportConverters {

namespace {

// Fields up to the second part of the message (8) must be there.
constexpr int kAckFields = 8;

QStringList fieldsOf(const QString& line) {
  // The last field runs to the end of the line, as if a '*' followed it.
  QStringList fields = line.split(u'*');
  for (QString& f : fields)
    if (f == QLatin1String("NA")) f.clear();
  return fields;
}

}  // namespace

ConvertedReport ConvertRSPpi(const QStringList& lines, const ReportSource& source) {
  ReportWriter out(source);
  QString account;
  for (const QString& line : lines) {
    const QStringList f = fieldsOf(line);
    if (f.first() != QLatin1String("ACK")) continue;
    if (f.size() < kAckFields) {
      out.add(line);
      continue;
    }
    if (f.at(3) != account) {
      out.add(ReportText::rule(u'-', 90));
      out.add(QStringLiteral(" Patient Account:  ") + f.at(3) + u'\t' + QStringLiteral("Claim Number: ") + f.at(2) + u'\t' +
              QStringLiteral("PI Claim Number: ") + f.at(1));
      account = f.at(3);
    }
    out.add(u'\t' + f.at(5) + QStringLiteral("  ") + f.value(8));
  }
  return out.finish();
}

}  // namespace ReportConverters
