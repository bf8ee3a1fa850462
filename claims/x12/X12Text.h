#pragma once
#include <QString>

#include "shell/Vorland.h"

// Text cleaning used inside the segment writers: the shared cleaning routines
// of the utility unit, plus the trim the writers apply to free-text elements.
// Letters and digits mean ASCII A-Z, a-z, 0-9 only.
namespace ANSI5010Segments::text {

using Vorland::AlphaNumOnly;
using Vorland::DigitsOnly;
using Vorland::PadOrCut;
using Vorland::StripX12Delimiters;

// Leading and trailing blanks and control characters removed.
QString Trim(const QString& text);

}  // namespace ANSI5010Segments::text
