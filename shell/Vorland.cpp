#include "shell/Vorland.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QVarLengthArray>
#include <algorithm>
#include <functional>

#include "platform/Dialogs.h"
#include "platform/Folders.h"
#include "platform/RegistryStore.h"

namespace Vorland {
namespace {

const QString kMedisoftKey = QStringLiteral("Software\\Medisoft");
const QString kReceiverKey = QStringLiteral("Software\\Medisoft\\EMC Receiver");

// The version block of the program file: a marker, the version, an end mark.
// The updater and the About box read it from the file on disk, as the desktop
// reads a program's version resource. The marker is only ever whole here; the
// reader assembles it at run time so that it finds this block and not itself.
#ifndef SABLECREST_VERSION
#define SABLECREST_VERSION "0.0.0"
#endif
__attribute__((used)) const char kVersionBlock[] = "\x02Sablecrest" "FileVersion\x02" SABLECREST_VERSION "\x03";

QByteArray versionMarker() { return QByteArray("\x02Sablecrest") + QByteArray("FileVersion\x02"); }

struct VersionInfo {
  bool found = false;
  int numbers[4] = {0, 0, 0, 0};
  QString text() const {
    return QString::asprintf("%d.%d.%d.%d", numbers[0], numbers[1], numbers[2], numbers[3]);
  }
};

VersionInfo parseVersion(const QByteArray& raw) {
  VersionInfo info;
  const QList<QByteArray> parts = raw.split('.');
  if (raw.isEmpty() || parts.size() > 4) return info;
  for (int i = 0; i < parts.size(); ++i) {
    bool ok = false;
    info.numbers[i] = parts[i].toInt(&ok);
    if (!ok || info.numbers[i] < 0) return VersionInfo{};
  }
  info.found = true;
  return info;
}

VersionInfo runningVersion() {
  const QByteArray block(kVersionBlock);
  const QByteArray marker = versionMarker();
  return parseVersion(block.mid(marker.size(), block.size() - marker.size() - 1));
}

enum class ReadResult { Missing, Unreadable, Read };

// The version block of a file on disk.
ReadResult readVersionBlock(const QString& fileName, VersionInfo& info) {
  info = VersionInfo{};
  const QFileInfo fi(fileName);
  if (fileName.isEmpty() || !fi.exists()) return ReadResult::Missing;
  QFile file(fileName);
  if (!fi.isFile() || !file.open(QIODevice::ReadOnly)) return ReadResult::Unreadable;
  if (file.size() == 0) return ReadResult::Read;
  const uchar* data = file.map(0, file.size());
  QByteArray copy;
  const char* begin = nullptr;
  if (data) {
    begin = reinterpret_cast<const char*>(data);
  } else {
    copy = file.readAll();
    begin = copy.constData();
  }
  const char* end = begin + file.size();
  const QByteArray marker = versionMarker();
  const std::boyer_moore_horspool_searcher searcher(marker.cbegin(), marker.cend());
  for (const char* at = std::search(begin, end, searcher); at != end; at = std::search(at + 1, end, searcher)) {
    const char* value = at + marker.size();
    const char* stop = std::find(value, std::min(end, value + 64), '\x03');
    if (stop == end || stop == value + 64) continue;
    info = parseVersion(QByteArray(value, stop - value));
    if (info.found) break;
  }
  if (data) file.unmap(const_cast<uchar*>(data));
  return ReadResult::Read;
}

QString readConfigured(const char* valueName, const QString& defaultValue = QString()) {
  return RegistryStore::readString(QString::fromLatin1(kProductKey), QString::fromLatin1(valueName), defaultValue);
}

bool isAsciiLetter(QChar c) {
  const char16_t u = c.unicode();
  return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
}
bool isAsciiDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }

QString upperAscii(const QString& text) {
  QString out = text;
  for (QChar& c : out)
    if (c.unicode() >= 'a' && c.unicode() <= 'z') c = QChar(c.unicode() - 'a' + 'A');
  return out;
}

}  // namespace

// Files and versions.

void GetFileVersionNumbers(const QString& fileName, int& major, int& minor, int& release, int& build,
                           QString& versionText) {
  versionText.clear();
  VersionInfo info;
  if (readVersionBlock(fileName, info) != ReadResult::Read || !info.found) return;
  major = info.numbers[0];
  minor = info.numbers[1];
  release = info.numbers[2];
  build = info.numbers[3];
  versionText = info.text();
}

void ReadVersionStrings(const QString& fileName, QString& fileVersion, QString& productVersion) {
  VersionInfo info;
  switch (readVersionBlock(fileName, info)) {
    case ReadResult::Missing:
      Dialogs::showMessage(QStringLiteral("Unable to find ") + fileName);
      return;
    case ReadResult::Unreadable:
      Dialogs::showMessage(QStringLiteral("Error, attempting to get file version."));
      return;
    case ReadResult::Read:
      break;
  }
  if (!info.found) {
    fileVersion.clear();
    productVersion.clear();
    return;
  }
  fileVersion = info.text();
  productVersion = info.text();
}

QString ReadFileVersion(const QString& fileName) {
  QString fileVersion, productVersion;
  ReadVersionStrings(fileName, fileVersion, productVersion);
  return fileVersion;
}

QString GetFileVersionString(const QString& fileName) {
  if (fileName.isEmpty()) {
    const VersionInfo info = runningVersion();
    return info.found ? info.text() : QString();
  }
  return ReadFileVersion(fileName);
}

qint64 GetFileSizeBytes(const QString& fileName) {
  if (fileName.endsWith(QLatin1String("/."))) return 0;
  const QFileInfo fi(fileName);
  if (!fi.isFile()) return 0;
  QFile file(fileName);
  // ExistingOnly: asking for write access must never create the file.
  if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly)) return 0;
  return file.size();
}

QString ExtractPathOf(const QString& fullFileName) {
  const qsizetype slash = fullFileName.lastIndexOf(u'/');
  return slash < 0 ? QString() : fullFileName.left(slash + 1);
}

QString GetProgramFolder() { return ExtractPathOf(Folders::programFile()); }

QString GetFileExt3(const QString& fileName) {
  if (fileName.size() < 4 || fileName.at(fileName.size() - 4) != u'.') return QString();
  return upperAscii(fileName.right(3));
}

void ListFiles(const QString& mask, QStringList& list) {
  list.clear();
  const QString folder = ExtractPathOf(mask);
  const QString pattern = mask.mid(folder.size());
  // "*.*" means every file on the desktop, also one without a dot.
  const bool everything = pattern == QLatin1String("*.*") || pattern == QLatin1String("*");
  const QRegularExpression match(
      everything ? QString()
                 : QRegularExpression::wildcardToRegularExpression(pattern),
      QRegularExpression::CaseInsensitiveOption);
  const QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
  const QStringList entries =
      dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
  for (const QString& name : entries) {
    if (everything || match.match(name).hasMatch()) list << name;
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
  }
}

// Folders and registry.

QString NormalizeFolder(const QString& folder) { return Folders::withSlash(folder); }

QString GetMyDocumentsFolder() { return NormalizeFolder(Folders::myDocuments()); }

QString GetAppDataFolder() { return NormalizeFolder(Folders::appData()); }

QString GetMedisoftRootDataPath() { return RegistryStore::readString(kMedisoftKey, QStringLiteral("Root Data Path")); }

QString GetMedisoftCurrentPractice() {
  return RegistryStore::readString(kMedisoftKey, QStringLiteral("Current Practice"));
}

QString ReadReceiverSetting(const QString& name) { return RegistryStore::readString(kReceiverKey, name); }

QString WriteReceiverSetting(const QString& name, const QString& value) {
  RegistryStore::writeString(kReceiverKey, name, value);
  return name;
}

void DeleteProductRegistryKey(const QString& name) {
  // An empty name would take the whole product key with it.
  if (name.trimmed().isEmpty()) return;
  RegistryStore::deleteKey(QString::fromLatin1(kProductKey) + u'\\' + name);
}

void SaveModemSetting(const QString& value) {
  RegistryStore::writeString(QString::fromLatin1(kProductKey), QStringLiteral("Modem"), value);
}

// Text cleaning.

namespace {

// The cleaning routines run on every element of every claim, and most
// elements are clean already: a text with nothing to drop is handed back as
// it is (shared, not copied), and any other is built in one block. A text
// that loses every character is a null text, as one made character by
// character would be.
template <typename Keep>
QString keptCharacters(const QString& text, Keep keep) {
  const qsizetype size = text.size();
  const QChar* in = text.constData();
  qsizetype first = 0;
  while (first < size && keep(in[first])) ++first;
  if (first == size && size > 0) return text;
  QVarLengthArray<QChar, 256> out;
  out.reserve(size);
  for (qsizetype i = 0; i < size; ++i)
    if (keep(in[i])) out.append(in[i]);
  return out.isEmpty() ? QString() : QString(out.constData(), out.size());
}

bool isX12Delimiter(QChar c) {
  const char16_t u = c.unicode();
  return u == '*' || u == ':' || u == '~' || u == '\r' || u == '\n';
}

}  // namespace

QString DigitsOnly(const QString& text) { return keptCharacters(text, isAsciiDigit); }

QString StripX12Delimiters(const QString& text) {
  const qsizetype size = text.size();
  if (size > 0 && text.back().unicode() > 0x20) {
    qsizetype i = 0;
    while (i < size && !isX12Delimiter(text.at(i))) ++i;
    if (i == size) return text;
  }
  // Never a null text (even when nothing is left), as before.
  QString out;
  out.reserve(size);
  for (QChar c : text)
    if (!isX12Delimiter(c)) out += c;
  qsizetype end = out.size();
  while (end > 0 && out.at(end - 1).unicode() <= 0x20) --end;
  out.truncate(end);
  return out;
}

QString AlphaNumOnly(const QString& text, bool keepBlanks) {
  return keptCharacters(text, [keepBlanks](QChar c) {
    return isAsciiLetter(c) || isAsciiDigit(c) || (keepBlanks && c == u' ');
  });
}

QString AlphaNumDashOnly(const QString& text, bool keepBlanks, bool keepDashUnderscore) {
  QString out;
  for (QChar c : text)
    if (isAsciiLetter(c) || isAsciiDigit(c) || (keepBlanks && c == u' ') ||
        (keepDashUnderscore && (c == u'-' || c == u'_')))
      out += c;
  return out;
}

QString PadOrCut(const QString& text, const QString& fill, int width, bool padLeft) {
  if (text.size() > width) return width <= 0 ? QString() : text.left(width);
  if (text.size() == width || fill.isEmpty()) return text;
  const QString padding = fill.repeated(width - text.size());
  return padLeft ? padding + text : text + padding;
}

// Installation settings.

QString UpdateHost() { return readConfigured("Update Host"); }
QString UpdateFallbackHost() { return readConfigured("Update Fallback Host"); }
int UpdatePort(bool usePort80) {
  bool ok = false;
  const int port = qEnvironmentVariable("SABLECREST_UPDATE_PORT").toInt(&ok);
  if (ok && port > 0 && port < 65536) return port;
  return usePort80 ? 80 : 8080;
}
QString UpdateSigningKey() { return readConfigured("Update Signing Key"); }
QString ChartPrefixSubmitters() { return readConfigured("Chart Prefix Submitters"); }
QString CareVuPracticeIDSubmitters() { return readConfigured("CareVu Practice ID Submitters"); }
QString AvailityPracticeIDSubmitters() { return readConfigured("Availity Practice ID Submitters"); }
QString ApplicationSenderCodeSetting() { return readConfigured("Application Sender Code"); }
QString ClaimMdDomain() { return readConfigured("CLAIMMD Domain", QStringLiteral("CLAIM.MD")); }
QString OnlineHelpURL() { return readConfigured("Online Help Page"); }
QString TextEditor() { return readConfigured("Text Editor"); }

}  // namespace Vorland
