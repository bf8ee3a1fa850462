// The intake's classifier and file rules on any received bytes, normalised as
// the intake does: the kind found is one the inbox knows, the ISA check agrees
// with the separators the classifier reads, and the rules on a file name never
// pass a name that could leave its folder.
#include "fuzz/FuzzTarget.h"
#include "inbox/ReportIntake.h"
#include "platform/FileFiling.h"
#include "shell/X12FileHelpers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray input = Fuzz::bytes(data, size);
  const QString folder = Fuzz::freshDir(QStringLiteral("classify"));
  const QString path = Fuzz::writeFile(folder + QStringLiteral("IN.X12"), input);
  char e = 0, c = 0, t = 0;
  const QByteArray normalised = NormalizedX12Content(path, e, c, t);
  const QStringList lines = FileFiling::SplitLines(QString::fromLatin1(normalised));

  const ReportIntake::X12Kind kind = ReportIntake::ClassifyInterchange(lines);
  static const QStringList kKinds = {"", "835", "270", "271", "997", "999", "837", "277", "277CA"};
  FUZZ_CHECK(kKinds.contains(kind.ext), kind.ext);
  if (kind.is835)
    FUZZ_CHECK(lines.size() > 2 && lines.at(2).startsWith(QStringLiteral("ST") + QLatin1Char(kind.element) + QStringLiteral("835")),
               QString::fromLatin1(input.toHex()));
  if (!lines.isEmpty() && IsaProblem(lines.first()).isEmpty()) {
    FUZZ_CHECK(kind.element == e, QString::fromLatin1(input.toHex()));
    FUZZ_CHECK(kind.component == c, QString::fromLatin1(input.toHex()));
  }
  const int type = ReportIntake::TypeForExt(kind.ext);
  FUZZ_CHECK(type == 5 || type == 10, kind.ext);

  // The first line as a file name: one the rule passes is a plain name.
  const QString name = lines.isEmpty() ? QString() : lines.first().left(250);
  if (ReportIntake::FileNameProblem(name).isEmpty()) {
    FUZZ_CHECK(!name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')), name);
    FUZZ_CHECK(name != QLatin1String(".") && name != QLatin1String("..") && !name.isEmpty(), name);
    FUZZ_CHECK(QDir::cleanPath(folder + name).startsWith(folder), name);
  }
  return 0;
}
