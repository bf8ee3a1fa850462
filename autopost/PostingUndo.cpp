/*
 * Reverses a posted check by way of the entry numbers kept in the working tables. load() builds
 * the claims, their lines and the posted adjustments in memory; undo() reloads them, then walks
 * the lines, deletes each matching practice transaction and adds its amount back to the charge.
 * Sums for the patients and the deposit are gathered on the way and written after the walk,
 * followed by the paid flags, which depend on the charges' final amounts. The practice transaction
 * commits before the working one, and a database error ahead of that leaves both databases as they
 * were.
 */
#include "autopost/PostingUndo.h"

#include <QSet>

#include "autopost/PostingRun.h"
#include "autopost/PostingTexts.h"
#include "autopost/PreparedStatements.h"
#include "platform/Database.h"
#include "platform/Money.h"
#include "remittance/AutopostCheck.h"

namespace {

using namespace PostingTexts;

QString text(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }
Money money(const QVariant& v) { return Money::fromRaw(v.isNull() ? 0 : v.toLongLong()); }

struct Adjustment {
  qint64 rowid = 0;
  Money amount, toApply;
  qint64 entry = 0;
};

// payment is the full amount and toApply the part put on the charge. The undo needs both: the
// transaction, the patient and the deposit carry the first, the charge carries the second.
struct Line {
  qint64 rowid = 0;
  int id2110 = 0;
  Money payment, toApply;
  qint64 charge = 0, paymentEntry = 0;
  QList<Adjustment> adjustments;
};

struct Claim {
  int id2100 = 0;
  QString patientControl, chart;
  bool reversal = false;  // claim status 22
  QList<Line> lines;
};

}  // namespace

struct PostingUndo::State {
  AutopostCheck& check;
  PostingContext context;
  QList<Claim> claims;
  qint64 deposit = 0;
  // Both pointers mark where undo() stands, for the error text. They point into claims and hold
  // only until the next load(), so undo() clears them right after loading.
  const Claim* claimAt = nullptr;
  const Line* lineAt = nullptr;

  State(AutopostCheck& c, const PostingContext& x) : check(c), context(x) {}

  void load() {
    claims.clear();
    deposit = check.era1000().value(QStringLiteral("DepositID")).toLongLong();
    PreparedStatements reads(check.connAutopostDir());
    QHash<int, int> at;
    reads.forEach(QStringLiteral(R"(SELECT "ID2100", "PatientControl", "Medisoft_ChartNumber", "ClaimStatus"
                                     FROM "ERA2100" WHERE "ClmSeq" > 0 ORDER BY "ID2100", rowid)"),
                  [&](const PreparedStatements::Row& r) {
                    Claim c;
                    c.id2100 = r.value("ID2100").toInt();
                    c.patientControl = text(r.value("PatientControl"));
                    c.chart = text(r.value("Medisoft_ChartNumber"));
                    c.reversal = text(r.value("ClaimStatus")).toInt() == 22;
                    at.insert(c.id2100, int(claims.size()));
                    claims << c;
                  });
    // Maps ID2100 and ID2110 to the claim's index and the line's index inside it, so that an
    // adjustment row finds its line without a search.
    QHash<QPair<int, int>, QPair<int, int>> lines;
    reads.forEach(QStringLiteral(R"(SELECT rowid AS "rid", "ID2100", "ID2110", "PaymentAmount", "AmountToApply",
                                       "Charge_EntryNumber", "Payment_EntryNumber" FROM "ERA2110"
                                     ORDER BY "ID2100", "ID2110", rowid)"),
                  [&](const PreparedStatements::Row& r) {
                    const int c = at.value(r.value("ID2100").toInt(), -1);
                    // Lines of claims the first query left out (no ClmSeq above 0) are dropped
                    // here.
                    if (c < 0) return;
                    Line l;
                    l.rowid = r.value("rid").toLongLong();
                    l.id2110 = r.value("ID2110").toInt();
                    l.payment = money(r.value("PaymentAmount"));
                    l.toApply = money(r.value("AmountToApply"));
                    l.charge = r.value("Charge_EntryNumber").toLongLong();
                    l.paymentEntry = r.value("Payment_EntryNumber").toLongLong();
                    lines.insert({r.value("ID2100").toInt(), l.id2110}, {c, int(claims[c].lines.size())});
                    claims[c].lines << l;
                  });
    // Adjustments without an entry number have nothing to take out. Lines are loaded even without
    // a payment entry, since their adjustments may still have one.
    reads.forEach(QStringLiteral(R"(SELECT rowid AS "rid", "ID2100", "ID2110", "AdjustmentAmount", "AmountToApply",
                                       "Adjustment_EntryNumber" FROM "CAS2110" WHERE "Adjustment_EntryNumber" > 0
                                     ORDER BY rowid)"),
                  [&](const PreparedStatements::Row& r) {
                    const auto l = lines.value({r.value("ID2100").toInt(), r.value("ID2110").toInt()}, {-1, -1});
                    if (l.first < 0) return;
                    claims[l.first].lines[l.second].adjustments
                        << Adjustment{r.value("rid").toLongLong(), money(r.value("AdjustmentAmount")),
                                      money(r.value("AmountToApply")), r.value("Adjustment_EntryNumber").toLongLong()};
                  });
  }
};

PostingUndo::PostingUndo(AutopostCheck& check, const PostingContext& context)
    : s_(std::make_unique<State>(check, context)) {
  s_->load();
}

PostingUndo::~PostingUndo() = default;

QStringList PostingUndo::charts() const {
  QStringList out;
  for (const Claim& c : s_->claims)
    if (!c.chart.isEmpty() && !out.contains(c.chart)) out << c.chart;
  return out;
}

PostingUndo::Outcome PostingUndo::undo() {
  State& s = *s_;
  // Reads the tables afresh, as entry numbers may have changed since the constructor loaded them
  // for charts().
  s.load();
  failedAt_.clear();
  failedMessage_.clear();
  s.claimAt = nullptr;
  s.lineAt = nullptr;
  Database& work = s.check.connAutopostDir();
  Database& practice = s.check.conn835APMedisoft();
  const QString now = s.context.now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  try {
    // The working transaction opens first and commits last. Both are declared before the prepared
    // statements, so on an error the statements are destroyed before the transactions.
    Transaction workUnit(work);
    Transaction practiceUnit(practice);
    PreparedStatements sql(practice);
    PreparedStatements w(work);
    QSet<qint64> touched;  // charges the undo gave something back to
    QHash<QString, Money> patients;
    Money depositBack;

    // The transaction of an entry number as the posting wrote it; false
    // when the practice no longer has it so.
    auto take = [&](qint64 entry, const QString& chart, const QString& typeTest, const QVariantMap& typeParams,
                    Money expected) -> bool {
      // Test and removal are one statement: a row whose amount, chart, deposit or type differs is
      // not deleted, and the caller then gives nothing back for it.
      QVariantMap p{{"ent", entry}, {"amt", qlonglong(expected.raw())}, {"chart", chart}, {"dep", s.deposit}};
      p.insert(typeParams);
      // typeTest becomes part of the SQL text, so it has to be a fixed fragment; its values come
      // in through typeParams.
      NativeStatement& del = sql.run(
          QStringLiteral(R"(DELETE FROM "MWTRN" WHERE "Entry Number" = :ent AND "Amount" = :amt AND "Chart Number" = :chart
                              AND "Deposit ID" = :dep AND %1)")
              .arg(typeTest),
          p, QStringLiteral("MWTRN"));
      return del.changes() > 0;
    };
    auto dropApplication = [&](qint64 payment, qint64 charge, Money expected) {
      sql.run(QStringLiteral(R"(DELETE FROM "MWPAX" WHERE "Payment Reference" = :pay AND "Charge Reference" = :chg
                                  AND "Payment Amount" = :amt)"),
              {{"pay", payment}, {"chg", charge}, {"amt", qlonglong(expected.raw())}}, QStringLiteral("MWPAX"));
    };
    // A paid amount is held negative on the charge, so adding undoes it: -80.00 plus 80.00 gives
    // 0. The charge also enters touched, which selects the flags and stamps written at the end.
    auto giveBack = [&](qint64 charge, const QString& field, Money amount) {
      sql.run(QStringLiteral(R"(UPDATE "MWTRN" SET %1 = COALESCE(%1, 0) + :amt WHERE "Entry Number" = :ent)")
                  .arg(Database::quoted(field)),
              {{"amt", qlonglong(amount.raw())}, {"ent", charge}}, QStringLiteral("MWTRN"));
      touched.insert(charge);
    };

    for (const Claim& c : s.claims) {
      s.claimAt = &c;
      for (const Line& l : c.lines) {
        s.lineAt = &l;
        // A line without a charge is skipped together with its adjustments.
        if (l.charge <= 0) continue;
        // The line's payment (a take-back on a reversal claim).
        if (l.paymentEntry > 0) {
          // Read before take() deletes the row, because Who Paid picks the charge's field
          // afterwards.
          const QVariant whoPaid = sql.scalar(
              QStringLiteral(R"(SELECT "Who Paid" FROM "MWTRN" WHERE "Entry Number" = :ent)"), {{"ent", l.paymentEntry}});
          if (take(l.paymentEntry, c.chart, QStringLiteral(R"("Transaction Type" = :typ)"),
                   {{"typ", c.reversal ? QStringLiteral("V") : QStringLiteral("I")}}, -l.payment)) {
            // The posting stored the payment negated. With 100.00 paid and 80.00 applied, take()
            // looks for -100.00, the patient and the deposit get 100.00 back, the application to
            // delete is -80.00 and the charge's paid amount rises by 80.00. A take-back has a
            // negative payment, so the same two sums go down.
            patients[c.chart] += l.payment;
            depositBack += l.payment;
            dropApplication(l.paymentEntry, l.charge, c.reversal ? -l.payment : -l.toApply);
            const int payer = text(whoPaid).toInt();
            if (c.reversal) giveBack(l.charge, QStringLiteral("Adjustment Amount"), l.toApply);
            else if (payer >= 1 && payer <= 3) giveBack(l.charge, PaymentWriters::paidAmountField(payer), l.toApply);
            // Reset only after take() succeeded, so a line whose transaction was not found keeps
            // its entry number. With the number at 0, a second undo passes over this payment.
            w.run(QStringLiteral(R"(UPDATE "ERA2110" SET "Payment_EntryNumber" = 0, "Status" = :st,
                                      "AmountToApply" = "PaymentAmount", "Apply" = 0 WHERE rowid = :rid)"),
                  {{"st", kCanNotBePosted}, {"rid", l.rowid}}, QStringLiteral("ERA2110"));
          }
        }
        // Its adjustments, found also when the payment is gone.
        for (const Adjustment& a : l.adjustments) {
          // If the row is gone, value(0) gives an empty map and take() then finds nothing to
          // delete.
          const QVariantMap row =
              sql.rows(QStringLiteral(R"(SELECT "Transaction Type", "Who Paid" FROM "MWTRN" WHERE "Entry Number" = :ent)"),
                       {{"ent", a.entry}})
                  .value(0);
          const QString type = text(row.value("Transaction Type"));
          // A zero transaction (type "P": a deductible) was written without amounts.
          const Money stored = type == QLatin1String("P") ? Money() : -a.amount;
          if (!take(a.entry, c.chart, QStringLiteral(R"("Transaction Type" > 'O')"), {}, stored)) continue;
          // Subtracting -20.00 raises the balance by 20.00, and a zero transaction changes
          // nothing. The deposit sum counts payments only.
          patients[c.chart] -= stored;
          dropApplication(a.entry, l.charge, c.reversal ? -a.amount : -a.toApply);
          // On a reversal only type V gives an amount back to the charge; a zero transaction just
          // loses its rows.
          if (c.reversal) {
            if (type == QLatin1String("V")) giveBack(l.charge, QStringLiteral("Adjustment Amount"), a.toApply);
          } else if (type == QLatin1String("S") || type == QLatin1String("T") || type == QLatin1String("U")) {
            giveBack(l.charge, QStringLiteral("Adjustment Amount"), a.toApply);
          } else if (type == QLatin1String("I")) {
            const int payer = text(row.value("Who Paid")).toInt();
            if (payer >= 1 && payer <= 3) giveBack(l.charge, PaymentWriters::paidAmountField(payer), a.toApply);
          }
          w.run(QStringLiteral(R"(UPDATE "CAS2110" SET "Adjustment_EntryNumber" = 0, "Status" = :st, "PostingReason" = '',
                                    "Apply" = 0 WHERE rowid = :rid)"),
                {{"st", kCanNotBePosted}, {"rid", a.rowid}}, QStringLiteral("CAS2110"));
        }
      }
    }
    // Errors from here on belong to no single claim and are reported for the check as a whole.
    s.claimAt = nullptr;
    s.lineAt = nullptr;
    for (auto it = patients.cbegin(); it != patients.cend(); ++it)
      sql.run(QStringLiteral(R"(UPDATE "MWPAT" SET "Patient Reference Balance" = COALESCE("Patient Reference Balance", 0) + :amt,
                                  "User Code" = CASE WHEN :usr = '' THEN "User Code" ELSE :usr2 END WHERE "Chart Number" = :chart)"),
              {{"amt", qlonglong(it.value().raw())}, {"usr", s.context.userCode}, {"usr2", s.context.userCode},
               {"chart", it.key()}},
              QStringLiteral("MWPAT"));
    // A payment of 80.00 and a take-back of -80.00 cancel out, and the deposit then needs no
    // write.
    if (!depositBack.isZero())
      sql.run(QStringLiteral(R"(UPDATE "MWDEP" SET "Unapplied Amount" = COALESCE("Unapplied Amount", 0) + :amt
                                WHERE "Entry Number" = :dep)"),
              {{"amt", qlonglong(depositBack.raw())}, {"dep", s.deposit}}, QStringLiteral("MWDEP"));
    // The paid flags the posting changed on these charges get their earlier
    // values back; a payer's flag stays set while a payment of that payer is
    // still on the charge.
    work.ensureTable(QStringLiteral("PostedFlags"), PostingRun::mkPostedFlags());
    const QList<QVariantMap> flags = w.rows(QStringLiteral(R"(SELECT "EntryNumber", "Flag", "WasSet" FROM "PostedFlags")"));
    for (const QVariantMap& f : flags) {
      const qint64 charge = f.value("EntryNumber").toLongLong();
      if (!touched.contains(charge)) continue;
      const QString flag = text(f.value("Flag"));
      QVariant value = f.value("WasSet");
      // Has to follow the walk, because it reads the paid amount that is left. With -130.00 before
      // and 80.00 given back, -50.00 remains, so that payer's flag is written as 1 whatever WasSet
      // holds; at 0 or null the earlier value goes in.
      for (int payer = 1; payer <= 3; ++payer)
        if (flag == PaymentWriters::paidField(payer) &&
            money(sql.scalar(QStringLiteral(R"(SELECT %1 FROM "MWTRN" WHERE "Entry Number" = :ent)")
                                 .arg(Database::quoted(PaymentWriters::paidAmountField(payer))),
                             {{"ent", charge}})) < Money())
          value = qlonglong(1);
      sql.run(QStringLiteral(R"(UPDATE "MWTRN" SET %1 = :v WHERE "Entry Number" = :ent)").arg(Database::quoted(flag)),
              {{"v", value}, {"ent", charge}}, QStringLiteral("MWTRN"));
      // The saved value is used up; left behind, it would be applied again by a later undo on the
      // same charge.
      w.run(QStringLiteral(R"(DELETE FROM "PostedFlags" WHERE "EntryNumber" = :ent AND "Flag" = :flag)"),
            {{"ent", charge}, {"flag", flag}}, QStringLiteral("PostedFlags"));
    }
    for (qint64 charge : touched)
      sql.run(QStringLiteral(R"(UPDATE "MWTRN" SET "User Code" = CASE WHEN :usr = '' THEN "User Code" ELSE :usr2 END,
                                  "Date Modified" = :mod WHERE "Entry Number" = :ent)"),
              {{"usr", s.context.userCode}, {"usr2", s.context.userCode}, {"mod", now}, {"ent", charge}},
              QStringLiteral("MWTRN"));
    // Practice first: a stop between the two commits leaves entry numbers whose rows are gone, and
    // a later undo finds nothing to give back twice.
    practiceUnit.commit();
    workUnit.commit();
    return Outcome::Undone;
  } catch (const DbError& e) {
    failedMessage_ = e.message();
    failedAt_ = QStringLiteral("the check");
    // The pointers are still good here, as claims belongs to State and outlives the block that
    // threw.
    if (s.claimAt) {
      failedAt_ = QStringLiteral("claim %1 (%2)").arg(s.claimAt->id2100).arg(s.claimAt->patientControl);
      if (s.lineAt) failedAt_ += QStringLiteral(", line %1").arg(s.lineAt->id2110);
    }
    return e.isLock() ? Outcome::Locked : Outcome::Failed;
  }
}
