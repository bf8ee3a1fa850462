// The 277CA and 27S claim status reports on any received bytes, read as the
// inbox loads a file: the 277CA either becomes its report or shows the file
// as loaded (and is never red then); the 27S either
// becomes its report or stops with an error that names the file and is shown
// below the report as far as it went.
#include "fuzz/FuzzTarget.h"
#include "inbox/converters/ClearinghouseReports.h"
#include "platform/Database.h"
#include "platform/FileFiling.h"
#include "shell/ReceiverSettings.h"

namespace {

// The shared folder with both claim status tables, so that the 277CA is read
// rather than fetched first; one code of each is known.
void prepareSharedTables() {
  static bool done = false;
  if (done) return;
  done = true;
  const QString shared = Fuzz::freshDir(QStringLiteral("shared"));
  receiverSettings().SharedProductDirectory = shared;
  std::unique_ptr<Database> db = Database::openFolder(shared);
  for (const char* table : {"ClaimStatusCodes", "ClaimStatusCategoryCodes"})
    db->exec(QStringLiteral("CREATE TABLE \"%1\" (\"Code\" TEXT, \"Description\" TEXT)").arg(QLatin1String(table)));
  db->exec(QStringLiteral("INSERT INTO \"ClaimStatusCodes\" VALUES ('20', 'Accepted for processing')"));
  db->exec(QStringLiteral("INSERT INTO \"ClaimStatusCategoryCodes\" VALUES ('A1', 'Acknowledgement/Receipt')"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  prepareSharedTables();
  if (size < 1) return 0;
  // The first byte picks the partner, whose rules differ (TMHP's batch id and BHT03).
  receiverSettings().PartnerCode = (data[0] & 1) ? QStringLiteral("TMHP") : QStringLiteral("ZIRMED");
  const QStringList lines = FileFiling::SplitLines(QString::fromLatin1(Fuzz::bytes(data + 1, size - 1)));
  const QString path = QStringLiteral("/reports/R0115.TX0042.277CA");
  const ReportSource acknowledgement{QStringLiteral("R0115.TX0042.277CA"), QStringLiteral("277CA"), path,
                                     receiverSettings().PartnerCode};
  try {
    const ConvertedReport r = ReportConverters::Convert277CA(lines, acknowledgement);
    // A fault shows the file as loaded, in the normal colour.
    if (r.colour == ReportColour::Red) FUZZ_CHECK(r.lines != lines, lines.join(u'\n'));
    if (r.lines != lines && r.lines.size() > 1)
      FUZZ_CHECK(r.lines.at(1) == QLatin1String("\t\t277CA Health Care Claim Acknowledgement"), lines.join(u'\n'));
  } catch (...) {
    FUZZ_CHECK(false, QStringLiteral("the 277CA threw: ") + lines.join(u'\n'));
  }

  const ReportSource response{QStringLiteral("R0115.27S"), QStringLiteral("27S"), QStringLiteral("/reports/R0115.27S"),
                              receiverSettings().PartnerCode};
  try {
    const ConvertedReport r = ReportConverters::Convert27S(lines, response);
    FUZZ_CHECK(r.colour == ReportColour::Unchanged, lines.join(u'\n'));
    FUZZ_CHECK(r.lines.value(0).isEmpty(), lines.join(u'\n'));
  } catch (const ReportConversionError& e) {
    FUZZ_CHECK(e.message().startsWith(QStringLiteral("The file /reports/R0115.27S")), e.message());
    FUZZ_CHECK(!e.partial().isEmpty() && e.partial().last() == e.message(), e.message());
  }
  return 0;
}
