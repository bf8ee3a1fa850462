#include "shell/X12FileHelpers.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

constexpr char CR = '\r';
constexpr char LF = '\n';
constexpr char EndOfText = 26;

bool isLineBreak(char c) { return c == CR || c == LF; }

[[noreturn]] void fail(const QString& what, const QString& fileName, const QString& reason) {
  throw X12FileError((what + QStringLiteral(" ") + fileName + QStringLiteral(": ") + reason).toStdString());
}

// The file's text up to its first byte 26.
QByteArray readText(const QString& fileName) {
  QFile in(fileName);
  if (!in.open(QIODevice::ReadOnly)) fail(QStringLiteral("Cannot read"), fileName, in.errorString());
  QByteArray bytes = in.readAll();
  if (in.error() != QFileDevice::NoError) fail(QStringLiteral("Cannot read"), fileName, in.errorString());
  const qsizetype end = bytes.indexOf(EndOfText);
  if (end >= 0) bytes.truncate(end);
  return bytes;
}

// Replaces the file's content in one rename from a unique temporary file
// beside it, so no reader ever sees a half-written file and no name can clash
// with the temporary one.
void replaceContent(const QString& fileName, const QByteArray& bytes) {
  QSaveFile out(fileName);
  if (!out.open(QIODevice::WriteOnly)) fail(QStringLiteral("Cannot rewrite"), fileName, out.errorString());
  if (out.write(bytes) != bytes.size()) {
    const QString reason = out.errorString();
    out.cancelWriting();
    fail(QStringLiteral("Cannot rewrite"), fileName, reason);
  }
  if (!out.commit()) fail(QStringLiteral("Cannot rewrite"), fileName, out.errorString());
}

template <typename Rule>
QString rewrite(const QString& fileName, Rule rule) {
  if (!QFileInfo::exists(fileName)) return fileName;
  const QByteArray in = readText(fileName);
  replaceContent(fileName, rule(in));
  return fileName;
}

// The segments after the ISA: each keeps its terminator; a line-break terminator
// stays the end of its line, any other gets lineEnd after it; all other line
// breaks are dropped.
void copySegments(const QByteArray& in, qsizetype from, char terminator, char lineEnd, QByteArray& out) {
  for (qsizetype i = from; i < in.size(); ++i) {
    const char c = in.at(i);
    if (!isLineBreak(c)) {
      out += c;
      if (c == terminator) out += lineEnd;
    } else if (c == terminator) {
      out += c;
    }
  }
}

// The standard-width rule applied to a file's text.
QByteArray normalizeStandard(const QByteArray& in, char& elementSeparator, char& componentSeparator,
                             char& segmentTerminator) {
  QByteArray out;
  out.reserve(in.size() + in.size() / 16);
  qsizetype i = 0;
  int written = 0;
  while (i < in.size() && written < 106) {
    const char c = in.at(i++);
    if (written < 104) {
      if (isLineBreak(c)) continue;
      out += c;
      if (++written == 4) elementSeparator = c;
    } else {
      out += c;
      if (++written == 105)
        componentSeparator = c;
      else
        segmentTerminator = c;
    }
  }
  if (written < 106) return out;
  if (!isLineBreak(segmentTerminator)) out += CR;
  copySegments(in, i, segmentTerminator, LF, out);
  return out;
}

}  // namespace

QString NormalizeX12File(const QString& fileName, char& elementSeparator, char& componentSeparator,
                         char& segmentTerminator) {
  return rewrite(fileName, [&](const QByteArray& in) {
    return normalizeStandard(in, elementSeparator, componentSeparator, segmentTerminator);
  });
}

QByteArray NormalizedX12Content(const QString& fileName, char& elementSeparator, char& componentSeparator,
                                char& segmentTerminator) {
  return normalizeStandard(readText(fileName), elementSeparator, componentSeparator, segmentTerminator);
}

QString NormalizeX12FileShort(const QString& fileName) {
  char e = 0, c = 0, t = 0;
  return NormalizeX12File(fileName, e, c, t);
}

QString NormalizeX12FileCounted(const QString& fileName, char& elementSeparator,
                                char& componentSeparator, char& segmentTerminator) {
  return rewrite(fileName, [&](const QByteArray& in) {
    elementSeparator = componentSeparator = segmentTerminator = 0;
    QByteArray out;
    out.reserve(in.size() + in.size() / 16);
    qsizetype i = 0;
    int separators = 0;
    while (i < in.size() && separators < 16) {
      const char c = in.at(i++);
      out += c;
      if (i == 4) elementSeparator = c;
      if (i >= 4 && c == elementSeparator) ++separators;
    }
    componentSeparator = i < in.size() ? in.at(i++) : EndOfText;
    out += componentSeparator;
    segmentTerminator = i < in.size() ? in.at(i++) : EndOfText;
    out += segmentTerminator;
    if (!isLineBreak(segmentTerminator)) out += CR;
    copySegments(in, i, segmentTerminator, CR, out);
    return out;
  });
}

QString NormalizeX12FileCountedShort(const QString& fileName) {
  char e = 0, c = 0, t = 0;
  return NormalizeX12FileCounted(fileName, e, c, t);
}

QString StripLineBreaks(const QString& fileName) {
  return rewrite(fileName, [](const QByteArray& in) {
    QByteArray out;
    out.reserve(in.size());
    for (char c : in)
      if (!isLineBreak(c)) out += c;
    return out;
  });
}

QStringList SplitSegment(const QString& segment, const QString& elementSeparator, const QString& terminator) {
  // Each piece is copied once from where the last one ended, so a segment of
  // any length splits in time linear in its length.
  QStringList out;
  qsizetype from = 0;
  if (!elementSeparator.isEmpty()) {
    for (qsizetype at; (at = segment.indexOf(elementSeparator, from)) >= 0; from = at + 1)
      out << segment.mid(from, at - from);
  }
  const QStringView rest = QStringView(segment).mid(from);
  const qsizetype end = terminator.isEmpty() ? -1 : rest.indexOf(terminator);
  out << (end >= 1 ? rest.left(end) : rest).toString();
  return out;
}

qsizetype FirstOverlongSegment(const QStringList& lines) {
  for (qsizetype i = 0; i < lines.size(); ++i)
    if (lines.at(i).size() > kMaxX12SegmentLength) return i;
  return -1;
}

QString IsaProblem(const QString& line) {
  if (!line.startsWith(QLatin1String("ISA"))) return QStringLiteral("its first segment is no ISA");
  // The normaliser takes ISA16 and the terminator from the 105th and 106th
  // characters, which holds only for an ISA of standard width: sixteen
  // element separators, the last at the 104th character.
  if (line.size() < 105) return QStringLiteral("its ISA segment is shorter than 105 characters");
  const QChar e = line.at(3);
  if (e.isLetterOrNumber() || e.isSpace()) return QStringLiteral("its ISA segment has no element separator");
  if (line.left(104).count(e) != 16 || line.at(103) != e)
    return QStringLiteral("its ISA segment does not have sixteen elements of standard width");
  const QChar c = line.at(104);
  if (c == e || c.isLetterOrNumber() || c.isSpace()) return QStringLiteral("its ISA segment has no component separator");
  if (line.size() > 105) {
    const QChar t = line.at(105);
    if (t == e || t == c || t.isLetterOrNumber() || t == u' ')
      return QStringLiteral("its ISA segment has no segment terminator");
  }
  return QString();
}

QStringList SplitOnChar(const QString& text, QChar separator) {
  return text.split(separator, Qt::KeepEmptyParts);
}
