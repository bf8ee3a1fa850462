#include "autopost/PaymentWriters.h"

#include <QStringList>

#include "platform/Database.h"

namespace {

// The texts of the writers' steps, as the posting's log shows them.
const QString kStepTransaction = QStringLiteral("An error occured applying payment information");
const QString kStepDeposit = QStringLiteral("An error occured adjusting Deposit UnApplied information");
const QString kStepApplication = QStringLiteral("An error occured applying payment reference information");
const QString kStepUnapplied = QStringLiteral("An error occured adjusting payment unapplied information");
const QString kReversal = QStringLiteral(". Reversal.");

// The transaction row's fields and what they hold, in the table's order;
// ":"-names are set per call, the others are the same on every row.
struct Field {
  const char* column;
  const char* param;
  QVariant fixed = {};
};

QList<Field> transactionFields() {
  QList<Field> f = {{"Chart Number", "chart"},      {"Case Number", "cas"},        {"Claim Number", "", 0},
                    {"Date From", "dat"},           {"Date To", "dat2"},           {"Document Number", "doc"},
                    {"Description", "dsc"},         {"Attending Provider", "prv"}, {"Procedure Code", "code"},
                    {"Transaction Type", "typ"},    {"Visit Number", "", 0},       {"Visit Total in Series", "", 0},
                    {"Units", "", qlonglong(Money::fromInt(1).raw())},
                    {"Minutes", "", 0},             {"Amount", "amt"},             {"Unapplied Amount", "ua"}};
  for (const char* c : {"Diagnosis 1", "Diagnosis 2", "Diagnosis 3", "Diagnosis 4", "Claim Item Rejected",
                        "Accept Assignment 1", "Accept Assignment 2", "Accept Assignment 3", "Billed To Insured 1",
                        "Billed To Insured 2", "Billed To Insured 3"})
    f << Field{c, "", 0};
  for (const char* c : {"Guarantor Responsible", "Insurance 1 Responsible", "Insurance 2 Responsible",
                        "Insurance 3 Responsible", "Attorney Responsible"})
    f << Field{c, "", 1};
  for (const char* c : {"Attorney Paid", "Insurance 1 Paid", "Insurance 2 Paid", "Insurance 3 Paid", "Guarantor Paid"})
    f << Field{c, "", 0};
  f << Field{"Date Created", "created"};
  for (const char* c : {"Insurance 1 Amount Paid", "Insurance 2 Amount Paid", "Insurance 3 Amount Paid",
                        "Guarantor Amount Paid", "Attorney Amount Paid", "Adjustment Amount", "Allowed Amount",
                        "CC Entry Number"})
    f << Field{c, "", 0};
  f << Field{"Deposit ID", "dep"} << Field{"Check Number", "chk"} << Field{"Price Indicator", "", QStringLiteral("A")}
    << Field{"Who Paid", "wp"} << Field{"Documentation Type", "", QStringLiteral("T")} << Field{"Date Modified", "mod"}
    << Field{"Facility", "fac"} << Field{"Procedure Description", "pdsc"} << Field{"Statement Number", "", 0}
    << Field{"Quantity", "", 0} << Field{"User Code", "usr"};
  return f;
}

QString insertTransactionSql() {
  QStringList cols, values;
  for (const Field& f : transactionFields()) {
    cols << Database::quoted(QString::fromLatin1(f.column));
    values << (f.param[0] ? QStringLiteral(":") + QString::fromLatin1(f.param) : QStringLiteral(":f_") + QString::number(values.size()));
  }
  return QStringLiteral(R"(INSERT INTO "MWTRN" (%1) VALUES (%2))").arg(cols.join(", "), values.join(", "));
}

QVariantMap fixedValues() {
  QVariantMap out;
  int i = 0;
  for (const Field& f : transactionFields()) {
    if (!f.param[0]) out.insert(QStringLiteral("f_") + QString::number(i), f.fixed);
    ++i;
  }
  return out;
}

[[noreturn]] void fail(const QString& step, const DbError& e) { throw PostingError(step, e.message(), e.isLock()); }

}  // namespace

struct PaymentWriters::Charge {
  qint64 entry = 0;
  QString chart, document, provider, facility;
  qint64 caseNumber = 0, claimNumber = 0;
};

PaymentWriters::PaymentWriters(Database& practice, const PostingContext& context) : db_(practice), context_(context) {
  qryTrnType_ = db_.prepare(QStringLiteral(R"(SELECT "Description", "Type" FROM "MWPRO" WHERE "Code 1" = :cod)"));
  qryCharge_ = db_.prepare(QStringLiteral(
      R"(SELECT "Entry Number", "Chart Number", "Case Number", "Claim Number", "Document Number", "Attending Provider",
                "Facility" FROM "MWTRN" WHERE "Entry Number" = :ent)"));
  insertTransaction_ = db_.prepare(insertTransactionSql());
  patRef_ = db_.prepare(QStringLiteral(
      R"(UPDATE "MWPAT" SET "Patient Reference Balance" = COALESCE("Patient Reference Balance", 0) + :amt,
           "User Code" = CASE WHEN :usr = '' THEN "User Code" ELSE :usr2 END WHERE "Chart Number" = :chart)"));
  patLPay_ = db_.prepare(QStringLiteral(
      R"(UPDATE "MWPAT" SET "Last Payment Amount" = :lpamt, "Date of Last Payment" = :lpayd WHERE "Chart Number" = :chart)"));
  depUA_ = db_.prepare(QStringLiteral(
      R"(UPDATE "MWDEP" SET "Unapplied Amount" = COALESCE("Unapplied Amount", 0) + :amt WHERE "Entry Number" = :dep)"));
  pax_ = db_.prepare(QStringLiteral(
      R"(INSERT INTO "MWPAX" ("Charge Reference", "Payment Reference", "Payment Amount", "Who Paid", "Deposit ID", "Date Modified")
         VALUES (:chg, :pay, :pamt, :wp, :dep, :dat))"));
  unapplied_ = db_.prepare(QStringLiteral(
      R"(UPDATE "MWTRN" SET "Unapplied Amount" = CASE WHEN :zero = 1 THEN 0 ELSE COALESCE("Unapplied Amount", 0) + :amt END,
           "User Code" = :usr WHERE "Entry Number" = :ent)"));
  for (int seq = 1; seq <= 3; ++seq)
    openCharges_[seq] = db_.prepare(QStringLiteral(
        R"(SELECT 1 FROM "MWTRN" WHERE "Claim Number" = :clm AND "Transaction Type" <= 'D' AND %1 = 1
             AND COALESCE(%2, 0) = 0 LIMIT 1)")
                                        .arg(Database::quoted(responsibleField(seq)), Database::quoted(paidField(seq))));
}

PaymentWriters::~PaymentWriters() = default;

QString PaymentWriters::paidAmountField(int s) { return QStringLiteral("Insurance %1 Amount Paid").arg(s); }
QString PaymentWriters::paidField(int s) { return QStringLiteral("Insurance %1 Paid").arg(s); }
QString PaymentWriters::responsibleField(int s) { return QStringLiteral("Insurance %1 Responsible").arg(s); }
QString PaymentWriters::claimStatusField(int s) { return QStringLiteral("Claim Status %1").arg(s); }

bool PaymentWriters::codeExists(const QString& code) {
  codeType(code);
  return codes_.value(code).first != QLatin1String("\x01");
}

QString PaymentWriters::codeType(const QString& code) {
  auto it = codes_.constFind(code);
  if (it == codes_.constEnd()) {
    QPair<QString, QString> found{QStringLiteral("\x01"), QString()};  // no such code
    db_.run(qryTrnType_, {{"cod", code}}, QStringLiteral("MWPRO"));
    if (qryTrnType_.next()) found = {qryTrnType_.value(1).toString(), qryTrnType_.value(0).toString()};
    qryTrnType_.finish();
    it = codes_.insert(code, found);
  }
  return it->first == QLatin1String("\x01") ? QString() : it->first;
}

bool PaymentWriters::readCharge(qint64 entry, Charge& c) {
  db_.run(qryCharge_, {{"ent", entry}}, QStringLiteral("MWTRN"));
  const bool found = qryCharge_.next();
  if (found) {
    c.entry = qryCharge_.value(0).toLongLong();
    c.chart = qryCharge_.value(1).toString();
    c.caseNumber = qryCharge_.value(2).toLongLong();
    c.claimNumber = qryCharge_.value(3).toLongLong();
    c.document = qryCharge_.value(4).toString();
    c.provider = qryCharge_.value(5).toString();
    c.facility = qryCharge_.value(6).toString();
  }
  qryCharge_.finish();
  return found;
}

qint64 PaymentWriters::writeTransaction(const Charge& c, int sequence, Money stored, qint64 deposit,
                                        const QString& checkNumber, const QString& code, const QString& type,
                                        const QString& description, const QString& step) {
  try {
    QVariantMap p = fixedValues();
    p.insert("chart", c.chart.left(8));
    p.insert("cas", c.caseNumber);
    p.insert("dat", context_.postingDate);
    p.insert("dat2", context_.postingDate);
    p.insert("doc", c.document);
    p.insert("dsc", description.left(30));
    p.insert("prv", c.provider);
    p.insert("code", code);
    p.insert("typ", type);
    p.insert("amt", qlonglong(stored.raw()));
    p.insert("ua", qlonglong(stored.raw()));
    p.insert("created", context_.today);
    p.insert("dep", deposit);
    p.insert("chk", checkNumber.left(15));
    p.insert("wp", QString::number(sequence));
    p.insert("mod", context_.now);
    p.insert("fac", c.facility);
    p.insert("pdsc", codes_.value(code).second);
    p.insert("usr", context_.userCode);
    db_.run(insertTransaction_, p, QStringLiteral("MWTRN"));
    const qint64 entry = insertTransaction_.lastInsertId().toLongLong();
    insertTransaction_.finish();
    if (entry <= 0) throw DbError(QStringLiteral("The new transaction has no entry number."), 0, QStringLiteral("MWTRN"));
    return entry;
  } catch (const DbError& e) {
    fail(step, e);
  }
}

void PaymentWriters::updtPatRef(const QString& chart, Money amount, const QString& step) {
  try {
    db_.run(patRef_, {{"amt", qlonglong(amount.raw())}, {"usr", context_.userCode}, {"usr2", context_.userCode}, {"chart", chart}},
            QStringLiteral("MWPAT"));
  } catch (const DbError& e) {
    fail(step, e);
  }
}

void PaymentWriters::updtDepUA(qint64 deposit, Money amount, const QString& step) {
  try {
    db_.run(depUA_, {{"amt", qlonglong(amount.raw())}, {"dep", deposit}}, QStringLiteral("MWDEP"));
  } catch (const DbError& e) {
    fail(step, e);
  }
}

void PaymentWriters::addNewPax(qint64 charge, qint64 payment, Money amount, int sequence, qint64 deposit,
                               const QString& step) {
  try {
    db_.run(pax_,
            {{"chg", charge}, {"pay", payment}, {"pamt", qlonglong(amount.raw())}, {"wp", QString::number(sequence)},
             {"dep", deposit}, {"dat", context_.now}},
            QStringLiteral("MWPAX"));
  } catch (const DbError& e) {
    fail(step, e);
  }
}

void PaymentWriters::addToUnapplied(qint64 entry, Money amount, bool setZero, const QString& step) {
  try {
    db_.run(unapplied_,
            {{"zero", int(setZero)}, {"amt", qlonglong(amount.raw())}, {"usr", context_.userCode}, {"ent", entry}},
            QStringLiteral("MWTRN"));
  } catch (const DbError& e) {
    fail(step, e);
  }
}

void PaymentWriters::addToCharge(qint64 charge, const QString& field, Money amount) {
  db_.exec(QStringLiteral(R"(UPDATE "MWTRN" SET %1 = COALESCE(%1, 0) + :amt,
             "User Code" = CASE WHEN :usr = '' THEN "User Code" ELSE :usr2 END, "Date Modified" = :mod
           WHERE "Entry Number" = :ent)")
               .arg(Database::quoted(field)),
           {{"amt", qlonglong(amount.raw())}, {"usr", context_.userCode}, {"usr2", context_.userCode},
            {"mod", context_.now}, {"ent", charge}},
           QStringLiteral("MWTRN"));
}

void PaymentWriters::setPaidFlag(qint64 charge, const QString& field, bool value) {
  const QVariant before =
      db_.scalar(QStringLiteral(R"(SELECT %1 FROM "MWTRN" WHERE "Entry Number" = :ent)").arg(Database::quoted(field)),
                 {{"ent", charge}});
  const bool was = !before.isNull() && before.toLongLong() != 0;
  if (!before.isNull() && was == value) return;
  const QPair<qint64, QString> key{charge, field};
  if (!flagNoted_.contains(key)) {
    flagNoted_.insert(key, true);
    flagChanges_ << FlagChange{charge, field, before};
  }
  db_.exec(QStringLiteral(R"(UPDATE "MWTRN" SET %1 = :v WHERE "Entry Number" = :ent)").arg(Database::quoted(field)),
           {{"v", int(value)}, {"ent", charge}}, QStringLiteral("MWTRN"));
}

void PaymentWriters::markClaimWhenDone(const Charge& c, int sequence, const QString& status) {
  QSqlQuery& q = openCharges_[sequence];
  db_.run(q, {{"clm", c.claimNumber}}, QStringLiteral("MWTRN"));
  const bool open = q.next();
  q.finish();
  if (open) return;
  db_.exec(QStringLiteral(R"(UPDATE "MWCLA" SET %1 = :stat, "User Code" = CASE WHEN :usr = '' THEN "User Code" ELSE :usr2 END
           WHERE "Claim Number" = :clm AND "Chart Number" = :chart)")
               .arg(Database::quoted(claimStatusField(sequence))),
           {{"stat", status}, {"usr", context_.userCode}, {"usr2", context_.userCode}, {"clm", c.claimNumber},
            {"chart", c.chart}},
           QStringLiteral("MWCLA"));
}

qint64 PaymentWriters::AddPayDetail(qint64 chargeEntry, int sequence, Money amount, Money applied, qint64 deposit,
                                    const QString& checkNumber, const QString& code, const QString& description,
                                    bool depositFlag, bool zeroAmount) {
  Charge c;
  if (!codeExists(code) || sequence < 1 || sequence > 3 || chargeEntry <= 0 || !readCharge(chargeEntry, c)) return 0;
  const QString type = codeType(code);
  const Money stored = zeroAmount ? Money() : -amount;
  const qint64 entry = writeTransaction(c, sequence, stored, deposit, checkNumber, code, type, description, kStepTransaction);
  updtPatRef(c.chart, stored, kStepTransaction);
  if (type == QLatin1String("I")) {
    try {
      db_.run(patLPay_, {{"lpamt", qlonglong(stored.raw())}, {"lpayd", context_.postingDate}, {"chart", c.chart}},
              QStringLiteral("MWPAT"));
    } catch (const DbError& e) {
      fail(kStepTransaction, e);
    }
  }
  if (depositFlag) updtDepUA(deposit, stored, kStepDeposit);
  addNewPax(chargeEntry, entry, -applied, sequence, deposit, kStepApplication);
  if (!zeroAmount) addToUnapplied(entry, applied, false, kStepUnapplied);
  if (type == QLatin1String("I") || type == QLatin1String("P")) {
    if (!zeroAmount) {
      addToCharge(chargeEntry, paidAmountField(sequence), -applied);
      setPaidFlag(chargeEntry, paidField(sequence), true);
    }
    markClaimWhenDone(c, sequence, QStringLiteral("6"));
  } else if (!zeroAmount && (type == QLatin1String("S") || type == QLatin1String("T") || type == QLatin1String("U"))) {
    addToCharge(chargeEntry, QStringLiteral("Adjustment Amount"), -applied);
  }
  return entry;
}

qint64 PaymentWriters::AddReversalDetail(qint64 chargeEntry, int sequence, Money amount, Money applied, qint64 deposit,
                                         const QString& checkNumber, const QString& code, const QString& description,
                                         bool depositFlag, bool clearPaid) {
  Charge c;
  if (!codeExists(code) || sequence < 1 || sequence > 3 || chargeEntry <= 0 || !readCharge(chargeEntry, c)) return 0;
  const QString type = codeType(code);
  const bool zeroCode = type == QLatin1String("P");
  const Money stored = zeroCode ? Money() : -amount;
  const qint64 entry =
      writeTransaction(c, sequence, stored, deposit, checkNumber, code, type, description, kStepTransaction + kReversal);
  updtPatRef(c.chart, stored, kStepTransaction + kReversal);
  if (depositFlag) updtDepUA(deposit, stored, kStepDeposit + kReversal);
  addNewPax(chargeEntry, entry, -amount, sequence, deposit, kStepApplication + kReversal);
  addToUnapplied(entry, applied, zeroCode, kStepUnapplied + kReversal);
  if (type == QLatin1String("V")) {
    if (clearPaid) {
      setPaidFlag(chargeEntry, paidField(sequence), false);
      db_.exec(QStringLiteral(R"(UPDATE "MWTRN" SET "User Code" = CASE WHEN :usr = '' THEN "User Code" ELSE :usr2 END
               WHERE "Entry Number" = :ent)"),
               {{"usr", context_.userCode}, {"usr2", context_.userCode}, {"ent", chargeEntry}}, QStringLiteral("MWTRN"));
      markClaimWhenDone(c, sequence, QStringLiteral("2"));
    }
    addToCharge(chargeEntry, QStringLiteral("Adjustment Amount"), -applied);
  }
  return entry;
}
