#include "inbox/converters/ReportWriter.h"

#include <QDate>
#include <QDir>
#include <QTime>

#include "platform/Money.h"
#include "shell/Vorland.h"

namespace {

bool allDigits(const QString& text) {
  for (const QChar c : text)
    if (c < u'0' || c > u'9') return false;
  return !text.isEmpty();
}

}  // namespace

void ReportWriter::appendToLast(const QString& text) {
  if (lines_.isEmpty())
    lines_ << text;
  else
    lines_.last() += text;
}

void ReportWriter::fail(const QString& fault) const {
  const QString message = place_.isEmpty()
                              ? QStringLiteral("The file %1: %2").arg(QDir::toNativeSeparators(source_.path), fault)
                              : QStringLiteral("The file %1, %2: %3").arg(QDir::toNativeSeparators(source_.path), place_, fault);
  QStringList shown = lines_;
  shown << QString() << message;
  throw ReportConversionError(message, shown);
}

QString ReportWriter::date(const QString& ccyymmdd) const {
  if (ccyymmdd.isEmpty()) return QString();
  const QDate d = allDigits(ccyymmdd) && ccyymmdd.size() == 8 ? QDate::fromString(ccyymmdd, QStringLiteral("yyyyMMdd"))
                                                              : QDate();
  if (!d.isValid()) fail(QStringLiteral("\"%1\" is not a date (CCYYMMDD)").arg(ccyymmdd));
  return ccyymmdd.mid(4, 2) + u'-' + ccyymmdd.mid(6, 2) + u'-' + ccyymmdd.left(4);
}

QString ReportWriter::interchangeDate(const QString& yymmdd, const QString& hhmm) const {
  const QDate d = allDigits(yymmdd) && yymmdd.size() == 6
                      ? QDate::fromString(QStringLiteral("20") + yymmdd, QStringLiteral("yyyyMMdd"))
                      : QDate();
  if (!d.isValid()) fail(QStringLiteral("\"%1\" is not an interchange date (YYMMDD)").arg(yymmdd));
  const QTime t = allDigits(hhmm) && hhmm.size() == 4 ? QTime::fromString(hhmm, QStringLiteral("HHmm")) : QTime();
  if (!t.isValid()) fail(QStringLiteral("\"%1\" is not an interchange time (HHMM)").arg(hhmm));
  return yymmdd.mid(2, 2) + u'-' + yymmdd.mid(4, 2) + u'-' + yymmdd.left(2) + QStringLiteral(" : ") + hhmm.left(2) +
         u':' + hhmm.mid(2, 2);
}

void ReportWriter::checkAmount(const QString& text) const {
  if (!text.isEmpty() && !Money::tryParse(text)) fail(QStringLiteral("\"%1\" is not an amount").arg(text));
}

QString ReportWriter::amount(const QString& text) const {
  checkAmount(text);
  return FormatStrAmt(text);
}

namespace ReportText {

QString cutOrPad(const QString& text, int n) { return Vorland::PadOrCut(text, QStringLiteral(" "), n, false); }

QStringList pieces(const QString& text, int n) {
  QStringList out;
  for (qsizetype at = 0; at < text.size(); at += n) out << text.mid(at, n);
  return out;
}

}  // namespace ReportText
