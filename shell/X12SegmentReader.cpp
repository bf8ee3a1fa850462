#include "shell/X12SegmentReader.h"

#include <QDir>
#include <QFileInfo>

#include "shell/X12FileHelpers.h"

namespace {
constexpr qsizetype kChunk = 64 * 1024;
}

X12SegmentReader::X12SegmentReader(const QString& fileName) : fileName_(fileName), file_(fileName) {
  if (!file_.open(QIODevice::ReadOnly))
    throw X12FileError(QStringLiteral("The file %1 could not be read: %2")
                           .arg(QDir::toNativeSeparators(fileName), file_.errorString())
                           .toStdString());
  size_ = file_.size();
}

X12SegmentReader::X12SegmentReader(const QByteArray& text, const QString& fileName)
    : fileName_(fileName), size_(text.size()), buffer_(text), eof_(true), inMemory_(true) {}

QStringList X12SegmentReader::components(int n) const { return SplitOnChar(element(n), component_); }

QString X12SegmentReader::where() const {
  return QStringLiteral("segment %1 (line %2, %3)").arg(ordinal_).arg(line_).arg(id().left(8));
}

void X12SegmentReader::fail(const QString& fault) const {
  throw X12FileError(
      QStringLiteral("The file %1, %2: %3").arg(QDir::toNativeSeparators(fileName_), where(), fault).toStdString());
}

bool X12SegmentReader::readLine(QString* out) {
  QByteArray line;
  while (true) {
    if (at_ >= buffer_.size()) {
      if (eof_) break;
      buffer_ = file_.read(kChunk);
      at_ = 0;
      if (buffer_.isEmpty()) {
        eof_ = true;
        break;
      }
    }
    if (pendingCr_) {
      pendingCr_ = false;
      if (buffer_.at(at_) == '\n') ++at_;
      continue;
    }
    const char* data = buffer_.constData();
    qsizetype end = at_;
    while (end < buffer_.size() && data[end] != '\n' && data[end] != '\r') ++end;
    line.append(data + at_, end - at_);
    if (line.size() > kMaxX12SegmentLength) {
      elements_ = QStringList{QString::fromLatin1(line.left(3))};
      ++ordinal_;
      line_ = lineNo_ + 1;
      fail(QStringLiteral("a segment is longer than %1 characters (a file without segment terminators?)")
               .arg(kMaxX12SegmentLength));
    }
    if (end < buffer_.size()) {
      pendingCr_ = data[end] == '\r';
      at_ = end + 1;
      ++lineNo_;
      *out = QString::fromLatin1(line);
      return true;
    }
    at_ = end;
  }
  if (line.isEmpty()) return false;
  ++lineNo_;
  *out = QString::fromLatin1(line);
  return true;
}

void X12SegmentReader::takeSeparators(const QString& isa) {
  element_ = isa.at(3);
  component_ = isa.at(104);
  terminator_ = isa.size() == 105 ? QChar() : isa.at(105);
  seenIsa_ = true;
}

bool X12SegmentReader::next() {
  QString segment;
  qint64 segmentLine = 0;
  while (true) {
    if (!rest_.isEmpty()) {
      segment.swap(rest_);
      rest_.clear();
      segmentLine = restLine_;
    } else {
      if (!readLine(&segment)) return false;
      segmentLine = lineNo_;
    }
    if (!segment.trimmed().isEmpty()) break;
  }
  ++ordinal_;
  line_ = segmentLine;
  qsizetype from = 0;
  if (segment.startsWith(QLatin1String("ISA"))) {
    elements_ = QStringList{QStringLiteral("ISA")};
    const QString problem = IsaProblem(segment);
    if (!problem.isEmpty()) fail((seenIsa_ ? QString() : QStringLiteral("it is not an X12 file: ")) + problem);
    takeSeparators(segment);
    from = 105;  // the terminator of an ISA stands after its sixteen elements
  } else if (!seenIsa_) {
    elements_ = QStringList{segment.left(3)};
    fail(QStringLiteral("it is not an X12 file: its first segment is no ISA"));
  }
  if (!terminator_.isNull()) {
    const qsizetype t = segment.indexOf(terminator_, from);
    if (t >= 0 && t < segment.size() - 1) {
      rest_ = segment.mid(t + 1);
      restLine_ = segmentLine;
      segment.truncate(t + 1);
    }
    if (segment.endsWith(terminator_)) segment.chop(1);
  }
  elements_ = segment.split(element_);
  return true;
}
