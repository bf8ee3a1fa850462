// The gateway's statements on a claim's status and comment (MWCLA).
#include <QSqlQuery>

#include "platform/Database.h"
#include "shell/TfrmPracticeManagement.h"

namespace {

const QString kClaims = QStringLiteral("MWCLA");

// The field's name comes from this list, never from a caller's text.
QString statusColumn(int statusField) {
  if (statusField < 1 || statusField > 3)
    throw DbError(QStringLiteral("There is no claim status field %1.").arg(statusField), 0, kClaims);
  return Database::quoted(QStringLiteral("Claim Status %1").arg(statusField));
}

int changed(QSqlQuery query) {
  const int rows = query.numRowsAffected();
  query.finish();
  return rows < 0 ? 0 : rows;
}

std::optional<TfrmPracticeManagement::ClaimComment> firstComment(QSqlQuery query) {
  std::optional<TfrmPracticeManagement::ClaimComment> out;
  if (query.next())
    out = TfrmPracticeManagement::ClaimComment{query.value(0).toString(), query.value(1).toLongLong(),
                                               query.value(2).toString()};
  query.finish();
  return out;
}

// The comment and, when a user is known, the user code, written together.
template <typename Write>
int inOneUnit(Database& db, Write write) {
  if (db.inTransaction()) return write();
  Transaction unit(db);
  const int rows = write();
  unit.commit();
  return rows;
}

}  // namespace

int TfrmPracticeManagement::updtJustClaimStatus(const QString& stat, qint64 clm, int statusField) {
  return changed(practiceDb().exec(
      QStringLiteral("UPDATE \"MWCLA\" SET %1 = :stat WHERE \"Claim Number\" = :clm").arg(statusColumn(statusField)),
      {{QStringLiteral("stat"), stat}, {QStringLiteral("clm"), clm}}, kClaims));
}

int TfrmPracticeManagement::updtJustClaimStatusWChart(const QString& stat, qint64 clm, const QString& chart,
                                                      int statusField) {
  return changed(practiceDb().exec(
      QStringLiteral("UPDATE \"MWCLA\" SET %1 = :stat WHERE \"Claim Number\" = :clm AND \"Chart Number\" = :chart")
          .arg(statusColumn(statusField)),
      {{QStringLiteral("stat"), stat}, {QStringLiteral("clm"), clm}, {QStringLiteral("chart"), chart}}, kClaims));
}

std::optional<TfrmPracticeManagement::ClaimComment> TfrmPracticeManagement::qryClaimComment(qint64 clm) {
  return firstComment(practiceDb().exec(
      QStringLiteral("SELECT \"Chart Number\", \"Claim Number\", \"Comment\" FROM \"MWCLA\" WHERE \"Claim Number\" = :clm"),
      {{QStringLiteral("clm"), clm}}, kClaims));
}

std::optional<TfrmPracticeManagement::ClaimComment> TfrmPracticeManagement::qryClaimCommentwChart(
    qint64 clm, const QString& chart) {
  return firstComment(practiceDb().exec(
      QStringLiteral("SELECT \"Chart Number\", \"Claim Number\", \"Comment\" FROM \"MWCLA\" "
                     "WHERE \"Claim Number\" = :clm AND \"Chart Number\" = :chart"),
      {{QStringLiteral("clm"), clm}, {QStringLiteral("chart"), chart}}, kClaims));
}

int TfrmPracticeManagement::updtClaimComment(const QString& comm, qint64 clm, const QString& usr) {
  Database& db = practiceDb();
  return inOneUnit(db, [&] {
    const int rows = changed(db.exec(QStringLiteral("UPDATE \"MWCLA\" SET \"Comment\" = :comm WHERE \"Claim Number\" = :clm"),
                                     {{QStringLiteral("comm"), comm}, {QStringLiteral("clm"), clm}}, kClaims));
    if (!usr.isEmpty())
      db.exec(QStringLiteral("UPDATE \"MWCLA\" SET \"User Code\" = :usr WHERE \"Claim Number\" = :clm"),
              {{QStringLiteral("usr"), usr}, {QStringLiteral("clm"), clm}}, kClaims);
    return rows;
  });
}

int TfrmPracticeManagement::updtClaimCommentWChart(const QString& comm, qint64 clm, const QString& chart,
                                                   const QString& usr) {
  Database& db = practiceDb();
  const QVariantMap key{{QStringLiteral("clm"), clm}, {QStringLiteral("chart"), chart}};
  return inOneUnit(db, [&] {
    QVariantMap params = key;
    params.insert(QStringLiteral("comm"), comm);
    const int rows = changed(db.exec(QStringLiteral("UPDATE \"MWCLA\" SET \"Comment\" = :comm "
                                                    "WHERE \"Claim Number\" = :clm AND \"Chart Number\" = :chart"),
                                     params, kClaims));
    if (!usr.isEmpty()) {
      params = key;
      params.insert(QStringLiteral("usr"), usr);
      db.exec(QStringLiteral("UPDATE \"MWCLA\" SET \"User Code\" = :usr "
                             "WHERE \"Claim Number\" = :clm AND \"Chart Number\" = :chart"),
              params, kClaims);
    }
    return rows;
  });
}
