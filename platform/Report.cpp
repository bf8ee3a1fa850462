#include "platform/Report.h"

#include <QAbstractItemModel>
#include <QDate>
#include <QDateTime>
#include <QFontMetricsF>
#include <QHash>
#include <QRegularExpression>
#include <QTextLayout>
#include <algorithm>
#include <optional>

#include "platform/Money.h"

namespace {

const ReportRow kNoRow;

qreal dots(double mm) { return ReportDocument::dotsFromMm(mm); }

const QVariant* findField(const ReportRow& row, const QString& field) {
  auto it = row.constFind(field);
  if (it != row.constEnd()) return &it.value();
  for (auto i = row.constBegin(); i != row.constEnd(); ++i)
    if (i.key().compare(field, Qt::CaseInsensitive) == 0) return &i.value();
  return nullptr;
}

QVariant fieldOf(const ReportRow& row, const QString& field) {
  const QVariant* v = findField(row, field);
  return v ? *v : QVariant();
}

bool isNull(const QVariant& v) { return !v.isValid() || v.isNull(); }

// Amounts arrive as stored (the ten-thousandths count), as Money, or as text.
std::optional<Money> moneyOf(const QVariant& v) {
  if (isNull(v)) return std::nullopt;
  if (v.metaType() == QMetaType::fromType<Money>()) return v.value<Money>();
  switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
      return Money::fromRaw(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
      // A floating column of an old table: read at the precision of an amount.
      return Money::tryParse(QString::number(v.toDouble(), 'f', 4));
    default:
      return Money::tryParse(v.toString().trimmed());
  }
}

// "mm/dd/yyyy" and the like: letters d, m and y only, no digit placeholders.
bool isDateMask(const QString& mask) {
  bool letter = false;
  for (QChar c : mask) {
    const QChar l = c.toLower();
    if (l == 'd' || l == 'm' || l == 'y') letter = true;
    else if (c == '#' || c == '0' || c.isLetterOrNumber()) return false;
  }
  return letter;
}

QString formatDate(const QVariant& v, const QString& mask) {
  QDate date;
  if (v.metaType().id() == QMetaType::QDate) date = v.toDate();
  else if (v.metaType().id() == QMetaType::QDateTime) date = v.toDateTime().date();
  else date = QDate::fromString(v.toString().trimmed().left(10), Qt::ISODate);
  if (!date.isValid()) return v.toString();
  QString qtMask;
  for (QChar c : mask) {
    const QChar l = c.toLower();
    qtMask += l == 'm' ? QChar('M') : (l == 'd' || l == 'y') ? l : c;
  }
  // Literal text of the mask stays as written.
  return date.toString(qtMask);
}

QString formatValue(const QVariant& v, const QString& mask) {
  if (isNull(v)) return QString();
  if (v.metaType() == QMetaType::fromType<Money>()) {
    const Money m = v.value<Money>();
    return mask.isEmpty() ? m.toString() : m.format(mask);
  }
  if (mask.isEmpty()) return v.toString();
  if (isDateMask(mask)) return formatDate(v, mask);
  if (const std::optional<Money> m = moneyOf(v)) return m->format(mask);
  return v.toString();
}

QStringList paragraphs(const QString& text) {
  static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
  QStringList parts = text.split(breaks);
  // A memo whose lines each end with a line break has no empty line after the last.
  if (parts.size() > 1 && parts.last().isEmpty()) parts.removeLast();
  return parts;
}

QString chopTrailingSpace(QString s) {
  while (!s.isEmpty() && s.back().isSpace()) s.chop(1);
  return s;
}

QStringList wrapLines(const QString& text, const QFont& font, qreal width) {
  QStringList lines;
  for (const QString& para : paragraphs(text)) {
    if (para.isEmpty()) {
      lines << QString();
      continue;
    }
    QTextLayout layout(para, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(width);
      lines << chopTrailingSpace(para.mid(line.textStart(), line.textLength()));
    }
    layout.endLayout();
  }
  if (lines.isEmpty()) lines << QString();
  return lines;
}

// Fonts are sized in dots of the layout so that text measures and paints the
// same on every device; hinting would tie glyph widths to one resolution.
// Ligatures are left out: a PDF's text must read back letter for letter
// ("fi", not one ligature glyph) for those who search or extract it.
QFont layoutFont(const QFont& font) {
  QFont f(font);
  qreal points = font.pointSizeF();
  if (points <= 0) points = font.pixelSize() > 0 ? font.pixelSize() * 72.0 / 96.0 : 9;
  f.setPixelSize(std::max(1, qRound(points * ReportDocument::kDotsPerInch / 72.0)));
  f.setHintingPreference(QFont::PreferNoHinting);
  f.setStyleStrategy(QFont::StyleStrategy(f.styleStrategy() | QFont::PreferNoShaping));
  return f;
}

QString keyOf(const ReportRow& row, const QStringList& fields) {
  QStringList parts;
  for (const QString& f : fields) parts << fieldOf(row, f).toString();
  return parts.join(QChar(0x1f));
}

ReportStyle merged(ReportStyle base, const ReportStyle& over) {
  base.bold = base.bold || over.bold;
  if (over.color.isValid()) base.color = over.color;
  if (over.background.isValid()) base.background = over.background;
  return base;
}

}  // namespace

// ---------------------------------------------------------------------------

ReportRows reportRowsOf(const QAbstractItemModel& model) {
  QStringList names;
  for (int c = 0; c < model.columnCount(); ++c) names << model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
  ReportRows rows;
  rows.reserve(model.rowCount());
  for (int r = 0; r < model.rowCount(); ++r) {
    ReportRow row;
    for (int c = 0; c < names.size(); ++c) row.insert(names[c], model.data(model.index(r, c), Qt::EditRole));
    rows.append(row);
  }
  return rows;
}

QVariant ReportContext::value(const QString& field) const {
  for (auto it = rows_.crbegin(); it != rows_.crend(); ++it)
    if (const QVariant* v = findField(*it->second, field)) return *v;
  return QVariant();
}

QString ReportContext::text(const QString& field) const {
  const QVariant v = value(field);
  return isNull(v) ? QString() : v.toString();
}

const ReportRow& ReportContext::row(const QString& level) const {
  for (auto it = rows_.crbegin(); it != rows_.crend(); ++it)
    if (it->first == level) return *it->second;
  return kNoRow;
}

// ---------------------------------------------------------------------------

ReportItem& ReportBand::add(ReportItem::Kind kind, double x, double y, const QString& text) {
  items_.push_back(ReportItem(kind, x, y));
  items_.back().text_ = text;
  return items_.back();
}

ReportItem& ReportBand::label(double x, double y, const QString& text) { return add(ReportItem::Label, x, y, text); }

ReportItem& ReportBand::field(double x, double y, const QString& field) { return add(ReportItem::Field, x, y, field); }

ReportItem& ReportBand::computed(double x, double y, ReportValue value) {
  ReportItem& item = add(ReportItem::Computed, x, y);
  item.value_ = std::move(value);
  return item;
}

ReportItem& ReportBand::sum(double x, double y, const QString& level, const QString& field) {
  ReportItem& item = add(ReportItem::Sum, x, y, level);
  item.field_ = field;
  return item;
}

ReportItem& ReportBand::sum(double x, double y, const QString& level, ReportAmount amount) {
  ReportItem& item = add(ReportItem::Sum, x, y, level);
  item.amount_ = std::move(amount);
  return item;
}

ReportItem& ReportBand::count(double x, double y, const QString& level) { return add(ReportItem::Count, x, y, level); }

ReportItem& ReportBand::pageNumber(double x, double y, const QString& format) {
  return add(ReportItem::PageNumber, x, y, format);
}

ReportItem& ReportBand::line(double x1, double y1, double x2, double y2) {
  ReportItem& item = add(ReportItem::Line, x1, y1);
  item.x2_ = x2;
  item.y2_ = y2;
  return item;
}

ReportItem& ReportBand::rule(double y) {
  ReportItem& item = add(ReportItem::Line, 0, y);
  item.y2_ = y;
  item.fullWidth_ = true;
  return item;
}

ReportItem& ReportBand::box(double x, double y, double width, double height) {
  ReportItem& item = add(ReportItem::Box, x, y);
  item.width_ = width;
  item.height_ = height;
  return item;
}

ReportGroup& ReportLevel::group(const QString& field) {
  groups_.push_back(ReportGroup(field));
  return groups_.back();
}

ReportLevel& ReportLevel::subDetail(const QString& name, ReportRows rows, const QStringList& detailFields,
                                    const QStringList& masterFields) {
  children_.push_back(ReportLevel(name, std::move(rows), nullptr));
  ReportLevel& child = children_.back();
  child.detailFields_ = detailFields;
  child.masterFields_ = masterFields.isEmpty() ? detailFields : masterFields;
  return child;
}

ReportLevel& ReportLevel::subDetail(const QString& name, const QAbstractItemModel& model, const QStringList& detailFields,
                                    const QStringList& masterFields) {
  ReportLevel& child = subDetail(name, ReportRows(), detailFields, masterFields);
  child.model_ = &model;
  return child;
}

Report::Report(const QString& title) : title_(title), font_(QStringLiteral("Sans Serif"), 9) {
  font_.setStyleHint(QFont::SansSerif);
}

Report& Report::page(QPageSize::PageSizeId size, QPageLayout::Orientation orientation, const QMarginsF& marginsMm) {
  pageSize_ = QPageSize(size);
  orientation_ = orientation;
  margins_ = marginsMm;
  return *this;
}

ReportLevel& Report::data(const QString& name, ReportRows rows) {
  master_.reset(new ReportLevel(name, std::move(rows), nullptr));
  return *master_;
}

ReportLevel& Report::data(const QString& name, const QAbstractItemModel& model) {
  master_.reset(new ReportLevel(name, ReportRows(), &model));
  return *master_;
}

// ---------------------------------------------------------------------------

// Lays reports out into the pages of one document.
class ReportRenderer {
 public:
  explicit ReportRenderer(ReportDocument& doc) : doc_(doc) {}

  void run(const Report& report);
  void finish();

 private:
  struct PendingNumber {
    int page;
    ReportOp op;
    QString format;
  };
  struct Laid {
    qreal height = 0;
    QList<ReportOp> ops;
    QList<PendingNumber> numbers;  // page unset until placed
  };
  struct Totals {
    Money sum;
    qint64 count = 0;
  };
  struct Source {
    ReportRows rows;
    QHash<QString, QList<int>> byKey;
  };

  Laid layoutBand(const ReportBand& band, bool measureOnly = false);
  void layoutText(const ReportItem& item, const QString& text, const ReportStyle& bandStyle, const QFont& bandFont,
                  qreal top, qreal declared, Laid& out, qreal& height);
  QString textOf(const ReportItem& item) const;
  void resetTotals(const ReportBand& band);
  void collectTotals(const ReportBand& band);
  void collectTotals(const ReportLevel& level);
  void accumulate(const QString& level);

  void placeBand(const ReportBand& band);
  void place(Laid laid, bool keepWithNext);
  void flushPending();
  void put(const Laid& laid);
  void startPage();
  void endPage(bool last);
  qreal footerTop() const { return bottom_ - footerReserve_; }

  void renderLevel(const ReportLevel& level, const ReportRows& rows);
  const Source& sourceOf(const ReportLevel& level);
  ReportRows rowsFor(const ReportLevel& child, const ReportRow& master);

  void push(const QString& level, const ReportRow& row) { ctx_.rows_.append({level, &row}); }
  void pop() { ctx_.rows_.removeLast(); }

  ReportDocument& doc_;
  const Report* report_ = nullptr;
  QFont font_;
  qreal left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;
  qreal footerReserve_ = 0;
  int firstPage_ = 0;  // index of the current report's first page
  qreal y_ = 0;
  bool pageHasContent_ = false;
  QList<Laid> pendingBands_;
  QList<PendingNumber> numbers_;
  ReportContext ctx_;
  QHash<const ReportItem*, Totals> totals_;
  QHash<QString, QList<const ReportItem*>> totalsByLevel_;
  QHash<const ReportLevel*, Source> sources_;
};

void ReportRenderer::collectTotals(const ReportBand& band) {
  for (const ReportItem& item : band.items_)
    if (item.kind_ == ReportItem::Sum || item.kind_ == ReportItem::Count) {
      totalsByLevel_[item.text_].append(&item);
      totals_.insert(&item, Totals());
    }
}

void ReportRenderer::collectTotals(const ReportLevel& level) {
  collectTotals(level.header_);
  collectTotals(level.detail_);
  collectTotals(level.footer_);
  for (const ReportGroup& g : level.groups_) {
    collectTotals(g.header_);
    collectTotals(g.footer_);
  }
  for (const ReportLevel& child : level.children_) collectTotals(child);
}

void ReportRenderer::accumulate(const QString& level) {
  for (const ReportItem* item : totalsByLevel_.value(level)) {
    if (item->where_ && !item->where_(ctx_)) continue;
    Totals& t = totals_[item];
    if (item->kind_ == ReportItem::Count) {
      ++t.count;
      continue;
    }
    if (item->amount_) t.sum += item->amount_(ctx_);
    else if (const std::optional<Money> m = moneyOf(ctx_.value(item->field_))) t.sum += *m;
  }
}

void ReportRenderer::resetTotals(const ReportBand& band) {
  for (const ReportItem& item : band.items_)
    if (item.kind_ == ReportItem::Sum || item.kind_ == ReportItem::Count) totals_[&item] = Totals();
}

QString ReportRenderer::textOf(const ReportItem& item) const {
  QString text;
  switch (item.kind_) {
    case ReportItem::Label:
      return item.prefix_ + item.text_;
    case ReportItem::Field:
      text = formatValue(ctx_.value(item.text_), item.mask_);
      break;
    case ReportItem::Computed:
      text = item.value_ ? formatValue(item.value_(ctx_), item.mask_) : QString();
      break;
    case ReportItem::Sum: {
      const Money sum = totals_.value(&item).sum;
      text = item.mask_.isEmpty() ? sum.toString() : sum.format(item.mask_);
      break;
    }
    case ReportItem::Count: {
      const qint64 n = totals_.value(&item).count;
      text = item.mask_.isEmpty() ? QString::number(n) : Money::fromInt(n).format(item.mask_);
      break;
    }
    default:
      break;
  }
  return item.prefix_ + text;
}

void ReportRenderer::layoutText(const ReportItem& item, const QString& text, const ReportStyle& bandStyle,
                                const QFont& bandFont, qreal top, qreal declared, Laid& out, qreal& height) {
  ReportStyle style = bandStyle;
  for (const ReportItem::Highlight& h : item.highlights_)
    if (h.when && h.when(ctx_)) style = merged(style, h.style);
  QFont font = layoutFont(item.hasFont_ ? item.font_ : bandFont);
  if (item.bold_ || style.bold) font.setBold(true);
  const QFontMetricsF metrics(font);
  const qreal lineHeight = metrics.lineSpacing();
  const qreal x = left_ + dots(item.x_);
  qreal width = dots(item.width_);
  const bool natural = width <= 0 && item.alignment_ == Qt::AlignLeft && !item.wrap_;
  if (width <= 0) width = std::max<qreal>(right_ - x, lineHeight);

  const QStringList lines = item.wrap_ ? wrapLines(text, font, width) : paragraphs(text);
  if (natural && item.kind_ != ReportItem::PageNumber) {
    width = 0;
    for (const QString& line : lines) width = std::max(width, metrics.horizontalAdvance(line));
  }
  height = std::max(declared > 0 ? declared : lineHeight, lines.size() * lineHeight);
  if (style.background.isValid()) {
    ReportOp fill;
    fill.kind = ReportOp::Box;
    fill.rect = QRectF(x, top, width, height);
    fill.fill = style.background;
    out.ops.append(fill);
  }
  const QColor color = style.color.isValid() ? style.color : item.color_;
  for (int i = 0; i < lines.size(); ++i) {
    ReportOp op;
    op.kind = ReportOp::Text;
    op.rect = QRectF(x, top + i * lineHeight, width, lineHeight);
    op.text = lines[i];
    op.font = font;
    op.alignment = int(item.alignment_ | Qt::AlignVCenter);
    op.color = color;
    if (item.kind_ == ReportItem::PageNumber) out.numbers.append({-1, op, item.prefix_ + item.text_});
    else out.ops.append(op);
  }
}

ReportRenderer::Laid ReportRenderer::layoutBand(const ReportBand& band, bool measureOnly) {
  Laid out;
  ReportStyle bandStyle;
  for (const ReportItem::Highlight& h : band.highlights_)
    if (h.when && h.when(ctx_)) bandStyle = merged(bandStyle, h.style);
  const QFont bandFont = band.hasFont_ ? band.font_ : font_;

  // Items further down move by the growth of the wrapped items above them.
  std::vector<const ReportItem*> order;
  for (const ReportItem& item : band.items_) order.push_back(&item);
  std::stable_sort(order.begin(), order.end(), [](const ReportItem* a, const ReportItem* b) { return a->y_ < b->y_; });
  struct Above {
    qreal bottom;  // as designed
    qreal moved;   // how far everything below it moves
  };
  QList<Above> above;
  qreal bottom = 0, moved = 0;
  constexpr qreal kTouch = 0.5;  // dots: an item starting where another ends is below it

  for (const ReportItem* item : order) {
    if (item->visible_ && !item->visible_(ctx_)) continue;
    const qreal designedTop = dots(item->y_);
    qreal shift = 0;
    for (const Above& a : above)
      if (a.bottom <= designedTop + kTouch) shift = std::max(shift, a.moved);
    const qreal top = designedTop + shift;
    const qreal declared = dots(item->height_);
    qreal height = 0, designedHeight = declared;

    if (item->kind_ == ReportItem::Line) {
      ReportOp op;
      op.kind = ReportOp::Line;
      const qreal x1 = item->fullWidth_ ? left_ : left_ + dots(item->x_);
      const qreal x2 = item->fullWidth_ ? right_ : left_ + dots(item->x2_);
      const qreal y2 = dots(item->y2_) + shift;
      op.rect = QRectF(QPointF(x1, top), QPointF(x2, y2));
      op.penWidth = dots(item->penWidth_);
      op.color = item->color_;
      out.ops.append(op);
      height = std::max(y2, top) - top + op.penWidth / 2;
      designedHeight = height;
    } else if (item->kind_ == ReportItem::Box) {
      ReportStyle style = bandStyle;
      for (const ReportItem::Highlight& h : item->highlights_)
        if (h.when && h.when(ctx_)) style = merged(style, h.style);
      ReportOp op;
      op.kind = ReportOp::Box;
      op.rect = QRectF(left_ + dots(item->x_), top, dots(item->width_), declared);
      op.fill = style.background.isValid() ? style.background : item->fill_;
      op.penWidth = dots(item->penWidth_);
      op.color = style.color.isValid() ? style.color : item->color_;
      out.ops.append(op);
      height = declared;
    } else {
      layoutText(*item, item->kind_ == ReportItem::PageNumber ? QString() : textOf(*item), bandStyle, bandFont, top,
                 declared, out, height);
      if (designedHeight <= 0) designedHeight = QFontMetricsF(layoutFont(item->hasFont_ ? item->font_ : bandFont)).lineSpacing();
    }
    const qreal growth = std::max<qreal>(0, height - designedHeight);
    above.append({designedTop + designedHeight, shift + growth});
    bottom = std::max(bottom, top + height);
    moved = std::max(moved, shift + growth);
  }
  out.height = std::max(dots(band.height_) + moved, bottom);
  if (bandStyle.background.isValid() && out.height > 0) {
    ReportOp shade;
    shade.kind = ReportOp::Box;
    shade.rect = QRectF(left_, 0, right_ - left_, out.height);
    shade.fill = bandStyle.background;
    out.ops.prepend(shade);
  }
  if (!measureOnly) resetTotals(band);
  return out;
}

void ReportRenderer::put(const Laid& laid) {
  ReportPage& page = doc_.pages().last();
  for (ReportOp op : laid.ops) {
    op.rect.translate(0, y_);
    page.ops.append(op);
  }
  for (PendingNumber n : laid.numbers) {
    n.page = doc_.pageCount() - 1;
    n.op.rect.translate(0, y_);
    numbers_.append(n);
  }
  y_ += laid.height;
  pageHasContent_ = true;
}

void ReportRenderer::place(Laid laid, bool keepWithNext) {
  if (keepWithNext) {
    pendingBands_.append(std::move(laid));
    return;
  }
  qreal need = laid.height;
  for (const Laid& p : pendingBands_) need += p.height;
  // A band taller than a whole page goes onto a page of its own rather than
  // breaking pages forever.
  if (y_ + need > footerTop() && pageHasContent_) {
    endPage(false);
    startPage();
  }
  for (const Laid& p : pendingBands_) put(p);
  pendingBands_.clear();
  put(laid);
}

void ReportRenderer::flushPending() {
  if (pendingBands_.isEmpty()) return;
  Laid last = pendingBands_.takeLast();
  place(std::move(last), false);
}

void ReportRenderer::placeBand(const ReportBand& band) {
  if (band.visible_ && !band.visible_(ctx_)) {
    resetTotals(band);
    return;
  }
  if (band.items_.empty() && band.height_ <= 0) return;
  place(layoutBand(band), band.keepWithNext_);
}

void ReportRenderer::startPage() {
  doc_.pages().append(ReportPage());
  ctx_.page_ = doc_.pageCount();
  y_ = top_;
  pageHasContent_ = false;
  if (doc_.pageCount() - 1 > firstPage_ || report_->firstPageHeader_) {
    const ReportBand& header = report_->pageHeader_;
    if (!header.items_.empty() && !(header.visible_ && !header.visible_(ctx_))) put(layoutBand(header));
  }
  // The page header alone does not make a page worth leaving.
  pageHasContent_ = false;
}

void ReportRenderer::endPage(bool last) {
  if (last && !report_->lastPageFooter_) return;
  const ReportBand& footer = report_->pageFooter_;
  if (footer.items_.empty() || (footer.visible_ && !footer.visible_(ctx_))) {
    resetTotals(footer);
    return;
  }
  Laid laid = layoutBand(footer);
  const qreal saved = y_;
  y_ = footerTop();
  put(laid);
  y_ = saved;
}

const ReportRenderer::Source& ReportRenderer::sourceOf(const ReportLevel& level) {
  auto it = sources_.find(&level);
  if (it != sources_.end()) return *it;
  Source source;
  source.rows = level.model_ ? reportRowsOf(*level.model_) : level.rows_;
  for (int i = 0; i < source.rows.size(); ++i) source.byKey[keyOf(source.rows[i], level.detailFields_)].append(i);
  return *sources_.insert(&level, source);
}

ReportRows ReportRenderer::rowsFor(const ReportLevel& child, const ReportRow& master) {
  const Source& source = sourceOf(child);
  if (child.detailFields_.isEmpty()) return source.rows;
  ReportRows rows;
  for (int i : source.byKey.value(keyOf(master, child.masterFields_))) rows.append(source.rows[i]);
  return rows;
}

void ReportRenderer::renderLevel(const ReportLevel& level, const ReportRows& rows) {
  if (rows.isEmpty() && !level.printWhenEmpty_) return;
  const std::vector<const ReportGroup*> groups = [&] {
    std::vector<const ReportGroup*> g;
    for (const ReportGroup& group : level.groups_) g.push_back(&group);
    return g;
  }();
  const int groupCount = int(groups.size());

  if (!rows.isEmpty()) push(level.name_, rows.first());
  placeBand(level.header_);
  if (!rows.isEmpty()) pop();

  QStringList previousKeys;
  for (int i = 0; i < rows.size(); ++i) {
    const ReportRow& row = rows[i];
    QStringList keys;
    for (const ReportGroup* g : groups) keys << fieldOf(row, g->field_).toString();
    int changed = 0;
    if (i > 0) {
      changed = groupCount;
      for (int g = 0; g < groupCount; ++g)
        if (keys[g] != previousKeys[g]) {
          changed = g;
          break;
        }
      for (int g = groupCount - 1; g >= changed; --g) placeBand(groups[g]->footer_);
      pop();
    }
    push(level.name_, row);
    accumulate(level.name_);
    for (int g = changed; g < groupCount; ++g) placeBand(groups[g]->header_);
    placeBand(level.detail_);
    for (const ReportLevel& child : level.children_) renderLevel(child, rowsFor(child, row));
    previousKeys = keys;
  }
  if (!rows.isEmpty())
    for (int g = groupCount - 1; g >= 0; --g) placeBand(groups[g]->footer_);
  placeBand(level.footer_);
  if (!rows.isEmpty()) pop();
}

void ReportRenderer::run(const Report& report) {
  report_ = &report;
  font_ = report.font_;
  sources_.clear();
  totals_.clear();
  totalsByLevel_.clear();
  ctx_ = ReportContext();

  QSizeF paper = report.pageSize_.size(QPageSize::Millimeter);
  if (report.orientation_ == QPageLayout::Landscape) paper.transpose();
  left_ = dots(report.margins_.left());
  top_ = dots(report.margins_.top());
  right_ = dots(paper.width() - report.margins_.right());
  bottom_ = dots(paper.height() - report.margins_.bottom());

  for (const ReportBand* band : {&report.titleBand_, &report.pageHeader_, &report.pageFooter_, &report.summary_})
    collectTotals(*band);
  if (report.master_) collectTotals(*report.master_);

  ReportRows masterRows;
  if (report.master_) masterRows = sourceOf(*report.master_).rows;
  if (!report.printWhenEmpty_ && (!report.master_ || masterRows.isEmpty())) return;

  footerReserve_ = report.pageFooter_.items_.empty() ? 0 : layoutBand(report.pageFooter_, true).height;
  firstPage_ = doc_.pageCount();
  startPage();
  placeBand(report.titleBand_);
  if (report.master_) renderLevel(*report.master_, masterRows);
  placeBand(report.summary_);
  flushPending();
  endPage(true);
  report_ = nullptr;
}

void ReportRenderer::finish() {
  const QString total = QString::number(doc_.pageCount());
  for (PendingNumber& n : numbers_) {
    QString text = n.format;
    text.replace(QStringLiteral("%2"), total);
    text.replace(QStringLiteral("%1"), QString::number(n.page + 1));
    n.op.text = text;
    doc_.pages()[n.page].ops.append(n.op);
  }
  numbers_.clear();
}

ReportDocument Report::render() const { return render({this}); }

ReportDocument Report::render(const QList<const Report*>& reports, const QString& title) {
  if (reports.isEmpty()) return ReportDocument(title, QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, {}));
  const Report& first = *reports.first();
  ReportDocument doc(title.isEmpty() ? first.title_ : title,
                     QPageLayout(first.pageSize_, first.orientation_, QMarginsF(0, 0, 0, 0)));
  ReportRenderer renderer(doc);
  for (const Report* report : reports) renderer.run(*report);
  renderer.finish();
  return doc;
}
