#include "tools/SamplePractice.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTextStream>
#include <filesystem>
#include <system_error>

#include "platform/Database.h"
#include "tools/PracticeFixture.h"
#include "tools/PracticeSchema.h"

namespace SamplePractice {
namespace {

const QString kPracticeFile = QStringLiteral("MWDDF.ADD");
const QString kReceiver = QStringLiteral("NAV");
const QString kSubmitter = QStringLiteral("RFM20417");
const QString kPractice = QStringLiteral("Riverbend Family Medicine");

// The practice's people and codes. The first entries of each list are the
// hand-made sample; the bigger practice draws on all of them.
struct Provider {
  const char* code;
  const char* last;
  const char* first;
  const char* middle;
  const char* credentials;
  const char* npi;
  const char* taxonomy;
  const char* taxId;
  bool groupBilled;  // bills under the practice's NPI and tax ID
  const char* clia = "";             // laboratory certificate of the office lab
  const char* payerAssignedId = "";  // the payers' own number for a provider billing by himself
};

const Provider kProviders[] = {
    {"JAM", "Moreno", "Jane", "Alice", "MD", "1245319599", "207Q00000X", "", true, "14D2041875"},
    {"RPK", "Kline", "Robert", "Paul", "DO", "1679022347", "207R00000X", "37-7654321", false, "", "RB77120"},
    {"LBC", "Chen", "Linda", "Beth", "MD", "1548219371", "207Q00000X", "", true},
    {"DWO", "Okafor", "David", "Wale", "MD", "1987654328", "207RC0000X", "37-2468013", false},
    {"SEP", "Patel", "Sarah", "Eileen", "NP", "1122334455", "363LF0000X", "", true},
    {"MTR", "Reyes", "Michael", "Tomas", "PA", "1765432103", "363A00000X", "37-1357924", false},
};
constexpr int kSampleProviders = 2;

struct Carrier {
  const char* code;
  const char* name;
  const char* street;
  const char* city;
  const char* state;
  const char* zip;
  const char* type;
  const char* plan;
  const char* insuranceClass;
  const char* payerId;
  const char* paymentCode;
};

const Carrier kCarriers[] = {
    {"MCR01", "Medicare Part B", "PO Box 6475", "Indianapolis", "IN", "462066475", "Medicare", "", "MCR", "60412", "MCPAY"},
    {"BCB01", "Prairie Blue Cross Blue Shield", "300 E Randolph St", "Chicago", "IL", "606015014", "Blue Cross/Shield",
     "PPO Gold", "BC", "73105", "BCPAY"},
    {"MCD01", "Illinois Medicaid", "201 S Grand Ave E", "Springfield", "IL", "627630001", "Medicaid", "", "MCD", "77019",
     "MDPAY"},
    {"HMO01", "Heartland Health Plan", "1 Heartland Plaza", "Peoria", "IL", "616020001", "HMO", "Heartland Select",
     "COM", "70433", "COPAY"},
    {"PPO01", "Lincoln Mutual PPO", "4500 Lincoln Way", "Bloomington", "IL", "617040045", "PPO", "Choice PPO", "COM",
     "72250", "COPAY"},
    {"COM01", "Sangamon Employers Trust", "88 Capitol Ave", "Springfield", "IL", "627010088", "Other non-federal",
     "Standard", "COM", "74818", "COPAY"},
};
constexpr int kSampleCarriers = 2;

struct Procedure {
  const char* code;
  const char* description;
  const char* type;
  const char* amount;  // the practice's fee
};

const Procedure kProcedures[] = {
    {"99203", "Office visit, new patient, low", "A", "150.00"},
    {"99213", "Office visit, established, low", "A", "110.00"},
    {"99214", "Office visit, established, moderate", "A", "165.00"},
    {"36415", "Routine venipuncture", "A", "12.00"},
    {"81002", "Urinalysis, non-automated", "A", "9.50"},
    {"90686", "Influenza vaccine, quadrivalent", "A", "38.75"},
    {"G0008", "Administration of influenza vaccine", "A", "25.35"},
    {"85025", "Complete blood count", "A", "28.40"},
    {"93000", "Electrocardiogram, complete", "A", "64.00"},
    {"MCPAY", "Medicare Payment", "I", nullptr},
    {"BCPAY", "Blue Cross Payment", "I", nullptr},
    {"MDPAY", "Medicaid Payment", "I", nullptr},
    {"COPAY", "Commercial Insurance Payment", "I", nullptr},
    {"ADJ", "Insurance Adjustment", "T", nullptr},
    {"DED", "Deductible", "P", nullptr},
    {"WH", "Insurance Withhold", "U", nullptr},
    {"TB", "Insurance Take Back", "V", nullptr},
};

struct Diagnosis {
  const char* code;  // the practice's code, also the ICD-10 code
  const char* description;
  const char* icd9;
  const char* icd9Description;
};

const Diagnosis kDiagnoses[] = {
    {"E11.9", "Type 2 diabetes mellitus without complications", "250.00", "Diabetes mellitus without complication"},
    {"I10", "Essential (primary) hypertension", "401.9", "Unspecified essential hypertension"},
    {"Z23", "Encounter for immunization", "V04.81", "Need for vaccination, influenza"},
    {"M54.50", "Low back pain, unspecified", "724.2", "Lumbago"},
    {"J06.9", "Acute upper respiratory infection, unspecified", "465.9", "Acute upper respiratory infection"},
    {"J02.9", "Acute pharyngitis, unspecified", "462", "Acute pharyngitis"},
    {"R35.0", "Frequency of micturition", "788.41", "Urinary frequency"},
    {"E78.5", "Hyperlipidemia, unspecified", "272.4", "Other and unspecified hyperlipidemia"},
};

struct Patient {
  QString chart, last, first, middleInitial, sex, birth, street, city, state, zip, ssn;
  int carrier = 0;           // index into kCarriers
  int insuredOf = -1;        // index of the patient who holds the policy; -1: the patient's own
  QString relationship = QStringLiteral("Self"), relationshipCode = QStringLiteral("18");
  QString policy, group;
  // The case's condition and authorization, as the claim loop sends them.
  QString illness{}, injuryDate{}, firstConsulted{}, priorAuthorization{};
  QString referringProvider{};  // the case's referring provider (MWRPH code)
};

struct ClaimSpec {
  int patient;               // index into the patient list
  int provider;              // index into kProviders
  QDate date;                // date of service and of creation
  QList<int> procedures;     // indexes into kProcedures, one charge each
  QList<int> diagnoses;      // indexes into kDiagnoses, at most four
  QString noteCode{}, note{};  // the claim's note to the payer
};

QList<Patient> samplePatients() {
  QList<Patient> p;
  p.append({"SMIJO000", "Smith", "John", "A", "Male", "1956-04-12", "418 W Monroe St", "Springfield", "IL", "62704",
            "900-41-2201", 0, -1, "Self", "18", "1EG4TE5MK72", ""});
  p.append({"GARMA000", "Garcia", "Maria", "L", "Female", "1949-11-03", "2210 S Grand Ave", "Springfield", "IL",
            "627033318", "900-52-8810", 0, -1, "Self", "18", "4TQ8PW2NK15", ""});
  p.append({"JOHRO000", "Johnson", "Robert", "T", "Male", "1978-07-22", "75 Lake Shore Dr", "Chatham", "IL", "62629",
            "900-63-4417", 1, -1, "Self", "18", "XPB804417221", "RB2001"});
  p.append({"NGUAN000", "Nguyen", "Anna", "", "Female", "1985-02-14", "1903 Wiggins Ave", "Springfield", "IL", "62704",
            "900-74-9023", 1, -1, "Self", "18", "XPB809023114", "SG4410"});
  // A dependent: covered under her mother's policy.
  // His back pain began with an injury six days before the visit.
  p[2].illness = QStringLiteral("Injury");
  p[2].injuryDate = QStringLiteral("2025-01-03");
  p[2].firstConsulted = QStringLiteral("2025-01-09");
  // Her plan authorizes visits in advance.
  p[3].priorAuthorization = QStringLiteral("PA55012");
  // He was sent by a physician outside the practice.
  p[2].referringProvider = QStringLiteral("HAL01");
  p.append({"NGUEM000", "Nguyen", "Emily", "R", "Female", "2014-09-30", "1903 Wiggins Ave", "Springfield", "IL",
            "62704", "900-74-9031", 1, 3, "Child", "19", "XPB809023114", "SG4410"});
  return p;
}

QList<ClaimSpec> sampleClaims() {
  QList<ClaimSpec> claims = {
      {0, 0, QDate(2025, 1, 6), {2, 3}, {0, 1}},
      {0, 0, QDate(2025, 1, 27), {1, 4}, {0, 6}},
      {1, 1, QDate(2025, 1, 8), {1, 6, 5}, {2, 1}},
      {2, 0, QDate(2025, 1, 9), {0}, {3}},
      {3, 1, QDate(2025, 1, 13), {1, 3}, {4}},
      {4, 0, QDate(2025, 1, 14), {1}, {5}},
  };
  claims[1].noteCode = QStringLiteral("ADD");
  claims[1].note = QStringLiteral("Patient reports urinary frequency for two weeks.");
  return claims;
}

// A fixed sequence, so the bigger practice is the same on every build.
class Sequence {
 public:
  int next(int bound) {
    state_ = state_ * 1664525u + 1013904223u;
    return int((state_ >> 8) % quint32(bound));
  }

 private:
  quint32 state_ = 20250106u;
};

QString chartFor(const QString& last, const QString& first, QHash<QString, int>& used) {
  const QString prefix = (last.left(3) + first.left(2)).toUpper();
  const int n = used.value(prefix, 0);
  used.insert(prefix, n + 1);
  return prefix + QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
}

// Patients and claims beyond the six of the sample, for benchmarks: a new
// patient every few claims, every fourth patient a child on the previous
// patient's policy, claims spread over the providers and carriers.
void generate(QList<Patient>& patients, QList<ClaimSpec>& claims, int wanted) {
  static const char* maleFirst[] = {"James", "Michael", "David", "William", "Daniel", "Joseph", "Thomas", "Charles",
                                    "Kevin", "Brian"};
  static const char* femaleFirst[] = {"Mary", "Patricia", "Linda", "Barbara", "Susan", "Jessica", "Karen", "Nancy",
                                      "Laura", "Rebecca"};
  static const char* lastNames[] = {"Anderson", "Baker", "Carter", "Dawson", "Ellis", "Fischer", "Grant", "Hughes",
                                    "Irwin", "Jensen", "Keller", "Lowe", "Meyer", "Novak", "Owens", "Price",
                                    "Quinn", "Russell", "Schultz", "Turner"};
  static const char* streets[] = {"Adams St", "Walnut St", "Lincoln Ave", "Washington St", "Chestnut St",
                                  "Lawrence Ave", "Spring St", "Cook St"};
  struct Town {
    const char* city;
    const char* zip;
  };
  static const Town towns[] = {{"Springfield", "62701"}, {"Springfield", "62702"}, {"Springfield", "62703"},
                               {"Chatham", "62629"},     {"Rochester", "62563"},   {"Sherman", "62684"}};
  static const int visitProcedures[] = {0, 1, 1, 2, 2};
  static const int addOnProcedures[] = {3, 4, 5, 6, 7, 8};

  Sequence seq;
  QHash<QString, int> usedCharts;
  for (const Patient& p : patients) usedCharts.insert(p.chart.left(5), 1);
  const QDate firstDay(2024, 1, 2);
  int generated = 0;
  int patient = -1;
  while (claims.size() < wanted) {
    if (patient < 0 || seq.next(3) == 0) {
      Patient p;
      const bool female = seq.next(2) == 0;
      p.first = QString::fromLatin1(female ? femaleFirst[seq.next(10)] : maleFirst[seq.next(10)]);
      p.last = QString::fromLatin1(lastNames[seq.next(20)]);
      p.middleInitial = QString(QChar('A' + seq.next(26)));
      p.sex = female ? QStringLiteral("Female") : QStringLiteral("Male");
      const Town& town = towns[seq.next(6)];
      p.street = QStringLiteral("%1 %2").arg(100 + seq.next(4800)).arg(QString::fromLatin1(streets[seq.next(8)]));
      p.city = QString::fromLatin1(town.city);
      p.state = QStringLiteral("IL");
      p.zip = QString::fromLatin1(town.zip);
      p.ssn = QStringLiteral("900-%1-%2").arg(10 + seq.next(89)).arg(1000 + generated, 4, 10, QLatin1Char('0'));
      ++generated;
      if (generated % 4 == 0 && patient >= 0 && patients[patient].insuredOf < 0) {
        // A child on the previous patient's policy, same household.
        const Patient& holder = patients[patient];
        p.last = holder.last;
        p.street = holder.street;
        p.city = holder.city;
        p.zip = holder.zip;
        p.birth = QDate(2008 + seq.next(14), 1 + seq.next(12), 1 + seq.next(28)).toString(Qt::ISODate);
        p.carrier = holder.carrier;
        p.insuredOf = patient;
        p.relationship = QStringLiteral("Child");
        p.relationshipCode = QStringLiteral("19");
        p.policy = holder.policy;
        p.group = holder.group;
      } else {
        p.birth = QDate(1940 + seq.next(60), 1 + seq.next(12), 1 + seq.next(28)).toString(Qt::ISODate);
        p.carrier = seq.next(int(std::size(kCarriers)));
        p.policy = QStringLiteral("%1%2").arg(QString::fromLatin1(kCarriers[p.carrier].code).left(2)).arg(
            100000000 + qint64(generated) * 7919 % 900000000);
        p.group = QString::fromLatin1(kCarriers[p.carrier].type) == QLatin1String("Medicare")
                      ? QString()
                      : QStringLiteral("G%1").arg(1000 + seq.next(9000));
      }
      p.chart = chartFor(p.last, p.first, usedCharts);
      patients.append(p);
      patient = patients.size() - 1;
    }
    ClaimSpec c;
    c.patient = patient;
    c.provider = seq.next(int(std::size(kProviders)));
    c.date = firstDay.addDays(seq.next(330));
    c.procedures << visitProcedures[seq.next(5)];
    const int extra = seq.next(4);
    for (int i = 0; i < extra; ++i) {
      const int code = addOnProcedures[seq.next(6)];
      if (!c.procedures.contains(code)) c.procedures << code;
    }
    const int dxCount = 1 + seq.next(3);
    for (int i = 0; i < dxCount; ++i) {
      const int dx = seq.next(int(std::size(kDiagnoses)));
      if (!c.diagnoses.contains(dx)) c.diagnoses << dx;
    }
    claims.append(c);
  }
}

QString text(const char* s) { return s ? QString::fromUtf8(s) : QString(); }

FixtureValue dateOrNull(const QString& isoDate) { return isoDate.isEmpty() ? FixtureValue() : FixtureValue(isoDate); }

void addPracticeRows(Database& db, int providers, int carriers) {
  PracticeInserter options(db, "MWOPT", {"Data Version Number", "Create Billing Notes", "Billing Note Code"});
  options.insert({19, false, ""});

  PracticeInserter practice(db, "MWPRA",
                            {"Practice Name", "Street 1", "Street 2", "City", "State", "Zip Code", "Phone",
                             "Federal Tax ID"});
  practice.insert({kPractice, "1200 Riverbend Pkwy", "Suite 300", "Springfield", "IL", "627011234", "(217)555-0142",
                   "37-1234567"});

  PracticeInserter payTo(db, "MWBSP", {"Street 1", "Street 2", "City", "State", "Zip Code"});
  payTo.insert({"PO Box 4410", "", "Springfield", "IL", "627084410"});

  PracticeInserter classes(db, "MWPCL", {"ID", "Class_Name"});
  classes.insert({"A", "Riverbend Family Medicine Group"});

  PracticeInserter physician(db, "MWPHY",
                             {"Code", "Last Name", "First Name", "Middle Name", "Middle Initial", "Credentials",
                              "Street 1", "Street 2", "City", "State", "Zip Code", "Class", "Signature On File",
                              "CLIA Number"});
  PracticeInserter ids(db, "MWEDI_ID",
                       {"ID Type", "Code", "Provider Code", "Provider Class", "Insurance Code", "Ins Category",
                        "Facility Code", "Provider Claim Type", "NPI", "Taxonomy Code", "Tax ID", "SSN", "Legacy 1",
                        "Legacy Qualifier 1"});
  // The practice's own identifiers, used when a provider bills as the group.
  // The practice's state license, sent with the group's identifiers.
  ids.insert({1, "", "", "", "", "", "", 0, "1234567893", "207Q00000X", "37-1234567", "", "036-118822", "0B"});
  for (int i = 0; i < providers; ++i) {
    const Provider& p = kProviders[i];
    physician.insert({p.code, p.last, p.first, p.middle, QString(QChar::fromLatin1(p.middle[0])), p.credentials,
                      "1200 Riverbend Pkwy", "Suite 300", "Springfield", "IL", "627011234",
                      p.groupBilled ? "A" : "", true, QString::fromLatin1(p.clia)});
    ids.insert({2, p.code, "", "", "", "", "", p.groupBilled ? 2 : 1, p.npi, p.taxonomy, p.taxId, "",
                QString::fromLatin1(p.payerAssignedId), p.payerAssignedId[0] ? "G2" : ""});
  }

  // A referring physician outside the practice, with his NPI.
  PracticeInserter referring(db, "MWRPH",
                             {"Code", "Last Name", "First Name", "Middle Initial", "Street 1", "City", "State",
                              "Zip Code", "Phone"});
  referring.insert({"HAL01", "Hale", "Gregory", "M", "800 E Carpenter St", "Springfield", "IL", "627690001",
                    "(217)555-0177"});
  ids.insert({4, "HAL01", "", "", "", "", "", 0, "1316045872", "", "", "", "", ""});

  PracticeInserter carrier(db, "MWINS",
                           {"Code", "Name", "Street 1", "Street 2", "City", "State", "Zip Code", "Type", "Plan Name",
                            "Insurance Class", "PrimaryClaimsPayerID", "SecondaryClaimsPayerID", "EMC Extra 1",
                            "EMC Extra 2", "SendPracticeTaxonomy", "Complimentary_Crossover", "SendOrderingProvider",
                            "ICD 10 Effective Date", "Diagnosis Code Set", "Procedure Code Set",
                            "Default Payment Code", "Default Write Off Code", "Default Deductible Code",
                            "Default Withhold Code", "Default Take Back Code"});
  for (int i = 0; i < carriers; ++i) {
    const Carrier& c = kCarriers[i];
    carrier.insert({c.code, c.name, c.street, "", c.city, c.state, c.zip, c.type, c.plan, c.insuranceClass, c.payerId,
                    "", "", "", true, false, false, "2015-10-01", "3", "1", c.paymentCode, "ADJ", "DED", "WH", "TB"});
  }

  PracticeInserter procedure(db, "MWPRO", {"Code 1", "Code 2", "Code 3", "Description", "Type", "Inactive"});
  for (const Procedure& p : kProcedures)
    procedure.insert({p.code, p.code, p.code, p.description, p.type, false});

  PracticeInserter diagnosis(db, "MWDIA",
                             {"Code 1", "Description", "Code 2", "Code 2 Description", "Code 3", "Code 3 Description"});
  for (const Diagnosis& d : kDiagnoses)
    diagnosis.insert({d.code, d.description, d.icd9, d.icd9Description, d.code, d.description});
}

void addReceiver(Database& db, const QString& programFile) {
  PracticeInserter receiver(db, "MWECR",
                            {"Code", "Name", "Program File", "Extra 1", "Extra 2", "Extra 3", "Submitter ID 1",
                             "Transmission Mode", "Contact", "Interchange_SenderID", "Interchange_ReceiverID",
                             "Application_Sender_Code", "Application_Receiver_Code", "FTPAddress", "FileName"});
  receiver.insert({kReceiver, "Navicure", programFile, "NAVICURE", "", FixtureValue(), kSubmitter, "Test",
                   "Billing Office", kSubmitter, "NAVICURE", kSubmitter, "NAVICURE", "", ""});
}

// Patients with their case; returns each patient's case number.
QList<qint64> addPatients(Database& db, const QList<Patient>& patients, const Carrier* carriers = kCarriers) {
  PracticeInserter patient(db, "MWPAT",
                           {"Chart Number", "Entity Type", "Last Name", "First Name", "Middle Initial", "Middle Name",
                            "Street 1",
                            "Street 2", "City", "State", "Zip Code", "Country", "Date of Birth", "Sex",
                            "Signature On File", "Social Security Number", "Patient Reference Balance",
                            "Patient_Remainder_Balance"});
  PracticeInserter kase(db, "MWCAS",
                        {"Chart Number", "Insurance Carrier #1", "Insured #1", "Insured Relationship #1",
                         "Insured Relationship Code #1", "Policy Number #1", "Group Number #1",
                         "Accept Assignment #1", "Insurance Carrier #2", "Insured #2", "Policy Number #2",
                         "Policy #2 Crossover Claim", "Print Patient Statements", "Facility", "Employer",
                         "Referring Provider", "Supervising Provider", "Related to Accident", "Related To Employment",
                         "Emergency", "EPSDT", "Family Planning", "Illness Indicator", "Date of Injury/Illness",
                         "Date First Consulted", "Prior Authorization No"});
  QList<qint64> cases;
  for (const Patient& p : patients) {
    patient.insert({p.chart, "1", p.last, p.first, p.middleInitial, p.middleInitial, p.street, "", p.city, p.state,
                    p.zip, "", p.birth,
                    p.sex, true, p.ssn, 0, 0});
    const QString insured = p.insuredOf < 0 ? p.chart : patients[p.insuredOf].chart;
    cases << kase.insert({p.chart, carriers[p.carrier].code, insured, p.relationship, p.relationshipCode, p.policy,
                          p.group, true, "", "", "", false, true, "", "", p.referringProvider, "", "No", false, false,
                          false, false,
                          p.illness, dateOrNull(p.injuryDate), dateOrNull(p.firstConsulted), p.priorAuthorization});
  }
  return cases;
}

// Institutional claims carry a revenue code on every charge and go to the
// institutional receiver.
struct ClaimTarget {
  QString receiver = kReceiver;
  const Carrier* carriers = kCarriers;
  bool institutional = false;
};

// The revenue code of a procedure on an institutional charge.
QString revenueCodeOf(const char* procedure) {
  const QString p = QString::fromLatin1(procedure);
  if (p.startsWith(QLatin1String("99"))) return QStringLiteral("0510");
  if (p == QLatin1String("93000")) return QStringLiteral("0730");
  if (p == QLatin1String("90686") || p == QLatin1String("G0008")) return QStringLiteral("0636");
  return QStringLiteral("0300");
}

void addClaims(Database& db, const QList<Patient>& patients, const QList<qint64>& cases, const QList<ClaimSpec>& claims,
               const ClaimTarget& target = ClaimTarget()) {
  PracticeInserter claim(db, "MWCLA",
                         {"Chart Number", "Case Number", "Provider", "Facility", "Billing Code", "Date Created",
                          "Insurance Carrier 1", "Insurance Carrier 2", "Insurance Carrier 3", "EMC Receiver 1",
                          "EMC Receiver 2", "Primary Billing Method", "Secondary Billing Method", "Claim Status 1",
                          "Batch Number 1", "Batch Number 2", "Primary Submission Count", "Secondary Submission Cnt",
                          "Diagnosis Code 1", "Diagnosis Code 2", "Diagnosis Code 3", "Diagnosis Code 4",
                          "Frequency_Type", "Comment", "Note Reference Code", "Claim Note"});
  PracticeInserter charge(db, "MWTRN",
                          {"Chart Number", "Case Number", "Claim Number", "Date From", "Date To", "Procedure Code",
                           "Description", "Transaction Type", "Attending Provider", "Facility", "Place of Service",
                           "Modifier 1", "Units", "Minutes", "Amount", "Allowed Amount", "Adjustment Amount",
                           "Unapplied Amount", "Insurance 1 Amount Paid", "Insurance 2 Amount Paid",
                           "Insurance 3 Amount Paid", "Guarantor Amount Paid", "Attorney Amount Paid",
                           "Insurance 1 Responsible", "Insurance 2 Responsible", "Insurance 3 Responsible",
                           "Guarantor Responsible", "Insurance 1 Paid", "Insurance 2 Paid", "Insurance 3 Paid",
                           "Guarantor Paid", "Billed To Insured 1", "Billed To Insured 2", "Accept Assignment 1",
                           "Diagnosis 1", "Diagnosis 2", "Diagnosis 3", "Diagnosis 4", "Document Number",
                           "Date Created", "Date Modified", "Revenue_Code"});
  for (const ClaimSpec& c : claims) {
    const Patient& p = patients[c.patient];
    const qint64 caseNumber = cases[c.patient];
    const QString date = c.date.toString(Qt::ISODate);
    FixtureValue dx[4];
    for (int i = 0; i < c.diagnoses.size() && i < 4; ++i) dx[i] = FixtureValue(text(kDiagnoses[c.diagnoses[i]].code));
    const qint64 claimNumber =
        claim.insert({p.chart, caseNumber, kProviders[c.provider].code, "", "A", date, target.carriers[p.carrier].code, "",
                      "", target.receiver, "", "E", "", "1", 0, 0, 0, 0, dx[0], dx[1], dx[2], dx[3], "1", "", c.noteCode,
                      c.note});
    const QString document = c.date.toString(QStringLiteral("yyMMdd")) + QStringLiteral("%1").arg(claimNumber % 10000, 4, 10, QLatin1Char('0'));
    const QString modified = date + QStringLiteral(" 17:00:00");
    for (int line = 0; line < c.procedures.size(); ++line) {
      const Procedure& proc = kProcedures[c.procedures[line]];
      // The visit points at every diagnosis of the claim, add-on services at the first.
      const int pointers = line == 0 ? int(c.diagnoses.size()) : 1;
      charge.insert({p.chart, caseNumber, claimNumber, date, date, proc.code, proc.description, proc.type,
                     kProviders[c.provider].code, "", "11", "", 1, 0, text(proc.amount), 0, 0, 0, 0, 0, 0, 0, 0, true,
                     false, false, false, false, false, false, false, false, false, true, pointers >= 1,
                     pointers >= 2, pointers >= 3, pointers >= 4, document, date, modified,
                     target.institutional ? FixtureValue(revenueCodeOf(proc.code)) : FixtureValue()});
    }
  }
}

// The hospital side of the practice: a receiver of institutional claims, a
// Medicare Part A carrier beside a commercial one, the UB04 defaults, and
// claims with their UB04 data (bill types 131 and 111, admission data and
// every kind of UB04 code spread over the cases).
const QString kInstitutionalReceiver = QStringLiteral("NAVUB");

const Carrier kInstitutionalCarriers[] = {
    {"MCA01", "Medicare Part A", "PO Box 6474", "Indianapolis", "IN", "462066474", "Medicare Part A", "", "MCR", "04111",
     "MCPAY"},
    {"BCI01", "Prairie Blue Cross Hospital Plan", "300 E Randolph St", "Chicago", "IL", "606015014",
     "Blue Cross/Shield", "Hospital", "BC", "73106", "BCPAY"},
};

void addInstitutional(Database& db, int wanted, int providers, const QString& programFile) {
  PracticeInserter receiver(db, "MWECR",
                            {"Code", "Name", "Program File", "Extra 1", "Extra 2", "Extra 3", "Submitter ID 1",
                             "Transmission Mode", "Contact", "Interchange_SenderID", "Interchange_ReceiverID",
                             "Application_Sender_Code", "Application_Receiver_Code", "FTPAddress", "FileName"});
  receiver.insert({kInstitutionalReceiver, "Navicure Institutional", programFile, "NAVICURE", "", "UB04", kSubmitter,
                   "Test", "Billing Office", kSubmitter, "NAVICURE", kSubmitter, "NAVICURE", "", ""});
  PracticeInserter carrier(db, "MWINS",
                           {"Code", "Name", "Street 1", "City", "State", "Zip Code", "Type", "Plan Name",
                            "Insurance Class", "PrimaryClaimsPayerID", "SendPracticeTaxonomy", "Complimentary_Crossover",
                            "ICD 10 Effective Date", "Diagnosis Code Set", "Procedure Code Set",
                            "Default Payment Code", "Default Write Off Code", "Default Deductible Code",
                            "Default Withhold Code", "Default Take Back Code"});
  for (const Carrier& c : kInstitutionalCarriers)
    carrier.insert({c.code, c.name, c.street, c.city, c.state, c.zip, c.type, c.plan, c.insuranceClass, c.payerId, true,
                    false, "2015-10-01", "3", "1", c.paymentCode, "ADJ", "DED", "WH", "TB"});
  PracticeInserter defaults(db, "MWDEF", {"Table", "Field", "Default"});
  defaults.insert({"MWUBF", "Admission_Type", "3"});
  defaults.insert({"MWUBF", "Admission_Source", "1"});
  defaults.insert({"MWUBF", "Discharge_Status", "01"});
  defaults.insert({"MWUBF", "Primary_Bill_Type", "131"});

  QList<Patient> patients;
  QList<ClaimSpec> claims;
  generate(patients, claims, wanted);
  for (ClaimSpec& c : claims) c.provider %= providers;
  for (int i = 0; i < patients.size(); ++i) {
    Patient& p = patients[i];
    // Hospital charts are numbered apart from the office's.
    p.chart = QStringLiteral("H%1").arg(i + 1, 7, 10, QLatin1Char('0'));
    p.carrier = p.insuredOf >= 0 ? patients[p.insuredOf].carrier : i % 2;
    if (p.insuredOf < 0) {
      p.policy = QStringLiteral("%1%2").arg(i % 2 == 0 ? QStringLiteral("1EG") : QStringLiteral("XPH")).arg(700000 + i);
      p.group = i % 2 == 0 ? QString() : QStringLiteral("H%1").arg(2000 + i % 500);
    } else {
      p.policy = patients[p.insuredOf].policy;
      p.group = patients[p.insuredOf].group;
    }
    if (i % 5 == 2) p.referringProvider = QStringLiteral("HAL01");
  }
  const QList<qint64> cases = addPatients(db, patients, kInstitutionalCarriers);
  addClaims(db, patients, cases, claims, {kInstitutionalReceiver, kInstitutionalCarriers, true});

  PracticeInserter ubf(db, "MWUBF",
                       {"Chart Number", "Case Number", "Primary_Bill_Type", "Secondary_Bill_Type", "Admission_Date",
                        "Admission_Hour", "Admission_Type", "Admission_Source", "Discharge_Hour", "Discharge_Status",
                        "Admitting_dx", "Patient_Reason_dx70a", "ECI_dx72a", "Other_Procedure_Box74A",
                        "Other_Procedure_Box74a_DATE", "Occurrence_Code35a", "Occurrence_Code35a_FromDate",
                        "Occurrence_Code35a_ToDate", "Occurrence_Code31a", "Occurrence_Code31a_Date", "Value_Code39a",
                        "Value_Code39a_Amount", "Condition_Code18"});
  QSet<qint64> done;
  for (const ClaimSpec& c : claims) {
    const qint64 caseNumber = cases[c.patient];
    if (done.contains(caseNumber)) continue;
    done.insert(caseNumber);
    const Patient& p = patients[c.patient];
    const int kind = int((done.size() - 1) % 6);
    const QString day = c.date.toString(Qt::ISODate);
    const QString dx = QString::fromLatin1(kDiagnoses[c.diagnoses.value(0)].code);
    auto when = [&](int k, const QString& v) { return kind == k ? FixtureValue(v) : FixtureValue(); };
    ubf.insert({p.chart, caseNumber, kind == 1 ? "111" : "131", "", day, "09", "3", "1",
                kind == 1 ? "14" : "", "01", when(1, dx), when(0, dx), when(2, "W01.0XXA"),
                when(3, "0DTJ4ZZ"), when(3, day), when(4, "71"), when(4, day), when(4, day), when(2, "11"),
                when(2, day), when(3, "80"), kind == 3 ? FixtureValue(20000) : FixtureValue(), when(0, "39")});
  }
}

// Claims that involve a second payer, as the primary remittance entry and
// the ERA posting leave them: the first payer's payment applied to each
// charge ("Who Paid" 1), its write-off and coinsurance as adjustment rows
// (MWERT) and its claim-level row (MWERC); the claim waits for its second
// payer ("Claim Status 1" 6, "Claim Status 2" 1). Beside them a primary claim
// billed to its second payer as a crossover.
const QString kSecondaryChart = QStringLiteral("BAKLO000");
const QString kInstitutionalSecondaryChart = QStringLiteral("H0900001");
const QString kCrossoverChart = QStringLiteral("PRIEV000");

struct PaidCharge {
  const char* procedure;
  const char* revenueCode;  // institutional charges only
  const char* amount;
  const char* paid;         // by the first payer
  const char* writeOff;     // CO 45
  const char* patientShare;  // PR 2 (professional: coinsurance) or PR 1 (institutional: deductible)
};

struct OtherPayerClaim {
  QString chart, last, first, sex, birth, receiver, firstCarrier, firstPolicy, secondCarrier, secondPolicy;
  QString provider, date, paidOn, paymentCode, patientShareReason;
  QList<PaidCharge> charges;
  bool institutional = false;
};

void addOtherPayerClaim(Database& db, const OtherPayerClaim& c) {
  PracticeInserter patient(db, "MWPAT",
                           {"Chart Number", "Entity Type", "Last Name", "First Name", "Street 1", "City", "State",
                            "Zip Code", "Date of Birth", "Sex", "Signature On File", "Social Security Number"});
  patient.insert({c.chart, "1", c.last, c.first, "615 S Fifth St", "Springfield", "IL", "62701", c.birth, c.sex, true,
                  "900-88-1234"});
  PracticeInserter kase(db, "MWCAS",
                        {"Chart Number", "Insurance Carrier #1", "Insured #1", "Insured Relationship #1",
                         "Insured Relationship Code #1", "Policy Number #1", "Accept Assignment #1",
                         "Insurance Carrier #2", "Insured #2", "Insured Relationship #2",
                         "Insured Relationship Code #2", "Policy Number #2", "Group Number #2",
                         "Accept Assignment #2", "Policy #2 Crossover Claim", "Print Patient Statements",
                         "Related to Accident"});
  const qint64 caseNumber = kase.insert({c.chart, c.firstCarrier, c.chart, "Self", "18", c.firstPolicy, true,
                                         c.secondCarrier, c.chart, "Self", "18", c.secondPolicy, "G7710", true,
                                         c.paidOn.isEmpty(), true, "No"});
  const bool secondary = !c.paidOn.isEmpty();
  PracticeInserter claim(db, "MWCLA",
                         {"Chart Number", "Case Number", "Provider", "Facility", "Billing Code", "Date Created",
                          "Insurance Carrier 1", "Insurance Carrier 2", "EMC Receiver 1", "EMC Receiver 2",
                          "Primary Billing Method", "Secondary Billing Method", "Claim Status 1", "Claim Status 2",
                          "Batch Number 1", "Batch Number 2", "Primary Submission Count", "Secondary Submission Cnt",
                          "Initial Billing Date 1", "Primary Billing Date", "Diagnosis Code 1", "Frequency_Type"});
  // A secondary claim went to its first payer in batch 1.
  const qint64 claimNumber =
      claim.insert({c.chart, caseNumber, c.provider, "", "A", c.date, c.firstCarrier, c.secondCarrier, c.receiver,
                    c.receiver, "E", "E", secondary ? "6" : "1", secondary ? "1" : "", secondary ? 1 : 0, 0,
                    secondary ? 1 : 0, 0, secondary ? FixtureValue(c.date) : FixtureValue(),
                    secondary ? FixtureValue(c.date) : FixtureValue(), "I10", "1"});
  PracticeInserter charge(db, "MWTRN",
                          {"Chart Number", "Case Number", "Claim Number", "Date From", "Date To", "Procedure Code",
                           "Transaction Type", "Attending Provider", "Place of Service", "Units", "Amount",
                           "Insurance 1 Responsible", "Insurance 2 Responsible", "Insurance 1 Paid",
                           "Insurance 2 Paid", "Billed To Insured 1", "Billed To Insured 2", "Insurance 1 Amount Paid",
                           "Diagnosis 1", "Date Created", "Revenue_Code", "Who Paid"});
  PracticeInserter application(db, "MWPAX",
                               {"Payment Reference", "Charge Reference", "Payment Amount", "Who Paid"});
  PracticeInserter adjustment(db, "MWERT",
                              {"Entry Number", "Chart Number", "Claim Number", "Group Code", "Reason Code 1",
                               "Amount 1", "Units 1"});
  Money paid;
  for (const PaidCharge& ch : c.charges) {
    const Money amount = secondary ? Money::parse(QString::fromLatin1(ch.paid)) : Money();
    const qint64 entry = charge.insert(
        {c.chart, caseNumber, claimNumber, c.date, c.date, ch.procedure, "A", c.provider, "11",
         1, ch.amount, true, true, secondary, false, secondary, false, secondary ? FixtureValue(-amount) : FixtureValue(0),
         true, c.date, c.institutional ? FixtureValue(QString::fromLatin1(ch.revenueCode)) : FixtureValue(),
         FixtureValue()});
    if (!secondary) continue;
    paid = paid + amount;
    const qint64 payment =
        charge.insert({c.chart, caseNumber, FixtureValue(), c.paidOn, c.paidOn, c.paymentCode, "I", c.provider, "",
                       0, FixtureValue(-amount), false, false, false, false, false, false, 0, false, c.paidOn,
                       FixtureValue(), "1"});
    application.insert({payment, entry, FixtureValue(-amount), "1"});
    adjustment.insert({entry, c.chart, claimNumber, "CO", "45", ch.writeOff, 0});
    if (Money::parse(QString::fromLatin1(ch.patientShare)) > Money())
      adjustment.insert({entry, c.chart, claimNumber, "PR", c.patientShareReason, ch.patientShare, 0});
  }
  if (!secondary) return;
  PracticeInserter remittance(db, "MWERC",
                              {"Chart Number", "Claim Number", "Adjudication Date", "Payer Amount Paid"});
  remittance.insert({c.chart, claimNumber, c.paidOn, paid});
  if (c.institutional) {
    PracticeInserter ubf(db, "MWUBF",
                         {"Chart Number", "Case Number", "Primary_Bill_Type", "Secondary_Bill_Type",
                          "Admission_Type", "Admission_Source", "Discharge_Status"});
    ubf.insert({c.chart, caseNumber, "131", "131", "3", "1", "01"});
  }
}

void addOtherPayerClaims(Database& db) {
  OtherPayerClaim professional{kSecondaryChart, "Baker", "Lorraine", "Female", "1950-06-18", kReceiver, "MCR01",
                               "2PK4RT7YW90", "BCB01", "XPB771203", "JAM", "2025-01-16", "2025-01-30", "MCPAY", "2",
                               {{"99214", "", "165.00", "88.00", "55.00", "22.00"},
                                {"36415", "", "12.00", "2.40", "9.00", "0.60"}}};
  addOtherPayerClaim(db, professional);
  OtherPayerClaim institutional{kInstitutionalSecondaryChart, "Turner", "Harold", "Male", "1947-03-02",
                                kInstitutionalReceiver, "MCA01", "1EG7710452", "BCI01", "XPH904417", "JAM",
                                "2025-01-10", "2025-01-28", "MCPAY", "1",
                                {{"99213", "0510", "110.00", "70.00", "30.00", "10.00"},
                                 {"85025", "0300", "28.40", "20.00", "8.40", "0"}},
                                true};
  addOtherPayerClaim(db, institutional);
  OtherPayerClaim crossover{kCrossoverChart, "Price", "Evelyn", "Female", "1944-12-09", kReceiver, "MCR01",
                            "5TQ2WX8KN33", "BCB01", "XPB512877", "JAM", "2025-01-21", "", "", "",
                            {{"99213", "", "110.00", "", "", ""}}};
  addOtherPayerClaim(db, crossover);
}

QString withSlash(const QString& folder) { return folder.endsWith('/') ? folder : folder + '/'; }

void removeIfThere(const QString& path) {
  if (QFile::exists(path) && !QFile::remove(path))
    throw DbError(QStringLiteral("The file %1 could not be removed.").arg(path));
}

}  // namespace

QString dataFolder(const QString& root) { return withSlash(root) + QStringLiteral("SAMPLE/"); }

QString receiverCode() { return kReceiver; }

QString institutionalReceiverCode() { return kInstitutionalReceiver; }

QString secondaryChart() { return kSecondaryChart; }
QString institutionalSecondaryChart() { return kInstitutionalSecondaryChart; }
QString crossoverChart() { return kCrossoverChart; }

QString submitterId() { return kSubmitter; }

bool exists(const QString& root) { return QFileInfo(dataFolder(root) + kPracticeFile).isFile(); }

void populate(Database& db, const Options& options) {
  const int wanted = qMax(1, options.claims);
  QList<Patient> patients = samplePatients();
  QList<ClaimSpec> claims = sampleClaims();
  const bool big = wanted > claims.size();
  if (big) {
    generate(patients, claims, wanted);
  } else {
    claims = claims.mid(0, wanted);
  }
  Transaction tx(db);
  addPracticeRows(db, big ? int(std::size(kProviders)) : kSampleProviders,
                  big ? int(std::size(kCarriers)) : kSampleCarriers);
  addReceiver(db, options.programFile.isEmpty() ? QStringLiteral("tobrin") : options.programFile);
  const QList<qint64> cases = addPatients(db, patients);
  addClaims(db, patients, cases, claims);
  // The institutional secondary claim needs the hospital's receiver and carriers.
  if (options.institutionalClaims > 0 || options.otherPayerClaims)
    addInstitutional(db, options.institutionalClaims, big ? int(std::size(kProviders)) : kSampleProviders,
                     options.programFile.isEmpty() ? QStringLiteral("tobrin") : options.programFile);
  if (options.otherPayerClaims) addOtherPayerClaims(db);
  tx.commit();
}

void build(const Options& options) {
  if (options.root.isEmpty()) throw DbError(QStringLiteral("No root data folder was given."));
  const QString folder = dataFolder(options.root);
  if (!QDir().mkpath(folder)) throw DbError(QStringLiteral("The folder %1 could not be created.").arg(folder));
  const QString building = kPracticeFile + QStringLiteral(".building");
  removeIfThere(folder + building);
  removeIfThere(folder + building + "-journal");
  try {
    {
      auto db = Database::openFolder(folder, building);
      PracticeSchema::createAll(*db);
      populate(*db, options);
    }
    // A journal left by an earlier practice file would be rolled into the new one.
    for (const char* suffix : {"-journal", "-wal", "-shm"}) removeIfThere(folder + kPracticeFile + suffix);
    std::error_code ec;
    std::filesystem::rename(QFile::encodeName(folder + building).toStdString(),
                            QFile::encodeName(folder + kPracticeFile).toStdString(), ec);
    if (ec)
      throw DbError(QStringLiteral("The practice database %1 could not be put in place: %2")
                        .arg(folder + kPracticeFile, QString::fromStdString(ec.message())));
  } catch (...) {
    QFile::remove(folder + building);
    QFile::remove(folder + building + "-journal");
    throw;
  }
}

void makeCurrent(const QString& root) { PracticeFixture::setRegistryPractice(withSlash(root), dataFolder(root)); }

int run(const QStringList& arguments, QTextStream& out, QTextStream& err, const QString& defaultProgramFile) {
  const QString usage = QStringLiteral(
      "usage: make-sample-practice --root <folder> [--if-missing] [--claims N] [--institutional-claims N] "
      "[--other-payer-claims] [--print-practice] "
      "[--print-receiver]\n");
  Options options;
  options.programFile = defaultProgramFile;
  bool ifMissing = false, printPractice = false, printReceiver = false;
  for (int i = 0; i < arguments.size(); ++i) {
    const QString& a = arguments[i];
    if (a == QLatin1String("--root") && i + 1 < arguments.size()) {
      options.root = arguments[++i];
    } else if (a == QLatin1String("--claims") && i + 1 < arguments.size()) {
      bool ok = false;
      options.claims = arguments[++i].toInt(&ok);
      if (!ok || options.claims < 1) {
        err << "make-sample-practice: --claims needs a whole number of at least 1, not \"" << arguments[i] << "\"\n";
        return 2;
      }
    } else if (a == QLatin1String("--institutional-claims") && i + 1 < arguments.size()) {
      bool ok = false;
      options.institutionalClaims = arguments[++i].toInt(&ok);
      if (!ok || options.institutionalClaims < 0) {
        err << "make-sample-practice: --institutional-claims needs a whole number, not \"" << arguments[i] << "\"\n";
        return 2;
      }
    } else if (a == QLatin1String("--other-payer-claims")) {
      options.otherPayerClaims = true;
    } else if (a == QLatin1String("--if-missing")) {
      ifMissing = true;
    } else if (a == QLatin1String("--print-practice")) {
      printPractice = true;
    } else if (a == QLatin1String("--print-receiver")) {
      printReceiver = true;
    } else {
      err << "make-sample-practice: unknown or incomplete argument \"" << a << "\"\n" << usage;
      return 2;
    }
  }
  if (options.root.isEmpty()) {
    err << "make-sample-practice: --root <folder> is required\n" << usage;
    return 2;
  }
  options.root = withSlash(QFileInfo(options.root).absoluteFilePath());
  if (printPractice || printReceiver) {
    if (printPractice) out << dataFolder(options.root) << '\n';
    if (printReceiver) out << receiverCode() << '\n';
    return 0;
  }
  try {
    if (!(ifMissing && exists(options.root))) {
      build(options);
      out << "Sample practice created in " << dataFolder(options.root) << '\n';
    }
    makeCurrent(options.root);
  } catch (const std::exception& e) {
    err << "make-sample-practice: " << QString::fromStdString(e.what()) << '\n';
    return 1;
  }
  return 0;
}

}  // namespace SamplePractice
