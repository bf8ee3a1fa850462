/*
 * Writes payments, adjustments and reversals against a practice charge: a new MWTRN row, a MWPAX
 * row linking it to the charge, and the changes to the charge and its claim. Those rows are
 * written at once, while patient and deposit balances are only summed in memory until flush()
 * writes them, so a unit of posting has to end with flush(). Codes, charges and applied sums are
 * read once and then served from memory, and the methods that change a charge's paid flags or
 * links keep those copies in step. Paid flags that change are noted with their earlier value.
 */
#include "autopost/PaymentWriters.h"

#include <QStringList>

#include "platform/Database.h"

namespace {

// The texts of the writers' steps, as the posting's log shows them.
const QString kStepTransaction = QStringLiteral("An error occured applying payment information");
const QString kStepDeposit = QStringLiteral("An error occured adjusting Deposit UnApplied information");
const QString kStepApplication = QStringLiteral("An error occured applying payment reference information");
// Appended to a step's text, so that a failed reversal reads differently in the log from a failed
// payment.
const QString kReversal = QStringLiteral(". Reversal.");

// The transaction row's fields in the table's order: the columns set per
// call are bound, the others hold the same value on every row and are part
// of the statement (values of our own, never of the data).
struct Field {
  const char* column;
  const char* value;  // ":name" bound per call, else the literal
};

// Every ":name" here needs a matching insert in writeTransaction. The other values go into the SQL
// as they stand, which is why the text literals 'A' and 'T' carry their own quotes.
const Field kTransactionFields[] = {
    {"Chart Number", ":chart"},         {"Case Number", ":cas"},           {"Claim Number", "0"},
    {"Date From", ":dat"},              {"Date To", ":dat2"},              {"Document Number", ":doc"},
    {"Description", ":dsc"},            {"Attending Provider", ":prv"},    {"Procedure Code", ":code"},
    {"Transaction Type", ":typ"},       {"Visit Number", "0"},             {"Visit Total in Series", "0"},
    {"Units", ":units"},                {"Minutes", "0"},                  {"Amount", ":amt"},
    {"Unapplied Amount", ":ua"},        {"Diagnosis 1", "0"},              {"Diagnosis 2", "0"},
    {"Diagnosis 3", "0"},               {"Diagnosis 4", "0"},              {"Claim Item Rejected", "0"},
    {"Accept Assignment 1", "0"},       {"Accept Assignment 2", "0"},      {"Accept Assignment 3", "0"},
    {"Billed To Insured 1", "0"},       {"Billed To Insured 2", "0"},      {"Billed To Insured 3", "0"},
    {"Guarantor Responsible", "1"},     {"Insurance 1 Responsible", "1"},  {"Insurance 2 Responsible", "1"},
    {"Insurance 3 Responsible", "1"},   {"Attorney Responsible", "1"},     {"Attorney Paid", "0"},
    {"Insurance 1 Paid", "0"},          {"Insurance 2 Paid", "0"},         {"Insurance 3 Paid", "0"},
    {"Guarantor Paid", "0"},            {"Date Created", ":created"},      {"Insurance 1 Amount Paid", "0"},
    {"Insurance 2 Amount Paid", "0"},   {"Insurance 3 Amount Paid", "0"},  {"Guarantor Amount Paid", "0"},
    {"Attorney Amount Paid", "0"},      {"Adjustment Amount", "0"},        {"Allowed Amount", "0"},
    {"CC Entry Number", "0"},           {"Deposit ID", ":dep"},            {"Check Number", ":chk"},
    {"Price Indicator", "'A'"},         {"Who Paid", ":wp"},               {"Documentation Type", "'T'"},
    {"Date Modified", ":mod"},          {"Facility", ":fac"},              {"Procedure Description", ":pdsc"},
    {"Statement Number", "0"},          {"Quantity", "0"},                 {"User Code", ":usr"},
};

// Columns and values grow in the same loop, so the nth value belongs to the nth column whatever
// the table's order. Only the column names are quoted; quoting the values would turn the bound
// names into something else.
QString insertTransactionSql() {
  QStringList cols, values;
  for (const Field& f : kTransactionFields) {
    cols << Database::quoted(QString::fromLatin1(f.column));
    values << QString::fromLatin1(f.value);
  }
  return QStringLiteral(R"(INSERT INTO "MWTRN" (%1) VALUES (%2))").arg(cols.join(", "), values.join(", "));
}

// Keeps the lock flag of the database error, so a caller can still tell a locked table from other
// failures. Being noreturn, it lets writeTransaction end its catch block without a return value.
[[noreturn]] void fail(const QString& step, const DbError& e) { throw PostingError(step, e.message(), e.isLock()); }

}  // namespace


PaymentWriters::PaymentWriters(Database& practice, const PostingContext& context)
    : db_(practice), sql_(practice), context_(context) {
  // Dates are bound as ISO text, formatted once here, so every row of this object carries the same
  // posting date, creation date and modification time.
  postingDate_ = context.postingDate.toString(QStringLiteral("yyyy-MM-dd"));
  today_ = context.today.toString(QStringLiteral("yyyy-MM-dd"));
  now_ = context.now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  qryTrnType_ = (QStringLiteral(R"(SELECT "Description", "Type" FROM "MWPRO" WHERE "Code 1" = :cod)"));
  // readCharge takes these columns by position, so a column added or moved here must be followed
  // there.
  qryCharge_ = (QStringLiteral(
      R"(SELECT "Entry Number", "Chart Number", "Case Number", "Claim Number", "Document Number", "Attending Provider",
                "Facility", "Insurance 1 Paid", "Insurance 2 Paid", "Insurance 3 Paid", "Amount" FROM "MWTRN"
         WHERE "Entry Number" = :ent)"));
  insertTransaction_ = insertTransactionSql();
  // The amount is added to the stored balance, with null taken as 0. An empty user code leaves the
  // row's present one in place; the code is bound under two names because the statement uses it
  // twice.
  patRef_ = (QStringLiteral(
      R"(UPDATE "MWPAT" SET "Patient Reference Balance" = COALESCE("Patient Reference Balance", 0) + :amt,
           "User Code" = CASE WHEN :usr = '' THEN "User Code" ELSE :usr2 END WHERE "Chart Number" = :chart)"));
  patLPay_ = (QStringLiteral(
      R"(UPDATE "MWPAT" SET "Last Payment Amount" = :lpamt, "Date of Last Payment" = :lpayd WHERE "Chart Number" = :chart)"));
  depUA_ = (QStringLiteral(
      R"(UPDATE "MWDEP" SET "Unapplied Amount" = COALESCE("Unapplied Amount", 0) + :amt WHERE "Entry Number" = :dep)"));
  pax_ = (QStringLiteral(
      R"(INSERT INTO "MWPAX" ("Charge Reference", "Payment Reference", "Payment Amount", "Who Paid", "Deposit ID", "Date Modified")
         VALUES (:chg, :pay, :pamt, :wp, :dep, :dat))"));
  // One query per insurance, stored at 1 to 3 so that the sequence is the index. It finds a charge
  // of the claim that this insurance is responsible for and whose paid flag is 0 or null; one such
  // row is enough to keep the claim open.
  for (int seq = 1; seq <= 3; ++seq)
    openCharges_[seq] = (QStringLiteral(
        R"(SELECT 1 FROM "MWTRN" WHERE "Claim Number" = :clm AND "Transaction Type" <= 'D' AND %1 = 1
             AND COALESCE(%2, 0) = 0 LIMIT 1)")
                                        .arg(Database::quoted(responsibleField(seq)), Database::quoted(paidField(seq))));
}

PaymentWriters::~PaymentWriters() = default;

QString PaymentWriters::paidAmountField(int s) { return QStringLiteral("Insurance %1 Amount Paid").arg(s); }
QString PaymentWriters::paidField(int s) { return QStringLiteral("Insurance %1 Paid").arg(s); }
QString PaymentWriters::responsibleField(int s) { return QStringLiteral("Insurance %1 Responsible").arg(s); }
QString PaymentWriters::claimStatusField(int s) { return QStringLiteral("Claim Status %1").arg(s); }

// Calls codeType first only to have the code in the cache. The marker is compared rather than
// codeType's result, since that is empty both for an unknown code and for a code whose type is
// empty.
bool PaymentWriters::codeExists(const QString& code) {
  codeType(code);
  return codes_.value(code).first != QLatin1String("\x01");
}

// Looks a code up once and remembers misses as well as hits. The pair holds type first and
// description second, the reverse of the query's columns; writeTransaction takes the description
// from it.
QString PaymentWriters::codeType(const QString& code) {
  auto it = codes_.constFind(code);
  if (it == codes_.constEnd()) {
    QPair<QString, QString> found{QStringLiteral("\x01"), QString()};  // no such code
    NativeStatement& q = sql_.run(qryTrnType_, {{"cod", code}}, QStringLiteral("MWPRO"));
    if (q.hasRow()) found = {q.value(1).toString(), q.value(0).toString()};
    q.finish();
    it = codes_.insert(code, found);
  }
  return it->first == QLatin1String("\x01") ? QString() : it->first;
}

// Fills c and returns true, or returns false and leaves c as it was. A missing charge is
// remembered as an empty optional, so it is not queried again either.
bool PaymentWriters::readCharge(qint64 entry, Charge& c) {
  // A charge's own fields do not change during a unit; its paid flags are
  // only changed here, so the copy read first stays true.
  const auto cached = charges_.constFind(entry);
  if (cached != charges_.constEnd()) {
    if (!cached->has_value()) return false;
    c = **cached;
    return true;
  }
  NativeStatement& q = sql_.run(qryCharge_, {{"ent", entry}}, QStringLiteral("MWTRN"));
  const bool found = q.hasRow();
  if (found) {
    c.entry = q.value(0).toLongLong();
    c.chart = q.value(1).toString();
    c.caseNumber = q.value(2).toLongLong();
    c.claimNumber = q.value(3).toLongLong();
    c.document = q.value(4).toString();
    c.provider = q.value(5).toString();
    c.facility = q.value(6).toString();
    // Column 6 is the facility, so insurance 1 is read from column 7 and insurance 3 from column
    // 9. The flags stay QVariants because notePaidFlag treats null differently from 0.
    for (int i = 1; i <= 3; ++i) c.paid[i] = q.value(6 + i);
    c.amount = Money::fromRaw(q.value(10).toLongLong());
  }
  q.finish();
  charges_.insert(entry, found ? std::optional<Charge>(c) : std::nullopt);
  return found;
}

// No value means there is no such charge, which a caller can tell apart from a charge of 0.
std::optional<Money> PaymentWriters::chargeAmount(qint64 entry) {
  Charge c;
  if (!readCharge(entry, c)) return std::nullopt;
  return c.amount;
}

// Inserts the row and returns its entry number, which the MWPAX link needs. The code must already
// be in the cache, which both callers ensure through codeExists; otherwise the procedure
// description would be empty.
qint64 PaymentWriters::writeTransaction(const Charge& c, int sequence, Money stored, Money unapplied, qint64 deposit,
                                        const QString& checkNumber, const QString& code, const QString& type,
                                        const QString& description, const QString& step) {
  try {
    QVariantMap p;
    // Units are stored in Money's raw scale, so one unit is the raw form of 1 and not the plain
    // integer.
    p.insert("units", qlonglong(Money::fromInt(1).raw()));
    p.insert("chart", c.chart.left(8));
    p.insert("cas", c.caseNumber);
    p.insert("dat", postingDate_);
    p.insert("dat2", postingDate_);
    p.insert("doc", c.document);
    p.insert("dsc", description.left(30));
    p.insert("prv", c.provider);
    p.insert("code", code);
    p.insert("typ", type);
    p.insert("amt", qlonglong(stored.raw()));
    p.insert("ua", qlonglong(unapplied.raw()));
    p.insert("created", today_);
    p.insert("dep", deposit);
    p.insert("chk", checkNumber.left(15));
    p.insert("wp", QString::number(sequence));
    p.insert("mod", now_);
    p.insert("fac", c.facility);
    p.insert("pdsc", codes_.value(code).second);
    p.insert("usr", context_.userCode);
    NativeStatement& q = sql_.run(insertTransaction_, p, QStringLiteral("MWTRN"));
    const qint64 entry = q.lastInsertId();
    // Thrown inside the try block, so a row without a usable number leaves as a PostingError with
    // the step, like a failed insert.
    if (entry <= 0) throw DbError(QStringLiteral("The new transaction has no entry number."), 0, QStringLiteral("MWTRN"));
    return entry;
  } catch (const DbError& e) {
    fail(step, e);
  }
}

// Sums the change per chart for flush(). The contains test has to come before the operator[]
// below, which creates the entry; otherwise the chart would never enter patientOrder_ and flush()
// would skip it.
void PaymentWriters::updtPatRef(const QString& chart, Money amount, const QString&) {
  if (!patients_.contains(chart)) patientOrder_ << chart;
  patients_[chart].balance += amount;
}

// Changes to one deposit add up to a single update: -50 and then -30 reach the table as -80.
void PaymentWriters::updtDepUA(qint64 deposit, Money amount, const QString&) { deposits_[deposit] += amount; }

// Writes the summed balances, patients in the order they were first touched, then deposits. The
// sums are cleared only after both loops succeed; after a throw they are still held, and running
// it again would add them a second time to any row whose update was kept.
void PaymentWriters::flush() {
  try {
    for (const QString& chart : patientOrder_) {
      const PatientChange& p = patients_.value(chart);
      sql_.run(patRef_, {{"amt", qlonglong(p.balance.raw())}, {"usr", context_.userCode}, {"usr2", context_.userCode},
                         {"chart", chart}},
               QStringLiteral("MWPAT"));
      // The last payment is replaced, not added to, and only for charts that got a payment of type
      // I. With several in one unit, the latest one counts.
      if (p.lastPayment)
        sql_.run(patLPay_, {{"lpamt", qlonglong(p.lastPaymentAmount.raw())}, {"lpayd", postingDate_}, {"chart", chart}},
                 QStringLiteral("MWPAT"));
    }
  } catch (const DbError& e) {
    fail(kStepTransaction, e);
  }
  try {
    for (auto it = deposits_.cbegin(); it != deposits_.cend(); ++it)
      sql_.run(depUA_, {{"amt", qlonglong(it.value().raw())}, {"dep", it.key()}}, QStringLiteral("MWDEP"));
  } catch (const DbError& e) {
    fail(kStepDeposit, e);
  }
  patients_.clear();
  patientOrder_.clear();
  deposits_.clear();
}

// Sum of the amounts linked to the charge, leaving out links from transactions of type P. Payments
// are linked as negative amounts, so links of -80 and -15 give -95. The sum is read once and then
// carried on by addNewPax.
Money PaymentWriters::appliedToCharge(qint64 entry) {
  auto it = applied_.find(entry);
  if (it == applied_.end())
    it = applied_.insert(entry, Money::fromRaw(sql_.scalar(QStringLiteral(
        R"(SELECT COALESCE(SUM(x."Payment Amount"), 0) FROM "MWPAX" x JOIN "MWTRN" t ON t."Entry Number" = x."Payment Reference"
           WHERE x."Charge Reference" = :ent AND t."Transaction Type" <> 'P')"),
        {{"ent", entry}}).toLongLong()));
  return *it;
}

void PaymentWriters::addNewPax(qint64 charge, qint64 payment, Money amount, int sequence, qint64 deposit,
                               const QString& type, const QString& step) {
  auto known = applied_.find(charge);
  // Only a sum already read needs the new amount; one read later finds the row in the table. Type
  // P is left out to match the query in appliedToCharge.
  if (known != applied_.end() && type != QLatin1String("P")) *known += amount;
  try {
    sql_.run(pax_,
            {{"chg", charge}, {"pay", payment}, {"pamt", qlonglong(amount.raw())}, {"wp", QString::number(sequence)},
             {"dep", deposit}, {"dat", now_}},
            QStringLiteral("MWPAX"));
  } catch (const DbError& e) {
    fail(step, e);
  }
}


// Adds a signed amount to one of the charge's amount columns, taking null as 0 because null plus a
// number would stay null. When a flag name is given, the flag is set to 1 in the same update.
void PaymentWriters::addToCharge(qint64 charge, const QString& field, Money amount, const QString& paidFlag) {
  const QString flag = paidFlag.isEmpty() ? QString() : QStringLiteral(", %1 = 1").arg(Database::quoted(paidFlag));
  sql_.run(QStringLiteral(R"(UPDATE "MWTRN" SET %1 = COALESCE(%1, 0) + :amt%2,
             "User Code" = CASE WHEN :usr = '' THEN "User Code" ELSE :usr2 END, "Date Modified" = :mod
           WHERE "Entry Number" = :ent)")
               .arg(Database::quoted(field), flag),
           {{"amt", qlonglong(amount.raw())}, {"usr", context_.userCode}, {"usr2", context_.userCode},
            {"mod", now_}, {"ent", charge}},
           QStringLiteral("MWTRN"));
}

// Records a flag change without writing it; addToCharge does the write. The earlier value comes
// from the caller's copy, since the cached charge is updated here. A null flag counts as changed
// whatever the new value.
void PaymentWriters::notePaidFlag(const Charge& c, int sequence, bool value) {
  const QVariant before = c.paid[sequence];
  auto cached = charges_.find(c.entry);
  if (cached != charges_.end() && cached->has_value()) (*cached)->paid[sequence] = qlonglong(value ? 1 : 0);
  if (!before.isNull() && (before.toLongLong() != 0) == value) return;
  const QPair<qint64, QString> key{c.entry, paidField(sequence)};
  // The first note for a charge and flag stands, so the value kept is the one from before the
  // first change, even if the flag is switched again.
  if (flagNoted_.contains(key)) return;
  flagNoted_.insert(key, true);
  flagChanges_ << FlagChange{c.entry, paidField(sequence), before};
}

// Unlike notePaidFlag, reads the flag from the table and writes the new value itself. A flag that
// already holds the value is left alone, but null is not taken as false: it is noted and becomes
// 0.
void PaymentWriters::setPaidFlag(qint64 charge, const QString& field, bool value) {
  const QVariant before =
      sql_.scalar(QStringLiteral(R"(SELECT %1 FROM "MWTRN" WHERE "Entry Number" = :ent)").arg(Database::quoted(field)),
                 {{"ent", charge}});
  const bool was = !before.isNull() && before.toLongLong() != 0;
  if (!before.isNull() && was == value) return;
  const QPair<qint64, QString> key{charge, field};
  if (!flagNoted_.contains(key)) {
    flagNoted_.insert(key, true);
    flagChanges_ << FlagChange{charge, field, before};
  }
  auto cached = charges_.find(charge);
  // Keeps the cached charge equal to the row, so a later readCharge returns the new flag.
  for (int seq = 1; seq <= 3; ++seq)
    if (field == paidField(seq) && cached != charges_.end() && cached->has_value())
      (*cached)->paid[seq] = qlonglong(value ? 1 : 0);
  sql_.run(QStringLiteral(R"(UPDATE "MWTRN" SET %1 = :v WHERE "Entry Number" = :ent)").arg(Database::quoted(field)),
           {{"v", int(value)}, {"ent", charge}}, QStringLiteral("MWTRN"));
}

// Sets the claim's status for this insurance only when no open charge is left. With two unpaid
// charges, paying the first changes nothing and paying the second sets the status. The charge's
// own flag must be written beforehand, or it would itself count as open.
void PaymentWriters::markClaimWhenDone(const Charge& c, int sequence, const QString& status) {
  const bool open = sql_.exists(openCharges_[sequence], {{"clm", c.claimNumber}});
  if (open) return;
  sql_.run(QStringLiteral(R"(UPDATE "MWCLA" SET %1 = :stat, "User Code" = CASE WHEN :usr = '' THEN "User Code" ELSE :usr2 END
           WHERE "Claim Number" = :clm AND "Chart Number" = :chart)")
               .arg(Database::quoted(claimStatusField(sequence))),
           {{"stat", status}, {"usr", context_.userCode}, {"usr2", context_.userCode}, {"clm", c.claimNumber},
            {"chart", c.chart}},
           QStringLiteral("MWCLA"));
}

// Posts one payment or adjustment and returns its entry number, or 0 with nothing written when the
// code or charge is unknown or the sequence is not 1 to 3. Amounts change sign on the way in: an
// amount of 100 with 80 applied is stored as -100, leaves -20 unapplied and is linked with -80.
qint64 PaymentWriters::AddPayDetail(qint64 chargeEntry, int sequence, Money amount, Money applied, qint64 deposit,
                                    const QString& checkNumber, const QString& code, const QString& description,
                                    bool depositFlag, bool zeroAmount) {
  Charge c;
  if (!codeExists(code) || sequence < 1 || sequence > 3 || chargeEntry <= 0 || !readCharge(chargeEntry, c)) return 0;
  const QString type = codeType(code);
  const Money stored = zeroAmount ? Money() : -amount;
  // The row is written with the unapplied rest it ends with: the amount less
  // what is applied to the charge (a deductible keeps 0).
  const Money unapplied = zeroAmount ? Money() : stored + applied;
  const qint64 entry =
      writeTransaction(c, sequence, stored, unapplied, deposit, checkNumber, code, type, description, kStepTransaction);
  updtPatRef(c.chart, stored, kStepTransaction);
  if (type == QLatin1String("I")) {
    // Relies on updtPatRef having just registered the chart, since flush() walks patientOrder_ and
    // not the map.
    PatientChange& p = patients_[c.chart];
    p.lastPayment = true;
    p.lastPaymentAmount = stored;
  }
  if (depositFlag) updtDepUA(deposit, stored, kStepDeposit);
  addNewPax(chargeEntry, entry, -applied, sequence, deposit, type, kStepApplication);
  // For these types a zero amount skips the paid flag and the paid total, yet the claim is still
  // checked, as its other charges may already be done.
  if (type == QLatin1String("I") || type == QLatin1String("P")) {
    if (!zeroAmount) {
      notePaidFlag(c, sequence, true);
      addToCharge(chargeEntry, paidAmountField(sequence), -applied, paidField(sequence));
    }
    markClaimWhenDone(c, sequence, QStringLiteral("6"));
  } else if (!zeroAmount && (type == QLatin1String("S") || type == QLatin1String("T") || type == QLatin1String("U"))) {
    // Adjustments go into their own total and leave the paid flags alone, so they do not close a
    // claim.
    addToCharge(chargeEntry, QStringLiteral("Adjustment Amount"), -applied);
  }
  return entry;
}

// Posts the reversal of a payment or adjustment, with the same checks and the same 0 result as
// AddPayDetail. An amount of -80 with -80 applied is stored as 80 and leaves 80 - 80 = 0
// unapplied.
qint64 PaymentWriters::AddReversalDetail(qint64 chargeEntry, int sequence, Money amount, Money applied, qint64 deposit,
                                         const QString& checkNumber, const QString& code, const QString& description,
                                         bool depositFlag, bool clearPaid) {
  Charge c;
  if (!codeExists(code) || sequence < 1 || sequence > 3 || chargeEntry <= 0 || !readCharge(chargeEntry, c)) return 0;
  const QString type = codeType(code);
  // A code of type P is stored with 0 here whatever the amount, where AddPayDetail leaves that
  // choice to its zeroAmount argument.
  const bool zeroCode = type == QLatin1String("P");
  const Money stored = zeroCode ? Money() : -amount;
  const Money unapplied = zeroCode ? Money() : stored + applied;
  const qint64 entry = writeTransaction(c, sequence, stored, unapplied, deposit, checkNumber, code, type, description,
                                        kStepTransaction + kReversal);
  updtPatRef(c.chart, stored, kStepTransaction + kReversal);
  if (depositFlag) updtDepUA(deposit, stored, kStepDeposit + kReversal);
  addNewPax(chargeEntry, entry, -amount, sequence, deposit, type, kStepApplication + kReversal);
  if (type == QLatin1String("V")) {
    if (clearPaid) {
      setPaidFlag(chargeEntry, paidField(sequence), false);
      sql_.run(QStringLiteral(R"(UPDATE "MWTRN" SET "User Code" = CASE WHEN :usr = '' THEN "User Code" ELSE :usr2 END
               WHERE "Entry Number" = :ent)"),
               {{"usr", context_.userCode}, {"usr2", context_.userCode}, {"ent", chargeEntry}}, QStringLiteral("MWTRN"));
      markClaimWhenDone(c, sequence, QStringLiteral("2"));
    }
    // Done for type V whether or not the paid flag was cleared; reversals of other types leave the
    // charge row unchanged.
    addToCharge(chargeEntry, QStringLiteral("Adjustment Amount"), -applied);
  }
  return entry;
}
