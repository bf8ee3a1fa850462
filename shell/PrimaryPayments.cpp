#include "shell/PrimaryPayments.h"

#include "platform/Database.h"

namespace {

// The primary payer's payment applications, p, with their payment
// transaction, t; the caller adds the charge condition.
const char* const kPrimaryApplications =
    "FROM \"MWPAX\" p\n"
    "JOIN \"MWTRN\" t ON t.\"Entry Number\" = p.\"Payment Reference\"\n"
    "WHERE p.\"Who Paid\" = '1'\n"
    "  AND t.\"Transaction Type\" = 'I'\n";

const char* const kOfClaim =
    "  AND p.\"Charge Reference\" IN (SELECT c.\"Entry Number\" FROM \"MWTRN\" c WHERE c.\"Claim Number\" = :cla)\n";

QString sql(const char* head, const char* condition, const char* tail = "") {
  return QString::fromLatin1(head) + QString::fromLatin1(kPrimaryApplications) + QString::fromLatin1(condition) +
         QString::fromLatin1(tail);
}

Money moneyOf(const QVariant& stored) { return stored.isNull() ? Money() : Money::fromRaw(stored.toLongLong()); }

std::optional<QDate> dateOf(const QVariant& stored) {
  if (stored.isNull()) return std::nullopt;
  const QDate d = QDate::fromString(stored.toString().left(10), Qt::ISODate);
  return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
}

}  // namespace

PrimaryPayments::PrimaryPayments(Database& db)
    : db_(db),
      paytotal_(db.prepare(sql("SELECT COALESCE(SUM(p.\"Payment Amount\"), 0) AS \"Total\"\n", kOfClaim))),
      primPayDetail_(db.prepare(sql("SELECT COALESCE(SUM(p.\"Payment Amount\"), 0) AS \"Total\",\n"
                                    "       MAX(t.\"Date From\") AS \"DateFrom\"\n",
                                    "  AND p.\"Charge Reference\" = :entry\n"))),
      adjDate_(db.prepare(sql("SELECT t.\"Date From\"\n", kOfClaim,
                              "  AND t.\"Date From\" IS NOT NULL\n"
                              "ORDER BY t.\"Date From\""))) {}

Money PrimaryPayments::qryPaytotal(qint64 claimNumber) {
  db_.run(paytotal_, {{"cla", claimNumber}}, QStringLiteral("MWPAX"));
  const Money total = paytotal_.next() ? moneyOf(paytotal_.value(0)) : Money();
  paytotal_.finish();
  return total;
}

PrimaryPayments::ChargePayments PrimaryPayments::qryPrimPayDetail(qint64 entryNumber) {
  db_.run(primPayDetail_, {{"entry", entryNumber}}, QStringLiteral("MWPAX"));
  ChargePayments out;
  if (primPayDetail_.next()) {
    out.total = moneyOf(primPayDetail_.value(0));
    out.latestDate = dateOf(primPayDetail_.value(1));
  }
  primPayDetail_.finish();
  return out;
}

QList<QDate> PrimaryPayments::qryAdjDate(qint64 claimNumber) {
  db_.run(adjDate_, {{"cla", claimNumber}}, QStringLiteral("MWPAX"));
  QList<QDate> out;
  while (adjDate_.next())
    if (const auto d = dateOf(adjDate_.value(0))) out << *d;
  adjDate_.finish();
  return out;
}

std::optional<QDate> PrimaryPayments::latestPaymentDate(qint64 claimNumber) {
  const QList<QDate> dates = qryAdjDate(claimNumber);
  if (dates.isEmpty()) return std::nullopt;
  return dates.last();
}
