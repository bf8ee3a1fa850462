// CAREVU's comma-separated claim responses, shown as a submission summary:
// the number of claims per payer.
#include <QDir>
#include <QSaveFile>
#include <stdexcept>

#include "inbox/converters/CareVuResponseTable.h"
#include "inbox/converters/ClearinghouseReports.h"
#include "inbox/converters/ReportWriter.h"
#include "platform/Dialogs.h"
#include "platform/Folders.h"
#include "shell/ReceiverSettings.h"
#include "shell/Vorland.h"

namespace ReportConverters {

namespace {

// The working folder's "Other" folder, as the intake names it, or as it lies
// on disk under another letter case.
QString otherFolder() {
  const QString working = Folders::withSlash(receiverSettings().WorkingDirectory);
  for (const QString& name : QDir(working).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
    if (name.compare(QLatin1String("Other"), Qt::CaseInsensitive) == 0) return working + name + u'/';
  return working + QStringLiteral("Other/");
}

// Quoted files become tab-separated: "a","b" gives a<TAB>b.
QStringList unquoted(const QStringList& lines) {
  if (lines.size() < 2 || !lines.at(1).startsWith(u'"')) return lines;
  QStringList out;
  for (const QString& line : lines) {
    if (line.isEmpty()) {
      out << line;
      continue;
    }
    QString tabbed = line;
    tabbed.replace(QStringLiteral("\",\""), QStringLiteral("\t"));
    out << tabbed.mid(1, tabbed.size() - 2);
  }
  return out;
}

QString writeScratch(const QStringList& lines) {
  const QString folder = otherFolder();
  if (!QDir().mkpath(folder))
    throw std::runtime_error(
        QStringLiteral("The folder %1 could not be created.").arg(QDir::toNativeSeparators(folder)).toStdString());
  const QString path = folder + QStringLiteral("tmpcsv.csv");
  QSaveFile file(path);
  if (file.open(QIODevice::WriteOnly)) {
    for (const QString& line : lines) file.write(line.toLatin1() + "\r\n");
    if (file.commit()) return path;
  }
  throw std::runtime_error(
      QStringLiteral("The file %1 could not be written.").arg(QDir::toNativeSeparators(path)).toStdString());
}

}  // namespace

ConvertedReport ConvertCAREVUCSV(const QStringList& lines, const ReportSource& source) {
  const QStringList tabbed = unquoted(lines);
  CareVuResponseTable& table = careVuResponses();
  table.clear();
  table.loadFromFile(writeScratch(tabbed));
  if (tabbed.size() != table.rowCount() + 1) Dialogs::showMessage(QStringLiteral("Record Count failed double check"));

  // Amounts and the rejected and accepted counts are not formed: the head
  // keeps their columns, which stay empty.
  ReportWriter out(source);
  out.add(QStringLiteral("                            Submission Summary"));
  out.add(ReportText::rule(u'=', 74));
  out.add(QStringLiteral("                ---Submitted---      ---Rejected---       ---Accepted---"));
  out.add(QStringLiteral("Payer ID      Count       Amount   Count       Amount   Count       Amount"));
  out.add(ReportText::rule(u'=', 74));
  for (int row = 0; row < table.rowCount();) {
    const QString payer = table.value(row, QStringLiteral("PayerID"));
    int count = 0;
    for (; row < table.rowCount() && table.value(row, QStringLiteral("PayerID")) == payer; ++row) ++count;
    out.add(QStringLiteral("  ") + Vorland::PadOrCut(payer, QStringLiteral(" "), 9, false) +
            Vorland::PadOrCut(QString::number(count), QStringLiteral(" "), 5, true));
  }
  return out.finish();
}

}  // namespace ReportConverters
