#pragma once
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

// Streams an X12 file segment by segment from disk, so that neither the file
// nor its segments are ever held whole. Received files are one segment a line
// (the intake normalises them); the reader also takes files that are not:
//
// - Separators come from every ISA segment, which must be of standard width
//   (IsaProblem): the element separator is its 4th character and ISA16 (the
//   105th) the component separator. An ISA line of exactly 105 characters
//   has the line break as its terminator; otherwise the 106th character is.
// - A line holding a terminator before its last character is cut after that
//   terminator and the rest is read as the next segment; line breaks end a
//   segment too. Empty lines are skipped.
// - A segment longer than kMaxX12SegmentLength, or a file whose first segment
//   is no ISA, raises X12FileError naming the file and the segment.
//
//   X12SegmentReader reader(path);
//   while (reader.next())
//     if (reader.id() == "CLP") amount = reader.element(3);
class X12SegmentReader {
 public:
  // Opens the file; X12FileError when it cannot be read.
  explicit X12SegmentReader(const QString& fileName);
  // Reads text already in memory (the lines of a file as a viewer loaded
  // them, joined by line breaks); fileName names it in error texts.
  X12SegmentReader(const QByteArray& text, const QString& fileName);

  // Reads the next segment; false at the end of the file.
  bool next();

  // The current segment: its elements (element 0 is the segment's ID; the
  // terminator is not part of the last element).
  const QStringList& elements() const { return elements_; }
  const QString& id() const { return elements_.first(); }
  int count() const { return int(elements_.size()); }  // ID included
  bool has(int n) const { return n < elements_.size(); }
  QString element(int n) const { return n < elements_.size() ? elements_.at(n) : QString(); }
  // The components of element n split at the component separator ("SVC01").
  QStringList components(int n) const;

  qint64 ordinal() const { return ordinal_; }  // 1 for the file's first segment
  qint64 line() const { return line_; }        // the line it starts on
  // "segment 12 (line 12, CLP)", for error texts.
  QString where() const;

  QChar elementSeparator() const { return element_; }
  QChar componentSeparator() const { return component_; }
  bool terminatorIsLineBreak() const { return terminator_.isNull(); }
  QString fileName() const { return fileName_; }

  // Bytes consumed.
  qint64 position() const { return inMemory_ ? qint64(at_) : file_.pos() - qint64(buffer_.size() - at_); }
  qint64 size() const { return size_; }

 private:
  bool readLine(QString* out);  // false at the end of the file
  [[noreturn]] void fail(const QString& fault) const;
  void takeSeparators(const QString& isa);

  QString fileName_;
  QFile file_;
  qint64 size_ = 0;
  QByteArray buffer_;
  qsizetype at_ = 0;
  bool eof_ = false;
  bool inMemory_ = false;  // the whole text is buffer_
  bool pendingCr_ = false;

  QString rest_;        // what followed a terminator on the line just cut
  qint64 restLine_ = 0;
  qint64 lineNo_ = 0;   // lines read so far
  QStringList elements_{QString()};
  qint64 ordinal_ = 0;
  qint64 line_ = 0;
  QChar element_;
  QChar component_;
  QChar terminator_;    // null: the line break
  bool seenIsa_ = false;
};
