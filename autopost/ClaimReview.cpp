#include "autopost/ClaimReview.h"

#include <QHash>
#include <QSet>
#include <QSqlRecord>
#include <array>
#include <optional>

#include "autopost/PostingTexts.h"
#include "autopost/PreparedStatements.h"
#include "platform/Database.h"
#include "platform/Money.h"
#include "remittance/AutopostCheck.h"
#include "remittance/WorkingTables.h"

namespace {

using namespace PostingTexts;

QString text(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }
bool isTrue(const QVariant& v) { return !v.isNull() && v.toLongLong() != 0; }
Money money(const QVariant& v) { return Money::fromRaw(v.isNull() ? 0 : v.toLongLong()); }

// A charge's transaction type is one of the letters A to H (the Part's text
// test: a type that occurs in "ABCDEFGH"; an empty type does not).
// The key of a code row: insurance code, qualifier or group, code.
QString codeKey(const QString& a, const QString& b, const QString& c) {
  return a + QChar(0x1f) + b + QChar(0x1f) + c;
}

bool isChargeType(const QString& type) { return !type.isEmpty() && QStringLiteral("ABCDEFGH").contains(type); }

struct Adjustment {
  qint64 rowid = 0;
  QString insuranceCode, groupCode, reasonCode;
  Money amount;
  qint64 entry = 0;
  QString status, reason;
  QVariant apply;
  bool dirty = false;
};

struct Line {
  qint64 rowid = 0;
  int id2110 = 0;
  QString status, reason;
  QVariant apply;
  QString dateFrom, procedureCode, procedureCode1, mod1, mod2;
  Money payment;
  qint64 chargeEntry = 0, paymentEntry = 0;
  std::optional<QString> firstRemark;  // the code key of its first LQ row
  QList<Adjustment> adjustments;
  bool dirty = false;
};

struct Claim {
  qint64 rowid = 0;
  int id2100 = 0;
  QString patientControl, status, reason, claimStatus;
  int clmSeq = 0;
  QVariant claimNumber, chartNumber, caseNumber, printStatement, secondaryInsurance;
  int claimAdjustments = 0;
  QList<Line> lines;
  bool dirty = false;
};

struct Mapping {
  bool apply = false, applySecondary = false, applyZeroPayment = false, applyReversal = false;
  QString adjustmentCode;
};

struct Charge {
  qint64 entry = 0;
  QString chart, dateFrom, procedure, type;
  qint64 claimNumber = 0, caseNumber = 0;
  bool paid[4] = {false, false, false, false};
  Money amount;
};

struct Crossover {
  bool stat;
  qint64 claim;
  QString chart;
};

}  // namespace

struct ClaimReview::State {
  AutopostCheck& check;
  ReviewOptions options;
  bool rulesFound = false;
  bool applyReversals = false, useAlternativeLookup = false, modifyCrossOverStatus = false, apply1CentCharges = false;
  QString payerID;  // MWINS "PrimaryClaimsPayerID" of the check's carrier
  QList<Claim> claims;
  QHash<QString, Mapping> adjCodes;
  QHash<QString, bool> remarkZeroPayment;
  QSet<qint64> reversed;  // memReversedTrans
  QList<Crossover> crossovers;

  // Practice look-ups, each prepared once.
  Database* practice = nullptr;
  std::unique_ptr<PreparedStatements> sql;
  QString qryAccount, qryCharge, qryEntryNumber, qryEntryNumberMod1, qryEntryNumberMod2, qryInsPayerIds,
      qryCaseDetails, qryPayDet, qryAdjDet;
  QHash<qint64, std::optional<Charge>> charges;
  QHash<qint64, std::array<QString, 3>> payerIds;
  QHash<qint64, std::pair<QVariant, QVariant>> cases;

  explicit State(AutopostCheck& c, const ReviewOptions& o) : check(c), options(o) {}

  void load();
  void prepare();
  void reviewClaim(Claim& claim);
  void store();

  // Practice reads.
  std::optional<Charge> charge(qint64 entry);
  QList<Charge> chargeRows(const QString& q, const QVariantMap& params);
  bool patientExists(const QString& chart);
  std::array<QString, 3> claimPayerIds(qint64 claim);
  std::pair<QVariant, QVariant> caseDetails(qint64 caseNumber);
  bool paymentFound(qint64 charge, Money amount, int sequence);
  bool adjustmentFound(qint64 charge, Money amount, int sequence);

  // Rules.
  bool valid(const std::optional<Charge>& c, const Line& line, const QString& chart, const QString& chosen) const {
    return c && c->chart == chart && c->dateFrom == line.dateFrom && c->procedure.left(5) == chosen &&
           isChargeType(c->type);
  }
  QString chosenCode(const Line& line) const {
    return options.procCode1 && !line.procedureCode1.isEmpty() ? line.procedureCode1 : line.procedureCode;
  }
  void querySearch(Line& line, const QList<Charge>& rows);
  void firstPass(Claim& claim, Line& line, const QString& chart, int& sequence);
  void secondPass(Claim& claim, Line& line, const QString& chart, int sequence);
  Mapping mappingOf(const Adjustment& a) const {
    return adjCodes.value(codeKey(a.insuranceCode, a.groupCode, a.reasonCode));
  }
};

namespace {

void setLine(Line& line, const QString& status, const QString& reason, std::optional<bool> apply = std::nullopt) {
  line.status = cut30(status);
  line.reason = cut30(reason);
  if (apply) line.apply = qlonglong(*apply ? 1 : 0);
  line.dirty = true;
}

void setAdjustment(Adjustment& a, const QString& status, const QString& reason, bool apply) {
  a.status = cut30(status);
  a.reason = cut30(reason);
  a.apply = qlonglong(apply ? 1 : 0);
  a.dirty = true;
}

void setClaim(Claim& c, const QString& status, const QString& reason) {
  c.status = cut30(status);
  c.reason = cut30(reason);
  c.dirty = true;
}

}  // namespace

void ClaimReview::State::load() {
  Database& work = check.connAutopostDir();
  PreparedStatements reads(work);
  Database& mapping = check.connVorland();
  const QString carrier = check.insuranceCode();

  const QList<QVariantMap> rules = mapping.rows(
      QStringLiteral(R"(SELECT * FROM "InsuranceCodes" WHERE "InsuranceCode" = :code)"), {{"code", carrier}});
  rulesFound = !rules.isEmpty() && !carrier.isEmpty();
  if (rulesFound) {
    const QVariantMap& r = rules.first();
    applyReversals = isTrue(r.value("ApplyReversals"));
    useAlternativeLookup = isTrue(r.value("UseAlternativeLookup"));
    modifyCrossOverStatus = isTrue(r.value("ModifyCrossOverStatus"));
    apply1CentCharges = isTrue(r.value("Apply1CentCharges"));
  }
  payerID = text(check.conn835APMedisoft().scalar(
      QStringLiteral(R"(SELECT "PrimaryClaimsPayerID" FROM "MWINS" WHERE "Code" = :code)"), {{"code", carrier}}));

  reads.forEach(QStringLiteral(
           R"(SELECT "InsuranceCode", "GroupCode", "ReasonCode", "Apply", "ApplySecondary", "ApplyZeroPayment",
                     "ApplyReversal", "AdjustmentCode" FROM "ADJCODES")"), [&](const PreparedStatements::Row& r) {
    Mapping m;
    m.apply = isTrue(r.value("Apply"));
    m.applySecondary = isTrue(r.value("ApplySecondary"));
    m.applyZeroPayment = isTrue(r.value("ApplyZeroPayment"));
    m.applyReversal = isTrue(r.value("ApplyReversal"));
    m.adjustmentCode = text(r.value("AdjustmentCode"));
    adjCodes.insert(codeKey(text(r.value("InsuranceCode")), text(r.value("GroupCode")), text(r.value("ReasonCode"))), m);
  });
  reads.forEach(
           QStringLiteral(R"(SELECT "InsuranceCode", "Qualifier", "RemarkCode", "ApplyZeroPayment" FROM "REMCODES")"), [&](const PreparedStatements::Row& r) {
    remarkZeroPayment.insert(codeKey(text(r.value("InsuranceCode")), text(r.value("Qualifier")), text(r.value("RemarkCode"))),
                             isTrue(r.value("ApplyZeroPayment")));
  });

  QHash<int, int> claimAt;
  reads.forEach(QStringLiteral(
           R"(SELECT rowid AS "rid", "ID2100", "PatientControl", "Status", "PostingReason", "ClaimStatus", "ClmSeq",
                     "Medisoft_ClaimNumber", "Medisoft_ChartNumber", "Medisoft_CaseNumber", "CasePrintStatement",
                     "CaseSecondaryInsurance" FROM "ERA2100" ORDER BY "ID2100", rowid)"), [&](const PreparedStatements::Row& r) {
    Claim c;
    c.rowid = r.value("rid").toLongLong();
    c.id2100 = r.value("ID2100").toInt();
    c.patientControl = text(r.value("PatientControl"));
    c.status = text(r.value("Status"));
    c.reason = text(r.value("PostingReason"));
    c.claimStatus = text(r.value("ClaimStatus"));
    c.clmSeq = r.value("ClmSeq").toInt();
    c.claimNumber = r.value("Medisoft_ClaimNumber");
    c.chartNumber = r.value("Medisoft_ChartNumber");
    c.caseNumber = r.value("Medisoft_CaseNumber");
    c.printStatement = r.value("CasePrintStatement");
    c.secondaryInsurance = r.value("CaseSecondaryInsurance");
    claimAt.insert(c.id2100, int(claims.size()));
    claims << c;
  });
  for (const QVariantMap& r :
       reads.rows(QStringLiteral(R"(SELECT "ID2100", COUNT(*) AS "n" FROM "CAS2100" GROUP BY "ID2100")"))) {
    const int at = claimAt.value(r.value("ID2100").toInt(), -1);
    if (at >= 0) claims[at].claimAdjustments = r.value("n").toInt();
  }
  QHash<QPair<int, int>, QPair<int, int>> lineAt;
  reads.forEach(QStringLiteral(
           R"(SELECT rowid AS "rid", "ID2100", "ID2110", "Status", "PostingReason", "Apply", "DateFrom",
                     "ProcedureCode", "ProcedureCode1", "Mod1", "Mod2", "PaymentAmount", "Charge_EntryNumber",
                     "Payment_EntryNumber" FROM "ERA2110" ORDER BY "ID2100", "ID2110", rowid)"), [&](const PreparedStatements::Row& r) {
    const int at = claimAt.value(r.value("ID2100").toInt(), -1);
    if (at < 0) return;
    Line l;
    l.rowid = r.value("rid").toLongLong();
    l.id2110 = r.value("ID2110").toInt();
    l.status = text(r.value("Status"));
    l.reason = text(r.value("PostingReason"));
    l.apply = r.value("Apply");
    l.dateFrom = text(r.value("DateFrom"));
    l.procedureCode = text(r.value("ProcedureCode"));
    l.procedureCode1 = text(r.value("ProcedureCode1"));
    l.mod1 = text(r.value("Mod1"));
    l.mod2 = text(r.value("Mod2"));
    l.payment = money(r.value("PaymentAmount"));
    l.chargeEntry = r.value("Charge_EntryNumber").toLongLong();
    l.paymentEntry = r.value("Payment_EntryNumber").toLongLong();
    lineAt.insert({l.id2110, r.value("ID2100").toInt()}, {at, int(claims[at].lines.size())});
    claims[at].lines << l;
  });
  reads.forEach(QStringLiteral(
           R"(SELECT rowid AS "rid", "ID2100", "ID2110", "InsuranceCode", "GroupCode", "ReasonCode", "Status",
                     "PostingReason", "Apply", "AdjustmentAmount", "Adjustment_EntryNumber"
              FROM "CAS2110" ORDER BY rowid)"), [&](const PreparedStatements::Row& r) {
    const auto at = lineAt.value({r.value("ID2110").toInt(), r.value("ID2100").toInt()}, {-1, -1});
    if (at.first < 0) return;
    Adjustment a;
    a.rowid = r.value("rid").toLongLong();
    a.insuranceCode = text(r.value("InsuranceCode"));
    a.groupCode = text(r.value("GroupCode"));
    a.reasonCode = text(r.value("ReasonCode"));
    a.status = text(r.value("Status"));
    a.reason = text(r.value("PostingReason"));
    a.apply = r.value("Apply");
    a.amount = money(r.value("AdjustmentAmount"));
    a.entry = r.value("Adjustment_EntryNumber").toLongLong();
    claims[at.first].lines[at.second].adjustments << a;
  });
  reads.forEach(QStringLiteral(
           R"(SELECT "ID2100", "ID2110", "InsuranceCode", "Qualifier", "RemarkCode" FROM "LQ" ORDER BY rowid)"), [&](const PreparedStatements::Row& r) {
    const auto at = lineAt.value({r.value("ID2110").toInt(), r.value("ID2100").toInt()}, {-1, -1});
    if (at.first < 0) return;
    Line& l = claims[at.first].lines[at.second];
    if (!l.firstRemark)
      l.firstRemark = codeKey(text(r.value("InsuranceCode")), text(r.value("Qualifier")), text(r.value("RemarkCode")));
  });
}

void ClaimReview::State::prepare() {
  practice = &check.conn835APMedisoft();
  sql = std::make_unique<PreparedStatements>(*practice);
  const QString chargeColumns = QStringLiteral(
      R"("Entry Number", "Chart Number", "Date From", "Procedure Code", "Transaction Type", "Claim Number",
         "Case Number", "Insurance 1 Paid", "Insurance 2 Paid", "Insurance 3 Paid", "Amount")");
  qryAccount = (QStringLiteral(R"(SELECT 1 FROM "MWPAT" WHERE "Chart Number" = :chart)"));
  qryCharge = (QStringLiteral(R"(SELECT %1 FROM "MWTRN" WHERE "Entry Number" = :ent)").arg(chargeColumns));
  // The Part asks for no order; the entry number's order is the table's own,
  // so the best guess deals the charges out the same way every run.
  const QString search = QStringLiteral(
      R"(SELECT %1 FROM "MWTRN" WHERE "Chart Number" = :chart AND "Date From" = :dat
           AND substr("Procedure Code", 1, 5) = :proc
           AND "Transaction Type" IN ('A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'))")
                             .arg(chargeColumns);
  const QString order = QStringLiteral(R"( ORDER BY "Entry Number")");
  qryEntryNumber = (search + order);
  qryEntryNumberMod1 = (search + QStringLiteral(R"( AND "Modifier 1" = :Mod1)") + order);
  qryEntryNumberMod2 =
      (search + QStringLiteral(R"( AND "Modifier 1" = :Mod1 AND "Modifier 2" = :Mod2)") + order);
  qryInsPayerIds = (QStringLiteral(
      R"(SELECT i1."PrimaryClaimsPayerID" AS "inspayer1", i2."PrimaryClaimsPayerID" AS "inspayer2",
                i3."PrimaryClaimsPayerID" AS "inspayer3"
         FROM "MWCLA" c
         LEFT JOIN "MWINS" i1 ON i1."Code" = c."Insurance Carrier 1"
         LEFT JOIN "MWINS" i2 ON i2."Code" = c."Insurance Carrier 2"
         LEFT JOIN "MWINS" i3 ON i3."Code" = c."Insurance Carrier 3"
         WHERE c."Claim Number" = :cla)"));
  qryCaseDetails = (QStringLiteral(
      R"(SELECT "Print Patient Statements", "Insurance Carrier #2" FROM "MWCAS" WHERE "Case Number" = :cas)"));
  const QString applied = QStringLiteral(
      R"(SELECT t."Entry Number", t."Transaction Type" FROM "MWPAX" x
         JOIN "MWTRN" t ON t."Entry Number" = x."Payment Reference"
         WHERE x."Charge Reference" = :chg AND x."Payment Amount" = :amt AND t."Who Paid" = :wp)");
  qryPayDet = (applied);
  qryAdjDet = (applied + QStringLiteral(R"( AND t."Transaction Type" <> 'I')"));
}

namespace {

Charge chargeOf(const NativeStatement& q) {
  Charge c;
  c.entry = q.value(0).toLongLong();
  c.chart = q.value(1).toString();
  c.dateFrom = q.value(2).toString();
  c.procedure = q.value(3).toString();
  c.type = q.value(4).toString();
  c.claimNumber = q.value(5).toLongLong();
  c.caseNumber = q.value(6).toLongLong();
  for (int i = 1; i <= 3; ++i) c.paid[i] = isTrue(q.value(6 + i));
  c.amount = money(q.value(10));
  return c;
}

}  // namespace

std::optional<Charge> ClaimReview::State::charge(qint64 entry) {
  const auto it = charges.constFind(entry);
  if (it != charges.constEnd()) return *it;
  std::optional<Charge> found;
  NativeStatement& q = sql->run(qryCharge, {{"ent", entry}}, QStringLiteral("MWTRN"));
  if (q.hasRow()) found = chargeOf(q);
  q.finish();
  charges.insert(entry, found);
  return found;
}

QList<Charge> ClaimReview::State::chargeRows(const QString& statement, const QVariantMap& params) {
  QList<Charge> out;
  NativeStatement& q = sql->run(statement, params, QStringLiteral("MWTRN"));
  for (bool row = q.hasRow(); row; row = q.next()) out << chargeOf(q);
  q.finish();
  return out;
}

bool ClaimReview::State::patientExists(const QString& chart) {
  return sql->exists(qryAccount, {{"chart", chart}});
}

std::array<QString, 3> ClaimReview::State::claimPayerIds(qint64 claim) {
  const auto it = payerIds.constFind(claim);
  if (it != payerIds.constEnd()) return *it;
  std::array<QString, 3> ids;
  NativeStatement& q = sql->run(qryInsPayerIds, {{"cla", claim}}, QStringLiteral("MWCLA"));
  if (q.hasRow())
    for (int i = 0; i < 3; ++i) ids[i] = text(q.value(i));
  q.finish();
  payerIds.insert(claim, ids);
  return ids;
}

std::pair<QVariant, QVariant> ClaimReview::State::caseDetails(qint64 caseNumber) {
  const auto it = cases.constFind(caseNumber);
  if (it != cases.constEnd()) return *it;
  std::pair<QVariant, QVariant> details;
  NativeStatement& q = sql->run(qryCaseDetails, {{"cas", caseNumber}}, QStringLiteral("MWCAS"));
  if (q.hasRow()) details = {q.value(0), q.value(1)};
  q.finish();
  cases.insert(caseNumber, details);
  return details;
}

bool ClaimReview::State::paymentFound(qint64 chg, Money amount, int sequence) {
  return sql->exists(qryPayDet, {{"chg", chg}, {"amt", qlonglong(amount.raw())}, {"wp", QString::number(sequence)}});
}

bool ClaimReview::State::adjustmentFound(qint64 chg, Money amount, int sequence) {
  return sql->exists(qryAdjDet, {{"chg", chg}, {"amt", qlonglong(amount.raw())}, {"wp", QString::number(sequence)}});
}

void ClaimReview::State::querySearch(Line& line, const QList<Charge>& rows) {
  if (rows.size() == 1) {
    setLine(line, kCanBePosted, QStringLiteral("Charge ID found by query"));
    line.chargeEntry = rows.first().entry;
  } else if (rows.isEmpty()) {
    setLine(line, kCanNotBePosted, QStringLiteral("Charge ID not found by query"), false);
  }
}

void ClaimReview::State::firstPass(Claim& claim, Line& line, const QString& chart, int& sequence) {
  const QString chosen = chosenCode(line);
  const std::optional<Charge> found = line.chargeEntry != 0 ? charge(line.chargeEntry) : std::nullopt;
  const QVariantMap search{{"chart", chart}, {"dat", line.dateFrom}, {"proc", chosen}};
  if (found) {
    if (useAlternativeLookup && !valid(found, line, chart, chosen)) {
      const QList<Charge> rows = chargeRows(qryEntryNumber, search);
      querySearch(line, rows);
      if (rows.size() > 1) setLine(line, kCanNotBePosted, QStringLiteral("Multiple charges found by query"), false);
    }
  } else if (!useAlternativeLookup) {
    if (line.chargeEntry > 0) setLine(line, kCanNotBePosted, QStringLiteral("Charge could not be found"), false);
  } else {
    const QList<Charge> rows = chargeRows(qryEntryNumber, search);
    querySearch(line, rows);
    if (rows.size() > 1 && !line.mod1.isEmpty()) {
      QVariantMap m1 = search;
      m1.insert("Mod1", line.mod1);
      const QList<Charge> byMod1 = chargeRows(qryEntryNumberMod1, m1);
      if (byMod1.size() == 1) {
        setLine(line, kCanBePosted, QStringLiteral("Charge ID found by query M1"));
        line.chargeEntry = byMod1.first().entry;
      } else if (!line.mod2.isEmpty()) {
        m1.insert("Mod2", line.mod2);
        const QList<Charge> byMod2 = chargeRows(qryEntryNumberMod2, m1);
        if (byMod2.size() == 1) {
          setLine(line, kCanBePosted, QStringLiteral("Charge ID found by query M2"));
          line.chargeEntry = byMod2.first().entry;
        } else {
          setLine(line, kCanNotBePosted, QStringLiteral("Charge ID not found by query M2"), false);
        }
      } else {
        setLine(line, kCanNotBePosted, QStringLiteral("Charge ID not found by query M1"), false);
      }
    }
    // Best guess: identical lines of the claim get the charges the query
    // found, one each, in order.
    if (line.status != kCanBePosted) {
      QList<Line*> same;
      for (Line& other : claim.lines)
        if (other.procedureCode == chosen && other.dateFrom == line.dateFrom) same << &other;
      if (same.size() == rows.size()) {
        int position = 0;
        for (const Charge& row : rows) {
          if (position >= same.size()) break;
          Line& at = *same[position];
          if (at.chargeEntry > 0) {
            ++position;
          } else if (row.dateFrom == at.dateFrom && row.procedure == chosen && row.chart == chart) {
            at.chargeEntry = row.entry;
            at.reason = cut30(QStringLiteral("Charge ID found by best guess"));
            at.dirty = true;
            ++position;
          }
        }
      }
    }
  }

  // L6: the line's charge as it now stands.
  const std::optional<Charge> c = line.chargeEntry != 0 ? charge(line.chargeEntry) : std::nullopt;
  if (!valid(c, line, chart, chosen)) {
    if (!c || c->chart != chart) return;
    if (isChargeType(c->type) && c->dateFrom != line.dateFrom) {
      setLine(line, kCanNotBePosted, QStringLiteral("Date of Service mismatch"));
    } else if (!isChargeType(c->type)) {
      setLine(line, kCanNotBePosted, QStringLiteral("Invalid Transaction Type"));
    }
    return;
  }

  // L7: the matched charge names the practice claim; the payer IDs of that
  // claim tell which of its payers this check is.
  claim.claimNumber = c->claimNumber;
  claim.chartNumber = c->chart.left(WorkingTables::widthOf("ERA2100", "Medisoft_ChartNumber"));
  claim.caseNumber = c->caseNumber;
  claim.dirty = true;
  const std::array<QString, 3> ids = claimPayerIds(c->claimNumber);
  if (sequence == 1) {
    if (ids[0] != payerID) sequence = ids[1] == payerID ? 2 : ids[2] == payerID ? 3 : sequence;
  } else if (sequence == 2) {
    if (ids[1] != payerID) sequence = ids[0] == payerID ? 1 : ids[2] == payerID ? 3 : sequence;
  } else {
    if (ids[2] != payerID) sequence = ids[0] == payerID ? 1 : ids[1] == payerID ? 2 : sequence;
  }
  if (sequence != claim.clmSeq) {
    claim.clmSeq = sequence;
    if (options.applyMMAdjPay && claim.claimStatus.toInt() == 1 && sequence == 2) claim.claimStatus = QStringLiteral("2");
  }
  // L8.
  if (claim.clmSeq == 1 && modifyCrossOverStatus)
    crossovers << Crossover{claim.claimStatus == QLatin1String("19"), c->claimNumber, c->chart};
  const auto details = caseDetails(c->caseNumber);
  claim.printStatement = qlonglong(isTrue(details.first) ? 1 : 0);
  if (claim.clmSeq == 1)
    claim.secondaryInsurance = text(details.second).left(WorkingTables::widthOf("ERA2100", "CaseSecondaryInsurance"));
}

void ClaimReview::State::secondPass(Claim& claim, Line& line, const QString& chart, int sequence) {
  const int cs = claim.claimStatus.toInt();
  const QString chosen = chosenCode(line);
  const std::optional<Charge> c = line.chargeEntry != 0 ? charge(line.chargeEntry) : std::nullopt;
  // P1 to P8: whether the line's payment may be posted.
  [&] {
    if (!c) return;
    if (c->chart != chart && c->dateFrom != line.dateFrom && c->procedure.left(5) != chosen && !isChargeType(c->type))
      return;
    const bool isReversed = reversed.contains(line.chargeEntry);
    if (paymentFound(line.chargeEntry, -line.payment, sequence) || line.paymentEntry > 0) {
      if (!isReversed) {
        if (line.paymentEntry == 0) setLine(line, kCanNotBePosted, kSimilarPayment, false);
        return;
      }
    }
    if (c->chart != chart) return setLine(line, kCanNotBePosted, QStringLiteral("Chart Number mismatch"), false);
    if (!isChargeType(c->type)) return setLine(line, kCanNotBePosted, QStringLiteral("Invalid Transaction Type"), false);
    if (c->dateFrom != line.dateFrom)
      return setLine(line, kCanNotBePosted, QStringLiteral("Date of Service mismatch"), false);
    if (sequence >= 1 && sequence <= 3 && c->paid[sequence] && cs != 22 && !isReversed)
      return setLine(line, kCanNotBePosted, QStringLiteral("Marked complete for payer"), false);
    if (cs == 22) reversed.insert(line.chargeEntry);
    setLine(line, kCanBePosted, line.reason, !line.payment.isZero());
  }();

  // A0 to A2: the line's adjustments.
  if (line.status == kCanBePosted || line.reason == kSimilarPayment) {
    if (line.payment.isZero() && line.firstRemark && remarkZeroPayment.value(*line.firstRemark, false)) {
      line.apply = qlonglong(1);
      line.dirty = true;
    }
    const bool isReversed = reversed.contains(line.chargeEntry);
    const Money oneCent = Money::fromCents(1);
    auto oneCentRule = [&](Adjustment& a) {
      if (apply1CentCharges && c && c->amount == oneCent && a.amount == oneCent &&
          !adjustmentFound(line.chargeEntry, -a.amount, sequence) && a.entry == 0) {
        line.apply = qlonglong(1);
        line.dirty = true;
        setAdjustment(a, kCanBePosted, QStringLiteral("ADJ Apply 1 cent Charge"), true);
      }
    };
    auto codeRule = [&](Adjustment& a, const Mapping& m) {
      if (!m.adjustmentCode.isEmpty()) setAdjustment(a, kCanBePosted, QString(), true);
      else setAdjustment(a, kWillNotBePosted, QStringLiteral("No adjustment code"), false);
    };
    const bool primary = (cs == 1 || cs == 19 || (cs == 22 && applyReversals)) && claim.clmSeq == 1;
    const bool secondary = (cs == 2 || cs == 20 || (claim.clmSeq == 2 && cs == 1 && options.applyMMAdjPay)) &&
                           claim.clmSeq == 2;
    for (Adjustment& a : line.adjustments) {
      const Mapping m = mappingOf(a);
      const bool reversal = m.applyReversal && applyReversals && cs == 22;
      if (primary) {
        if (!m.apply && !m.applyZeroPayment && !apply1CentCharges && !reversal) {
          setAdjustment(a, kWillNotBePosted, QStringLiteral("Not marked to apply Primary"), false);
          continue;
        }
        if (m.apply || (m.applyReversal && cs == 22)) {
          if ((adjustmentFound(line.chargeEntry, -a.amount, sequence) || a.entry > 0) && !isReversed)
            setAdjustment(a, kCanNotBePosted, QStringLiteral("Similar adjustment exists"), false);
          else
            codeRule(a, m);
        }
        if (line.payment.isZero()) {
          if (!isTrue(line.apply) && m.applyZeroPayment && line.status == kCanBePosted) {
            line.apply = qlonglong(1);
            line.dirty = true;
          }
          oneCentRule(a);
        }
      } else if (secondary) {
        if (!m.applySecondary && !m.applyZeroPayment && !apply1CentCharges && !reversal) {
          setAdjustment(a, kWillNotBePosted, QStringLiteral("Not marked to ApplySecondary"), false);
          continue;
        }
        if (m.applySecondary || (m.applyReversal && cs == 22)) {
          if (adjustmentFound(line.chargeEntry, -a.amount, sequence) || a.entry > 0) {
            if (!isReversed) setAdjustment(a, kCanNotBePosted, QStringLiteral("Similar adjustment exists"), false);
          } else {
            codeRule(a, m);
          }
        }
        if (line.payment.isZero()) {
          if (m.applyZeroPayment) {
            line.apply = qlonglong(1);
            line.dirty = true;
          }
          oneCentRule(a);
        }
      }
    }
  }
  // A3.
  if (line.status != kCanBePosted) {
    claim.reason = cut30(QStringLiteral("Can not be completely posted"));
    claim.dirty = true;
  }
}

void ClaimReview::State::reviewClaim(Claim& claim) {
  // C1.
  if (options.usePrefix && claim.patientControl.left(options.prefix.size()) != options.prefix) {
    setClaim(claim, kCanNotBePosted, QStringLiteral("Account Prefix did not match"));
    claim.clmSeq = 0;
    return;
  }
  const QString chart = claim.patientControl.left(8);
  int sequence = 0;
  // C2.
  if (!patientExists(chart)) {
    setClaim(claim, kCanNotBePosted, QStringLiteral("Chart Number not found."));
  } else {
    // C3.
    bool numeric = false;
    const int cs = claim.claimStatus.toInt(&numeric);
    sequence = !numeric ? 0 : (cs == 1 || cs == 19) ? 1 : (cs == 2 || cs == 20) ? 2 : (cs == 3 || cs == 21) ? 3 : 0;
    if (numeric && sequence > 0) {
      setClaim(claim, kCanBePosted, QString());
      claim.clmSeq = sequence;
    } else if (numeric && cs == 22 && applyReversals) {
      setClaim(claim, kCanBePosted, QString());
      claim.clmSeq = 0;
    } else {
      setClaim(claim, kCanNotBePosted, QStringLiteral("Non-Payment of claim"));
      claim.clmSeq = 0;
    }
    // C4: a claim with one line is not held back by its claim-level adjustments.
    if (claim.claimAdjustments > 0 && claim.lines.size() > 1 && !options.applyPaymentWithLevelAdjs) {
      setClaim(claim, kCanNotBePosted, QStringLiteral("Claim Level Adjustments Exist"));
      claim.clmSeq = 0;
    }
    // C5.
    for (Line& line : claim.lines) firstPass(claim, line, chart, sequence);
  }
  // G1.
  if (claim.status != kCanBePosted) {
    for (Line& line : claim.lines) {
      if (line.apply.isNull() || isTrue(line.apply)) {
        line.apply = qlonglong(0);
        line.status = kCanNotBePosted;
        line.dirty = true;
      }
    }
    return;
  }
  for (Line& line : claim.lines) secondPass(claim, line, chart, sequence);
}

void ClaimReview::State::store() {
  // The crossover marks first: they are the same on every run, so a stop
  // before the verdicts are stored leaves nothing a second run would not do.
  if (!crossovers.isEmpty()) {
    Transaction tx(*practice);
    const QString updtCrossover = QStringLiteral(
        R"(UPDATE "MWCAS" SET "Policy #2 Crossover Claim" = :stat
           WHERE "Case Number" IN (SELECT "Case Number" FROM "MWCLA" WHERE "Claim Number" = :cla AND "Chart Number" = :chart))");
    for (const Crossover& x : crossovers)
      sql->run(updtCrossover, {{"stat", qlonglong(x.stat ? 1 : 0)}, {"cla", x.claim}, {"chart", x.chart}},
               QStringLiteral("MWCAS"));
    tx.commit();
  }
  Database& work = check.connAutopostDir();
  Transaction tx(work);
  PreparedStatements w(work);
  const QString claimUpdate = (QStringLiteral(
      R"(UPDATE "ERA2100" SET "Status" = :st, "PostingReason" = :pr, "ClmSeq" = :seq, "ClaimStatus" = :cs,
           "Medisoft_ClaimNumber" = :cla, "Medisoft_ChartNumber" = :chart, "Medisoft_CaseNumber" = :cas,
           "CasePrintStatement" = :print, "CaseSecondaryInsurance" = :sec WHERE rowid = :rid)"));
  const QString lineUpdate = (QStringLiteral(
      R"(UPDATE "ERA2110" SET "Status" = :st, "PostingReason" = :pr, "Apply" = :apply, "Charge_EntryNumber" = :chg
         WHERE rowid = :rid)"));
  const QString adjustmentUpdate = (
      QStringLiteral(R"(UPDATE "CAS2110" SET "Status" = :st, "PostingReason" = :pr, "Apply" = :apply WHERE rowid = :rid)"));
  for (const Claim& c : claims) {
    if (c.dirty)
      w.run(claimUpdate,
               {{"st", c.status}, {"pr", c.reason}, {"seq", c.clmSeq}, {"cs", c.claimStatus}, {"cla", c.claimNumber},
                {"chart", c.chartNumber}, {"cas", c.caseNumber}, {"print", c.printStatement},
                {"sec", c.secondaryInsurance}, {"rid", c.rowid}},
               QStringLiteral("ERA2100"));
    for (const Line& l : c.lines) {
      if (l.dirty)
        w.run(lineUpdate,
                 {{"st", l.status}, {"pr", l.reason}, {"apply", l.apply}, {"chg", l.chargeEntry}, {"rid", l.rowid}},
                 QStringLiteral("ERA2110"));
      for (const Adjustment& a : l.adjustments)
        if (a.dirty)
          w.run(adjustmentUpdate, {{"st", a.status}, {"pr", a.reason}, {"apply", a.apply}, {"rid", a.rowid}},
                   QStringLiteral("CAS2110"));
    }
  }
  tx.commit();
}

ClaimReview::ClaimReview(AutopostCheck& check, const ReviewOptions& options)
    : s_(std::make_unique<State>(check, options)) {
  s_->load();
  s_->prepare();
}

ClaimReview::~ClaimReview() = default;

bool ClaimReview::carrierRulesFound() const { return s_->rulesFound; }

int ClaimReview::claimCount() const { return int(s_->claims.size()); }

void ClaimReview::run(const Step& onClaim) {
  s_->reversed.clear();
  for (Claim& claim : s_->claims) {
    if (onClaim) onClaim();
    try {
      s_->reviewClaim(claim);
    } catch (const DbError& e) {
      throw ReviewError(QStringLiteral("The review stopped at claim %1 (%2): %3")
                            .arg(claim.id2100)
                            .arg(claim.patientControl, e.message()));
    }
  }
  try {
    s_->store();
  } catch (const DbError& e) {
    throw ReviewError(QStringLiteral("The review could not be stored: %1").arg(e.message()));
  }
}
