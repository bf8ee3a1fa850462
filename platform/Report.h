#pragma once
#include <QColor>
#include <QFont>
#include <QList>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <deque>
#include <functional>
#include <list>
#include <memory>

#include "platform/Money.h"
#include "platform/ReportDocument.h"

class QAbstractItemModel;

// A banded report: title, page header and footer, summary, and nested data
// levels (a master and its sub-details linked by key fields), each with a
// header, a detail band per row, a footer and optional groups keyed by a field.
// Positions and sizes are millimetres from the band's top left corner inside
// the page margins. render() lays the report out into pages (ReportDocument),
// which go to the preview, a printer or a PDF.
//
//   Report r("Charges");
//   r.title().label(0, 0, "Charges").align(Qt::AlignHCenter).bold();
//   ReportLevel& claims = r.data("Claims", claimRows);
//   claims.detail().field(0, 0, "ClaimNumber");
//   ReportLevel& lines = claims.subDetail("Lines", lineRows, {"ClaimNumber"});
//   lines.detail().field(10, 0, "Amount").width(25).align(Qt::AlignRight).mask("#.00");
//   lines.footer().sum(10, 0, "Lines", "Amount").width(25).align(Qt::AlignRight).mask("$#.00");
//   r.pageFooter().pageNumber(0, 0, "Page %1 of %2");
//   r.render().preview();
//
// Values: a field is looked up in the band's own row, then in the rows it is
// nested in (master rows), by exact name and then ignoring letter case. A mask
// formats amounts through Money::format ("#.00", "$#,###.00"); an integer is
// the stored ten-thousandths count, text is parsed as a decimal; a mask made of
// d, m and y letters ("mm/dd/yyyy") formats a date or an ISO date text instead.
// A null value prints as nothing.
using ReportRow = QVariantMap;
using ReportRows = QList<QVariantMap>;

// The rows of a model as maps keyed by its horizontal header texts (the field
// names of an SQL model), values as Qt::EditRole gives them.
ReportRows reportRowsOf(const QAbstractItemModel& model);

// What a callback sees while a band is laid out: the current row of every
// level the band is nested in.
class ReportContext {
 public:
  // The field from the innermost current row that has it; null when none has.
  QVariant value(const QString& field) const;
  // The same as text: empty for null.
  QString text(const QString& field) const;
  // The current row of a data level by name; empty when the level has none.
  const ReportRow& row(const QString& level) const;
  // The page being filled (a band that then moves on to a new page was laid
  // out with the number of the page it did not fit on; pageNumber items are
  // always right).
  int page() const { return page_; }

 private:
  friend class ReportRenderer;
  QList<QPair<QString, const ReportRow*>> rows_;  // outermost first
  int page_ = 0;
};

using ReportPredicate = std::function<bool(const ReportContext&)>;
using ReportValue = std::function<QVariant(const ReportContext&)>;
using ReportAmount = std::function<Money(const ReportContext&)>;

// The look a highlight gives: bold text, a text colour, a background fill.
struct ReportStyle {
  bool bold = false;
  QColor color;
  QColor background;
};

// One thing printed in a band. Setters return the item for chaining.
class ReportItem {
 public:
  enum Kind { Label, Field, Computed, Sum, Count, PageNumber, Line, Box };

  // Width 0 is the text's own width; with a centred or right alignment it is
  // the rest of the band's width from x.
  ReportItem& width(double mm) { width_ = mm; return *this; }
  // Minimum height (the box's height for a Box); text grows past it.
  ReportItem& height(double mm) { height_ = mm; return *this; }
  ReportItem& align(Qt::Alignment alignment) { alignment_ = alignment & Qt::AlignHorizontal_Mask; return *this; }
  ReportItem& font(const QFont& font) { font_ = font; hasFont_ = true; return *this; }
  ReportItem& bold(bool on = true) { bold_ = on; return *this; }
  ReportItem& color(const QColor& color) { color_ = color; return *this; }
  ReportItem& mask(const QString& mask) { mask_ = mask; return *this; }
  // Text printed before the value ("Claim Count: ").
  ReportItem& prefix(const QString& text) { prefix_ = text; return *this; }
  // Word wrap within the width; the band grows with the lines, and items
  // below this one in the band move down with it.
  ReportItem& wrap(bool on = true) { wrap_ = on; return *this; }
  ReportItem& visibleWhen(ReportPredicate predicate) { visible_ = std::move(predicate); return *this; }
  ReportItem& highlight(ReportPredicate predicate, ReportStyle style) {
    highlights_.append({std::move(predicate), style});
    return *this;
  }
  // Sum and Count: only the rows for which the predicate holds.
  ReportItem& where(ReportPredicate predicate) { where_ = std::move(predicate); return *this; }
  // Line and Box outline, in millimetres.
  ReportItem& penWidth(double mm) { penWidth_ = mm; return *this; }
  // Box fill.
  ReportItem& fill(const QColor& color) { fill_ = color; return *this; }

  Kind kind() const { return kind_; }

 private:
  friend class ReportBand;
  friend class ReportRenderer;
  struct Highlight {
    ReportPredicate when;
    ReportStyle style;
  };
  ReportItem(Kind kind, double x, double y) : kind_(kind), x_(x), y_(y) {}

  Kind kind_;
  double x_, y_;
  double x2_ = 0, y2_ = 0;  // Line end
  double width_ = 0, height_ = 0;
  Qt::Alignment alignment_ = Qt::AlignLeft;
  QFont font_;
  bool hasFont_ = false;
  bool bold_ = false;
  QColor color_;
  QString text_;    // Label text, Field name, Sum/Count level, PageNumber format
  QString field_;   // Sum field
  QString mask_;
  QString prefix_;
  bool wrap_ = false;
  bool fullWidth_ = false;  // a rule across the band
  ReportValue value_;       // Computed
  ReportAmount amount_;     // what a Sum adds up, when not a field
  ReportPredicate visible_;
  ReportPredicate where_;
  QList<Highlight> highlights_;
  double penWidth_ = 0.25;
  QColor fill_;
};

// A band: a strip of the page holding items. Its height is the given height,
// grown to fit wrapped text and every visible item.
class ReportBand {
 public:
  ReportItem& label(double x, double y, const QString& text);
  ReportItem& field(double x, double y, const QString& field);
  ReportItem& computed(double x, double y, ReportValue value);
  // Totals over the rows of a data level printed since this band last printed:
  // in a footer that is the footer's group or master row, in the summary the
  // whole report, in the page footer the page. Amounts are added exactly.
  ReportItem& sum(double x, double y, const QString& level, const QString& field);
  ReportItem& sum(double x, double y, const QString& level, ReportAmount amount);
  ReportItem& count(double x, double y, const QString& level);
  // "%1" is the page number, "%2" the number of pages: "Page %1 of %2", "Page: %1".
  ReportItem& pageNumber(double x, double y, const QString& format = QStringLiteral("Page %1 of %2"));
  ReportItem& line(double x1, double y1, double x2, double y2);
  // A horizontal line across the band.
  ReportItem& rule(double y = 0);
  ReportItem& box(double x, double y, double width, double height);

  ReportBand& height(double mm) { height_ = mm; return *this; }
  ReportBand& font(const QFont& font) { font_ = font; hasFont_ = true; return *this; }
  // Moves to the next page together with the band that follows it.
  ReportBand& keepWithNext(bool on = true) { keepWithNext_ = on; return *this; }
  ReportBand& visibleWhen(ReportPredicate predicate) { visible_ = std::move(predicate); return *this; }
  // The style applies to every item; a background shades the whole band.
  ReportBand& highlight(ReportPredicate predicate, ReportStyle style) {
    highlights_.append({std::move(predicate), style});
    return *this;
  }

  bool isEmpty() const { return items_.empty(); }

 private:
  friend class ReportRenderer;
  // A new item of that kind at x, y; text is its label, field name, level or format.
  ReportItem& add(ReportItem::Kind kind, double x, double y, const QString& text = QString());

  std::deque<ReportItem> items_;
  double height_ = 0;
  QFont font_;
  bool hasFont_ = false;
  bool keepWithNext_ = false;
  ReportPredicate visible_;
  QList<ReportItem::Highlight> highlights_;
};

// Bands printed when the value of a field changes between rows of a level
// (the rows come sorted by it).
class ReportGroup {
 public:
  ReportBand& header() { return header_; }
  ReportBand& footer() { return footer_; }

 private:
  friend class ReportLevel;
  friend class ReportRenderer;
  explicit ReportGroup(const QString& field) : field_(field) {}
  QString field_;
  ReportBand header_, footer_;
};

// The rows of one table: the report's master or a sub-detail of a row of the
// level above. Per master row: header, then per row its groups' headers, the
// detail band and the row's sub-details, then groups' footers and the footer.
class ReportLevel {
 public:
  ReportBand& header() { return header_; }
  ReportBand& detail() { return detail_; }
  ReportBand& footer() { return footer_; }
  ReportGroup& group(const QString& field);
  // A sub-detail: the rows whose detailFields equal the masterFields of the
  // current row of this level (masterFields default to the same names), in
  // the order given. No fields: every row, for each master row.
  ReportLevel& subDetail(const QString& name, ReportRows rows, const QStringList& detailFields,
                         const QStringList& masterFields = {});
  // The same over a model, read when the report is rendered.
  ReportLevel& subDetail(const QString& name, const QAbstractItemModel& model, const QStringList& detailFields,
                         const QStringList& masterFields = {});
  // Header and footer print also for a master row without rows here.
  ReportLevel& printWhenEmpty(bool on = true) { printWhenEmpty_ = on; return *this; }
  QString name() const { return name_; }

 private:
  friend class Report;
  friend class ReportRenderer;
  ReportLevel(const QString& name, ReportRows rows, const QAbstractItemModel* model)
      : name_(name), rows_(std::move(rows)), model_(model) {}

  QString name_;
  ReportRows rows_;
  const QAbstractItemModel* model_ = nullptr;
  QStringList detailFields_, masterFields_;
  ReportBand header_, detail_, footer_;
  std::list<ReportGroup> groups_;
  std::list<ReportLevel> children_;  // std::list: the element type is still incomplete here
  bool printWhenEmpty_ = false;
};

class Report {
 public:
  explicit Report(const QString& title);
  Report(const Report&) = delete;
  Report& operator=(const Report&) = delete;

  // The report's title: the preview's caption and the headless PDF's name.
  QString titleText() const { return title_; }
  // Letter, portrait, 12.7 mm margins unless set.
  Report& page(QPageSize::PageSizeId size, QPageLayout::Orientation orientation, const QMarginsF& marginsMm);
  // The font of every band that has none of its own.
  Report& font(const QFont& font) { font_ = font; return *this; }
  // On by default: the page header also on page 1, the page footer also on the
  // last page, and a report without master rows still prints its title,
  // headers and summary.
  Report& pageHeaderOnFirstPage(bool on) { firstPageHeader_ = on; return *this; }
  Report& pageFooterOnLastPage(bool on) { lastPageFooter_ = on; return *this; }
  Report& printWhenEmpty(bool on) { printWhenEmpty_ = on; return *this; }

  // Printed once, at the top of the first page (below its page header).
  ReportBand& title() { return titleBand_; }
  ReportBand& pageHeader() { return pageHeader_; }
  ReportBand& pageFooter() { return pageFooter_; }
  ReportBand& summary() { return summary_; }
  // The master level (one per report; a second call replaces it).
  ReportLevel& data(const QString& name, ReportRows rows);
  ReportLevel& data(const QString& name, const QAbstractItemModel& model);

  ReportDocument render() const;
  // Several reports in one document, each from a new page, numbered as one;
  // the paper is the first report's. A report that prints nothing adds no page.
  static ReportDocument render(const QList<const Report*>& reports, const QString& title = QString());

 private:
  friend class ReportRenderer;
  QString title_;
  QPageSize pageSize_{QPageSize::Letter};
  QPageLayout::Orientation orientation_ = QPageLayout::Portrait;
  QMarginsF margins_{12.7, 12.7, 12.7, 12.7};
  QFont font_;
  bool firstPageHeader_ = true;
  bool lastPageFooter_ = true;
  bool printWhenEmpty_ = true;
  ReportBand titleBand_, pageHeader_, pageFooter_, summary_;
  std::unique_ptr<ReportLevel> master_;
};
