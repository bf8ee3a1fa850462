// The normalisers of received X12 files over any bytes: they only drop and add
// line breaks (the text up to a Ctrl-Z is otherwise kept byte for byte), the
// in-memory bytes are what the rewrite writes, and normalising a normalised
// file changes nothing (a file left waiting is normalised again at the next
// import).
#include "fuzz/FuzzTarget.h"
#include "shell/X12FileHelpers.h"

namespace {

QByteArray withoutLineBreaks(QByteArray bytes) {
  bytes.replace('\r', QByteArray());
  bytes.replace('\n', QByteArray());
  return bytes;
}

QByteArray textPart(const QByteArray& bytes) {
  const qsizetype end = bytes.indexOf(char(26));
  return end >= 0 ? bytes.left(end) : bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray input = Fuzz::bytes(data, size);
  const QString folder = Fuzz::freshDir(QStringLiteral("normalize"));
  const QString path = Fuzz::writeFile(folder + QStringLiteral("IN.X12"), input);

  char e = 0, c = 0, t = 0;
  const QByteArray inMemory = NormalizedX12Content(path, e, c, t);
  FUZZ_CHECK(Fuzz::readFile(path) == input, QStringLiteral("the content call changed the file"));
  char e2 = 0, c2 = 0, t2 = 0;
  NormalizeX12File(path, e2, c2, t2);
  const QByteArray rewritten = Fuzz::readFile(path);
  FUZZ_CHECK(rewritten == inMemory, QString::fromLatin1(input.toHex()));
  FUZZ_CHECK(e == e2 && c == c2 && t == t2, QString::fromLatin1(input.toHex()));
  FUZZ_CHECK(withoutLineBreaks(rewritten) == withoutLineBreaks(textPart(input)), QString::fromLatin1(input.toHex()));

  char e3 = 0, c3 = 0, t3 = 0;
  NormalizeX12File(path, e3, c3, t3);
  FUZZ_CHECK(Fuzz::readFile(path) == rewritten, QString::fromLatin1(input.toHex()));

  Fuzz::writeFile(path, input);
  NormalizeX12FileCountedShort(path);
  FUZZ_CHECK(withoutLineBreaks(Fuzz::readFile(path)).startsWith(withoutLineBreaks(textPart(input))) ||
                 textPart(input).size() < 3,
             QString::fromLatin1(input.toHex()));
  StripLineBreaks(path);
  FUZZ_CHECK(!Fuzz::readFile(path).contains('\n') && !Fuzz::readFile(path).contains('\r'), QString());
  return 0;
}
