#include "platform/DateText.h"

namespace DateText {

QString shortDate(const QDate& date) {
  if (!date.isValid()) return QString();
  return date.toString(QStringLiteral("M/d/yyyy"));
}

}  // namespace DateText
