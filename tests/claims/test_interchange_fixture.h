#pragma once
// A small practice and a professional builder wired to it, shared by the
// selection and interchange tests.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <memory>
#include <tuple>

#include "claims/Tfrm837.h"
#include "claims/professional/Tfrm837p.h"
#include "platform/Database.h"
#include "shell/ReceiverSettings.h"
#include "shell/TfrmOutput.h"
#include "shell/TfrmProgress.h"
#include "shell/WindowRegistry.h"
#include "tests/support/TestEnv.h"
#include "tools/PracticeFixture.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

class PracticeBuild {
 public:
  explicit PracticeBuild(const QString& partner = QStringLiteral("NAVICURE"))
      : practice(TestEnv::makeDir(QStringLiteral("practice"))) {
    ReceiverSettings& rs = receiverSettings();
    rs = ReceiverSettings();
    rs.PartnerCode = partner;
    rs.ReceiverCode = QStringLiteral("EDI01");
    rs.SubmitterID = QStringLiteral("SUB1");
    rs.SubmitterPassword = QStringLiteral("pw");
    rs.TransmissionMode = QStringLiteral("Test");
    rs.DataDirectory = practice.dataFolder();
    rs.DataPath = practice.dataPath();
    rs.PracticeProductDirectory = practice.dataFolder() + QStringLiteral("Sablecrest/");
    rs.PracticeReceiverSettingsFile = practice.dataFolder() + QStringLiteral("EDI01.ini");
    rs.WorkingDirectory = TestEnv::makeDir(QStringLiteral("work"));
    rs.EDIReportsDirectory = TestEnv::makeDir(QStringLiteral("reports"));
    options = std::make_unique<Tfrm837>();
    output = std::make_unique<TfrmOutput>();
    progressWindow = std::make_unique<TfrmProgress>();
    win().frm837 = options.get();
    win().frmOutput = output.get();
    win().frmProgress = progressWindow.get();
    builder.prog = QStringLiteral("TOBRIN");
    qputenv("SABLECREST_NOW", "2025-01-05T14:35:45");

    // Addresses and identifiers complete enough for the loops' checks.
    practice.add("MWPRA", {{"Practice Name", "Lakeside Clinic"}, {"Phone", "(217)555-0142"}, {"Street 1", "1 Main St"},
                           {"City", "Springfield"}, {"State", "IL"}, {"Zip Code", "627011234"},
                           {"Federal Tax ID", "371234567"}});
    addReceiver("EDI01", "Clearing One");
    for (const auto& [code, last, first] : {std::tuple{"DOC1", "Moreno", "Jane"}, std::tuple{"DOC2", "Kline", "Robert"}}) {
      practice.add("MWPHY", {{"Code", code}, {"Last Name", last}, {"First Name", first}, {"Street 1", "1 Main St"},
                             {"City", "Springfield"}, {"State", "IL"}, {"Zip Code", "627011234"}});
      practice.add("MWEDI_ID", {{"ID Type", 2}, {"Code", code}, {"Provider Claim Type", 1}, {"Tax ID", "377654321"}});
    }
    addCarrier("MCR", "Medicare", "60412");
    addCarrier("BCB", "Blue Cross/Shield", "73105");
  }
  ~PracticeBuild() {
    win().frm837 = nullptr;
    win().frmOutput = nullptr;
    win().frmProgress = nullptr;
    win().frmReports = nullptr;
    qunsetenv("SABLECREST_NOW");
  }

  // Values given for a column replace the defaults.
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

  void addReceiver(const QString& code, const QString& name, const FixtureValue& extra3 = FixtureValue(),
                   const QString& programFile = QStringLiteral("C:\\Program Files\\Sablecrest\\Tobrin.EXE")) {
    practice.add("MWECR", {{"Code", code},
                           {"Name", name},
                           {"Program File", programFile},
                           {"Extra 1", receiverSettings().PartnerCode},
                           {"Extra 3", extra3},
                           {"Submitter ID 1", "SUB1"},
                           {"Transmission Mode", "Test"},
                           {"Interchange_SenderID", "SENDER1"},
                           {"Interchange_ReceiverID", "RECV1"},
                           {"Application_Sender_Code", "APPSEND"},
                           {"Application_Receiver_Code", "APPRECV"}});
  }
  void addCarrier(const QString& code, const QString& type, const QString& payerId,
                  const FixtureValue& secondaryPayerId = FixtureValue()) {
    practice.add("MWINS", {{"Code", code},
                           {"Name", code + " Insurance"},
                           {"Type", type},
                           {"Plan Name", "Plan " + code},
                           {"Insurance Class", "C"},
                           {"PrimaryClaimsPayerID", payerId},
                           {"SecondaryClaimsPayerID", secondaryPayerId},
                           {"Complimentary_Crossover", false},
                           {"Diagnosis Code Set", "3"}});
  }
  void addPatient(const QString& chart, const QString& last = QStringLiteral("Smith"),
                  const QString& first = QStringLiteral("John")) {
    practice.add("MWPAT", {{"Chart Number", chart},
                           {"Entity Type", "1"},
                           {"Last Name", last},
                           {"First Name", first},
                           {"Date of Birth", "1960-04-12"},
                           {"Sex", "Female"},
                           {"Street 1", "2 Elm St"},
                           {"City", "Springfield"},
                           {"State", "IL"},
                           {"Zip Code", "62704"},
                           {"Signature On File", true}});
  }
  // A case whose first policy is with the carrier; the insured holds it.
  qint64 addCase(const QString& chart, const QString& carrier, const QString& insured,
                 const QString& relationshipCode = QStringLiteral("18"), const FixtureRow& more = {}) {
    FixtureRow row = {{"Chart Number", chart},
                      {"Insurance Carrier #1", carrier},
                      {"Insured #1", insured},
                      {"Insured Relationship Code #1", relationshipCode},
                      {"Policy Number #1", "POL" + chart},
                      {"Group Number #1", "GRP1"},
                      {"Accept Assignment #1", true}};
    merge(row, more);
    return practice.add("MWCAS", row);
  }
  // A claim waiting to be billed electronically to its first payer, with one
  // charge that points at its diagnosis. The diagnosis is in the practice's
  // list (listed here when no test listed it first).
  qint64 addClaim(qint64 caseNumber, const QString& chart, const QString& carrier,
                  const QString& provider = QStringLiteral("DOC1"), const FixtureRow& more = {},
                  bool withCharge = true) {
    FixtureRow row = {{"Chart Number", chart},
                      {"Case Number", caseNumber},
                      {"Provider", provider},
                      {"Facility", FixtureValue()},
                      {"Billing Code", "A"},
                      {"Date Created", "2025-01-02"},
                      {"Insurance Carrier 1", carrier},
                      {"EMC Receiver 1", "EDI01"},
                      {"Primary Billing Method", "E"},
                      {"Claim Status 1", "1"},
                      {"Batch Number 1", 0},
                      {"Diagnosis Code 1", "E11.9"}};
    merge(row, more);
    for (const auto& [column, value] : row)
      if (column == QStringLiteral("Diagnosis Code 1")) listDiagnosis(value);
    const qint64 claim = practice.add("MWCLA", row);
    if (withCharge) addCharge(claim, chart, caseNumber);
    return claim;
  }
  // A charge in the office (place of service 11) pointing at the claim's
  // first diagnosis, its procedure in the practice's list (listed here when
  // no test listed it first).
  qint64 addCharge(qint64 claim, const QString& chart, qint64 caseNumber, const FixtureRow& more = {}) {
    FixtureRow row = {{"Chart Number", chart},  {"Case Number", caseNumber},     {"Claim Number", claim},
                      {"Date From", "2025-01-02"}, {"Procedure Code", "99213"}, {"Transaction Type", "A"},
                      {"Amount", "110.00"},        {"Units", 1},                {"Insurance 1 Responsible", true},
                      {"Insurance 2 Responsible", false}, {"Diagnosis 1", true}, {"Place of Service", "11"}};
    merge(row, more);
    for (const auto& [column, value] : row)
      if (column == QStringLiteral("Procedure Code")) listProcedure(value);
    return practice.add("MWTRN", row);
  }
  void listDiagnosis(const FixtureValue& code) {
    const QString text = code.variant().toString();
    if (text.isEmpty() ||
        practice.db().scalar(R"(SELECT COUNT(*) FROM "MWDIA" WHERE "Code 1" = :c)", {{"c", text}}).toInt() > 0)
      return;
    practice.add("MWDIA", {{"Code 1", text}, {"Description", "Diagnosis"}, {"Code 2", text},
                           {"Code 2 Description", "Diagnosis"}, {"Code 3", text}, {"Code 3 Description", "Diagnosis"}});
  }
  void listProcedure(const FixtureValue& code) {
    const QString text = code.variant().toString();
    if (text.isEmpty() ||
        practice.db().scalar(R"(SELECT COUNT(*) FROM "MWPRO" WHERE "Code 1" = :c)", {{"c", text}}).toInt() > 0)
      return;
    practice.add("MWPRO", {{"Code 1", text}, {"Code 2", text}, {"Code 3", text}, {"Description", "Service"},
                           {"Type", "A"}});
  }
  // A patient who is the insured of a case and one claim on it.
  qint64 selfClaim(const QString& chart, const QString& carrier = QStringLiteral("MCR"),
                   const QString& provider = QStringLiteral("DOC1")) {
    addPatient(chart);
    const qint64 c = addCase(chart, carrier, chart);
    return addClaim(c, chart, carrier, provider);
  }

  // Runs the build; returns the file name ("" when errors were found).
  QString build(const QString& sequence = QStringLiteral("P"), const QStringList& filters = {},
                bool ignoreStatus = false, bool diagnostic = false) {
    QString fileName;
    lastResult = builder.BuildAnsiFile(filters, receiverSettings().PartnerCode, sequence, ignoreStatus, diagnostic,
                                       fileName);
    return fileName;
  }
  static QString read(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QString();
    return QString::fromLatin1(f.readAll());
  }
  static QStringList segments(const QString& text) {
    QStringList out = text.split(u'~', Qt::SkipEmptyParts);
    for (QString& s : out) s = s.trimmed();
    out.removeAll(QString());
    return out;
  }
  static QStringList elements(const QString& segment) { return segment.split(u'*'); }
  static QStringList withId(const QStringList& segs, const QString& id) {
    QStringList out;
    for (const QString& s : segs)
      if (s.startsWith(id + u'*')) out << s;
    return out;
  }
  // The claim numbers of the Claims work table, in file order.
  QList<qint64> workClaims() {
    auto db = Database::openFolder(receiverSettings().PracticeProductDirectory);
    QList<qint64> out;
    for (const QVariantMap& r : db->rows("SELECT \"ClaimNumber\" FROM \"Claims\" ORDER BY rowid"))
      out << r.value("ClaimNumber").toLongLong();
    return out;
  }
  QStringList filesIn(const QString& folder) const { return QDir(folder).entryList(QDir::Files | QDir::Hidden); }

  PracticeFixture practice;
  std::unique_ptr<Tfrm837> options;
  std::unique_ptr<TfrmOutput> output;
  std::unique_ptr<TfrmProgress> progressWindow;
  Tfrm837p builder;
  bool lastResult = false;
};
