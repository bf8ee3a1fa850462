// The 999's code lists and their reason texts, as the implementation guide
// lists them. Each text begins with two blanks: it follows its line's last
// value directly.
#include "inbox/AcknowledgementReport.h"

namespace {

struct Reason {
  const char* code;
  const char* text;
};

// Transaction set syntax error codes (IK502).
constexpr Reason kSetErrors[] = {
    {"1", "  Reason: Transaction set not supported"},
    {"2", "  Reason: Transaction set trailer missing"},
    {"3", "  Reason: Transaction set control number in header and trailer do not match"},
    {"4", "  Reason: Number of included segments does not match actual count"},
    {"5", "  Reason: One or more segments in error"},
    {"6", "  Reason: Missing or invalid transaction set identifier"},
    {"7", "  Reason: Missing or invalid transaction set control number"},
    {"8", "  Reason: Authentication key name unknown"},
    {"9", "  Reason: Encryption key name unknown"},
    {"10", "  Reason: Requested service (authentication or encrypted) not available"},
    {"11", "  Reason: Unknown security recipient"},
    {"12", "  Reason: Incorrect message length (Encryption Only)"},
    {"13", "  Reason: Message authentication code failed"},
    {"15", "  Reason: Unknown security originator"},
    {"16", "  Reason: Syntax error in decrypted text"},
    {"17", "  Reason: Security not supported"},
    {"18", "  Reason: Transaction set not in functional group"},
    {"19", "  Reason: Invalid transaction set implementation convention reference"},
    {"23", "  Reason: Transaction set control number not unique within the functional group"},
    {"24", "  Reason: S3E security end segment missing for S3S security start segment"},
    {"25", "  Reason: S3S security start segment missing for S3E security end segment"},
    {"26", "  Reason: S4E security end segment missing for S4S security start segment"},
    {"27", "  Reason: S4S security start missing for S4E security end segment"},
    {"I5", "  Reason: Implementation one or mor segments in error"},
    {"I6", "  Reason: Implementation convention not supported"},
};

// Segment syntax error codes (IK304).
constexpr Reason kSegmentErrors[] = {
    {"1", "  Reason: Unrecognized segment ID"},
    {"2", "  Reason: Unexpected segment"},
    {"3", "  Reason: Required segment missing"},
    {"4", "  Reason: Loop occurs over maximum times"},
    {"5", "  Reason: Segment exceeds maximum use"},
    {"6", "  Reason: Segment not in defined transaction set"},
    {"7", "  Reason: Segment not in proper sequence"},
    {"8", "  Reason: Segment has data element errors"},
    {"I4", "  Reason: Implementation \"Not Used\" segment present"},
    {"I6", "  Reason: Implementation dependent segment missing"},
    {"I7", "  Reason: Implementation loop occurs under minimum times"},
    {"I8", "  Reason: Implementation segment below minimum use"},
    {"I9", "  Reason: Implementation dependent \"Not Used\" segment present"},
};

// Element syntax error codes (IK403).
constexpr Reason kElementErrors[] = {
    {"1", "  Reason: Required data element missing"},
    {"2", "  Reason: Conditional required data element missing"},
    {"3", "  Reason: Too many data elements"},
    {"4", "  Reason: Data element too short"},
    {"5", "  Reason: Data element too long"},
    {"6", "  Reason: Invalid character in data element"},
    {"7", "  Reason: Invalid code value"},
    {"8", "  Reason: Invalid date"},
    {"9", "  Reason: Invalid time"},
    {"10", "  Reason: Exclusion condition violated"},
    {"12", "  Reason: Too many repetitions"},
    {"13", "  Reason: Too many components"},
    {"I10", "  Reason: Implementation \"Not Used\" data element present"},
    {"I11", "  Reason: Implementation too few repetitions"},
    {"I12", "  Reason: Implementation pattern match failure"},
    {"I13", "  Reason: Implementation dependent \"Not Used\" data element present"},
    {"I6", "  Reason: Code value not used in implementation"},
    {"I9", "  Reason: Implementation dependent data element missing"},
};

template <std::size_t N>
QString lookUp(const Reason (&table)[N], const QString& code) {
  for (const Reason& r : table)
    if (code == QLatin1String(r.code)) return QString::fromLatin1(r.text);
  return QString();
}

}  // namespace

namespace AckReasons {
QString setError(const QString& code) { return lookUp(kSetErrors, code); }
QString segmentError(const QString& code) { return lookUp(kSegmentErrors, code); }
QString elementError(const QString& code) { return lookUp(kElementErrors, code); }
}  // namespace AckReasons
