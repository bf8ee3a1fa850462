#pragma once
#include <QString>
#include <QStringList>
#include <stdexcept>

// The part of one clearinghouse text report that concerns one payer, for the
// inbox's summary by payer. Such a report has a header of eleven lines, a
// first section closed by a line of 74 "=", a line of 21 "-", and payer
// blocks, each opened by a line holding "(Payer ID: <id>)".

// A report that does not have that layout; the message says what is missing.
class PayerSummaryError : public std::runtime_error {
 public:
  explicit PayerSummaryError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
  QString message() const { return message_; }

 private:
  QString message_;
};

namespace PayerSummary {

inline const QString kSectionEnd = QString(74, QLatin1Char('='));
inline const QString kBlocksStart = QString(21, QLatin1Char('-'));

// The lines the summary takes from the report: the eleven header lines; the
// first section's lines that hold the payer; an empty line and the "-" line;
// the payer's blocks (a block runs to the next block of another payer); an
// empty line. Letter case counts. Throws PayerSummaryError.
QStringList PayerPart(const QStringList& lines, const QString& payer);

}  // namespace PayerSummary
