// The IBR (initial batch report) of the partners AVAILITY and CLAIMMD: the
// batch header, a summary per payer, and each claim with its errors.
#include "inbox/PipeRecords.h"
#include "inbox/converters/ClearinghouseReports.h"
#include "inbox/converters/ReportWriter.h"
#include "shell/ReceiverSettings.h"

namespace ReportConverters {

namespace {

using ReportText::cutOrPad;
using ReportText::rule;

struct IbrReport {
  ReportWriter& out;
  const ReportSource& source;

  void batchHeader(const PipeRecord& r) {
    out.add(QString());  // the header opens with a line break
    out.add(rule(u'*', 94));
    out.add(QStringLiteral("Batch Received:    ") + r.field(1) + QStringLiteral(" : ") + r.field(2));
    out.add(QStringLiteral("Availity Batch ID: ") + r.field(4) + QStringLiteral("   File Control Number: ") + r.field(5));
    out.add(QStringLiteral("Customer ID : ") + r.field(13) + u'\t' + QStringLiteral("Original File Name : ") + r.field(15));
    out.add(QStringLiteral("   Total Claims Received: ") + r.field(6) + u'\t' + QStringLiteral("Total Amount Received: ") +
            r.field(7));
    out.add(QStringLiteral("   Claims Accepted: ") + r.field(8) + QStringLiteral("\t\t") + QStringLiteral("Accepted Amount: ") +
            r.field(9));
    out.add(QStringLiteral("   Claims Rejected: ") + r.field(10) + QStringLiteral("\t\t") + QStringLiteral("Rejected Amount: ") +
            r.field(11));
    if (!r.field(12).isEmpty()) out.add(r.field(12));
    QString& held = receiverSettings().AvailityCustomerID;
    if (r.field(13) != held) held = r.field(13);
  }

  void payerSummary(const PipeRecord& r) {
    out.add(QString());
    out.add(QStringLiteral("Payer: ") + cutOrPad(r.field(1), 15));
    if (!r.field(2).isEmpty())
      out.add(QStringLiteral("   Total Claims Received: ") + r.field(2) + u'\t' + QStringLiteral("Total Amount Received: ") +
              r.field(4));
    if (!r.field(3).isEmpty())
      out.add(QStringLiteral("   Claims Accepted: ") + r.field(3) + QStringLiteral("\t\t") + QStringLiteral("Accepted Amount: ") +
              r.field(5));
    if (!r.field(6).isEmpty())
      out.add(QStringLiteral("   Claims Rejected: ") + r.field(6) + QStringLiteral("\t\t") + QStringLiteral("Rejected Amount: ") +
              r.field(7));
    else
      out.appendToLast(QStringLiteral("\t\t\tPayer ID: ") + r.field(8));
  }

  void claim(const PipeRecord& r) {
    static const struct {
      const char* code;
      const char* word;
    } kStatus[] = {{"A", "Accepted"}, {"R", "REJECTED"}, {"W", "Warning"}, {"I", "Informational"}};
    QString word;
    for (const auto& s : kStatus)
      if (r.field(11) == QLatin1String(s.code)) word = QLatin1String(s.word);
    if (r.field(11) == QLatin1String("R")) out.red();
    out.add(rule(u'-', 90));
    out.add(QStringLiteral(" Patient:  ") + cutOrPad(r.field(1), 34) + u'\t' + QStringLiteral("PCN: ") + r.field(4) + u'\t' +
            QStringLiteral("Status: ") + word);
    QString ids = QStringLiteral(" Other Claim ID: ") + r.field(7);
    if (!r.field(9).isEmpty()) ids += QStringLiteral("\t\t\tAvaility Trace: ") + r.field(9);
    out.add(ids);
    out.at(r.place(2));
    const QString dos = out.date(r.field(2));
    out.at(r.place(5));
    const QString amount = out.amount(r.field(5));
    out.add(QStringLiteral(" Provider: ") + r.field(6) + QStringLiteral("\t\t\t") + QStringLiteral("DOS: ") + dos + u'\t' +
            QStringLiteral("Amount: ") + amount);
  }

  void claimError(const PipeRecord& r) {
    // CLAIMMD marks the claims it rejects only in their error records.
    if (source.partnerCode == QLatin1String("CLAIMMD") && r.field(1) == QLatin1String("R")) out.red();
    out.add(QStringLiteral(" RMSG: ") + r.field(1) + u' ' + r.field(2) + r.field(3) + QStringLiteral("  Loop: ") + r.field(5) +
            QStringLiteral("     Segment: ") + r.field(6) + QStringLiteral("     Element: ") + r.field(7));
    for (const QString& piece : ReportText::pieces(r.field(4), 85)) out.add(QStringLiteral("  ") + piece);
  }
};

using Handler = void (IbrReport::*)(const PipeRecord&);
const struct {
  const char* type;
  Handler handle;
} kRecords[] = {
    {"1", &IbrReport::batchHeader},
    {"2", &IbrReport::payerSummary},
    {"3", &IbrReport::claim},
    {"3e", &IbrReport::claimError},
};

}  // namespace

ConvertedReport ConvertIBR(const QStringList& lines, const ReportSource& source) {
  ReportWriter out(source);
  IbrReport report{out, source};
  for (int i = 0; i < lines.size(); ++i) {
    const PipeRecord r = PipeRecord::read(lines.at(i), i + 1);
    for (const auto& kind : kRecords)
      if (r.type() == QLatin1String(kind.type)) (report.*kind.handle)(r);
  }
  return out.finish();
}

}  // namespace ReportConverters
