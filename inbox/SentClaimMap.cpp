#include "inbox/SentClaimMap.h"

#include <QDir>

#include "shell/X12FileHelpers.h"
#include "shell/X12SegmentReader.h"

QString SentClaim::text() const {
  return QStringList{set, claimNumber, chartNumber, QString::number(first), QString::number(last)}.join(u'*') +
         (rejected ? QStringLiteral("*Y~") : QStringLiteral("**~"));
}

namespace SentClaimMap {

QList<SentClaim> read(const QString& fileName) {
  QList<SentClaim> map;
  X12SegmentReader reader(fileName);
  QString set, claim, chart, billingProvider;
  qint64 position = 0;
  qint64 first = 0;  // 0: no block open
  bool secondary = false, sbrSeen = false;
  auto close = [&](qint64 last) {
    if (first > 0) map << SentClaim{set, claim, chart, first, last, false, secondary};
    first = 0;
  };
  while (reader.next()) {
    ++position;
    const QString& id = reader.id();
    if (reader.ordinal() == 3 && !(id == QLatin1String("ST") && reader.element(1) == QLatin1String("837")))
      throw X12FileError(QStringLiteral("The file %1 is not an 837 claim file: its third segment is no ST*837.")
                             .arg(QDir::toNativeSeparators(fileName))
                             .toStdString());
    if (id == QLatin1String("ST")) {
      set = reader.element(2);
      claim.clear();
      chart.clear();
      first = 0;
      position = 1;
    } else if (id == QLatin1String("HL")) {
      if (reader.element(2).isEmpty()) {
        billingProvider = reader.element(1);
      } else if (reader.element(2) == billingProvider) {
        close(position - 1);
        first = position;
        secondary = false;
        sbrSeen = false;
      }
    } else if (id == QLatin1String("SBR")) {
      // The block's own payer comes first; the other payers' SBRs of 2320 follow.
      if (first > 0 && !sbrSeen) secondary = reader.element(1) == QLatin1String("S");
      sbrSeen = true;
    } else if (id == QLatin1String("REF")) {
      if (reader.element(1) == QLatin1String("EA")) claim = reader.element(2);
    } else if (id == QLatin1String("CLM")) {
      chart = reader.element(1).left(8);
    } else if (id == QLatin1String("SE")) {
      close(position - 1);
    }
  }
  return map;
}

QStringList texts(const QList<SentClaim>& map) {
  QStringList out;
  for (const SentClaim& c : map) out << c.text();
  return out;
}

}  // namespace SentClaimMap
