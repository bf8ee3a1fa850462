/*
 * Posts one 835 check from its working tables into the practice database. The constructor loads
 * the check into a tree of claims, service lines and adjustments. post() then makes or reuses the
 * deposit, walks the tree and writes through PaymentWriters, and finally stores the new entry
 * numbers back in the working tables. State holds what the steps share: the tree, the deposit
 * number, the unit's prepared statements and the place that an error message names. Entry numbers
 * already stored keep a payment or adjustment from being written twice when the check is posted
 * again. After a failure the tree is loaded anew, because the steps change it in memory as they
 * go.
 */
#include "autopost/PostingRun.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>

#include "autopost/PostingTexts.h"
#include "autopost/PreparedStatements.h"
#include "platform/DateText.h"
#include "platform/Database.h"
#include "platform/Money.h"
#include "remittance/AutopostCheck.h"
#include "shell/BillingNotes.h"

namespace {

using namespace PostingTexts;

QString text(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }
// Null and text that is no number both read as false, and a number other than 0 as true.
bool isTrue(const QVariant& v) { return !v.isNull() && v.toLongLong() != 0; }
// The database holds amounts as Money's raw integer, so no floating point comes in between. Null
// counts as zero.
Money money(const QVariant& v) { return Money::fromRaw(v.isNull() ? 0 : v.toLongLong()); }
// The separator 0x1f keeps the three parts apart: without it "A", "BC" and "AB", "C" would give
// the same key.
QString codeKey(const QString& a, const QString& b, const QString& c) {
  return a + QChar(0x1f) + b + QChar(0x1f) + c;
}

// Comment and note lines that ERA posting puts in front of earlier text end
// with a carriage return alone, as the practice program shows them.
const QString kBreak = QStringLiteral("\r");

// One CAS2110 row and its mapping. postAdjustment may change apply, toApply, status, reason and
// entry, and storeWorking writes these back by rowid when dirty is set. An entry of 1 or more
// means the adjustment already stands in the practice database.
struct Adjustment {
  qint64 rowid = 0;
  QString groupCode, reasonCode;
  Money amount, toApply;
  bool apply = false;
  QString status, reason;
  qint64 entry = 0;
  // The ADJCODES mapping (none: every flag false, no code).
  bool challenge = false;
  // An empty code means that no mapping matched or that the mapping names no code. Such an
  // adjustment is posted only in the one-cent case.
  QString code, mapGroup, mapReason, description;
  bool dirty = false;
};

// One ERA2110 row. payment is the payer's amount and toApply the part that goes to the charge; the
// writers take both. A paymentEntry of 1 or more bars a second payment.
struct Line {
  qint64 rowid = 0;
  int id2110 = 0;
  QString status, reason, dateFrom;
  bool apply = false;
  Money payment, toApply, allowed;
  qint64 charge = 0, paymentEntry = 0;
  QList<Adjustment> adjustments;
  bool dirty = false;
};

// One ERA2100 row. id2100 ties lines and adjustments to it during loading, and clmSeq is the
// payer's sequence handed to the writers.
struct Claim {
  qint64 rowid = 0;
  int id2100 = 0;
  QString patientControl, status, reason, claimStatus, chart;
  int clmSeq = 0;
  qint64 claimNumber = 0;
  bool challenge = false, dirty = false;
  QList<Line> lines;
};

// Where the unit is, for the message of an error.
struct Place {
  // Both pointers lead into State::claims, which load() clears, so an error's place must be turned
  // into text before the reload.
  const Claim* claim = nullptr;
  const Line* line = nullptr;
  QString step;
};

}  // namespace

struct PostingRun::State {
  AutopostCheck& check;
  Options options;
  PostingContext context;

  // The check as the review left it.
  QVariantMap header, carrier, rules;
  QList<Claim> claims;
  qint64 deposit = 0;
  Place place;

  // Made by post() for the length of one unit. comment(), updtClaimStatMemo(), deny(), complete()
  // and postClaim() use it unchecked and so may run only inside post().
  std::unique_ptr<PreparedStatements> sql;  // the unit's statements on the practice
  // Spares the first post() a second load. It is cleared as soon as a posting starts, so a later
  // one begins from the stored tables and not from a changed tree.
  bool fresh = false;                       // loaded and not yet posted from

  State(AutopostCheck& c, const Options& o, const PostingContext& x) : check(c), options(o), context(x) {}

  void load();
  void postClaim(Database& practice, PaymentWriters& writers, BillingNotes& notes, Claim& claim,
                 const Progress& progress);
  void deny(Database& practice, BillingNotes& notes, Claim& claim);
  void postLine(PaymentWriters& writers, Claim& claim, Line& line);
  void postAdjustment(PaymentWriters& writers, Claim& claim, Line& line, Adjustment& a);
  void complete(PaymentWriters& writers, const Line& line);
  void storeWorking(Database& work, const PaymentWriters& writers);

  // A missing or unreadable payment date gives an empty text, not an error.
  QString paymentDate(const QString& format) const {
    return QDate::fromString(text(header.value("PaymentDate")), Qt::ISODate).toString(format);
  }
  QString checkNumber() const { return text(header.value("CheckEFTNumber")); }
  QString checkAmount() const { return money(header.value("PaymentAmount")).format(QStringLiteral("$0.00")); }
  // The line's date text: its date of service in the desktop's short date.
  static QString dateText(const Line& line) {
    // Begins the transaction's description. Without a valid date of service a payment reads
    // "Insurance Payment Ins Payment".
    const QDate d = QDate::fromString(line.dateFrom, Qt::ISODate);
    return d.isValid() ? DateText::shortDate(d) : QStringLiteral("Insurance Payment");
  }
  QString comment(const Claim& claim) {
    return text(sql->scalar(
        QStringLiteral(R"(SELECT "Comment" FROM "MWCLA" WHERE "Claim Number" = :clm AND "Chart Number" = :chart)"),
        {{"clm", claim.claimNumber}, {"chart", claim.chart}}));
  }
  // updtClaimStatMemo1, 2, 3: the payer's claim status and the comment.
  void updtClaimStatMemo(const Claim& claim, const QString& status, const QString& memo) {
    // There are claim status fields for sequences 1 to 3 only. Outside that range the comment is
    // left unwritten too, since both go in one statement.
    if (claim.clmSeq < 1 || claim.clmSeq > 3) return;
    // A column name can't be bound as a parameter, so the field is put into the text, quoted. The
    // CASE keeps the stored "User Code" when :usr is ''.
    sql->run(QStringLiteral(R"(UPDATE "MWCLA" SET %1 = :stat, "Comment" = :mem,
                    "User Code" = CASE WHEN :usr = '' THEN "User Code" ELSE :usr2 END
                  WHERE "Claim Number" = :clm AND "Chart Number" = :chart)")
                      .arg(Database::quoted(PaymentWriters::claimStatusField(claim.clmSeq))),
                  {{"stat", status}, {"mem", memo}, {"usr", context.userCode}, {"usr2", context.userCode},
                   {"clm", claim.claimNumber}, {"chart", claim.chart}},
                  QStringLiteral("MWCLA"));
  }
};

// Reads top down, because each level looks up its parent in the one before: claims first, then
// lines, then adjustments. Also serves to throw away a changed tree, so it replaces every loaded
// member.
void PostingRun::State::load() {
  Database& work = check.connAutopostDir();
  PreparedStatements reads(work);
  header = check.era1000();
  carrier = check.carrier(false);  // the default codes as saved
  rules = check.rules();
  // 0 means that the check has no deposit yet, and post() then makes one.
  deposit = header.value("DepositID").toLongLong();
  claims.clear();
  QHash<QString, QList<QVariant>> mappings;
  reads.forEach(QStringLiteral(
           R"(SELECT "InsuranceCode", "GroupCode", "ReasonCode", "ChallengeClaim", "AdjustmentCode", "Description"
              FROM "ADJCODES")"), [&](const PreparedStatements::Row& r) {
    // The five values are read back by position (m[0] to m[4]) below, so their order must match
    // there. A second row with the same key replaces the first.
    mappings.insert(codeKey(text(r.value("InsuranceCode")), text(r.value("GroupCode")), text(r.value("ReasonCode"))),
                    {r.value("ChallengeClaim"), r.value("AdjustmentCode"), r.value("GroupCode"), r.value("ReasonCode"),
                     r.value("Description")});
  });
  // Holds positions rather than pointers, since the lists may move their elements while they grow.
  QHash<int, int> claimAt;
  reads.forEach(QStringLiteral(
           R"(SELECT rowid AS "rid", "ID2100", "PatientControl", "Status", "PostingReason", "ClaimStatus", "ClmSeq",
                     "Medisoft_ClaimNumber", "Medisoft_ChartNumber", "ChallengeClaim" FROM "ERA2100"
              ORDER BY "ID2100", rowid)"), [&](const PreparedStatements::Row& r) {
    Claim c;
    c.rowid = r.value("rid").toLongLong();
    c.id2100 = r.value("ID2100").toInt();
    c.patientControl = text(r.value("PatientControl"));
    c.status = text(r.value("Status"));
    c.reason = text(r.value("PostingReason"));
    c.claimStatus = text(r.value("ClaimStatus"));
    c.clmSeq = r.value("ClmSeq").toInt();
    c.claimNumber = r.value("Medisoft_ClaimNumber").toLongLong();
    c.chart = text(r.value("Medisoft_ChartNumber"));
    c.challenge = isTrue(r.value("ChallengeClaim"));
    // Taken before the append, so the size is the new claim's index. Were an ID2100 to occur
    // twice, its lines would go to the last claim of that number.
    claimAt.insert(c.id2100, int(claims.size()));
    claims << c;
  });
  QHash<QPair<int, int>, QPair<int, int>> lineAt;
  reads.forEach(QStringLiteral(
           R"(SELECT rowid AS "rid", "ID2100", "ID2110", "Status", "PostingReason", "Apply", "PaymentAmount",
                     "AmountToApply", "AllowedAmount", "DateFrom", "Charge_EntryNumber", "Payment_EntryNumber"
              FROM "ERA2110" ORDER BY "ID2100", "ID2110", rowid)"), [&](const PreparedStatements::Row& r) {
    const int at = claimAt.value(r.value("ID2100").toInt(), -1);
    // A line whose claim was not loaded is left out, and with it its adjustments, which find no
    // entry in lineAt.
    if (at < 0) return;
    Line l;
    l.rowid = r.value("rid").toLongLong();
    l.id2110 = r.value("ID2110").toInt();
    l.status = text(r.value("Status"));
    l.reason = text(r.value("PostingReason"));
    l.apply = isTrue(r.value("Apply"));
    l.payment = money(r.value("PaymentAmount"));
    l.toApply = money(r.value("AmountToApply"));
    l.allowed = money(r.value("AllowedAmount"));
    l.dateFrom = text(r.value("DateFrom"));
    l.charge = r.value("Charge_EntryNumber").toLongLong();
    l.paymentEntry = r.value("Payment_EntryNumber").toLongLong();
    // Stores the claim's index and the line's index within it: the third line of the second claim
    // is {1, 2}.
    lineAt.insert({r.value("ID2100").toInt(), l.id2110}, {at, int(claims[at].lines.size())});
    claims[at].lines << l;
  });
  // Row order matters: a line's adjustments are posted in this order, and each one's balance
  // includes those applied before it.
  reads.forEach(QStringLiteral(
           R"(SELECT rowid AS "rid", "ID2100", "ID2110", "InsuranceCode", "GroupCode", "ReasonCode", "Apply", "Status",
                     "PostingReason", "AdjustmentAmount", "AmountToApply", "Adjustment_EntryNumber"
              FROM "CAS2110" ORDER BY rowid)"), [&](const PreparedStatements::Row& r) {
    const auto at = lineAt.value({r.value("ID2100").toInt(), r.value("ID2110").toInt()}, {-1, -1});
    if (at.first < 0) return;
    Adjustment a;
    a.rowid = r.value("rid").toLongLong();
    a.groupCode = text(r.value("GroupCode"));
    a.reasonCode = text(r.value("ReasonCode"));
    a.apply = isTrue(r.value("Apply"));
    a.status = text(r.value("Status"));
    a.reason = text(r.value("PostingReason"));
    a.amount = money(r.value("AdjustmentAmount"));
    a.toApply = money(r.value("AmountToApply"));
    a.entry = r.value("Adjustment_EntryNumber").toLongLong();
    // All three parts must match exactly. No match gives an empty list, which leaves the
    // adjustment without code and without challenge.
    const QList<QVariant> m = mappings.value(codeKey(text(r.value("InsuranceCode")), a.groupCode, a.reasonCode));
    if (!m.isEmpty()) {
      a.challenge = isTrue(m[0]);
      a.code = text(m[1]);
      a.mapGroup = text(m[2]);
      a.mapReason = text(m[3]);
      a.description = text(m[4]);
    }
    claims[at.first].lines[at.second].adjustments << a;
  });
}

// Records a denial in up to three places, as the options ask: a billing note, the claim's status
// and comment, and the documentation of the claim's transactions. No payment is written here.
void PostingRun::State::deny(Database& practice, BillingNotes& notes, Claim& claim) {
  if (claim.claimNumber <= 0) return;  // no practice claim to carry a note or a status
  const QList<QVariantMap> transactions = sql->rows(QStringLiteral(
      R"(SELECT "Entry Number", "Attending Provider", "Case Number", "Documentation Type", "Documentation"
         FROM "MWTRN" WHERE "Chart Number" = :chart AND "Claim Number" = :clm ORDER BY "Entry Number")"),
      {{"chart", claim.chart}, {"clm", claim.claimNumber}});
  // The text goes in front of what is already stored. It carries the check number, by which a
  // later run sees that the denial is noted.
  const QString denial = text(header.value("PayerName")) + QStringLiteral(" Denied this claim on ") +
                         paymentDate(QStringLiteral("MM-dd-yyyy")) + kBreak + QStringLiteral(" Check number ") +
                         checkNumber() + kBreak + QStringLiteral(" Check Amount ") + checkAmount() + kBreak;
  if (options.addDeniedNote) {
    place.step = QStringLiteral("The billing note of a denied claim");
    const BillingNotes::Options billing = notes.qryOptionsBillCode();
    // Two ways lead to a note: the practice's own billing note settings, complete with both codes,
    // or a code given in the posting options. The options' code wins when both are there.
    if ((billing.createBillingNotes && !billing.billingNoteCode.isEmpty() && !billing.code1.isEmpty()) ||
        !options.deniedNoteCode.isEmpty()) {
      BillingNotes::Note n;
      // The claim's earliest transaction supplies case and provider. For a claim without
      // transactions the map is empty, giving case 0 and no provider.
      const QVariantMap first = transactions.value(0);
      n.chart = claim.chart;
      n.caseNumber = first.value("Case Number").toLongLong();
      n.from = n.to = context.postingDate;
      n.code = options.deniedNoteCode.isEmpty() ? billing.billingNoteCode : options.deniedNoteCode;
      n.description = QString::number(claim.claimNumber) + QStringLiteral(" Denied. ") + paymentDate(QStringLiteral("MM/dd/yy"));
      n.type = billing.type;
      n.provider = text(first.value("Attending Provider"));
      n.claimNumber = claim.claimNumber;
      n.created = context.today;
      n.modified = context.now;
      const QStringList documents = notes.qryFirstDocument(claim.claimNumber);
      // The last document of the list is taken. Without one the number is formed from today's date
      // and "0000".
      n.document = documents.isEmpty() ? context.today.toString(QStringLiteral("yyMMdd")) + QStringLiteral("0000")
                                       : documents.last();
      n.whoPaid = QString::number(claim.clmSeq);
      n.checkNumber = checkNumber();
      // A note that cannot be written costs the note only, never the check.
      practice.exec(QStringLiteral("SAVEPOINT billing_note"));
      try {
        notes.updtBillNotes835(n);
        practice.exec(QStringLiteral("RELEASE SAVEPOINT billing_note"));
      } catch (const DbError&) {
        // ROLLBACK TO undoes the note's writes but leaves the savepoint open, so it has to be
        // released as well. The practice transaction around it goes on.
        practice.exec(QStringLiteral("ROLLBACK TO SAVEPOINT billing_note"));
        practice.exec(QStringLiteral("RELEASE SAVEPOINT billing_note"));
      }
    }
  }
  if (options.updateClaimStatusDenied) {
    place.step = QStringLiteral("The status and comment of a denied claim");
    const QString current = comment(claim);
    // When the comment already names this check, neither comment nor status is written again. An
    // empty check number counts as contained, so nothing is written then either.
    if (!current.contains(checkNumber())) updtClaimStatMemo(claim, QStringLiteral("5"), denial + current);
    // Each transaction is tested on its own text, so one that already names the check is passed
    // over while the others still get the denial.
    for (const QVariantMap& t : transactions) {
      const QString documentation = text(t.value("Documentation"));
      if (documentation.contains(checkNumber())) continue;
      sql->run(QStringLiteral(R"(UPDATE "MWTRN" SET "Documentation" = :mem WHERE "Entry Number" = :ent)"),
                    {{"mem", denial + documentation}, {"ent", t.value("Entry Number")}}, QStringLiteral("MWTRN"));
    }
  }
}

// Works in a fixed order: challenge, gate, credit test, write. The challenge comes first so that
// it also reaches adjustments that are not applied or are already posted. Every refusal for credit
// is noted in status and reason and stored with the working tables.
void PostingRun::State::postAdjustment(PaymentWriters& writers, Claim& claim, Line& line,
                                       Adjustment& a) {
  // Text that is no number gives 0 and so takes the ordinary path below.
  const int cs = claim.claimStatus.toInt();
  // J1: a challenged adjustment puts the claim in challenge, applied or not.
  if (a.challenge) {
    place.step = QStringLiteral("The challenge of the claim");
    if (!claim.challenge) {
      claim.challenge = true;
      claim.dirty = true;
    }
    // comment() is read afresh for each adjustment, so the text of an earlier challenge on the
    // same claim stays below the new one.
    const QString memo = text(header.value("PayerName")) + QStringLiteral(" Made Adjustment to this claim on ") +
                         paymentDate(QStringLiteral("MM-dd-yyyy")) + kBreak + QStringLiteral(" Check number ") +
                         checkNumber() + kBreak + QStringLiteral(" Check Amount ") + checkAmount() + kBreak + a.mapGroup +
                         QStringLiteral("-") + a.mapReason + QStringLiteral(" ") + a.description + kBreak +
                         comment(claim);
    updtClaimStatMemo(claim, QStringLiteral("4"), memo);
  }
  // J2.
  const std::optional<Money> chargeAmount = writers.chargeAmount(line.charge);
  const Money oneCent = Money::fromCents(1);
  const QString writeOff = text(carrier.value("Default Write Off Code"));
  // Holds only when the rule is on and both the charge and the adjustment are exactly 0.01. It
  // lets an adjustment without a code be posted under the carrier's write-off code.
  const bool oneCentCase = isTrue(rules.value("Apply1CentCharges")) && chargeAmount && *chargeAmount == oneCent &&
                           a.amount == oneCent;
  // Already posted by an earlier run. The challenge above was still handled.
  if (a.entry >= 1) return;
  // Passes an applied adjustment with a code, or the one-cent case when there is a mapped code or
  // a write-off code to post it under.
  if (!((a.apply && !a.code.isEmpty()) || (oneCentCase && (!a.code.isEmpty() || !writeOff.isEmpty())))) return;
  // J3: what is still owed on the charge.
  place.step = QStringLiteral("The balance of the charge");
  const Money applied = writers.appliedToCharge(line.charge);
  // Applications are stored negative, so adding them leaves what is owed: a charge of 100.00 with
  // -80.00 applied has a balance of 20.00.
  const Money balance = chargeAmount.value_or(Money()) + applied;
  // An adjustment of 25.00 on a balance of 20.00 gives -5.00 and is a credit; one of 20.00 gives
  // exactly zero and is not.
  const bool credit = balance - a.amount < Money();
  const QString whenCredit = text(rules.value("WhenAdjustmentCausesCredit"));
  // J4: deductibles and patient responsibility are never held back.
  if (credit && whenCredit == QLatin1String("Do Not Apply") && a.reasonCode != QLatin1String("1") &&
      a.groupCode != QLatin1String("PR")) {
    // Changes the stored decision as well, so the working tables show the adjustment as refused,
    // with the reason.
    a.apply = false;
    a.status = kCanNotBePosted;
    a.reason = cut30(QStringLiteral("Adjustment causes credit"));
    a.dirty = true;
    return;
  }
  // J5: adjustments without a code (the one-cent case).
  if (a.code.isEmpty()) {
    // Without a code, a credit is refused for every payer but the first, whatever the rule says.
    if (credit && claim.clmSeq != 1) {
      a.apply = false;
      a.status = kCanNotBePosted;
      a.reason = cut30(QStringLiteral("Adjustment causes credit (Ins %1)").arg(claim.clmSeq));
      a.dirty = true;
      return;
    }
    // Partial application takes only what is owed. With the 0.01 charge already covered the
    // balance is 0.00, so 0.00 is applied; otherwise the full 0.01 is.
    a.toApply = credit && whenCredit == QLatin1String("Partially Apply") ? balance.abs() : a.amount;
    a.apply = true;
    a.status = kCanBePosted;
    if (credit) a.reason = cut30(QStringLiteral("Credit balance created"));
    a.dirty = true;
  }
  // Stops the one case that passes the gate unapplied: a one-cent adjustment that has a code but
  // was not marked to apply. Adjustments without a code were set to apply just above.
  if (!a.apply) return;
  // J6.
  const qint64 depositEntry = deposit;
  // For a reversed claim the mapped code is not used: the adjustment is booked under the carrier's
  // take-back code. Reason "1" is left out altogether. The two false arguments leave the deposit's
  // unapplied amount and the payer's paid flag as they are.
  if (cs == 22) {
    if (a.reasonCode == QLatin1String("1")) return;
    place.step = QStringLiteral("The take-back adjustment");
    a.entry = writers.AddReversalDetail(line.charge, claim.clmSeq, a.amount, a.toApply, depositEntry, checkNumber(),
                                        text(carrier.value("Default Take Back Code")),
                                        QStringLiteral("Insurance Takeback Adjustment"), false, false);
  } else {
    // The mapped code comes first. An empty one can get this far only in the one-cent case with a
    // write-off code, so code is not empty here. A code of type "P" is then recorded without
    // amounts, its amount appearing only in the description.
    const QString code = a.code.isEmpty() && oneCentCase && !writeOff.isEmpty() ? writeOff : a.code;
    place.step = QStringLiteral("The adjustment");
    if (writers.codeType(code) == QLatin1String("P"))
      a.entry = writers.AddPayDetail(line.charge, claim.clmSeq, a.amount, a.toApply, depositEntry, checkNumber(), code,
                                     dateText(line) + QStringLiteral(" Ins Ded ") + a.amount.format(QStringLiteral("#.00")),
                                     false, true);
    else
      a.entry = writers.AddPayDetail(line.charge, claim.clmSeq, a.amount, a.toApply, depositEntry, checkNumber(), code,
                                     dateText(line) + QStringLiteral(" Ins Adj ") + a.groupCode + QStringLiteral("-") +
                                         a.reasonCode,
                                     false, false);
  }
  // A writer that refuses returns 0. The entry then stays below 1, and a later posting may try
  // again.
  a.dirty = true;
}

// Closes a charge with nothing left to pay by setting its paid flags. It reads the charge's totals
// from the database, so it must run after the line's payment and adjustments. The flags go through
// the writers, which note the earlier values for the undo.
void PostingRun::State::complete(PaymentWriters& writers, const Line& line) {
  const QVariantMap c = sql->rows(QStringLiteral(
      R"(SELECT "Amount", "Insurance 1 Amount Paid", "Insurance 2 Amount Paid", "Insurance 3 Amount Paid",
                "Attorney Amount Paid", "Guarantor Amount Paid", "Adjustment Amount" FROM "MWTRN" WHERE "Entry Number" = :ent)"),
      {{"ent", line.charge}}).value(0);
  if (c.isEmpty()) return;  // a charge that is gone has nothing to complete
  Money remainder;
  // Adds up every column of the row, so the SELECT may hold amounts only. Payments are stored
  // negative: 100.00, -80.00 and -20.00 leave 0.00.
  for (auto it = c.cbegin(); it != c.cend(); ++it) remainder += money(it.value());
  // A cent or more still owed leaves all flags as they are.
  if (remainder >= Money::fromCents(1)) return;
  for (const char* flag : {"Insurance 1 Paid", "Insurance 2 Paid", "Insurance 3 Paid", "Attorney Paid"})
    writers.setPaidFlag(line.charge, QString::fromLatin1(flag), true);
  // The guarantor counts as paid only when the charge comes out even to within a cent. A remainder
  // of -0.01 sets the flag; -0.02 clears it, while the other four are still set.
  writers.setPaidFlag(line.charge, QStringLiteral("Guarantor Paid"), remainder >= -Money::fromCents(1));
  sql->run(QStringLiteral(R"(UPDATE "MWTRN" SET "User Code" = CASE WHEN :usr = '' THEN "User Code" ELSE :usr2 END,
                  "Date Modified" = :mod WHERE "Entry Number" = :ent)"),
                {{"usr", context.userCode}, {"usr2", context.userCode}, {"mod", context.now}, {"ent", line.charge}},
                QStringLiteral("MWTRN"));
}

// A line held back as a similar payment still passes the first test: its payment is not written
// again, but its adjustments and the completion of the charge are handled.
void PostingRun::State::postLine(PaymentWriters& writers, Claim& claim, Line& line) {
  // P2.
  if (line.status != kCanBePosted && line.reason != kSimilarPayment) return;
  // P3.
  const QString payCode = text(carrier.value("Default Payment Code"));
  // For a reversed claim this takes back the payment under the rules' take-back code and clears
  // the payer's paid flag. Both kinds move the deposit's unapplied amount, which adjustments do
  // not.
  if (line.reason != kSimilarPayment && !payCode.isEmpty() && line.paymentEntry < 1 && line.apply) {
    place.step = QStringLiteral("The payment");
    if (claim.claimStatus.toInt() == 22)
      line.paymentEntry =
          writers.AddReversalDetail(line.charge, claim.clmSeq, line.payment, line.toApply, deposit, checkNumber(),
                                    text(rules.value("PaymentTakebackCode")), dateText(line) + QStringLiteral(" Take Back"),
                                    true, true);
    else
      line.paymentEntry = writers.AddPayDetail(line.charge, claim.clmSeq, line.payment, line.toApply, deposit,
                                               checkNumber(), payCode, dateText(line) + QStringLiteral(" Ins Payment"),
                                               true, false);
    line.dirty = true;
    place.step = QStringLiteral("The allowed amount of the charge");
    sql->run(QStringLiteral(R"(UPDATE "MWTRN" SET "Allowed Amount" = :amt,
                    "User Code" = CASE WHEN :usr = '' THEN "User Code" ELSE :usr2 END, "Date Modified" = :mod
                  WHERE "Entry Number" = :ent)"),
                  {{"amt", qlonglong(line.allowed.raw())}, {"usr", context.userCode}, {"usr2", context.userCode},
                   {"mod", context.now}, {"ent", line.charge}},
                  QStringLiteral("MWTRN"));
  }
  // P4.
  for (Adjustment& a : line.adjustments) postAdjustment(writers, claim, line, a);
  // P5.
  if (options.markAllComplete) {
    place.step = QStringLiteral("The completion of the charge");
    complete(writers, line);
  }
}

// A denial is recorded whatever the claim's posting status. Lines are posted only for a claim that
// can be posted, and the patient's remainder is refreshed unless the claim was refused.
void PostingRun::State::postClaim(Database& practice, PaymentWriters& writers, BillingNotes& notes, Claim& claim,
                                  const Progress& progress) {
  place = {&claim, nullptr, QString()};
  if (claim.claimStatus.toInt() == 4) deny(practice, notes, claim);
  if (claim.status == kCanBePosted) {
    for (Line& line : claim.lines) {
      place.line = &line;
      if (progress.line) progress.line();
      postLine(writers, claim, line);
    }
    // An error from here on concerns the claim as a whole and must not name its last line.
    place.line = nullptr;
  }
  if (claim.status != kCanNotBePosted) {
    place.step = QStringLiteral("The patient's remainder");
    // Sums all of the patient's charges, not just this claim's, that the three insurances have
    // finished with and the guarantor still owes. It comes after the lines, whose posting can
    // change these amounts and flags.
    const QVariant remainder = sql->scalar(QStringLiteral(
        R"(SELECT SUM(COALESCE("Amount", 0) + COALESCE("Insurance 1 Amount Paid", 0) + COALESCE("Insurance 2 Amount Paid", 0)
                  + COALESCE("Insurance 3 Amount Paid", 0) + COALESCE("Guarantor Amount Paid", 0)
                  + COALESCE("Attorney Amount Paid", 0) + COALESCE("Adjustment Amount", 0)) AS "Remainder"
           FROM "MWTRN" WHERE "Chart Number" = :chart AND "Transaction Type" >= 'A' AND "Transaction Type" < 'I'
             AND "Insurance 1 Paid" = 1 AND "Insurance 2 Paid" = 1 AND "Insurance 3 Paid" = 1
             AND COALESCE("Guarantor Paid", 0) = 0 AND "Guarantor Responsible" = 1)"),
        {{"chart", claim.chart}});
    // SUM over no rows is null, which is stored as 0, so an old remainder does not stay behind.
    sql->run(QStringLiteral(R"(UPDATE "MWPAT" SET "Patient_Remainder_Balance" = :amt WHERE "Chart Number" = :chart)"),
                  {{"amt", remainder.isNull() ? 0 : remainder.toLongLong()}, {"chart", claim.chart}},
                  QStringLiteral("MWPAT"));
  }
}

// The primary key is what the ON CONFLICT clause in storeWorking relies on. "WasSet" may be null,
// because a flag may have been null before the posting.
QString PostingRun::mkPostedFlags() {
  return QStringLiteral(
      "CREATE TABLE \"PostedFlags\" (\n"
      "  \"EntryNumber\" INTEGER NOT NULL,\n"
      "  \"Flag\" VARCHAR(30) NOT NULL,\n"
      "  \"WasSet\" INTEGER,\n"
      "  PRIMARY KEY (\"EntryNumber\", \"Flag\")\n"
      ")");
}

// Writes the results back by rowid, touching only rows marked dirty. It runs before either commit,
// so a failure here also keeps the practice's writes from being committed.
void PostingRun::State::storeWorking(Database& work, const PaymentWriters& writers) {
  work.exec(QStringLiteral(R"(UPDATE "ERA1000" SET "DepositID" = :dep)"), {{"dep", deposit}}, "ERA1000");
  QSqlQuery claimUpdate =
      work.prepare(QStringLiteral(R"(UPDATE "ERA2100" SET "ChallengeClaim" = :ch WHERE rowid = :rid)"));
  QSqlQuery lineUpdate =
      work.prepare(QStringLiteral(R"(UPDATE "ERA2110" SET "Payment_EntryNumber" = :ent WHERE rowid = :rid)"));
  QSqlQuery adjustmentUpdate = work.prepare(QStringLiteral(
      R"(UPDATE "CAS2110" SET "Apply" = :apply, "Status" = :st, "PostingReason" = :pr, "AmountToApply" = :amt,
           "Adjustment_EntryNumber" = :ent WHERE rowid = :rid)"));
  for (const Claim& c : claims) {
    if (c.dirty) work.run(claimUpdate, {{"ch", int(c.challenge)}, {"rid", c.rowid}}, "ERA2100");
    for (const Line& l : c.lines) {
      if (l.dirty) work.run(lineUpdate, {{"ent", l.paymentEntry}, {"rid", l.rowid}}, "ERA2110");
      for (const Adjustment& a : l.adjustments)
        if (a.dirty)
          work.run(adjustmentUpdate,
                   {{"apply", int(a.apply)}, {"st", a.status}, {"pr", a.reason}, {"amt", qlonglong(a.toApply.raw())},
                    {"ent", a.entry}, {"rid", a.rowid}},
                   "CAS2110");
    }
  }
  // The flag's value before this check first changed it is what an undo
  // gives back; a later posting of the same check keeps the first.
  work.ensureTable(QStringLiteral("PostedFlags"), mkPostedFlags());
  QSqlQuery flag = work.prepare(QStringLiteral(
      R"(INSERT INTO "PostedFlags" ("EntryNumber", "Flag", "WasSet") VALUES (:ent, :flag, :was)
         ON CONFLICT ("EntryNumber", "Flag") DO NOTHING)"));
  for (const PaymentWriters::FlagChange& f : writers.flagChanges())
    work.run(flag, {{"ent", f.charge}, {"flag", f.field}, {"was", f.before}}, "PostedFlags");
}

// Loads at once, so charts() can answer before anything is posted. An error while reading leaves
// the constructor as an exception and not as an Outcome.
PostingRun::PostingRun(AutopostCheck& check, const Options& options, const PostingContext& context)
    : s_(std::make_unique<State>(check, options, context)) {
  s_->load();
  s_->fresh = true;
}

// Defined here because State is complete only in this file, and the owning pointer needs the full
// type to delete it.
PostingRun::~PostingRun() = default;

// Each chart number once, in the order of the claims. Claims without a chart are left out.
QStringList PostingRun::charts() const {
  QStringList out;
  QSet<QString> seen;
  for (const Claim& c : s_->claims)
    if (!c.chart.isEmpty() && !seen.contains(c.chart)) {
      seen.insert(c.chart);
      out << c.chart;
    }
  return out;
}

namespace {
// Thrown rather than returned as an error text: it leaves the try block before either commit, and
// post() turns it into its own Outcome.
struct NoDeposit {};
}  // namespace

// Runs the whole check as one unit and reports the end as an Outcome. Step, message and place are
// filled in only for Locked and Failed; exceptions other than the three caught below pass to the
// caller.
PostingRun::Outcome PostingRun::post(const Progress& progress) {
  failedStep_.clear();
  failedMessage_.clear();
  failedAt_.clear();
  State& s = *s_;
  if (!s.fresh) s.load();
  s.fresh = false;
  Database& work = s.check.connAutopostDir();
  Database& practice = s.check.conn835APMedisoft();
  // Must be called while the claims are still those of the failed run, hence before load() in the
  // handlers.
  auto where = [&s] {
    if (!s.place.claim) return QStringLiteral("the check");
    QString at = QStringLiteral("claim %1 (%2)").arg(s.place.claim->id2100).arg(s.place.claim->patientControl);
    if (s.place.line) at += QStringLiteral(", line %1").arg(s.place.line->id2110);
    return at;
  };
  try {
    Transaction workUnit(work);
    Transaction practiceUnit(practice);
    s.sql = std::make_unique<PreparedStatements>(practice);
    PaymentWriters writers(practice, s.context);
    BillingNotes notes(practice);
    s.place = {};
    // R4: a check posted before keeps its deposit.
    if (s.deposit == 0) {
      s.place.step = QStringLiteral("The deposit");
      const Money amount = money(s.header.value("PaymentAmount"));
      // The unapplied amount starts at the full payment and falls with each line's payment: a
      // check of 150.00 with payments of 100.00 and 50.00 ends at 0.00. storeWorking saves the new
      // number, which the next posting finds.
      s.deposit = practice.insert(
          QStringLiteral("MWDEP"),
          {{"Deposit Date", s.context.postingDate},
           {"Description", QStringLiteral("ERA AutoApply ") +
                               DateText::shortDate(QDate::fromString(text(s.header.value("PaymentDate")), Qt::ISODate))},
           {"Payor Type", QStringLiteral("Insurance")},
           {"Payment Method", text(s.header.value("PaymentMethod")) == QLatin1String("ACH") ? QStringLiteral("Electronic")
                                                                                             : QStringLiteral("Check")},
           {"Copay", 0},
           {"Deposit Code", s.options.depositCode.isEmpty() ? QStringLiteral("A") : s.options.depositCode},
           {"CC Entry Number", 0},
           {"Check Number", s.checkNumber()},
           {"Payment Amount", qlonglong(amount.raw())},
           {"Unapplied Amount", qlonglong(amount.raw())},
           {"Payment Code", s.carrier.value("Default Payment Code")},
           {"Adjustment Code", s.carrier.value("Default Write Off Code")},
           {"Withhold Code", s.carrier.value("Default Withhold Code")},
           {"Deductible Code", s.carrier.value("Default Deductible Code")},
           {"Take Back Code", s.carrier.value("Default Take Back Code")},
           {"Date Created", s.context.today},
           {"Date Modified", s.context.now},
           {"Insurance Code", s.header.value("InsuranceCode")},
           {"Payor Name", s.carrier.value("Name")},
           {"User Code", s.context.userCode}});
    }
    // R5.
    if (s.sql->scalar(QStringLiteral(R"(SELECT COUNT(*) FROM "MWDEP" WHERE "Entry Number" = :dep)"), {{"dep", s.deposit}})
            .toInt() == 0)
      throw NoDeposit{};
    // R7.
    int n = 0;
    for (Claim& claim : s.claims) {
      // Claims count from 1. The line count covers all lines of the claim, yet the line callback
      // comes only for claims that can be posted, so it may be called fewer times.
      if (progress.claim) progress.claim(++n, int(s.claims.size()), int(claim.lines.size()));
      s.postClaim(practice, writers, notes, claim, progress);
    }
    s.place = {};
    // Must come before the two updates below: until then the deposits' new unapplied amounts are
    // held in memory only.
    writers.flush();
    // R8 and R9: rests below a cent of the check's deposit, then of any
    // deposit of the practice.
    s.place.step = QStringLiteral("The deposit's unapplied amount");
    // Both bounds are exclusive, so a rest of exactly 0.01 or -0.01 stays on the deposit.
    const qlonglong cent = Money::fromCents(1).raw();
    s.sql->run(QStringLiteral(R"(UPDATE "MWDEP" SET "Unapplied Amount" = 0 WHERE "Entry Number" = :ent
                    AND "Unapplied Amount" > :lo AND "Unapplied Amount" < :hi)"),
                  {{"ent", s.deposit}, {"lo", -cent}, {"hi", cent}}, QStringLiteral("MWDEP"));
    // The last condition keeps deposits that are already at zero from being rewritten.
    s.sql->run(QStringLiteral(R"(UPDATE "MWDEP" SET "Unapplied Amount" = 0
                    WHERE "Unapplied Amount" > :lo AND "Unapplied Amount" < :hi AND "Unapplied Amount" <> 0)"),
                  {{"lo", -cent}, {"hi", cent}}, QStringLiteral("MWDEP"));
    s.place.step = QStringLiteral("The check's working tables");
    s.storeWorking(work, writers);
    s.sql.reset();
    // The two databases commit separately, the practice first. If that commit fails, the working
    // tables are not left naming entries the practice does not have.
    practiceUnit.commit();
    workUnit.commit();
    return Outcome::Posted;
  } catch (const NoDeposit&) {
    // The tree may now hold entry numbers and a deposit whose rows were not kept, so the stored
    // state is read again. The other handlers do the same.
    s.load();
    return Outcome::NoDeposit;
  } catch (const PostingError& e) {
    failedStep_ = e.step();
    failedMessage_ = e.message();
    failedAt_ = where();
    s.load();
    return e.isLock() ? Outcome::Locked : Outcome::Failed;
  } catch (const DbError& e) {
    // A PostingError brings its own step, but a plain database error does not, so the step last
    // noted in place is used.
    failedStep_ = s.place.step.isEmpty() ? QStringLiteral("The posting") : s.place.step;
    failedMessage_ = e.message();
    failedAt_ = where();
    s.load();
    return e.isLock() ? Outcome::Locked : Outcome::Failed;
  }
}
