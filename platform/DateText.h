#pragma once
#include <QDate>
#include <QString>

// Dates as the desktop shows them in texts the program composes (deposit
// descriptions, transaction descriptions, task notes).
namespace DateText {

// The desktop's short date: month and day without leading zeros, four-digit
// year ("1/6/2025"); empty for an invalid date.
QString shortDate(const QDate& date);

}  // namespace DateText
