#pragma once
#include <QString>

// Text cleaning used inside the segment writers. The writers keep their own copy
// of these rules so the bytes of a claim file depend on nothing outside the
// writer unit. Letters and digits mean ASCII A-Z, a-z, 0-9 only.
namespace ANSI5010Segments::text {

// Drops "*", ":", "~", CR and LF, then trailing blanks and control characters.
QString StripX12Delimiters(const QString& text);
// Letters and digits in order, and blanks too when keepBlanks.
QString AlphaNumOnly(const QString& text, bool keepBlanks);
QString DigitsOnly(const QString& text);
// Cut to width, or padded with fill (width - length times) on the left or right.
QString PadOrCut(const QString& text, const QString& fill, int width, bool padLeft);
// Leading and trailing blanks and control characters removed.
QString Trim(const QString& text);

}  // namespace ANSI5010Segments::text
