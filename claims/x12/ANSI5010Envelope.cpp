// Interchange envelope, transaction set frame, BHT and HL.
#include "claims/x12/ANSI5010Segments.h"
#include "claims/x12/X12Text.h"
#include "platform/Clock.h"

namespace ANSI5010Segments {

using text::PadOrCut;

namespace {
const QString kStar = QStringLiteral("*");

QString nineDigits(qint64 number) { return PadOrCut(QString::number(number), QStringLiteral("0"), 9, true); }
QString fourDigitsAtLeast(int number) {
  return QString::number(number).rightJustified(4, QLatin1Char('0'));
}
// Blank-padded or cut to its width: the receiver reads the ISA by position.
QString fixed(const QString& value, int width) { return PadOrCut(value, QStringLiteral(" "), width, false); }
}  // namespace

QString WriteISA(const X12Writer& w, const ISAFields& f) {
  const QDateTime now = Clock::now();
  QString s = QStringLiteral("ISA");
  s += kStar + (f.authorization.isEmpty() ? QStringLiteral("00") : QStringLiteral("03"));
  s += kStar + fixed(f.authorization, 10);
  s += kStar + (f.security.isEmpty() ? QStringLiteral("00") : QStringLiteral("01"));
  s += kStar + fixed(f.security, 10);
  s += kStar + fixed(f.senderQualifier, 2);
  s += kStar + fixed(f.senderId, 15);
  s += kStar + fixed(f.receiverQualifier, 2);
  s += kStar + fixed(f.receiverId, 15);
  s += kStar + now.toString(QStringLiteral("yyMMdd"));
  s += kStar + now.toString(QStringLiteral("HHmm"));
  s += kStar + fixed(f.repetitionSeparator, 1);
  s += kStar + QStringLiteral("00501");
  s += kStar + nineDigits(f.controlNumber);
  s += kStar + fixed(f.acknowledgment, 1);
  s += kStar + fixed(f.usage, 1);
  s += kStar + QLatin1Char(X12Writer::ComponentSeparator) + QLatin1Char(X12Writer::SegmentTerminator);
  return w.FinishEnvelope(s);
}

QString WriteGS(const X12Writer& w, const QString& functionalId, const QString& senderCode,
                const QString& receiverCode, qint64 groupControlNumber, const QString& version) {
  const QDateTime now = Clock::now();
  return w.FinishEnvelope(QStringLiteral("GS*") + functionalId + kStar + senderCode + kStar +
                          receiverCode + kStar + now.toString(QStringLiteral("yyyyMMdd")) + kStar +
                          now.toString(QStringLiteral("HHmm")) + kStar +
                          QString::number(groupControlNumber) + QStringLiteral("*X*") + version +
                          QStringLiteral("~"));
}

QString WriteGE(const X12Writer& w, int transactionSets, qint64 groupControlNumber) {
  return w.FinishEnvelope(QStringLiteral("GE*") + QString::number(transactionSets) + kStar +
                          QString::number(groupControlNumber) + QStringLiteral("~"));
}

QString WriteIEA(const X12Writer& w, int functionalGroups, qint64 interchangeControlNumber) {
  return w.FinishEnvelope(QStringLiteral("IEA*") + QString::number(functionalGroups) + kStar +
                          nineDigits(interchangeControlNumber) + QStringLiteral("~"));
}

QString WriteST(X12Writer& w, const QString& identifier, int controlNumber,
                const QString& conventionReference) {
  return w.FinishSegment(QStringLiteral("ST*") + identifier + kStar +
                         fourDigitsAtLeast(controlNumber) + kStar + conventionReference);
}

QString WriteSE(X12Writer& w, int controlNumber) {
  return w.FinishSegment(QStringLiteral("SE*") + QString::number(w.SegmentCount + 1) + kStar +
                         fourDigitsAtLeast(controlNumber));
}

QString WriteBHT(X12Writer& w, const QString& purpose, const QString& reference,
                 const QString& transactionType, const QString& structure) {
  const QDateTime now = Clock::now();
  return w.FinishSegment(QStringLiteral("BHT*") + structure + kStar + purpose + kStar + reference +
                         kStar + now.toString(QStringLiteral("yyyyMMdd")) + kStar +
                         now.toString(QStringLiteral("HHmm")) + kStar + transactionType);
}

QString WriteHL(X12Writer& w, int id, int parent, const QString& level, const QString& child) {
  const QString parentText = parent == 0 ? QString() : QString::number(parent);
  return w.FinishSegment(QStringLiteral("HL*") + QString::number(id) + kStar + parentText + kStar +
                         level + kStar + child);
}

}  // namespace ANSI5010Segments
