#include "inbox/RejectionWriteBack.h"

#include <QDir>
#include <optional>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "shell/ReceiverSettings.h"
#include "shell/TfrmPracticeManagement.h"
#include "shell/X12FileHelpers.h"
#include "shell/X12SegmentReader.h"

namespace {

const QString kClaims = QStringLiteral("MWCLA");

bool isControlNumber(const QString& text) {
  if (text.isEmpty()) return false;
  for (const QChar c : text)
    if (c < u'0' || c > u'9') return false;
  return true;
}

// A claim number as the practice stores it: a whole number above 0.
qint64 claimNumberOf(const QString& text) {
  bool ok = false;
  const qint64 n = text.trimmed().toLongLong(&ok);
  return ok && n > 0 ? n : 0;
}

void pause(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

[[noreturn]] void failAt(const X12SegmentReader& r, const QString& fault) {
  throw WriteBackError(
      QStringLiteral("The file %1, %2: %3").arg(QDir::toNativeSeparators(r.fileName()), r.where(), fault), false);
}

}  // namespace

QString RejectionWriteBack::mkRejections() {
  return QStringLiteral(
      "CREATE TABLE \"Rejectionstmp\" (\n"
      "  \"ClaimNumber\" VARCHAR(15),\n"
      "  \"Message\" TEXT,\n"
      "  \"Rejected\" INTEGER,\n"
      "  \"SecondId\" VARCHAR(15)\n"
      ");\n"
      "CREATE UNIQUE INDEX \"Rejectionstmp_ClaimNumber\" ON \"Rejectionstmp\" (\"ClaimNumber\")");
}

RejectionWriteBack::RejectionWriteBack(TfrmPracticeManagement& gateway) : gateway_(gateway) {}

RejectionWriteBack::~RejectionWriteBack() = default;

Database& RejectionWriteBack::practice() { return gateway_.practiceDb(); }

RecordLocks& RejectionWriteBack::locks() {
  if (!locks_) {
    const QString folder = receiverSettings().PracticeProductDirectory;
    if (folder.isEmpty()) throw DbError(QStringLiteral("The practice's Sablecrest folder is not known."));
    lockDb_ = Database::openFolder(folder);
    locks_ = std::make_unique<RecordLocks>(*lockDb_);
  }
  return *locks_;
}

void RejectionWriteBack::publishMap() { gateway_.ClaimMap = SentClaimMap::texts(map_); }

// The map.

void RejectionWriteBack::MapANSI837(const QString& fileName) {
  map_.clear();
  publishMap();
  if (!QFileInfo(fileName).isFile()) {
    Dialogs::showMessage(QStringLiteral("Could not find ") + fileName);
    return;
  }
  try {
    map_ = SentClaimMap::read(fileName);
  } catch (const X12FileError& e) {
    throw WriteBackError(QString::fromStdString(e.what()), false);
  }
  publishMap();
}

void RejectionWriteBack::mapControlNumber(const QString& number) {
  const QString path = receiverSettings().EDIReportsDirectory + number + QStringLiteral(".837");
  // The number comes from a received file: only a control number names a
  // sent file, never a path.
  if (!isControlNumber(number)) {
    map_.clear();
    publishMap();
    Dialogs::showMessage(QStringLiteral("Could not find ") + path);
    return;
  }
  MapANSI837(path);
}

// Reading an acknowledgement.

void RejectionWriteBack::walk(const QString& fileName,
                              const std::function<void(const X12SegmentReader&)>& onSegment) {
  try {
    bool claims = false;
    {
      X12SegmentReader scan(fileName);
      while (!claims && scan.next())
        claims = scan.id() == QLatin1String("AK1") && scan.element(1) == QLatin1String("HC");
    }
    if (!claims) return;
    X12SegmentReader reader(fileName);
    while (reader.next()) onSegment(reader);
  } catch (const X12FileError& e) {
    throw WriteBackError(QString::fromStdString(e.what()), false);
  }
}

void RejectionWriteBack::processBatch(const QString& fileName, Kind kind) {
  const QLatin1String setStatus(kind == Kind::Ack997 ? "AK5" : "IK5");
  QString set;
  walk(fileName, [&](const X12SegmentReader& r) {
    const QString& id = r.id();
    if (id == QLatin1String("TA1")) {
      if (r.element(4) != QLatin1String("R")) return;
      mapControlNumber(r.element(1));
      for (const SentClaim& entry : std::as_const(map_)) writeStatus(entry, QStringLiteral("1"));
    } else if (id == QLatin1String("AK1")) {
      if (r.element(1) == QLatin1String("HC")) mapControlNumber(r.element(2));
    } else if (id == QLatin1String("AK2")) {
      if (r.element(1) == QLatin1String("837")) set = r.element(2);
    } else if (id == setStatus) {
      if (r.element(1) != QLatin1String("R")) return;
      for (const SentClaim& entry : std::as_const(map_))
        if (entry.set == set) writeStatus(entry, QStringLiteral("1"));
    }
  });
}

void RejectionWriteBack::processClaims(const QString& fileName, Kind kind) {
  const QLatin1String segmentError(kind == Kind::Ack997 ? "AK3" : "IK3");
  const QLatin1String setStatus(kind == Kind::Ack997 ? "AK5" : "IK5");
  QString set;
  std::optional<ClaimKey> contextClaim;  // the claim a 999's CTX names
  walk(fileName, [&](const X12SegmentReader& r) {
    const QString& id = r.id();
    if (id == QLatin1String("AK1")) {
      if (r.element(1) == QLatin1String("HC")) mapControlNumber(r.element(2));
    } else if (id == QLatin1String("AK2")) {
      if (r.element(1) != QLatin1String("837")) return;
      set = r.element(2);
      contextClaim.reset();
    } else if (id == segmentError) {
      bool ok = false;
      const qint64 position = r.element(2).toLongLong(&ok);
      if (!ok)
        failAt(r, QString(segmentError) + QStringLiteral("02 \"") + r.element(2) + QStringLiteral("\" is not a segment position"));
      bool marked = false;
      for (SentClaim& entry : map_)
        if (entry.set == set && !entry.rejected && entry.covers(position)) entry.rejected = marked = true;
      if (marked) publishMap();
    } else if (kind == Kind::Ack999 && id == QLatin1String("CTX")) {
      const QStringList context = r.components(1);
      if (context.first() != QLatin1String("CLM01") || context.size() < 2) return;
      const QString identifier = context.at(1);
      const qsizetype dash = identifier.indexOf(u'-');
      if (dash < 0) {
        contextClaim.reset();
        return;
      }
      bool ok = false;
      const qint64 number = identifier.mid(dash + 1).toLongLong(&ok);
      contextClaim = ClaimKey{ok ? number : 0, identifier.left(8), 0};
    } else if (id == setStatus) {
      if (r.element(1) == QLatin1String("A")) return;
      if (contextClaim && contextClaim->claimNumber > 0 && !contextClaim->chartNumber.isEmpty()) {
        ClaimKey key = *contextClaim;
        for (const SentClaim& entry : std::as_const(map_))
          if (entry.chartNumber == key.chartNumber && claimNumberOf(entry.claimNumber) == key.claimNumber)
            key.statusField = entry.secondary ? 2 : 1;
        writeStatus(key, QStringLiteral("3"));
      }
      for (const SentClaim& entry : std::as_const(map_))
        if (entry.set == set && entry.rejected) writeStatus(entry, QStringLiteral("3"));
    }
  });
}

void RejectionWriteBack::Process997BatchRej(const QString& fileName) { processBatch(fileName, Kind::Ack997); }
void RejectionWriteBack::Process999BatchRej(const QString& fileName) { processBatch(fileName, Kind::Ack999); }
void RejectionWriteBack::Process997ClaimRej(const QString& fileName) { processClaims(fileName, Kind::Ack997); }
void RejectionWriteBack::Process999ClaimRej(const QString& fileName) { processClaims(fileName, Kind::Ack999); }

// Writing a claim.

void RejectionWriteBack::writeStatus(const SentClaim& entry, const QString& status) {
  const qint64 claim = claimNumberOf(entry.claimNumber);
  if (claim == 0 || entry.first <= 0 || entry.last <= 0) return;
  writeStatus(ClaimKey{claim, entry.chartNumber, entry.secondary ? 2 : 1}, status);
}

void RejectionWriteBack::writeStatus(const ClaimKey& key, const QString& status) {
  inClaimUnit(key, [&] {
    gateway_.updtJustClaimStatusWChart(status, key.claimNumber, key.chartNumber, statusFieldOf(key));
  });
}

int RejectionWriteBack::statusFieldOf(const ClaimKey& key) {
  if (key.statusField > 0) return key.statusField;
  QString sql = QStringLiteral(
      "SELECT \"Claim Status 1\", \"Secondary Billing Method\" FROM \"MWCLA\" WHERE \"Claim Number\" = :clm");
  QVariantMap params{{QStringLiteral("clm"), key.claimNumber}};
  if (!key.chartNumber.isEmpty()) {
    sql += QStringLiteral(" AND \"Chart Number\" = :chart");
    params.insert(QStringLiteral("chart"), key.chartNumber);
  }
  const QList<QVariantMap> rows = practice().rows(sql, params);
  // A claim whose primary payer is done and whose second bill goes out
  // electronically is waiting on its secondary payer.
  const bool secondary = !rows.isEmpty() && rows.first().value("Claim Status 1").toString() == QLatin1String("6") &&
                         rows.first().value("Secondary Billing Method").toString() == QLatin1String("E");
  return secondary ? 2 : 1;
}

void RejectionWriteBack::inClaimUnit(const ClaimKey& key, const std::function<void()>& work) {
  const QString rowKey = QString::number(key.claimNumber);
  for (int attempt = 1;; ++attempt) {
    try {
      RecordLock held(locks(), kClaims, rowKey);
      Transaction unit(practice());
      work();
      unit.commit();
      return;
    } catch (const DbError& e) {
      if (!e.isLock())
        throw WriteBackError(QStringLiteral("Claim %1 could not be written: %2").arg(rowKey, e.message()), true);
      if (attempt < kLockTries) {
        pause(Clock::userWaitMs(kLockPauseMs));
        continue;
      }
      QString chart = key.chartNumber;
      if (chart.isEmpty()) {
        try {
          if (const auto row = gateway_.qryClaimComment(key.claimNumber)) chart = row->chartNumber;
        } catch (const DbError&) {
        }
      }
      throw WriteBackError(
          QStringLiteral("Claim %1 of chart %2 is being edited by another user, so its rejection was not written. "
                         "The claims before it were written; the report stays unprocessed, so process it again "
                         "once the claim is free. (%3)")
              .arg(rowKey, chart, e.message()),
          true);
    }
  }
}

// The rows the clearinghouse reports gather.

void RejectionWriteBack::UpdateClaimMemoStatus(const QString& claimNumber, const QString& status,
                                               const QString& /*secondId*/, const QString& message) {
  const qint64 claim = claimNumberOf(claimNumber);
  if (claim == 0) return;
  const ClaimKey key{claim, QString(), 0};
  inClaimUnit(key, [&] {
    const std::optional<TfrmPracticeManagement::ClaimComment> row = gateway_.qryClaimComment(claim);
    if (!row) return;
    if (status == QLatin1String("3")) gateway_.updtJustClaimStatus(status, claim, statusFieldOf(key));
    gateway_.updtClaimComment(message + row->comment, claim, receiverSettings().UserCode);
  });
}

void RejectionWriteBack::CheckRejects() {
  Database& reports = gateway_.postTransmitDb();
  if (!reports.tableExists(QString::fromLatin1(kRejectionsTable))) return;
  const QList<QVariantMap> rows = reports.rows(QStringLiteral(
      "SELECT \"ClaimNumber\", \"Message\", \"Rejected\", \"SecondId\" FROM \"Rejectionstmp\" ORDER BY \"ClaimNumber\""));
  for (const QVariantMap& row : rows)
    UpdateClaimMemoStatus(row.value("ClaimNumber").toString(),
                          row.value("Rejected").toInt() != 0 ? QStringLiteral("3") : QString(),
                          row.value("SecondId").toString(), row.value("Message").toString());
}
