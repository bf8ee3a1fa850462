#include "platform/Clock.h"

namespace Clock {

QDateTime now() {
  QString fixed = qEnvironmentVariable("SABLECREST_NOW").trimmed();
  if (!fixed.isEmpty()) {
    fixed.replace(u' ', u'T');  // "2026-12-21 10:30:00" works as well
    QDateTime t = QDateTime::fromString(fixed, Qt::ISODateWithMs);
    if (!t.isValid()) {
      const QDate d = QDate::fromString(fixed, Qt::ISODate);
      if (d.isValid()) t = d.startOfDay();
    }
    if (t.isValid()) return t;
    qWarning("SABLECREST_NOW=\"%s\" is not an ISO date or date-time; using the real time", qPrintable(fixed));
  }
  return QDateTime::currentDateTime();
}

QDate today() { return now().date(); }

int userWaitMs(int intervalMs) {
  bool ok = false;
  const int wait = qEnvironmentVariable("SABLECREST_WAIT_MS").trimmed().toInt(&ok);
  return ok && wait >= 0 ? wait : intervalMs;
}

}  // namespace Clock
