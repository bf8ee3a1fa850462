#pragma once
#include <QString>

// Reading values out of simple XML-like texts by tag name, without a parser:
// legacy 835 files stored as XML name their elements after the X12 elements
// ("ISA13", "BPR02"). No entities, namespaces or nesting rules: the first
// matching pair wins, and "<" + name also matches a longer tag that begins with
// name, so callers use names that do not begin another tag name of the text.
namespace WebParser {

// Occurrences of "<" + name + ">" (exact case; a tag with attributes is not
// counted). 0 for an empty name or text.
int CountTags(const QString& text, const QString& name);

// Content of the first element named by path, unchanged (blanks, line breaks,
// nested tags). A path "a/b" is the element b inside the first element a. An
// empty element "<name />" or a missing closing tag gives "".
QString GetTagValue(const QString& text, const QString& path);

// Content of the n-th element with that name ("" when there are fewer than n);
// n of 1 or less gives the first.
QString GetNthTagValue(const QString& text, const QString& name, int n);

}  // namespace WebParser
