#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <stdexcept>

// The update list the update server publishes: a text file, one record a
// line, fields separated by ';':
//   kind;file name;text;major;minor;release;build;number;text
// "FILE" marks a file record; other kinds are ignored by the update check.

// A list that cannot be read, or a line of it that is not a record; the
// message names the file and the line.
class UpdateFileError : public std::runtime_error {
 public:
  explicit UpdateFileError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
  QString message() const { return message_; }

 private:
  QString message_;
};

// Splits text into list at every separator. A piece before a separator is
// added when it is non-empty or keepEmpty is true; the piece after the last
// separator only when it is non-empty. A missing list is a programming error
// (std::invalid_argument "Assertion failure").
void SplitText(const QString& text, QChar separator, QStringList* list, bool keepEmpty);

// One record of the list, parsed at once from its line.
class TUpdateRecord {
 public:
  static constexpr int kFieldCount = 9;

  // Throws UpdateFileError when the line has fewer than nine fields: an empty
  // field inside the line counts, an empty last field does not. lineNumber and
  // fileName only name the line in that message.
  explicit TUpdateRecord(const QString& line, int lineNumber = 0, const QString& fileName = QString());

  QString Line;
  QString Kind;
  QString FileName;
  QString Text1;
  int Major = 0;
  int Minor = 0;
  int Release = 0;
  int Build = 0;  // published, never compared
  int Number = 0;
  QString Text2;

  bool isFile() const { return Kind == QLatin1String("FILE"); }
  QString versionText() const;  // major.minor.release.build
};

// The records of a list, in file order.
class TUpdateFile {
 public:
  // From a file (UpdateFileError when it cannot be read or a line is not a
  // record). Blank lines carry no record.
  static TUpdateFile fromFile(const QString& fileName);
  // From a text, one record a line.
  static TUpdateFile fromText(const QString& text, const QString& name = QString());

  int Count() const { return int(records_.size()); }
  // std::out_of_range "Getkey index out of range" outside 0 .. Count() - 1.
  const TUpdateRecord& Items(int index) const;

 private:
  QList<TUpdateRecord> records_;
};
