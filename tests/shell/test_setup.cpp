#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QSpinBox>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/Folders.h"
#include "platform/RegistryStore.h"
#include "platform/WebView.h"
#include "claims/Tfrm837.h"
#include "shell/ReceiverSettings.h"
#include "app/StartupSteps.h"
#include "shell/TfrmOutput.h"
#include "shell/TfrmSetup.h"
#include "shell/Vorland.h"
#include "shell/WindowRegistry.h"
#include "tests/support/DialogScript.h"
#include "tests/support/PracticeTestSupport.h"
#include "tests/support/TestEnv.h"
#include "tests/support/TestFiles.h"
#include "tools/PracticeFixture.h"

namespace {

using TestDialogs::script;
using TestDialogs::dialogLog;
using TestFiles::sectionOnDisk;

// The receiver settings and product folders as the start-up leaves them.
void knownReceiver() {
  ReceiverSettings& rs = receiverSettings();
  rs = ReceiverSettings();
  rs.PartnerCode = "CAPARIO";
  rs.SubmitterID = "SUB1";
  rs.ReceiverCode = "EDI01";
  rs.DataVersion = "1700";
  PracticeTestSupport::makeProductFolders(rs);
  rs.DataDirectory = TestEnv::makeDir("practice");
  rs.DataPath = rs.DataDirectory + "MWDDF.ADD";
  rs.ReceiverSettingsFile = rs.SharedProductDirectory + "CAPARIO_SUB1.ini";
  rs.UserSettingsFile = rs.UserProductDirectory + "CAPARIO_SUB1.ini";
  rs.GlobalSettingsFile = rs.SharedProductDirectory + "SBCR.ini";
  rs.PracticeReceiverSettingsFile = rs.DataDirectory + "EDI01.ini";
}

}  // namespace

// Settings.

TEST(Setup, FirstStartWithoutFilesHasEveryDefault) {
  knownReceiver();
  TfrmSetup setup;
  EXPECT_EQ(setup.UpdatePort(), 8080);  // as built, before loading
  ASSERT_TRUE(setup.LoadSettings());
  EXPECT_TRUE(setup.cbAutoupdate->isChecked());
  EXPECT_TRUE(setup.cbUse80->isChecked());
  EXPECT_EQ(setup.UpdatePort(), 80);
  for (QCheckBox* box : {setup.cbEligUpload, setup.cbUseProxy, setup.cbUseVersion5, setup.cbAdjPageLengthEPS,
                         setup.cbUpdtHTTP, setup.cbUseSecurity, setup.cbLinesPerPageTest})
    EXPECT_FALSE(box->isChecked()) << box->objectName().toStdString();
  EXPECT_EQ(setup.seLinesPerPage->value(), 91);
  for (QLineEdit* e : {setup.edt837Export, setup.edtERAExport, setup.edt270Export, setup.edtAttachments})
    EXPECT_TRUE(e->text().isEmpty());
  EXPECT_EQ(Clock::now().date().daysTo(setup.dtRebillFrom->date()), -45);
  EXPECT_EQ(Clock::now().date().daysTo(setup.dtRebillTo->date()), -21);
}

TEST(Setup, SaveWritesExactlyTheKeysOfEachGroupToItsFile) {
  knownReceiver();
  TfrmSetup setup;
  ASSERT_TRUE(setup.LoadSettings());
  setup.edt837Export->setText("/srv/claims out");
  setup.cbUseProxy->setChecked(true);
  setup.seLinesPerPage->setValue(71);
  setup.cbLinesPerPageTest->setChecked(true);  // not a setting
  ASSERT_TRUE(setup.SaveSettings());

  const ReceiverSettings& rs = receiverSettings();
  EXPECT_EQ(sectionOnDisk(rs.ReceiverSettingsFile, "frmSetup"),
            (QMap<QString, QString>{{"cbEligUpload", "0"},
                                    {"cbUseProxy", "1"},
                                    {"cbUseVersion5", "0"},
                                    {"lblLastMaint", ""},
                                    {"seLinesPerPage", "71"},
                                    {"cbAdjPageLengthEPS", "0"}}));
  EXPECT_EQ(sectionOnDisk(rs.GlobalSettingsFile, "frmSetup"),
            (QMap<QString, QString>{{"cbAutoupdate", "1"}, {"cbUse80", "1"}}));
  EXPECT_EQ(sectionOnDisk(rs.UserSettingsFile, "frmSetup"),
            (QMap<QString, QString>{{"edtERAExport", ""},
                                    {"edt837Export", "/srv/claims out"},
                                    {"edt270Export", ""},
                                    {"edtAttachments", ""},
                                    {"cbUpdtHTTP", "0"},
                                    {"cbUseSecurity", "0"}}));

  // "&Cancel" reloads what was saved and drops later changes.
  setup.edt837Export->setText("changed");
  setup.cbUse80->setChecked(false);
  setup.btnCancelClick();
  EXPECT_EQ(setup.edt837Export->text(), "/srv/claims out");
  EXPECT_TRUE(setup.cbUse80->isChecked());
  EXPECT_TRUE(setup.cbLinesPerPageTest->isChecked());  // untagged: keeps its value
}

TEST(Setup, StartupLoadsTheSetupAndLateClaimOptions) {
  knownReceiver();
  ReceiverSettings& rs = receiverSettings();
  const QString practiceFile = rs.PracticeReceiverSettingsFile;
  rs.PracticeReceiverSettingsFile.clear();  // not known yet when the claim options are created
  {
    QFile f(practiceFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[frm837]\ncbAmbulance=1\n");
  }
  TfrmSetup setup;
  Tfrm837 options;
  EXPECT_FALSE(options.cbAmbulance->isChecked());
  win().frmSetup = &setup;
  win().frm837 = &options;
  rs.PracticeReceiverSettingsFile = practiceFile;
  loadProgramSettings();
  win().frmSetup = nullptr;
  win().frm837 = nullptr;
  EXPECT_TRUE(setup.cbAutoupdate->isChecked());
  EXPECT_EQ(setup.UpdatePort(), 80);
  EXPECT_TRUE(options.cbAmbulance->isChecked());
  EXPECT_EQ(options.loadedFrom(), practiceFile);
}

TEST(Setup, SaveBeforeTheReceiverIsKnownWritesNothing) {
  knownReceiver();
  receiverSettings().SharedProductDirectory.clear();
  TfrmSetup setup;
  EXPECT_TRUE(setup.SaveSettings());
  const ReceiverSettings& rs = receiverSettings();
  for (const QString& f : {rs.ReceiverSettingsFile, rs.GlobalSettingsFile, rs.UserSettingsFile})
    EXPECT_FALSE(QFile::exists(f)) << f.toStdString();
}

TEST(Setup, LoadWithoutAPartnerLoadsNothing) {
  knownReceiver();
  receiverSettings().PartnerCode.clear();
  receiverSettings().PartnerMissing = true;
  TfrmSetup setup;
  EXPECT_FALSE(setup.LoadSettings());
  EXPECT_FALSE(setup.cbUse80->isChecked());
  EXPECT_EQ(setup.UpdatePort(), 8080);
}

TEST(Setup, UnwritableReceiverFileIsNamedAndNoLaterGroupIsWritten) {
  knownReceiver();
  ReceiverSettings& rs = receiverSettings();
  const QString blocker = TestEnv::tempRoot() + "/blocker";
  {
    QFile f(blocker);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  rs.ReceiverSettingsFile = blocker + "/CAPARIO_SUB1.ini";
  TfrmSetup setup;
  EXPECT_FALSE(setup.SaveSettings());
  EXPECT_FALSE(QFile::exists(rs.GlobalSettingsFile));
  EXPECT_FALSE(QFile::exists(rs.UserSettingsFile));
  EXPECT_TRUE(dialogLog().contains(rs.ReceiverSettingsFile)) << dialogLog().toStdString();
}

TEST(Setup, SecuritySwitchNeedsARestartOnlyWhenChangedWhileShown) {
  knownReceiver();
  TfrmSetup setup;
  // Loading while hidden does not react.
  setup.cbUseSecurity->setChecked(true);
  EXPECT_FALSE(setup.RestartRequired());
  EXPECT_FALSE(dialogLog().contains("restarted"));

  setup.show();
  setup.cbUseSecurity->setChecked(false);
  EXPECT_TRUE(setup.RestartRequired());
  EXPECT_TRUE(dialogLog().contains("This program must be restarted so changes can take affect."));
  setup.cbUseSecurity->setChecked(true);  // back to the state it was shown with
  EXPECT_FALSE(setup.RestartRequired());
  setup.cbUseSecurity->setChecked(false);
  EXPECT_TRUE(setup.RestartRequired());
  setup.hide();

  // Closing with "&Cancel" never ends the program; "&Save" does.
  script({"Cancel"});
  EXPECT_FALSE(setup.Execute());
  setup.show();
  setup.cbUseSecurity->setChecked(!setup.cbUseSecurity->isChecked());
  setup.hide();
  ASSERT_TRUE(setup.RestartRequired());
  script({"Save"});
  EXPECT_TRUE(setup.Execute());
}

TEST(Setup, ShowingFillsThePathLabelsAndFolderActions) {
  knownReceiver();
  TfrmSetup setup;
  setup.edtLogmein123->setText("123");
  setup.cbForceUpdate->setChecked(true);
  setup.FormShow();
  const ReceiverSettings& rs = receiverSettings();
  EXPECT_EQ(setup.lblWorkDir->text(), "Working Directory: " + rs.WorkingDirectory);
  EXPECT_EQ(setup.lblDataDir->text(), "Data Directory: " + rs.DataDirectory);
  EXPECT_EQ(setup.lblDataPath->text(), "Data Path: " + rs.DataPath);
  EXPECT_EQ(setup.lblgReportDir->text(), "EDI Reports Directory: " + rs.EDIReportsDirectory);
  EXPECT_EQ(setup.lblDataVersion->text(), "Data Version: 1700");
  EXPECT_EQ(setup.lblReceiver->text(), "EDI01");
  EXPECT_EQ(setup.Label3->text(), "Available version...");
  EXPECT_TRUE(setup.edtLogmein123->text().isEmpty());
  EXPECT_FALSE(setup.cbForceUpdate->isChecked());
  EXPECT_TRUE(setup.OpenWorkDir->Execute());
  EXPECT_TRUE(dialogLog().contains("OPEN " + rs.WorkingDirectory));
}

TEST(Setup, FolderChoiceFillsTheEditWithoutTrailingSlash) {
  knownReceiver();
  TfrmSetup setup;
  script({"/srv/era copies/", "Cancel"});
  setup.Button2->click();
  EXPECT_EQ(setup.edtERAExport->text(), "/srv/era copies");
  setup.Button2->click();  // cancelled: unchanged
  EXPECT_EQ(setup.edtERAExport->text(), "/srv/era copies");
}

TEST(Setup, UpdateERASaysItIsNotAvailableAndStaysDisabled) {
  knownReceiver();
  TfrmSetup setup;
  setup.Button6->click();
  EXPECT_FALSE(setup.Button6->isEnabled());
  EXPECT_TRUE(dialogLog().contains("not available yet"));
}

TEST(Setup, Version5UpdaterIsOfferedWhenMissing) {
  knownReceiver();
  TfrmSetup setup;
  script({"No"});
  setup.cbUseVersion5->setChecked(true);
  EXPECT_TRUE(dialogLog().contains("Update program version 5 is not present. Do you want to download it now?"));
  EXPECT_FALSE(dialogLog().contains("not available yet"));
}

// Claim utilities.

TEST(Setup, ProgramFileComparesBaseNamesWithoutCaseOrExe) {
  struct Case {
    const char* programFile;
    const char* exe;
    bool same;
  } cases[] = {
      {"TOBRIN.EXE", "TOBRIN", true},
      {"tobrin.exe", "TOBRIN.EXE", true},
      {"C:\\Program Files\\Sablecrest\\Tobrin.exe", "TOBRIN", true},
      {"/opt/sablecrest/tobrin", "tobrin", true},
      {"TOBRIN2.EXE", "TOBRIN", false},
      {"QUENLO3.EXE", "TOBRIN", false},
      {"C:\\TOBRIN\\OTHER.EXE", "TOBRIN", false},
      {"", "TOBRIN", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TfrmSetup::IsProgramFile(c.programFile, c.exe), c.same) << c.programFile << " / " << c.exe;
}

namespace {

struct Practice {
  PracticeFixture fixture{TestEnv::makeDir("practice-db")};
  Database& db = fixture.db();

  void receiver(const QString& code, const QString& programFile) {
    fixture.add("MWECR", {{"Code", code}, {"Program File", programFile}});
  }
  // A claim with one charge (none when type is empty); a null status or date is NULL.
  void claim(int number, const QString& status, const QString& billed, const QString& method,
             const QString& receiver, const QString& type = "A", bool responsible = true, bool paid = false) {
    fixture.add("MWCLA", {{"Claim Number", number},
                          {"Chart Number", "CHART01"},
                          {"Claim Status 1", status.isNull() ? FixtureValue() : FixtureValue(status)},
                          {"Primary Billing Date", billed.isEmpty() ? FixtureValue() : FixtureValue(billed)},
                          {"Primary Billing Method", method},
                          {"EMC Receiver 1", receiver}});
    if (!type.isEmpty())
      fixture.add("MWTRN", {{"Chart Number", "CHART01"},
                            {"Claim Number", number},
                            {"Transaction Type", type},
                            {"Insurance 1 Responsible", responsible},
                            {"Insurance 1 Paid", paid}});
  }
  QString status(int number) {
    return db.scalar(R"(SELECT "Claim Status 1" FROM "MWCLA" WHERE "Claim Number" = :n)", {{":n", number}})
        .toString();
  }
};

// Claims billed from 2026-03-01 to 2026-03-20, and around.
void rebillFixture(Practice& p, const QString& ourProgramFile) {
  p.receiver("OURS", ourProgramFile);
  p.receiver("OURS2", "/opt/sablecrest/tobrin");
  p.receiver("OLD", "QUENLO3.EXE");
  p.receiver("OTHER", "C:\\OTHER\\BILLER.EXE");
  p.claim(1, "2", "2026-03-01", "E", "OURS");        // billed on the From day
  p.claim(2, "3", "2026-03-20", "E", "OURS2");       // on the To day
  p.claim(3, "2", "2026-02-28", "E", "OURS");        // the day before
  p.claim(4, "2", "2026-03-21", "E", "OURS");        // the day after
  p.claim(5, "1", "2026-03-10", "E", "OURS");        // already ready
  p.claim(6, "2", "2026-03-10", "P", "OURS");        // billed on paper
  p.claim(7, "2", "2026-03-10", "E", "OLD");         // older program's receiver
  p.claim(8, "2", "2026-03-10", "E", "OTHER");       // another program's receiver
  p.claim(9, "2", "2026-03-10", "E", "OURS", "A", true, true);  // insurance paid
  p.claim(10, "2", "2026-03-10", "E", "OURS", "E");       // a payment, not a charge
  p.claim(11, "2", "2026-03-10", "E", "OURS", "");        // no transactions
  p.claim(12, "2", "2026-03-10", "E", "OURS", "D", false, false); // insurance not responsible
  p.claim(13, "2", "2026-03-10", "E", "OURS", "D");       // last charge type
  p.claim(14, "2", "", "E", "OURS");                       // never billed
}

}  // namespace

TEST(Setup, PrimaryMarksExactlyTheClaimsOfThisProgramBilledInTheRangeByDay) {
  Practice p;
  rebillFixture(p, "C:\\MEDISOFT\\TOBRIN.EXE");
  const QDate from(2026, 3, 1), to(2026, 3, 20);
  EXPECT_EQ(TfrmSetup::RebillPrimaryClaims(p.db, from, to, "TOBRIN", "TOBRIN"), 3);
  QStringList ready;
  for (int n = 1; n <= 14; ++n)
    if (p.status(n) == "1") ready << QString::number(n);
  EXPECT_EQ(ready, (QStringList{"1", "2", "5", "13"}));
  EXPECT_EQ(p.status(3), "2");

  // With the older program's receivers: the one more claim, and nothing twice.
  EXPECT_EQ(TfrmSetup::RebillPrimaryClaims(p.db, from, to, "TOBRIN", "QUENLO3.EXE"), 1);
  EXPECT_EQ(p.status(7), "1");
  EXPECT_EQ(p.status(8), "2");
}

TEST(Setup, PrimaryButtonAsksThenReportsTheCount) {
  Practice p;
  rebillFixture(p, QFileInfo(Folders::programFile()).fileName().toUpper());
  TfrmSetup setup;
  setup.dtRebillFrom->setDate(QDate(2026, 3, 1));
  setup.dtRebillTo->setDate(QDate(2026, 3, 20));

  script({"No", "Yes", "OK"});
  setup.MarkClaimsReadyToSend(p.db, false);
  EXPECT_EQ(p.status(1), "2");
  EXPECT_TRUE(dialogLog().contains("Are you sure you want to mark claims?"));
  EXPECT_FALSE(dialogLog().contains("claims changed"));

  setup.MarkClaimsReadyToSend(p.db, true);
  EXPECT_TRUE(dialogLog().contains("3 claims changed")) << dialogLog().toStdString();
  EXPECT_TRUE(setup.Button4->isEnabled());
}

TEST(Setup, IcdVersionSetsEveryCarrier) {
  Practice p;
  for (const char* code : {"AET", "BC", "MCR"})
    p.fixture.add("MWINS", {{"Code", code}, {"ICD 10 Effective Date", "2016-01-01"}, {"Diagnosis Code Set", "1"}});
  TfrmSetup setup;
  setup.SetICDVersion(p.db);
  EXPECT_EQ(p.db.scalar(R"(SELECT COUNT(*) FROM "MWINS" WHERE "ICD 10 Effective Date" = '2015-10-01' )"
                         R"(AND "Diagnosis Code Set" = '3')")
                .toInt(),
            3);
  EXPECT_TRUE(dialogLog().contains("Complete."));
  EXPECT_TRUE(setup.Button7->isEnabled());
}

TEST(Setup, DatabaseErrorOfAUtilityIsShownAndTheWindowRecovers) {
  auto db = Database::openFolder(TestEnv::makeDir("empty-db"), "MWDDF.ADD");  // no practice tables
  TfrmSetup setup;
  setup.SetICDVersion(*db);
  EXPECT_FALSE(dialogLog().contains("Complete."));
  EXPECT_TRUE(dialogLog().contains("MWINS")) << dialogLog().toStdString();
  EXPECT_TRUE(setup.Button7->isEnabled());

  script({"Yes"});
  setup.MarkClaimsReadyToSend(*db, false);
  EXPECT_FALSE(dialogLog().contains("claims changed"));
  EXPECT_TRUE(setup.Button4->isEnabled());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Remote support.

namespace {

// A one-request HTTP server on loopback that records what it was sent.
class LoopbackHttp {
 public:
  LoopbackHttp() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    ::listen(fd_, 4);
    thread_ = std::thread([this] { serve(); });
  }
  ~LoopbackHttp() {
    stop_ = true;
    thread_.join();
    ::close(fd_);
  }
  int port() const { return port_; }
  QByteArray request() {
    std::lock_guard<std::mutex> lock(m_);
    return request_;
  }

 private:
  void serve() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) continue;
      QByteArray got;
      char buf[4096];
      for (;;) {
        pollfd q{c, POLLIN, 0};
        if (::poll(&q, 1, 2000) <= 0) break;
        const ssize_t n = ::read(c, buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, n);
        const int end = got.indexOf("\r\n\r\n");
        if (end < 0) continue;
        int length = 0;
        for (const QByteArray& line : got.left(end).split('\n'))
          if (line.toLower().startsWith("content-length:")) length = line.mid(15).trimmed().toInt();
        if (got.size() >= end + 4 + length) break;
      }
      {
        std::lock_guard<std::mutex> lock(m_);
        request_ = got;
      }
      const QByteArray body = "<html>PIN accepted</html>";
      const QByteArray reply = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                               QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
      ::write(c, reply.constData(), reply.size());
      ::close(c);
    }
  }

  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex m_;
  QByteArray request_;
};

struct OutputInRegistry {
  TfrmOutput output;
  OutputInRegistry() { win().frmOutput = &output; }
  ~OutputInRegistry() { win().frmOutput = nullptr; }
};

}  // namespace

TEST(Setup, RemoteSupportPageIsASettingWithTheServiceDefault) {
  EXPECT_EQ(TfrmSetup::RemoteSupportUrl(), QUrl("https://secure.logmeinrescue.com/Customer/Code.aspx"));
  RegistryStore::writeString(Vorland::kProductKey, TfrmSetup::kRemoteSupportValue,
                             "https://support.example.test/Customer/Code.aspx");
  EXPECT_EQ(TfrmSetup::RemoteSupportUrl(), QUrl("https://support.example.test/Customer/Code.aspx"));
}

TEST(Setup, PinWithoutSixDigitsIsRefusedAndNothingIsPosted) {
  LoopbackHttp server;
  RegistryStore::writeString(Vorland::kProductKey, TfrmSetup::kRemoteSupportValue,
                             QString("http://127.0.0.1:%1/Customer/Code.aspx").arg(server.port()));
  OutputInRegistry reg;
  TfrmSetup setup;
  for (const char* pin : {"12-345", "12345", "abcdef", ""}) {
    setup.edtLogmein123->setText(pin);
    setup.Logmeinsupport();
  }
  EXPECT_EQ(dialogLog().count("Pin Code was not 6 digits."), 4);
  EXPECT_FALSE(dialogLog().contains("SHOW Information"));
  EXPECT_TRUE(server.request().isEmpty());
}

TEST(Setup, ValidPinIsPostedAsAFormToTheConfiguredPage) {
  LoopbackHttp server;
  RegistryStore::writeString(Vorland::kProductKey, TfrmSetup::kRemoteSupportValue,
                             QString("http://127.0.0.1:%1/Customer/Code.aspx").arg(server.port()));
  OutputInRegistry reg;
  TfrmSetup setup;
  setup.edtLogmein123->setText("123456");
  emit setup.edtLogmein123->returnPressed();

  const QByteArray request = server.request();
  EXPECT_TRUE(request.startsWith("POST /Customer/Code.aspx HTTP/1.1\r\n")) << request.toStdString();
  EXPECT_TRUE(request.contains("\r\nContent-Type: application/x-www-form-urlencoded\r\n")) << request.toStdString();
  EXPECT_TRUE(request.endsWith("\r\n\r\nCode=123456")) << request.toStdString();
  EXPECT_TRUE(dialogLog().contains("SHOW Information"));
  EXPECT_EQ(reg.output.WebBrowser1->shownText(), "<html>PIN accepted</html>");
  EXPECT_FALSE(reg.output.isWebBrowserInFront());  // the text is in front again
}

TEST(Setup, PinTextIsUrlEncodedInThePost) {
  LoopbackHttp server;
  const QUrl page(QString("http://127.0.0.1:%1/Customer/Code.aspx").arg(server.port()));
  const WebView::Reply reply =
      WebView::postForm(page, "Code=" + QUrl::toPercentEncoding("12 34&56"), "application/x-www-form-urlencoded");
  ASSERT_TRUE(reply.ok) << reply.error.toStdString();
  EXPECT_EQ(reply.status, 200);
  EXPECT_TRUE(server.request().endsWith("Code=12%2034%2656"));
}

TEST(Setup, UnreachableSupportPageIsReportedAndTheTextComesBack) {
  // A port nothing listens on.
  int port;
  {
    LoopbackHttp closed;
    port = closed.port();
  }
  RegistryStore::writeString(Vorland::kProductKey, TfrmSetup::kRemoteSupportValue,
                             QString("http://127.0.0.1:%1/Customer/Code.aspx").arg(port));
  OutputInRegistry reg;
  TfrmSetup setup;
  setup.edtLogmein123->setText("654321");
  setup.Logmeinsupport();
  EXPECT_TRUE(dialogLog().contains("could not be reached")) << dialogLog().toStdString();
  EXPECT_FALSE(dialogLog().contains("SHOW Information"));
  EXPECT_FALSE(reg.output.isWebBrowserInFront());
}

TEST(Setup, BrowserPageCarriesTheFormFieldsEscaped) {
  const QString html = WebView::formPageHtml(QUrl("https://secure.example.test/Customer/Code.aspx"),
                                             {{"Code", "12\"<34>"}}, "application/x-www-form-urlencoded");
  EXPECT_TRUE(html.contains("<form method=\"post\" action=\"https://secure.example.test/Customer/Code.aspx\" "
                            "enctype=\"application/x-www-form-urlencoded\">"));
  EXPECT_TRUE(html.contains("name=\"Code\" value=\"12&quot;&lt;34&gt;\""));
  EXPECT_TRUE(html.contains("onload=\"document.forms[0].submit()\""));
}
