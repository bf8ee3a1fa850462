#include "platform/IniFile.h"

#include <QFile>
#include <optional>
#include <QSaveFile>
#include <QStringDecoder>

namespace {

QString decode(const QByteArray& bytes) {
  QByteArray data = bytes;
  if (data.startsWith("\xEF\xBB\xBF")) data.remove(0, 3);
  QStringDecoder utf8(QStringDecoder::Utf8);
  QString text = utf8(data);
  if (utf8.hasError()) text = QString::fromLatin1(data);  // a file written by an older, 8-bit program
  return text;
}

bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Integers as the classic INI reader takes them: decimal, or hex with "$" or "0x".
std::optional<int> toInteger(const QString& text) {
  const QString t = text.trimmed();
  bool ok = false;
  int value = 0;
  if (t.startsWith(u'$')) value = t.mid(1).toInt(&ok, 16);
  else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) value = t.mid(2).toInt(&ok, 16);
  else value = t.toInt(&ok, 10);
  if (!ok) return std::nullopt;
  return value;
}

}  // namespace

IniFile::IniFile(const QString& path) : path_(path) {
  if (path_.isEmpty()) return;
  QFile f(path_);
  if (!f.open(QIODevice::ReadOnly)) {
    // A file that is there but cannot be read must not be replaced by a save
    // that would hold only this window's keys and drop everyone else's.
    if (f.exists()) unreadable_ = QStringLiteral("Cannot read %1: %2").arg(path_, f.errorString());
    return;
  }
  const QString text = decode(f.readAll());
  Section* current = nullptr;
  for (QString line : text.split(u'\n')) {
    if (line.endsWith(u'\r')) line.chop(1);
    const QString trimmed = line.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(u';')) continue;
    if (trimmed.startsWith(u'[')) {
      const int close = trimmed.lastIndexOf(u']');
      if (close > 0) {
        const QString name = trimmed.mid(1, close - 1).trimmed();
        current = find(name);
        if (!current) {
          sections_.append({name, {}});
          current = &sections_.last();
        }
        continue;
      }
    }
    const int eq = line.indexOf(u'=');
    if (!current || eq < 0) continue;  // nothing before the first section, no bare words
    const QString key = line.left(eq).trimmed();
    if (key.isEmpty()) continue;
    bool seen = false;  // the first of duplicate keys wins
    for (const Entry& e : current->entries) seen = seen || sameName(e.key, key);
    if (!seen) current->entries.append({key, line.mid(eq + 1)});
  }
}

IniFile::Section* IniFile::find(const QString& section) {
  for (Section& s : sections_)
    if (sameName(s.name, section)) return &s;
  return nullptr;
}

const IniFile::Section* IniFile::find(const QString& section) const {
  for (const Section& s : sections_)
    if (sameName(s.name, section)) return &s;
  return nullptr;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& defaultValue) const {
  if (const Section* s = find(section))
    for (const Entry& e : s->entries)
      if (sameName(e.key, key)) return e.value;
  return defaultValue;
}

int IniFile::readInteger(const QString& section, const QString& key, int defaultValue) const {
  if (!valueExists(section, key)) return defaultValue;
  return toInteger(readString(section, key)).value_or(defaultValue);
}

bool IniFile::readBool(const QString& section, const QString& key, bool defaultValue) const {
  return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

bool IniFile::valueExists(const QString& section, const QString& key) const {
  if (const Section* s = find(section))
    for (const Entry& e : s->entries)
      if (sameName(e.key, key)) return true;
  return false;
}

bool IniFile::sectionExists(const QString& section) const { return find(section) != nullptr; }

QStringList IniFile::sections() const {
  QStringList out;
  for (const Section& s : sections_) out << s.name;
  return out;
}

QStringList IniFile::keys(const QString& section) const {
  QStringList out;
  if (const Section* s = find(section))
    for (const Entry& e : s->entries) out << e.key;
  return out;
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value) {
  // One line per value: a line break would end the value and start a stray key.
  QString v = value;
  v.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
  v.replace(u'\r', u' ');
  v.replace(u'\n', u' ');
  Section* s = find(section);
  if (!s) {
    sections_.append({section, {}});
    s = &sections_.last();
  }
  for (Entry& e : s->entries)
    if (sameName(e.key, key)) {
      e.value = v;
      return;
    }
  s->entries.append({key, v});
}

void IniFile::writeInteger(const QString& section, const QString& key, int value) {
  writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString& section, const QString& key, bool value) {
  writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::deleteKey(const QString& section, const QString& key) {
  if (Section* s = find(section))
    for (int i = 0; i < s->entries.size(); ++i)
      if (sameName(s->entries[i].key, key)) {
        s->entries.removeAt(i);
        return;
      }
}

void IniFile::eraseSection(const QString& section) {
  for (int i = 0; i < sections_.size(); ++i)
    if (sameName(sections_[i].name, section)) {
      sections_.removeAt(i);
      return;
    }
}

bool IniFile::save() {
  error_.clear();
  if (path_.isEmpty()) {
    error_ = QStringLiteral("No settings file name given");
    return false;
  }
  if (!unreadable_.isEmpty()) {
    error_ = unreadable_;
    return false;
  }
  QString text;
  for (const Section& s : sections_) {
    if (!text.isEmpty()) text += u'\n';
    text += u'[' + s.name + QStringLiteral("]\n");
    for (const Entry& e : s.entries) {
      text += e.key + u'=' + e.value;
      // The reader takes one CR before a line feed as part of the line end;
      // a value that ends in a CR of its own gets that CR written after it.
      if (e.value.endsWith(u'\r')) text += u'\r';
      text += u'\n';
    }
  }
  // Written beside the target and renamed into place: a failed save leaves the old file whole.
  QSaveFile f(path_);
  if (!f.open(QIODevice::WriteOnly)) {
    error_ = QStringLiteral("Cannot write %1: %2").arg(path_, f.errorString());
    return false;
  }
  f.write(text.toUtf8());
  if (!f.commit()) {
    error_ = QStringLiteral("Cannot write %1: %2").arg(path_, f.errorString());
    return false;
  }
  return true;
}
