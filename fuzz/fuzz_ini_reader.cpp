// The settings-file reader on any bytes: what it reads survives a save and a
// second reading unchanged (sections, keys and every character of every
// value), and a second save writes the same bytes as the first.
#include "fuzz/FuzzTarget.h"
#include "platform/IniFile.h"

namespace {

struct Content {
  QStringList sections;
  QMap<QString, QStringList> keys;
  QMap<QString, QString> values;
  bool operator==(const Content&) const = default;
};

Content read(const IniFile& ini) {
  Content c;
  c.sections = ini.sections();
  for (const QString& s : c.sections) {
    c.keys.insert(s, ini.keys(s));
    for (const QString& k : ini.keys(s)) c.values.insert(s + QLatin1Char('\n') + k, ini.readString(s, k));
  }
  return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray input = Fuzz::bytes(data, size);
  const QString folder = Fuzz::freshDir(QStringLiteral("ini"));
  const QString path = Fuzz::writeFile(folder + QStringLiteral("SETTINGS.INI"), input);

  Content first;
  {
    IniFile ini(path);
    first = read(ini);
    for (const QString& s : first.sections)
      for (const QString& k : first.keys.value(s)) {
        (void)ini.readInteger(s, k, 7);
        (void)ini.readBool(s, k, true);
      }
    FUZZ_CHECK(ini.save(), ini.errorString());
  }
  const QByteArray saved = Fuzz::readFile(path);
  {
    IniFile ini(path);
    const Content second = read(ini);
    FUZZ_CHECK(second == first, QString::fromLatin1(input.toHex()));
    FUZZ_CHECK(ini.save(), ini.errorString());
  }
  FUZZ_CHECK(Fuzz::readFile(path) == saved, QString::fromLatin1(input.toHex()));
  return 0;
}
