#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace TestFiles {

QMap<QString, QString> sectionOnDisk(const QString& path, const QString& section) {
  QMap<QString, QString> out;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return out;
  QString current;
  for (QString line : QString::fromUtf8(f.readAll()).split('\n')) {
    if (line.endsWith('\r')) line.chop(1);
    if (line.startsWith('[') && line.endsWith(']')) {
      current = line.mid(1, line.size() - 2);
      continue;
    }
    const int eq = line.indexOf('=');
    if (eq > 0 && current.compare(section, Qt::CaseInsensitive) == 0) out.insert(line.left(eq), line.mid(eq + 1));
  }
  return out;
}

QString pdfText(const QString& pdf) {
  QProcess p;
  p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
  if (!p.waitForFinished(30000) || p.exitCode() != 0) return QStringLiteral("<pdftotext failed>");
  return QString::fromUtf8(p.readAllStandardOutput());
}

QStringList squeezedLines(const QString& text) {
  QStringList out;
  for (QString line : text.split('\n')) {
    line = line.simplified();
    if (!line.isEmpty()) out << line;
  }
  return out;
}

QStringList printedPdfs() {
  return QDir(qEnvironmentVariable("SABLECREST_PRINT_DIR"))
      .entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
}

}  // namespace TestFiles
