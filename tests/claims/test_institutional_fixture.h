#pragma once
// A small practice whose one institutional claim (chart CH01, case 5, claim
// 12) builds without errors, and an institutional builder wired to it. Tests
// change one row or option to show one rule. Builds run in diagnostic mode,
// so the segments with their loop labels are read whether the build kept its
// file or found errors; plainBuild() gives the file as it is sent.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>
#include <memory>

#include "claims/Tfrm837.h"
#include "claims/institutional/Tfrm837i.h"
#include "platform/Database.h"
#include "shell/ReceiverSettings.h"
#include "shell/TagSettings.h"
#include "shell/TfrmOutput.h"
#include "shell/TfrmProgress.h"
#include "shell/WindowRegistry.h"
#include "tests/support/TestEnv.h"
#include "tests/support/X12Structure.h"
#include "tools/PracticeFixture.h"

class InstitutionalPractice {
 public:
  struct Segment {
    QString label, text;
  };
  struct Result {
    bool ok = false;
    QString fileName, errors;
    QStringList lines;
    QList<Segment> segments;
    QStringList all() const {
      QStringList out;
      for (const Segment& s : segments) out << s.text;
      return out;
    }
    QStringList in(const QString& label) const {
      QStringList out;
      for (const Segment& s : segments)
        if (s.label == label) out << s.text;
      return out;
    }
    QStringList with(const QString& start) const {
      QStringList out;
      for (const Segment& s : segments)
        if (s.text.startsWith(start)) out << s.text;
      return out;
    }
    bool has(const QString& segment) const { return all().contains(segment); }
    QStringList errorLines() const { return errors.split(u'\n', Qt::SkipEmptyParts); }
    bool hasError(const QString& message) const { return errorLines().contains(message); }
  };

  explicit InstitutionalPractice(const QString& partner = QStringLiteral("NAVICURE"))
      : practice(TestEnv::makeDir(QStringLiteral("practice"))) {
    ReceiverSettings& rs = receiverSettings();
    rs = ReceiverSettings();
    rs.PartnerCode = partner;
    rs.ReceiverCode = QStringLiteral("UB01");
    rs.SubmitterID = QStringLiteral("SUB1");
    rs.DataDirectory = practice.dataFolder();
    rs.DataPath = practice.dataPath();
    rs.PracticeProductDirectory = practice.dataFolder() + QStringLiteral("Sablecrest/");
    rs.PracticeReceiverSettingsFile = practice.dataFolder() + QStringLiteral("UB01.ini");
    rs.WorkingDirectory = TestEnv::makeDir(QStringLiteral("work"));
    QDir work(rs.WorkingDirectory);
    for (const QString& f : work.entryList(QDir::Files | QDir::Hidden)) work.remove(f);
    options = std::make_unique<Tfrm837>();
    output = std::make_unique<TfrmOutput>();
    progressWindow = std::make_unique<TfrmProgress>();
    win().frm837 = options.get();
    win().frmOutput = output.get();
    win().frmProgress = progressWindow.get();
    builder.prog = QStringLiteral("TOBRIN");
    qputenv("SABLECREST_NOW", "2025-01-05T14:35:45");

    practice.add("MWPRA", {{"Practice Name", "Lakeside Hospital"}, {"Phone", "(217)555-0142"},
                           {"Street 1", "1 Main St"}, {"City", "Springfield"}, {"State", "IL"},
                           {"Zip Code", "627011234"}, {"Federal Tax ID", "12-3456789"}});
    practice.add("MWECR", {{"Code", "UB01"},
                           {"Name", "Clearing One"},
                           {"Program File", "Tobrin.exe"},
                           {"Extra 1", partner},
                           {"Extra 3", "UB04"},
                           {"Submitter ID 1", "SUB1"},
                           {"Transmission Mode", "Test"},
                           {"Interchange_SenderID", "SENDER1"},
                           {"Interchange_ReceiverID", "RECV1"},
                           {"Application_Sender_Code", "APPSEND"},
                           {"Application_Receiver_Code", "APPRECV"}});
    practice.add("MWPHY", {{"Code", "DOC1"}, {"Last Name", "Moreno"}, {"First Name", "Jane"},
                           {"Middle Initial", "A"}, {"Signature On File", true}});
    practice.add("MWEDI_ID", {{"ID Type", 1}, {"Code", ""}, {"NPI", "1234567893"}, {"Taxonomy Code", "282N00000X"}});
    practice.add("MWEDI_ID",
                 {{"ID Type", 2}, {"Code", "DOC1"}, {"NPI", "1245319599"}, {"Taxonomy Code", "207Q00000X"}});
    addCarrier("MCA", "Medicare Part A", "12345");
    practice.add("MWDIA", {{"Code 1", "E11.9"}, {"Description", "Diabetes"}, {"Code 2", "250.00"},
                           {"Code 2 Description", "Diabetes mellitus"}, {"Code 3", "E11.9"},
                           {"Code 3 Description", "Type 2 diabetes mellitus"}});
    practice.add("MWPRO", {{"Code 1", "99213"}, {"Code 2", "99213"}, {"Code 3", "99213"},
                           {"Description", "Office visit"}, {"Type", "A"}, {"Revenue Code", "0510"}});
    person("CH01");
    practice.add("MWCAS", {{"Case Number", 5},
                           {"Chart Number", "CH01"},
                           {"Insurance Carrier #1", "MCA"},
                           {"Insured #1", "CH01"},
                           {"Insured Relationship #1", "Self"},
                           {"Policy Number #1", "1EG4TE5MK72"},
                           {"Group Number #1", "GRP1"},
                           {"Accept Assignment #1", true}});
    practice.add("MWCLA", {{"Claim Number", 12},
                           {"Chart Number", "CH01"},
                           {"Case Number", 5},
                           {"Provider", "DOC1"},
                           {"Facility", ""},
                           {"Billing Code", "A"},
                           {"Date Created", "2025-01-02"},
                           {"Insurance Carrier 1", "MCA"},
                           {"EMC Receiver 1", "UB01"},
                           {"Primary Billing Method", "E"},
                           {"Claim Status 1", "1"},
                           {"Batch Number 1", 0},
                           {"Diagnosis Code 1", "E11.9"}});
    charge({});
    practice.add("MWUBF", {{"Chart Number", "CH01"},
                           {"Case Number", 5},
                           {"Primary_Bill_Type", "131"},
                           {"Admission_Type", "1"},
                           {"Admission_Source", "1"},
                           {"Discharge_Status", "01"}});
  }
  ~InstitutionalPractice() {
    win().frm837 = nullptr;
    win().frmOutput = nullptr;
    win().frmProgress = nullptr;
    qunsetenv("SABLECREST_NOW");
  }

  void addCarrier(const QString& code, const QString& type, const QString& payerId) {
    practice.add("MWINS", {{"Code", code},
                           {"Name", code + " Insurance"},
                           {"Street 1", "PO Box 1"},
                           {"City", "Indianapolis"},
                           {"State", "IN"},
                           {"Zip Code", "462066475"},
                           {"Type", type},
                           {"Insurance Class", "C"},
                           {"PrimaryClaimsPayerID", payerId},
                           {"Complimentary_Crossover", false},
                           {"Diagnosis Code Set", "3"}});
  }
  void person(const QString& chart, const FixtureRow& more = {}) {
    FixtureRow row = {{"Chart Number", chart},  {"Entity Type", "1"},           {"Last Name", "Smith"},
                      {"First Name", "John"},   {"Middle Name", "Q"},           {"Street 1", "418 W Monroe St"},
                      {"City", "Springfield"},  {"State", "IL"},                {"Zip Code", "62704"},
                      {"Date of Birth", "1956-04-12"}, {"Sex", "Male"},         {"Signature On File", true},
                      {"Social Security Number", "123-45-6789"}};
    merge(row, more);
    practice.add("MWPAT", row);
  }
  // A charge of claim 12 (revenue code 0450, procedure 99213, 3 January 2025).
  qint64 charge(const FixtureRow& more) {
    FixtureRow row = {{"Chart Number", "CH01"},      {"Case Number", 5},          {"Claim Number", 12},
                      {"Date From", "2025-01-03"},   {"Date To", "2025-01-03"},   {"Procedure Code", "99213"},
                      {"Transaction Type", "A"},     {"Amount", "110.00"},        {"Units", 1},
                      {"Place of Service", "11"},    {"Revenue_Code", "0450"},    {"Insurance 1 Responsible", true},
                      {"Insurance 2 Responsible", false}, {"Diagnosis 1", true}};
    merge(row, more);
    return practice.add("MWTRN", row);
  }
  static void merge(FixtureRow& row, const FixtureRow& more) {
    for (const auto& [column, value] : more) {
      bool replaced = false;
      for (auto& kv : row)
        if (kv.first == column) {
          kv.second = value;
          replaced = true;
        }
      if (!replaced) row << qMakePair(column, value);
    }
  }
  void set(const QString& table, const QString& column, const QVariant& value, const QString& where = QString()) {
    practice.db().exec(QStringLiteral("UPDATE %1 SET %2 = :v%3")
                           .arg(Database::quoted(table), Database::quoted(column),
                                where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where),
                       {{QStringLiteral("v"), value}});
  }
  void check(const QString& name, bool on = true) {
    auto* box = options->findChild<QCheckBox*>(name);
    ASSERT_NE(box, nullptr) << name.toStdString();
    box->setChecked(on);
  }
  void text(const QString& name, const QString& value) {
    auto* edit = options->findChild<QLineEdit*>(name);
    ASSERT_NE(edit, nullptr) << name.toStdString();
    edit->setText(value);
  }
  void inpatient(bool on = true) { options->rgClaimType->setItemIndex(on ? 1 : 0); }

  Result run(const QString& sequence = QStringLiteral("P")) {
    Result r;
    lastResult = builder.BuildAnsiFile(QStringList(), receiverSettings().PartnerCode, sequence, false, true, r.fileName);
    r.ok = lastResult;
    r.errors = builder.ErrorText;
    const QString text = r.ok ? read(r.fileName) : output->Text();
    r.lines = text.split(QRegularExpression(QStringLiteral("\r?\n")));
    static const QRegularExpression re(QStringLiteral("^(.*?)([A-Z][A-Z0-9]{1,2}\\*.*)~(\\d+)$"));
    for (const QString& line : r.lines) {
      const QRegularExpressionMatch m = re.match(line);
      if (m.hasMatch()) r.segments << Segment{m.captured(1), m.captured(2)};
    }
    return r;
  }
  // The file as it is sent (no annotations); "" when errors were found.
  QString plainBuild(const QString& sequence = QStringLiteral("P")) {
    QString fileName;
    lastResult = builder.BuildAnsiFile(QStringList(), receiverSettings().PartnerCode, sequence, false, false, fileName);
    return lastResult ? read(fileName) : QString();
  }
  static QString read(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QString();
    return QString::fromLatin1(f.readAll());
  }

  PracticeFixture practice;
  std::unique_ptr<Tfrm837> options;
  std::unique_ptr<TfrmOutput> output;
  std::unique_ptr<TfrmProgress> progressWindow;
  Tfrm837i builder;
  bool lastResult = false;
};

inline const QString kI2300 = QStringLiteral("  LOOP 2300 ");
inline const QString kI2310A = QStringLiteral("  LOOP 2310A  ");
inline const QString kI2310B = QStringLiteral("  LOOP 2310B  ");
inline const QString kI2310E = QStringLiteral("  LOOP 2310E  ");
inline const QString kI2310F = QStringLiteral("  LOOP 2310F  ");
inline const QString kI2400 = QStringLiteral("  LOOP 2400  ");
inline const QString kI2410 = QStringLiteral("  LOOP 2410  ");
