#include "claims/ClaimLoopRules.h"

#include "claims/x12/ANSI5010Segments.h"
#include "claims/x12/X12Text.h"

namespace ClaimLoopRules {

using ANSI5010Segments::InCodeList;
using ANSI5010Segments::UpperAscii;
using ANSI5010Segments::ValidStateCodes;

bool StatePasses(const QString& state) {
  static const QString codes = QString::fromLatin1(ValidStateCodes);
  return !state.isEmpty() && InCodeList(UpperAscii(state), codes);
}

int ZipLength(const QString& zip) { return int(ANSI5010Segments::text::AlphaNumOnly(zip, false).size()); }

bool ZipIsNine(const QString& zip) { return ZipLength(zip) == 9; }

bool ZipIsFiveOrNine(const QString& zip) {
  const int n = ZipLength(zip);
  return n == 5 || n == 9;
}

QString IdentifierDigits(const QString& value) { return ANSI5010Segments::text::AlphaNumOnly(value, false); }

QString JoinName(const QStringList& parts) {
  QStringList given;
  for (const QString& p : parts)
    if (!p.trimmed().isEmpty()) given << p.trimmed();
  return given.join(QLatin1Char(' '));
}

QList<LegacyId> LegacyIds(const QueryRow& identifierRow) {
  return {{identifierRow.text(QStringLiteral("Legacy 1")), identifierRow.text(QStringLiteral("Legacy Qualifier 1"))},
          {identifierRow.text(QStringLiteral("Legacy 2")), identifierRow.text(QStringLiteral("Legacy Qualifier 2"))}};
}

bool LegacyIdSent(const LegacyId& id, const QString& qualifierList) {
  // A qualifier is looked for within the list text, so only a two-letter
  // qualifier between semicolons can name a list entry; a blank qualifier
  // would match anything and is not sent.
  const QString qualifier = UpperAscii(id.qualifier.trimmed());
  return !id.value.isEmpty() && !qualifier.isEmpty() && qualifierList.contains(qualifier);
}

QString WriteLegacyREFs(X12Writer& x12, const QList<LegacyId>& ids, const QString& qualifierList) {
  QString out;
  for (const LegacyId& id : ids)
    if (LegacyIdSent(id, qualifierList))
      out += ANSI5010Segments::WriteREF(x12, UpperAscii(id.qualifier.trimmed()), id.value);
  return out;
}

QString WritePayToAddress(X12Writer& x12, const QueryRow& payTo) {
  using namespace ANSI5010Segments;
  QString out = WriteNM1(x12, {.entity = QStringLiteral("87"), .type = QStringLiteral("2")});
  const QString street1 = payTo.text(QStringLiteral("Street 1"));
  if (!street1.isEmpty()) out += WriteN3(x12, street1, payTo.text(QStringLiteral("Street 2")));
  const QString city = payTo.text(QStringLiteral("City")), state = payTo.text(QStringLiteral("State")),
                zip = payTo.text(QStringLiteral("Zip Code"));
  if (!(city.isEmpty() && state.isEmpty() && zip.isEmpty())) out += WriteN4(x12, city, state, zip, QString());
  return out;
}

QString PatientRelationshipCode(ClaimForm form, const QString& relationship) {
  if (form == ClaimForm::Professional) {
    static const QStringList kAllowed = {"01", "19", "20", "39", "40", "53", "G8"};
    return kAllowed.contains(relationship) ? relationship : QStringLiteral("21");
  }
  static const QList<QPair<QString, QString>> kByText = {
      {"Spouse", "01"},      {"Child", "19"},        {"Employee", "20"},          {"Organ Donor", "39"},
      {"Cadaver Donor", "40"}, {"Life Partner", "53"}, {"Other Relationship", "G8"},
  };
  for (const auto& [text, code] : kByText)
    if (relationship == text) return code;
  return QStringLiteral("21");
}

QString ClaimIdentifier(const QString& chartNumber, qint64 claimNumber) {
  return chartNumber + QLatin1Char('-') + QString::number(claimNumber);
}

QString ClaimIdentifierReference(const ClaimIdentifierInputs& in, qint64 claimNumber) {
  const QString submitter = QLatin1Char(';') + in.submitterId + QLatin1Char(';');
  const bool listed =
      (in.partnerCode == QLatin1String("CAREVU") && in.careVuPracticeIdSubmitters.contains(submitter)) ||
      (in.partnerCode == QLatin1String("AVAILITY") && in.availityPracticeIdSubmitters.contains(submitter));
  if (!in.uniquePracticeId.isEmpty() && listed)
    return in.uniquePracticeId + QLatin1Char('-') + QString::number(claimNumber);
  return QString::number(claimNumber);
}

PriorAuthorization PriorAuthorizationOf(const QueryRow& claim, ClaimSequence sequence) {
  const QString policyField = sequence == ClaimSequence::Secondary ? QStringLiteral("Treatment_Authorization_63b")
                                                                   : QStringLiteral("Treatment_Authorization_63a");
  const QString policyAuthorization = claim.text(policyField);
  if (!policyAuthorization.isEmpty())
    return {policyAuthorization, QStringLiteral("    Prior Authorization - Medisoft Treatment Auth Number Policy 1")};
  const QString misc = claim.text(QStringLiteral("Prior Authorization No"));
  if (!misc.isEmpty())
    return {misc, QStringLiteral("    Prior Authorization - Medisoft Treatment Auth Number Misc Tab")};
  return {};
}

bool SendsPayerClaimControlNumber(const QString& frequency, const QString& payerClaimNumber) {
  return !frequency.isEmpty() && QStringLiteral("678").contains(frequency) && !payerClaimNumber.isEmpty();
}

bool AttachmentCodesListed(const QString& reportType, const QString& transmission) {
  return InCodeList(reportType, QString::fromLatin1(AttachmentReportTypes)) &&
         InCodeList(transmission, QString::fromLatin1(AttachmentTransmissionCodes));
}

bool AttachmentNeedsControlNumber(const QString& transmission, const QString& controlNumber) {
  return InCodeList(transmission, QStringLiteral(";BM;EL;EM;FX;")) && controlNumber.isEmpty();
}

QString AttachmentControlNumberMessage(ClaimForm form, qint64 claimNumber) {
  if (form == ClaimForm::Professional)
    return QStringLiteral("Claim %1 requires an Attachment Control Number in the Diagnosis Tab of the Case.")
        .arg(claimNumber);
  return QStringLiteral("Claim: %1 requires an Attachment Control Number in the Diagnosis Tab or the Case.")
      .arg(claimNumber);
}

QString AnnotationLine(const QString& text) { return text + QStringLiteral("\r\n"); }

}  // namespace ClaimLoopRules
