#include "claims/x12/X12Writer.h"

#include <QFileDevice>
#include <QIODevice>

#include "claims/x12/X12Text.h"

// ---------------------------------------------------------------------------
// Text cleaning

namespace ANSI5010Segments::text {

QString Trim(const QString& text) {
  const auto isBlankOrControl = [](QChar c) { return c.unicode() <= 0x20; };
  qsizetype begin = 0;
  qsizetype end = text.size();
  while (begin < end && isBlankOrControl(text.at(begin))) ++begin;
  while (end > begin && isBlankOrControl(text.at(end - 1))) --end;
  return text.mid(begin, end - begin);
}

}  // namespace ANSI5010Segments::text

// ---------------------------------------------------------------------------
// Writer context

QString X12Writer::RepetitionSeparatorFor(const QString& partnerCode) {
  return partnerCode == QLatin1String("TMHP") ? QStringLiteral("|") : QStringLiteral("^");
}

QString X12Writer::FinishSegment(const QString& raw) {
  if (raw.isEmpty()) return QString();
  QString segment = raw;
  if (!segment.endsWith(QLatin1Char(SegmentTerminator))) {
    qsizetype end = segment.size();
    while (end > 0 && (segment.at(end - 1) == QLatin1Char(ElementSeparator) ||
                       segment.at(end - 1) == QLatin1Char(ComponentSeparator)))
      --end;
    segment.truncate(end);
    // An identifier left without any element is a segment with nothing to say.
    if (!segment.contains(QLatin1Char(ElementSeparator))) return QString();
    segment += QLatin1Char(SegmentTerminator);
  }
  ++SegmentCount;
  if (DiagnosticMode)
    segment = CurrentLoopLabel + segment + QString::number(SegmentCount) + QStringLiteral("\r\n");
  return segment;
}

QString X12Writer::FinishEnvelope(const QString& segmentWithTerminator) const {
  return DiagnosticMode ? segmentWithTerminator + QStringLiteral("\r\n") : segmentWithTerminator;
}

void X12Writer::attach(QIODevice* device) {
  device_ = device;
  buffer_ = nullptr;
}

void X12Writer::attach(QByteArray* buffer) {
  buffer_ = buffer;
  device_ = nullptr;
}

void X12Writer::detach() {
  device_ = nullptr;
  buffer_ = nullptr;
}

void X12Writer::write(const QString& text) {
  if (text.isEmpty()) return;
  if (buffer_) {
    // Latin-1 straight into the buffer, as toLatin1 gives it ('?' for any
    // other character), without a copy of every segment.
    const qsizetype at = buffer_->size();
    buffer_->resize(at + text.size());
    char* out = buffer_->data() + at;
    const char16_t* in = reinterpret_cast<const char16_t*>(text.utf16());
    for (qsizetype i = 0; i < text.size(); ++i) out[i] = in[i] > 0xff ? '?' : char(in[i]);
    return;
  }
  const QByteArray bytes = text.toLatin1();
  if (!device_) return;
  auto* file = qobject_cast<QFileDevice*>(device_);
  const QString target = file ? file->fileName() : QStringLiteral("the claim file");
  if (device_->write(bytes) != bytes.size())
    throw X12OutputError("Could not write to " + target.toStdString() + ": " +
                         device_->errorString().toStdString());
  // Each segment reaches the file as soon as it is written, so a build that
  // stops midway leaves everything it wrote for the diagnostic view.
  if (file && !file->flush())
    throw X12OutputError("Could not write to " + target.toStdString() + ": " +
                         file->errorString().toStdString());
}

// ---------------------------------------------------------------------------
// Formatting core

namespace ANSI5010Segments {
namespace {

// Decimal text of a non-negative count of units of 10^-decimals, with no
// leading zero before the point and no trailing zeros or trailing point.
QString plainDecimal(int64_t scaled, int decimals) {
  int64_t unit = 1;
  for (int i = 0; i < decimals; ++i) unit *= 10;
  const int64_t whole = scaled / unit;
  int64_t fraction = scaled % unit;
  QString out = whole == 0 ? QString() : QString::number(whole);
  if (fraction != 0) {
    QString digits = QString::number(fraction).rightJustified(decimals, QLatin1Char('0'));
    while (digits.endsWith(QLatin1Char('0'))) digits.chop(1);
    out += QLatin1Char('.') + digits;
  }
  return out;
}

// Magnitude of a Money value rounded half away from zero to the given decimals
// (0..4), as a count of units of 10^-decimals.
int64_t roundedMagnitude(Money value, int decimals) {
  int64_t divisor = 1;
  for (int i = decimals; i < 4; ++i) divisor *= 10;
  const int64_t raw = value.raw();
  // Negating INT64_MIN overflows; no amount of the system comes near it.
  const int64_t magnitude = raw < 0 ? -raw : raw;
  return (magnitude + divisor / 2) / divisor;
}

}  // namespace

bool InCodeList(const QString& value, const QString& listText) {
  if (value.isEmpty()) return false;
  return listText.contains(QLatin1Char(';') + value + QLatin1Char(';'));
}

QString UpperAscii(const QString& text) {
  // Most texts have no small letter: they are handed back as they are.
  const qsizetype size = text.size();
  qsizetype i = 0;
  while (i < size && !(text.at(i).unicode() >= 'a' && text.at(i).unicode() <= 'z')) ++i;
  if (i == size) return text;
  QString out = text;
  QChar* c = out.data();
  for (; i < size; ++i) {
    const char16_t u = c[i].unicode();
    if (u >= 'a' && u <= 'z') c[i] = QChar(u - 'a' + 'A');
  }
  return out;
}

namespace {

// StripX12Delimiters would return the text as it is: no delimiter in it and
// no blank or control character at its end. Most elements are such texts.
bool alreadyStripped(const QString& value) {
  if (!value.isEmpty() && value.back().unicode() <= 0x20) return false;
  for (QChar c : value) {
    const char16_t u = c.unicode();
    if (u == '*' || u == ':' || u == '~' || u == '\r' || u == '\n') return false;
  }
  return true;
}

}  // namespace

QString CleanElement(const QString& value, int maxLength, QChar mode) {
  QString out = UpperAscii(alreadyStripped(value) ? value : text::StripX12Delimiters(value));
  const char16_t m = mode.unicode();
  if (m == 'L' || m == 'l' || m == 'R' || m == 'r') {
    if (out.size() > maxLength) out.truncate(maxLength < 0 ? 0 : maxLength);
    return out;
  }
  return text::Trim(out);
}

QString FormatAmount(Money amount, bool zeroAsText) {
  const int64_t cents = roundedMagnitude(amount, 2);
  if (cents == 0) return zeroAsText ? QStringLiteral("0") : QString();
  return plainDecimal(cents, 2);
}

QString FormatSignedAmount(Money amount) {
  const int64_t cents = roundedMagnitude(amount, 2);
  if (cents == 0) return QString();
  return (amount.isNegative() ? QStringLiteral("-") : QString()) + plainDecimal(cents, 2);
}

QString FormatServiceQuantity(Quantity quantity) {
  const int64_t thousandths = roundedMagnitude(quantity, 3);
  if (thousandths == 0) return QStringLiteral("0");
  return plainDecimal(thousandths, 3);
}

QString FormatAdjustmentQuantity(Quantity quantity) {
  const int64_t thousandths = roundedMagnitude(quantity, 3);
  if (thousandths == 0) return QString();
  return (quantity.isNegative() ? QStringLiteral("-") : QString()) + plainDecimal(thousandths, 3);
}

QString FormatDateValue(const QDate& date) {
  static const QDate zeroDay(1899, 12, 30);
  if (!date.isValid() || date <= zeroDay) return QString();
  // Several dates a line: the digits are written directly for four-digit
  // years, as the general formatter would write them.
  int y = 0, m = 0, d = 0;
  date.getDate(&y, &m, &d);
  if (y > 9999) return date.toString(QStringLiteral("yyyyMMdd"));
  const char16_t text[8] = {char16_t(u'0' + y / 1000), char16_t(u'0' + y / 100 % 10), char16_t(u'0' + y / 10 % 10),
                            char16_t(u'0' + y % 10),    char16_t(u'0' + m / 10),       char16_t(u'0' + m % 10),
                            char16_t(u'0' + d / 10),    char16_t(u'0' + d % 10)};
  return QString(reinterpret_cast<const QChar*>(text), 8);
}

}  // namespace ANSI5010Segments
