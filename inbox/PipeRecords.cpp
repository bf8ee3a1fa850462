#include "inbox/PipeRecords.h"

PipeRecord PipeRecord::read(const QString& line, int lineNumber) {
  PipeRecord r;
  r.line_ = lineNumber;
  QStringList fields = line.split(u'|');
  if (fields.size() > 1) fields.removeLast();  // what follows the record's last '|'
  for (QString& f : fields)
    if (f == QLatin1String("NA")) f.clear();
  r.fields_ = fields;
  return r;
}

QString PipeRecord::place(int field) const {
  return QStringLiteral("line %1 (record %2), field %3").arg(line_).arg(type().left(8)).arg(field);
}
