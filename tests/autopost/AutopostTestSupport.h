#pragma once
// A check on the sample practice, read from a real 835 into its working
// folder and opened in the auto-post window, as the 835 viewer leaves it
// before ShowDetails.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>

#include "autopost/CheckGridModels.h"
#include "autopost/Tfrm835Adjs.h"
#include "autopost/Tfrm835Autopost.h"
#include "platform/Database.h"
#include "platform/Money.h"
#include "remittance/MappingTables.h"
#include "remittance/Tfrm835Setup.h"
#include "remittance/Tfrm835View.h"
#include "shell/ReceiverSettings.h"
#include "shell/TfrmPracticeManagement.h"
#include "shell/WindowRegistry.h"
#include "tests/remittance/EraTestSupport.h"
#include "tests/support/DialogScript.h"
#include "tests/support/PracticeTestSupport.h"
#include "tests/support/TestEnv.h"
#include "tools/PracticeFixture.h"
#include "tools/PracticeSchema.h"
#include "tools/SamplePractice.h"

namespace AutopostTestSupport {

inline qlonglong money(const char* text) { return Money::parse(QString::fromLatin1(text)).raw(); }

inline const QString kIsa13 = "000000001";

// One interchange with one set of the given body (lines ending in '~').
inline QStringList interchange(const QStringList& body, const QString& control = kIsa13, const QString& st02 = "0001") {
  const QString isa = "ISA*00*          *00*          *ZZ*60412          *ZZ*RFM20417       *250131*1200*^*00501*" +
                      control + "*0*P*:~";
  return QStringList{isa, "GS*HP*60412*RFM20417*20250131*1200*7*X*005010X221A1~", "ST*835*" + st02 + "~"} + body +
         QStringList{"SE*" + QString::number(body.size() + 2) + "*" + st02 + "~", "GE*1*7~", "IEA*1*" + control + "~"};
}

// The check header: 90.00 by ACH on 2025-01-31, EFT12345, Medicare Part B.
inline QStringList header(const QString& amount = "90", const QString& method = "ACH") {
  return {"BPR*I*" + amount + "*C*" + method + "*CCP*01*999999999*DA*123456*1512345678**01*888888888*DA*654321*20250131~",
          "TRN*1*EFT12345*1512345678~",
          "DTM*405*20250131~",
          "N1*PR*MEDICARE PART B*XV*60412~",
          "N3*PO BOX 6475~",
          "N4*INDIANAPOLIS*IN*462066475~",
          "N1*PE*RIVERBEND FAMILY MEDICINE*XX*1234567893~",
          "N3*1200 RIVERBEND PKWY~",
          "N4*SPRINGFIELD*IL*627011234~",
          "LX*1~"};
}

// The sample practice's first claim paid (charges 1 and 2 of SMIJO000) and
// its third denied (charge 5 of GARMA000).
inline QStringList paidAndDeniedClaims() {
  return {"CLP*SMIJO000-1*1*177*90*20~", "NM1*QC*1*SMITH*JOHN****MI*1EG4TE5MK72~",
          "SVC*HC:99214*165*80~",        "DTM*472*20250106~",
          "CAS*CO*45*65~",               "CAS*PR*1*20~",
          "REF*6R*1~",                   "AMT*B6*100~",
          "SVC*HC:36415*12*10~",         "CAS*CO*45*2~",
          "REF*6R*2~",                   "AMT*B6*10~",
          "CLP*GARMA000-3*4*110*0*0~",   "NM1*QC*1*GARCIA*MARIA****MI*4TQ8PW2NK15~",
          "SVC*HC:99213*110*0~",         "DTM*472*20250108~",
          "CAS*CO*50*110~",              "REF*6R*5~"};
}

// The sample practice with its receiver linked, the ERA code tables, every
// window, the carrier MCR01's rules (InsuranceCodes) and the mappings CO-45
// -> ADJ and PR-1 -> DED, both applied.
struct SampleCheck {
  static int next() {
    static int n = 0;
    return ++n;
  }
  QString run = QString::number(next());
  PracticeFixture practice{TestEnv::makeDir("practice" + run)};
  PracticeTestSupport::WindowsDestroyedAtEnd windows;
  QString work = TestEnv::makeDir("work" + run);
  int checkID = 0;

  SampleCheck() {
    QFile(qEnvironmentVariable("SABLECREST_DIALOG_LOG")).resize(0);
    SamplePractice::populate(practice.db(), {});
    ReceiverSettings& rs = receiverSettings();
    rs = ReceiverSettings();
    rs.RootDataPath = TestEnv::makeDir("root" + run);
    rs.DataDirectory = practice.dataFolder();
    rs.DataPath = practice.dataPath();
    rs.ReceiverCode = SamplePractice::receiverCode();
    createAllWindows();
    EXPECT_EQ(win().frmPracticeManagement->FinishCreation(), TfrmPracticeManagement::LinkResult::Linked);
    rs.PracticeProductDirectory = rs.DataDirectory + "Sablecrest/";
    rs.EDIReportsDirectory = TestEnv::makeDir("root" + run + "/Sablecrest/NAVICURE_RFM20417");
    rs.SharedProductDirectory = TestEnv::makeDir("root" + run + "/Sablecrest");
    const QString program = TestEnv::makeDir("program" + run);
    QDir().mkpath(program + "temp");
    writeCodeTables(program + "temp/");
    view().setProgramFolder(program);
    view().FormCreate();
    auto m = mapping();
    MappingTables::addInsuranceCode(*m, "MCR01");
    mapAdjustment("CO", "45", "ADJ");
    mapAdjustment("PR", "1", "DED");
  }

  static void writeCodeTables(const QString& folder) {
    EraTestSupport::writeAllCodeTables(folder, "");
    EraTestSupport::writeCodeTable(folder + "ERAadjReasons.adt", "ERAadjReasons", "DESCRIPTION",
                                   {{"45", "Charge exceeds fee schedule"},
                                    {"1", "Deductible Amount"},
                                    {"2", "Coinsurance Amount"},
                                    {"50", "These are non-covered services"},
                                    {"96", "Non-covered charge(s)"},
                                    {"253", "Sequestration"}});
    EraTestSupport::writeCodeTable(folder + "ERAMOAREMARKS.adt", "ERAMOAREMARKS", "DESCRIPTION",
                                   {{"N130", "Consult plan benefit documents"}, {"MA01", "Appeal rights"}});
  }

  Tfrm835View& view() { return *win().frm835View; }
  Tfrm835Autopost& autopost() { return *win().frm835Autopost; }
  Tfrm835Setup& setup() { return *win().frm835Setup; }
  AutopostCheck& check() { return autopost().check(); }
  std::unique_ptr<Database> mapping() { return Database::openFolder(receiverSettings().PracticeProductDirectory); }
  Database& db() { return practice.db(); }

  void mapAdjustment(const QString& group, const QString& reason, const QString& code, bool apply = true,
                     bool zeroPayment = false) {
    auto m = mapping();
    m->exec(R"(DELETE FROM "APADJS" WHERE "InsuranceCode" = 'MCR01' AND "GroupCode" = :g AND "ReasonCode" = :r)",
            {{"g", group}, {"r", reason}});
    m->exec(R"(INSERT INTO "APADJS" ("InsuranceCode", "GroupCode", "ReasonCode", "AdjustmentCode", "Apply",
                 "ApplySecondary", "ApplyTertiary", "ApplyZeroPayment", "StatementNote", "ChallengeClaim", "ApplyReversal")
               VALUES ('MCR01', :g, :r, :c, :a, 0, 0, :z, '', 0, 0))",
            {{"g", group}, {"r", reason}, {"c", code}, {"a", int(apply)}, {"z", int(zeroPayment)}});
  }
  void setRule(const QString& field, const QVariant& value) {
    mapping()->exec(QStringLiteral(R"(UPDATE "InsuranceCodes" SET %1 = :v WHERE "InsuranceCode" = 'MCR01')")
                        .arg(Database::quoted(field)),
                    {{"v", value}});
  }

  QString write(const QStringList& body, const QString& name = "check.835") {
    QFile f(work + name);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    for (const QString& l : interchange(body)) f.write((l + "\r\n").toLatin1());
    return work + name;
  }
  // Reads a new check of the body's claims (with the header) and opens it in
  // the auto-post window with the posting date 2025-01-31.
  void read(const QStringList& claims, const QStringList& head = header()) {
    if (check().isOpen()) autopost().CloseWorkingFolder();
    ++checkID;
    view().ReadIn835(write(head + claims), "0001", kIsa13, "MCR01", checkID);
    autopost().OpenWorkingFolder(view().EOBWorkingFolder(checkID), QDate(2025, 1, 31));
  }
  // The silent adjustment review, then the review, as a first Apply does
  // with "Show Adjustment Codes before posting." off.
  void review() { ASSERT_EQ(autopost().ShowAdjustments(true), ModalResult::Ok); }

  Database& workDb() { return check().connAutopostDir(); }
  QList<QVariantMap> rows(const QString& table, const QString& order = "rowid") {
    return workDb().rows(QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(Database::quoted(table), order));
  }
  QVariantMap claim(int id2100) {
    return workDb().rows(R"(SELECT * FROM "ERA2100" WHERE "ID2100" = :id)", {{"id", id2100}}).value(0);
  }
  QVariantMap line(int id2100, int id2110) {
    return workDb()
        .rows(R"(SELECT * FROM "ERA2110" WHERE "ID2100" = :a AND "ID2110" = :b)", {{"a", id2100}, {"b", id2110}})
        .value(0);
  }
  QList<QVariantMap> adjustments(int id2100, int id2110) {
    return workDb().rows(R"(SELECT * FROM "CAS2110" WHERE "ID2100" = :a AND "ID2110" = :b ORDER BY rowid)",
                         {{"a", id2100}, {"b", id2110}});
  }
  QVariantMap practiceRow(const QString& table, const QString& key, const QVariant& value) {
    return db()
        .rows(QStringLiteral("SELECT * FROM %1 WHERE %2 = :v").arg(Database::quoted(table), Database::quoted(key)),
              {{"v", value}})
        .value(0);
  }
};


// Every row of every practice table, in stored order.
inline QMap<QString, QList<QVariantMap>> practiceSnapshot(Database& db) {
  QMap<QString, QList<QVariantMap>> out;
  for (const QString& t : PracticeSchema::tables())
    out.insert(t, db.rows(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(Database::quoted(t))));
  return out;
}

inline QMap<QString, QList<QVariantMap>> workingSnapshot(Database& db) {
  QMap<QString, QList<QVariantMap>> out;
  for (const char* t : {"ERA1000", "ERA2100", "ERA2110", "CAS2110", "ADJCODES"})
    out.insert(t, db.rows(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(Database::quoted(t))));
  return out;
}

// The rows of MWTRN that the posting wrote (after the sample's eleven charges).
inline QList<QVariantMap> postedTransactions(Database& db) {
  return db.rows(R"(SELECT * FROM "MWTRN" WHERE "Entry Number" > 11 AND "Transaction Type" NOT IN ('A') ORDER BY "Entry Number")");
}

struct Posting : SampleCheck {
  Posting() {
    qputenv("SABLECREST_NOW", "2025-02-03T10:00:00");
    qputenv("SABLECREST_WAIT_MS", "20");
    setup().cbUpdateClaimStatusDenied->setChecked(true);
  }
  bool post() { return autopost().Post835(); }
  void reviewAndPost() {
    review();
    ASSERT_TRUE(post()) << TestDialogs::dialogLog().toStdString();
  }
};


}  // namespace AutopostTestSupport
