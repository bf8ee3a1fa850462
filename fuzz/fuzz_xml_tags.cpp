// The XML tag helpers on any text and tag name: a value found is a part of the
// text, the n-th element is found no later than the first, and nothing fails.
// The input is "<tag name or path>\n<text>".
#include "fuzz/FuzzTarget.h"
#include "shell/WebParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString input = QString::fromUtf8(Fuzz::bytes(data, size));
  const qsizetype cut = input.indexOf(QLatin1Char('\n'));
  if (cut < 0) return 0;
  const QString path = input.left(cut);
  const QString text = input.mid(cut + 1);
  const QString name = path.section(QLatin1Char('/'), -1);

  const int count = WebParser::CountTags(text, name);
  FUZZ_CHECK(count >= 0 && (count == 0 || text.contains(QLatin1Char('<') + name + QLatin1Char('>'))), input);
  const QString value = WebParser::GetTagValue(text, path);
  FUZZ_CHECK(value.isEmpty() || text.contains(value), input);
  for (int n : {-1, 0, 1, 2, count, count + 1}) {
    const QString nth = WebParser::GetNthTagValue(text, name, n);
    FUZZ_CHECK(nth.isEmpty() || text.contains(nth), input);
    if (n > count) FUZZ_CHECK(nth.isEmpty(), input);
  }
  if (count >= 1) FUZZ_CHECK(WebParser::GetNthTagValue(text, name, 1) == WebParser::GetTagValue(text, name), input);
  return 0;
}
