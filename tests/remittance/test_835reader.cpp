#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRandomGenerator>

#include "platform/Database.h"
#include "platform/Money.h"
#include "remittance/Era835Reader.h"
#include "remittance/EobIndex.h"
#include "remittance/Tfrm835Setup.h"
#include "remittance/Tfrm835View.h"
#include "remittance/WorkingTables.h"
#include "shell/ReceiverSettings.h"
#include "shell/TfrmPracticeManagement.h"
#include "shell/WindowRegistry.h"
#include "tests/remittance/EraTestSupport.h"
#include "tests/support/DialogScript.h"
#include "tests/support/PracticeTestSupport.h"
#include "tests/support/TestEnv.h"
#include "tools/PracticeFixture.h"

namespace {

const QString kIsa13 = "000000001";

QString isa(const QString& control, QChar component = ':', const QString& terminator = "~", QChar element = '*') {
  QString s = "ISA*00*          *00*          *ZZ*PAYER          *ZZ*SUBMITTER01    *240115*1200*^*00501*" + control +
              "*0*P*" + component + terminator;
  s.replace('*', element);
  return s;
}

// One interchange, one group, one set; body lines end with '~'.
QStringList interchange(const QString& control, const QString& st02, const QStringList& body) {
  return QStringList{isa(control), "GS*HP*PAYER*SUBMITTER01*20240115*1200*7*X*005010X221A1~", "ST*835*" + st02 + "~"} +
         body + QStringList{"SE*" + QString::number(body.size() + 2) + "*" + st02 + "~", "GE*1*7~", "IEA*1*" + control + "~"};
}

const QStringList kHeader = {
    "BPR*I*300*C*ACH*CCP*01*999999999*DA*123456*1512345678**01*888888888*DA*654321*20240116~",
    "TRN*1*CHK10001*1512345678~",
    "DTM*405*20240115~",
    "N1*PR*ACME HEALTH PLAN*XV*ACME01~",
    "N3*100 MAIN ST~",
    "N4*AUSTIN*TX*78701~",
    "REF*2U*ACMESECOND~",
    "N1*PE*RIVERSIDE CLINIC*XX*1234567893~",
    "N3*5 RIVER RD*SUITE 2~",
    "N4*DALLAS*TX*75201~",
    "LX*1~"};

// A linked practice with carrier AET00, the code tables, every window.
struct Reading {
  static int next() {
    static int n = 0;
    return ++n;
  }
  QString run = QString::number(next());  // each case of a table in folders of its own
  PracticeFixture practice{TestEnv::makeDir("practice" + run)};
  PracticeTestSupport::WindowsDestroyedAtEnd windows;
  QString work = TestEnv::makeDir("work" + run);
  int checkID = 0;

  Reading() {
    QFile(qEnvironmentVariable("SABLECREST_DIALOG_LOG")).resize(0);
    practice.add("MWECR", {{"Code", "EDI01"}, {"Name", "Clearing One"}, {"Extra 1", "ACME"}, {"Submitter ID 1", "SUB01"},
                           {"Transmission Mode", "Test"}});
    practice.add("MWINS", {{"Code", "AET00"}, {"Name", "Aetna"}, {"Default Write Off Code", "WO"},
                           {"Default Deductible Code", "DED"}});
    ReceiverSettings& rs = receiverSettings();
    rs = ReceiverSettings();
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
  QString write(const QString& name, const QStringList& lines, const QString& lineEnd = "\r\n") {
    QFile f(work + name);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    for (const QString& l : lines) f.write((l + lineEnd).toLatin1());
    return work + name;
  }
  // Reads the set 0001 of interchange 000000001 of the file as a new check.
  void read(const QString& path, const QString& interchange = kIsa13, const QString& st02 = "0001") {
    ++checkID;
    view().ReadIn835(path, st02, interchange, "AET00", checkID);
  }
  QString folder() { return view().EOBWorkingFolder(checkID); }
  QList<QVariantMap> rows(const QString& table, const QString& order = "rowid") {
    return Database::openFolder(folder())->rows(QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(Database::quoted(table), order));
  }
  std::unique_ptr<Database> mapping() { return Database::openFolder(receiverSettings().PracticeProductDirectory); }
  QString claimCheck(const QStringList& claims) { return write("check.835", interchange(kIsa13, "0001", kHeader + claims)); }
};

qlonglong money(const char* text) { return Money::parse(text).raw(); }

}  // namespace

TEST(Era835Reader, TheHeaderAndAClaimWithItsLinesAreRead) {
  Reading r;
  r.read(r.claimCheck({"CLP*1001-55*1*200*150*10*12*CLAIMREF1~", "NM1*QC*1*DOE*JOHN*Q***MI*W123~",
                       "NM1*82*1*SMITH*ANN****XX*1999999992~", "REF*F8*ORIGINAL1~", "DTM*232*20240101~",
                       "SVC*HC:99213:25*120*100**1~", "DTM*472*20240102~", "CAS*CO*45*20~", "REF*6R*12345~", "AMT*B6*100~",
                       "SVC*HC:85025*80*50**2*HC:85024~", "CAS*PR*1*30*1~", "REF*6R*LX#2~"}));
  const QList<QVariantMap> header = r.rows("ERA1000");
  ASSERT_EQ(header.size(), 1);
  const QVariantMap& h = header[0];
  EXPECT_EQ(h["PaymentAmount"].toLongLong(), money("300"));
  EXPECT_EQ(h["PaymentDate"].toString(), "2024-01-16");
  EXPECT_EQ(h["ProductionDate"].toString(), "2024-01-15");
  EXPECT_EQ(h["CheckEFTNumber"].toString(), "CHK10001");
  EXPECT_EQ(h["PayerName"].toString(), "ACME HEALTH PLAN");
  EXPECT_EQ(h["PayerCity"].toString(), "AUSTIN");
  EXPECT_EQ(h["PayerSecondID"].toString(), "ACMESECOND");
  EXPECT_EQ(h["PayeeAddress2"].toString(), "SUITE 2");
  EXPECT_EQ(h["PayeeIDQual"].toString(), "XX");
  EXPECT_EQ(h["InsuranceCode"].toString(), "AET00");

  const QList<QVariantMap> claims = r.rows("ERA2100");
  ASSERT_EQ(claims.size(), 1);
  const QVariantMap& c = claims[0];
  EXPECT_EQ(c["ID2100"].toInt(), 1);
  EXPECT_EQ(c["PatientControl"].toString(), "1001-55");
  EXPECT_EQ(c["ClaimStatusDescription"].toString(), "Processed as Primary");
  EXPECT_EQ(c["TotalChargeAmount"].toLongLong(), money("200"));
  EXPECT_EQ(c["PatientResponsibility"].toLongLong(), money("10"));
  EXPECT_EQ(c["PatientLastName"].toString(), "DOE");
  EXPECT_EQ(c["PatientID"].toString(), "W123");
  EXPECT_EQ(c["ProviderID"].toString(), "1999999992");
  EXPECT_EQ(c["PayerOriginalReferenceNumber"].toString(), "ORIGINAL1");
  EXPECT_EQ(c["StatementPeriodStart"].toString(), "2024-01-01");
  EXPECT_EQ(c["Status"].toString(), "Can not be posted");
  EXPECT_EQ(c["PostingReason"].toString(), "");
  EXPECT_FALSE(c["PostingReason"].isNull());
  EXPECT_EQ(c["ClmSeq"].toInt(), 0);

  const QList<QVariantMap> lines = r.rows("ERA2110");
  ASSERT_EQ(lines.size(), 2);
  EXPECT_EQ(lines[0]["ProcedureCode"].toString(), "99213");
  EXPECT_EQ(lines[0]["Mod1"].toString(), "25");
  EXPECT_EQ(lines[0]["DateFrom"].toString(), "2024-01-02");
  EXPECT_EQ(lines[0]["AllowedAmount"].toLongLong(), money("100"));
  EXPECT_EQ(lines[0]["AmountToApply"].toLongLong(), money("100"));
  EXPECT_EQ(lines[0]["Charge_EntryNumber"].toInt(), 12345);
  EXPECT_EQ(lines[1]["ProcedureCode1"].toString(), "85024");
  EXPECT_EQ(lines[1]["Quantity"].toInt(), 2);
  EXPECT_EQ(lines[1]["Charge_EntryNumber"].toInt(), 0);
  EXPECT_EQ(lines[1]["DateFrom"].toString(), "2024-01-02");  // the previous line's date

  const QList<QVariantMap> cas = r.rows("CAS2110");
  ASSERT_EQ(cas.size(), 2);
  EXPECT_EQ(cas[0]["Description"].toString(), "Charge exceeds fee schedule");
  EXPECT_EQ(cas[1]["ID2110"].toInt(), 2);
  EXPECT_EQ(cas[1]["Quantity"].toLongLong(), money("1"));
  // Nothing is left of the folder it was built in.
  for (const QString& entry : QDir(r.view().IndexFolder()).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
    EXPECT_FALSE(entry.startsWith('.')) << entry.toStdString();
}

TEST(Era835Reader, SeparatorsComeFromTheIsaLine) {
  Reading r;
  // 106 characters: the 106th is the terminator, the 105th the component separator.
  QStringList lines = interchange(kIsa13, "0001", kHeader + QStringList{"CLP*A1*1*10*10~", "SVC*HC>99213>GT*10*10~"});
  lines[0] = isa(kIsa13, '>', "!");
  for (int i = 1; i < lines.size(); ++i) lines[i].replace('~', '!');
  r.read(r.write("a.835", lines));
  EXPECT_EQ(r.rows("ERA2110").value(0)["Mod1"].toString(), "GT");

  // 105 characters: the line break ends each segment, the last character is the component separator.
  lines = interchange(kIsa13, "0001", kHeader + QStringList{"CLP*A2*1*10*10~", "SVC*HC}99214}59*10*10~"});
  lines[0] = isa(kIsa13, '}', "");
  for (int i = 1; i < lines.size(); ++i) lines[i].chop(1);
  r.read(r.write("b.835", lines));
  EXPECT_EQ(r.rows("ERA2110").value(0)["ProcedureCode"].toString(), "99214");
  EXPECT_EQ(r.rows("ERA2110").value(0)["Mod1"].toString(), "59");

  // Segments that share a line are cut after each terminator.
  lines = interchange(kIsa13, "0001", kHeader + QStringList{"CLP*A3*1*10*10~SVC*HC:99215*10*10~DTM*472*20240105~"});
  r.read(r.write("c.835", lines));
  EXPECT_EQ(r.rows("ERA2110").value(0)["DateFrom"].toString(), "2024-01-05");
}

TEST(Era835Reader, OnlyTheSetOfTheChecksInterchangeIsRead) {
  Reading r;
  const QString path = r.write("two.835", interchange("000000201", "0001", kHeader + QStringList{"CLP*FIRST*1*10*10~"}) +
                                              interchange("000000202", "0001", kHeader + QStringList{"CLP*SECOND*1*10*10~"}));
  r.read(path, "000000202");
  const QList<QVariantMap> claims = r.rows("ERA2100");
  ASSERT_EQ(claims.size(), 1);
  EXPECT_EQ(claims[0]["PatientControl"].toString(), "SECOND");
  EXPECT_EQ(claims[0]["ID2100"].toInt(), 1);
}

TEST(Era835Reader, ClaimsAndLinesAreNumberedInTheirOrder) {
  Reading r;
  r.read(r.claimCheck({"CLP*SAME*1*30*30~", "SVC*HC:1*10*10~", "SVC*HC:2*10*10~", "SVC*HC:3*10*10~", "CLP*SAME*1*10*10~",
                       "SVC*HC:4*10*10~", "CLP*NOLINES*4*10*0~", "CAS*CO*50*10~"}));
  QList<QPair<int, int>> keys;
  for (const QVariantMap& l : r.rows("ERA2110")) keys << qMakePair(l["ID2100"].toInt(), l["ID2110"].toInt());
  EXPECT_EQ(keys, (QList<QPair<int, int>>{{1, 1}, {1, 2}, {1, 3}, {2, 1}}));
  const QList<QVariantMap> claims = r.rows("ERA2100");
  ASSERT_EQ(claims.size(), 3);
  EXPECT_EQ(claims[1]["ID2100"].toInt(), 2);
  EXPECT_EQ(claims[2]["ClaimStatusDescription"].toString(), "Denied");
  const QList<QVariantMap> claimCas = r.rows("CAS2100");
  ASSERT_EQ(claimCas.size(), 1);
  EXPECT_EQ(claimCas[0]["ID2100"].toInt(), 3);
  EXPECT_EQ(claimCas[0]["ReasonCode"].toString(), "50");
  EXPECT_TRUE(r.rows("CAS2110").isEmpty());
}

TEST(Era835Reader, ASetWithOnlyAProviderAdjustmentGivesTheHeaderAndItsPlbRows) {
  Reading r;
  QStringList header = kHeader;
  header.removeLast();  // no LX
  header.insert(3, "REF*EV*RECEIVER1~");  // before N1*PR
  r.read(r.write("plb.835", interchange(kIsa13, "0001",
                                        header + QStringList{"PLB*1234567893*20241231*WO:ACCT1*-10*FB*5*L6:INT*2.5~"})));
  EXPECT_EQ(r.rows("ERA1000").size(), 1);
  EXPECT_TRUE(r.rows("ERA2100").isEmpty());
  EXPECT_TRUE(r.rows("ERA2110").isEmpty());
  const QList<QVariantMap> plb = r.rows("PLB");
  ASSERT_EQ(plb.size(), 3);
  EXPECT_EQ(plb[0]["AdjustmentReasonCode"].toString(), "WO");
  EXPECT_EQ(plb[0]["ProviderAdjustmentID"].toString(), "ACCT1");
  EXPECT_EQ(plb[0]["AdjustmentAmount"].toLongLong(), money("-10"));
  EXPECT_EQ(plb[0]["FiscalPeriod"].toString(), "2024-12-31");
  EXPECT_EQ(plb[1]["AdjustmentReasonCode"].toString(), "FB");
  EXPECT_EQ(plb[1]["ProviderAdjustmentID"].toString(), "");
  EXPECT_FALSE(plb[1]["ProviderAdjustmentID"].isNull());
  EXPECT_EQ(plb[2]["AdjustmentAmount"].toLongLong(), money("2.5"));
  const QList<QVariantMap> refs = r.rows("REF");
  ASSERT_GE(refs.size(), 1);
  EXPECT_EQ(refs[0]["Qualifier"].toString(), "EV");
  EXPECT_EQ(refs[0]["Loop"].toString(), "1000");
  EXPECT_EQ(refs[0]["ID2100"].toInt(), 0);
  EXPECT_EQ(refs[0]["ID2110"].toInt(), 0);
}

TEST(Era835Reader, ValuesOfClaimsAndLines) {
  Reading r;
  r.read(r.claimCheck({"CLP*R*22*-10*-10~", "DTM*050*20240110~", "CLP*S*6*10*10~", "CLP*T*X*10*10~",
                       "DTM*232*20240201~", "DTM*233*20240203~", "SVC*HC:1*10*10~", "SVC*HC:2*10*10~", "DTM*472*20240205~",
                       "SVC*HC:3*10*10~", "CLP*U*1*10*10~", "SVC*HC:4*10*10~"}));
  const QList<QVariantMap> claims = r.rows("ERA2100");
  ASSERT_EQ(claims.size(), 4);
  EXPECT_EQ(claims[0]["ClaimStatusDescription"].toString(), "Reversal of Prev Payment");
  EXPECT_TRUE(claims[0]["StatementPeriodStart"].isNull());
  EXPECT_EQ(claims[1]["ClaimStatusDescription"].toString(), "");
  EXPECT_EQ(claims[2]["ClaimStatusDescription"].toString(), "Unknown");
  EXPECT_EQ(claims[2]["StatementPeriodEnd"].toString(), "2024-02-03");
  const QList<QVariantMap> dtm = r.rows("DTM");
  ASSERT_GE(dtm.size(), 2);
  EXPECT_EQ(dtm[0]["Qualifier"].toString(), "405");  // the header's, before any claim
  EXPECT_EQ(dtm[0]["ID2100"].toInt(), 0);
  EXPECT_EQ(dtm[1]["Qualifier"].toString(), "050");
  EXPECT_EQ(dtm[1]["ID2100"].toInt(), 1);
  EXPECT_EQ(dtm[1]["ID2110"].toInt(), 0);

  const QList<QVariantMap> lines = r.rows("ERA2110");
  ASSERT_EQ(lines.size(), 4);
  EXPECT_EQ(lines[0]["DateFrom"].toString(), "2024-02-01");  // the claim's DTM*232/233
  EXPECT_EQ(lines[0]["DateTo"].toString(), "2024-02-03");
  EXPECT_EQ(lines[1]["DateFrom"].toString(), "2024-02-05");  // its own DTM*472
  EXPECT_EQ(lines[2]["DateFrom"].toString(), "2024-02-05");  // the previous line's
  EXPECT_TRUE(lines[3]["DateFrom"].isNull());                 // another claim's dates are not carried
  EXPECT_TRUE(lines[3]["DateTo"].isNull());
}

TEST(Era835Reader, AdjustmentAndRemarkCodesReachTheCodeListsAndTheMappings) {
  Reading r;
  r.read(r.claimCheck({"CLP*A*1*100*60~", "CAS*PR*1*5~", "MOA***MA01*~", "SVC*HC:99213*100*60~", "CAS*CO*45*40~",
                       "CAS*CO*45*1~", "LQ*HE*N130~", "CAS*CO*253*2~"}));
  std::unique_ptr<Database> mapping = r.mapping();
  const QList<QVariantMap> apadjs = mapping->rows(R"(SELECT * FROM "APADJS" ORDER BY "ReasonCode")");
  ASSERT_EQ(apadjs.size(), 2);  // CO/253 and CO/45; the claim-level PR/1 makes none
  EXPECT_EQ(apadjs[1]["ReasonCode"].toString(), "45");
  EXPECT_EQ(apadjs[1]["Apply"].toInt(), 1);
  EXPECT_EQ(apadjs[1]["AdjustmentCode"].toString(), "WO");
  EXPECT_EQ(apadjs[1]["ApplyZeroPayment"].toInt(), 0);
  EXPECT_EQ(apadjs[0]["Apply"].toInt(), 0);
  EXPECT_EQ(apadjs[0]["AdjustmentCode"].toString(), "");

  const QList<QVariantMap> adj = r.rows("ADJCODES", R"("ReasonCode")");
  ASSERT_EQ(adj.size(), 3);
  EXPECT_EQ(adj[0]["GroupCode"].toString(), "PR");
  EXPECT_EQ(adj[0]["Apply"].toInt(), 0);
  EXPECT_EQ(adj[0]["Description"].toString(), "Deductible Amount");
  EXPECT_EQ(adj[2]["ReasonCode"].toString(), "45");
  EXPECT_EQ(adj[2]["Apply"].toInt(), 1);

  const QList<QVariantMap> rem = r.rows("REMCODES", R"("RemarkCode")");
  ASSERT_EQ(rem.size(), 2);
  EXPECT_EQ(rem[0]["RemarkCode"].toString(), "MA01");
  EXPECT_EQ(rem[0]["Qualifier"].toString(), "");
  EXPECT_EQ(rem[0]["Description"].toString(), "Appeal rights");
  EXPECT_EQ(rem[1]["Qualifier"].toString(), "HE");
  const QList<QVariantMap> aprems = mapping->rows(R"(SELECT * FROM "APREMS")");
  ASSERT_EQ(aprems.size(), 1);
  EXPECT_EQ(aprems[0]["RemarkCode"].toString(), "N130");
  const QList<QVariantMap> lq = r.rows("LQ");
  ASSERT_EQ(lq.size(), 1);
  EXPECT_EQ(lq[0]["Description"].toString(), "Consult plan benefit documents");
  EXPECT_EQ(lq[0]["ID2110"].toInt(), 1);

  // A second check of the carrier finds its mappings and takes their flags.
  mapping->exec(R"(UPDATE "APADJS" SET "ApplySecondary" = 1, "ApplyReversal" = 1 WHERE "ReasonCode" = '253')");
  r.read(r.claimCheck({"CLP*B*1*100*60~", "SVC*HC:99213*100*60~", "CAS*CO*253*2~", "CAS*CO*45*40~", "LQ*HE*N130~"}));
  EXPECT_EQ(mapping->scalar(R"(SELECT COUNT(*) FROM "APADJS")").toInt(), 2);
  EXPECT_EQ(mapping->scalar(R"(SELECT COUNT(*) FROM "APREMS")").toInt(), 1);
  const QList<QVariantMap> second = r.rows("ADJCODES", R"("ReasonCode")");
  ASSERT_EQ(second.size(), 2);
  EXPECT_EQ(second[0]["ReasonCode"].toString(), "253");
  EXPECT_EQ(second[0]["ApplySecondary"].toInt(), 1);
  EXPECT_EQ(second[0]["ApplyReversal"].toInt(), 1);
  EXPECT_EQ(second[1]["Apply"].toInt(), 1);
}

TEST(Era835Reader, ADeductibleMappingTakesTheCarriersDeductibleCode) {
  Reading r;
  r.read(r.claimCheck({"CLP*A*1*100*60~", "SVC*HC:99213*100*60~", "CAS*PR*1*40~"}));
  const QList<QVariantMap> apadjs = r.mapping()->rows(R"(SELECT * FROM "APADJS")");
  ASSERT_EQ(apadjs.size(), 1);
  EXPECT_EQ(apadjs[0]["AdjustmentCode"].toString(), "DED");
  EXPECT_EQ(apadjs[0]["ApplyZeroPayment"].toInt(), 1);
  EXPECT_EQ(r.rows("ADJCODES").value(0)["ApplyZeroPayment"].toInt(), 1);
}

TEST(Era835Reader, BadInputNamesTheFileAndTheSegmentAndLeavesNothingBehind) {
  struct Case {
    const char* what;
    QByteArray content;
    const char* fault;
  };
  auto check = [](const QStringList& claims) {
    return (interchange(kIsa13, "0001", kHeader + claims).join("\r\n") + "\r\n").toLatin1();
  };
  QStringList cutInClp = interchange(kIsa13, "0001", kHeader + QStringList{"CLP*A*1*100*60~", "SVC*HC:1*100*60~"});
  while (!cutInClp.last().startsWith("SVC")) cutInClp.removeLast();
  cutInClp << "CLP*B*1*10";
  QStringList cutBeforeSe = interchange(kIsa13, "0001", kHeader + QStringList{"CLP*A*1*100*60~"});
  cutBeforeSe = cutBeforeSe.mid(0, cutBeforeSe.size() - 3);
  QStringList pipes = interchange(kIsa13, "0001", kHeader + QStringList{"CLP*A*1*100*60~"});
  pipes[0] = isa(kIsa13, ':', "~", '|');
  QByteArray random(64 * 1024, '\0');
  QRandomGenerator gen(835);
  for (char& c : random) c = char(gen.bounded(256));
  const QByteArray endless = "ISA*00*" + QByteArray(5 * 1024 * 1024, 'X');

  const Case cases[] = {
      {"cut off inside a CLP", (cutInClp.join("\r\n")).toLatin1(), "CLP04 is missing"},
      {"cut off before SE", (cutBeforeSe.join("\r\n") + "\r\n").toLatin1(), "cut off before its SE"},
      {"pipes in the ISA only", (pipes.join("\r\n") + "\r\n").toLatin1(), "holds no transaction set 0001"},
      {"CLP03 not a number", check({"CLP*A*1*ABC*60~"}), "CLP03 \"ABC\" is no amount"},
      {"no calendar date", check({"CLP*A*1*100*60~", "SVC*HC:1*100*60~", "DTM*472*20240230~"}),
       "DTM02 \"20240230\" is no date"},
      {"CAS reason without amount", check({"CLP*A*1*100*60~", "SVC*HC:1*100*60~", "CAS*CO*45~"}), "CAS03 is missing"},
      {"set absent", check({"CLP*A*1*100*60~"}).replace("ST*835*0001~", "ST*835*0002~").replace("SE*14*0001", "SE*14*0002"),
       "holds no transaction set 0001"},
      {"random bytes", random, "is not an X12 file"},
      {"empty file", QByteArray(), "holds no transaction set 0001"},
      {"one endless line", endless, "longer than 1048576 characters"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reading r;
    {
      auto index = Database::openFolder(r.view().IndexFolder());
      EobIndex::ensureTable(*index);
      index->exec(R"(INSERT INTO "EOBS" ("FileName", "InterchangeControl", "TransactionSetControl", "Applied") VALUES ('bad.835', :ic, '0001', 0))",
                  {{"ic", kIsa13}});
    }
    // A mapping row of an earlier check stays; the failed one adds none.
    r.read(r.claimCheck({"CLP*OK*1*100*60~", "SVC*HC:1*100*60~", "CAS*CO*45*40~"}));
    QFile f(r.work + "bad.835");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(c.content);
    f.close();
    ++r.checkID;
    try {
      r.view().ReadIn835(r.work + "bad.835", "0001", kIsa13, "AET00", r.checkID);
      ADD_FAILURE() << "read without an error";
    } catch (const Era835ReadError& e) {
      EXPECT_TRUE(e.message().contains("bad.835")) << e.message().toStdString();
      EXPECT_TRUE(e.message().contains("segment ")) << e.message().toStdString();
      EXPECT_TRUE(e.message().contains(c.fault)) << e.message().toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(r.folder()));
    for (const QString& entry : QDir(r.view().IndexFolder()).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
      EXPECT_FALSE(entry.startsWith('.')) << entry.toStdString();
    EXPECT_EQ(r.mapping()->scalar(R"(SELECT COUNT(*) FROM "APADJS")").toInt(), 1);
    EXPECT_EQ(r.mapping()->scalar(R"(SELECT COUNT(*) FROM "APREMS")").toInt(), 0);
    const QList<QVariantMap> eobs = Database::openFolder(r.view().IndexFolder())->rows(R"(SELECT * FROM "EOBS")");
    ASSERT_EQ(eobs.size(), 1);
    EXPECT_EQ(eobs[0]["Applied"].toInt(), 0);
  }
}

TEST(Era835Reader, TheWorkingFolderCarriesTheChartPrefixAndRefusesOneThatIsNoName) {
  Reading r;
  Tfrm835Setup& options = *win().frm835Setup;
  EXPECT_EQ(r.view().EOBWorkingFolder(12), r.view().IndexFolder() + "12");
  options.cbUsePrefix->setChecked(true);
  options.edtPrefix->setText("AB");
  EXPECT_EQ(r.view().EOBWorkingFolder(12), r.view().IndexFolder() + "12-AB");
  for (const char* bad : {"../x", "A/B", "A\\B", "A\x01"}) {
    options.edtPrefix->setText(bad);
    EXPECT_THROW(r.view().EOBWorkingFolder(12), WorkingTables::WorkingFolderError) << bad;
  }
  options.edtPrefix->setText("AB");
  r.read(r.claimCheck({"CLP*ABC*1*10*10~"}));
  EXPECT_TRUE(QFileInfo::exists(r.view().IndexFolder() + QString::number(r.checkID) + "-AB"));
  EXPECT_THROW(r.view().ReadIn835(r.work + "check.835", "0001", kIsa13, "AET00", r.checkID), Era835ReadError);
}

TEST(Era835Reader, TheWorkingTablesHaveTheirColumnsInOrder) {
  const WorkingTables::Table& era2110 = WorkingTables::table("ERA2110");
  EXPECT_EQ(era2110.columns.first().name, "ID2100");
  EXPECT_EQ(era2110.columns.last().name, "Payment_EntryNumber");
  EXPECT_EQ(WorkingTables::tables().size(), 16);
  EXPECT_EQ(WorkingTables::widthOf("ERA2100", "PatientFirstName"), 25);
  EXPECT_EQ(WorkingTables::widthOf("CAS2110", "ReasonCode"), 0);  // codes are kept whole
}
