#pragma once
#include <QColor>
#include <QFont>
#include <QList>
#include <QPageLayout>
#include <QRectF>
#include <QString>
#include <optional>

class QPagedPaintDevice;
class QPainter;
class QWidget;

// One drawing step of a laid-out page, in dots of 1/1200 inch from the paper's
// top left corner. Text is always one line: wrapping is decided once, when the
// report is laid out, so every output device shows the same line breaks.
struct ReportOp {
  enum Kind : quint8 { Text = 1, Line = 2, Box = 3 };
  Kind kind = Text;
  QRectF rect;            // Text: the line's box; Box: the box; Line: from topLeft to bottomRight
  QString text;
  QFont font;             // pixel size in dots
  int alignment = 0;      // Qt::Alignment of the text within rect
  QColor color;           // text or line colour
  QColor fill;            // Box fill; invalid for none
  qreal penWidth = 0;     // Line and Box outline in dots; 0 for a Box without outline
};

struct ReportPage {
  QList<ReportOp> ops;
};

// Options of a preview. With printerPrompt the print dialog comes first (the
// preview follows whatever the answer). scriptMayPrint lets a headless run's
// dialog script say whether the user printed from the preview (the answer
// "Print"); without it a headless preview is only looked at.
struct ReportPreviewOptions {
  bool printerPrompt = false;
  bool scriptMayPrint = false;
  QWidget* parent = nullptr;
};

// A rendered report: its pages, ready for the preview, a printer or a PDF, and
// for saving to a report file that the preview can open again.
//
// Headless runs (the offscreen platform, or SABLECREST_PRINT_DIR set) never
// show a window or reach a printer: preview and print write the pages as
// "<title>-<n>.pdf" into SABLECREST_PRINT_DIR (n the first free number) and
// log "PRINT <path>" through Dialogs::log.
class ReportDocument {
 public:
  static constexpr qreal kDotsPerInch = 1200;
  static constexpr qreal dotsFromMm(qreal mm) { return mm * kDotsPerInch / 25.4; }
  // The file filter of saved reports.
  static QString fileFilter();

  ReportDocument() = default;
  ReportDocument(const QString& title, const QPageLayout& paper);

  QString title() const { return title_; }
  // The paper (margins are part of the pages' own layout, so none here).
  QPageLayout paper() const { return paper_; }
  int pageCount() const { return int(pages_.size()); }
  const QList<ReportPage>& pages() const { return pages_; }
  QList<ReportPage>& pages() { return pages_; }

  // Draws every page on a printer or PDF writer whose painting has not begun.
  bool paint(QPagedPaintDevice& device, QString* error = nullptr) const;
  // Draws one page; the painter's coordinates must be dots (see paint()).
  void paintPage(QPainter& painter, int page) const;

  bool writePdf(const QString& path, QString* error = nullptr) const;
  bool save(const QString& path, QString* error = nullptr) const;
  static std::optional<ReportDocument> load(const QString& path, QString* error = nullptr);

  // Shows the preview and waits until it is closed; true when the user printed
  // from it. A report without pages shows nothing.
  bool preview(const ReportPreviewOptions& options = {}) const;
  // Prints at once, or after the print dialog when withDialog; true when printed
  // (false when the dialog was cancelled or the printer failed; error says why).
  bool print(bool withDialog, QString* error = nullptr) const;

  static bool isHeadless();
  // Writes the pages to the next free "<title>-<n>.pdf" of the print folder and
  // logs it; returns the path, empty on failure.
  QString printHeadless(QString* error = nullptr) const;

 private:
  QString title_;
  QPageLayout paper_;
  QList<ReportPage> pages_;
};
