#include "inbox/ReportIntake.h"

#include <QFileInfo>
#include <algorithm>

#include "platform/FileFiling.h"
#include "shell/Vorland.h"
#include "shell/X12FileHelpers.h"

namespace ReportIntake {

QStringList FilesWaitingIn(const QString& folder) {
  QStringList out;
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) return out;
  QStringList listed;
  Vorland::ListFiles(Vorland::NormalizeFolder(folder) + QStringLiteral("*.*"), listed);
  for (const QString& name : listed)
    if (!FileFiling::isTemporaryName(name)) out << name;
  std::sort(out.begin(), out.end(), [](const QString& a, const QString& b) {
    const int c = a.compare(b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
  });
  return out;
}

QString FileNameProblem(const QString& name, int maxLength) {
  if (name.isEmpty()) return QStringLiteral("the file has no name");
  if (name == QLatin1String(".") || name == QLatin1String("..")) return QStringLiteral("\"%1\" is not a file name").arg(name);
  if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
    return QStringLiteral("the name \"%1\" holds a folder separator").arg(name);
  for (const QChar c : name)
    if (c.unicode() < 0x20 || c.unicode() == 0x7f) return QStringLiteral("the name \"%1\" holds a control character").arg(name);
  if (name.size() > maxLength) return QStringLiteral("the name \"%1\" is longer than %2 characters").arg(name).arg(maxLength);
  return QString();
}

int TypeForExt(const QString& ext) {
  static const QString kTransmissionKinds = QStringLiteral(" 837 835 XMT ARF EXT 277 TA1 ");
  return !ext.isEmpty() && kTransmissionKinds.contains(ext) ? 5 : 10;
}

bool ProcessedForPartner(const QString& partnerCode, int type) {
  // These clearinghouses send reports that are processed for rejections, so
  // their reports start unprocessed; what the practice sent needs nothing.
  static const QString kProcessingPartners = QStringLiteral("AVAILITY;CAREVU");
  if (!partnerCode.isEmpty() && kProcessingPartners.contains(partnerCode)) return type == 5;
  return true;
}

X12Kind ClassifyInterchange(const QStringList& lines) {
  X12Kind kind;
  if (lines.isEmpty()) return kind;
  const QString& isa = lines.first();
  if (isa.size() >= 4) kind.element = isa.at(3).toLatin1();
  if (isa.size() == 106) {
    kind.component = isa.at(104).toLatin1();
    kind.terminator = isa.at(105).toLatin1();
  } else if (!isa.isEmpty()) {
    kind.component = isa.back().toLatin1();
  }
  if (lines.size() < 3 || kind.element == 0) return kind;

  const QString l3 = lines.at(2).left(6);
  const QString l4 = lines.size() > 3 ? lines.at(3).left(6) : QString();
  const QString st = QStringLiteral("ST") + QLatin1Char(kind.element);
  auto at3 = [&](const char* code) { return l3 == st + QLatin1String(code); };
  auto at3or4 = [&](const char* code) { return at3(code) || l4 == st + QLatin1String(code); };

  if (at3("835")) kind.ext = QStringLiteral("835"), kind.is835 = true;
  if (at3("270")) kind.ext = QStringLiteral("270"), kind.is270 = true;
  if (at3or4("271")) kind.ext = QStringLiteral("271"), kind.is271 = true;
  if (at3or4("997")) kind.ext = QStringLiteral("997");
  if (at3or4("999")) kind.ext = QStringLiteral("999");
  if (at3("837")) kind.ext = QStringLiteral("837");
  if (at3("277")) {
    const QString terminator = kind.terminator ? QString(QLatin1Char(kind.terminator)) : QString();
    const QStringList elements = SplitSegment(lines.at(2), QString(QLatin1Char(kind.element)), terminator);
    // ST03 names the implementation guide: X214 is the claim acknowledgement.
    kind.ext = elements.size() > 3 && elements.at(3) == QLatin1String("005010X214") ? QStringLiteral("277CA")
                                                                             : QStringLiteral("277");
  }
  return kind;
}

}  // namespace ReportIntake
