// Service line segments: LX, SV1, SV2, LIN, CTP, MEA, PS1, LQ, FRM, SVD, CAS.
#include "claims/x12/ANSI5010Segments.h"
#include "claims/x12/X12Text.h"

namespace ANSI5010Segments {

using namespace text;

namespace {
const QString kStar = QStringLiteral("*");

// The procedure composite of SV101 and SV202: qualifier, procedure, the given
// modifiers without gaps and, when there is a description, enough empty
// components that the description is always the seventh.
QString procedureComposite(const QString& qualifier, const QString& procedure,
                           const std::array<QString, 4>& modifiers, const QString& description) {
  QString s = qualifier.isEmpty() ? procedure : qualifier + QLatin1Char(':') + procedure;
  int missing = 0;
  for (const QString& m : modifiers) {
    const QString mod = AlphaNumOnly(m, false);
    if (mod.isEmpty())
      ++missing;
    else
      s += QLatin1Char(':') + mod;
  }
  if (!description.isEmpty()) s += QString(missing, QLatin1Char(':')) + QLatin1Char(':') + description;
  return s;
}
}  // namespace

QString WriteLX(X12Writer& w, int lineNumber) {
  return w.FinishSegment(QStringLiteral("LX*") + QString::number(lineNumber));
}

QString WriteSV1(X12Writer& w, const SV1Fields& f) {
  const QString description = Trim(AlphaNumOnly(f.description, true)).left(80);
  const QString pointers = f.pointers.isEmpty() ? QStringLiteral(":::") : f.pointers;
  const QString emergency = f.emergency == QLatin1String("Y") ? f.emergency : QString();
  const QString composite =
      procedureComposite(f.qualifier, StripX12Delimiters(f.procedure), f.modifiers, description);
  return w.FinishSegment(QStringLiteral("SV1*") + composite + kStar + FormatAmount(f.charge, true) + kStar +
                         StripX12Delimiters(f.unit) + kStar + FormatServiceQuantity(f.count) + kStar +
                         StripX12Delimiters(f.placeOfService) + kStar + StripX12Delimiters(f.sv106) + kStar +
                         pointers + QStringLiteral("**") + emergency + QStringLiteral("**") + f.epsdt + kStar +
                         f.familyPlanning + QStringLiteral("***") + f.copayStatus);
}

QString WriteSV2(X12Writer& w, const SV2Fields& f) {
  QString qualifier = InCodeList(f.qualifier, QStringLiteral(";HC;IV;ER;HP;IV;WK;")) ? f.qualifier
                                                                                     : QStringLiteral("HC");
  if (f.procedure.isEmpty()) qualifier.clear();
  const QString unit = (f.unit == QLatin1String("DA") || f.unit == QLatin1String("UN")) ? f.unit
                                                                                        : QStringLiteral("UN");
  const QString description = Trim(AlphaNumOnly(f.description, true));
  return w.FinishSegment(QStringLiteral("SV2*") + f.revenueCode + kStar +
                         procedureComposite(qualifier, f.procedure, f.modifiers, description) + kStar +
                         FormatAmount(f.charge, true) + kStar + unit + kStar + FormatServiceQuantity(f.count));
}

QString WriteLIN(X12Writer& w, const QString& ndc) {
  if (ndc.isEmpty()) return QString();
  return w.FinishSegment(QStringLiteral("LIN**N4*") + StripX12Delimiters(ndc));
}

QString WriteCTP(X12Writer& w, const QString& quantity, const QString& unit) {
  QString q = quantity;
  while (q.size() >= 2 && q.startsWith(QLatin1Char('0'))) q.remove(0, 1);
  if (q.isEmpty() && unit.isEmpty()) return QString();
  return w.FinishSegment(QStringLiteral("CTP****") + q + kStar + unit);
}

QString WriteMEA(X12Writer& w, const QString& referenceId, const QString& qualifier, const QString& value) {
  if (referenceId.isEmpty() || qualifier.isEmpty() || value.isEmpty()) return QString();
  return w.FinishSegment(QStringLiteral("MEA*") + referenceId + kStar + qualifier + kStar + value);
}

QString WritePS1(X12Writer& w, const QString& providerId, Money charge) {
  const QString amount = FormatAmount(charge);
  if (providerId.isEmpty() || amount.isEmpty()) return QString();
  return w.FinishSegment(QStringLiteral("PS1*") + providerId + kStar + amount);
}

QString WriteLQ(X12Writer& w, const QString& qualifier, const QString& formId) {
  if (qualifier.isEmpty() || formId.isEmpty()) return QString();
  return w.FinishSegment(QStringLiteral("LQ*") + qualifier + kStar + formId);
}

QString WriteFRM(X12Writer& w, const QString& question, const QString& answer, int kind, const QDate& date) {
  if (question.isEmpty()) return QString();
  const QString a = UpperAscii(answer);
  const QString head = QStringLiteral("FRM*") + question;
  switch (kind) {
    case 2:
      if (a.size() != 1 || !QStringLiteral("YNW").contains(a)) return QString();
      return w.FinishSegment(head + kStar + a);
    case 3:
      return w.FinishSegment(head + QStringLiteral("**") + a);
    case 4:
      return w.FinishSegment(head + QStringLiteral("***") + FormatDateValue(date));
    case 5:
      return w.FinishSegment(head + QStringLiteral("****") + a);
    default:
      return QString();
  }
}

QString WriteSVD(X12Writer& w, const SVDFields& f) {
  QString s = QStringLiteral("SVD*") + f.payerId + kStar + FormatAmount(f.paid, true) + QStringLiteral("*HC:") +
              f.procedure.left(5);
  for (const QString& m : f.modifiers)
    if (!m.isEmpty()) s += QLatin1Char(':') + m;
  s += kStar + f.productId + kStar + f.paidUnits;
  return w.FinishSegment(s);
}

QString WriteCAS(const QString& soFar, const QString& group, const QString& reason, Quantity quantity,
                 Money amount) {
  const QString tail = reason + kStar + FormatAmount(amount, true) + kStar + FormatAdjustmentQuantity(quantity) + kStar;
  if (soFar.isEmpty()) return QStringLiteral("CAS*") + group + kStar + tail;
  return soFar.left(soFar.size() - 1) + kStar + tail;
}

}  // namespace ANSI5010Segments
