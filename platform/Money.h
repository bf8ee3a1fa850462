#pragma once
#include <QString>
#include <compare>
#include <cstdint>
#include <optional>
#include <stdexcept>

// An exact decimal amount: a signed 64-bit count of ten-thousandths. Every
// amount and quantity in the system is one of these; no double ever holds one.
class MoneyError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Money {
 public:
  static constexpr int64_t kScale = 10000;
  // The range is symmetric, ±922337203685477.5807: the most negative 64-bit
  // count is no amount, so negating or taking the absolute value never overflows.
  static constexpr Money max() { return fromRaw(INT64_MAX); }
  static constexpr Money min() { return fromRaw(-INT64_MAX); }

  constexpr Money() = default;
  static constexpr Money fromRaw(int64_t tenThousandths) { Money m; m.raw_ = tenThousandths; return m; }
  static constexpr Money fromCents(int64_t cents) { return fromRaw(cents * 100); }
  static constexpr Money fromInt(int64_t whole) { return fromRaw(whole * kScale); }

  // Decimal text: optional blanks, optional sign, digits with at most one '.',
  // at most four decimals ("125.35", "-1", "+.5", "7."), within min()..max().
  // Anything else is refused.
  static std::optional<Money> tryParse(const QString& text);
  // As tryParse, but a bad text throws MoneyError naming the text, and saying
  // "too large" for a number beyond the range.
  static Money parse(const QString& text);

  constexpr int64_t raw() const { return raw_; }
  constexpr bool isZero() const { return raw_ == 0; }
  constexpr bool isNegative() const { return raw_ < 0; }
  constexpr Money abs() const { return fromRaw(raw_ < 0 ? -raw_ : raw_); }
  // Rounded to whole cents, halves away from zero.
  Money roundedToCents() const;
  // Rounded to the given number of decimals (0..4), halves away from zero.
  Money rounded(int decimals) const;
  // Whole part, truncated toward zero.
  constexpr int64_t truncatedToInt() const { return raw_ / kScale; }

  // Plain decimal text without trailing zeros: "125.35", "-0.5", "0", "12".
  QString toString() const;
  // Fixed number of decimals, no grouping: toFixed(2) of 3.5 is "3.50".
  QString toFixed(int decimals) const;
  // Display-mask formatting: sections split by ';' for positive, negative and
  // zero; '#', '0', ',' and '.' as placeholders, anything else literal.
  // In a negative section the sign comes from the mask only ("#.##;-#.##");
  // with a single section a negative value is shown with a leading '-' before the
  // first placeholder. A value that rounds to zero shows as zero: the third section
  // when there is one, else the first unsigned; zero under a mask with no '0'
  // placeholder ("#.##") is "". Quoted text ('...' or "...") is literal.
  QString format(const QString& mask) const;

  constexpr Money operator-() const { return fromRaw(-raw_); }
  constexpr Money operator+(Money o) const { return fromRaw(raw_ + o.raw_); }
  constexpr Money operator-(Money o) const { return fromRaw(raw_ - o.raw_); }
  constexpr Money operator*(int64_t n) const { return fromRaw(raw_ * n); }
  Money& operator+=(Money o) { raw_ += o.raw_; return *this; }
  Money& operator-=(Money o) { raw_ -= o.raw_; return *this; }
  constexpr auto operator<=>(const Money&) const = default;

 private:
  int64_t raw_ = 0;
};

// Units, minutes and other quantities share the exact decimal type.
using Quantity = Money;
