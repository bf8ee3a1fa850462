// The rejections of the clearinghouses' own reports written onto the
// practice's claims: the pipe-delimited IBR, EBR and DPR reports directly,
// CareVu's printed response report through Rejectionstmp and CheckRejects.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <optional>

#include "inbox/PipeRecords.h"
#include "inbox/RejectionWriteBack.h"
#include "platform/Database.h"
#include "platform/FileFiling.h"
#include "shell/ReceiverSettings.h"
#include "shell/TfrmPracticeManagement.h"

struct RejectionWriteBack::ReportClaim {
  QString chartNumber;
  qint64 claimNumber = 0;
  bool rejected = false;
  QString commentBefore;  // what goes in front of the claim's comment
};

namespace {

// The practice's chart number leads the patient control number.
constexpr int kChartLength = 8;

// A claim number as a report gives it; 0 when it is no whole number above 0.
qint64 reportedClaimNumber(const QString& text) {
  bool ok = false;
  const qint64 n = text.trimmed().toLongLong(&ok);
  return ok && n > 0 ? n : 0;
}

QStringList linesOf(const QString& path) {
  try {
    return FileFiling::SplitLines(FileFiling::ReadFileText(path));
  } catch (const std::exception&) {
    throw WriteBackError(
        QStringLiteral("The report %1 could not be read; no claim was changed.").arg(QDir::toNativeSeparators(path)),
        true);
  }
}

// The message list of an IBR or EBR claim, which starts with the report's name.
struct MessageList {
  QStringList lines;
  explicit MessageList(const QString& fileName) : lines{QStringLiteral("file: ") + fileName} {}
  QString text() const {
    QString out;
    for (const QString& line : lines) out += line + QStringLiteral("\r\n");
    return out + u'\n';
  }
};

// One IBR or EBR claim as read so far.
struct OpenClaim {
  QString chartNumber;
  qint64 claimNumber = 0;
  bool rejected = false;
  MessageList messages;
};

enum class BatchReport { Ibr, Ebr };

}  // namespace

void RejectionWriteBack::writeReportClaim(const ReportClaim& claim) {
  if (claim.chartNumber.isEmpty() || claim.claimNumber <= 0) return;
  const ClaimKey key{claim.claimNumber, claim.chartNumber, 0};
  inClaimUnit(key, [&] {
    const std::optional<TfrmPracticeManagement::ClaimComment> row =
        gateway_.qryClaimCommentwChart(key.claimNumber, key.chartNumber);
    if (!row) return;  // no such claim of that chart
    if (claim.rejected)
      gateway_.updtJustClaimStatusWChart(QStringLiteral("3"), key.claimNumber, key.chartNumber, statusFieldOf(key));
    gateway_.updtClaimCommentWChart(claim.commentBefore + row->comment, key.claimNumber, key.chartNumber,
                                    receiverSettings().UserCode);
  });
}

namespace {

// IBR and EBR: a claim opens at its record 3 and is written when the next
// one opens and at the end; every claim gets the file line, and only a
// rejected one its status.
template <typename Write>
void walkBatchReport(const QString& path, BatchReport kind, Write write) {
  const QString fileName = QFileInfo(path).fileName();
  const bool claimMd = receiverSettings().PartnerCode == QLatin1String("CLAIMMD");
  std::optional<OpenClaim> open;
  auto flush = [&] {
    if (open) write(open->chartNumber, open->claimNumber, open->rejected, open->messages.text());
  };
  const QStringList lines = linesOf(path);
  for (int i = 0; i < lines.size(); ++i) {
    const PipeRecord r = PipeRecord::read(lines.at(i), i + 1);
    if (r.type() == QLatin1String("3")) {
      flush();
      open = OpenClaim{r.field(4).left(kChartLength), reportedClaimNumber(r.field(7)),
                       kind == BatchReport::Ibr && r.field(11) == QLatin1String("R"), MessageList(fileName)};
    } else if (r.type() == QLatin1String("3e")) {
      // An error record before any claim belongs to no claim.
      if (!open) open = OpenClaim{QString(), 0, false, MessageList(fileName)};
      if (kind == BatchReport::Ebr) {
        open->rejected = true;
        open->messages.lines << r.field(4) + QStringLiteral("\n\n");
      } else {
        // CLAIMMD marks a rejection in the claim's error records only.
        if (claimMd && r.field(1) == QLatin1String("R")) open->rejected = true;
        open->messages.lines << r.field(4);
      }
    }
  }
  flush();
}

}  // namespace

void RejectionWriteBack::ProcessRejectsIBR(const QString& fileName) {
  walkBatchReport(fileName, BatchReport::Ibr, [&](const QString& chart, qint64 claim, bool rejected, const QString& before) {
    writeReportClaim(ReportClaim{chart, claim, rejected, before});
  });
}

void RejectionWriteBack::ProcessRejectsEBR(const QString& fileName) {
  walkBatchReport(fileName, BatchReport::Ebr, [&](const QString& chart, qint64 claim, bool rejected, const QString& before) {
    writeReportClaim(ReportClaim{chart, claim, rejected, before});
  });
}

void RejectionWriteBack::ProcessRejectsDPR(const QString& fileName) {
  const QString name = QFileInfo(fileName).fileName();
  const QStringList lines = linesOf(fileName);
  for (int i = 0; i < lines.size(); ++i) {
    const PipeRecord r = PipeRecord::read(lines.at(i), i + 1);
    if (r.type() != QLatin1String("CST")) continue;
    // Each claim status stands alone; its messages go in as the report has them.
    writeReportClaim(ReportClaim{r.field(2).left(kChartLength), reportedClaimNumber(r.field(16)),
                                 r.field(11) == QLatin1String("REJ"),
                                 QStringLiteral("file: ") + name + u'\n' + r.field(9) + u'\n'});
  }
}

// CareVu.

void RejectionWriteBack::EmptyRejections() {
  Database& reports = gateway_.postTransmitDb();
  if (reports.tableExists(QString::fromLatin1(kRejectionsTable)))
    reports.exec(QStringLiteral("DELETE FROM \"Rejectionstmp\""), {}, QString::fromLatin1(kRejectionsTable));
  else
    reports.ensureTable(QString::fromLatin1(kRejectionsTable), mkRejections());
}

namespace {

bool containsAny(const QString& line, std::initializer_list<const char*> texts) {
  for (const char* t : texts)
    if (line.contains(QLatin1String(t))) return true;
  return false;
}

// Lines of the printed report that are its frame, never a claim's message.
const std::initializer_list<const char*> kFrameLines = {
    "SUBMITTER    ID:", "FILE ID:",  "PROVIDER     ID:", "BATCH ID:",  "TOTAL  CLAIMS:",
    "CLAIM REJECTS:",   "R MSG-284", "R MSG-283",        "R MSG-184",  "R MSG-183",
    "R MSG-101",        "-----------------", "(PAYER ID:", "PROVIDER NAME:"};
// Lines that start a claim's messages.
const std::initializer_list<const char*> kMessageStarts = {"R MSG", "R MESSAGE", "I MSG",    "I MESSAGE",
                                                           "A MSG", "A MESSAGE", "MESSAGE:", "REPRICED :"};
// Lines that are a message of their own.
const std::initializer_list<const char*> kMessageLines = {"R MSG", "R MESSAGE", "I MSG",    "I MESSAGE", "E MSG",
                                                          "E MESSAGE", "A MSG", "A MESSAGE", "MESSAGE:"};

struct GatheredClaim {
  QString claimNumber;
  QString secondId;
  bool rejected = false;
  QString message;
};

// The claims of a CareVu response report, each block closed by the next
// PATIENT/PCN line or by END OF REPORT; a block left open at the end is not
// taken. Claim number and second ID carry over until a line sets them again.
QList<GatheredClaim> careVuClaims(const QString& path) {
  QList<GatheredClaim> out;
  QString claimNumber, secondId, pending, responseDate;
  QStringList messages;
  bool inClaim = false, continuing = false, rejected = false;
  for (const QString& raw : linesOf(path)) {
    const QString line = raw.toUpper();
    const bool patientLine = line.contains(QLatin1String("PATIENT")) && line.contains(QLatin1String("PCN"));
    if (patientLine || line.contains(QLatin1String("END OF REPORT"))) {
      if (inClaim && !claimNumber.isEmpty()) {
        QStringList block{responseDate, QStringLiteral(" RESPONSE FILE: ") + path};
        block += messages;
        block << pending << QString();
        QString message;
        for (const QString& l : block) message += l + QStringLiteral("\r\n");
        out << GatheredClaim{claimNumber, secondId, rejected, message};
      }
      pending.clear();
      messages.clear();
      continuing = false;
      inClaim = true;
      rejected = patientLine && line.contains(QLatin1String("REJECTED"));
    }
    if (line.contains(QLatin1String("OTHER")) && line.contains(QLatin1String("REPRICED")))
      claimNumber = line.mid(line.indexOf(QLatin1String("OTHER")) + 7, 15).trimmed();
    if (line.contains(QLatin1String("FIRST DOS:")) && line.contains(QLatin1String("MEDRECNO:")) &&
        line.contains(QLatin1String("CHARGES:")))
      secondId = line.mid(line.indexOf(QLatin1String("MEDRECNO:")) + 9, 15).trimmed();
    if (inClaim && !containsAny(line, kFrameLines) && (continuing || containsAny(line, kMessageStarts))) {
      if (line.contains(QLatin1String("REPRICED :"))) {
        // the repricer's line is no message
      } else if (containsAny(line, kMessageLines)) {
        if (continuing) {
          messages << pending;
          pending.clear();
        }
        messages << line.trimmed();
      } else if (continuing) {
        qsizetype from = 0;
        while (from < line.size() && line.at(from).isSpace()) ++from;
        pending += line.mid(from);
      }
      continuing = true;
    }
    if (line.contains(QLatin1String("RESPONSE DATE: ")))
      responseDate = u' ' + line.left(line.indexOf(QLatin1String("DATE")) + 15) + u' ';
  }
  return out;
}

}  // namespace

void RejectionWriteBack::ProcessRejectsCareVu(const QString& fileName) {
  EmptyRejections();
  QCoreApplication::processEvents();
  const QList<GatheredClaim> claims = careVuClaims(fileName);
  // The rows go in together: a run that fails leaves the table empty, never half filled.
  Database& reports = gateway_.postTransmitDb();
  const QString table = QString::fromLatin1(kRejectionsTable);
  Transaction fill(reports);
  for (const GatheredClaim& c : claims) {
    const bool held = reports
                          .scalar(QStringLiteral("SELECT COUNT(*) FROM \"Rejectionstmp\" WHERE \"ClaimNumber\" = :clm"),
                                  {{QStringLiteral("clm"), c.claimNumber}})
                          .toInt() > 0;
    if (held) continue;  // the first block of a claim number is its row
    reports.insert(table, {{QStringLiteral("ClaimNumber"), c.claimNumber},
                           {QStringLiteral("Message"), c.message},
                           {QStringLiteral("Rejected"), c.rejected ? 1 : 0},
                           {QStringLiteral("SecondId"), c.secondId}});
  }
  fill.commit();
}
