#pragma once
#include <QString>
#include <QStringList>

#include "inbox/ReportConverters.h"

// What every converter of the clearinghouse and claim status reports shares:
// the report's lines as they are written, its colour, the place in the file
// that is being read, and the checks of the values a report reformats.
//
// A value that is there but cannot be what the report says it is (a date that
// is no calendar date, an amount that is no amount) stops the report with a
// ReportConversionError whose text names the file, the place and the value;
// the report as far as written, followed by that text, is what the viewer then
// shows. A value that is not there shows as empty.
//
//   ReportWriter out(source);
//   out.at(QStringLiteral("line 4 (record 3), field 2"));
//   out.add(" DOS: " + out.date(field(2)));
//   return out.finish();
class ReportWriter {
 public:
  explicit ReportWriter(const ReportSource& source) : source_(source) {}

  void add(const QString& line) { lines_ << line; }
  // Appends to the last line written (a new line when there is none).
  void appendToLast(const QString& text);
  QStringList& lines() { return lines_; }
  void red() { colour_ = ReportColour::Red; }
  ReportColour colour() const { return colour_; }

  // Where the values read next come from, for the error texts.
  void at(const QString& place) { place_ = place; }
  [[noreturn]] void fail(const QString& fault) const;

  // CCYYMMDD as MM-DD-CCYY; empty for an empty value.
  QString date(const QString& ccyymmdd) const;
  // ISA09 (YYMMDD) and ISA10 (HHMM) as "MM-DD-YY : HH:MM".
  QString interchangeDate(const QString& yymmdd, const QString& hhmm) const;
  // FormatStrAmt of an amount; an amount that is there must be one.
  QString amount(const QString& text) const;
  // Fails unless an amount that is there is a decimal amount.
  void checkAmount(const QString& text) const;

  ConvertedReport finish() const { return {lines_, colour_}; }

 private:
  const ReportSource& source_;
  QStringList lines_;
  ReportColour colour_ = ReportColour::Unchanged;
  QString place_;
};

namespace ReportText {
// A line of n copies of c.
inline QString rule(QChar c, int n) { return QString(n, c); }
// Text cut to n characters or filled with blanks on the right to n.
QString cutOrPad(const QString& text, int n);
// Text in pieces of n characters, the last one shorter; none for an empty text.
QStringList pieces(const QString& text, int n);
}  // namespace ReportText
