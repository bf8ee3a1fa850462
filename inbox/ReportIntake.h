#pragma once
#include <QString>
#include <QStringList>
#include <stdexcept>

// The rules the report intake applies to an incoming file: its kind by name
// and by its ST segment, its index Type and its first Processed mark.

// A file that cannot be taken in, with the reason (shown to the user).
class IntakeError : public std::runtime_error {
 public:
  explicit IntakeError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
  QString message() const { return message_; }

 private:
  QString message_;
};

namespace ReportIntake {

// The files waiting in a folder for intake (shared ListFiles with "*.*":
// subfolders left out, names as on disk), in the order of their upper-cased
// names as the desktop lists them. A missing folder gives none.
QStringList FilesWaitingIn(const QString& folder);

// A name that can be stored in an index and joined to a folder: not empty, no
// folder separator or control character, not "." or "..", at most maxLength
// characters. Returns the reason when it is not, else an empty text.
QString FileNameProblem(const QString& name, int maxLength = 200);

// Index Type of a kind: 5 for transmission files, 10 for every other report.
int TypeForExt(const QString& ext);
// Processed mark an intake row starts with for the partner.
bool ProcessedForPartner(const QString& partnerCode, int type);

// What the lines of a normalised interchange say about the file.
struct X12Kind {
  QString ext;        // the kind found, or empty when nothing matched
  char element = 0;   // E: 4th character of the ISA line
  char component = 0; // C
  char terminator = 0;  // T, 0 when the lines carry none
  bool is835 = false;
  bool is270 = false;
  bool is271 = false;
};
// Classifies by the ST segment on the third line, or the fourth for the kinds
// that may follow a TA1 (271, 997, 999). Needs the ISA line first.
X12Kind ClassifyInterchange(const QStringList& lines);

}  // namespace ReportIntake
