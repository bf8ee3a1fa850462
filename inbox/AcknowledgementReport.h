#pragma once
#include <QList>
#include <QString>
#include <QStringList>

#include "inbox/ReportConverters.h"

class X12SegmentReader;

// The acknowledgements as readable reports: a 997 functional acknowledgement
// (and a TA1 it carries) through Convert997, a 999 implementation
// acknowledgement or a TA1 file through Convert999. Both read the file's
// lines with the shared segment reader (separators from each ISA, so a file
// of several interchanges reads through) and write one report line or a few
// per segment they know; other segments add nothing.
//
// Red marks a rejection (TA1 or set status "R", a group status other than
// "A"); blue a partial acceptance (TA1 or set status other than "A" and "R"),
// which never replaces red.
//
// A segment short of an element its line needs, a date that is no date, or a
// file that is no X12 interchange throws ReportConversionError naming the
// file, the segment and the element, with the report as far as written.
ConvertedReport Convert997(const QStringList& lines, const ReportSource& source);
ConvertedReport Convert999(const QStringList& lines, const ReportSource& source);

// The three code lists of the 999 with their reason texts, each beginning
// with two blanks; an empty text for a code that is not listed.
namespace AckReasons {
QString setError(const QString& code);      // IK502
QString segmentError(const QString& code);  // IK304
QString elementError(const QString& code);  // IK403
}  // namespace AckReasons

// The walker both converters share: a row per segment ID with the step that
// writes its lines, and the report's working values, which carry over from
// group to group.
namespace AckReport {

struct Writer {
  const X12SegmentReader* segment = nullptr;
  QString path;
  QStringList out;
  ReportColour colour = ReportColour::Unchanged;
  QString date;
  QString sender;
  QString receiver;
  QString groupControl;
  QString kind;
  QString setStatus;
  QString groupStatus;

  // Element n of the current segment; a segment that has no element n ends
  // the report with an error naming it ("AK304").
  QString need(int n) const;
  // Element n when the segment has it and it is not empty; else empty.
  QString present(int n) const;
  QStringList components(int n) const;
  [[noreturn]] void fail(const QString& fault) const;
  QString name(int n) const;  // "AK304"

  void red() { colour = ReportColour::Red; }
  void blueUnlessRed() {
    if (colour != ReportColour::Red) colour = ReportColour::Blue;
  }
  // The status text of a TA1, AK5/IK5 or AK9 code, and the colour the TA1
  // and AK5/IK5 codes give.
  static QString statusText(const QString& code);
  void colourForSetStatus(const QString& code);
};

using Step = void (*)(Writer&);
struct SegmentStep {
  const char* id;
  Step step;
};

// The steps both converters take the same way.
void Gs(Writer& w);
void Ak1(Writer& w);
void Ak2(Writer& w);
void Ak3(Writer& w);
void Ak4(Writer& w);
void Ak9(Writer& w);
// ISA with the report's title; the date from ISA09 and ISA10.
void Isa(Writer& w, const QString& title);

// Reads the lines and runs the step of every segment that has one.
ConvertedReport Walk(const QStringList& lines, const ReportSource& source, const QList<SegmentStep>& steps);

// A line of 81 equals signs.
QString Rule();

}  // namespace AckReport
