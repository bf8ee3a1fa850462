// The walker of the acknowledgement reports and the steps the 997 and the
// 999 share.
#include "inbox/AcknowledgementReport.h"

#include <QDir>

#include "shell/X12FileHelpers.h"
#include "shell/X12SegmentReader.h"

namespace AckReport {

namespace {

bool allDigits(const QString& text, qsizetype length) {
  if (text.size() != length) return false;
  for (const QChar c : text)
    if (c < u'0' || c > u'9') return false;
  return true;
}

}  // namespace

QString Rule() { return QString(81, u'='); }

QString Writer::name(int n) const { return segment->id() + QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

void Writer::fail(const QString& fault) const {
  throw ReportConversionError(
      QStringLiteral("The file %1, %2: %3").arg(QDir::toNativeSeparators(path), segment->where(), fault), out);
}

QString Writer::need(int n) const {
  if (!segment->has(n)) fail(name(n) + QStringLiteral(" is missing"));
  return segment->element(n);
}

QString Writer::present(int n) const { return segment->element(n); }

QStringList Writer::components(int n) const { return segment->components(n); }

QString Writer::statusText(const QString& code) {
  if (code == QLatin1String("A")) return QStringLiteral("Accepted");
  if (code == QLatin1String("R")) return QStringLiteral("REJECTED");
  return QStringLiteral("Partial Acceptance");
}

void Writer::colourForSetStatus(const QString& code) {
  if (code == QLatin1String("R"))
    red();
  else if (code != QLatin1String("A"))
    blueUnlessRed();
}

void Isa(Writer& w, const QString& title) {
  const QString day = w.need(9);
  const QString time = w.need(10);
  if (!allDigits(day, 6)) w.fail(QStringLiteral("ISA09 \"%1\" is not a date (YYMMDD)").arg(day));
  if (!allDigits(time, 4)) w.fail(QStringLiteral("ISA10 \"%1\" is not a time (HHMM)").arg(time));
  w.out << title;
  w.date = day.mid(2, 2) + u'-' + day.mid(4, 2) + u'-' + day.left(2) + QStringLiteral(" : ") + time.left(2) + u':' +
           time.mid(2, 2);
}

void Gs(Writer& w) {
  const QString sender = w.need(2);
  const QString receiver = w.need(3);
  const QString day = w.need(4);
  if (!allDigits(day, 8)) w.fail(QStringLiteral("GS04 \"%1\" is not a date (CCYYMMDD)").arg(day));
  w.sender = sender;
  w.receiver = receiver;
  w.date = day.mid(4, 2) + u'-' + day.mid(6, 2) + u'-' + day.left(4);
}

void Ak1(Writer& w) {
  const QString code = w.need(1);
  w.groupControl = w.need(2);
  if (code == QLatin1String("HC"))
    w.kind = QStringLiteral("837 Claim File");
  else if (code == QLatin1String("HS"))
    w.kind = QStringLiteral("270 Eligibility Request");
  else if (code == QLatin1String("HB"))
    w.kind = QStringLiteral("271 Eligibility Response");
  else
    w.kind = QStringLiteral("Unknown (") + w.groupControl + u')';
  w.out << QStringLiteral("File Control ID: ") + w.groupControl + QStringLiteral("\tTransaction Type Received: ") + w.kind
        << QStringLiteral("Date: ") + w.date + QStringLiteral("\tSender: ") + w.sender + QStringLiteral("\t\tReceiver: ") +
               w.receiver
        << QString() << Rule();
}

void Ak2(Writer& w) {
  const QString set = w.need(2);
  w.out << QString() << QStringLiteral("Batch: ") + set;
}

void Ak3(Writer& w) {
  const QString segment = w.need(1), position = w.need(2), loop = w.need(3), code = w.need(4);
  w.out << QStringLiteral("Loop: ") + loop + QStringLiteral("\tSegment: ") + segment + QStringLiteral("\tPosition: ") +
               position + QStringLiteral("\tCode: ") + code;
}

void Ak4(Writer& w) {
  const QString element = w.need(1), ref = w.need(2), error = w.need(3);
  w.out << QStringLiteral("Element: ") + element + QStringLiteral("\tRef: ") + ref + QStringLiteral("\tError: ") + error;
  const QString data = w.present(4);
  if (!data.isEmpty()) w.out << QStringLiteral("\tData: ") + data;
}

void Ak9(Writer& w) {
  const QString code = w.need(1);
  const QString sent = w.need(2), received = w.need(3), accepted = w.need(4);
  w.groupStatus = Writer::statusText(code);
  // A group accepted only in part is shown as a rejection too.
  if (code != QLatin1String("A")) w.red();
  w.out << QString() << Rule()
        << QStringLiteral("Sent: ") + sent + QStringLiteral("\tReceived: ") + received + QStringLiteral("\t\tAccepted: ") +
               accepted
        << QStringLiteral("Group Status: ") + w.groupStatus;
  for (int n = 5; n <= 9; ++n)
    if (!w.present(n).isEmpty()) w.out << QStringLiteral("Error: ") + w.present(n);
}

ConvertedReport Walk(const QStringList& lines, const ReportSource& source, const QList<SegmentStep>& steps) {
  Writer w;
  w.path = source.path;
  w.out << QString();
  try {
    X12SegmentReader reader(lines.join(u'\n').toLatin1(), source.path);
    w.segment = &reader;
    while (reader.next()) {
      for (const SegmentStep& s : steps) {
        if (reader.id() != QLatin1String(s.id)) continue;
        s.step(w);
        break;
      }
    }
  } catch (const X12FileError& e) {
    throw ReportConversionError(QString::fromStdString(e.what()), w.out);
  }
  return {w.out, w.colour};
}

}  // namespace AckReport
