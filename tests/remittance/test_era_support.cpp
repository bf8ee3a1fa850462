#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/Database.h"
#include "platform/RegistryStore.h"
#include "remittance/CodeTables.h"
#include "remittance/Tfrm835Setup.h"
#include "remittance/Tfrm835View.h"
#include "shell/ReceiverSettings.h"
#include "shell/TfrmProgress.h"
#include "shell/WindowRegistry.h"
#include "tests/remittance/EraTestSupport.h"
#include "tests/support/DialogScript.h"
#include "tests/support/PracticeTestSupport.h"
#include "tests/support/TestEnv.h"
#include "tests/support/TestServers.h"

using EraTestSupport::writeAllCodeTables;
using EraTestSupport::writeCodeTable;

namespace {

// The receiver's folders, every window, an update server on loopback and a
// program folder of the test's own.
struct EraEnv {
  PracticeTestSupport::WindowsDestroyedAtEnd windows;
  TestServers::HttpServer server;
  QString program = TestEnv::makeDir("program");
  QString data = TestEnv::makeDir("server-files");

  EraEnv() {
    // Each case of a table starts with an empty dialog log.
    QFile(qEnvironmentVariable("SABLECREST_DIALOG_LOG")).resize(0);
    qunsetenv("http_proxy");
    qunsetenv("HTTP_PROXY");
    ReceiverSettings& rs = receiverSettings();
    rs.PartnerCode = "ACME";
    rs.SubmitterID = "SUB01";
    PracticeTestSupport::makeProductFolders(rs);
    rs.DataDirectory = TestEnv::makeDir("practice");
    rs.PracticeProductDirectory = TestEnv::makeDir("practice/Sablecrest");
    createAllWindows();
    view().setProgramFolder(program);
    RegistryStore::writeString("Software\\Sablecrest", "Update Host", server.host());
    qputenv("SABLECREST_UPDATE_PORT", QByteArray::number(server.port()));
  }
  Tfrm835View& view() { return *win().frm835View; }
  QString served(const QString& name) { return server.path("updates5/data/" + name); }
  void serveAll(const QString& suffix) {
    QDir().mkpath(server.path("updates5/data"));
    writeAllCodeTables(server.path("updates5/data/"), suffix);
  }
  std::unique_ptr<Database> shared() { return Database::openFolder(receiverSettings().SharedProductDirectory); }
  QString sharedText(const QString& code) { return CodeTables::Lookup(receiverSettings().SharedProductDirectory).qryAdjReason(code); }
};

}  // namespace

TEST(EraSupport, FirstStartImportsTheDownloadedTablesAndLaterStartsKeepTheSharedRows) {
  EraEnv env;
  QDir().mkpath(env.program + "temp");
  writeAllCodeTables(env.program + "temp/", " (shipped)");

  env.view().FormCreate();
  CodeTables::Lookup codes(receiverSettings().SharedProductDirectory);
  EXPECT_EQ(codes.qryAdjReason("45"), "Charge exceeds fee schedule (shipped)");
  EXPECT_EQ(codes.qryMOAREMARKS("N130"), "Consult plan benefit documents (shipped)");
  EXPECT_EQ(codes.claimStatus("20"), "Accepted for processing (shipped)");
  EXPECT_EQ(codes.claimStatusCategory("A1"), "Acknowledgement/Receipt (shipped)");
  EXPECT_TRUE(codes.claimStatusTablesPresent());
  EXPECT_EQ(codes.allRemarks().size(), 2);
  EXPECT_EQ(codes.qryAdjReason("999"), "");
  // The publisher's other fields come along.
  EXPECT_EQ(env.shared()->scalar(R"(SELECT "Extra" FROM "ERAadjReasons" WHERE "Code" = '45')").toString(), "7");

  env.shared()->exec(R"(UPDATE "ERAadjReasons" SET "DESCRIPTION" = 'changed here' WHERE "Code" = '45')");
  env.view().FormCreate();
  EXPECT_EQ(env.sharedText("45"), "changed here");
  EXPECT_TRUE(TestDialogs::messages().isEmpty()) << TestDialogs::dialogLog().toStdString();
}

TEST(EraSupport, UpdateReplacesTheSharedTablesShowingEachDownload) {
  EraEnv env;
  QDir().mkpath(env.program + "temp");
  writeAllCodeTables(env.program + "temp/", " (old)");
  env.view().FormCreate();
  env.serveAll(" (new)");

  ASSERT_TRUE(env.view().UpdateERASupport()) << TestDialogs::dialogLog().toStdString();
  EXPECT_EQ(env.sharedText("45"), "Charge exceeds fee schedule (new)");
  EXPECT_EQ(CodeTables::Lookup(receiverSettings().SharedProductDirectory).claimStatus("20"), "Accepted for processing (new)");

  QStringList captions;
  for (const QString& line : TestDialogs::dialogLog().split('\n'))
    if (line.startsWith("LOG Downloading")) captions << line.mid(4);
  EXPECT_EQ(captions, QStringList({"Downloading ERAadjReasons.adt", "Downloading ERAMOAREMARKS.adt",
                                   "Downloading ClaimStatusCategoryCodes.adt", "Downloading ClaimStatusCodes.adt",
                                   "Downloading EDICodeDescriptions.adt"}));
  EXPECT_EQ(env.server.requests().first(), "GET /updates5//data/ERAadjReasons.adt");
  EXPECT_FALSE(win().frmProgress->isVisible());
  // Nothing is left beside the downloads.
  for (const QString& name : QDir(env.program + "temp").entryList(QDir::Files | QDir::Hidden))
    EXPECT_FALSE(name.startsWith('.')) << name.toStdString();
}

TEST(EraSupport, AFaultyDownloadNamesTheFileAndLeavesTheSharedTablesAsTheyWere) {
  struct Case {
    const char* what;
    const char* file;
    const char* fault;
  };
  const Case cases[] = {
      {"404", "ERAMOAREMARKS.adt", "answered 404"},
      {"cut", "ClaimStatusCodes.adt", "was cut off"},
      {"html", "ERAadjReasons.adt", "is not a code table"},
      {"no codes", "ClaimStatusCategoryCodes.adt", "holds a row without a code"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EraEnv env;
    QDir().mkpath(env.program + "temp");
    writeAllCodeTables(env.program + "temp/", " (old)");
    env.view().FormCreate();
    QDir(env.program + "temp").removeRecursively();
    env.serveAll(" (new)");
    const QString path = QStringLiteral("/updates5//data/") + c.file;
    if (QString(c.what) == "404") env.server.setStatus(path, 404);
    if (QString(c.what) == "cut") env.server.setCut(path, 100);
    if (QString(c.what) == "html") {
      QFile f(env.served(c.file));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
      f.write("<html><body>Service unavailable</body></html>");
    }
    if (QString(c.what) == "no codes") writeCodeTable(env.served(c.file), "ClaimStatusCategoryCodes", "Description", {{"", "x"}});

    EXPECT_FALSE(env.view().UpdateERASupport());
    const QStringList messages = TestDialogs::messages();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(c.file)) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(c.fault)) << messages[0].toStdString();
    EXPECT_EQ(env.sharedText("45"), "Charge exceeds fee schedule (old)");
    EXPECT_FALSE(QFile::exists(env.program + "temp/" + c.file));
    for (const QString& name : QDir(env.program + "temp").entryList(QDir::Files | QDir::Hidden))
      EXPECT_FALSE(name.startsWith('.')) << name.toStdString();
    EXPECT_FALSE(win().frmProgress->isVisible());
  }
}

TEST(EraSupport, AnUnusableFileInTheDownloadFolderIsReportedAndImportsNothing) {
  EraEnv env;
  QDir().mkpath(env.program + "temp");
  writeAllCodeTables(env.program + "temp/", "");
  QFile f(env.program + "temp/ERAMOAREMARKS.adt");
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write("not a table");
  f.close();

  EXPECT_FALSE(env.view().CopyERASupport(true));
  const QStringList messages = TestDialogs::messages();
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].contains("ERAMOAREMARKS.adt is not a code table")) << messages[0].toStdString();
  EXPECT_FALSE(env.shared()->tableExists("ERAadjReasons"));
}

namespace {

// A program as the server publishes it, with or without a signature.
struct PaxFix : EraEnv {
  EraTestSupport::Publisher publisher;
  QString programFile = server.path("downloads/medisoft/PayCrossRef.exe");
  PaxFix() {
    EXPECT_TRUE(publisher.ok()) << publisher.output().toStdString();
    RegistryStore::writeString("Software\\Sablecrest", "Update Signing Key", publisher.keyFile());
    QDir().mkpath(server.path("downloads/medisoft"));
    publish("#!/bin/sh\necho cross reference\n");
  }
  void publish(const QByteArray& content) {
    QFile f(programFile);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
  }
  QStringList runs() {
    QStringList out;
    for (const QString& line : TestDialogs::dialogLog().split('\n'))
      if (line.startsWith("RUN ")) out << line;
    return out;
  }
};

}  // namespace

TEST(EraSupport, PaxFixStartsAProgramAlreadyThereWithoutDownloading) {
  PaxFix env;
  QFile::copy(env.programFile, env.program + "PayCrossRef.exe");
  ASSERT_TRUE(env.publisher.sign(env.program + "PayCrossRef.exe"));

  win().frm835Setup->Button1Click();
  EXPECT_EQ(env.runs(), QStringList{"RUN " + env.program + "PayCrossRef.exe"}) << TestDialogs::dialogLog().toStdString();
  EXPECT_TRUE(env.server.requests().isEmpty());
}

TEST(EraSupport, PaxFixPlacesAndStartsASignedDownload) {
  PaxFix env;
  ASSERT_TRUE(env.publisher.sign(env.programFile));

  win().frm835Setup->Button1Click();
  EXPECT_TRUE(QFile::exists(env.program + "PayCrossRef.exe"));
  EXPECT_EQ(env.runs(), QStringList{"RUN " + env.program + "PayCrossRef.exe"}) << TestDialogs::dialogLog().toStdString();
  EXPECT_TRUE(env.server.requests().contains("GET /downloads/medisoft/PayCrossRef.exe"));
}

TEST(EraSupport, ADownloadWithoutAGoodSignatureIsDeletedAndNeverPlaced) {
  for (const char* fault : {"missing", "changed after signing", "other key"}) {
    SCOPED_TRACE(fault);
    PaxFix env;
    if (QString(fault) != "missing") {
      ASSERT_TRUE(env.publisher.sign(env.programFile));
    }
    if (QString(fault) == "changed after signing") env.publish("#!/bin/sh\nrm -rf ~\n");
    if (QString(fault) == "other key") {
      EraTestSupport::Publisher other("gpg-other");
      ASSERT_TRUE(other.ok()) << other.output().toStdString();
      ASSERT_TRUE(other.sign(env.programFile));
    }

    win().frm835Setup->Button1Click();
    EXPECT_FALSE(QFile::exists(env.program + "PayCrossRef.exe"));
    EXPECT_FALSE(QFile::exists(env.program + "temp/PayCrossRef.exe"));
    EXPECT_TRUE(env.runs().isEmpty());
    const QStringList messages = TestDialogs::messages();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("PayCrossRef.exe was deleted")) << messages[0].toStdString();
  }
}

TEST(EraSupport, AWindowsProgramIsNotStarted) {
  PaxFix env;
  QByteArray pe(256, '\0');
  pe[0] = 'M';
  pe[1] = 'Z';
  pe[0x3c] = char(0x80);
  pe.replace(0x80, 4, QByteArray("PE\0\0", 4));
  env.publish(pe);
  ASSERT_TRUE(env.publisher.sign(env.programFile));

  win().frm835Setup->Button1Click();
  EXPECT_TRUE(env.runs().isEmpty());
  EXPECT_EQ(TestDialogs::messages(),
            QStringList{"MESSAGE [OK] PayCrossRef.exe is a Windows program and cannot be started on this computer. => OK"});
}
