// The clearinghouses' own reports on any received bytes: the pipe records
// read back to their line, the IBR, EBR, DPR and PracticeInsight reports
// either become their report or stop with an error naming the file and the
// line, the IBR is red exactly when a claim is rejected, and the CareVu CSV
// summary counts every loaded row once.
#include <QRegularExpression>

#include "fuzz/FuzzTarget.h"
#include "inbox/PipeRecords.h"
#include "inbox/converters/CareVuResponseTable.h"
#include "inbox/converters/ClearinghouseReports.h"
#include "platform/FileFiling.h"
#include "shell/ReceiverSettings.h"

namespace {

using Converter = ConvertedReport (*)(const QStringList&, const ReportSource&);

void checkRecords(const QStringList& lines) {
  for (int i = 0; i < lines.size(); ++i) {
    const QString& line = lines.at(i);
    const PipeRecord r = PipeRecord::read(line, i + 1);
    FUZZ_CHECK(r.count() >= 1 && r.field(r.count()).isEmpty() && r.line() == i + 1, line);
    // Joined again, the fields are the line up to its last '|' ("NA" read as empty).
    QStringList fields;
    for (int f = 0; f < r.count(); ++f) fields << r.field(f);
    const qsizetype last = line.lastIndexOf(u'|');
    QStringList original = (last < 0 ? line : line.left(last)).split(u'|');
    for (QString& f : original)
      if (f == QLatin1String("NA")) f.clear();
    FUZZ_CHECK(fields == original, line);
  }
}

// Whether the IBR must be red: a claim record with status "R" (for AVAILITY).
bool ibrRejects(const QStringList& lines) {
  for (int i = 0; i < lines.size(); ++i) {
    const PipeRecord r = PipeRecord::read(lines.at(i), i + 1);
    if (r.type() == QLatin1String("3") && r.field(11) == QLatin1String("R")) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const bool prepared = [] {
    receiverSettings().WorkingDirectory = Fuzz::freshDir(QStringLiteral("working"));
    return true;
  }();
  (void)prepared;
  const QStringList lines = FileFiling::SplitLines(QString::fromLatin1(Fuzz::bytes(data + 1, size - 1)));
  checkRecords(lines);

  // The first byte picks the report.
  static const struct {
    const char* ext;
    const char* partner;
    Converter convert;
  } kReports[] = {
      {"IBR", "AVAILITY", ReportConverters::ConvertIBR},   {"EBR", "AVAILITY", ReportConverters::ConvertEBR},
      {"DPR", "CLAIMMD", ReportConverters::ConvertDPR},    {"RSP", "PRACTICEINSIGHT", ReportConverters::ConvertRSPpi},
      {"CSV", "CAREVU", ReportConverters::ConvertCAREVUCSV},
  };
  const auto& kind = kReports[data[0] % std::size(kReports)];
  receiverSettings().PartnerCode = QLatin1String(kind.partner);
  const QString name = QStringLiteral("REPORT.") + QLatin1String(kind.ext);
  const ReportSource source{name, QLatin1String(kind.ext), QStringLiteral("/reports/") + name, receiverSettings().PartnerCode};
  try {
    const ConvertedReport r = kind.convert(lines, source);
    if (kind.convert == ReportConverters::ConvertIBR)
      FUZZ_CHECK((r.colour == ReportColour::Red) == ibrRejects(lines), lines.join(u'\n'));
    if (kind.convert == ReportConverters::ConvertRSPpi || kind.convert == ReportConverters::ConvertCAREVUCSV)
      FUZZ_CHECK(r.colour == ReportColour::Unchanged, lines.join(u'\n'));
    if (kind.convert == ReportConverters::ConvertCAREVUCSV) {
      FUZZ_CHECK(r.lines.size() >= 5, lines.join(u'\n'));
      int counted = 0;
      for (const QString& line : r.lines.mid(5)) counted += line.mid(11).trimmed().toInt();
      FUZZ_CHECK(counted == careVuResponses().rowCount(), lines.join(u'\n'));
    }
  } catch (const ReportConversionError& e) {
    FUZZ_CHECK(kind.convert != ReportConverters::ConvertRSPpi && kind.convert != ReportConverters::ConvertCAREVUCSV,
               e.message());
    static const QRegularExpression place(QStringLiteral("^The file /reports/REPORT\\.[A-Z]+, line \\d+ \\(record "));
    FUZZ_CHECK(place.match(e.message()).hasMatch(), e.message());
    FUZZ_CHECK(!e.partial().isEmpty() && e.partial().last() == e.message(), e.message());
  }
  return 0;
}
