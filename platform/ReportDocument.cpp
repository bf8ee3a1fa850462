/*
 * Replays laid-out pages of text, line and box steps onto a painter, and carries the same pages to
 * a printer, a PDF or a report file and back. All drawing goes through paint(), which scales dots
 * to the device and calls paintPage() for each page; writePdf() and printHeadless() are layers on
 * top of it. print() and preview() choose between a real device or window and numbered PDFs by
 * asking isHeadless(). save() and load() mirror each other field by field, so a change to one
 * needs the same change in the other.
 */
#include "platform/ReportDocument.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QRegularExpression>
#include <QSaveFile>

#include "platform/Dialogs.h"
#include "platform/ReportPreview.h"

namespace {

// Saved report files: magic, format version, then the document.
constexpr quint32 kMagic = 0x53435250;  // "SCRP"
// load() accepts only this exact number, so a change to the order or type of the streamed fields
// needs a new one.
constexpr quint32 kFormatVersion = 1;
// Bounds that keep a damaged file from asking for absurd amounts of memory.
constexpr quint32 kMaxPages = 100000;
constexpr quint32 kMaxOpsPerPage = 1000000;
constexpr quint32 kMaxFonts = 10000;

// Same sheet and orientation with zero margins: the drawing steps are measured from the paper's
// corner, so a margin kept here would be counted twice.
QPageLayout paperOf(const QPageLayout& layout) {
  QPageLayout paper(layout.pageSize(), layout.orientation(), QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
  return paper;
}

void setError(QString* error, const QString& text) {
  if (error) *error = text;
}

}  // namespace

QString ReportDocument::fileFilter() { return QStringLiteral("Saved reports (*.srp)"); }

ReportDocument::ReportDocument(const QString& title, const QPageLayout& paper) : title_(title), paper_(paperOf(paper)) {}

// Steps are drawn in list order, so later ones cover earlier ones. An index out of range draws
// nothing. The painter's font, pen and brush are left changed, which is why paint() wraps the call
// in save() and restore().
void ReportDocument::paintPage(QPainter& painter, int page) const {
  if (page < 0 || page >= pages_.size()) return;
  for (const ReportOp& op : pages_[page].ops) {
    switch (op.kind) {
      case ReportOp::Text:
        painter.setFont(op.font);
        painter.setPen(op.color.isValid() ? op.color : QColor(Qt::black));
        painter.drawText(op.rect, op.alignment | Qt::TextSingleLine | Qt::TextDontClip, op.text);
        break;
      case ReportOp::Line:
        painter.setPen(QPen(op.color.isValid() ? op.color : QColor(Qt::black), op.penWidth));
        // A QRectF may have negative width or height, so a line rising to the right keeps its
        // direction: from (0, 100) to (50, 0) is a rect of width 50 and height -100.
        painter.drawLine(op.rect.topLeft(), op.rect.bottomRight());
        break;
      case ReportOp::Box:
        // The fill comes first so that the outline, centred on the rect's edge, stays visible over
        // it.
        if (op.fill.isValid()) painter.fillRect(op.rect, op.fill);
        if (op.penWidth > 0) {
          painter.setPen(QPen(op.color.isValid() ? op.color : QColor(Qt::black), op.penWidth));
          painter.setBrush(Qt::NoBrush);
          painter.drawRect(op.rect);
        }
        break;
    }
  }
}

bool ReportDocument::paint(QPagedPaintDevice& device, QString* error) const {
  if (pages_.isEmpty()) {
    setError(error, QStringLiteral("The report \"%1\" has no pages.").arg(title_));
    return false;
  }
  QPainter painter;
  if (!painter.begin(&device)) {
    setError(error, QStringLiteral("The printer could not start the report \"%1\".").arg(title_));
    return false;
  }
  // On a 600 dpi device the factor is 600 / 1200 = 0.5, so a step at dot 2400, two inches in,
  // lands on device pixel 1200. Font pixel sizes and pen widths are in dots too and shrink with
  // it.
  const qreal scaleX = device.logicalDpiX() / kDotsPerInch;
  const qreal scaleY = device.logicalDpiY() / kDotsPerInch;
  for (int i = 0; i < pages_.size(); ++i) {
    // begin() already opened the first page, so a new one is requested only from the second
    // onwards.
    if (i > 0 && !device.newPage()) {
      painter.end();
      setError(error, QStringLiteral("The printer could not start page %1 of the report \"%2\".").arg(i + 1).arg(title_));
      return false;
    }
    // Without this pair the scale would multiply from page to page: 0.5, then 0.25, and so on.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scaleX, scaleY);
    paintPage(painter, i);
    painter.restore();
  }
  if (!painter.end()) {
    setError(error, QStringLiteral("The printer failed while printing the report \"%1\".").arg(title_));
    return false;
  }
  return true;
}

bool ReportDocument::writePdf(const QString& path, QString* error) const {
  if (pages_.isEmpty()) {
    setError(error, QStringLiteral("The report \"%1\" has no pages.").arg(title_));
    return false;
  }
  // Written beside the target and renamed into place, so a failure never
  // leaves a truncated PDF under the final name.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    setError(error, QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
    return false;
  }
  {
    // The writer lives in its own block so that it is gone before commit() renames the file. At
    // this resolution paint() scales by exactly 1.
    QPdfWriter writer(&file);
    writer.setResolution(int(kDotsPerInch));
    writer.setPageLayout(paper_);
    writer.setTitle(title_);
    writer.setCreator(QStringLiteral("Sablecrest"));
    if (!paint(writer, error)) {
      // Drops the temporary file; a PDF already at the path stays as it was.
      file.cancelWriting();
      return false;
    }
  }
  if (!file.commit()) {
    setError(error, QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
    return false;
  }
  return true;
}

bool ReportDocument::save(const QString& path, QString* error) const {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    setError(error, QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
    return false;
  }
  QDataStream out(&file);
  // Pins how fonts, colours and rects are encoded, whatever Qt the program is built with; load()
  // must set the same value.
  out.setVersion(QDataStream::Qt_6_0);
  out << kMagic << kFormatVersion << title_ << paper_.pageSize().size(QPageSize::Millimeter)
      << qint32(paper_.orientation());
  // A report uses a handful of fonts: each is written once and named by number.
  QList<QFont> fonts;
  QList<QList<quint32>> fontIndex;
  for (const ReportPage& page : pages_) {
    QList<quint32> indexes;
    for (const ReportOp& op : page.ops) {
      // Steps using fonts A, B, A give the table [A, B] and the indexes 0, 1, 0. Lines and boxes
      // take an entry as well, since their font field is also looked up.
      qsizetype at = fonts.indexOf(op.font);
      if (at < 0) {
        at = fonts.size();
        fonts.append(op.font);
      }
      indexes.append(quint32(at));
    }
    fontIndex.append(indexes);
  }
  out << quint32(fonts.size());
  for (const QFont& font : fonts) out << font;
  out << quint32(pages_.size());
  for (qsizetype p = 0; p < pages_.size(); ++p) {
    const ReportPage& page = pages_[p];
    out << quint32(page.ops.size());
    for (qsizetype i = 0; i < page.ops.size(); ++i) {
      const ReportOp& op = page.ops[i];
      out << quint8(op.kind) << op.rect << op.text << fontIndex[p][i] << qint32(op.alignment) << op.color << op.fill
          << op.penWidth;
    }
  }
  // A stream error skips commit(), and the QSaveFile then discards what was written, leaving an
  // earlier file at the path untouched.
  if (out.status() != QDataStream::Ok || !file.commit()) {
    setError(error, QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
    return false;
  }
  return true;
}

std::optional<ReportDocument> ReportDocument::load(const QString& path, QString* error) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    setError(error, QStringLiteral("Cannot open %1: %2").arg(path, file.errorString()));
    return std::nullopt;
  }
  const QString notReport = QStringLiteral("%1 is not a saved report.").arg(path);
  QDataStream in(&file);
  in.setVersion(QDataStream::Qt_6_0);
  quint32 magic = 0, version = 0;
  in >> magic >> version;
  if (in.status() != QDataStream::Ok || magic != kMagic) {
    setError(error, notReport);
    return std::nullopt;
  }
  if (version != kFormatVersion) {
    setError(error, QStringLiteral("%1 was saved by a newer version of the program.").arg(path));
    return std::nullopt;
  }
  QString title;
  QSizeF paperMm;
  qint32 orientation = 0;
  quint32 fontCount = 0;
  in >> title >> paperMm >> orientation >> fontCount;
  if (in.status() != QDataStream::Ok || fontCount > kMaxFonts || paperMm.width() <= 0 || paperMm.height() <= 0 ||
      (orientation != QPageLayout::Portrait && orientation != QPageLayout::Landscape)) {
    setError(error, notReport);
    return std::nullopt;
  }
  QList<QFont> fonts;
  // A read error ends the loop early; the stream keeps its error status, so the check after the
  // page count rejects the file.
  for (quint32 i = 0; i < fontCount && in.status() == QDataStream::Ok; ++i) {
    QFont font;
    in >> font;
    fonts.append(font);
  }
  quint32 pageCount = 0;
  in >> pageCount;
  if (in.status() != QDataStream::Ok || pageCount > kMaxPages) {
    setError(error, notReport);
    return std::nullopt;
  }
  ReportDocument doc(title, QPageLayout(QPageSize(paperMm, QPageSize::Millimeter), QPageLayout::Orientation(orientation),
                                        QMarginsF(0, 0, 0, 0)));
  for (quint32 p = 0; p < pageCount; ++p) {
    quint32 opCount = 0;
    in >> opCount;
    if (in.status() != QDataStream::Ok || opCount > kMaxOpsPerPage) {
      setError(error, notReport);
      return std::nullopt;
    }
    ReportPage page;
    for (quint32 i = 0; i < opCount; ++i) {
      ReportOp op;
      quint8 kind = 0;
      quint32 font = 0;
      qint32 alignment = 0;
      in >> kind >> op.rect >> op.text >> font >> alignment >> op.color >> op.fill >> op.penWidth;
      // The kind and font index are checked while still raw numbers, before the cast and the list
      // access rely on them. With two fonts, index 2 is refused.
      if (in.status() != QDataStream::Ok || kind < ReportOp::Text || kind > ReportOp::Box || font >= fonts.size()) {
        setError(error, notReport);
        return std::nullopt;
      }
      op.font = fonts[font];
      op.kind = ReportOp::Kind(kind);
      op.alignment = alignment;
      page.ops.append(op);
    }
    doc.pages_.append(page);
  }
  // Bytes left after the last page mean the counts did not describe the file, so it is refused as
  // a whole.
  if (!in.atEnd()) {
    setError(error, notReport);
    return std::nullopt;
  }
  return doc;
}

bool ReportDocument::isHeadless() {
  if (!qEnvironmentVariableIsEmpty("SABLECREST_PRINT_DIR")) return true;
  // The platform name is empty until the application object exists; the environment variable
  // answers in that case.
  const QString platform = QGuiApplication::platformName().isEmpty() ? qEnvironmentVariable("QT_QPA_PLATFORM")
                                                                     : QGuiApplication::platformName();
  return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

QString ReportDocument::printHeadless(QString* error) const {
  QString folder = qEnvironmentVariable("SABLECREST_PRINT_DIR");
  if (folder.isEmpty()) folder = QDir::tempPath();
  if (!QDir().mkpath(folder)) {
    setError(error, QStringLiteral("Cannot create the print folder %1.").arg(folder));
    return QString();
  }
  // The title becomes part of a file name: keep it to plain name characters.
  QString base = title_;
  // "Claims: 5/2024" becomes "Claims_ 5_2024", so a slash in a title cannot point into another
  // folder. An empty result becomes "Report", and ".x" becomes "Report.x".
  base.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9 _.,()#&+-]")), QStringLiteral("_"));
  base = base.trimmed();
  if (base.isEmpty() || base.startsWith('.')) base.prepend(QStringLiteral("Report"));
  const QDir dir(folder);
  QString path;
  for (int n = 1;; ++n) {
    path = dir.filePath(QStringLiteral("%1-%2.pdf").arg(base).arg(n));
    if (!QFile::exists(path)) break;
  }
  if (!writePdf(path, error)) return QString();
  // Logged only after the write succeeded, so an entry stands for a finished file.
  Dialogs::log(QStringLiteral("PRINT ") + path);
  return path;
}

bool ReportDocument::print(bool withDialog, QString* error) const {
  if (pages_.isEmpty()) {
    setError(error, QStringLiteral("The report \"%1\" has no pages.").arg(title_));
    return false;
  }
  // The dialog works on the printer the report then goes to, so the user's
  // choice of printer, copies and pages holds.
  QPrinter printer(QPrinter::HighResolution);
  // Full-page mode puts the painter's origin at the paper's corner instead of the printable
  // area's, matching the coordinates of the steps.
  printer.setFullPage(true);
  printer.setPageLayout(paper_);
  printer.setDocName(title_);
  if (withDialog && !Dialogs::confirmPrint(title_, printer)) {
    setError(error, QStringLiteral("Printing was cancelled."));
    return false;
  }
  // Tested after the dialog, so a refused confirmation ends a headless run too, before a PDF is
  // written.
  if (isHeadless()) return !printHeadless(error).isEmpty();
  return paint(printer, error);
}

bool ReportDocument::preview(const ReportPreviewOptions& options) const {
  if (pages_.isEmpty()) return false;
  QPrinter printer(QPrinter::HighResolution);
  if (options.printerPrompt) Dialogs::confirmPrint(title_, printer);
  if (isHeadless()) {
    QString error;
    // This PDF stands for looking at the preview and is written whatever the script answers. A
    // "Print" answer writes a second one below, so a free title T yields T-1.pdf and then T-2.pdf.
    if (printHeadless(&error).isEmpty()) {
      Dialogs::showMessage(error);
      return false;
    }
    // Only a dialog script can say that a headless user printed from the preview.
    if (!options.scriptMayPrint || !Dialogs::isScripted()) return false;
    const std::optional<QString> answer =
        Dialogs::scriptedChoice(QStringLiteral("Preview of %1").arg(title_), {QStringLiteral("Close"), QStringLiteral("Print")});
    // An absent answer also compares unequal to "Print" and counts as closing the preview.
    if (answer != QStringLiteral("Print")) return false;
    if (printHeadless(&error).isEmpty()) {
      Dialogs::showMessage(error);
      return false;
    }
    return true;
  }
  // The dialog gets the address of the local printer, with any choices made in the prompt; exec()
  // blocks until it closes, so the printer outlives its use.
  ReportPreview dialog(*this, options.parent, &printer);
  return dialog.exec() == QDialog::Accepted;
}
