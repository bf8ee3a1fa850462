// The primary payer's remittance of a check, recorded for the practice's
// secondary claims: one MWERC row per claim the payer processed as primary,
// the MWERT rows of each of its charges, and each charge's allowed amount.
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QCheckBox>
#include <QProgressBar>

#include "autopost/PreparedStatements.h"
#include "autopost/PostingTexts.h"
#include "autopost/Tfrm835Autopost.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/Money.h"
#include "remittance/Tfrm835Setup.h"
#include "shell/TfrmProgress.h"
#include "shell/WindowRegistry.h"

namespace {

QString text(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

constexpr int kGroups = 6;   // adjustment groups of a claim's MWERC row
constexpr int kReasons = 6;  // reasons of a group

// amount stays a QVariant, so a null amount reaches the MWERC or MWERT row as it was read.
struct Reason {
  QString code;
  QVariant amount;
  qint64 units = 0;
};
struct Group {
  QString groupCode;
  QList<Reason> reasons;
};

// Consecutive rows of the same group code make one group of at most six
// reasons; another group code, or a seventh reason, opens the next group.
QList<Group> packed(const QList<QVariantMap>& rows) {
  QList<Group> out;
  for (const QVariantMap& r : rows) {
    const QString group = text(r.value("GroupCode"));
    // Eight CO rows and then one PR row give CO with 6 reasons, CO with 2 and PR with 1. Rows CO,
    // PR, CO give three groups, as groups that lie apart are not joined, so the callers' rowid
    // order matters. isEmpty() comes first because last() needs an element.
    if (out.isEmpty() || out.last().groupCode != group || out.last().reasons.size() == kReasons) out << Group{group, {}};
    // The CAS quantity is kept whole, as the remittance tables hold units.
    out.last().reasons << Reason{text(r.value("ReasonCode")), r.value("AdjustmentAmount"),
                                 Money::fromRaw(r.value("Quantity").toLongLong()).rounded(0).truncatedToInt()};
  }
  return out;
}

// The MOA and AMT fields of MWERC.
const char* const kAmountFields[][2] = {{"AU", "Coverage Amount"}, {"D8", "Discount Amount"}, {"DY", "Per Day Limit"},
                                        {"F5", "Patient Amount Paid"}, {"T", "Tax"}, {"T2", "Pre-Tax Claim Total"}};

}  // namespace

// Returns false only for an unknown insurance company, before anything is written, and true also
// when no claim qualifies. Database errors are not caught here: they leave as exceptions, after
// the open transaction and the window state have been undone.
bool Tfrm835Autopost::Record835() {
  CollapseAll();
  if (check_.insuranceCode().isEmpty()) {
    Dialogs::showMessage(QStringLiteral("Unable to post EOB, Insurance Company Unknown"));
    return false;
  }
  // Without a setup window no prefix filter applies.
  const Tfrm835Setup* options = win().frm835Setup;
  const bool usePrefix = options && options->cbUsePrefix->isChecked();
  const QString prefix = usePrefix ? options->edtPrefix->text() : QString();
  const PostingContext context = postingContext();
  Database& work = check_.connAutopostDir();
  Database& practice = check_.conn835APMedisoft();
  PreparedStatements reads(work);
  TfrmProgress* progress = win().frmProgress;
  // The grid is disabled because processEvents() in the loop lets user input through while the
  // transaction is open.
  cxGrid1->setEnabled(false);
  // The destructor runs on a normal return and on an exception alike. Being declared before the
  // transaction, it is destroyed after it, so the grid opens again once the practice data is
  // settled.
  struct Restore {
    Tfrm835Autopost* w;
    TfrmProgress* progress;
    ~Restore() {
      if (progress) progress->close();
      w->cxGrid1->setEnabled(true);
    }
  } restore{this, progress};

  const QString paymentDate = text(check_.era1000().value(QStringLiteral("PaymentDate")));
  const QList<QVariantMap> claims = reads.rows(QStringLiteral(
      R"(SELECT "ID2100", "PatientControl", "ClaimStatus", "ClmSeq", "Status", "PostingReason", "Medisoft_ClaimNumber",
                "Medisoft_ChartNumber", "TotalPaymentAmount", "PatientResponsibility" FROM "ERA2100" ORDER BY "ID2100")"));
  if (progress) {
    progress->gCurrent->setRange(0, int(claims.size()));
    progress->gCurrent->setValue(0);
  }
  // A failure rolls the whole check back: every claim keeps the records it had.
  Transaction unit(practice);
  PreparedStatements sql(practice);
  for (const QVariantMap& c : claims) {
    const QString patientControl = text(c.value("PatientControl"));
    // The comparison is case-sensitive: with prefix AB, AB123 passes and ab123 does not. An empty
    // prefix lets every claim through.
    if (usePrefix && patientControl.left(prefix.size()) != prefix) continue;
    const QVariantMap claimKey{{"id", c.value("ID2100")}};
    const QList<QVariantMap> lines = reads.rows(
        QStringLiteral(R"(SELECT "ID2110", "Charge_EntryNumber", "AllowedAmount" FROM "ERA2110" WHERE "ID2100" = :id
                          ORDER BY "ID2110")"),
        claimKey);
    if (progress) {
      progress->gCurrent->setValue(progress->gCurrent->value() + 1);
      progress->gTotal->setRange(0, int(lines.size()));
      progress->Label1->setText(QStringLiteral("Recording 835 Content."));
      progress->show();
      progress->raise();
    }
    QCoreApplication::processEvents();
    const QString claimStatus = text(c.value("ClaimStatus"));
    // A claim goes on when its status is 1 or 19, its ClmSeq is 1 and it can be posted at least in
    // part. The others are passed over before the deletes, so rows recorded for them earlier stay.
    if (!(claimStatus == QLatin1String("1") || claimStatus == QLatin1String("19")) || c.value("ClmSeq").toInt() != 1 ||
        !(text(c.value("Status")) == PostingTexts::kCanBePosted ||
          text(c.value("PostingReason")) == QLatin1String("Can not be completely posted")))
      continue;
    const QVariant claimNumber = c.value("Medisoft_ClaimNumber");
    const QVariant chart = c.value("Medisoft_ChartNumber");
    // delERC, then the claim's new row.
    sql.run(QStringLiteral(R"(DELETE FROM "MWERC" WHERE "Claim Number" = :clm AND "Chart Number" = :chart)"),
            {{"clm", claimNumber}, {"chart", chart}}, QStringLiteral("MWERC"));
    // Collected by column name, so that fields without source data are simply left out of the
    // insert.
    QVariantMap row{{"Claim Number", claimNumber},
                    {"Chart Number", chart},
                    {"Adjudication Date", paymentDate},
                    {"Payer Amount Paid", c.value("TotalPaymentAmount")},
                    {"Patient Responsible", c.value("PatientResponsibility")}};
    // Just the first MOA row of the claim is used; without one, its fields stay out of the new
    // row.
    const QList<QVariantMap> moa = reads.rows(
        QStringLiteral(R"(SELECT "ReimbursementRate", "HCPCSPayableAmount", "RemarkCode1", "RemarkCode2", "RemarkCode3",
                                 "RemarkCode4", "RemarkCode5", "ESRDPaymentAmount" FROM "MOA" WHERE "ID2100" = :id
                          ORDER BY rowid)"),
        claimKey);
    if (!moa.isEmpty()) {
      const QVariantMap& m = moa.first();
      row.insert("Reimbursement Rate", m.value("ReimbursementRate"));
      row.insert("HCPCS Payable", m.value("HCPCSPayableAmount"));
      for (int k = 1; k <= 5; ++k) row.insert(QStringLiteral("Remark Code %1").arg(k), m.value(QStringLiteral("RemarkCode%1").arg(k)));
      row.insert("ESRD Paid", m.value("ESRDPaymentAmount"));
    }
    // The claim's own amounts (ID2110 0); a later row of a qualifier
    // overwrites an earlier one.
    for (const QVariantMap& a : reads.rows(
             QStringLiteral(R"(SELECT "Qualifier", "IT" FROM "AMT" WHERE "ID2100" = :id AND "ID2110" = 0 ORDER BY rowid)"),
             claimKey))
      for (const auto& field : kAmountFields)
        if (text(a.value("Qualifier")) == QLatin1String(field[0])) row.insert(QString::fromLatin1(field[1]), a.value("IT"));
    const QList<Group> claimGroups = packed(reads.rows(
        QStringLiteral(R"(SELECT "GroupCode", "ReasonCode", "AdjustmentAmount", "Quantity" FROM "CAS2100"
                          WHERE "ID2100" = :id ORDER BY rowid)"),
        claimKey));
    // Groups after the sixth are not recorded. The inner loop needs no bound of its own, because
    // packed() ends a group at six reasons. The third reason of the second group goes to "2 Reason
    // Code 3", "2 Amount 3" and "2 Units 3".
    for (int g = 0; g < claimGroups.size() && g < kGroups; ++g) {
      row.insert(QStringLiteral("%1 Group Code").arg(g + 1), claimGroups[g].groupCode);
      for (int k = 0; k < claimGroups[g].reasons.size(); ++k) {
        const Reason& r = claimGroups[g].reasons[k];
        row.insert(QStringLiteral("%1 Reason Code %2").arg(g + 1).arg(k + 1), r.code);
        row.insert(QStringLiteral("%1 Amount %2").arg(g + 1).arg(k + 1), r.amount);
        row.insert(QStringLiteral("%1 Units %2").arg(g + 1).arg(k + 1), r.units);
      }
    }
    practice.insert(QStringLiteral("MWERC"), row);
    for (const QVariantMap& l : lines) {
      const QVariant charge = l.value("Charge_EntryNumber");
      // Old rows go first, so that recording a check again replaces them; the delete runs even
      // when the line has no adjustments now.
      sql.run(QStringLiteral(R"(DELETE FROM "MWERT" WHERE "Entry Number" = :ent AND "Chart Number" = :chart)"),
              {{"ent", charge}, {"chart", chart}}, QStringLiteral("MWERT"));
      // A line matched to no charge has entry number 0 and no transaction to carry its allowed
      // amount.
      if (charge.toLongLong() != 0)
        sql.run(QStringLiteral(R"(UPDATE "MWTRN" SET "Allowed Amount" = :amt,
                                    "User Code" = CASE WHEN :usr = '' THEN "User Code" ELSE :usr2 END, "Date Modified" = :mod
                                  WHERE "Entry Number" = :ent)"),
                {{"amt", l.value("AllowedAmount")}, {"usr", context.userCode}, {"usr2", context.userCode},
                 {"mod", context.now}, {"ent", charge}},
                QStringLiteral("MWTRN"));
      // Each group becomes a row of its own, so the limit of six groups does not apply here: seven
      // groups give seven MWERT rows.
      for (const Group& g : packed(reads.rows(
               QStringLiteral(R"(SELECT "GroupCode", "ReasonCode", "AdjustmentAmount", "Quantity" FROM "CAS2110"
                                 WHERE "ID2100" = :id AND "ID2110" = :line ORDER BY rowid)"),
               {{"id", c.value("ID2100")}, {"line", l.value("ID2110")}}))) {
        QVariantMap t{{"Claim Number", claimNumber}, {"Chart Number", chart}, {"Entry Number", charge},
                      {"Group Code", g.groupCode}};
        // Column numbers start at 1 and end at 6 at most; unused ones are left out of the insert.
        for (int k = 0; k < g.reasons.size(); ++k) {
          t.insert(QStringLiteral("Reason Code %1").arg(k + 1), g.reasons[k].code);
          t.insert(QStringLiteral("Amount %1").arg(k + 1), g.reasons[k].amount);
          t.insert(QStringLiteral("Units %1").arg(k + 1), g.reasons[k].units);
        }
        practice.insert(QStringLiteral("MWERT"), t);
      }
    }
  }
  // Reached after the last claim. An exception before this point leaves the unit uncommitted, and
  // the rows deleted above come back.
  unit.commit();
  return true;
}
