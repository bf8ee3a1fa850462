// The claim map of any file filed as a sent 837: either the reader's error
// naming the file, or entries whose blocks begin at a subscriber HL after
// their ST and end at or after it, unmarked, each written as one line of six
// fields and "~".
#include "fuzz/FuzzTarget.h"
#include "inbox/SentClaimMap.h"
#include "shell/X12FileHelpers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString path = Fuzz::writeFile(Fuzz::freshDir(QStringLiteral("map")) + QStringLiteral("600000001.837"),
                                       Fuzz::bytes(data, size));
  QList<SentClaim> map;
  try {
    map = SentClaimMap::read(path);
  } catch (const X12FileError& e) {
    FUZZ_CHECK(QString::fromStdString(e.what()).startsWith(QStringLiteral("The file ") + path), e.what());
    return 0;
  }
  for (const SentClaim& entry : map) {
    // A subscriber HL follows ST at the earliest; a block ends before the next
    // subscriber HL or SE, so it holds its HL at least.
    FUZZ_CHECK(entry.first >= 2 && entry.last >= entry.first, entry.text());
    FUZZ_CHECK(!entry.rejected, entry.text());
    const QString text = entry.text();
    FUZZ_CHECK(text.endsWith(QLatin1String("**~")), text);
    FUZZ_CHECK(entry.chartNumber.size() <= 8, text);
    FUZZ_CHECK(!text.contains(u'\n') && !text.contains(u'\r'), text);
  }
  return 0;
}
