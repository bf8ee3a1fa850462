// Money's parser and display masks on any text: a parsed amount survives its
// round trip through its own text and through a fixed four-decimal mask, its
// negation and absolute value stay in range, and a mask never fails on an
// amount. The input is "<amount text>\n<mask>" (the mask may be absent).
#include "fuzz/FuzzTarget.h"
#include "platform/Money.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString input = QString::fromUtf8(Fuzz::bytes(data, size));
  const qsizetype cut = input.indexOf(QLatin1Char('\n'));
  const QString text = cut < 0 ? input : input.left(cut);
  const QString mask = cut < 0 ? QString() : input.mid(cut + 1);

  const std::optional<Money> parsed = Money::tryParse(text);
  try {
    const Money m = Money::parse(text);
    FUZZ_CHECK(parsed && *parsed == m, text);
  } catch (const MoneyError& e) {
    FUZZ_CHECK(!parsed, text);
    // The message names the text whole; a control character in it is shown
    // as \xNN (a NUL once cut the message short).
    QString shown;
    for (const QChar ch : text)
      shown += ch.unicode() < 0x20 || ch.unicode() == 0x7f ? QStringLiteral("\\x%1").arg(ch.unicode(), 2, 16, QLatin1Char('0'))
                                                             : QString(ch);
    FUZZ_CHECK(QString::fromStdString(e.what()).contains(QLatin1Char('"') + shown + QLatin1Char('"')), text);
  }
  if (!parsed) {
    // Whatever the text, the amounts at both ends of the range still format.
    (void)Money::max().format(mask);
    (void)Money::min().format(mask);
    return 0;
  }
  const Money m = *parsed;
  FUZZ_CHECK(m >= Money::min() && m <= Money::max(), text);
  FUZZ_CHECK(Money::tryParse(m.toString()) == m, text);
  FUZZ_CHECK(Money::tryParse(m.toFixed(4)) == m, text);
  FUZZ_CHECK(Money::tryParse(m.format(QStringLiteral("0.0000"))) == m, text);
  FUZZ_CHECK(Money::tryParse((-m).toString()) == -m, text);
  FUZZ_CHECK(!m.abs().isNegative() && (m.abs() == m || m.abs() == -m), text);
  try {
    // X12 amounts are written with "#.##": at most two decimals, zero as "".
    const Money cents = m.roundedToCents();
    FUZZ_CHECK(Money::tryParse(m.format(QStringLiteral("#.##"))).value_or(Money()) == cents, text);
  } catch (const MoneyError&) {
  }
  for (int decimals = 0; decimals <= 4; ++decimals) {
    try {
      const Money r = m.rounded(decimals);
      FUZZ_CHECK(Money::tryParse(m.toFixed(decimals)) == r, text);
    } catch (const MoneyError&) {
      // Rounding up past the end of the range is refused, not wrapped.
      FUZZ_CHECK(m.abs() > Money::max() - Money::fromRaw(Money::kScale), text);
    }
  }
  (void)m.format(mask);
  (void)(-m).format(mask);
  return 0;
}
