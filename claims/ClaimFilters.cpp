#include "claims/ClaimFilters.h"

ClaimSequence ClaimSequenceFromText(const QString& text) {
  return text == QLatin1String("S") ? ClaimSequence::Secondary : ClaimSequence::Primary;
}

QString ClaimSequenceText(ClaimSequence sequence) {
  return sequence == ClaimSequence::Secondary ? QStringLiteral("S") : QStringLiteral("P");
}

namespace {

constexpr int kFilterCount = 11;

// The practice program keeps codes in fixed-width fields, where trailing blanks
// carry no meaning.
QString withoutTrailingBlanks(const QString& text) {
  qsizetype end = text.size();
  while (end > 0 && text.at(end - 1).isSpace()) --end;
  return text.left(end);
}

std::optional<qint64> wholeNumber(const QString& text, const QString& filterName) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return std::nullopt;
  bool digitsOnly = true;
  for (QChar c : t)
    if (c < u'0' || c > u'9') digitsOnly = false;
  bool ok = false;
  const qint64 value = digitsOnly ? t.toLongLong(&ok) : 0;
  if (!digitsOnly || !ok)
    throw ClaimFilterError(QStringLiteral("The %1 \"%2\" is not a whole number.").arg(filterName, text));
  return value;
}

// A masked date field that was cleared comes as blanks and separators only.
bool isBlankDate(const QString& text) {
  for (QChar c : text)
    if (c.isLetterOrNumber()) return false;
  return true;
}

QDate dialogDate(const QString& text, const QString& filterName) {
  if (isBlankDate(text)) return QDate();
  const QString t = text.trimmed();
  QDate d = QDate::fromString(t, QStringLiteral("MM/dd/yyyy"));
  if (!d.isValid()) d = QDate::fromString(t, QStringLiteral("M/d/yyyy"));
  if (!d.isValid())
    throw ClaimFilterError(QStringLiteral("The %1 \"%2\" is not a date (mm/dd/yyyy).").arg(filterName, text));
  return d;
}

}  // namespace

ClaimFilters ClaimFilters::FromTexts(const QStringList& texts) {
  ClaimFilters f;
  if (texts.size() != kFilterCount) return f;
  f.ChartFrom = withoutTrailingBlanks(texts[0]);
  f.ChartTo = withoutTrailingBlanks(texts[1]);
  f.ClaimFrom = wholeNumber(texts[2], QStringLiteral("claim number \"From\""));
  f.ClaimTo = wholeNumber(texts[3], QStringLiteral("claim number \"To\""));
  f.ProviderFrom = withoutTrailingBlanks(texts[4]);
  f.ProviderTo = withoutTrailingBlanks(texts[5]);
  f.BillingCodeFrom = withoutTrailingBlanks(texts[6]);
  f.BillingCodeTo = withoutTrailingBlanks(texts[7]);
  f.DateCreatedFrom = dialogDate(texts[8], QStringLiteral("date created \"From\""));
  f.DateCreatedTo = dialogDate(texts[9], QStringLiteral("date created \"To\""));
  f.BatchNumber = wholeNumber(texts[10], QStringLiteral("batch number"));
  return f;
}

bool ClaimFilters::isEmpty() const {
  return ChartFrom.isEmpty() && ChartTo.isEmpty() && !ClaimFrom && !ClaimTo && ProviderFrom.isEmpty() &&
         ProviderTo.isEmpty() && BillingCodeFrom.isEmpty() && BillingCodeTo.isEmpty() && DateCreatedFrom.isNull() &&
         DateCreatedTo.isNull() && !BatchNumber;
}

QString ClaimFilters::Conditions(const QString& a) const {
  // Text columns are compared without their trailing blanks, as the practice
  // program compares its fixed-width fields; dates are ISO text.
  QString sql;
  const auto add = [&](bool present, const QString& condition) {
    if (present) sql += QStringLiteral("\n  AND ") + condition;
  };
  add(!ChartFrom.isEmpty(), QStringLiteral("RTRIM(%1.\"Chart Number\") >= :chartFrom").arg(a));
  add(!ChartTo.isEmpty(), QStringLiteral("RTRIM(%1.\"Chart Number\") <= :chartTo").arg(a));
  add(ClaimFrom.has_value(), QStringLiteral("%1.\"Claim Number\" >= :claimFrom").arg(a));
  add(ClaimTo.has_value(), QStringLiteral("%1.\"Claim Number\" <= :claimTo").arg(a));
  add(!ProviderFrom.isEmpty(), QStringLiteral("RTRIM(%1.\"Provider\") >= :providerFrom").arg(a));
  add(!ProviderTo.isEmpty(), QStringLiteral("RTRIM(%1.\"Provider\") <= :providerTo").arg(a));
  add(!BillingCodeFrom.isEmpty(), QStringLiteral("RTRIM(%1.\"Billing Code\") >= :billingCodeFrom").arg(a));
  add(!BillingCodeTo.isEmpty(), QStringLiteral("RTRIM(%1.\"Billing Code\") <= :billingCodeTo").arg(a));
  add(!DateCreatedFrom.isNull(), QStringLiteral("%1.\"Date Created\" >= :dateCreatedFrom").arg(a));
  add(!DateCreatedTo.isNull(), QStringLiteral("%1.\"Date Created\" <= :dateCreatedTo").arg(a));
  return sql;
}

QVariantMap ClaimFilters::Parameters() const {
  QVariantMap p;
  if (!ChartFrom.isEmpty()) p.insert(QStringLiteral("chartFrom"), ChartFrom);
  if (!ChartTo.isEmpty()) p.insert(QStringLiteral("chartTo"), ChartTo);
  if (ClaimFrom) p.insert(QStringLiteral("claimFrom"), *ClaimFrom);
  if (ClaimTo) p.insert(QStringLiteral("claimTo"), *ClaimTo);
  if (!ProviderFrom.isEmpty()) p.insert(QStringLiteral("providerFrom"), ProviderFrom);
  if (!ProviderTo.isEmpty()) p.insert(QStringLiteral("providerTo"), ProviderTo);
  if (!BillingCodeFrom.isEmpty()) p.insert(QStringLiteral("billingCodeFrom"), BillingCodeFrom);
  if (!BillingCodeTo.isEmpty()) p.insert(QStringLiteral("billingCodeTo"), BillingCodeTo);
  if (!DateCreatedFrom.isNull()) p.insert(QStringLiteral("dateCreatedFrom"), DateCreatedFrom.toString(Qt::ISODate));
  if (!DateCreatedTo.isNull()) p.insert(QStringLiteral("dateCreatedTo"), DateCreatedTo.toString(Qt::ISODate));
  return p;
}
