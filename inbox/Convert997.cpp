// The 997 functional acknowledgement (with a TA1 it carries) as a report.
#include "inbox/AcknowledgementReport.h"

using namespace AckReport;

namespace {

void isa(Writer& w) { Isa(w, QStringLiteral("\t\t\t997 Functional Acknowledgment")); }

void ta1(Writer& w) {
  const QString code = w.need(4);
  w.out << QString();
  if (code == QLatin1String("A"))
    w.out << QStringLiteral("File Status: Accepted but may contain errors");
  else if (code == QLatin1String("R"))
    w.out << QStringLiteral("File Status: REJECTED");
  else
    w.out << QStringLiteral("File Status: Partial Acceptance");
  w.colourForSetStatus(code);
  w.out << QString();
}

void ak5(Writer& w) {
  const QString code = w.need(1);
  w.setStatus = Writer::statusText(code);
  w.colourForSetStatus(code);
  w.out << QStringLiteral("Batch Status: ") + w.setStatus;
  for (int n = 2; n <= 6; ++n)
    if (!w.present(n).isEmpty()) w.out << QStringLiteral("Error: ") + w.present(n);
}

const QList<SegmentStep> kSteps = {
    {"ISA", isa}, {"TA1", ta1}, {"GS", Gs},   {"AK1", Ak1}, {"AK2", Ak2},
    {"AK3", Ak3}, {"AK4", Ak4}, {"AK5", ak5}, {"AK9", Ak9},
};

}  // namespace

ConvertedReport Convert997(const QStringList& lines, const ReportSource& source) { return Walk(lines, source, kSteps); }
