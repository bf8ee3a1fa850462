#include "platform/RegistryStore.h"

#include <QDir>
#include <QLockFile>

#include "platform/Folders.h"
#include "platform/IniFile.h"

namespace RegistryStore {
namespace {

// "Software\\Medisoft\\EMC Receiver", "software/medisoft/EMC Receiver/" and
// "\\Software//Medisoft\\EMC Receiver" are one key; stored with backslashes.
QString section(const QString& key) {
  QStringList parts = QString(key).replace(u'/', u'\\').split(u'\\', Qt::SkipEmptyParts);
  return parts.join(u'\\');
}

// Value names become INI keys: characters the INI line format gives a meaning
// (and '%' itself) are percent-encoded, so any name round-trips. The unnamed
// (default) value is "@".
QString percent(QChar c) {
  QString out;
  for (char byte : QString(c).toUtf8()) out += QStringLiteral("%%1").arg(uchar(byte), 2, 16, QLatin1Char('0')).toUpper();
  return out;
}

QString encodeName(const QString& name) {
  if (name.isEmpty()) return QStringLiteral("@");
  QString out;
  for (int i = 0; i < name.size(); ++i) {
    const QChar c = name[i];
    const bool edge = i == 0 || i == name.size() - 1;
    const bool special = c == u'%' || c == u'=' || c == u'/' || c == u'\\' || c == u'@' || c == u'\r' ||
                         c == u'\n' || (i == 0 && (c == u'[' || c == u';')) || (edge && c.isSpace());
    out += special ? percent(c) : QString(c);
  }
  return out;
}

QString decodeName(const QString& key) {
  if (key == QLatin1String("@")) return QString();
  return QString::fromUtf8(QByteArray::fromPercentEncoding(key.toUtf8()));
}

// String values keep their text; only '%' and line breaks are encoded.
QString encodeValue(const QString& value) {
  QString v = value;
  v.replace(u'%', QStringLiteral("%25"));
  v.replace(u'\r', QStringLiteral("%0D"));
  v.replace(u'\n', QStringLiteral("%0A"));
  return v;
}

QString decodeValue(const QString& stored) {
  return QString::fromUtf8(QByteArray::fromPercentEncoding(stored.toUtf8()));
}

// Read-modify-write under a lock, so two processes never lose each other's values.
template <typename Change>
void update(Change change) {
  QLockFile lock(filePath() + QStringLiteral(".lock"));
  lock.setStaleLockTime(0);
  const bool locked = lock.tryLock(5000);
  if (!locked) qWarning("Registry store %s is locked by another process; writing anyway", qPrintable(filePath()));
  IniFile ini(filePath());
  change(ini);
  if (!ini.save()) qWarning("%s", qPrintable(ini.errorString()));
}

}  // namespace

QString filePath() { return Folders::userConfig() + QStringLiteral("registry.ini"); }

QString readString(const QString& key, const QString& valueName, const QString& defaultValue) {
  const IniFile ini(filePath());
  const QString name = encodeName(valueName);
  if (!ini.valueExists(section(key), name)) return defaultValue;
  return decodeValue(ini.readString(section(key), name));
}

void writeString(const QString& key, const QString& valueName, const QString& value) {
  update([&](IniFile& ini) { ini.writeString(section(key), encodeName(valueName), encodeValue(value)); });
}

bool valueExists(const QString& key, const QString& valueName) {
  return IniFile(filePath()).valueExists(section(key), encodeName(valueName));
}

void deleteValue(const QString& key, const QString& valueName) {
  update([&](IniFile& ini) {
    ini.deleteKey(section(key), encodeName(valueName));
    if (ini.keys(section(key)).isEmpty()) ini.eraseSection(section(key));
  });
}

void deleteKey(const QString& key) {
  const QString target = section(key);
  if (target.isEmpty()) return;
  update([&](IniFile& ini) {
    for (const QString& s : ini.sections())
      if (s.compare(target, Qt::CaseInsensitive) == 0 || s.startsWith(target + u'\\', Qt::CaseInsensitive))
        ini.eraseSection(s);
  });
}

QStringList valueNames(const QString& key) {
  QStringList names;
  for (const QString& k : IniFile(filePath()).keys(section(key))) names << decodeName(k);
  return names;
}

QByteArray readBinary(const QString& key, const QString& valueName) {
  const IniFile ini(filePath());
  return QByteArray::fromBase64(ini.readString(section(key), encodeName(valueName)).toLatin1());
}

void writeBinary(const QString& key, const QString& valueName, const QByteArray& value) {
  update([&](IniFile& ini) {
    ini.writeString(section(key), encodeName(valueName), QString::fromLatin1(value.toBase64()));
  });
}

}  // namespace RegistryStore
