// The 999 implementation acknowledgement, or a TA1 file, as a report: the
// 997's lines plus the error texts of the implementation guide's code lists
// and the claim each error concerns.
#include "inbox/AcknowledgementReport.h"

using namespace AckReport;

namespace {

void isa(Writer& w) { Isa(w, QStringLiteral("\t\t\t999 5010 Acknowledgment")); }

void ta1(Writer& w) {
  const QString code = w.need(4);
  w.out << QString();
  if (code == QLatin1String("A"))
    w.out << QStringLiteral("File Status: Accepted but may contain errors");
  else if (code == QLatin1String("R"))
    w.out << QStringLiteral("File Status: REJECTED  Note Code: ") + w.need(5);
  else
    w.out << QStringLiteral("File Status: Partial Acceptance");
  w.colourForSetStatus(code);
  w.out << QString();
}

void ik5(Writer& w) {
  const QString code = w.need(1);
  w.setStatus = Writer::statusText(code);
  w.colourForSetStatus(code);
  w.out << QStringLiteral("Batch Status: ") + w.setStatus + AckReasons::setError(w.present(2));
  // Error lines carry the codes alone.
  for (int n = 3; n <= 6; ++n)
    if (!w.present(n).isEmpty()) w.out << QStringLiteral("Error: ") + w.present(n);
}

void ik3(Writer& w) {
  QString line = QStringLiteral(" Segment: ") + w.need(1);
  if (!w.present(2).isEmpty()) line += QStringLiteral("  Pos: ") + w.present(2);
  if (!w.present(3).isEmpty()) line += QStringLiteral("  Loop: ") + w.present(3);
  line += AckReasons::segmentError(w.present(4));
  w.out << line;
}

void ctx(Writer& w) {
  const QString context = w.need(1);
  const QStringList parts = w.components(1);
  if (parts.first() == QLatin1String("CLM01"))
    w.out << QStringLiteral(" Claim Identifier: ") + parts.value(1);
  else
    w.out << QStringLiteral("Context: ") + context;
  static const char* const kLabels[] = {" Segment: ", " Position in Tran Set: ", " Loop: ", " Element: ",
                                        " Reference: "};
  QString line;
  for (int n = 2; n <= 6; ++n)
    if (!w.present(n).isEmpty()) line += QLatin1String(kLabels[n - 2]) + w.present(n);
  w.out << line;
}

void ik4(Writer& w) {
  w.need(1);
  const QStringList position = w.components(1);
  QString line = QStringLiteral(" Pos: ") + position.first();
  if (!position.value(1).isEmpty()) line += QStringLiteral(" Sub-Pos: ") + position.value(1);
  if (!position.value(2).isEmpty()) line += QStringLiteral(" Repeat: ") + position.value(2);
  line += AckReasons::elementError(w.present(3));
  w.out << line;
  if (!w.present(4).isEmpty()) w.out << QStringLiteral("   Bad Data: ") + w.present(4);
}

const QList<SegmentStep> kSteps = {
    {"ISA", isa}, {"TA1", ta1}, {"GS", Gs},   {"AK1", Ak1}, {"AK2", Ak2}, {"AK3", Ak3},
    {"AK4", Ak4}, {"IK3", ik3}, {"CTX", ctx}, {"IK4", ik4}, {"IK5", ik5}, {"AK9", Ak9},
};

}  // namespace

ConvertedReport Convert999(const QStringList& lines, const ReportSource& source) { return Walk(lines, source, kSteps); }
