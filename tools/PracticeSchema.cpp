/*
 * Holds the practice database's table definitions and turns them into SQL. The compact list in
 * specs() is expanded, checked and indexed once by catalog(), on first use, and everything else
 * reads from that one unchanging catalogue: the look-ups for tables, columns and kinds as well as
 * createScript(). Names are found without regard to letter case and come back as the definitions
 * spell them. Creating the database runs create() for each table in a single transaction, with a
 * table's indexes following the table itself.
 */
#include "tools/PracticeSchema.h"

#include <QHash>
#include <QRegularExpression>
#include <stdexcept>

#include "platform/Database.h"

namespace PracticeSchema {
namespace {

// Short names for the kinds, so that each column in the long list below fits on one line.
constexpr Kind T = Kind::Text;
constexpr Kind I = Kind::Integer;
constexpr Kind M = Kind::Money;
constexpr Kind D = Kind::Date;
constexpr Kind DT = Kind::DateTime;
constexpr Kind L = Kind::Logical;

// One line of a table definition. A name may hold one or more ranges in
// braces, "Reason Code {1-6}" or "Occurrence_Code{31-34}{a-b}", which expand
// to one column each (the first range varies slowest).
struct Spec {
  // A pattern rather than a final name: only after expand() is it known how many columns this line
  // stands for. All of them share the one kind.
  const char* name;
  Kind kind;
};

// The key columns are written out in full, since only column names are expanded. The
// auto-increment flag takes effect only together with a key of exactly one column, and an empty
// key leaves the table with SQLite's own rowid.
struct TableSpec {
  const char* name;
  QStringList primaryKey;
  bool autoIncrement;
  QList<Spec> columns;
};

// Replaces the first range with each of its values and calls itself for the ranges that remain.
// "Occurrence_Code{31-34}{a-b}" first becomes "Occurrence_Code31{a-b}", which gives 31a and 31b,
// then goes on with 32, making eight names in all.
QStringList expand(const QString& pattern) {
  // Each end is either a whole number or a single letter. Both ends have to be of the same sort
  // and in ascending order, because the loops below count upwards from the first to the last.
  static const QRegularExpression range(QStringLiteral("\\{([0-9]+|[A-Za-z])-([0-9]+|[A-Za-z])\\}"));
  const QRegularExpressionMatch m = range.match(pattern);
  // This ends the recursion: a name without a range stands for itself. Each call removes one pair
  // of braces, so the end is always reached.
  if (!m.hasMatch()) return {pattern};
  const QString from = m.captured(1), to = m.captured(2);
  QStringList values;
  bool numeric = false;
  // The first end alone decides between counting numbers and counting letters.
  const int a = from.toInt(&numeric);
  if (numeric) {
    // Both ends are included, so {5-12} gives eight values. They are written without leading
    // zeros.
    for (int v = a; v <= to.toInt(); ++v) values << QString::number(v);
  } else {
    // Steps through character codes, which keeps the letter case of the range: {A-E} gives
    // capitals and {a-e} small letters. A range should stay within one case, as other signs lie
    // between Z and a.
    for (QChar c = from.at(0); c <= to.at(0); c = QChar(c.unicode() + 1)) values << QString(c);
  }
  QStringList out;
  // The text before and after the braces is kept, including any later range, which the inner call
  // then expands. Appending its whole result before moving to the next value is what makes the
  // first range the slowest.
  for (const QString& v : values)
    out << expand(pattern.left(m.capturedStart()) + v + pattern.mid(m.capturedEnd()));
  return out;
}

// The tables. Column names are the practice program's, spelt as it spells them
// (including "CMN Lenght of Need"); names differing only in letter case are
// one column to the database and are listed once.
QList<TableSpec> specs() {
  // Each entry gives the table's name, its key, the auto-increment flag and its columns. The order
  // of the columns here is also their order in the created table, and the order of the tables is
  // the order in which they are created. A mistake such as a repeated column or a key that names
  // no column shows up on the first use of the catalogue.
  return {
      {"MWOPT", {}, false,
       {
           {"Data Version Number", I},
           {"Create Billing Notes", L},
           {"Billing Note Code", T},
       }},
      {"MWPRA", {}, false,
       {
           {"Practice Name", T},
           {"Street 1", T},
           {"Street 2", T},
           {"City", T},
           {"State", T},
           {"Zip Code", T},
           {"Phone", T},
           {"Federal Tax ID", T},
       }},
      {"MWBSP", {}, false,
       {
           {"Street 1", T},
           {"Street 2", T},
           {"City", T},
           {"State", T},
           {"Zip Code", T},
       }},
      {"MWSEC", {"Code"}, false,
       {
           {"Code", T},
           {"Password", T},
       }},
      {"MWECR", {"Code"}, false,
       {
           {"Code", T},
           {"Name", T},
           {"Program File", T},
           {"Extra {1-5}", T},
           {"Submitter ID {1-2}", T},
           {"Submitter Password 1", T},
           {"Transmission Mode", T},
           {"FTPAddress", T},
           {"FTPPort", I},
           {"FileName", T},
           {"FilePath", T},
           {"Contact", T},
           {"Comment", T},
           {"Interchange_SenderID", T},
           {"Interchange_ReceiverID", T},
           {"Application_Sender_Code", T},
           {"Application_Receiver_Code", T},
       }},
      {"MWPCL", {"ID"}, false,
       {
           {"ID", T},
           {"Class_Name", T},
       }},
      {"MWPHY", {"Code"}, false,
       {
           {"Code", T},
           {"Last Name", T},
           {"First Name", T},
           {"Middle Name", T},
           {"Middle Initial", T},
           {"Credentials", T},
           {"Street 1", T},
           {"Street 2", T},
           {"City", T},
           {"State", T},
           {"Zip Code", T},
           {"Class", T},
           {"Signature On File", L},
           {"CLIA Number", T},
       }},
      {"MWRPH", {"Code"}, false,
       {
           {"Code", T},
           {"Last Name", T},
           {"First Name", T},
           {"Middle Initial", T},
           {"Street 1", T},
           {"Street 2", T},
           {"City", T},
           {"State", T},
           {"Zip Code", T},
           {"Phone", T},
       }},
      // Facilities and employers.
      {"MWADD", {"Code"}, false,
       {
           {"Code", T},
           {"Name", T},
           {"Street 1", T},
           {"Street 2", T},
           {"City", T},
           {"State", T},
           {"Zip Code", T},
           {"Purchased_Services", L},
       }},
      {"MWEDI_ID", {"ID"}, true,
       {
           {"ID", I},
           {"ID Type", I},  // 1 practice, 2 provider, 3 facility, 4 referring provider
           {"Code", T},
           {"Provider Code", T},
           {"Provider Class", T},
           {"Insurance Code", T},
           {"Ins Category", T},
           {"Facility Code", T},
           {"Provider Claim Type", I},
           {"Ref Entity Type", I},
           {"NPI", T},
           {"Taxonomy Code", T},
           {"Tax ID", T},
           {"SSN", T},
           {"Legacy {1-3}", T},
           {"Legacy Qualifier {1-3}", T},
           {"Mammography Cert", T},
           {"CLIA", T},
           {"Send Facility on Claim", L},
       }},
      {"MWINS", {"Code"}, false,
       {
           {"Code", T},
           {"Name", T},
           {"Street 1", T},
           {"Street 2", T},
           {"City", T},
           {"State", T},
           {"Zip Code", T},
           {"Type", T},
           {"Plan Name", T},
           {"Insurance Class", T},
           {"PrimaryClaimsPayerID", T},
           {"SecondaryClaimsPayerID", T},
           {"EMC Extra 1", T},
           {"EMC Extra 2", T},
           {"SendPracticeTaxonomy", L},
           {"Complimentary_Crossover", L},
           {"SendOrderingProvider", L},
           {"ICD 10 Effective Date", D},
           {"Diagnosis Code Set", T},
           {"Procedure Code Set", T},
           {"Default Payment Code", T},
           {"Default Write Off Code", T},
           {"Default Deductible Code", T},
           {"Default Withhold Code", T},
           {"Default Take Back Code", T},
       }},
      // Procedure, payment and adjustment codes.
      {"MWPRO", {"Code 1"}, false,
       {
           {"Code 1", T},
           {"Code 2", T},
           {"Code 3", T},
           {"Description", T},
           {"Type", T},
           {"Purch Svc Amt", M},
           {"Revenue Code", T},
           {"Inactive", L},
       }},
      {"MWDIA", {"Code 1"}, false,
       {
           {"Code 1", T},
           {"Description", T},
           {"Code 2", T},
           {"Code 2 Description", T},
           {"Code 3", T},
           {"Code 3 Description", T},
       }},
      {"MWPAT", {"Chart Number"}, false,
       {
           {"Chart Number", T},
           {"Entity Type", T},
           {"Last Name", T},
           {"First Name", T},
           {"Middle Name", T},
           {"Middle Initial", T},
           {"Suffix", T},
           {"Street 1", T},
           {"Street 2", T},
           {"City", T},
           {"State", T},
           {"Zip Code", T},
           {"Country", T},
           {"Date of Birth", D},
           {"Date of Death", D},
           {"Sex", T},
           {"Weight", M},
           {"Flag", T},
           {"Race", T},
           {"Ethnicity", T},
           {"Signature On File", L},
           {"Social Security Number", T},
           {"Patient Reference Balance", M},
           {"Patient_Remainder_Balance", M},
           {"Last Payment Amount", M},
           {"Date of Last Payment", D},
           {"User Code", T},
       }},
      {"MWCAS", {"Case Number"}, true,
       {
           {"Case Number", I},
           {"Chart Number", T},
           {"Insurance Carrier #{1-3}", T},
           {"Insured #{1-3}", T},
           {"Insured Relationship #{1-2}", T},
           {"Insured Relationship Code #{1-2}", T},
           {"Policy Number #{1-2}", T},
           {"Group Number #{1-2}", T},
           {"Accept Assignment #{1-2}", L},
           {"PC Claim Number {1-2}", T},
           {"Policy #2 Crossover Claim", L},
           {"Print Patient Statements", L},
           {"Facility", T},
           {"Employer", T},
           {"Referring Provider", T},
           {"Supervising Provider", T},
           {"Supervising_Provider_Type", T},
           {"Operating_Provider", T},
           {"Operating_Provider_Type", T},
           {"Other_Provider", T},
           {"Other_Provider_Type", T},
           {"Primary Care Provider", T},
           {"Date Last Seen PCP", D},
           {"Illness Indicator", T},
           {"Related to Accident", T},
           {"Related To Employment", L},
           {"Accident State", T},
           {"Emergency", L},
           {"Family Planning", L},
           {"EPSDT", L},
           {"EPSDT_Code_{1-3}", T},
           {"Homebound indicator", L},
           {"Same or Similar Symptoms", L},
           {"Date Similar Symptoms", D},
           {"Date of Injury/Illness", D},
           {"Date First Consulted", D},
           {"Last Xray Date", D},
           {"Date Tot Disability From", D},
           {"Date Tot Disability To", D},
           {"Last worked Date", D},
           {"Date Unable to Work To", D},
           {"Hospital Date From", D},
           {"Hospital Date To", D},
           {"Date assumed care", D},
           {"Date relinquished care", D},
           {"Last Visit Date", D},
           {"Prescription Date", D},
           {"Date of Manifestation", D},
           {"Nature of Condition", T},
           {"Condition Description {1-2}", T},
           {"Level Of Subluxation", T},
           {"Visit Series Counter", I},
           {"Authorized No of Visits", I},
           {"Treatment Months/Years", I},
           {"No Treatments-Month", I},
           {"Complication Ind", T},
           {"Service Authorization Exception Code", T},
           {"Prior Authorization No", T},
           {"Treatment_Authorization_63{a-c}", T},
           {"Medicaid_Referral_Access_Number", T},
           {"CLIA_Number", T},
           {"Mammography_Certification", T},
           {"Demonstration_Code", T},
           {"IDE Number", T},
           {"Insurance_Type_Code", T},
           {"Timely_Filing_Indicator", T},
           {"Assignment_Indicator", T},
           {"Special Program Code", T},
           {"Code_Category", T},
           {"Certification_Code_Applies", T},
           {"Condition_Indicator", T},
           {"Care_Plan_Oversight_Number", T},
           {"Report Type Code", T},
           {"Report Transmission Code", T},
           {"Attachment Control Number", T},
           {"EMC Notes", T},
           {"Extra {2-3}", T},
       }},
      {"MWCLA", {"Claim Number"}, true,
       {
           {"Claim Number", I},
           {"Chart Number", T},
           {"Case Number", I},
           {"Provider", T},
           {"Facility", T},
           {"Billing Code", T},
           {"Date Created", D},
           {"Insurance Carrier {1-3}", T},
           {"EMC Receiver {1-2}", T},
           {"Primary Billing Method", T},
           {"Secondary Billing Method", T},
           {"Claim Status {1-3}", T},
           {"Batch Number {1-2}", I},
           {"Initial Billing Date {1-2}", D},
           {"Primary Billing Date", D},
           {"Secondary Billing Date", D},
           {"Primary Submission Count", I},
           {"Secondary Submission Cnt", I},
           {"Diagnosis Code {1-4}", T},
           {"Diagnosis_Code{5-12}", T},
           {"Frequency_Type", T},
           {"Claim Note", T},
           {"Note Reference Code", T},
           {"Contract Type Code", T},
           {"Contract Amount", M},
           {"Contract Percent", M},
           {"Contract Code", T},
           {"Terms Discount Percent", M},
           {"Contract Version Identifier", T},
           {"Comment", T},
           {"User Code", T},
       }},
      // Transactions: charges (types A to H), payments and adjustments.
      {"MWTRN", {"Entry Number"}, true,
       {
           {"Entry Number", I},
           {"Chart Number", T},
           {"Case Number", I},
           {"Claim Number", I},
           {"Date From", D},
           {"Date To", D},
           {"Procedure Code", T},
           {"Description", T},
           {"Procedure Description", T},
           {"Transaction Type", T},
           {"Attending Provider", T},
           {"Facility", T},
           {"Place of Service", T},
           {"Type Of Service", T},
           {"Modifier {1-4}", T},
           {"Units", M},
           {"Minutes", M},
           {"Quantity", I},
           {"Amount", M},
           {"Allowed Amount", M},
           {"Adjustment Amount", M},
           {"Unapplied Amount", M},
           {"Insurance {1-3} Amount Paid", M},
           {"Guarantor Amount Paid", M},
           {"Attorney Amount Paid", M},
           {"Insurance {1-3} Paid", L},
           {"Guarantor Paid", L},
           {"Attorney Paid", L},
           {"Insurance {1-3} Responsible", L},
           {"Guarantor Responsible", L},
           {"Attorney Responsible", L},
           {"Accept Assignment {1-3}", L},
           {"Billed To Insured {1-3}", L},
           {"Claim Item Rejected", L},
           {"Diagnosis {1-4}", L},
           {"Diagnosis_{5-12}", L},
           {"Visit Number", I},
           {"Visit Total in Series", I},
           {"Statement Number", I},
           {"Documentation Type", T},
           {"Documentation", T},
           {"Document Number", T},
           {"Deposit ID", I},
           {"CC Entry Number", I},
           {"Check Number", T},
           {"Price Indicator", T},
           {"Who Paid", T},
           {"Purchased Service", L},
           {"Purch Svc Amt", M},
           {"NDCCode", T},
           {"National_Drug_Code", T},
           {"NDCUnitMeasurement", T},
           {"NDCUnitCount", M},
           {"NDCPrescriptionNumber", T},
           {"Revenue_Code", T},
           {"Code_ID_Qualifier", T},
           {"Quantity_Qualifier", T},
           {"Date Created", D},
           {"Date Modified", DT},
           {"User Code", T},
       }},
      // Transaction notes for the claim file (attachments, tests, contracts).
      {"MWTNT", {}, false,
       {
           {"Entry Number", I},
           {"Note Type", T},
           {"Attachment Report Type", T},
           {"Attachment Type Code", T},
           {"Attachment Transmission Code", T},
           {"Attachment Control Number", T},
           {"Test Results", T},
           {"Measurement Reference ID Code", T},
           {"Measurement Qualifier", T},
           {"Contract Type Code", T},
           {"Contract Amount", M},
           {"Contract Percent", M},
           {"Contract Code", T},
           {"Terms Discount Percent", M},
           {"Contract Version Identifier", T},
           {"Note Reference Code", T},
           {"Text", T},
       }},
      {"MWDEP", {"Entry Number"}, true,
       {
           {"Entry Number", I},
           {"Deposit Date", D},
           {"Description", T},
           {"Payor Type", T},
           {"Payment Method", T},
           {"Copay", L},
           {"Deposit Code", T},
           {"CC Entry Number", I},
           {"Check Number", T},
           {"Payment Amount", M},
           {"Unapplied Amount", M},
           {"Payment Code", T},
           {"Adjustment Code", T},
           {"Withhold Code", T},
           {"Deductible Code", T},
           {"Take Back Code", T},
           {"Insurance Code", T},
           {"Payor Name", T},
           {"Date Created", D},
           {"Date Modified", DT},
           {"User Code", T},
       }},
      // Payment applications: one row per payment transaction and charge.
      {"MWPAX", {"Payment Reference", "Charge Reference"}, false,
       {
           {"Payment Reference", I},
           {"Charge Reference", I},
           {"Payment Amount", M},
           {"Who Paid", T},
           {"Deposit ID", I},
           {"Date Modified", DT},
       }},
      // The primary payer's remittance of a claim; the adjustment groups 1 to
      // 6 are added below. The practice program does not keep the chart and
      // claim pair unique, so there is no key.
      {"MWERC", {}, false,
       {
           {"Chart Number", T},
           {"Claim Number", I},
           {"Adjudication Date", D},
           {"Payer Amount Paid", M},
           {"Patient Amount Paid", M},
           {"HCPCS Payable", M},
           {"ESRD Paid", M},
           {"Professional Component Billed", M},
           {"Reimbursement Rate", M},
           {"Tax", M},
           {"Pre-Tax Claim Total", M},
           {"Discount Amount", M},
           {"Per Day Limit", M},
           {"Patient Responsible", M},
           {"Coverage Amount", M},
           {"Remark Code {1-5}", T},
       }},
      {"MWERT", {"Unique ID"}, true,
       {
           {"Unique ID", I},
           {"Entry Number", I},
           {"Chart Number", T},
           {"Claim Number", I},
           {"Group Code", T},
           {"Reason Code {1-6}", T},
           {"Amount {1-6}", M},
           {"Units {1-6}", I},
       }},
      // UB04 data of a chart's case, and the practice's UB04 defaults.
      {"MWUBF", {"Chart Number", "Case Number"}, false,
       {
           {"Chart Number", T},
           {"Case Number", I},
           {"Primary_Bill_Type", T},
           {"Secondary_Bill_Type", T},
           {"Admission_Date", D},
           {"Admission_Hour", T},
           {"Admission_Type", T},
           {"Admission_Source", T},
           {"Discharge_Hour", T},
           {"Discharge_Status", T},
           {"Admitting_dx", T},
           {"Patient_Reason_dx70{a-c}", T},
           {"ECI_dx72{a-c}", T},
           {"Other_Procedure_Box74{A-E}", T},
           {"Other_Procedure_Box74{a-e}_DATE", D},
           {"Occurrence_Code{31-34}{a-b}", T},
           {"Occurrence_Code{31-34}{a-b}_Date", D},
           {"Occurrence_Code{35-36}a", T},
           {"Occurrence_Code{35-36}a_FromDate", D},
           {"Occurrence_Code{35-36}a_ToDate", D},
           {"Value_Code{39-41}{a-d}", T},
           {"Value_Code{39-41}{a-d}_Amount", M},
           {"Condition_Code{18-28}", T},
       }},
      {"MWDEF", {"Table", "Field"}, false,
       {
           {"Table", T},
           {"Field", T},
           {"Default", T},
       }},
      // Custom data of a case: ambulance, anesthesia and equipment certificate.
      {"MWCCD", {"Case Number"}, false,
       {
           {"Case Number", I},
           {"AmbulanceClaim", L},
           {"PatientWeightLbs", M},
           {"AmbulanceTransportCode", T},
           {"AmbulanceTransportReasonCode", T},
           {"TransportDistance", M},
           {"RoundTripPurposeDescription", T},
           {"StretcherPurposeDescription", T},
           {"OriginInformation", T},
           {"DestinationInformation", T},
           {"AmbulanceConditionCode{1-5}", T},
           {"OriginAddress", T},
           {"OriginCity", T},
           {"OriginState", T},
           {"OriginZipCode", T},
           {"AnesthesiaRelatedProcedure_{A-B}", T},
           {"0603B DME Cert", L},
           {"CMN Initial Cert Date", D},
           {"CMN Revised Cert Date", D},
           {"CMN Length of Need", I},
           {"CMN Lenght of Need", I},
           {"CMN Q{1-5}", T},
           {"CMN Date 1", D},
       }},
      {"MWTSK", {}, false,
       {
           {"Task_Code", T},
           {"Task_Description", T},
           {"Done", L},
           {"Date_Created", D},
           {"Note", T},
           {"Date_Due", D},
           {"User_Code", T},
           {"Date_Modified", DT},
           {"User", T},
           {"Group", T},
           {"Key_Field_1", T},
           {"Key_Field_2", T},
           {"Associated_Area", T},
       }},
  };
}

// "1 Group Code", "1 Reason Code 1" ... "6 Units 6": the claim-level
// adjustment groups of the primary remittance, group by group.
QList<Column> remittanceGroups() {
  // Patterns could not produce this order: "{1-6} Reason Code {1-6}" would list all 36 reason
  // codes before the first amount. The loops keep each group's code, reasons, amounts and units
  // together.
  QList<Column> out;
  // Each group brings 1 code and 3 times 6 numbered columns, so the six groups add 6 x 19 = 114
  // columns.
  for (int g = 1; g <= 6; ++g) {
    out << Column{QStringLiteral("%1 Group Code").arg(g), T};
    // The numbers are filled in one after the other: the first arg() replaces %1 with the group
    // and the second replaces %2 with the place within it.
    for (int k = 1; k <= 6; ++k) out << Column{QStringLiteral("%1 Reason Code %2").arg(g).arg(k), T};
    for (int k = 1; k <= 6; ++k) out << Column{QStringLiteral("%1 Amount %2").arg(g).arg(k), M};
    for (int k = 1; k <= 6; ++k) out << Column{QStringLiteral("%1 Units %2").arg(g).arg(k), I};
  }
  return out;
}

// The two index structures hold positions, not pointers, so they stay correct while the lists
// grow. A table's position in tables is also its position in columnIndex, and the two have to be
// extended together.
struct Catalog {
  QList<Table> tables;
  // Keys are upper-cased when stored, so every look-up has to upper-case its name in the same way
  // or it will miss.
  QHash<QString, int> byName;                    // upper-cased table name -> index
  QList<QHash<QString, int>> columnIndex;        // per table: upper-cased column -> index
};

// Callers get references into this object. They stay valid for as long as the program runs
// normally, because nothing changes the catalogue once it is built.
const Catalog& catalog() {
  // A local static is built on the first call, and C++ makes other threads wait until that is
  // done. If the checks inside throw, it counts as not built, and the next call tries again and
  // reports the same mistake.
  static const Catalog cat = [] {
    Catalog c;
    for (const TableSpec& spec : specs()) {
      Table t;
      t.name = QString::fromLatin1(spec.name);
      t.primaryKey = spec.primaryKey;
      t.autoIncrement = spec.autoIncrement;
      // One line of the definition may add several columns here, all with the same kind.
      for (const Spec& s : spec.columns)
        for (const QString& name : expand(QString::fromLatin1(s.name))) t.columns << Column{name, s.kind};
      // The groups must be appended before the index is built, or look-ups and the duplicate check
      // would not cover them. The table's own 20 columns and the 114 of the groups make 134.
      if (t.name == QLatin1String("MWERC")) t.columns << remittanceGroups();
      QHash<QString, int> index;
      for (int i = 0; i < t.columns.size(); ++i) {
        const QString key = t.columns[i].name.toUpper();
        // Two names that differ only in letter case count as duplicates, since SQLite would refuse
        // the second when the table is created. Checking here names the column and does so before
        // a database is touched.
        if (index.contains(key)) throw std::logic_error(("duplicate column " + t.name + "." + t.columns[i].name).toStdString());
        index.insert(key, i);
      }
      // Runs after the index is complete, so a key may name any column of the table, whatever its
      // place in the list.
      for (const QString& k : t.primaryKey)
        if (!index.contains(k.toUpper())) throw std::logic_error(("key column missing in " + t.name).toStdString());
      // The size is read before the table is appended, which makes it exactly the position the
      // table is about to take.
      c.byName.insert(t.name.toUpper(), c.tables.size());
      c.tables << t;
      c.columnIndex << index;
    }
    return c;
  }();
  return cat;
}

// The practice program's indexes that the system's look-ups rely on: a
// claim's charges, a chart's transactions, a charge's applications.
const char* const kIndexes[][3] = {
    {"MWTRN", "MWTRN_Claim", "Claim Number"},
    {"MWTRN", "MWTRN_Chart", "Chart Number"},
    {"MWPAX", "MWPAX_Charge", "Charge Reference"},
};

// Compares the table with every entry, as one table can have several indexes: MWTRN gets two,
// MWPAX one and the others none. Names in the SQL come from the list above, so the spelling of the
// argument does not matter.
void createIndexes(Database& db, const QString& table) {
  for (const auto& index : kIndexes)
    if (table.compare(QLatin1String(index[0]), Qt::CaseInsensitive) == 0)
      db.exec(QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                  .arg(Database::quoted(QString::fromLatin1(index[1])), Database::quoted(QString::fromLatin1(index[0])),
                       Database::quoted(QString::fromLatin1(index[2]))),
              {}, QString::fromLatin1(index[0]));
}

// Returns -1 for an unknown table and leaves it to the caller what that means: hasTable() and
// kind() treat it as an answer, table() as an error.
int tableIndex(const QString& name) {
  return catalog().byName.value(name.toUpper(), -1);
}

}  // namespace

// Gives the tables in the order of their definitions, not alphabetically.
QStringList tables() {
  QStringList out;
  for (const Table& t : catalog().tables) out << t.name;
  return out;
}

bool hasTable(const QString& name) { return tableIndex(name) >= 0; }

// Also serves to normalise a name: table("mwpat").name is "MWPAT". It returns a reference and not
// a copy, and so has no way to report an unknown table other than by throwing.
const Table& table(const QString& name) {
  const int i = tableIndex(name);
  if (i < 0) throw std::invalid_argument(("The practice schema has no table " + name).toStdString());
  return catalog().tables[i];
}

// Returns a list of its own, which the caller may change without touching the catalogue. An
// unknown table throws inside table().
QList<Column> columns(const QString& name) { return table(name).columns; }

QStringList columnNames(const QString& name) {
  QStringList out;
  for (const Column& c : table(name).columns) out << c.name;
  return out;
}

// Never throws for an unknown name, whether table or column, so it can be used to ask whether a
// column exists. The empty result does not say which of the two was missing.
std::optional<Kind> kind(const QString& tableName, const QString& column) {
  const int t = tableIndex(tableName);
  if (t < 0) return std::nullopt;
  // The table's position is used for both lists: first to find the column's place by name, then to
  // read its kind.
  const int c = catalog().columnIndex[t].value(column.toUpper(), -1);
  if (c < 0) return std::nullopt;
  return catalog().tables[t].columns[c].kind;
}

// An empty optional equals no kind, so an unknown table or column gives false and not an error.
bool isMoney(const QString& tableName, const QString& column) { return kind(tableName, column) == Kind::Money; }

// Unlike isMoney(), this goes through table() and throws when the table is unknown, so a mistyped
// name cannot pass for a table without amounts.
QStringList moneyColumns(const QString& name) {
  QStringList out;
  for (const Column& c : table(name).columns)
    if (c.kind == Kind::Money) out << c.name;
  return out;
}

// Has to agree with what the fixture's converters produce: amounts are raw integers and logicals 0
// or 1, while dates are text with the year first, which also sorts by time. A change to one side
// needs the same change on the other.
QString sqlType(Kind k) {
  switch (k) {
    case Kind::Integer:
    case Kind::Money:
    case Kind::Logical:
      return QStringLiteral("INTEGER");
    case Kind::Text:
    case Kind::Date:
    case Kind::DateTime:
      break;
  }
  return QStringLiteral("TEXT");
}

// Builds the statement in the order of the column list, with the key placed last if it needs a
// clause of its own. Every name is quoted, because many contain spaces or signs such as # and /,
// and some, like "Table" and "Group", are SQL keywords.
QString createScript(const QString& name) {
  const Table& t = table(name);
  // SQLite accepts AUTOINCREMENT only within the definition of a single INTEGER PRIMARY KEY
  // column, so such a key takes a different route from all others.
  const bool singleAuto = t.autoIncrement && t.primaryKey.size() == 1;
  QStringList defs;
  for (const Column& c : t.columns) {
    QString def = Database::quoted(c.name) + ' ' + sqlType(c.kind);
    // Replaces the plain definition as a whole. For MWCAS this gives "Case Number" INTEGER PRIMARY
    // KEY AUTOINCREMENT, which makes the column the rowid itself, and that is why the number of a
    // new row can be read back after an insert. The names are compared letter for letter here, so
    // the key must be spelt exactly as its column.
    if (singleAuto && c.name == t.primaryKey.first()) def = Database::quoted(c.name) + " INTEGER PRIMARY KEY AUTOINCREMENT";
    defs << def;
  }
  // Left out for an auto-increment key, as a table may declare its primary key only once, and for
  // tables without a key. MWPAX, for example, ends with PRIMARY KEY ("Payment Reference", "Charge
  // Reference"), so each pair of payment and charge can occur once.
  if (!t.primaryKey.isEmpty() && !singleAuto) {
    QStringList keys;
    for (const QString& k : t.primaryKey) keys << Database::quoted(k);
    defs << QStringLiteral("PRIMARY KEY (%1)").arg(keys.join(", "));
  }
  return QStringLiteral("CREATE TABLE %1 (\n  %2\n)").arg(Database::quoted(t.name), defs.join(",\n  "));
}

// The indexes come second because they refer to the table. The statement has no IF NOT EXISTS, so
// creating a table that is already there fails instead of keeping the old one.
void create(Database& db, const QString& name) {
  db.exec(createScript(name), {}, table(name).name);
  createIndexes(db, table(name).name);
}

void createAll(Database& db) {
  // One transaction spares SQLite a separate commit for each table and index. The commit is
  // reached only if all of them were created, since an error leaves the loop by an exception.
  Transaction tx(db);
  for (const Table& t : catalog().tables) create(db, t.name);
  tx.commit();
}

}  // namespace PracticeSchema
