#pragma once
// Looks into what the program wrote, read without the program's own classes
// so a test sees the exact bytes: a settings file's section, a PDF's text.
#include <QMap>
#include <QString>
#include <QStringList>

namespace TestFiles {
// The section of a settings file as written on disk (section name in any case).
QMap<QString, QString> sectionOnDisk(const QString& path, const QString& section);
// The text of a PDF as `pdftotext -layout` gives it, or "<pdftotext failed>".
QString pdfText(const QString& pdf);
// The non-blank lines of a text with runs of blanks made one: text extraction
// from a PDF does not keep the exact count of blanks between words.
QStringList squeezedLines(const QString& text);
// The PDFs printed so far into SABLECREST_PRINT_DIR, by name.
QStringList printedPdfs();
}  // namespace TestFiles
