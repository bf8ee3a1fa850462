#pragma once
#include <QString>
#include <QStringList>

// What the inbox prints for a report: which kinds print as their readable
// report and which as their file, and the page filling of EPS print files.
namespace ReportPrinting {

// "Print Selected Report" prints these as the viewer shows them: the
// acknowledgements and claim status reports, the clearinghouse reports of
// AVAILITY, and PRACTICEINSIGHT's response reports.
bool PrintsAsShown(const QString& ext, const QString& partnerCode);
// "Print All Unprinted Reports" converts only the acknowledgements (997,
// 999) and AVAILITY's EBR, DPR and IBR reports; every other report prints
// as its file.
bool PrintsConvertedInRun(const QString& ext, const QString& partnerCode);

// EPS print files carry carriage control in their first column: a line
// whose first character is "1" starts a page. Before each such line that
// follows a page of fewer than linesPerPage + 1 lines, fill lines make the
// page up to that many: empty, or in test mode "*" and the number of lines
// the page holds before the fill line. Lines before the first page start,
// and the last page, are not filled; a longer page is left as it is.
QStringList AdjustEpsPages(const QStringList& lines, int linesPerPage, bool testMode);

}  // namespace ReportPrinting
