#include "remittance/Era835Reader.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <QVector>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/Database.h"
#include "platform/Money.h"
#include "remittance/CodeTables.h"
#include "remittance/EobIndex.h"
#include "remittance/WorkingTables.h"
#include "shell/X12FileHelpers.h"
#include "shell/X12SegmentReader.h"

namespace {

const QString kCannotBePosted = QStringLiteral("Can not be posted");

// A value of a pending row: NULL, a whole number (counts, Money counts) or text.
struct Value {
  enum Kind : quint8 { Null, Int, Text };
  Kind kind = Null;
  qint64 n = 0;
  QString s;
  Value() = default;
  Value(int v) : kind(Int), n(v) {}
  Value(qint64 v) : kind(Int), n(v) {}
  Value(const QString& v) : kind(Text), s(v) {}
  bool isNull() const { return kind == Null; }
};

// One insert statement of a working table, prepared once: a row is its values
// in column order, text cut to its column's width as it is written.
class Inserter {
 public:
  Inserter(Database& db, const QString& table) : table_(table) {
    const WorkingTables::Table& def = WorkingTables::table(table);
    QStringList cols, marks;
    for (const WorkingTables::Column& c : def.columns) {
      byName_.insert(c.name, int(widths_.size()));
      widths_ << (c.kind == WorkingTables::Kind::Text ? c.width : 0);
      cols << Database::quoted(c.name);
      marks << QStringLiteral("?");
    }
    insert_ = std::make_unique<BulkInsert>(
        db, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(Database::quoted(table), cols.join(u','), marks.join(u',')),
        table);
  }
  int columns() const { return int(widths_.size()); }
  int col(const QString& name) const {
    const auto it = byName_.constFind(name);
    if (it == byName_.constEnd()) throw std::invalid_argument("no column " + name.toStdString() + " in " + table_.toStdString());
    return *it;
  }
  // The place of a column named by a literal, learnt once for each literal.
  int col(const char* literal) {
    const auto it = byLiteral_.constFind(literal);
    if (it != byLiteral_.constEnd()) return *it;
    const int at = col(QString::fromLatin1(literal));
    byLiteral_.insert(literal, at);
    return at;
  }
  void insert(const std::vector<Value>& values) {
    for (int i = 0; i < int(values.size()); ++i) {
      const Value& v = values[i];
      if (v.kind == Value::Null) insert_->bindNull(i);
      else if (v.kind == Value::Int) insert_->bindInt(i, v.n);
      else insert_->bindText(i, v.s, widths_[i]);
    }
    insert_->step();
  }

 private:
  QString table_;
  QVector<int> widths_;
  QHash<QString, int> byName_;
  QHash<const void*, int> byLiteral_;
  std::unique_ptr<BulkInsert> insert_;
};

// A pending row: the values of its insert statement until it is written.
struct Row {
  Inserter* ins = nullptr;
  std::vector<Value> v;
  void reset(Inserter& i) {
    ins = &i;
    v.assign(size_t(i.columns()), Value());
  }
  // A value for a row not begun yet (a claim's NM1 before any CLP) is dropped.
  void set(const char* column, const Value& value) {
    if (ins) v[size_t(ins->col(column))] = value;
  }
  void set(const QString& column, const Value& value) {
    if (ins) v[size_t(ins->col(column))] = value;
  }
  void write() { ins->insert(v); }
};

QString isoDate(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

// CCYYMMDD as a calendar date; nullopt when it is none.
std::optional<QDate> parseDate(const QString& text) {
  if (text.size() != 8) return std::nullopt;
  for (const QChar c : text)
    if (!c.isDigit()) return std::nullopt;
  const QDate d(text.left(4).toInt(), text.mid(4, 2).toInt(), text.mid(6, 2).toInt());
  if (!d.isValid()) return std::nullopt;
  return d;
}

}  // namespace

struct Era835Reader::State {
  Database& db;
  QString mappingFile;
  CodeTables::Lookup* codes;
  CarrierDefaults carrier;

  std::optional<X12SegmentReader> seg;
  Check check;
  QString fileShown;

  // Statements.
  std::unique_ptr<Inserter> addERA1000, addERA2100, add2110, add2100CAS, add2110CAS, addREF, addPER, addQTY, addAMT,
      addDTM, addMOA, addLQ, addPLB, addADJCode, addREMCode;
  QSqlQuery updtADJCode, qryAPADJS, addAPADJS, addAPREMS;

  // Reading state.
  QString loop = QStringLiteral("1000");
  QString isa13, gs06, st02;
  bool inSet = false, foundSet = false, setComplete = false;
  Row header, claim, line;
  int claimCounter = 0, lineCounter = 0;
  Value startDate, endDate;  // ISO text or NULL

  // What this check has met already.
  QSet<QPair<QString, QString>> adjCodes;     // ADJCODES (group, reason)
  QSet<QPair<QString, QString>> mapped;       // pairs whose mapping was applied
  QSet<QPair<QString, QString>> remCodes;     // REMCODES (qualifier, code)
  QHash<QString, QString> adjTexts, remarkTexts;

  State(Database& d, const QString& m, CodeTables::Lookup* c, const CarrierDefaults& cd)
      : db(d), mappingFile(m), codes(c), carrier(cd) {}

  // ---- errors and conversions

  [[noreturn]] void fail(const QString& fault) const {
    throw Era835ReadError(QStringLiteral("The 835 file %1 could not be read at %2: %3").arg(fileShown, seg->where(), fault));
  }
  QString name(int n) const { return QStringLiteral("%1%2").arg(seg->id()).arg(n, 2, 10, QLatin1Char('0')); }
  // An element as text: NULL when absent, '' when present and empty.
  Value text(int n) const {
    if (!seg->has(n)) return {};
    return Value(seg->element(n));
  }
  QString el(int n) const { return seg->element(n); }

  enum class Need { Lenient, EmptyIsZero, AbsentOrEmptyIsZero };
  // An amount as a Money count. Lenient: 0 when absent, empty or no number.
  // EmptyIsZero: absent or no number stops the read. AbsentOrEmptyIsZero: only
  // no number does.
  qlonglong money(int n, Need need) const {
    if (!seg->has(n)) {
      if (need == Need::EmptyIsZero) fail(QStringLiteral("%1 is missing").arg(name(n)));
      return 0;
    }
    const QString t = seg->element(n);
    if (t.isEmpty()) return 0;
    const std::optional<Money> m = Money::tryParse(t);
    if (m) return m->raw();
    if (need == Need::Lenient) return 0;
    fail(QStringLiteral("%1 \"%2\" is no amount").arg(name(n), t.left(40)));
  }
  // A date: NULL when empty; when no calendar date, NULL (lenient) or a stop.
  Value date(int n, bool strict) const {
    if (!seg->has(n)) {
      if (strict) fail(QStringLiteral("%1 is missing").arg(name(n)));
      return {};
    }
    const QString t = seg->element(n);
    if (t.isEmpty()) return {};
    if (const auto d = parseDate(t)) return Value(isoDate(*d));
    if (strict) fail(QStringLiteral("%1 \"%2\" is no date (CCYYMMDD)").arg(name(n), t.left(40)));
    return {};
  }
  // Whole units: 0 when absent, empty or no number; a fraction is rounded.
  qlonglong units(int n) const {
    const std::optional<Money> m = Money::tryParse(seg->element(n));
    return m ? qlonglong(m->rounded(0).truncatedToInt()) : 0;
  }

  // A code's text, looked up once by this reader: the same codes recur on most claims.
  QString codeText(QHash<QString, QString>& texts, const QString& code,
                   QString (CodeTables::Lookup::*lookup)(const QString&)) {
    auto it = texts.constFind(code);
    if (it != texts.constEnd()) return *it;
    const QString t = codes ? (codes->*lookup)(code) : QString();
    texts.insert(code, t);
    return t;
  }
  QString adjText(const QString& code) { return codeText(adjTexts, code, &CodeTables::Lookup::qryAdjReason); }
  QString remarkText(const QString& code) { return codeText(remarkTexts, code, &CodeTables::Lookup::qryMOAREMARKS); }

  // ---- statements

  void prepare() {
    addERA1000 = std::make_unique<Inserter>(db, QStringLiteral("ERA1000"));
    addERA2100 = std::make_unique<Inserter>(db, QStringLiteral("ERA2100"));
    add2110 = std::make_unique<Inserter>(db, QStringLiteral("ERA2110"));
    add2100CAS = std::make_unique<Inserter>(db, QStringLiteral("CAS2100"));
    add2110CAS = std::make_unique<Inserter>(db, QStringLiteral("CAS2110"));
    addREF = std::make_unique<Inserter>(db, QStringLiteral("REF"));
    addPER = std::make_unique<Inserter>(db, QStringLiteral("PER"));
    addQTY = std::make_unique<Inserter>(db, QStringLiteral("QTY"));
    addAMT = std::make_unique<Inserter>(db, QStringLiteral("AMT"));
    addDTM = std::make_unique<Inserter>(db, QStringLiteral("DTM"));
    addMOA = std::make_unique<Inserter>(db, QStringLiteral("MOA"));
    addLQ = std::make_unique<Inserter>(db, QStringLiteral("LQ"));
    addPLB = std::make_unique<Inserter>(db, QStringLiteral("PLB"));
    addADJCode = std::make_unique<Inserter>(db, QStringLiteral("ADJCODES"));
    addREMCode = std::make_unique<Inserter>(db, QStringLiteral("REMCODES"));
    updtADJCode = db.prepare(QStringLiteral(R"(UPDATE "ADJCODES" SET "Apply" = :apply, "ApplySecondary" = :second,
 "ApplyZeroPayment" = :zero, "ApplyReversal" = :reversal WHERE "GroupCode" = :grp AND "ReasonCode" = :reason)"));
    qryAPADJS = db.prepare(QStringLiteral(R"(SELECT "Apply", "ApplySecondary", "ApplyZeroPayment", "ApplyReversal"
 FROM "mapping"."APADJS" WHERE "InsuranceCode" = :ins AND "GroupCode" = :grp AND "ReasonCode" = :reason)"));
    addAPADJS = db.prepare(QStringLiteral(R"(INSERT INTO "mapping"."APADJS" ("InsuranceCode", "GroupCode", "ReasonCode",
 "AdjustmentCode", "Apply", "ApplySecondary", "ApplyTertiary", "ApplyZeroPayment", "ApplyReversal")
 VALUES (:ins, :grp, :reason, :code, :apply, 0, 0, :zero, 0) ON CONFLICT DO NOTHING)"));
    addAPREMS = db.prepare(QStringLiteral(R"(INSERT INTO "mapping"."APREMS" ("InsuranceCode", "Qualifier", "RemarkCode",
 "ApplyZeroPayment") VALUES (:ins, :qual, :code, 0) ON CONFLICT DO NOTHING)"));
  }

  void run(QSqlQuery& q, const QVariantMap& params, const QString& table) { db.run(q, params, table); }

  // A row of a table written at once: one per table, begun afresh each time.
  std::unordered_map<Inserter*, Row> scratch;
  Row& row(Inserter& table) {
    Row& r = scratch[&table];
    r.reset(table);
    return r;
  }

  // ---- the walk

  void newHeader() {
    header.reset(*addERA1000);
    header.set("InsuranceCode", check.insuranceCode);
  }

  void flush() {
    if (loop == QLatin1String("1000B")) header.write();
    else if (loop == QLatin1String("2100")) claim.write();
    else if (loop == QLatin1String("2110")) line.write();
  }

  int lineKey() const { return loop == QLatin1String("2110") ? lineCounter : 0; }

  void onBPR() {
    header.set("PaymentAmount", money(2, Need::Lenient));
    header.set("CreditDebit", text(3));
    header.set("PaymentMethod", text(4));
    header.set("PaymentDate", date(16, false));
    header.set("BPR10", text(10));
    header.set("BPR11", text(11));
  }
  void onTRN() {
    header.set("CheckEFTNumber", text(2));
    header.set("TRN03", text(3));
    header.set("TRN04", text(4));
  }
  void onN1() {
    const QString who = el(1);
    if (who == QLatin1String("PR")) {
      loop = QStringLiteral("1000A");
      header.set("PayerName", text(2));
      header.set("PayerID", text(4));
    } else if (who == QLatin1String("PE")) {
      loop = QStringLiteral("1000B");
      header.set("PayeeName", text(2));
      header.set("PayeeIDQual", text(3));
      header.set("PayeeID", text(4));
    }
  }
  void onN3() {
    const char* party = loop == QLatin1String("1000A") ? "Payer" : loop == QLatin1String("1000B") ? "Payee" : nullptr;
    if (!party) return;
    header.set(QLatin1String(party) + QStringLiteral("Address1"), text(1));
    header.set(QLatin1String(party) + QStringLiteral("Address2"), text(2));
  }
  void onN4() {
    const char* party = loop == QLatin1String("1000A") ? "Payer" : loop == QLatin1String("1000B") ? "Payee" : nullptr;
    if (!party) return;
    header.set(QLatin1String(party) + QStringLiteral("City"), text(1));
    header.set(QLatin1String(party) + QStringLiteral("State"), text(2));
    header.set(QLatin1String(party) + QStringLiteral("Zip"), text(3));
  }
  void onRDM() {
    header.set("RDM_Code", text(1));
    header.set("RDM_Name", text(2));
    header.set("RDM_Number", text(3));
  }
  void onLX() {
    flush();
    loop = QStringLiteral("2000");
  }
  void onCLP() {
    flush();
    loop = QStringLiteral("2100");
    lineCounter = 1;
    ++claimCounter;
    // Dates carried to the lines belong to one claim: a line never takes the
    // date of another patient's claim.
    startDate = Value();
    endDate = Value();
    claim.reset(*addERA2100);
    claim.set("ID2100", claimCounter);
    claim.set("PatientControl", text(1));
    claim.set("ClaimStatus", text(2));
    claim.set("ClaimStatusDescription", claimStatusText(el(2)));
    claim.set("TotalChargeAmount", money(3, Need::EmptyIsZero));
    claim.set("TotalPaymentAmount", money(4, Need::EmptyIsZero));
    claim.set("PatientResponsibility", money(5, Need::AbsentOrEmptyIsZero));
    claim.set("ClaimIndicatorCode", text(6));
    claim.set("PayerClaimControl", text(7));
    claim.set("Status", kCannotBePosted);
    claim.set("ClmSeq", 0);
    claim.set("Medisoft_ClaimNumber", 0);
    claim.set("PostingReason", QString(QLatin1String("")));
    claim.set("StatusChangedByUser", 0);
    claim.set("ChallengeClaim", 0);
    claim.set("CasePrintStatement", 0);
  }
  void onNM1() {
    const QString who = el(1);
    auto person = [this](const char* prefix, bool middle, bool idQual, bool id, int idAt) {
      const QString p = QLatin1String(prefix);
      claim.set(p + QStringLiteral("LastName"), text(3));
      claim.set(p + QStringLiteral("FirstName"), text(4));
      if (middle) claim.set(p + QStringLiteral("MiddleName"), text(5));
      if (idQual) claim.set(p + QStringLiteral("IDQual"), text(8));
      if (id) claim.set(p + QStringLiteral("ID"), text(idAt));
    };
    if (who == QLatin1String("QC")) person("Patient", true, true, true, 9);
    else if (who == QLatin1String("IL")) person("Insured", true, true, true, 9);
    else if (who == QLatin1String("74")) {
      claim.set("InsuredLastNameC", text(3));
      claim.set("InsuredFirstNameC", text(4));
      claim.set("InsuredMiddleNameC", text(5));
      claim.set("InsuredIDC", text(9));
    } else if (who == QLatin1String("82")) person("Provider", false, true, true, 9);
    else if (who == QLatin1String("TT") || who == QLatin1String("PR")) {
      const QString p = who == QLatin1String("TT") ? QStringLiteral("CrossOverCarrier") : QStringLiteral("PriorityPayer");
      claim.set(p + QStringLiteral("Name"), text(3));
      claim.set(p + QStringLiteral("IDQual"), text(8));
      claim.set(p + QStringLiteral("ID"), text(9));
    } else if (who == QLatin1String("GB")) {
      claim.set("Other_Subscriber_Name", seg->has(4) ? Value(el(3) + QStringLiteral(", ") + el(4)) : text(3));
      claim.set("Other_Subscriber_IDQ", text(8));
      claim.set("Other_Subscriber_ID", text(9));
    }
  }
  void onREF() {
    const QString q = el(1);
    if (loop == QLatin1String("1000A") && q == QLatin1String("2U")) header.set("PayerSecondID", text(2));
    if (loop == QLatin1String("2100") && q == QLatin1String("F8")) claim.set("PayerOriginalReferenceNumber", text(2));
    Row& r = row(*addREF);
    r.set("Loop", loop);
    r.set("ID2100", claimCounter);
    r.set("ID2110", lineKey());
    r.set("Qualifier", text(1));
    r.set("IT", text(2));
    r.write();
    if (q == QLatin1String("6R") && line.ins) {
      const QString v = el(2);
      bool ok = false;
      const qlonglong entry = v.isEmpty() || v.contains(QLatin1String("LX#")) ? 0 : v.toLongLong(&ok);
      line.set("Charge_EntryNumber", Value(ok ? entry : qlonglong(0)));
    }
  }
  void onPER() {
    Row& r = row(*addPER);
    r.set("Loop", loop);
    r.set("ID2100", claimCounter);
    const char* cols[] = {"FunctionCode", "Name", "Qualifier1", "Number1", "Qualifier2", "Number2", "Qualifier3", "Number3"};
    for (int i = 0; i < 8; ++i) r.set(cols[i], text(i + 1));
    r.write();
  }
  void onQTY() {
    Row& r = row(*addQTY);
    r.set("ID2100", claimCounter);
    r.set("ID2110", lineKey());
    r.set("Qualifier", text(1));
    r.set("IT", money(2, Need::EmptyIsZero));
    r.write();
  }
  void onAMT() {
    const qlonglong amount = money(2, Need::EmptyIsZero);
    Row& r = row(*addAMT);
    r.set("ID2100", claimCounter);
    r.set("ID2110", lineKey());
    r.set("Qualifier", text(1));
    r.set("IT", amount);
    r.write();
    if (el(1) == QLatin1String("B6") && line.ins) line.set("AllowedAmount", amount);
  }
  void onDTM() {
    const QString q = el(1);
    const Value d = date(2, true);
    if (q == QLatin1String("405")) header.set("ProductionDate", d);
    Row& r = row(*addDTM);
    r.set("ID2100", claimCounter);
    r.set("ID2110", lineKey());
    r.set("Qualifier", text(1));
    r.set("IT", d);
    r.write();
    const bool claimLoop = loop == QLatin1String("2100");
    if (q == QLatin1String("472")) {
      startDate = endDate = d;
      if (line.ins) {
        line.set("DateFrom", d);
        line.set("DateTo", d);
      }
    } else if (q == QLatin1String("150") || q == QLatin1String("232")) {
      startDate = d;
      if (line.ins) line.set("DateFrom", d);
      if (claimLoop) claim.set("StatementPeriodStart", d);
    } else if (q == QLatin1String("151") || q == QLatin1String("233")) {
      endDate = d;
      if (line.ins) line.set("DateTo", d);
      if (claimLoop) claim.set("StatementPeriodEnd", d);
    }
  }
  void onMOA() {
    Row& r = row(*addMOA);
    r.set("ID2100", claimCounter);
    r.set("ReimbursementRate", money(1, Need::Lenient));
    r.set("HCPCSPayableAmount", money(2, Need::Lenient));
    const char* remarks[] = {"RemarkCode1", "RemarkCode2", "RemarkCode3", "RemarkCode4", "RemarkCode5"};
    for (int i = 0; i < 5; ++i) r.set(remarks[i], text(3 + i));
    r.set("ESRDPaymentAmount", money(8, Need::Lenient));
    r.set("NonpayableProfessionalComponent", money(9, Need::Lenient));
    r.write();
    for (int n = 3; n <= 7 && seg->has(n) && !el(n).isEmpty(); ++n) remark(el(n), QString(QLatin1String("")), false);
  }
  void onLQ() {
    const QString qualifier = el(1);
    const QString code = el(2);
    remark(code, qualifier, true);
    Row& r = row(*addLQ);
    r.set("ID2100", claimCounter);
    r.set("ID2110", lineKey());
    r.set("InsuranceCode", check.insuranceCode);
    r.set("Qualifier", text(1));
    r.set("RemarkCode", text(2));
    r.set("Description", remarkText(code));
    r.write();
  }
  void onSVC() {
    if (loop == QLatin1String("2100")) claim.write();
    else if (loop == QLatin1String("2110")) {
      line.write();
      ++lineCounter;
    }
    line.reset(*add2110);
    line.set("DateFrom", startDate);
    line.set("DateTo", endDate);
    loop = QStringLiteral("2110");
    line.set("ID2100", claimCounter);
    procedure(1, false);
    line.set("ChargeAmount", money(2, Need::Lenient));
    const qlonglong paid = money(3, Need::Lenient);
    line.set("PaymentAmount", paid);
    line.set("AmountToApply", paid);
    line.set("RevenueCode", text(4));
    line.set("Quantity", units(5));
    if (seg->has(6) && !el(6).isEmpty()) procedure(6, true);
    line.set("Quantity1", units(7));
    line.set("Charge_EntryNumber", 0);
    line.set("ID2110", lineCounter);
    line.set("Apply", 0);
    line.set("Status", kCannotBePosted);
    line.set("PostingReason", QString(QLatin1String("")));
  }
  // SVC01 or SVC06: qualifier, code, four modifiers, description.
  void procedure(int n, bool submitted) {
    static const char* const kPaid[] = {"ProcedureQual", "ProcedureCode", "Mod1", "Mod2", "Mod3", "Mod4", "Description"};
    static const char* const kSubmitted[] = {"ProcedureQual1", "ProcedureCode1", "Mod11", "Mod21", "Mod31", "Mod41",
                                             "Description1"};
    const char* const* columns = submitted ? kSubmitted : kPaid;
    const QStringList c = seg->components(n);
    for (int k = 0; k < 7; ++k) line.set(columns[k], k < c.size() ? Value(c.at(k)) : Value());
  }
  void onPLB() {
    flush();
    loop = QStringLiteral("1000");
    for (int k = 3; k <= 13 && seg->has(k); k += 2) {
      const QStringList c = seg->components(k);
      Row& r = row(*addPLB);
      r.set("ReferenceID", text(1));
      r.set("FiscalPeriod", date(2, true));
      r.set("AdjustmentReasonCode", Value(c.value(0)));
      r.set("ProviderAdjustmentID", c.size() > 1 ? c.at(1) : QString());
      r.set("AdjustmentAmount", money(k + 1, Need::Lenient));
      r.write();
    }
  }
  void onCAS() {
    const bool lineLevel = loop == QLatin1String("2110");
    if (!lineLevel && loop != QLatin1String("2100")) return;
    const QString group = el(1);
    for (int k = 2; k <= 17 && seg->has(k); k += 3) {
      const QString reason = el(k);
      const QString description = adjText(reason);
      const qlonglong amount = money(k + 1, Need::EmptyIsZero);
      const qlonglong quantity = money(k + 2, Need::Lenient);
      Row& r = row(lineLevel ? *add2110CAS : *add2100CAS);
      if (lineLevel) {
        r.set("ID2110", lineCounter);
        r.set("Description", description);
        r.set("Apply", 0);
        r.set("AmountToApply", amount);
        r.set("Status", kCannotBePosted);
      }
      r.set("ID2100", claimCounter);
      r.set("InsuranceCode", check.insuranceCode);
      r.set("GroupCode", text(1));
      r.set("ReasonCode", reason);
      r.set("AdjustmentAmount", amount);
      r.set("Quantity", quantity);
      r.write();
      const QPair<QString, QString> pair{group, reason};
      if (!adjCodes.contains(pair)) {
        Row& a = row(*addADJCode);
        a.set("InsuranceCode", QString(QLatin1String("")));
        a.set("GroupCode", group);
        a.set("ReasonCode", reason);
        a.set("Description", description);
        for (const char* f : {"Apply", "ApplySecondary", "ApplyTertiary", "ApplyZeroPayment", "ApplyReversal", "ChallengeClaim"})
          a.set(f, 0);
        a.write();
        adjCodes.insert(pair);
      }
      if (lineLevel && !mapped.contains(pair)) {
        mapAdjustment(group, reason);
        mapped.insert(pair);
      }
    }
  }
  // The carrier's mapping of the pair into the check's ADJCODES; a pair new to
  // the carrier gets its mapping row, CO/45 and PR/1 with their defaults.
  void mapAdjustment(const QString& group, const QString& reason) {
    const QVariantMap key{{"ins", check.insuranceCode}, {"grp", group}, {"reason", reason}};
    run(qryAPADJS, key, QStringLiteral("APADJS"));
    if (qryAPADJS.next()) {
      const QVariantMap flags{{"apply", qryAPADJS.value(0)}, {"second", qryAPADJS.value(1)}, {"zero", qryAPADJS.value(2)},
                              {"reversal", qryAPADJS.value(3)}, {"grp", group}, {"reason", reason}};
      qryAPADJS.finish();
      run(updtADJCode, flags, QStringLiteral("ADJCODES"));
      return;
    }
    qryAPADJS.finish();
    const bool writeOff = group == QLatin1String("CO") && reason == QLatin1String("45");
    const bool deductible = group == QLatin1String("PR") && reason == QLatin1String("1");
    QString code;
    bool zero = false;
    if (carrier.exists && deductible && !carrier.deductibleCode.isEmpty()) {
      code = carrier.deductibleCode;
      zero = true;
    } else if (carrier.exists && writeOff && !carrier.writeOffCode.isEmpty()) {
      code = carrier.writeOffCode;
    }
    const bool apply = writeOff || deductible;
    QVariantMap row = key;
    row.insert(QStringLiteral("code"), code.isEmpty() ? QVariant(QString(QLatin1String(""))) : QVariant(code));
    row.insert(QStringLiteral("apply"), int(apply));
    row.insert(QStringLiteral("zero"), int(zero));
    run(addAPADJS, row, QStringLiteral("APADJS"));
    if (apply)
      run(updtADJCode, {{"apply", 1}, {"second", 0}, {"zero", int(zero)}, {"reversal", 0}, {"grp", group}, {"reason", reason}},
          QStringLiteral("ADJCODES"));
  }
  void remark(const QString& code, const QString& qualifier, bool fromLQ) {
    const QPair<QString, QString> pair{qualifier, code};
    if (remCodes.contains(pair)) return;
    remCodes.insert(pair);
    Row& r = row(*addREMCode);
    r.set("InsuranceCode", check.insuranceCode);
    r.set("Qualifier", qualifier);
    r.set("RemarkCode", code);
    r.set("ApplyZeroPayment", 0);
    r.set("Description", remarkText(code));
    r.write();
    if (fromLQ)
      run(addAPREMS, {{"ins", check.insuranceCode}, {"qual", qualifier}, {"code", code}}, QStringLiteral("APREMS"));
  }

  using Handler = void (State::*)();
  static const QHash<QString, Handler>& rules() {
    static const QHash<QString, Handler> table = {
        {QStringLiteral("BPR"), &State::onBPR}, {QStringLiteral("TRN"), &State::onTRN}, {QStringLiteral("N1"), &State::onN1},
        {QStringLiteral("N3"), &State::onN3},   {QStringLiteral("N4"), &State::onN4},   {QStringLiteral("RDM"), &State::onRDM},
        {QStringLiteral("LX"), &State::onLX},   {QStringLiteral("CLP"), &State::onCLP}, {QStringLiteral("CAS"), &State::onCAS},
        {QStringLiteral("NM1"), &State::onNM1}, {QStringLiteral("REF"), &State::onREF}, {QStringLiteral("PER"), &State::onPER},
        {QStringLiteral("QTY"), &State::onQTY}, {QStringLiteral("AMT"), &State::onAMT}, {QStringLiteral("DTM"), &State::onDTM},
        {QStringLiteral("MOA"), &State::onMOA}, {QStringLiteral("LQ"), &State::onLQ},   {QStringLiteral("SVC"), &State::onSVC},
        {QStringLiteral("PLB"), &State::onPLB},
    };
    return table;
  }

  void walk(const Progress& progress) {
    const EobIndex::CheckIdentity identity{QFileInfo(check.fileName).fileName(), check.interchangeControl,
                                           check.groupControl, check.transactionSetControl};
    const auto& table = rules();
    QElapsedTimer sinceReport;
    sinceReport.start();
    qint64 count = 0;
    while (seg->next()) {
      const QString& id = seg->id();
      if (id == QLatin1String("ISA")) {
        isa13 = el(13);
      } else if (id == QLatin1String("GS")) {
        gs06 = el(6);
      } else if (id == QLatin1String("ST")) {
        if (inSet) fail(QStringLiteral("the transaction set %1 ends without its SE").arg(st02));
        loop = QStringLiteral("1000");
        newHeader();
        st02 = el(2);
        inSet = !setComplete && identity.isSet(isa13, gs06, st02);
        foundSet = foundSet || inSet;
      } else if (id == QLatin1String("SE")) {
        if (inSet) {
          flush();
          setComplete = true;
          inSet = false;
        }
        loop = QStringLiteral("1000");
      } else if (inSet) {
        const auto it = table.constFind(id);
        if (it != table.constEnd()) (this->**it)();
      }
      if (progress && (++count & 255) == 0 && sinceReport.elapsed() >= 30) {
        progress(seg->position(), seg->size());
        sinceReport.restart();
      }
    }
    if (!foundSet)
      fail(QStringLiteral("it holds no transaction set %1 of interchange %2%3 (the end of the file was reached)")
               .arg(check.transactionSetControl, check.interchangeControl,
                    check.groupControl.isEmpty() ? QString() : QStringLiteral(", group ") + check.groupControl));
    if (!setComplete)
      fail(QStringLiteral("the transaction set %1 is cut off before its SE").arg(check.transactionSetControl));
    if (progress) progress(seg->size(), seg->size());
  }
};

Era835Reader::Era835Reader(Database& checkDb, const QString& mappingDbFile, CodeTables::Lookup* codes,
                           const CarrierDefaults& carrier)
    : s_(std::make_unique<State>(checkDb, mappingDbFile, codes, carrier)) {}

Era835Reader::~Era835Reader() = default;

void Era835Reader::read(const Check& check, const Progress& progress) {
  State& s = *s_;
  s.check = check;
  s.fileShown = QDir::toNativeSeparators(check.fileName);
  Database& db = s.db;
  // The mapping tables join the check's transaction: the new mapping rows
  // commit with the check's rows, or neither does.
  // The check's tables are built in one transaction; a cache that holds them
  // spares writing pages out twice before the commit.
  db.scalar(QStringLiteral("PRAGMA cache_size = -32768"));
  db.exec(QStringLiteral("ATTACH DATABASE :file AS \"mapping\""), {{"file", s.mappingFile}});
  struct Detach {
    Database& db;
    ~Detach() {
      try {
        db.exec(QStringLiteral("DETACH DATABASE \"mapping\""));
      } catch (...) {
      }
    }
  } detach{db};
  {
    Transaction unit(db);
    try {
      s.seg.emplace(check.fileName);
      // Bare tables, their indexes built once they are filled.
      WorkingTables::create(db, false);
      s.prepare();
      s.newHeader();
      s.walk(progress);
    } catch (const X12FileError& e) {
      throw Era835ReadError(QString::fromStdString(e.what()));
    }
    WorkingTables::createIndexes(db);
    // Statements hold the database; they go before the commit's end.
    s.updtADJCode.finish();
    s.qryAPADJS.finish();
    s.addAPADJS.finish();
    s.addAPREMS.finish();
    unit.commit();
  }
  s.seg.reset();
  s.scratch.clear();
  s.addERA1000.reset(); s.addERA2100.reset(); s.add2110.reset(); s.add2100CAS.reset(); s.add2110CAS.reset();
  s.addREF.reset(); s.addPER.reset(); s.addQTY.reset(); s.addAMT.reset(); s.addDTM.reset(); s.addMOA.reset();
  s.addLQ.reset(); s.addPLB.reset(); s.addADJCode.reset(); s.addREMCode.reset();
  s.updtADJCode = QSqlQuery(); s.qryAPADJS = QSqlQuery(); s.addAPADJS = QSqlQuery(); s.addAPREMS = QSqlQuery();
}

QString Era835Reader::claimStatusText(const QString& clp02) {
  bool ok = false;
  const int n = clp02.toInt(&ok);
  if (!ok) return QStringLiteral("Unknown");
  switch (n) {
    case 1: return QStringLiteral("Processed as Primary");
    case 2: return QStringLiteral("Processed as Secondary");
    case 3: return QStringLiteral("Processed as Tertiary");
    case 4: return QStringLiteral("Denied");
    case 5: return QStringLiteral("Pended");
    case 10: return QStringLiteral("Received not in Process");
    case 13: return QStringLiteral("Suspended");
    case 15: return QStringLiteral("Suspended Investigation wf");
    case 16: return QStringLiteral("Suspended return wm");
    case 17: return QStringLiteral("Suspended review pending");
    case 19: return QStringLiteral("Processed as Primary and Forwarded");
    case 20: return QStringLiteral("Processed as Secondary and Forwarded");
    case 21: return QStringLiteral("Processed as Tertiary and Forwarded");
    case 22: return QStringLiteral("Reversal of Prev Payment");
    case 23: return QStringLiteral("Not Our Claim Forwarded");
    case 25: return QStringLiteral("Predetermination Pricing");
    case 27: return QStringLiteral("Reviewed Not Advised");
    default: return QString(QLatin1String(""));
  }
}
