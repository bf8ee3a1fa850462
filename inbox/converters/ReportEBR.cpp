// The EBR (electronic batch report) of the partner AVAILITY: the batch
// header, a line per payer, and each claim with its errors and messages.
#include "inbox/PipeRecords.h"
#include "inbox/converters/ClearinghouseReports.h"
#include "inbox/converters/ReportWriter.h"
#include "shell/ReceiverSettings.h"

namespace ReportConverters {

namespace {

using ReportText::cutOrPad;
using ReportText::rule;

struct EbrReport {
  ReportWriter& out;

  void messageText(const QString& text) {
    for (const QString& piece : ReportText::pieces(text, 85)) out.add(QStringLiteral("  ") + piece);
  }

  void batchHeader(const PipeRecord& r) {
    out.add(QString());
    out.add(QStringLiteral("Batch Received:    ") + r.field(1) + QStringLiteral(" : ") + r.field(2));
    out.add(QStringLiteral("Availity Batch ID: ") + r.field(4) + QStringLiteral("   Availity File ID: ") + r.field(7) +
            QStringLiteral("   File Control Number: ") + r.field(5));
    out.add(QStringLiteral("Customer ID : ") + r.field(6) + u'\t' + QStringLiteral("Original File Name : ") + r.field(8));
    QString& held = receiverSettings().AvailityCustomerID;
    if (r.field(6) != held) held = r.field(6);
  }

  void payerSummary(const PipeRecord& r) {
    out.add(QString());
    out.add(QStringLiteral("Payer: ") + r.field(8) + u' ' + cutOrPad(r.field(1), 15) + QStringLiteral("   Total Claims Received: ") +
            r.field(2) + QStringLiteral("  Claims Accepted: ") + r.field(3));
  }

  void claim(const PipeRecord& r) {
    out.at(r.place(5));
    const QString amount = out.amount(r.field(5));
    out.add(rule(u'-', 90));
    out.add(QStringLiteral(" Patient:  ") + cutOrPad(r.field(1), 38) + QStringLiteral("    PCN: ") + r.field(4) +
            QStringLiteral("   Amount: ") + amount);
    out.add(QStringLiteral(" Provider: ") + r.field(6) + QStringLiteral("                                DOS: ") + r.field(2));
    QString ids = QStringLiteral(" Other ID: ") + r.field(7);
    if (!r.field(8).isEmpty()) ids += QStringLiteral("  Payer CN: ") + r.field(8);
    if (!r.field(9).isEmpty()) ids += QStringLiteral("  Availity: ") + r.field(9);
    out.add(ids);
  }

  void claimError(const PipeRecord& r) {
    out.red();
    out.add(QStringLiteral(" RMSG: ") + r.field(1) + u' ' + r.field(2) + r.field(3));
    messageText(r.field(4));
    out.add(QStringLiteral("  Loop: ") + r.field(5) + QStringLiteral("     Segment: ") + r.field(6) +
            QStringLiteral("     Element: ") + r.field(7));
  }

  void claimMessage(const PipeRecord& r) {
    out.add(QStringLiteral(" MSG: ") + r.field(1) + QStringLiteral(" Type: ") + r.field(2) + u' ' + r.field(3));
    messageText(r.field(4));
  }
};

using Handler = void (EbrReport::*)(const PipeRecord&);
const struct {
  const char* type;
  Handler handle;
} kRecords[] = {
    {"1", &EbrReport::batchHeader}, {"2", &EbrReport::payerSummary}, {"3", &EbrReport::claim},
    {"3e", &EbrReport::claimError}, {"3c", &EbrReport::claimMessage},
};

}  // namespace

ConvertedReport ConvertEBR(const QStringList& lines, const ReportSource& source) {
  ReportWriter out(source);
  EbrReport report{out};
  out.add(QString());
  for (int i = 0; i < lines.size(); ++i) {
    const PipeRecord r = PipeRecord::read(lines.at(i), i + 1);
    for (const auto& kind : kRecords)
      if (r.type() == QLatin1String(kind.type)) (report.*kind.handle)(r);
  }
  return out.finish();
}

}  // namespace ReportConverters
