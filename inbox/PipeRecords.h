#pragma once
#include <QString>
#include <QStringList>

// One record of the pipe-delimited clearinghouse reports (IBR, EBR, DPR), as
// both their readable reports and the rejection write-back read it.
//
// A record is one line; its fields are separated by '|' and field 0 is the
// record type. A record ends with '|', so text after the last '|' is no field
// (a line without any '|' is one field). A field reading "NA" is empty, and a
// field beyond the end of the record reads as empty.
//
//   const PipeRecord r = PipeRecord::read(line, lineNumber);
//   if (r.type() == "3" && r.field(11) == "R") ...
class PipeRecord {
 public:
  static PipeRecord read(const QString& line, int lineNumber);

  const QString& type() const { return fields_.first(); }
  QString field(int n) const { return n >= 0 && n < fields_.size() ? fields_.at(n) : QString(); }
  int count() const { return int(fields_.size()); }  // the record type included
  int line() const { return line_; }                  // 1 for the file's first line
  // "line 4 (record 3), field 7", for error texts.
  QString place(int field) const;

 private:
  QStringList fields_{QString()};
  int line_ = 0;
};
