/*
 * Turns a status rule and claim filters into SQL that picks receivers, billing groups, claims and
 * service lines, and reads the results row by row. RowQuery runs a statement and hands out
 * QueryRow objects, which read from the statement while it stands on their row and from a copy
 * afterwards. CreateClaimChargesTable must run first, on the same database with the same rule and
 * filters: ClaimsSql, the service line statements and ClaimWalkSql take their claims from the
 * order table it fills. It numbers the claims once, so those results come in one order and can be
 * read side by side.
 */
#include "claims/ClaimSelection.h"

#include <QRegularExpression>
#include <QSet>
#include <QSqlRecord>
#include <algorithm>
#include <cstring>

#include "platform/Database.h"

// ---------------------------------------------------------------------------
// Rows

QueryColumns::QueryColumns(const QStringList& names) : names_(names) {
  // When two columns share a name, the first keeps it. For "Code" and "CODE", exact_ maps them to
  // 0 and 1 while folded_ maps their common folded form to 0, so an exact match still reaches the
  // second.
  for (int i = 0; i < names.size(); ++i) {
    if (!exact_.contains(names[i])) exact_.insert(names[i], i);
    const QString key = names[i].toCaseFolded();
    if (!folded_.contains(key)) folded_.insert(key, i);
  }
}

// Looks the name up exactly first and by folded case second; -1 means that neither table has it.
// The answer, -1 included, is kept in a slot chosen by the address of the name's characters, so a
// repeated call with the same buffer needs no hashing of the text.
int QueryColumns::indexOf(const QString& name) const {
  const QChar* text = name.constData();
  // The shift by 54 leaves the top 10 bits of the product, so slots run from 0 to 1023 and recent_
  // must have at least 1024 entries.
  Recent& slot = recent_[(quint64(quintptr(text)) * 0x9E3779B97F4A7C15ull) >> 54];
  if (slot.text == text && slot.size == name.size() && text) return slot.index;
  const auto it = exact_.constFind(name);
  const int index = it != exact_.constEnd() ? it.value() : folded_.value(name.toCaseFolded(), -1);
  slot.text = text;
  slot.size = name.size();
  slot.index = index;
  // An address identifies a text only while its buffer lives unchanged. Holding a shared copy
  // keeps an allocated buffer from being freed and reused, and makes a later write to the caller's
  // string detach to another buffer.
  slot.held = name.data_ptr().isMutable() ? name : QString();
  return index;
}

// Converts a column name to a QString once per thread and address. The kept QString has the same
// buffer on later calls, which lets QueryColumns::indexOf find it by address. The reference points
// into the thread's table, and its text changes when another name takes the slot.
const QString& QueryRow::name(const char* column, size_t capacity) {
  const size_t size = qstrnlen(column, capacity);
  struct Known {
    const char* at = nullptr;
    QByteArray bytes;  // the characters the name was made of
    QString name;
  };
  thread_local std::array<Known, 4096> known;
  Known& k = known[(quint64(quintptr(column)) * 0x9E3779B97F4A7C15ull) >> 52];
  // The address alone is not enough, since a local buffer can later hold another name at the same
  // place. The length is compared first so that memcmp stays inside the kept bytes.
  if (k.at != column || size_t(k.bytes.size()) != size || std::memcmp(k.bytes.constData(), column, size) != 0) {
    k.at = column;
    k.bytes = QByteArray(column, qsizetype(size));
    k.name = QString::fromUtf8(k.bytes);
  }
  return k.name;
}

QueryRow::QueryRow(std::shared_ptr<const QueryColumns> columns, std::vector<QVariant> values)
    : columns_(std::move(columns)), values_(std::move(values)), exists_(true) {}

QueryRow::QueryRow(std::shared_ptr<const QueryColumns> columns, std::shared_ptr<const StoredRow> stored)
    : columns_(std::move(columns)), stored_(std::move(stored)), exists_(true) {}

QueryRow QueryRow::absent(std::shared_ptr<const QueryColumns> columns) {
  QueryRow r;
  r.columns_ = std::move(columns);
  return r;
}

// A QVariantMap iterates in the same key order as keys() uses, so value i belongs to name i.
QueryRow QueryRow::fromValues(const QVariantMap& values) {
  std::vector<QVariant> v;
  v.reserve(values.size());
  for (auto it = values.cbegin(); it != values.cend(); ++it) v.push_back(it.value());
  return QueryRow(std::make_shared<QueryColumns>(values.keys()), std::move(v));
}

bool QueryRow::has(const QString& column) const { return columns_ && columns_->indexOf(column) >= 0; }

QStringList QueryRow::columnNames() const { return columns_ ? columns_->names() : QStringList(); }

namespace {

StoredRow::Kind storedKind(NativeQuery::Kind kind) {
  switch (kind) {
    case NativeQuery::Kind::Null:
      return StoredRow::Kind::Null;
    case NativeQuery::Kind::Integer:
      return StoredRow::Kind::Integer;
    case NativeQuery::Kind::Real:
      return StoredRow::Kind::Real;
    case NativeQuery::Kind::Text:
      return StoredRow::Kind::Text;
    case NativeQuery::Kind::Blob:
      return StoredRow::Kind::Blob;
  }
  return StoredRow::Kind::Null;
}

}  // namespace

// Fills the caller's cell, leaving the shared row untouched. The result is null for a row without
// columns, an absent row or one built from plain values. In the live case the data pointer refers
// to the statement's memory and is good until the statement moves.
const StoredRow::Cell* QueryRow::cell(const QString& column, StoredRow::Cell& found) const {
  if (!columns_) return nullptr;
  const int i = columns_->indexOf(column);
  // Checked before the row's existence, so an unknown name throws even when the query found no
  // row.
  if (i < 0) throw QueryRowError(QStringLiteral("The query has no column \"%1\".").arg(column));
  if (!exists_ || !stored_) return nullptr;
  if (const NativeQuery* live = stored_->live) {
    // Still the statement's current row: read there, as the copy would hold it.
    QByteArrayView b;
    found.kind = storedKind(live->read(i, found.integer, found.real, b));
    found.data = b.data();
    found.size = quint32(b.size());
    return &found;
  }
  found = stored_->cells[size_t(i)];
  found.data = stored_->bytes.data() + found.offset;
  return &found;
}

QByteArrayView QueryRow::bytesOf(const StoredRow::Cell& c) const {
  // An empty value is an empty text, never a null one.
  if (c.size == 0) return QByteArrayView("", 0);
  return QByteArrayView(c.data, c.size);
}

QVariant QueryRow::valueOf(const StoredRow::Cell& c) const {
  // As the Qt driver hands the engine's values out.
  switch (c.kind) {
    case StoredRow::Kind::Null:
      return QVariant(QMetaType::fromType<QString>());
    case StoredRow::Kind::Integer:
      return QVariant(qlonglong(c.integer));
    case StoredRow::Kind::Real:
      return QVariant(c.real);
    case StoredRow::Kind::Blob:
      return QVariant(bytesOf(c).toByteArray());
    case StoredRow::Kind::Text:
      break;
  }
  // An empty text is made from "" so that the QString's own isNull() is false.
  return QVariant(c.size == 0 ? QString(QLatin1String("")) : QString::fromUtf8(bytesOf(c)));
}

QVariant QueryRow::value(const QString& column) const {
  if (!columns_) return QVariant();
  if (stored_) {
    StoredRow::Cell found;
    const StoredRow::Cell* c = cell(column, found);
    return c ? valueOf(*c) : QVariant();
  }
  const int i = columns_->indexOf(column);
  if (i < 0) throw QueryRowError(QStringLiteral("The query has no column \"%1\".").arg(column));
  if (!exists_) return QVariant();
  return values_[size_t(i)];
}

bool QueryRow::isNull(const QString& column) const {
  if (stored_) {
    StoredRow::Cell found;
    const StoredRow::Cell* c = cell(column, found);
    return !c || c->kind == StoredRow::Kind::Null;
  }
  return value(column).isNull();
}

namespace {

QString withoutTrailingBlanks(QString s) {
  qsizetype end = s.size();
  while (end > 0 && s.at(end - 1) == u' ') --end;
  s.truncate(end);
  return s;
}

}  // namespace

QString QueryRow::textOfBytes(QByteArrayView utf8) {
  // Nearly every stored text is ASCII, whose UTF-16 is its bytes widened:
  // that is done here while the bytes are checked, and anything else is
  // decoded as UTF-8.
  QString s(utf8.size(), Qt::Uninitialized);
  char16_t* out = reinterpret_cast<char16_t*>(s.data());
  const uchar* in = reinterpret_cast<const uchar*>(utf8.data());
  uchar high = 0;
  for (qsizetype i = 0; i < utf8.size(); ++i) {
    high |= in[i];
    out[i] = in[i];
  }
  // One byte of 0x80 or more leaves the top bit set in high. For "é", C3 and A9 combine to EB, so
  // the widened copy is dropped and the whole text is decoded as UTF-8.
  return (high & 0x80) ? QString::fromUtf8(utf8) : s;
}

// A null column gives a null QString and a blank one an empty QString, so a caller can tell them
// apart. "AB  " comes back as "AB"; leading blanks stay. Numbers, blobs and rows built from a map
// go through value() and toString().
QString QueryRow::text(const QString& column) const {
  if (stored_) {
    StoredRow::Cell found;
    const StoredRow::Cell* c = cell(column, found);
    if (!c || c->kind == StoredRow::Kind::Null) return QString();
    if (c->kind == StoredRow::Kind::Text) {
      // A blank is one byte in UTF-8: the field is cut before it is decoded.
      QByteArrayView t = bytesOf(*c);
      while (!t.isEmpty() && t.back() == ' ') t.chop(1);
      return t.isEmpty() ? QString(QLatin1String("")) : textOfBytes(t);
    }
  }
  const QVariant v = value(column);
  if (v.isNull()) return QString();
  return withoutTrailingBlanks(v.toString());
}

// Null reads as 0, so a caller who must tell it from a real 0 has to ask isNull(). QVariant
// converts text and real values, and gives 0 for text that is no number.
qint64 QueryRow::integer(const QString& column) const {
  if (stored_) {
    StoredRow::Cell found;
    const StoredRow::Cell* c = cell(column, found);
    if (!c || c->kind == StoredRow::Kind::Null) return 0;
    if (c->kind == StoredRow::Kind::Integer) return c->integer;
  }
  const QVariant v = value(column);
  return v.isNull() ? 0 : v.toLongLong();
}

bool QueryRow::flag(const QString& column) const { return integer(column) != 0; }

// An integer is taken as Money's raw count without scaling, but text is parsed as an amount: the
// integer 15 becomes fromRaw(15), while the text "15" goes to tryParse. Null and blank text give a
// default Money; text that does not parse throws rather than passing as zero.
Money QueryRow::money(const QString& column) const {
  if (stored_) {
    StoredRow::Cell found;
    const StoredRow::Cell* c = cell(column, found);
    if (!c || c->kind == StoredRow::Kind::Null) return Money();
    if (c->kind == StoredRow::Kind::Integer) return Money::fromRaw(c->integer);
  }
  const QVariant v = value(column);
  if (v.isNull()) return Money();
  if (v.typeId() == QMetaType::QString) {
    // A value the practice stored as decimal text rather than as its count.
    const QString t = v.toString().trimmed();
    if (t.isEmpty()) return Money();
    if (const auto m = Money::tryParse(t)) return *m;
    throw QueryRowError(QStringLiteral("The column \"%1\" holds \"%2\", which is not an amount.").arg(column, t));
  }
  return Money::fromRaw(v.toLongLong());
}

namespace {

// yyyy-MM-dd alone, read without the general parser: null when the text is
// in any other form (left to QueryRow::date's general reading). Year 0 is the
// practice database's empty date.
std::optional<QDate> isoDateOnly(const char16_t* at, qsizetype size) {
  if (size != 10 || at[4] != u'-' || at[7] != u'-') return std::nullopt;
  int digits[8];
  int n = 0;
  for (int i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    const char16_t ch = at[i];
    if (ch < u'0' || ch > u'9') return std::nullopt;
    digits[n++] = ch - u'0';
  }
  // For "2024-03-07" the digits are 2 0 2 4 0 3 0 7, giving year 2024, month 0*10+3 = 3 and day 7.
  // A date that does not exist, such as 2023-02-30, gives an invalid QDate and not nullopt, so the
  // general parser is not tried.
  const int year = digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3];
  if (year == 0) return QDate();
  return QDate(year, digits[4] * 10 + digits[5], digits[6] * 10 + digits[7]);
}

}  // namespace

// Stored text in the common form is read from its bytes without building a QString. Other values
// fall through to the QVariant reading below, which has to treat the common form the same way
// because rows built from a map arrive there.
QDate QueryRow::date(const QString& column) const {
  if (stored_) {
    StoredRow::Cell found;
    const StoredRow::Cell* c = cell(column, found);
    if (!c || c->kind == StoredRow::Kind::Null) return QDate();
    if (c->kind == StoredRow::Kind::Text) {
      // The stored text trimmed of the ASCII white space the general reading
      // below trims (one byte each in UTF-8); any other text is left to it.
      const auto white = [](char ch) {
        return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r';
      };
      QByteArrayView t = bytesOf(*c);
      while (!t.isEmpty() && white(t.front())) t = t.sliced(1);
      while (!t.isEmpty() && white(t.back())) t.chop(1);
      if (t.isEmpty()) return QDate();
      if (t.size() == 10) {
        char16_t wide[10];
        bool ascii = true;
        for (int i = 0; i < 10; ++i) {
          ascii = ascii && uchar(t[i]) < 0x80;
          wide[i] = char16_t(uchar(t[i]));
        }
        if (ascii)
          if (const auto d = isoDateOnly(wide, 10)) return *d;
      }
    }
  }
  const QVariant v = value(column);
  if (v.isNull()) return QDate();
  if (v.typeId() == QMetaType::QDate) return v.toDate();
  if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().date();
  const QString t = v.toString().trimmed();
  if (t.isEmpty()) return QDate();
  // The common form, yyyy-MM-dd alone, read without the general parser;
  // anything else is left to it.
  if (t.size() == 10 && t.at(4) == u'-' && t.at(7) == u'-') {
    int digits[8];
    int n = 0;
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9}) {
      const char16_t ch = t.at(i).unicode();
      if (ch < u'0' || ch > u'9') break;
      digits[n++] = ch - u'0';
    }
    // Fewer than 8 digits means the loop met another character, as with "2024-0x-07", where n
    // stops at 5; the general parser then decides.
    if (n == 8) {
      const int year = digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3];
      if (year == 0) return QDate();
      return QDate(year, digits[4] * 10 + digits[5], digits[6] * 10 + digits[7]);
    }
  }
  // Takes the date part of a longer text: "2024-03-07 14:30:00" is cut to "2024-03-07". Text that
  // is not an ISO date gives an invalid QDate, not an error.
  return QDate::fromString(t.left(10), Qt::ISODate);
}

// ---------------------------------------------------------------------------
// Prepared statements

// The walks read every row of their statements and copy most of them out:
// they read over the engine's own interface (NativeQuery), which binds the
// same :names and gives the same values as the Qt driver, a value at a time.
RowQuery::RowQuery(Database& db, const QString& sql) : sql_(sql), query_(std::make_unique<NativeQuery>(db, sql)) {}

// Rows handed out may outlive the query, so they get their copies here, while query_ still exists.
RowQuery::~RowQuery() { release(); }

// Releases the previous row before exec() takes the statement off it. The column table is built
// after the first execution, kept for later ones and shared with the rows.
void RowQuery::open(const QVariantMap& params) {
  release();
  query_->exec(params);
  if (!columns_) columns_ = std::make_shared<QueryColumns>(query_->columnNames());
}

QVariant RowQuery::value(const QString& column) const {
  const int i = columns_ ? columns_->indexOf(column) : -1;
  if (i < 0) throw QueryRowError(QStringLiteral("The query has no column \"%1\".").arg(column));
  return query_->value(i);
}

bool RowQuery::next() {
  release();
  return query_->next();
}

// Repeated calls on one statement row share one StoredRow, and nothing is copied yet. Call it
// after next() has returned true; this is not checked here.
QueryRow RowQuery::row() const {
  if (!current_) {
    current_ = std::make_shared<StoredRow>();
    current_->live = query_.get();
  }
  return QueryRow(columns_, current_);
}

// A use count of 1 means that current_ is the sole owner; more means that some QueryRow still
// refers to the row. This has to run before the statement moves or ends, as it does in open(),
// next(), close() and the destructor.
void RowQuery::release() {
  if (!current_) return;
  // A row still held somewhere keeps its values: they are copied out before
  // the statement moves. A row nobody holds any more is not copied at all.
  if (current_.use_count() > 1) copyOut(*current_);
  // The next row() then starts a new StoredRow, so rows handed out earlier keep their values.
  current_.reset();
}

// Turns the shared row from live to copied in place, so the QueryRow objects holding it need no
// update. Texts and blobs lie one after another in bytes: for "AB", 7, "XYZ" the offsets are 0 and
// 2, the sizes 2 and 3, and the number stays in its cell. Offsets are used because bytes may move
// as it grows.
void RowQuery::copyOut(StoredRow& stored) const {
  const int n = int(columns_ ? columns_->names().size() : 0);
  stored.cells.resize(size_t(n));
  stored.bytes.reserve(size_t(rowBytes_));
  for (int i = 0; i < n; ++i) {
    StoredRow::Cell& c = stored.cells[size_t(i)];
    QByteArrayView b;
    c.kind = storedKind(query_->read(i, c.integer, c.real, b));
    if (c.kind == StoredRow::Kind::Text || c.kind == StoredRow::Kind::Blob) {
      c.offset = quint32(stored.bytes.size());
      c.size = quint32(b.size());
      stored.bytes.insert(stored.bytes.end(), b.data(), b.data() + b.size());
    }
  }
  rowBytes_ = qMax(rowBytes_, qsizetype(stored.bytes.size()));
  // From here cell() reads the copy instead of the statement.
  stored.live = nullptr;
}

// Gives the first row, or an absent row that still knows the columns. r holds the row when close()
// releases it, and that is what causes the copy.
QueryRow RowQuery::first(const QVariantMap& params) {
  open(params);
  QueryRow r = next() ? row() : QueryRow::absent(columns_);
  close();
  return r;
}

// The list holds the rows, so next() copies each one before it steps; memory grows with the
// result.
QList<QueryRow> RowQuery::all(const QVariantMap& params) {
  open(params);
  QList<QueryRow> out;
  while (next()) out << row();
  close();
  return out;
}

void RowQuery::close() {
  release();
  query_->finish();
}

// ---------------------------------------------------------------------------
// Selection

namespace ClaimSelection {
namespace {

QString q(const QString& name) { return Database::quoted(name); }

// "neither null nor empty" of a fixed-width text field.
QString present(const QString& column) { return QStringLiteral("COALESCE(RTRIM(%1), '') <> ''").arg(column); }

// The number ends up inside column names that come in pairs: a secondary claim reads "Insurance
// Carrier 2" and "Policy Number #2", and otherNumber() then names the columns of policy 1.
QString policyNumber(ClaimSequence s) { return s == ClaimSequence::Secondary ? QStringLiteral("2") : QStringLiteral("1"); }
QString otherNumber(ClaimSequence s) { return s == ClaimSequence::Secondary ? QStringLiteral("1") : QStringLiteral("2"); }

// The conditions every selection of the sequence starts with, on MWCLA c.
QString sequenceConditions(const StatusRule& rule) {
  if (rule.sequence == ClaimSequence::Secondary) {
    // The IN test requires a MWERC row with the same chart and claim number. Being a test and not
    // a join, it does not repeat the claim when there are several such rows.
    QString s = QStringLiteral(
        "c.\"Secondary Billing Method\" = 'E'\n"
        "  AND c.\"Claim Status 1\" = '6'\n"
        "  AND (c.\"Chart Number\", c.\"Claim Number\") IN (SELECT m.\"Chart Number\", m.\"Claim Number\" FROM \"MWERC\" m)");
    // Institutional secondary claims wait with their second status, whatever
    // the batch or THCIC choice says.
    if (rule.form == ClaimForm::Institutional) s += QStringLiteral("\n  AND c.\"Claim Status 2\" = '1'");
    return s;
  }
  return QStringLiteral("c.\"Primary Billing Method\" = 'E'");
}

void appendColumns(QStringList& out, const QString& alias, const QStringList& columns) {
  for (const QString& c : columns) out << QStringLiteral("%1.%2").arg(alias, q(c));
}

void appendAliased(QStringList& out, const QString& expression, const QString& name) {
  out << QStringLiteral("%1 AS %2").arg(expression, q(name));
}

const QStringList& caseFields() {
  static const QStringList fields = {
      "Illness Indicator", "Related to Accident", "Accident State", "EPSDT", "Date First Consulted",
      "Date Similar Symptoms", "Last Xray Date", "Date Tot Disability From", "Date Tot Disability To",
      "Last worked Date", "Date Unable to Work To", "Referring Provider", "Same or Similar Symptoms",
      "Date of Injury/Illness", "Hospital Date From", "Hospital Date To", "Date assumed care",
      "Date relinquished care", "Last Visit Date", "Prescription Date", "Service Authorization Exception Code",
      "Prior Authorization No", "Homebound indicator", "Facility", "Emergency", "Family Planning",
      "Related To Employment", "Policy #2 Crossover Claim", "Date of Manifestation", "Nature of Condition",
      "Condition Description 1", "Condition Description 2", "Level Of Subluxation", "Visit Series Counter",
      "Authorized No of Visits", "Treatment Months/Years", "No Treatments-Month", "Complication Ind",
      "Supervising Provider", "Primary Care Provider", "Date Last Seen PCP", "Extra 2", "EMC Notes",
      "Report Type Code", "Report Transmission Code", "Attachment Control Number", "EPSDT_Code_1",
      "EPSDT_Code_2", "EPSDT_Code_3", "Medicaid_Referral_Access_Number", "CLIA_Number",
      "Mammography_Certification", "Demonstration_Code", "IDE Number", "Insurance_Type_Code",
      "Timely_Filing_Indicator", "Treatment_Authorization_63a", "Treatment_Authorization_63b",
      "Treatment_Authorization_63c", "Supervising_Provider_Type", "Operating_Provider_Type", "Operating_Provider",
      "Other_Provider_Type", "Other_Provider", "Assignment_Indicator", "Special Program Code", "Code_Category",
      "Certification_Code_Applies", "Condition_Indicator"};
  return fields;
}

// MWPAT columns under the prefix: the insured ("insd") and the patient ("p").
void appendPerson(QStringList& out, const QString& alias, const QString& prefix, ClaimForm form) {
  static const QList<QPair<QString, QString>> common = {
      {"Entity Type", "EntityType"},   {"Last Name", "LastName"},   {"First Name", "FirstName"},
      {"Middle Name", "MiddleName"},   {"Street 1", "Street1"},     {"Street 2", "Street2"},
      {"City", "City"},                {"State", "State"},          {"Zip Code", "ZipCode"},
      {"Country", "Country"},          {"Date of Birth", "DateOfBirth"}, {"Date of Death", "DateOfDeath"},
      {"Weight", "Weight"},            {"Sex", "Sex"},              {"Flag", "Flag"},
      {"Signature On File", "SignatureOnFile"}, {"Social Security Number", "Social"}};
  // Insured and patient come from the same table into one row, so the prefix keeps them apart:
  // "Last Name" becomes insdLastName for one and pLastName for the other.
  for (const auto& [column, name] : common) appendAliased(out, alias + '.' + q(column), prefix + name);
  if (form == ClaimForm::Professional) {
    appendAliased(out, alias + QStringLiteral(".\"Suffix\""), prefix + QStringLiteral("Suffix"));
  } else {
    appendAliased(out, alias + QStringLiteral(".\"Race\""), prefix + QStringLiteral("Race"));
    appendAliased(out, alias + QStringLiteral(".\"Ethnicity\""), prefix + QStringLiteral("Ethnicity"));
  }
}

QString claimColumns(const StatusRule& rule) {
  const ClaimSequence s = rule.sequence;
  const QString n = policyNumber(s), o = otherNumber(s);
  QStringList cols;
  appendColumns(cols, "c", {"Chart Number", "Claim Number", "Case Number"});
  for (int i = 1; i <= 4; ++i) appendAliased(cols, QStringLiteral("c.\"Diagnosis Code %1\"").arg(i), QStringLiteral("Diag%1").arg(i));
  // Codes 5 to 12 are spelled differently in the table, "Diagnosis_Code5" against "Diagnosis Code
  // 4"; the aliases Diag1 to Diag12 even that out.
  for (int i = 5; i <= 12; ++i) appendAliased(cols, QStringLiteral("c.\"Diagnosis_Code%1\"").arg(i), QStringLiteral("Diag%1").arg(i));
  appendColumns(cols, "c",
                {"Insurance Carrier 1", "Insurance Carrier 2", "Frequency_Type", "Claim Note", "Note Reference Code",
                 "Contract Type Code", "Contract Amount", "Contract Percent", "Contract Code", "Terms Discount Percent",
                 "Contract Version Identifier"});
  // The billed policy under fixed names, whichever of the case's two it is.
  appendAliased(cols, QStringLiteral("s.\"Insured #%1\"").arg(n), "Insured");
  appendAliased(cols, QStringLiteral("s.\"Insured Relationship #%1\"").arg(n), "InsuredRelationship");
  appendAliased(cols, QStringLiteral("s.\"Policy Number #%1\"").arg(n), "PolicyNumber");
  appendAliased(cols, QStringLiteral("s.\"Group Number #%1\"").arg(n), "GroupNumber");
  appendAliased(cols, QStringLiteral("s.\"Accept Assignment #%1\"").arg(n), "AcceptAssignment");
  if (rule.form == ClaimForm::Professional) {
    appendAliased(cols, QStringLiteral("s.\"Insured Relationship Code #%1\"").arg(n), "InsuredRelationshipCode");
    appendAliased(cols, QStringLiteral("s.\"Policy Number #%1\"").arg(o), "OtherPolicyNumber");
    appendAliased(cols, QStringLiteral("s.\"Group Number #%1\"").arg(o), "OtherGroupNumber");
    appendAliased(cols, QStringLiteral("s.\"Insured Relationship #%1\"").arg(o), "OtherInsuredRelationship");
    appendAliased(cols, QStringLiteral("s.\"Insured Relationship Code #%1\"").arg(o), "OtherInsuredRelationshipCode");
    appendColumns(cols, "s", {"Insured #" + o, "Accept Assignment #" + o});
  } else {
    // The institutional form gets the other policy under the table's own names, so code reading
    // them has to add the number: 2 for a primary claim, 1 for a secondary one.
    appendColumns(cols, "s",
                  {"Insured #" + o, "Insured Relationship #" + o, "Policy Number #" + o, "Group Number #" + o,
                   "Accept Assignment #" + o});
  }
  appendColumns(cols, "s", caseFields());
  appendAliased(cols, "s.\"Extra 3\"", "casExtra3");
  appendAliased(cols, QStringLiteral("s.\"PC Claim Number %1\"").arg(n), "PCClaimNumber");
  appendColumns(cols, "s", {"PC Claim Number " + o});
  if (rule.form == ClaimForm::Professional) appendColumns(cols, "s", {"Care_Plan_Oversight_Number", "Employer"});
  appendPerson(cols, "insd", "insd", rule.form);
  appendPerson(cols, "p", "p", rule.form);
  appendAliased(cols, "p.\"Chart Number\"", "pChartNumber");
  // claimSource() joins the alias e for secondary claims alone; naming it for a primary claim
  // would make the statement fail.
  if (s == ClaimSequence::Secondary)
    appendColumns(cols, "e",
                  {"Adjudication Date", "Reimbursement Rate", "HCPCS Payable", "Remark Code 1", "Remark Code 2",
                   "Remark Code 3", "Remark Code 4", "Remark Code 5", "ESRD Paid", "Professional Component Billed",
                   "Payer Amount Paid", "Patient Responsible", "Discount Amount", "Per Day Limit",
                   "Patient Amount Paid", "Tax", "Pre-Tax Claim Total"});
  return cols.join(QStringLiteral(",\n  "));
}

}  // namespace

// Reduces a path to the bare upper-case name: "C:\Apps\Claims.exe" and "/apps/claims" both give
// CLAIMS. The upper-casing has to come before the ".EXE" test, which is case-sensitive.
QString ProgramName(const QString& programFile) {
  QString name = programFile.trimmed();
  const qsizetype slash = qMax(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
  if (slash >= 0) name = name.mid(slash + 1);
  name = name.toUpper();
  if (name.endsWith(QLatin1String(".EXE"))) name.chop(4);
  return name;
}

bool IsThisProgram(const QString& programFile, const QString& prog, const QString& prog2) {
  const QString name = ProgramName(programFile);
  // Without this an empty name would equal an empty prog or prog2.
  if (name.isEmpty()) return false;
  return name == ProgramName(prog) || name == ProgramName(prog2);
}

bool ActiveReceiverOnly(const QString& partnerCode, const QString& activeReceiverExtra3) {
  // Semicolons around both texts make a whole code match and not a part of one. The comparison is
  // case-sensitive, unlike the one on the receiver's mark below.
  const bool partnerSingle =
      !partnerCode.isEmpty() && QStringLiteral(";TMHP;P2PLINK;").contains(QLatin1Char(';') + partnerCode + QLatin1Char(';'));
  return partnerSingle || activeReceiverExtra3.trimmed().toUpper() == QLatin1String("SINGLE");
}

// Chooses the active receiver by code, the professional receivers, the marked institutional ones
// or, for the institutional form with thcic, the whole table. activeOnly wins over the form. A
// parameter is added beside the condition that names it.
Statement ReceiversSql(ClaimForm form, bool activeOnly, const QString& activeReceiverCode, bool thcic) {
  Statement st;
  QString condition;
  if (activeOnly) {
    condition = QStringLiteral("\nWHERE \"Code\" = :code");
    st.params.insert(QStringLiteral("code"), activeReceiverCode);
  } else if (form == ClaimForm::Professional) {
    // NULL needs its own test, since comparing it gives NULL and would drop the receivers without
    // a mark. The excluded mark is compared as written, the three others without regard to case.
    condition = QStringLiteral(
        "\nWHERE \"Extra 3\" IS NULL\n"
        "   OR (RTRIM(\"Extra 3\") <> :excludedMark AND UPPER(RTRIM(\"Extra 3\")) NOT IN ('UB04', 'UB92', 'SINGLE'))");
    st.params.insert(QStringLiteral("excludedMark"), QString::fromLatin1(ExcludedReceiverMark));
  } else if (!thcic) {
    condition = QStringLiteral("\nWHERE UPPER(RTRIM(\"Extra 3\")) IN ('UB04', 'UB92')");
  }
  st.sql = QStringLiteral("SELECT * FROM \"MWECR\"") + condition + QStringLiteral("\nORDER BY \"Code\"");
  return st;
}

// The conditions begin with AND, so they have to follow another condition. StatusParameters()
// supplies :batch and has to be called with the same rule.
QString StatusConditions(const StatusRule& rule) {
  const QString n = policyNumber(rule.sequence);
  QString sql;
  if (rule.batchNumber) sql += QStringLiteral("\n  AND c.\"Batch Number %1\" = :batch").arg(n);
  // A professional claim must have status '1' unless the rule ignores it, even when a batch is
  // given. For an institutional claim, a batch number or thcic lifts the test.
  const bool status = rule.form == ClaimForm::Professional ? !rule.ignoreClaimStatus
                                                           : !rule.batchNumber && !rule.thcic;
  if (status) sql += QStringLiteral("\n  AND c.\"Claim Status %1\" = '1'").arg(n);
  return sql;
}

QVariantMap StatusParameters(const StatusRule& rule) {
  QVariantMap p;
  if (rule.batchNumber) p.insert(QStringLiteral("batch"), *rule.batchNumber);
  return p;
}

namespace {

QString whereTail(const StatusRule& rule, const ClaimFilters& filters) {
  return StatusConditions(rule) + filters.Conditions(QStringLiteral("c"));
}

QVariantMap tailParams(const StatusRule& rule, const ClaimFilters& filters) {
  QVariantMap p = StatusParameters(rule);
  p.insert(filters.Parameters());
  return p;
}

}  // namespace

// Lists the distinct combinations of provider, payer and facility among a receiver's claims, with
// payer and provider details. The inner joins drop a claim whose payer or provider record is
// missing, while the left join keeps one without a facility record and leaves FacilityName null.
Statement BillingGroupsSql(const StatusRule& rule, const ClaimFilters& filters) {
  const bool secondary = rule.sequence == ClaimSequence::Secondary;
  const QString n = policyNumber(rule.sequence);
  QStringList cols;
  appendColumns(cols, "c", {"Provider"});
  appendAliased(cols, QStringLiteral("c.\"Insurance Carrier %1\"").arg(n), "InsuranceCarrier");
  appendColumns(cols, "c", {"Facility"});
  appendAliased(cols, "f.\"Name\"", "FacilityName");
  appendColumns(cols, "i", {"Insurance Class", "PrimaryClaimsPayerID"});
  if (secondary) appendColumns(cols, "i", {"SecondaryClaimsPayerID"});
  appendAliased(cols, "i.\"Name\"", "InsName");
  appendColumns(cols, "i", {"Type", "SendPracticeTaxonomy"});
  if (!secondary) appendColumns(cols, "i", {"Complimentary_Crossover"});
  if (rule.form == ClaimForm::Institutional) appendColumns(cols, "i", {"ICD 10 Effective Date"});
  appendColumns(cols, "ph", {"Class"});

  // A payer ID of either kind is enough for a secondary claim. claimSource() makes the same test,
  // and the two must agree, or claims would turn up without a group.
  const QString payerIds = secondary ? QStringLiteral("(%1 OR %2)").arg(present("i.\"PrimaryClaimsPayerID\""),
                                                                       present("i.\"SecondaryClaimsPayerID\""))
                                     : present("i.\"PrimaryClaimsPayerID\"");
  Statement st;
  st.sql = QStringLiteral(
               "SELECT DISTINCT %1\n"
               "FROM \"MWCLA\" c\n"
               "JOIN \"MWINS\" i ON i.\"Code\" = c.\"Insurance Carrier %2\"\n"
               "JOIN \"MWPHY\" ph ON ph.\"Code\" = c.\"Provider\"\n"
               "LEFT JOIN \"MWADD\" f ON f.\"Code\" = c.\"Facility\"\n"
               "WHERE c.\"EMC Receiver %2\" = :rec\n"
               "  AND %3\n"
               "  AND %4%5\n"
               "ORDER BY \"Provider\", \"InsuranceCarrier\", \"Facility\"")
               .arg(cols.join(QStringLiteral(",\n  ")), n, sequenceConditions(rule), payerIds,
                    whereTail(rule, filters));
  st.params = tailParams(rule, filters);
  return st;
}

namespace {

// The claims the build may bill: the claim, its case, patient and insured,
// restricted to claims that have a billing group (the payer and provider
// conditions of BillingGroupsSql). walked: the claims of one receiver
// (parameter :rec) as the walks take them, through the walk's order table;
// otherwise the claims of every receiver, as that table is filled.
QString claimSource(const StatusRule& rule, const ClaimFilters& filters, bool walked = true) {
  // The remittance rank works per chart and claim number: with adjudication dates of 3 March, none
  // and 10 March, 10 March gets rank 1, 3 March rank 2 and the undated row rank 3. Joining rank 1
  // alone gives the claim its latest remittance.
  const bool secondary = rule.sequence == ClaimSequence::Secondary;
  const QString n = policyNumber(rule.sequence);
  // One primary remittance per claim: the practice does not keep the chart and
  // claim pair unique, and a claim must not be billed once per remittance row.
  const QString remittance =
      secondary ? QStringLiteral(
                      "JOIN (SELECT r.*, ROW_NUMBER() OVER (PARTITION BY r.\"Chart Number\", r.\"Claim Number\"\n"
                      "                                     ORDER BY CASE WHEN r.\"Adjudication Date\" IS NULL THEN 1 ELSE 0 END,\n"
                      "                                              r.\"Adjudication Date\" DESC) AS \"RemittanceRank\"\n"
                      "      FROM \"MWERC\" r) e\n"
                      "  ON e.\"Chart Number\" = c.\"Chart Number\" AND e.\"Claim Number\" = c.\"Claim Number\"\n"
                      " AND e.\"RemittanceRank\" = 1\n")
                : QString();
  const QString payerIds = secondary ? QStringLiteral("(%1 OR %2)").arg(present("i.\"PrimaryClaimsPayerID\""),
                                                                       present("i.\"SecondaryClaimsPayerID\""))
                                     : present("i.\"PrimaryClaimsPayerID\"");
  // These are inner joins, so a claim whose case, patient or insured is missing drops out;
  // BadInsuredSql() finds those with a missing insured. The patient is found through the case's
  // chart number, not the claim's.
  const QString joins = QStringLiteral(
                            "JOIN \"MWINS\" i ON i.\"Code\" = c.\"Insurance Carrier %1\"\n"
                            "JOIN \"MWPHY\" ph ON ph.\"Code\" = c.\"Provider\"\n"
                            "JOIN \"MWCAS\" s ON s.\"Case Number\" = c.\"Case Number\"\n"
                            "JOIN \"MWPAT\" p ON p.\"Chart Number\" = s.\"Chart Number\"\n"
                            "JOIN \"MWPAT\" insd ON insd.\"Chart Number\" = s.\"Insured #%1\"\n")
                            .arg(n);
  // In SQLite, CROSS JOIN keeps the order table as the outer loop, so claims are fetched in its
  // order.
  if (walked)
    // The order table holds exactly the claims the conditions below admit.
    return QStringLiteral(
               "FROM %1 o\n"
               "CROSS JOIN \"MWCLA\" c\n"
               "%2"
               "%3"
               "WHERE o.\"Receiver\" = :rec\n"
               "  AND c.\"Claim Number\" = o.\"Claim Number\"\n")
        .arg(q(QString::fromLatin1(ClaimOrderTable)), joins, remittance);
  // Takes the claims of all receivers together, as one order table serves them all; a claim
  // without a receiver is left out.
  return QStringLiteral(
             "FROM \"MWCLA\" c\n"
             "%1"
             "%2"
             "WHERE c.\"EMC Receiver %3\" IS NOT NULL\n"
             "  AND %4\n"
             "  AND %5%6\n")
      .arg(joins, remittance, n, sequenceConditions(rule), payerIds, whereTail(rule, filters));
}

// The order in which the walks take a receiver's claims: by billing group,
// then by claim number.
QString walkOrder(ClaimSequence sequence) {
  // BillingGroupsSql() sorts by the same first three columns, so a receiver's groups and claims
  // come out in the same sequence.
  return QStringLiteral("c.\"Provider\", c.\"Insurance Carrier %1\", c.\"Facility\", c.\"Claim Number\"")
      .arg(policyNumber(sequence));
}

}  // namespace

// Gives one receiver's claims in walk order. The provider, carrier and facility are added under
// Group names, so that a reader can see where the next billing group starts.
Statement ClaimsSql(const StatusRule& rule, const ClaimFilters& filters) {
  const QString n = policyNumber(rule.sequence);
  Statement st;
  st.sql = QStringLiteral(
               "SELECT %1,\n"
               "  c.\"Provider\" AS \"GroupProvider\", c.\"Insurance Carrier %2\" AS \"GroupCarrier\",\n"
               "  c.\"Facility\" AS \"GroupFacility\"\n"
               "%3"
               "ORDER BY o.\"Walk\"")
               .arg(claimColumns(rule), n, claimSource(rule, filters));
  st.params = tailParams(rule, filters);
  return st;
}

// Finds the cases behind waiting claims whose insured is missing, which the joins in claimSource()
// leave out. The status test is fixed here, so a rule's batch and the filters have no effect.
// st.params stays empty: the caller has to bind :ecr, a different name from the :rec used
// elsewhere.
Statement BadInsuredSql(ClaimSequence sequence) {
  const QString n = policyNumber(sequence);
  const QString waiting = sequence == ClaimSequence::Secondary
                              ? QStringLiteral(
                                    "c.\"Claim Status 2\" = '1'\n"
                                    "  AND c.\"Claim Status 1\" = '6'\n"
                                    "  AND c.\"Secondary Billing Method\" = 'E'")
                              : QStringLiteral(
                                    "c.\"Claim Status 1\" = '1'\n"
                                    "  AND c.\"Primary Billing Method\" = 'E'");
  Statement st;
  // The case either names no insured, as NULL or blanks, or names a chart number that MWPAT does
  // not have. DISTINCT lists it once however many of its claims wait.
  st.sql = QStringLiteral(
               "SELECT DISTINCT c.\"Chart Number\", c.\"Case Number\"\n"
               "FROM \"MWCLA\" c\n"
               "JOIN \"MWCAS\" s ON s.\"Case Number\" = c.\"Case Number\"\n"
               "WHERE %1\n"
               "  AND c.\"EMC Receiver %2\" = :ecr\n"
               "  AND (COALESCE(RTRIM(s.\"Insured #%2\"), '') = ''\n"
               "       OR NOT EXISTS (SELECT 1 FROM \"MWPAT\" x WHERE x.\"Chart Number\" = s.\"Insured #%2\"))\n"
               "ORDER BY c.\"Chart Number\", c.\"Case Number\"")
               .arg(waiting, n);
  return st;
}

namespace {

// Appends a sort key's value so that plain byte order of the keys is the
// engine's order of the values (NULL first, then text, then blobs, each by
// its bytes, a shorter one first): every byte but 0 stands for itself, 0 is
// written 0 FF, and the value ends with 0 0.
bool appendSortKey(std::vector<char>& key, const NativeQuery& q, int column) {
  qint64 integer = 0;
  double real = 0;
  QByteArrayView bytes;
  switch (q.read(column, integer, real, bytes)) {
    // The leading byte ranks the kinds: 01 for NULL, 03 for text, 04 for a blob. NULL needs no
    // ending, as no other kind starts with 01.
    case NativeQuery::Kind::Null:
      key.push_back('\x01');
      return true;
    case NativeQuery::Kind::Text:
      key.push_back('\x03');
      break;
    case NativeQuery::Kind::Blob:
      key.push_back('\x04');
      break;
    case NativeQuery::Kind::Integer:
    case NativeQuery::Kind::Real:
      return false;  // numbers sort among themselves by value: left to the engine
  }
  // "A" gives 03 41 00 00 and "AB" gives 03 41 42 00 00, so the shorter sorts first at the third
  // byte. "A" followed by a zero byte gives 03 41 00 FF 00 00 and comes after "A", because FF is
  // above 00 at the fourth byte.
  for (const char ch : bytes) {
    key.push_back(ch);
    if (ch == '\0') key.push_back('\xff');
  }
  key.push_back('\0');
  key.push_back('\0');
  return true;
}

// Fills the order table: the claims in the walks' order, numbered from 1.
// The engine's own numbering (a window over the sorted claims) costs more
// than reading the claims unsorted and sorting their keys here. False, with
// nothing written, when a key holds a value whose order is left to the
// engine (a number in a text column, a receiver that is not text).
bool numberWalkedClaims(Database& db, const StatusRule& rule, const ClaimFilters& filters) {
  const QString n = policyNumber(rule.sequence);
  // Columns as read below: 0 receiver, 1 provider, 2 carrier, 3 facility, 4 claim number. The
  // first four go into the key in this order and the claim number ends it.
  NativeQuery claims(db, QStringLiteral("SELECT c.\"EMC Receiver %1\", %2\n%3")
                             .arg(n, walkOrder(rule.sequence), claimSource(rule, filters, false)));
  struct Walked {
    size_t key = 0, keySize = 0;            // in `keys`
    size_t receiver = 0, receiverSize = 0;  // the receiver's text, in `keys`
    qint64 claim = 0;
  };
  std::vector<Walked> walked;
  std::vector<char> keys;
  claims.exec(tailParams(rule, filters));
  while (claims.next()) {
    // Nothing has been inserted at this return or the next one, so the caller can still fill the
    // table by SQL.
    if (claims.kind(0) != NativeQuery::Kind::Text || claims.kind(4) != NativeQuery::Kind::Integer) return false;
    Walked w;
    w.key = keys.size();
    for (int column = 0; column < 4; ++column)
      if (!appendSortKey(keys, claims, column)) return false;
    // The claim number last: unique, so no two keys are equal.
    const quint64 claim = quint64(claims.integer(4)) ^ (quint64(1) << 63);
    // Flipping the top bit makes unsigned order equal signed order: -1 becomes 7F FF ... FF, 0
    // becomes 80 00 ... 00 and 1 becomes 80 00 ... 01. The highest byte goes first, so memcmp
    // meets the most significant difference first.
    for (int shift = 56; shift >= 0; shift -= 8) keys.push_back(char(uchar(claim >> shift)));
    w.keySize = keys.size() - w.key;
    const QByteArrayView receiver = claims.bytes(0);
    // The receiver is stored again after the key, because the key's copy carries a marker and
    // escaped zero bytes. It lies outside keySize and does not affect the sorting.
    w.receiver = keys.size();
    w.receiverSize = size_t(receiver.size());
    keys.insert(keys.end(), receiver.begin(), receiver.end());
    w.claim = claims.integer(4);
    walked.push_back(w);
  }
  claims.finish();
  // memcmp compares bytes as unsigned, which the FF and the flipped top bit rely on. The sort
  // moves the Walked records and leaves keys alone, so their positions stay right.
  std::sort(walked.begin(), walked.end(), [&keys](const Walked& a, const Walked& b) {
    const int c = std::memcmp(keys.data() + a.key, keys.data() + b.key, std::min(a.keySize, b.keySize));
    return c < 0 || (c == 0 && a.keySize < b.keySize);
  });
  // Many rows a statement: each statement on its own is a unit of work of
  // the temporary database.
  const QString table = QString::fromLatin1(ClaimOrderTable);
  // For 2 rows the values are (:walk0, :receiver0, :claim0), (:walk1, :receiver1, :claim1). They
  // are bound by position, so row i starts at i * 3.
  const auto insertOf = [&](size_t rows) {
    QStringList values;
    for (size_t i = 0; i < rows; ++i) values << QStringLiteral("(:walk%1, :receiver%1, :claim%1)").arg(i);
    return std::make_unique<BulkInsert>(
        db,
        QStringLiteral("INSERT INTO %1 (\"Walk\", \"Receiver\", \"Claim Number\") VALUES %2")
            .arg(q(table), values.join(QStringLiteral(", "))),
        table);
  };
  constexpr size_t batch = 200;
  std::unique_ptr<BulkInsert> insert;
  for (size_t first = 0; first < walked.size(); first += batch) {
    const size_t rows = std::min(batch, walked.size() - first);
    // Full batches reuse one statement and a shorter last one gets its own: 450 claims go as 200,
    // 200 and 50, with two statements built. The rows bound match the rows in the text, so nothing
    // is left over from an earlier batch.
    if (!insert || rows < batch) insert = insertOf(rows);
    for (size_t i = 0; i < rows; ++i) {
      const Walked& w = walked[first + i];
      const int at = int(i) * 3;
      // Numbers run on across batches: the first row of the second batch gets 200 + 0 + 1 = 201.
      insert->bindInt(at, qint64(first + i + 1));
      insert->bindUtf8(at + 1, QByteArrayView(keys.data() + w.receiver, qsizetype(w.receiverSize)));
      insert->bindInt(at + 2, w.claim);
    }
    insert->step();
  }
  return true;
}

}  // namespace

// A new call replaces both temporary tables, so statements built for an earlier rule must not be
// run after it. The charges table is filled from the claim conditions alone and can hold entries
// of claims that the order table lacks, for example when the payer has no ID; joining through the
// order table leaves those out.
void CreateClaimChargesTable(Database& db, const StatusRule& rule, const ClaimFilters& filters) {
  const QString table = q(QString::fromLatin1(ClaimChargesTable));
  const QString order = q(QString::fromLatin1(ClaimOrderTable));
  db.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(table));
  db.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(order));
  db.exec(QStringLiteral("CREATE TEMPORARY TABLE %1 (\"Claim Number\" INTEGER, \"Entry Number\" INTEGER)").arg(table));
  // Every charge, payment and adjustment of the claims the build may bill; the
  // queries over a claim's charges keep their own conditions.
  db.exec(QStringLiteral(
              "INSERT INTO %1 (\"Claim Number\", \"Entry Number\")\n"
              "SELECT t.\"Claim Number\", t.\"Entry Number\" FROM \"MWTRN\" t\n"
              "WHERE t.\"Claim Number\" IN (SELECT c.\"Claim Number\" FROM \"MWCLA\" c\n"
              "                             WHERE %2%3)")
              .arg(table, sequenceConditions(rule), whereTail(rule, filters)),
          tailParams(rule, filters));
  db.exec(QStringLiteral("CREATE INDEX %1 ON %2 (\"Claim Number\", \"Entry Number\")")
              .arg(q(QString::fromLatin1(ClaimChargesTable) + QStringLiteral("ByClaim")), table));
  // The claims every walk takes, numbered once in the walks' order: the
  // claims, their lines and the per-claim walks follow the numbers, without
  // sorting their rows or reading the claim's case, patient and insured again.
  const QString n = policyNumber(rule.sequence);
  db.exec(QStringLiteral("CREATE TEMPORARY TABLE %1 (\"Walk\" INTEGER PRIMARY KEY, \"Receiver\" TEXT, "
                         "\"Claim Number\" INTEGER)")
              .arg(order));
  // The SQL alternative uses the same walkOrder() and claimSource(), so both ways admit the same
  // claims and number them from 1.
  if (!numberWalkedClaims(db, rule, filters))
    db.exec(QStringLiteral(
                "INSERT INTO %1 (\"Walk\", \"Receiver\", \"Claim Number\")\n"
                "SELECT ROW_NUMBER() OVER (ORDER BY c.\"EMC Receiver %2\", %3), c.\"EMC Receiver %2\", c.\"Claim Number\"\n"
                "%4")
                .arg(order, n, walkOrder(rule.sequence), claimSource(rule, filters, false)),
            tailParams(rule, filters));
  // Lets a statement for one receiver read its claims already in Walk order.
  db.exec(QStringLiteral("CREATE INDEX %1 ON %2 (\"Receiver\", \"Walk\")")
              .arg(q(QString::fromLatin1(ClaimOrderTable) + QStringLiteral("ByReceiver")), order));
}

// Gives the text for a FROM clause. With t and k as charge and index aliases, k offers "Claim
// Number" for the caller's condition and t the full MWTRN row; tests on transaction type or payer
// remain the caller's.
QString ClaimChargesFrom(const QString& chargeAlias, const QString& indexAlias) {
  return QStringLiteral("%1 %2 JOIN \"MWTRN\" %3 ON %3.\"Entry Number\" = %2.\"Entry Number\"")
      .arg(q(QString::fromLatin1(ClaimChargesTable)), indexAlias, chargeAlias);
}

// The list also decides which procedure columns serviceLines() renames: adding a name that MWPRO
// has too changes the name under which the MWPRO column is read.
const QStringList& ServiceLineColumns() {
  static const QStringList columns = [] {
    QStringList c = {"Entry Number", "Chart Number", "Case Number", "Claim Number", "Date From", "Date To",
                     "Procedure Code", "Description", "Transaction Type", "Attending Provider", "Facility",
                     "Place of Service", "Type Of Service", "Modifier 1", "Modifier 2", "Modifier 3", "Modifier 4",
                     "Units", "Minutes", "Amount", "Allowed Amount", "Insurance 1 Responsible",
                     "Insurance 2 Responsible", "Documentation Type", "Documentation", "Purchased Service",
                     "Purch Svc Amt", "NDCCode", "National_Drug_Code", "NDCUnitMeasurement", "NDCUnitCount",
                     "NDCPrescriptionNumber", "Revenue_Code", "Code_ID_Qualifier", "Quantity_Qualifier"};
    for (int i = 1; i <= 4; ++i) c << QStringLiteral("Diagnosis %1").arg(i);
    for (int i = 5; i <= 12; ++i) c << QStringLiteral("Diagnosis_%1").arg(i);
    return c;
  }();
  return columns;
}

namespace {

// The service lines with one more condition on the charge t and its payer i.
Statement serviceLines(Database& db, const StatusRule& rule, const ClaimFilters& filters, const QString& exclusion,
                       const QVariantMap& exclusionParams) {
  QSet<QString> chargeColumns;
  // Names are compared by folded case because QueryColumns falls back to folded names. An MWPRO
  // column called Amount would come out as Amount_1, leaving Amount to the charge.
  for (const QString& c : ServiceLineColumns()) chargeColumns.insert(c.toCaseFolded());
  QStringList procedure;
  for (const QString& c : db.columns(QStringLiteral("MWPRO"))) {
    const QString name = chargeColumns.contains(c.toCaseFolded()) ? c + QStringLiteral("_1") : c;
    procedure << QStringLiteral("pr.%1 AS %2").arg(q(c), q(name));
  }
  // The walked claims' charges in the claims' order. The payer is joined
  // only for an exclusion that names its type.
  const QString payer = exclusion.contains(QLatin1String("i.\""))
                            ? QStringLiteral(
                                  "JOIN \"MWCLA\" c ON c.\"Claim Number\" = o.\"Claim Number\"\n"
                                  "JOIN \"MWINS\" i ON i.\"Code\" = c.\"Insurance Carrier %1\"\n")
                                  .arg(policyNumber(rule.sequence))
                            : QString();
  // The order table leads, the charges table gives a claim's entries and MWTRN the full charge.
  // The left join keeps a charge whose procedure code is not in MWPRO, with the pr columns null.
  const QString source = QStringLiteral(
                             "FROM %1 o\n"
                             "CROSS JOIN %2 k\n"
                             "JOIN \"MWTRN\" t ON t.\"Entry Number\" = k.\"Entry Number\"\n"
                             "LEFT JOIN \"MWPRO\" pr ON pr.\"Code 1\" = t.\"Procedure Code\"\n"
                             "%3"
                             "WHERE o.\"Receiver\" = :rec\n"
                             "  AND k.\"Claim Number\" = o.\"Claim Number\"\n")
                             .arg(q(QString::fromLatin1(ClaimOrderTable)), q(QString::fromLatin1(ClaimChargesTable)), payer);
  QStringList charge;
  for (const QString& c : ServiceLineColumns()) charge << QStringLiteral("t.") + q(c);
  Statement st;
  // A type after 'H' in text order is left out, as is a NULL type, and the charge must be marked
  // for the billed policy. Sorting by Walk and then entry keeps the lines in step with
  // ClaimsSql(). The exclusion has to start with AND.
  st.sql = QStringLiteral(
               "SELECT %1\n"
               "%2"
               "  AND t.\"Transaction Type\" <= 'H'\n"
               "  AND t.\"Insurance %3 Responsible\" = 1%4\n"
               "ORDER BY o.\"Walk\", k.\"Entry Number\"")
               .arg((charge + procedure).join(QStringLiteral(",\n  ")), source, policyNumber(rule.sequence), exclusion);
  st.params = tailParams(rule, filters);
  st.params.insert(exclusionParams);
  return st;
}

}  // namespace

Statement ServiceLinesSql(Database& db, const StatusRule& rule, const ClaimFilters& filters, const QString& bundleCode) {
  if (bundleCode.isEmpty()) return serviceLines(db, rule, filters, QString(), {});
  // The NULL test is needed: NULL <> :bundle is NULL, and a charge without a procedure code would
  // be lost.
  return serviceLines(db, rule, filters,
                      QStringLiteral("\n  AND (t.\"Procedure Code\" IS NULL OR t.\"Procedure Code\" <> :bundle)"),
                      {{QStringLiteral("bundle"), bundleCode}});
}

Statement InstitutionalServiceLinesSql(Database& db, const StatusRule& rule, const ClaimFilters& filters,
                                       const QString& medicareBundleCode, const QString& medicaidBundleCode) {
  // A primary claim to a payer of the bundle code's type is billed as one
  // line under that code; the charge that carries the code is not a line.
  QString exclusion;
  QVariantMap params;
  if (rule.sequence == ClaimSequence::Primary) {
    if (!medicareBundleCode.isEmpty()) {
      // COALESCE keeps the inner test true or false; with a NULL type or code, NOT could yield
      // NULL and drop the line. Naming i."Type" is also what makes serviceLines() join the payer.
      exclusion += QStringLiteral(
          "\n  AND NOT (COALESCE(i.\"Type\", '') = 'Medicare Part A' AND COALESCE(t.\"Procedure Code\", '') = :careBundle)");
      params.insert(QStringLiteral("careBundle"), medicareBundleCode);
    }
    if (!medicaidBundleCode.isEmpty()) {
      exclusion += QStringLiteral(
          "\n  AND NOT (COALESCE(i.\"Type\", '') = 'Medicaid' AND COALESCE(t.\"Procedure Code\", '') = :caidBundle)");
      params.insert(QStringLiteral("caidBundle"), medicaidBundleCode);
    }
  }
  return serviceLines(db, rule, filters, exclusion, params);
}

// Stores a per-claim query once, indexed for the join in ClaimWalkSql(). perClaimSql must return
// "Claim Number" and contain no parameters, as none are passed here. With onlyChargedClaims set it
// runs as it is; otherwise its rows are cut down to the claims in the order table, which must be
// filled by then.
void CreateClaimWalkTable(Database& db, const QString& table, const QString& perClaimSql, bool onlyChargedClaims) {
  db.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(q(table)));
  if (onlyChargedClaims)
    db.exec(QStringLiteral("CREATE TEMPORARY TABLE %1 AS %2").arg(q(table), perClaimSql));
  else
    db.exec(QStringLiteral("CREATE TEMPORARY TABLE %1 AS SELECT x.* FROM (%2) x\n"
                           "WHERE x.\"Claim Number\" IN (SELECT o.\"Claim Number\" FROM %3 o)")
                .arg(q(table), perClaimSql, q(QString::fromLatin1(ClaimOrderTable))));
  db.exec(QStringLiteral("CREATE INDEX %1 ON %2 (\"Claim Number\")").arg(q(table + QStringLiteral("ByClaim")), q(table)));
}

// The left join gives a row even for a claim without an entry in the table. x's own "Claim Number"
// is null there, so WalkClaim tells the reader which claim it is at. A claim with several entries
// gives several rows, which the reader has to take together.
Statement ClaimWalkSql(const StatusRule& rule, const ClaimFilters& filters, const QString& table) {
  // The walked claims come from the order table: the claim's own rows are
  // not read again.
  Statement st;
  st.sql = QStringLiteral(
               "SELECT x.*, o.\"Claim Number\" AS \"WalkClaim\"\n"
               "FROM %1 o\n"
               "LEFT JOIN %2 x ON x.\"Claim Number\" = o.\"Claim Number\"\n"
               "WHERE o.\"Receiver\" = :rec\n"
               "ORDER BY o.\"Walk\"")
               .arg(q(QString::fromLatin1(ClaimOrderTable)), q(table));
  st.params = tailParams(rule, filters);
  return st;
}

}  // namespace ClaimSelection
