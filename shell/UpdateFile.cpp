#include "shell/UpdateFile.h"

#include <QDir>
#include <QFile>

#include "platform/FileFiling.h"

void SplitText(const QString& text, QChar separator, QStringList* list, bool keepEmpty) {
  if (!list) throw std::invalid_argument("Assertion failure");
  qsizetype start = 0;
  for (qsizetype at = text.indexOf(separator); at >= 0; at = text.indexOf(separator, start)) {
    const QString piece = text.mid(start, at - start);
    if (keepEmpty || !piece.isEmpty()) list->append(piece);
    start = at + 1;
  }
  const QString last = text.mid(start);
  if (!last.isEmpty()) list->append(last);
}

namespace {

// Empty or not a number reads as 0.
int number(const QString& field) {
  bool ok = false;
  const int n = field.trimmed().toInt(&ok);
  return ok ? n : 0;
}

}  // namespace

TUpdateRecord::TUpdateRecord(const QString& line, int lineNumber, const QString& fileName) : Line(line) {
  QStringList fields;
  SplitText(line, QLatin1Char(';'), &fields, true);
  if (fields.size() < kFieldCount) {
    const QString where = fileName.isEmpty() ? QStringLiteral("The update list")
                                             : QStringLiteral("The update list %1").arg(QDir::toNativeSeparators(fileName));
    throw UpdateFileError(QStringLiteral("%1 cannot be read: line %2 has %3 of the %4 fields of a record: %5")
                              .arg(where)
                              .arg(lineNumber)
                              .arg(fields.size())
                              .arg(kFieldCount)
                              .arg(line));
  }
  Kind = fields[0];
  FileName = fields[1];
  Text1 = fields[2];
  Major = number(fields[3]);
  Minor = number(fields[4]);
  Release = number(fields[5]);
  Build = number(fields[6]);
  Number = number(fields[7]);
  Text2 = fields[8];
}

QString TUpdateRecord::versionText() const {
  return QStringLiteral("%1.%2.%3.%4").arg(Major).arg(Minor).arg(Release).arg(Build);
}

TUpdateFile TUpdateFile::fromText(const QString& text, const QString& name) {
  TUpdateFile list;
  const QStringList lines = FileFiling::SplitLines(text);
  for (int i = 0; i < lines.size(); ++i) {
    if (lines[i].trimmed().isEmpty()) continue;
    list.records_.append(TUpdateRecord(lines[i], i + 1, name));
  }
  return list;
}

TUpdateFile TUpdateFile::fromFile(const QString& fileName) {
  QFile f(fileName);
  if (!f.open(QIODevice::ReadOnly))
    throw UpdateFileError(QStringLiteral("The update list %1 cannot be read: %2")
                              .arg(QDir::toNativeSeparators(fileName), f.errorString()));
  return fromText(QString::fromLatin1(f.readAll()), fileName);
}

const TUpdateRecord& TUpdateFile::Items(int index) const {
  if (index < 0 || index >= records_.size()) throw std::out_of_range("Getkey index out of range");
  return records_[index];
}
