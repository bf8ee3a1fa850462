#include "shell/WebParser.h"

namespace WebParser {

int CountTags(const QString& text, const QString& name) {
  if (name.isEmpty() || text.isEmpty()) return 0;
  const QString tag = QLatin1Char('<') + name + QLatin1Char('>');
  int count = 0;
  for (qsizetype at = text.indexOf(tag); at >= 0; at = text.indexOf(tag, at + tag.size())) ++count;
  return count;
}

namespace {
QString tagValue(const QString& text, const QString& name) {
  if (text.contains(QLatin1Char('<') + name + QStringLiteral(" />"))) return QString();
  const qsizetype start = text.indexOf(QLatin1Char('<') + name);
  const QString cut = start >= 0 ? text.mid(start) : text;
  const qsizetype open = cut.indexOf(QLatin1Char('>'));
  const qsizetype close = cut.indexOf(QStringLiteral("</") + name + QLatin1Char('>'));
  if (open < 0 || close < 0 || close < open + 1) return QString();
  return cut.mid(open + 1, close - open - 1);
}
}  // namespace

QString GetTagValue(const QString& text, const QString& path) {
  const qsizetype slash = path.indexOf(QLatin1Char('/'));
  if (slash < 0) return tagValue(text, path);
  return GetTagValue(tagValue(text, path.left(slash)), path.mid(slash + 1));
}

QString GetNthTagValue(const QString& text, const QString& name, int n) {
  if (CountTags(text, name) < n) return QString();
  const QString closing = QStringLiteral("</") + name + QLatin1Char('>');
  QString rest = text;
  for (int i = 1; i < n; ++i) {
    const qsizetype at = rest.indexOf(closing);
    // The n-th opening tag exists but an earlier element never closes: there
    // is no whole n-th element to read.
    if (at < 0) return QString();
    rest = rest.mid(at + closing.size());
  }
  return GetTagValue(rest, name);
}

}  // namespace WebParser
