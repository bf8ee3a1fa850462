#include "platform/Money.h"

#include <QStringList>
#include <limits>

namespace {

constexpr int kDecimals = 4;

constexpr uint64_t pow10u(int n) {
  uint64_t p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

// |raw| without overflow for the most negative value.
uint64_t magnitude(int64_t raw) {
  return raw < 0 ? uint64_t(0) - uint64_t(raw) : uint64_t(raw);
}

// Rounds a magnitude in ten-thousandths to `decimals` places, halves up.
uint64_t roundMagnitude(uint64_t a, int decimals) {
  if (decimals >= kDecimals) return a;
  if (decimals < 0) decimals = 0;
  const uint64_t unit = pow10u(kDecimals - decimals);
  uint64_t q = a / unit;
  const uint64_t r = a % unit;
  if (r * 2 >= unit) ++q;
  return q * unit;  // at most |INT64_MIN| + unit: fits in 64 unsigned bits
}

Money fromMagnitude(uint64_t a, bool negative, const char* what) {
  if (a > uint64_t(std::numeric_limits<int64_t>::max())) throw MoneyError(std::string("Amount out of range when ") + what);
  return Money::fromRaw(negative ? -int64_t(a) : int64_t(a));
}

// Fraction digits of a magnitude, exactly `count` of them (beyond four they are zeros).
QString fractionDigits(uint64_t a, int count) {
  QString digits = QStringLiteral("%1").arg(a % uint64_t(Money::kScale), kDecimals, 10, QLatin1Char('0'));
  if (count <= kDecimals) return digits.left(count);
  return digits + QString(count - kDecimals, QLatin1Char('0'));
}

// ---- display masks -------------------------------------------------------

struct Token {
  enum Kind { Literal, IntDigit, DecDigit, Point } kind;
  QString text;     // literal text
  bool zero = false;  // '0' rather than '#'
};

struct Section {
  QList<Token> tokens;
  bool grouping = false;
  int intPlaces = 0;
  int minIntDigits = 0;  // placeholders from the first integer '0' on
  int decPlaces = 0;
  int minDecDigits = 0;  // decimal placeholders up to the last '0'
  bool empty = true;     // nothing written in the mask section
};

// Splits a mask at ';' outside quoted text.
QStringList splitSections(const QString& mask) {
  QStringList out;
  QString current;
  QChar quote;
  for (QChar c : mask) {
    if (!quote.isNull()) {
      if (c == quote) quote = QChar();
      current += c;
    } else if (c == u'\'' || c == u'"') {
      quote = c;
      current += c;
    } else if (c == u';') {
      out << current;
      current.clear();
    } else {
      current += c;
    }
  }
  out << current;
  return out;
}

Section parseSection(const QString& text) {
  Section s;
  s.empty = text.isEmpty();
  bool afterPoint = false;
  int firstIntZero = -1;
  int lastDecZero = -1;
  auto literal = [&](const QString& t) {
    if (!s.tokens.isEmpty() && s.tokens.last().kind == Token::Literal) s.tokens.last().text += t;
    else s.tokens.append({Token::Literal, t, false});
  };
  for (int i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == u'\'' || c == u'"') {
      const int end = text.indexOf(c, i + 1);
      const int stop = end < 0 ? text.size() : end;
      literal(text.mid(i + 1, stop - i - 1));
      i = stop;
    } else if (c == u'#' || c == u'0') {
      const bool zero = c == u'0';
      if (afterPoint) {
        if (zero) lastDecZero = s.decPlaces;
        ++s.decPlaces;
        s.tokens.append({Token::DecDigit, {}, zero});
      } else {
        if (zero && firstIntZero < 0) firstIntZero = s.intPlaces;
        ++s.intPlaces;
        s.tokens.append({Token::IntDigit, {}, zero});
      }
    } else if (c == u',') {
      if (!afterPoint) s.grouping = true;
    } else if (c == u'.') {
      if (!afterPoint) {
        afterPoint = true;
        s.tokens.append({Token::Point, {}, false});
      }
    } else {
      literal(QString(c));
    }
  }
  s.minIntDigits = firstIntZero < 0 ? 0 : s.intPlaces - firstIntZero;
  s.minDecDigits = lastDecZero + 1;
  return s;
}

bool hasPlaceholders(const Section& s) { return s.intPlaces + s.decPlaces > 0; }

// Renders a magnitude already rounded to the section's decimals.
QString render(const Section& s, uint64_t a, bool minus) {
  const uint64_t whole = a / uint64_t(Money::kScale);
  QString intDigits = whole == 0 ? QString() : QString::number(whole);
  if (intDigits.size() < s.minIntDigits)
    intDigits = QString(s.minIntDigits - intDigits.size(), QLatin1Char('0')) + intDigits;
  QString decDigits = fractionDigits(a, s.decPlaces);
  while (decDigits.size() > s.minDecDigits && decDigits.endsWith(u'0')) decDigits.chop(1);

  // Integer digits are right-aligned on the integer placeholders; any the mask
  // has no room for go at the first one.
  const int extra = intDigits.size() - s.intPlaces;
  int nextDigit = 0;
  int intSlot = 0;
  int decSlot = 0;
  bool signDone = !minus;
  QString out;
  auto emitIntDigit = [&](int index) {
    out += intDigits[index];
    const int toTheRight = intDigits.size() - 1 - index;
    if (s.grouping && toTheRight > 0 && toTheRight % 3 == 0) out += u',';
  };
  auto emitWholeInteger = [&]() {  // used when the mask has no integer placeholder
    for (int i = 0; i < intDigits.size(); ++i) emitIntDigit(i);
    nextDigit = intDigits.size();
  };
  for (const Token& t : s.tokens) {
    if (t.kind != Token::Literal && !signDone) {
      out += u'-';
      signDone = true;
    }
    switch (t.kind) {
      case Token::Literal:
        out += t.text;
        break;
      case Token::IntDigit: {
        // Placeholder intSlot holds digit (intSlot + extra); the first also takes the overflow.
        const int upto = intSlot + extra;
        if (intSlot == 0) {
          for (; nextDigit <= upto && nextDigit < intDigits.size(); ++nextDigit)
            if (nextDigit >= 0) emitIntDigit(nextDigit);
        } else if (upto >= 0 && upto < intDigits.size()) {
          emitIntDigit(upto);
          nextDigit = upto + 1;
        }
        ++intSlot;
        break;
      }
      case Token::Point:
        if (s.intPlaces == 0) emitWholeInteger();
        if (!decDigits.isEmpty()) out += u'.';
        break;
      case Token::DecDigit:
        if (decSlot < decDigits.size()) out += decDigits[decSlot];
        ++decSlot;
        break;
    }
  }
  if (!signDone) out.prepend(u'-');
  return out;
}

}  // namespace

namespace {

enum class ParseFault { None, NotAmount, TooLarge };

// The magnitude of a decimal text, or why there is none. The range is
// symmetric (the most negative count is left out), so every amount can be
// negated and taken absolute.
ParseFault parseDecimal(const QString& text, bool& negative, uint64_t& magnitudeOut) {
  const QString t = text.trimmed();
  int i = 0;
  negative = false;
  if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) {
    negative = t[i] == u'-';
    ++i;
  }
  constexpr uint64_t kLimit = uint64_t(std::numeric_limits<int64_t>::max());
  constexpr uint64_t kMaxWhole = kLimit / uint64_t(Money::kScale);
  uint64_t whole = 0;
  uint64_t fraction = 0;
  int intDigits = 0;
  int decDigits = 0;
  bool point = false;
  bool tooLarge = false;
  for (; i < t.size(); ++i) {
    const QChar c = t[i];
    if (c == u'.') {
      if (point) return ParseFault::NotAmount;
      point = true;
    } else if (c >= u'0' && c <= u'9') {
      const int d = c.unicode() - u'0';
      if (point) {
        if (++decDigits > kDecimals) return ParseFault::NotAmount;
        fraction = fraction * 10 + uint64_t(d);
      } else {
        ++intDigits;
        // Past the limit the digits are still read, so that a text that is
        // no number at all is named as such rather than as too large.
        if (!tooLarge) {
          whole = whole * 10 + uint64_t(d);
          tooLarge = whole > kMaxWhole;
        }
      }
    } else {
      return ParseFault::NotAmount;
    }
  }
  if (intDigits + decDigits == 0) return ParseFault::NotAmount;
  if (tooLarge) return ParseFault::TooLarge;
  const uint64_t a = whole * uint64_t(Money::kScale) + fraction * pow10u(kDecimals - decDigits);
  if (a > kLimit) return ParseFault::TooLarge;
  magnitudeOut = a;
  return ParseFault::None;
}

// The text as a message names it: a control character (a NUL would end the
// message, a line break split it) is shown as \xNN.
QString named(const QString& text) {
  QString out;
  out.reserve(text.size() + 2);
  out += u'"';
  for (const QChar c : text) {
    if (c.unicode() < 0x20 || c.unicode() == 0x7f)
      out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
    else
      out += c;
  }
  out += u'"';
  return out;
}

}  // namespace

std::optional<Money> Money::tryParse(const QString& text) {
  bool negative = false;
  uint64_t a = 0;
  if (parseDecimal(text, negative, a) != ParseFault::None) return std::nullopt;
  return fromRaw(negative ? -int64_t(a) : int64_t(a));
}

Money Money::parse(const QString& text) {
  bool negative = false;
  uint64_t a = 0;
  switch (parseDecimal(text, negative, a)) {
    case ParseFault::None:
      return fromRaw(negative ? -int64_t(a) : int64_t(a));
    case ParseFault::TooLarge:
      throw MoneyError(QStringLiteral("%1 is too large an amount (at most %2 either side of zero)")
                           .arg(named(text), max().toString())
                           .toStdString());
    case ParseFault::NotAmount:
      break;
  }
  throw MoneyError(QStringLiteral("%1 is not a valid amount").arg(named(text)).toStdString());
}

Money Money::roundedToCents() const { return rounded(2); }

Money Money::rounded(int decimals) const {
  return fromMagnitude(roundMagnitude(magnitude(raw_), decimals), raw_ < 0, "rounding");
}

QString Money::toString() const {
  const uint64_t a = magnitude(raw_);
  QString out = QString::number(a / uint64_t(kScale));
  QString frac = fractionDigits(a, kDecimals);
  while (frac.endsWith(u'0')) frac.chop(1);
  if (!frac.isEmpty()) out += u'.' + frac;
  if (raw_ < 0) out.prepend(u'-');
  return out;
}

QString Money::toFixed(int decimals) const {
  if (decimals < 0) decimals = 0;
  const uint64_t a = roundMagnitude(magnitude(raw_), decimals);
  QString out = QString::number(a / uint64_t(kScale));
  if (decimals > 0) out += u'.' + fractionDigits(a, decimals);
  if (raw_ < 0 && a != 0) out.prepend(u'-');  // no "-0.00"
  return out;
}

QString Money::format(const QString& mask) const {
  if (mask.isEmpty()) return toString();
  const QStringList parts = splitSections(mask);
  QList<Section> sections;
  for (int i = 0; i < qMin(3, int(parts.size())); ++i) sections << parseSection(parts[i]);
  const bool hasNegative = sections.size() > 1 && !sections[1].empty;
  const bool hasZero = sections.size() > 2 && !sections[2].empty;

  const uint64_t a = magnitude(raw_);
  const Section* chosen = &sections[0];
  bool minus = false;
  if (raw_ < 0) {
    if (hasNegative) chosen = &sections[1];
    else minus = true;
  }
  uint64_t shown = roundMagnitude(a, chosen->decPlaces);
  if (shown == 0) {
    // A value that shows as zero is zero: the zero section, or the positive one unsigned.
    minus = false;
    chosen = hasZero ? &sections[2] : &sections[0];
    shown = 0;
  }
  if (!hasPlaceholders(*chosen)) {
    QString out;
    for (const Token& t : chosen->tokens) out += t.text;
    return minus ? u'-' + out : out;
  }
  return render(*chosen, shown, minus);
}
