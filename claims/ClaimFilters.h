#pragma once
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>
#include <stdexcept>

// Which payer of a claim a build bills: the first policy ("P") or the second
// ("S"). Any text other than "S" means the primary claims.
enum class ClaimSequence { Primary, Secondary };

ClaimSequence ClaimSequenceFromText(const QString& text);
QString ClaimSequenceText(ClaimSequence sequence);  // "P" or "S"

// A filter value the claim selection cannot use (a claim number that is not a
// whole number, a date that is not a date). Raised before any query runs.
class ClaimFilterError : public std::runtime_error {
 public:
  explicit ClaimFilterError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
  QString message() const { return message_; }

 private:
  QString message_;
};

// The claims dialog's filters, typed. An empty text filter and an absent
// number or date add no condition to the selection.
struct ClaimFilters {
  QString ChartFrom;                       // MWCLA "Chart Number" at least
  QString ChartTo;                         // at most
  std::optional<qint64> ClaimFrom;         // "Claim Number" at least
  std::optional<qint64> ClaimTo;           // at most
  QString ProviderFrom;                    // "Provider"
  QString ProviderTo;
  QString BillingCodeFrom;                 // "Billing Code"
  QString BillingCodeTo;
  QDate DateCreatedFrom;                   // "Date Created" on or after; null: none
  QDate DateCreatedTo;                     // on or before
  std::optional<qint64> BatchNumber;       // "Batch Number 1" (primary) or "Batch Number 2" (secondary)

  // The dialog's eleven texts in their order: chart from, chart to, claim from,
  // claim to, provider from, provider to, billing code from, billing code to,
  // date created from, date created to ("mm/dd/yyyy"), batch number. A list of
  // any other length counts as eleven empty texts. Throws ClaimFilterError
  // naming the filter and the text when a claim or batch number is not a whole
  // number or a date is not a calendar date; a date field left blank ("" or
  // only blanks and separators) selects every date.
  static ClaimFilters FromTexts(const QStringList& texts);

  // Equal, given claim bounds: the dialog bills that one claim whatever its
  // status (the dialog decides; the builder only reads its argument).
  bool IsSingleClaim() const { return ClaimFrom && ClaimTo && *ClaimFrom == *ClaimTo; }
  bool isEmpty() const;

  // The SQL conditions of the non-empty filters for the claim table under
  // the given alias (each "AND ..." with a named parameter of its own) and
  // the values they bind. The batch number is not part of these: it belongs
  // to the status rule (see ClaimSelection).
  QString Conditions(const QString& claimAlias) const;
  QVariantMap Parameters() const;
};
