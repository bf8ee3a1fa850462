// After a posting: tasks for challenged and denied claims, and the reasons of
// each line recorded in its charge's note. Each runs in one transaction of
// its own and only after a posting that committed, so nothing describes money
// that was not posted.
#include <QCheckBox>
#include <QCoreApplication>
#include <QHash>
#include <QProgressBar>
#include <QLabel>

#include "autopost/PreparedStatements.h"
#include "autopost/Tfrm835Autopost.h"
#include "platform/DateText.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/Money.h"
#include "remittance/Tfrm835Setup.h"
#include "shell/ReceiverSettings.h"
#include "shell/TfrmProgress.h"
#include "shell/WindowRegistry.h"

namespace {

QString text(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }
QString codeKey(const QString& a, const QString& b, const QString& c) {
  return a + QChar(0x1f) + b + QChar(0x1f) + c;
}

// Task notes are read in the practice program's task list, whose lines end
// with CR LF.
const QString kTaskLineEnd = QStringLiteral("\r\n");

// The progress window while the notes are written.
struct NotesProgress {
  TfrmProgress* window = win().frmProgress;
  explicit NotesProgress(int claims) {
    if (!window) return;
    window->gCurrent->setRange(0, claims);
    window->gCurrent->setValue(0);
    window->Label1->setText(QStringLiteral("Recording Reason Notes."));
    window->show();
  }
  ~NotesProgress() {
    if (window) window->close();
  }
  void step() {
    if (window) window->gCurrent->setValue(window->gCurrent->value() + 1);
    QCoreApplication::processEvents();
  }
};

}  // namespace

void Tfrm835Autopost::CreateTasks() {
  Database& work = check_.connAutopostDir();
  Database& practice = check_.conn835APMedisoft();
  PreparedStatements reads(work);
  const PostingContext context = postingContext();
  try {
    Transaction unit(practice);
    PreparedStatements sql(practice);
    // qryChallengedClaims, in table order.
    const QList<QVariantMap> claims = reads.rows(QStringLiteral(
        R"(SELECT "ID2100", "Medisoft_ChartNumber", "Medisoft_ClaimNumber" FROM "ERA2100"
           WHERE "ChallengeClaim" = 1 OR "ClaimStatus" = '4' ORDER BY rowid)"));
    for (const QVariantMap& claim : claims) {
      const QVariant id21 = claim.value("ID2100");
      QString note;
      // qryERA2110: the claim's lines with an adjustment mapped as challenged.
      for (const QVariantMap& line : reads.rows(
               QStringLiteral(R"(SELECT DISTINCT l."ID2100", l."ID2110", l."DateFrom", l."ProcedureCode", l."ProcedureCode1"
                  FROM "ERA2110" l
                  JOIN "CAS2110" c ON c."ID2100" = l."ID2100" AND c."ID2110" = l."ID2110"
                  JOIN "ADJCODES" a ON a."GroupCode" = c."GroupCode" AND a."ReasonCode" = c."ReasonCode"
                  WHERE l."ID2100" = :id21 AND a."ChallengeClaim" = 1 ORDER BY l."ID2110")"),
               {{"id21", id21}})) {
        const QString procedure = text(line.value("ProcedureCode1")).isEmpty() ? text(line.value("ProcedureCode"))
                                                                               : text(line.value("ProcedureCode1"));
        note += QStringLiteral("Date : ") +
                DateText::shortDate(QDate::fromString(text(line.value("DateFrom")), Qt::ISODate)) +
                QStringLiteral(" Procedure Code: ") + procedure + kTaskLineEnd;
        const QVariantMap key{{"id21", id21}, {"id211", line.value("ID2110")}};
        // qryChallengeAdjs.
        for (const QVariantMap& a : reads.rows(
                 QStringLiteral(R"(SELECT c."ID2110", c."GroupCode", c."ReasonCode", c."Description" FROM "CAS2110" c
                    JOIN "ADJCODES" a ON a."InsuranceCode" = c."InsuranceCode" AND a."GroupCode" = c."GroupCode"
                      AND a."ReasonCode" = c."ReasonCode"
                    WHERE c."ID2100" = :id21 AND c."ID2110" = :id211 AND a."ChallengeClaim" = 1 ORDER BY c.rowid)"),
                 key))
          note += text(a.value("GroupCode")) + QStringLiteral("-") + text(a.value("ReasonCode")) + QStringLiteral(" : ") +
                  text(a.value("Description")) + kTaskLineEnd;
        note += QStringLiteral("Remarks:") + kTaskLineEnd;
        // qryLQ.
        for (const QVariantMap& r : reads.rows(
                 QStringLiteral(R"(SELECT "RemarkCode", "Description" FROM "LQ" WHERE "ID2100" = :id21 AND "ID2110" = :id211
                                   ORDER BY rowid)"),
                 key))
          note += text(r.value("RemarkCode")) + QStringLiteral(" : ") + text(r.value("Description")) + kTaskLineEnd;
      }
      // qryCaseNumberFromClaim.
      const QVariant caseNumber = sql.scalar(
          QStringLiteral(R"(SELECT "Case Number" FROM "MWCLA" WHERE "Chart Number" = :chart AND "Claim Number" = :clm)"),
          {{"chart", claim.value("Medisoft_ChartNumber")}, {"clm", claim.value("Medisoft_ClaimNumber")}});
      // addTask.
      sql.run(QStringLiteral(R"(INSERT INTO "MWTSK" ("Task_Code", "Task_Description", "Done", "Date_Created", "Note",
                                  "Date_Due", "User_Code", "Date_Modified", "User", "Group", "Key_Field_1", "Key_Field_2",
                                  "Associated_Area")
                                VALUES (:cod, :dsc, 0, :dat, :nte, :dd, :usrcod, :mod, :usr, :grp, :chart, :cas, :assoc_area))"),
              {{"cod", QStringLiteral("APDEN")},
               {"dsc", QStringLiteral("Challenge Claim - Autopost")},
               {"dat", context.today},
               {"nte", note},
               {"dd", context.today.addDays(3)},
               {"usrcod", context.userCode},
               {"mod", context.now},
               {"usr", QString(QLatin1String(""))},
               {"grp", QString(QLatin1String(""))},
               {"chart", text(claim.value("Medisoft_ChartNumber"))},
               {"cas", caseNumber.isNull() ? QString(QLatin1String("")) : caseNumber.toString()},
               {"assoc_area", QStringLiteral("Transaction Entry")}},
              QStringLiteral("MWTSK"));
    }
    unit.commit();
  } catch (const DbError& e) {
    Dialogs::showMessage(QStringLiteral("The tasks of the check could not be written: %1").arg(e.message()));
  }
}

void Tfrm835Autopost::SaveReasonNotes() {
  if (check_.insuranceCode().isEmpty()) {
    Dialogs::showMessage(QStringLiteral("Unable to post EOB, Insurance Company Unknown"));
    return;
  }
  const Tfrm835Setup* options = win().frm835Setup;
  const bool recordAdjustments = options && options->cbRecordAdj->isChecked();
  const QString recordedType = options && options->cbRecordAdjIUO->isChecked() ? QStringLiteral("T") : QStringLiteral("S");
  Database& work = check_.connAutopostDir();
  Database& practice = check_.conn835APMedisoft();
  PreparedStatements reads(work);
  const PostingContext context = postingContext();
  cxGrid1->setEnabled(false);
  try {
    QHash<QString, QString> adjustmentNotes, remarkNotes;
    for (const QVariantMap& r : reads.rows(
             QStringLiteral(R"(SELECT "InsuranceCode", "GroupCode", "ReasonCode", "StatementNote" FROM "ADJCODES")")))
      adjustmentNotes.insert(codeKey(text(r.value("InsuranceCode")), text(r.value("GroupCode")), text(r.value("ReasonCode"))),
                             text(r.value("StatementNote")));
    for (const QVariantMap& r : reads.rows(
             QStringLiteral(R"(SELECT "InsuranceCode", "Qualifier", "RemarkCode", "StatementNote" FROM "REMCODES")")))
      remarkNotes.insert(codeKey(text(r.value("InsuranceCode")), text(r.value("Qualifier")), text(r.value("RemarkCode"))),
                         text(r.value("StatementNote")));
    const QList<QVariantMap> claims = reads.rows(QStringLiteral(R"(SELECT "ID2100" FROM "ERA2100" ORDER BY "ID2100")"));
    NotesProgress progress(int(claims.size()));
    Transaction unit(practice);
    PreparedStatements sql(practice);
    for (const QVariantMap& claim : claims) {
      for (const QVariantMap& line : reads.rows(
               QStringLiteral(R"(SELECT "ID2110", "Charge_EntryNumber" FROM "ERA2110" WHERE "ID2100" = :id ORDER BY "ID2110")"),
               {{"id", claim.value("ID2100")}})) {
        const qint64 charge = line.value("Charge_EntryNumber").toLongLong();
        if (charge <= 0) continue;
        const QList<QVariantMap> found = sql.rows(
            QStringLiteral(R"(SELECT "Documentation", "Documentation Type" FROM "MWTRN" WHERE "Entry Number" = :ent)"),
            {{"ent", charge}});
        if (found.isEmpty()) continue;  // a line without its charge
        QString note = text(found.first().value("Documentation"));
        QString type = text(found.first().value("Documentation Type"));
        bool changed = false;
        const QVariantMap key{{"a", claim.value("ID2100")}, {"b", line.value("ID2110")}};
        for (const QVariantMap& a : reads.rows(
                 QStringLiteral(R"(SELECT "InsuranceCode", "GroupCode", "ReasonCode", "AdjustmentAmount" FROM "CAS2110"
                                   WHERE "ID2100" = :a AND "ID2110" = :b ORDER BY rowid)"),
                 key)) {
          if (recordAdjustments) {
            progress.step();
            type = recordedType;
            if (!note.isEmpty()) note += QLatin1Char('\n');
            note += Money::fromRaw(a.value("AdjustmentAmount").toLongLong()).format(QStringLiteral("0.00")) +
                    QLatin1Char(' ') + text(a.value("GroupCode")) + QLatin1Char('-') + text(a.value("ReasonCode"));
            changed = true;
          }
          const QString statement = adjustmentNotes.value(
              codeKey(text(a.value("InsuranceCode")), text(a.value("GroupCode")), text(a.value("ReasonCode"))));
          if (!statement.isEmpty()) {
            type = QStringLiteral("S");
            if (!note.isEmpty()) note += QStringLiteral("\n ");
            note += statement;
            changed = true;
          }
        }
        for (const QVariantMap& r : reads.rows(
                 QStringLiteral(R"(SELECT "InsuranceCode", "Qualifier", "RemarkCode" FROM "LQ"
                                   WHERE "ID2100" = :a AND "ID2110" = :b ORDER BY rowid)"),
                 key)) {
          if (recordAdjustments) {
            type = recordedType;
            if (!note.isEmpty()) note += QLatin1Char('\n');
            note += QStringLiteral("Remark: ") + text(r.value("RemarkCode"));
            changed = true;
          }
          const QString statement = remarkNotes.value(
              codeKey(text(r.value("InsuranceCode")), text(r.value("Qualifier")), text(r.value("RemarkCode"))));
          if (!statement.isEmpty()) {
            type = QStringLiteral("S");
            note += QStringLiteral(" : ") + statement;
            changed = true;
          }
        }
        if (!changed) continue;
        sql.run(QStringLiteral(R"(UPDATE "MWTRN" SET "Documentation" = :doc, "Documentation Type" = :typ,
                                    "User Code" = CASE WHEN :usr = '' THEN "User Code" ELSE :usr2 END, "Date Modified" = :mod
                                  WHERE "Entry Number" = :ent)"),
                {{"doc", note}, {"typ", type}, {"usr", context.userCode}, {"usr2", context.userCode}, {"mod", context.now},
                 {"ent", charge}},
                QStringLiteral("MWTRN"));
      }
    }
    unit.commit();
  } catch (const DbError& e) {
    Dialogs::showMessage(QStringLiteral("The reason notes of the check could not be written: %1").arg(e.message()));
  }
  cxGrid1->setEnabled(true);
}
