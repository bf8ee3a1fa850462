// The 997, 999 and TA1 reports on any received lines: a report always begins
// with its empty line and its colour is one of the three; a file that cannot
// be read as one ends with the conversion error, naming the file, and the
// report as far as written begins the same way; nothing else escapes.
#include "fuzz/FuzzTarget.h"
#include "inbox/AcknowledgementReport.h"
#include "platform/FileFiling.h"

namespace {

void convert(ReportConverter converter, const QStringList& lines, const ReportSource& source) {
  try {
    const ConvertedReport report = converter(lines, source);
    FUZZ_CHECK(!report.lines.isEmpty() && report.lines.first().isEmpty(), lines.join(u'\n'));
    FUZZ_CHECK(report.colour == ReportColour::Unchanged || report.colour == ReportColour::Red ||
                   report.colour == ReportColour::Blue,
               lines.join(u'\n'));
    // A report line never holds a line break of its own.
    for (const QString& line : report.lines)
      FUZZ_CHECK(!line.contains(u'\n') && !line.contains(u'\r'), line);
    // A file with any segment at all began with an interchange, and so with its title.
    bool blank = true;
    for (const QString& line : lines) blank = blank && line.trimmed().isEmpty();
    FUZZ_CHECK(blank || report.lines.size() >= 2, lines.join(u'\n'));
  } catch (const ReportConversionError& e) {
    FUZZ_CHECK(e.message().startsWith(QStringLiteral("The file ") + source.path), e.message());
    FUZZ_CHECK(!e.partial().isEmpty() && e.partial().first().isEmpty(), e.message());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The viewer's lines, as the inbox loads a file.
  const QStringList lines = FileFiling::SplitLines(QString::fromLatin1(Fuzz::bytes(data, size)));
  convert(Convert997, lines, {"ACK.997", "997", "/reports/ACK.997", "AVAILITY"});
  convert(Convert999, lines, {"ACK.999", "999", "/reports/ACK.999", "AVAILITY"});
  return 0;
}
