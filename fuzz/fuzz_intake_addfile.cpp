// The report intake over any received file, under a name of each kind, into a
// fresh working folder, reports folder and indexes. Whatever the bytes, the
// file is never both unindexed and out of sight: it is still in the working
// folder as it came, or it lies filed with its row (the report index, the 835
// index, the eligibility folder), holding the bytes it came with save for
// line breaks. An 835 that is filed has one EOBS row per ST..SE pair.
#include <QFileInfo>

#include "fuzz/Eob835Model.h"
#include "fuzz/FuzzTarget.h"
#include "inbox/ReportIndex.h"
#include "inbox/TfrmPostTransmit.h"
#include "platform/Database.h"
#include "platform/FileFiling.h"
#include "remittance/Tfrm835View.h"
#include "shell/ReceiverSettings.h"
#include "shell/WindowRegistry.h"

namespace {

const char* const kNames[] = {"REMIT.835", "ACK.999", "ACK.997", "ACK.TA1", "STATUS.277", "ELIG.270",
                              "ELIG.271",  "LIST.RSP", "ERROR.RPT", "PACK.ZIP", "SEALED.PGP", "REPORT"};

QByteArray withoutLineBreaks(QByteArray bytes) {
  bytes.replace('\r', QByteArray());
  bytes.replace('\n', QByteArray());
  return bytes;
}

// Whether a file holds what came in: the same bytes, or the same save for
// line breaks and what followed a Ctrl-Z (an interchange the normaliser took).
bool holdsInput(const QString& path, const QByteArray& input) {
  const QByteArray now = Fuzz::readFile(path);
  if (now == input) return true;
  const qsizetype end = input.indexOf(char(26));
  return withoutLineBreaks(now) == withoutLineBreaks(end < 0 ? input : input.left(end));
}

struct Receiver {
  Tfrm835View view;
  TfrmPostTransmit inbox;
  Receiver() {
    ReceiverSettings& rs = receiverSettings();
    rs.PartnerCode = QStringLiteral("AVAILITY");
    rs.SubmitterID = QStringLiteral("SUB01");
    rs.ReceiverCode = QStringLiteral("EDI01");
    rs.RootDataPath = Fuzz::freshDir(QStringLiteral("root"));
    rs.SharedProductDirectory = Fuzz::freshDir(QStringLiteral("root/Sablecrest"));
    rs.UserProductDirectory = Fuzz::freshDir(QStringLiteral("data/Sablecrest"));
    rs.WorkingDirectory = Fuzz::root() + QStringLiteral("data/Sablecrest/AVAILITY_SUB01/");
    rs.EDIReportsDirectory = Fuzz::root() + QStringLiteral("root/Sablecrest/AVAILITY_SUB01/");
    win().frm835View = &view;
    win().frmPostTransmit = &inbox;
  }
  // Empty folders and indexes for the next file.
  void reset() {
    inbox.connPostTransmit.close();
    inbox.connPostTransmitArchive.close();
    Fuzz::freshDir(QStringLiteral("data/Sablecrest/AVAILITY_SUB01"));
    Fuzz::freshDir(QStringLiteral("root/Sablecrest/AVAILITY_SUB01"));
    Fuzz::freshDir(QStringLiteral("root/Sablecrest/AVAILITY_SUB01/Archive"));
    inbox.PrepareAfterSettings();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Receiver& receiver = *new Receiver;  // never destroyed, see FuzzTarget.h
  if (size < 1) return 0;
  receiver.reset();
  const ReceiverSettings& rs = receiverSettings();
  const QString name = QLatin1String(kNames[data[0] % std::size(kNames)]);
  const QByteArray input = Fuzz::bytes(data + 1, size - 1);
  const QString path = Fuzz::writeFile(rs.WorkingDirectory + name, input);
  auto hex = [&] { return name + QLatin1Char(' ') + QString::fromLatin1(input.toHex()); };

  try {
    receiver.inbox.AddFile(path, false);
  } catch (const std::exception&) {
    // Shown to the user by the caller; where the file went is checked below.
  }

  // Still waiting in the working folder (an "ERROR." report under the name it
  // was given there), as it came.
  const QString upper = name.toUpper();
  for (const QString& waiting : {path, rs.WorkingDirectory + upper + QStringLiteral(".ERR")})
    if (QFileInfo::exists(waiting)) {
      FUZZ_CHECK(holdsInput(waiting, input), hex());
      return 0;
    }
  // Out of the working folder: it must be filed, with its row.
  const QString reports = rs.EDIReportsDirectory;
  QString filed;
  bool hasRow = false;
  for (const QString& candidate : {upper, upper + QStringLiteral(".ERR")}) {
    if (!QFileInfo::exists(reports + candidate)) continue;
    filed = reports + candidate;
    ReportIndex index;
    index.setFolder(reports);
    hasRow = !index.qrySingleReport(candidate).isEmpty();
  }
  if (filed.isEmpty() && QFileInfo::exists(reports + QStringLiteral("835/") + name)) {
    filed = reports + QStringLiteral("835/") + name;
    auto db = Database::openFolder(reports + QStringLiteral("835/"));
    const int rows =
        db->scalar(QStringLiteral(R"(SELECT COUNT(*) FROM "EOBS" WHERE "FileName" = :f)"), {{"f", name}}).toInt();
    const QStringList lines = FileFiling::SplitLines(QString::fromLatin1(Fuzz::readFile(filed)));
    FUZZ_CHECK(!lines.isEmpty() && lines.first().size() > 3, hex());
    FUZZ_CHECK(rows == Fuzz::closedSets(lines, lines.first().at(3), Fuzz::lineTerminator(lines)).size(), hex());
    hasRow = rows > 0;
  }
  if (filed.isEmpty() && QFileInfo::exists(rs.WorkingDirectory + QStringLiteral("Other/") + name)) {
    filed = rs.WorkingDirectory + QStringLiteral("Other/") + name;
    hasRow = true;  // eligibility files are kept aside, not indexed
  }
  FUZZ_CHECK(!filed.isEmpty(), QStringLiteral("the file is gone: ") + hex());
  FUZZ_CHECK(hasRow, QStringLiteral("filed without a row: ") + filed + QLatin1Char(' ') + hex());
  FUZZ_CHECK(holdsInput(filed, input), hex());
  return 0;
}
