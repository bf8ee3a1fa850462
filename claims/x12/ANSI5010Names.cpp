// Party segments: NM1, N3, N4, REF, PER, PRV, SBR, DMG, PAT, OI.
#include "claims/x12/ANSI5010Segments.h"
#include "claims/x12/X12Text.h"

namespace ANSI5010Segments {

using namespace text;

namespace {
const QString kStar = QStringLiteral("*");
const QChar kCut = QLatin1Char('L');

QString joinWithBlanks(const QStringList& parts) {
  QStringList given;
  for (const QString& p : parts)
    if (!p.isEmpty()) given << p;
  return given.join(QLatin1Char(' '));
}
}  // namespace

QString WriteNM1(X12Writer& w, const NM1Fields& f) {
  QString type = f.type;
  if (type != QLatin1String("1") && type != QLatin1String("2"))
    type = f.first.isEmpty() ? QStringLiteral("2") : QStringLiteral("1");
  QString middle = Trim(AlphaNumOnly(f.middle, true));
  QString suffix = AlphaNumOnly(f.suffix, false).left(10);
  QString name = f.name;
  QString first = f.first;
  // An organization keyed with person parts still needs its whole name in NM103.
  if (type == QLatin1String("2") && (!first.isEmpty() || !middle.isEmpty() || !suffix.isEmpty())) {
    name = joinWithBlanks({first, middle, name});
    first.clear();
    middle.clear();
    suffix.clear();
  }
  name = Trim(CleanElement(name, 60, kCut));
  first = Trim(CleanElement(first, 35, kCut));
  // "WebBatch" is a clearinghouse's literal submitter id and must keep its case.
  const QString id = f.id == QLatin1String("WebBatch") ? f.id : UpperAscii(StripX12Delimiters(f.id));

  QString s = QStringLiteral("NM1*") + f.entity + kStar + type + kStar + name + kStar + first + kStar + middle;
  if (!id.isEmpty()) s += QStringLiteral("**") + suffix + kStar + f.idQualifier + kStar + id;
  return w.FinishSegment(s);
}

QString WriteN3(X12Writer& w, const QString& line1, const QString& line2) {
  QString first = line1;
  if (first.isEmpty() && !line2.isEmpty()) first = QStringLiteral("NA");
  return w.FinishSegment(QStringLiteral("N3*") + CleanElement(first, 55, kCut) + kStar +
                         CleanElement(line2, 55, kCut));
}

QString WriteN4(X12Writer& w, const QString& city, const QString& state, const QString& zip,
                const QString& country) {
  QString c = AlphaNumOnly(city, true);
  QString st = AlphaNumOnly(state, false);
  QString z = DigitsOnly(AlphaNumOnly(zip, false)).left(9);
  if (z.size() < 9) z = z.left(5);
  QString ctry = AlphaNumOnly(country, false);
  static const QStringList kForeign = {QStringLiteral("MX"), QStringLiteral("IT"),
                                       QStringLiteral("ES"), QStringLiteral("CA")};
  if (!kForeign.contains(ctry)) ctry.clear();
  if (c.isEmpty() && st.isEmpty() && z.isEmpty() && ctry.isEmpty()) return QString();
  if (c.isEmpty()) c = QStringLiteral("NA");
  if (st.isEmpty()) st = QStringLiteral("NA");
  if (z.isEmpty()) z = QStringLiteral("00000");
  return w.FinishSegment(QStringLiteral("N4*") + CleanElement(c, 30, kCut) + kStar + st + kStar + z +
                         kStar + ctry);
}

QString WriteREF(X12Writer& w, const QString& qualifier, const QString& id) {
  if (qualifier.isEmpty()) return QString();
  return w.FinishSegment(UpperAscii(QStringLiteral("REF*") + qualifier + kStar + StripX12Delimiters(id)));
}

QString WritePER(X12Writer& w, const QString& contact, const QString& qualifier1,
                 const QString& number1, const QString& qualifier2, const QString& number2,
                 const QString& qualifier3, const QString& number3) {
  return w.FinishSegment(QStringLiteral("PER*IC*") + CleanElement(contact, 60, kCut) + kStar +
                         qualifier1 + kStar + AlphaNumOnly(number1, false) + kStar + qualifier2 +
                         kStar + number2 + kStar + qualifier3 + kStar + number3);
}

QString WritePRV(X12Writer& w, const QString& providerCode, const QString& qualifier,
                 const QString& taxonomy) {
  return w.FinishSegment(QStringLiteral("PRV*") + providerCode + kStar + qualifier + kStar + taxonomy);
}

QString WriteSBR(X12Writer& w, const QString& sequence, const QString& relationship,
                 const QString& groupNumber, const QString& groupName,
                 const QString& insuranceType, const QString& filingIndicator) {
  const QString name = groupNumber.isEmpty() ? CleanElement(groupName, 60, kCut) : QString();
  return w.FinishSegment(QStringLiteral("SBR*") + sequence + kStar + relationship + kStar +
                         StripX12Delimiters(groupNumber) + kStar + name + kStar + insuranceType +
                         QStringLiteral("****") + filingIndicator);
}

QString WriteDMG(X12Writer& w, const QString& birthDate, const QString& gender,
                 const QString& dmg05) {
  const bool dmg05Valid = dmg05.size() == 1 && dmg05.at(0) >= u'1' && dmg05.at(0) <= u'5';
  const QString g = (!gender.isEmpty() && QStringLiteral("MFU").contains(gender)) ? gender.left(1)
                                                                                   : QStringLiteral("U");
  return w.FinishSegment(QStringLiteral("DMG*D8*") + birthDate + kStar + g + QStringLiteral("**") +
                         (dmg05Valid ? dmg05 : QString()));
}

QString WritePAT(X12Writer& w, const QString& relationship, const QString& deathDate,
                 const QString& weight, const QString& pregnancy) {
  const bool hasWeight = !weight.isEmpty() && weight != QLatin1String("0");
  if (relationship.isEmpty() && deathDate.isEmpty() && weight.isEmpty()) return QString();
  QString s = QStringLiteral("PAT*") + relationship + QStringLiteral("****");
  s += deathDate.isEmpty() ? kStar : QStringLiteral("D8*") + deathDate;
  if (hasWeight) s += QStringLiteral("*01*") + weight + kStar + pregnancy;
  return w.FinishSegment(s);
}

QString WriteOI(X12Writer& w, const QString& benefitsAssignment, const QString& signatureSource,
                const QString& releaseOfInformation) {
  return w.FinishSegment(QStringLiteral("OI***") + benefitsAssignment + kStar + signatureSource +
                         QStringLiteral("**") + releaseOfInformation);
}

}  // namespace ANSI5010Segments
