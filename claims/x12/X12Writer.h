#pragma once
#include <QByteArray>
#include <QDate>
#include <QString>
#include <stdexcept>

#include "platform/Money.h"

class QIODevice;

// The writer context that every 837 segment writer shares.
//
// One build owns one X12Writer (the interchange writer holds it and its loop
// builders write through the same object). The three public state members are
// the writer state of the claim file:
//   SegmentCount      segments finished since the last reset; the interchange
//                     writer sets it to 0 right before each ST, WriteSE reads it.
//   DiagnosticMode    when true every finished segment is annotated with the loop
//                     label and its number and ends with CR LF; set once per build.
//   CurrentLoopLabel  the label of the loop being written (" TRANSACTION SET
//                     HEADER  ", "  LOOP 2000B  " ...), used only in annotations.
//
// Segment writers (ANSI5010Segments.h) build a segment's text and return it
// finished, or an empty text when the segment is to be left out; the caller hands
// the result to write() unchanged (an empty text adds nothing), so callers never
// need to test what a writer returned:
//
//   X12Writer x12;
//   x12.attach(&claimFile);                  // QFile opened for writing
//   x12.DiagnosticMode = diagnostic;
//   x12.write(WriteISA(x12, isa));
//   x12.SegmentCount = 0;
//   x12.CurrentLoopLabel = " TRANSACTION SET HEADER  ";
//   x12.write(WriteST(x12, "837", 1, "005010X222A1"));
//
// Output is single-byte Latin-1, never re-encoded; a character outside Latin-1
// becomes '?'. Writing to a device flushes it after every text.

// A claim file could not be written (disk full, device closed). Thrown by
// write() so the build stops instead of reporting a half-written file as made.
class X12OutputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class X12Writer {
 public:
  // Output separators of every 837 file.
  static constexpr char ElementSeparator = '*';
  static constexpr char ComponentSeparator = ':';
  static constexpr char SegmentTerminator = '~';
  // ISA11: "|" for the partner TMHP, whose system rejects "^"; "^" for all others.
  static QString RepetitionSeparatorFor(const QString& partnerCode);

  int SegmentCount = 0;
  bool DiagnosticMode = false;
  QString CurrentLoopLabel;

  // Finishes a raw segment text: a text without the terminator loses its
  // trailing "*" and ":" and gets "~"; one that is left without any "*" is
  // dropped (empty result); a text already ending with "~" is kept as it is.
  // A non-empty result is counted, and annotated in DiagnosticMode as
  // label + segment + count + CR LF.
  QString FinishSegment(const QString& raw);
  // The envelope form (ISA, GS, GE, IEA): the text already ends with "~"; it is
  // not counted nor labelled, and gets only CR LF in DiagnosticMode.
  QString FinishEnvelope(const QString& segmentWithTerminator) const;

  // Where write() sends its bytes. The device is not owned; a buffer collects
  // the bytes in memory (tests, previews). attach() replaces an earlier target.
  void attach(QIODevice* device);
  void attach(QByteArray* buffer);
  void detach();

  // Appends the text as Latin-1 bytes to the attached target and flushes a file.
  // Without a target nothing is written. Throws X12OutputError when the device
  // refuses the bytes.
  void write(const QString& text);

 private:
  QIODevice* device_ = nullptr;
  QByteArray* buffer_ = nullptr;
};

// The small formatting core shared by all segment writers.
namespace ANSI5010Segments {

// The 55 state codes that every address check accepts, as a list text.
inline constexpr const char* ValidStateCodes =
    ";AP;PR;VI;AE;AL;AK;AZ;AR;CA;CO;CT;DE;DC;FL;GA;HI;ID;IL;IN;IA;KS;KY;LA;ME;MD;MA;MI;MN;MS;MO;"
    "MT;NE;NV;NH;NJ;NM;NY;NC;ND;OH;OK;OR;PA;RI;SC;SD;TN;TX;UT;VT;VA;WA;WV;WI;WY;";

// The list test: ";" + value + ";" occurs in the list text. An empty value fails.
// Case-sensitive ("tx" is not a state).
bool InCodeList(const QString& value, const QString& listText);

// Free-text element: X12 delimiters removed, upper-cased (a-z only), then for
// mode 'L'/'l'/'R'/'r' cut to maxLength; any other mode trims blanks and never cuts.
QString CleanElement(const QString& value, int maxLength, QChar mode);

// X12 amount: the magnitude (a stored payment of -40 is written "40"), rounded
// to cents half away from zero, with at most two decimals, no trailing zeros and
// no leading zero ("125", "125.5", ".5", "12.35"). An amount that is zero at
// cents gives "" or, when zeroAsText is set, "0".
QString FormatAmount(Money amount, bool zeroAsText = false);

// Signed amount of the MOA segment ("#.##;-#.##"): as FormatAmount but a negative
// amount keeps its minus sign ("-.5"); zero gives "".
QString FormatSignedAmount(Money amount);

// Service-line quantity (SV1, SV2: "#.###;#.###;0"): up to three decimals, half
// away from zero, no trailing zeros, no leading zero; a negative count is written
// without its sign and zero is "0".
QString FormatServiceQuantity(Quantity quantity);

// Adjustment quantity (CAS: "#.###"): as above but a negative quantity keeps
// its minus sign and zero gives "".
QString FormatAdjustmentQuantity(Quantity quantity);

// The date-absence rule of the date-taking writers: a null date and every date
// on or before 30 December 1899 (the zero of the practice database's date
// numbers) is absent and gives ""; any other date gives "YYYYMMDD".
QString FormatDateValue(const QDate& date);

// Upper case of the letters a-z only; every other byte stays as it is.
QString UpperAscii(const QString& text);

}  // namespace ANSI5010Segments
