#pragma once
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

// Classic desktop INI semantics, written by us rather than QSettings: sections
// and keys compared case-insensitively but kept as first written, values kept
// verbatim after the first '=' (so '=' ',' and leading blanks round-trip),
// booleans written as 1/0 and any non-zero integer read as true. A missing
// file reads as empty. save() writes atomically (temporary file, rename) and
// returns false with errorString() set (naming the file) when it cannot. A value
// is one line: line breaks written into it are stored as blanks, so they can
// never start a stray key.
class IniFile {
 public:
  explicit IniFile(const QString& path);  // loads the file when it exists

  const QString& path() const { return path_; }
  QString readString(const QString& section, const QString& key, const QString& defaultValue = QString()) const;
  int readInteger(const QString& section, const QString& key, int defaultValue = 0) const;
  bool readBool(const QString& section, const QString& key, bool defaultValue = false) const;
  bool valueExists(const QString& section, const QString& key) const;
  bool sectionExists(const QString& section) const;
  QStringList sections() const;
  QStringList keys(const QString& section) const;

  void writeString(const QString& section, const QString& key, const QString& value);
  void writeInteger(const QString& section, const QString& key, int value);
  void writeBool(const QString& section, const QString& key, bool value);
  void deleteKey(const QString& section, const QString& key);
  void eraseSection(const QString& section);

  bool save();
  QString errorString() const { return error_; }

 private:
  struct Entry { QString key; QString value; };
  struct Section { QString name; QVector<Entry> entries; };
  Section* find(const QString& section);
  const Section* find(const QString& section) const;

  QString path_;
  QVector<Section> sections_;
  QString error_;
  QString unreadable_;  // set when the file exists but could not be read
};
