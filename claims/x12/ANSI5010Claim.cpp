// Claim-level segments: CLM, DTP, AMT, NTE, PWK, CN1, K3, CR1-CR3, CRC, CL1, MOA, HI.
#include "claims/x12/ANSI5010Segments.h"
#include "claims/x12/X12Text.h"

namespace ANSI5010Segments {

using namespace text;

namespace {
const QString kStar = QStringLiteral("*");
// A delay reason missing from this list, such as 12, is sent as an empty element and not refused.
const QString kDelayReasons = QStringLiteral(";1;2;3;4;5;6;7;8;9;10;11;15;");

// Reading past the end gives an empty value, which lets the HI writers step through a fixed number
// of positions whatever the list's length. The index must not be negative, since only the upper
// end is tested.
QString at(const QStringList& list, qsizetype i) { return i < list.size() ? list.at(i) : QString(); }
template <typename T>
T at(const QList<T>& list, qsizetype i) { return i < list.size() ? list.at(i) : T{}; }

// Exactly "000" becomes "0"; other totals pass through unchanged.
QString chargeText(const QString& total) { return total == QLatin1String("000") ? QStringLiteral("0") : total; }
QString frequencyReplaced(const QString& frequency) {
  return frequency == QLatin1String("6") ? QStringLiteral("7") : frequency;
}
}  // namespace

// Coded values that do not fit are blanked or replaced here without any error, so a caller that
// wants the user to know must check them beforehand.
QString WriteCLMProfessional(X12Writer& w, const CLMFields& f) {
  // The accident state is sent only for an auto accident, found by AA in the first or second
  // cause. Causes EM and OA with state TX therefore send no state.
  const bool accident = f.relatedCause1 == QLatin1String("AA") || f.relatedCause2 == QLatin1String("AA");
  const QString state = accident && InCodeList(f.accidentState, ValidStateCodes) ? f.accidentState : QString();
  const QString signatureSource = f.patientSignatureSource == QLatin1String("P") ? f.patientSignatureSource : QString();
  const QString delay = InCodeList(f.delayReason, kDelayReasons) ? f.delayReason : QString();
  // Professional claims know only original, replacement and void; a replacement
  // keyed as "6" (corrected) is sent as "7".
  QString frequency = frequencyReplaced(f.frequency);
  // An empty frequency, or one such as "2", becomes "1", an original claim.
  if (frequency != QLatin1String("1") && frequency != QLatin1String("7") && frequency != QLatin1String("8"))
    frequency = QStringLiteral("1");
  const QString program = InCodeList(f.specialProgram, QStringLiteral(";02;03;05;09;")) ? f.specialProgram : QString();

  // The stars fix the element positions: the three after the charge leave CLM03 and CLM04 empty,
  // so place of service opens CLM05 and the signature source lands in CLM10.
  QString s = QStringLiteral("CLM*") + f.submitterId + kStar + chargeText(f.totalCharge) + QStringLiteral("***") +
              f.placeOfService + QStringLiteral(":B:") + frequency + kStar + f.providerSignature + kStar +
              f.assignment + kStar + f.benefitsAssignment + kStar + f.releaseOfInformation + kStar +
              signatureSource;
  // Both branches end in CLM12 with the program code. Cause AA with state TX gives "*AA:::TX:*"
  // before it, and no cause gives "**". Causes have to be filled from the first one on, because
  // the others are not written when it is empty.
  if (!f.relatedCause1.isEmpty())
    s += kStar + f.relatedCause1 + QLatin1Char(':') + f.relatedCause2 + QLatin1Char(':') + f.relatedCause3 +
         QLatin1Char(':') + state + QStringLiteral(":*") + program;
  else
    s += QStringLiteral("**") + program;
  // Eight stars lead from CLM12 to the delay reason in CLM20.
  s += QStringLiteral("********") + delay;
  return w.FinishSegment(s);
}

// Unlike the professional form, frequencies other than 1, 7 and 8 are kept, apart from 6 becoming
// 7, and an empty one drops its component altogether.
QString WriteCLMInstitutional(X12Writer& w, const CLMFields& f) {
  const QString frequency = frequencyReplaced(f.frequency);
  const QString delay = InCodeList(f.delayReason, kDelayReasons) ? f.delayReason : QString();
  QString s = QStringLiteral("CLM*") + f.submitterId + kStar + chargeText(f.totalCharge) + QStringLiteral("***") +
              f.placeOfService + QStringLiteral(":A");
  if (!frequency.isEmpty()) s += QLatin1Char(':') + frequency;
  // CLM06 stays empty here, and the eleven stars after CLM09 bring the delay reason to CLM20, the
  // same place as in the professional form.
  s += QStringLiteral("**") + f.assignment + kStar + f.benefitsAssignment + kStar + f.releaseOfInformation +
       QStringLiteral("***********") + delay;
  return w.FinishSegment(s);
}

// The length alone decides the format: "20240115" is sent as D8, and "202401151230" as DT, a date
// with time. An empty date also takes the DT path and still produces a segment, so callers must
// test for it first.
QString WriteDTP(X12Writer& w, const QString& qualifier, const QString& date) {
  const QString format = date.size() == 8 ? QStringLiteral("*D8*") : QStringLiteral("*DT*");
  return w.FinishSegment(QStringLiteral("DTP*") + qualifier + format + date);
}

// Separators go before the cut to four characters, so "09:30:15" becomes "0930".
QString WriteDTPTime(X12Writer& w, const QString& qualifier, const QString& time) {
  return w.FinishSegment(QStringLiteral("DTP*") + qualifier + QStringLiteral("*TM*") +
                         AlphaNumOnly(time, false).left(4));
}

// An end date that is empty or equal to the start gives a single D8 date. With forceRange the
// range is written regardless, so both dates should be filled: an empty end would leave
// "20240101-".
QString WriteDTPRange(X12Writer& w, const QString& qualifier, const QString& from, const QString& to,
                      bool forceRange) {
  if (forceRange || (!to.isEmpty() && to != from))
    return w.FinishSegment(QStringLiteral("DTP*") + qualifier + QStringLiteral("*RD8*") + from +
                           QLatin1Char('-') + to);
  return w.FinishSegment(QStringLiteral("DTP*") + qualifier + QStringLiteral("*D8*") + from);
}

QString WriteAMT(X12Writer& w, const QString& qualifier, Money amount) {
  // Payer paid, allowed and similar amounts must be reported even when zero.
  const bool zeroAsText = !qualifier.isEmpty() && QStringLiteral(";D;B6;AAE;C4;").contains(qualifier);
  const QString text = FormatAmount(amount, zeroAsText);
  // An amount that formats to nothing yields an empty string instead of an AMT without a value.
  if (text.isEmpty()) return QString();
  return w.FinishSegment(QStringLiteral("AMT*") + qualifier + kStar + text);
}

// Trim comes last so that outer blanks left by CleanElement do not reach the segment. An empty
// note still produces an NTE, so the caller decides whether there is one to send.
QString WriteNTE(X12Writer& w, const QString& code, const QString& note) {
  return w.FinishSegment(QStringLiteral("NTE*") + code + kStar + Trim(CleanElement(note, 80, QLatin1Char('L'))));
}

QString WritePWK(X12Writer& w, const QString& reportType, const QString& transmission,
                 const QString& controlNumber) {
  // Delimiters are removed before the lengths are cut, so the limits of 2 and 80 count only
  // characters that are sent.
  const QString type = StripX12Delimiters(reportType);
  const QString how = StripX12Delimiters(transmission);
  const QString control = StripX12Delimiters(controlNumber);
  if (type.isEmpty() && how.isEmpty() && control.isEmpty()) return QString();
  QString s = QStringLiteral("PWK*") + type.left(2) + kStar + how.left(2);
  // AC qualifies the control number, so the two are written together or not at all. The stars
  // leave PWK03 and PWK04 empty, as in "PWK*OZ*EL***AC*123".
  if (!control.isEmpty()) s += QStringLiteral("***AC*") + control.left(80);
  return w.FinishSegment(s);
}

// All six elements are joined even when empty, which keeps the later ones in their positions.
QString WriteCN1(X12Writer& w, const QString& type, const QString& amount, const QString& percentage,
                 const QString& code, const QString& discount, const QString& version) {
  return w.FinishSegment(QStringLiteral("CN1*") +
                         QStringList{type, amount, percentage, code, discount, version}.join(kStar));
}

QString WriteK3(X12Writer& w, const QString& fileInformation) {
  const QString info = StripX12Delimiters(fileInformation);
  // The test follows the stripping, so text made up only of delimiters writes no segment.
  if (info.isEmpty()) return QString();
  return w.FinishSegment(QStringLiteral("K3*") + info);
}

QString WriteCR1(X12Writer& w, const CR1Fields& f) {
  const QString weight = f.weight.left(10);
  QString reason = AlphaNumOnly(UpperAscii(f.reason).left(1), false);
  // Reason is at most one letter or digit at this point. A dash has to be gone already, since it
  // would be found between the letters of the list.
  if (reason.isEmpty() || !QStringLiteral("A-B-C-D-E").contains(reason)) reason.clear();
  const QString distance = AlphaNumOnly(f.distance.left(15), false);
  // The cut comes before the stripping here, so removed delimiters count toward the 80 and the
  // text sent can be shorter.
  const QString roundTrip = StripX12Delimiters(UpperAscii(f.roundTripPurpose.left(80)));
  const QString stretcher = StripX12Delimiters(UpperAscii(f.stretcherPurpose.left(80)));
  QString s = QStringLiteral("CR1*");
  // A missing weight or distance still writes two stars, the same number as a filled pair, so
  // later elements do not shift. Weight 150, reason A and distance 12 give
  // "CR1*LB*150**A*DH*12***", followed by the round trip purpose in CR109.
  s += weight.isEmpty() ? QStringLiteral("**") : QStringLiteral("LB*") + weight + kStar;
  s += kStar + reason + kStar;
  s += distance.isEmpty() ? QStringLiteral("**") : QStringLiteral("DH*") + distance + kStar;
  s += QStringLiteral("**") + roundTrip + kStar + stretcher;
  return w.FinishSegment(s);
}

QString WriteCR2(X12Writer& w, const std::array<QString, 12>& values) {
  QStringList parts(values.begin(), values.end());
  return w.FinishSegment(QStringLiteral("CR2*") + parts.join(kStar));
}

// The duration is in months, shown by MO. Either value missing means no segment, since neither is
// of use alone.
QString WriteCR3(X12Writer& w, const QString& certificationType, const QString& duration) {
  if (certificationType.isEmpty() || duration.isEmpty()) return QString();
  return w.FinishSegment(QStringLiteral("CR3*") + certificationType + QStringLiteral("*MO*") + duration);
}

// The five condition places are written whether filled or not, so callers should fill them from
// the front to avoid gaps.
QString WriteCRC(X12Writer& w, const QString& category, const QString& indicator,
                 const std::array<QString, 5>& conditions) {
  QStringList parts{category, indicator};
  parts.append(QStringList(conditions.begin(), conditions.end()));
  return w.FinishSegment(QStringLiteral("CRC*") + parts.join(kStar));
}

QString WriteCL1(X12Writer& w, const QString& admissionType, const QString& admissionSource,
                 const QString& patientStatus) {
  return w.FinishSegment(QStringLiteral("CL1*") + admissionType + kStar + admissionSource + kStar + patientStatus);
}

// The order is fixed by position: two amounts, five remark codes in MOA03 to MOA07, then two more
// amounts. An empty remark keeps its place so that the last amounts stay in MOA08 and MOA09.
QString WriteMOA(X12Writer& w, Money reimbursementRate, Money hcpcsPayable,
                 const std::array<QString, 5>& remarks, Money esrdPayment, Money nonPayableProfessional) {
  QStringList parts{FormatSignedAmount(reimbursementRate), FormatSignedAmount(hcpcsPayable)};
  parts.append(QStringList(remarks.begin(), remarks.end()));
  parts << FormatSignedAmount(esrdPayment) << FormatSignedAmount(nonPayableProfessional);
  return w.FinishSegment(QStringLiteral("MOA*") + parts.join(kStar));
}

// The first code is written without a test, so the list must hold at least one. An empty code
// later on leaves a lone star: J45.909, nothing and E11.9 give "HI*ABK:J45909**ABF:E119" with
// those qualifiers. Codes after the twelfth are not written.
QString WriteHI(X12Writer& w, const QList<HICode>& codes) {
  const HICode first = at(codes, 0);
  QString s = QStringLiteral("HI*") + first.qualifier + QLatin1Char(':') + AlphaNumOnly(first.code, false);
  for (qsizetype i = 1; i < 12; ++i) {
    const HICode c = at(codes, i);
    const QString code = AlphaNumOnly(c.code, false);
    s += code.isEmpty() ? kStar : kStar + c.qualifier + QLatin1Char(':') + code;
  }
  return w.FinishSegment(s);
}

QString WriteHIConditionCodes(X12Writer& w, const QStringList& codes) {
  QString s = QStringLiteral("HI*BG:") + AlphaNumOnly(at(codes, 0), false);
  // Same layout as WriteHI with a fixed BG qualifier, but it stops after eleven codes.
  for (qsizetype i = 1; i < 11; ++i) {
    const QString code = AlphaNumOnly(at(codes, i), false);
    s += code.isEmpty() ? kStar : QStringLiteral("*BG:") + code;
  }
  return w.FinishSegment(s);
}

// The first span is written as given, so it needs a code and both dates; the second is added only
// when it has a code.
QString WriteHIOccurrenceSpans(X12Writer& w, const OccurrenceSpan& span1, const OccurrenceSpan& span2) {
  QString s = QStringLiteral("HI*BI:") + span1.code + QStringLiteral(":RD8:") + FormatDateValue(span1.from) +
              QLatin1Char('-') + FormatDateValue(span1.to);
  if (!span2.code.isEmpty())
    s += QStringLiteral("*BI:") + span2.code + QStringLiteral(":RD8:") + FormatDateValue(span2.from) +
         QLatin1Char('-') + FormatDateValue(span2.to);
  return w.FinishSegment(s);
}

QString WriteHIDated(X12Writer& w, const QString& qualifier, const QList<DatedCode>& codes) {
  // The qualifier may come as "BBR", "*BBR" or "BBR:"; each ends up as "*BBR:". That star also
  // separates the first element, which is why the segment starts with "HI" alone.
  QString q = qualifier;
  if (!q.startsWith(kStar)) q.prepend(kStar);
  if (!q.endsWith(QLatin1Char(':'))) q += QLatin1Char(':');
  auto element = [&q](const DatedCode& c) -> QString {
    const QString date = FormatDateValue(c.date);
    // A code whose date formats to nothing is sent without the D8 part, not dropped.
    return q + c.code + (date.isEmpty() ? QString() : QStringLiteral(":D8:") + date);
  };
  QString s = QStringLiteral("HI") + element(at(codes, 0));
  // Five codes at most, with a lone star holding the place of an empty one.
  for (qsizetype i = 1; i < 5; ++i) {
    const DatedCode c = at(codes, i);
    s += c.code.isEmpty() ? kStar : element(c);
  }
  return w.FinishSegment(s);
}

QString WriteHIOccurrenceCodes(X12Writer& w, const QList<DatedCode>& codes) {
  QString s = QStringLiteral("HI");
  for (qsizetype i = 0; i < 8 && i < codes.size(); ++i) {
    const QString code = AlphaNumOnly(codes.at(i).code, false);
    const QString date = FormatDateValue(codes.at(i).date);
    // Here an entry lacking its code or date is skipped without a star, so later ones move up. The
    // limit of eight counts entries looked at, not entries written. At least one should be
    // complete, or only "HI" is passed on.
    if (!code.isEmpty() && !date.isEmpty()) s += QStringLiteral("*BH:") + code + QStringLiteral(":D8:") + date;
  }
  return w.FinishSegment(s);
}

QString WriteHIValueCodes(X12Writer& w, const QList<ValueCode>& codes) {
  const ValueCode first = at(codes, 0);
  // The three colons leave two components empty, so the amount becomes the fifth: code 80 with
  // amount 12 gives "BE:80:::12". The first entry is written untested, so the list should not be
  // empty.
  QString s = QStringLiteral("HI*BE:") + first.code + QStringLiteral(":::") + first.amount;
  for (qsizetype i = 1; i < 12; ++i) {
    const ValueCode c = at(codes, i);
    s += c.code.isEmpty() ? kStar : QStringLiteral("*BE:") + c.code + QStringLiteral(":::") + c.amount;
  }
  return w.FinishSegment(s);
}

}  // namespace ANSI5010Segments
