#pragma once
// The 835 viewer as the tests drive it: a linked practice with its carriers,
// the receiver's folders, every window, and 835 files handed to the index.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>

#include "platform/Database.h"
#include "remittance/AutopostCheck.h"
#include "remittance/AutopostWindow.h"
#include "remittance/CarrierLookup.h"
#include "remittance/EobsModel.h"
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

namespace ViewerTestSupport {

inline QString isaLine(const QString& control) {
  return "ISA*00*          *00*          *ZZ*PAYER          *ZZ*SUBMITTER01    *240115*1200*^*00501*" + control +
         "*0*P*:~";
}

// The payer of a check and its claims; the payee loop is always the same.
struct CheckText {
  QString st02 = "0001";
  QString amount = "300";
  QString paymentDate = "20240116";
  QString payerName = "ACME HEALTH PLAN";
  QString payerID = "ACME01";
  QString payerSecondID;  // REF*2U when not empty
  QString bpr10 = "1512345678";
  QString trn = "CHK10001";
  QString trn03 = "1512345678";
  QStringList body = {"CLP*1001-55*1*200*150*10*12*CLAIMREF1~", "NM1*QC*1*DOE*JOHN*Q***MI*W123~",
                      "SVC*HC:99213*200*150**1~", "DTM*472*20240102~", "CAS*CO*45*50~", "REF*6R*12345~"};

  QStringList set() const {
    QStringList lines = {"ST*835*" + st02 + "~",
                         "BPR*I*" + amount + "*C*ACH*CCP*01*999999999*DA*123456*" + bpr10 +
                             "**01*888888888*DA*654321*" + paymentDate + "~",
                         "TRN*1*" + trn + "*" + trn03 + "~",
                         "N1*PR*" + payerName + "*XV*" + payerID + "~",
                         "N3*100 MAIN ST~",
                         "N4*AUSTIN*TX*78701~"};
    if (!payerSecondID.isEmpty()) lines << "REF*2U*" + payerSecondID + "~";
    lines << "N1*PE*RIVERSIDE CLINIC*XX*1234567893~"
          << "N3*5 RIVER RD~"
          << "N4*DALLAS*TX*75201~"
          << "LX*1~";
    lines += body;
    lines << "SE*" + QString::number(lines.size() + 1) + "*" + st02 + "~";
    return lines;
  }
};

// One interchange (ISA13 control) of one group holding the checks' sets.
inline QStringList interchange(const QString& control, const QList<CheckText>& checks) {
  QStringList lines = {isaLine(control), "GS*HP*PAYER*SUBMITTER01*20240115*1200*7*X*005010X221A1~"};
  for (const CheckText& c : checks) lines += c.set();
  lines << "GE*" + QString::number(checks.size()) + "*7~" << "IEA*1*" + control + "~";
  return lines;
}

// Stands in for the auto-post window where its posting run would decide
// (the run is not part of these tests): it records what the viewer asked
// and answers ShowDetails with `posts`.
struct AutopostStandIn : AutopostWindow {
  AutopostCheck check_;
  QStringList calls;
  bool posts = false;
  bool records = true;
  QString folder;
  QDate postingDate;
  bool review = false;
  QString insuranceCode;

  AutopostCheck& check() override { return check_; }
  void OpenWorkingFolder(const QString& workingFolder, const QDate& date) override {
    calls << "OpenWorkingFolder";
    folder = workingFolder;
    postingDate = date;
  }
  void CloseWorkingFolder() override { calls << "CloseWorkingFolder"; }
  bool ShowDetails(bool showReview, const QString& code) override {
    calls << "ShowDetails";
    review = showReview;
    insuranceCode = code;
    return posts;
  }
  ModalResult ShowAdjustments(bool) override {
    calls << "ShowAdjustments";
    return ModalResult::Ok;
  }
  bool Record835() override {
    calls << "Record835";
    return records;
  }
};

// A linked practice with the carriers AET00 (all default codes) and ACME01
// (no deductible code), the receiver ACME/SUB01, its folders and every window.
struct Viewer {
  static int next() {
    static int n = 0;
    return ++n;
  }
  QString run = QString::number(next());
  PracticeFixture practice{TestEnv::makeDir("practice" + run)};
  PracticeTestSupport::WindowsDestroyedAtEnd windows;
  QString work = TestEnv::makeDir("work" + run);
  QString exportFolder = TestEnv::makeDir("export" + run);

  Viewer() {
    QFile(qEnvironmentVariable("SABLECREST_DIALOG_LOG")).resize(0);
    practice.add("MWECR", {{"Code", "EDI01"}, {"Name", "Clearing One"}, {"Extra 1", "ACME"}, {"Submitter ID 1", "SUB01"},
                           {"Transmission Mode", "Test"}});
    practice.add("MWINS", {{"Code", "AET00"}, {"Name", "Aetna"}, {"Street 1", "1 Plan Way"}, {"City", "Hartford"},
                           {"Default Payment Code", "PAY"}, {"Default Write Off Code", "WO"},
                           {"Default Deductible Code", "DED"}});
    practice.add("MWINS", {{"Code", "ACME01"}, {"Name", "Acme Health"}, {"Default Payment Code", "PAY"},
                           {"Default Write Off Code", "WO"}});
    ReceiverSettings& rs = receiverSettings();
    rs = ReceiverSettings();
    rs.PartnerCode = "ACME";
    rs.SubmitterID = "SUB01";
    rs.RootDataPath = TestEnv::makeDir("root" + run);
    rs.DataDirectory = practice.dataFolder();
    rs.DataPath = practice.dataPath();
    rs.ReceiverCode = "EDI01";
    createAllWindows();
    EXPECT_EQ(win().frmPracticeManagement->FinishCreation(), TfrmPracticeManagement::LinkResult::Linked);
    rs.PracticeProductDirectory = rs.DataDirectory + "Sablecrest/";
    rs.EDIReportsDirectory = TestEnv::makeDir("root" + run + "/Sablecrest/ACME_SUB01");
    rs.SharedProductDirectory = TestEnv::makeDir("root" + run + "/Sablecrest");
    const QString program = TestEnv::makeDir("program" + run);
    QDir().mkpath(program + "temp");
    EraTestSupport::writeAllCodeTables(program + "temp/", "");
    view().setProgramFolder(program);
    view().FormCreate();
  }

  Tfrm835View& view() { return *win().frm835View; }
  Tfrm835Setup& options() { return *win().frm835Setup; }
  QString indexFolder() { return receiverSettings().EDIReportsDirectory + "835/"; }

  // Writes the lines as an 835 file and hands it to the index.
  void add(const QString& name, const QStringList& lines) {
    const QString path = work + name;
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    for (const QString& l : lines) f.write((l + "\r\n").toLatin1());
    f.close();
    view().AddFile(path, indexFolder(), '*', ':', '~');
  }
  void addChecks(const QString& name, const QList<CheckText>& checks, const QString& control = "000000001") {
    add(name, interchange(control, checks));
  }
  // Opens the viewer as the main window does, up to its showing.
  bool open() { return view().OpenViewer(indexFolder(), exportFolder); }

  std::unique_ptr<Database> index() { return Database::openFolder(indexFolder()); }
  std::unique_ptr<Database> mapping() { return Database::openFolder(receiverSettings().PracticeProductDirectory); }
  QList<QVariantMap> eobs() { return index()->rows("SELECT * FROM \"EOBS\" ORDER BY \"ID\""); }
  QVariantMap eob(qint64 id) {
    const QList<QVariantMap> rows = index()->rows("SELECT * FROM \"EOBS\" WHERE \"ID\" = :id", {{"id", id}});
    return rows.isEmpty() ? QVariantMap() : rows.first();
  }
  void setEob(qint64 id, const QString& column, const QVariant& value) {
    index()->exec(QStringLiteral("UPDATE \"EOBS\" SET %1 = :v WHERE \"ID\" = :id").arg(Database::quoted(column)),
                  {{"v", value}, {"id", id}});
  }
  // The displayed IDs in order.
  QList<qint64> listed() {
    QList<qint64> out;
    for (int i = 0; i < view().DisplayedRowCount(); ++i) out << view().DisplayedRow(i).value("ID").toLongLong();
    return out;
  }
  void focus(qint64 id) { EXPECT_TRUE(view().FocusCheck(id)) << "check " << id << " is not listed"; }
  QString folder(qint64 id) { return view().EOBWorkingFolder(id); }
  std::unique_ptr<Database> working(qint64 id) { return Database::openFolder(folder(id)); }
};

}  // namespace ViewerTestSupport
