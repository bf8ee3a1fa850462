#pragma once
#include <QString>
#include <QStringList>
#include <stdexcept>

// Rewriting received X12 files so that every segment stands on a line of its
// own, learning their separators from the ISA segment, and splitting segments.
//
// Files are handled as bytes: what is not a line break is copied unchanged, and
// a byte 26 (Ctrl-Z) ends the file's text. A rewrite goes to a unique temporary
// file in the same folder that then replaces the file in one rename, so a failed
// rewrite leaves the file as it was, whatever its name. A missing file is left
// missing and nothing is raised; the out separators then keep the values the
// caller passed. The rewritten file carries the time of the rewrite; a caller
// that needs the old time saves it before and sets it again after the call.
//
//   char e = '*', c = ':', t = '~';
//   NormalizeX12File(path, e, c, t);   // throws X12FileError on an I/O failure
//   for (const QString& line : lines)  // one segment a line
//     QStringList elements = SplitSegment(line, QString(e), QString(t));

// A file that exists could not be read, or its rewrite could not be written.
class X12FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Rule for a standard ISA of 106 characters: line breaks inside the first 104
// are dropped; the element separator is the 4th character, ISA16 (the 105th) the
// component separator and the 106th the segment terminator, kept even when it is
// a line break. A terminator that is not a line break gets a CR after the ISA and
// an LF after every later segment; other line breaks are dropped. A file too
// short to hold an ISA is copied without its line breaks and nothing is added.
QString NormalizeX12File(const QString& fileName, char& elementSeparator, char& componentSeparator,
                         char& segmentTerminator);
QString NormalizeX12FileShort(const QString& fileName);
// The bytes NormalizeX12File would write, for a caller that writes them to a
// target of its own; the file is left as it is. Throws X12FileError when the
// file cannot be read (a missing file included).
QByteArray NormalizedX12Content(const QString& fileName, char& elementSeparator, char& componentSeparator,
                                char& segmentTerminator);

// Rule for an ISA whose elements are not of standard width: the ISA is copied as
// it is (line breaks included) up to its 16th element separator; the next two
// characters are ISA16 and the terminator (byte 26 each when the file ends
// first). The separators start as byte 0. A CR follows the ISA and every later
// segment when the terminator is not a line break.
QString NormalizeX12FileCounted(const QString& fileName, char& elementSeparator,
                                char& componentSeparator, char& segmentTerminator);
QString NormalizeX12FileCountedShort(const QString& fileName);

// Rewrites the file without any CR or LF.
QString StripLineBreaks(const QString& fileName);

// Elements of one segment; empty elements between separators are kept. The last
// piece loses a terminator found at its second character or later, so
// "NM1*QC*1*DOE*JOHN~" gives NM1, QC, 1, DOE, JOHN and "REF*EA*~" gives REF, EA, ~.
// Time is linear in the segment's length.
QStringList SplitSegment(const QString& segment, const QString& elementSeparator,
                         const QString& terminator);

// The longest segment a reader takes (characters, terminator included). A
// file whose terminator never comes is one endless segment: readers refuse it
// with an error naming the file rather than hold or split it whole.
inline constexpr qsizetype kMaxX12SegmentLength = 1024 * 1024;
// Index of the first of the lines (one segment a line) longer than the cap,
// or -1 when there is none.
qsizetype FirstOverlongSegment(const QStringList& lines);

// Why the first line of a normalised interchange is no ISA the separators can
// be read from ("its first segment is no ISA", ...), or an empty text when it is
// one: "ISA", sixteen element separators at the standard widths, a component
// separator and, on a line of 106 characters, a terminator, all distinct.
QString IsaProblem(const QString& line);

// Pieces of a text between occurrences of a separator; "A|B|" gives A, B and "",
// and an empty text one empty entry.
QStringList SplitOnChar(const QString& text, QChar separator);
