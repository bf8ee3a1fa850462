// The segment splitters and the segment checks of the X12 helpers, on any
// text: the pieces join back to the segment, splitting agrees with the plain
// reading of the rule, and the ISA check accepts only what the normaliser's
// separators can be read from.
#include "fuzz/FuzzTarget.h"
#include "shell/X12FileHelpers.h"

namespace {

// The rule read plainly: the pieces between separators, and the last piece
// without a terminator found at its second character or later.
QStringList splitPlainly(const QString& segment, QChar separator, QChar terminator) {
  QStringList out = segment.split(separator, Qt::KeepEmptyParts);
  QString& last = out.last();
  const qsizetype end = last.indexOf(terminator);
  if (end >= 1) last.truncate(end);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // The first two bytes pick the separator and the terminator, as an ISA does.
  const QChar separator = QLatin1Char(char(data[0]));
  const QChar terminator = QLatin1Char(char(data[1]));
  const QString text = QString::fromLatin1(Fuzz::bytes(data + 2, size - 2));

  const QStringList pieces = SplitSegment(text, QString(separator), QString(terminator));
  FUZZ_CHECK(!pieces.isEmpty(), text);
  if (separator != terminator) {
    FUZZ_CHECK(pieces == splitPlainly(text, separator, terminator), text);
    // Joined again, the pieces are the segment up to the terminator they lost.
    const QString joined = pieces.join(separator);
    FUZZ_CHECK(text.startsWith(joined), text);
    FUZZ_CHECK(joined.size() == text.size() || text.at(joined.size()) == terminator, text);
  }
  FUZZ_CHECK(SplitSegment(text, QString(), QString(terminator)).size() == 1, text);
  FUZZ_CHECK(SplitOnChar(text, separator).join(separator) == text, text);

  const QStringList lines = text.split(terminator);
  const qsizetype overlong = FirstOverlongSegment(lines);
  FUZZ_CHECK(overlong == -1 || lines.at(overlong).size() > kMaxX12SegmentLength, text);

  const QString problem = IsaProblem(text);
  if (problem.isEmpty()) {
    FUZZ_CHECK(text.startsWith(QLatin1String("ISA")) && text.size() >= 105, text);
    const QChar e = text.at(3);
    const QStringList isa = SplitSegment(text.left(105), QString(e), QString());
    FUZZ_CHECK(isa.size() == 17 && isa.at(16).size() == 1, text);
  }
  return 0;
}
