// The 835 index over any received bytes, normalised as the intake does, into
// a fresh index folder: a file it takes gets one EOBS row per ST..SE pair, in
// file order, with the set's control number, and lands in the index folder; a
// file it refuses stays where it was and leaves no row.
#include <QFileInfo>

#include "fuzz/Eob835Model.h"
#include "fuzz/FuzzTarget.h"
#include "platform/Database.h"
#include "platform/FileFiling.h"
#include "remittance/EobIndex.h"
#include "remittance/Tfrm835View.h"
#include "shell/X12FileHelpers.h"


extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Tfrm835View& view = *new Tfrm835View;  // never destroyed, see FuzzTarget.h
  const QByteArray input = Fuzz::bytes(data, size);
  const QString work = Fuzz::freshDir(QStringLiteral("work"));
  const QString index = Fuzz::freshDir(QStringLiteral("index"));
  const QString path = Fuzz::writeFile(work + QStringLiteral("CHECKS.835"), input);
  char e = 0, c = 0, t = 0;
  const QByteArray normalised = NormalizedX12Content(path, e, c, t);
  const QStringList lines = FileFiling::SplitLines(QString::fromLatin1(normalised));
  if (e == 0) return 0;  // no element separator: nothing the intake hands on

  auto hex = [&] { return QString::fromLatin1(input.toHex()); };
  bool refused = false;
  try {
    view.AddFile(path, index, e, c, Fuzz::lineTerminator(lines).toLatin1(), normalised);
  } catch (const EobIndexError&) {
    refused = true;
  }
  QList<QVariantMap> rows;
  {
    auto db = Database::openFolder(index);
    if (db->tableExists(QStringLiteral("EOBS"))) rows = db->rows(QStringLiteral(R"(SELECT * FROM "EOBS" ORDER BY "ID")"));
  }
  const bool filed = QFileInfo::exists(index + QStringLiteral("CHECKS.835"));
  const bool waiting = QFileInfo::exists(path);
  FUZZ_CHECK(filed != waiting, hex());
  if (waiting) {
    FUZZ_CHECK(refused && rows.isEmpty(), hex());
    FUZZ_CHECK(Fuzz::readFile(path) == input, hex());
    return 0;
  }
  FUZZ_CHECK(Fuzz::readFile(index + QStringLiteral("CHECKS.835")) == normalised, hex());
  const QStringList sets = Fuzz::closedSets(lines, QLatin1Char(e), Fuzz::lineTerminator(lines));
  FUZZ_CHECK(rows.size() == sets.size(), hex());
  for (int i = 0; i < rows.size(); ++i) {
    FUZZ_CHECK(rows[i].value(QStringLiteral("TransactionSetControl")).toString() == sets[i],
               hex());
    FUZZ_CHECK(rows[i].value(QStringLiteral("FileName")).toString() == QLatin1String("CHECKS.835"), QString());
  }
  return 0;
}
