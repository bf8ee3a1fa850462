#pragma once
#include <QDate>
#include <QDateTime>

// The one source of "now". SABLECREST_NOW (ISO date-time, e.g.
// "2026-12-21T10:30:00") fixes it, so control numbers, file names and dates are
// repeatable in tests.
namespace Clock {
QDateTime now();
QDate today();
// Interval for waits that make a user wait (pauses between reports): the given
// value, or SABLECREST_WAIT_MS when set (tests only shorten it).
int userWaitMs(int intervalMs);
}  // namespace Clock
