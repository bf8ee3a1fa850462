// Received files that are not what their kind says: an 835 cut off or without
// its payment, random bytes under an X12 name, an interchange whose terminator
// never comes. Each gets one message naming the file and the fault, no row of
// its kind, and stays where the user finds it: in the inbox as "<name>.ERR".
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QRandomGenerator>

#include "platform/Database.h"
#include "remittance/EobIndex.h"
#include "tests/inbox/InboxTestSupport.h"

using namespace InboxTest;

namespace {

const QByteArray kIsa =
    "ISA*00*          *00*          *ZZ*ACMEHEALTH     *ZZ*SUBMITTER01    *240115*1200*^*00501*000000401*0*P*:~\r\n"
    "GS*HP*ACMEHEALTH*SUBMITTER01*20240115*1200*401*X*005010X221A1~\r\n";
const QByteArray kCheck =
    "BPR*I*100.00*C*ACH*CCP*01*999999999*DA*123456*1512345678**01*888888888*DA*654321*20240116~\r\n"
    "TRN*1*CHK401*1512345678~\r\nN1*PR*ACME HEALTH PLAN*XV*ACME01~\r\n";

QByteArray noise(int size, quint32 seed) {
  QRandomGenerator random(seed);
  QByteArray bytes(size, '\0');
  for (char& c : bytes) c = char(random.bounded(256));
  bytes[0] = 'Q';  // never "ISA" by chance
  return bytes;
}

QList<QVariantMap> eobRows() {
  auto db = Database::openFolder(reports() + "835/");
  return db->tableExists("EOBS") ? db->rows(R"(SELECT * FROM "EOBS" ORDER BY "ID")") : QList<QVariantMap>();
}

}  // namespace

TEST(IntakeBroken, BrokenRemittancesAndUnreadableAcknowledgementsAreNamedAndKept) {
  Receiver receiver;
  ReportIndex& index = receiver.index();
  struct Case {
    const char* name;
    QByteArray bytes;
    const char* message;
  };
  const Case cases[] = {
      {"CUT.835", kIsa + "ST*835*0001~\r\n" + kCheck + "CLP*1001-55*1*200*150**12*CLAIMREF1~\r\n",
       "The 835 file CUT.835 is incomplete: no SE segment after ST control number 0001. "
       "It is kept in the report inbox as CUT.835.ERR."},
      {"NOPAY.835", kIsa + "ST*835*0001~\r\nN1*PR*ACME HEALTH PLAN~\r\nSE*3*0001~\r\nGE*1*401~\r\nIEA*1*000000401~\r\n",
       "The 835 file NOPAY.835 is incomplete: transaction set 0001 has no BPR and no TRN segment. "
       "It is kept in the report inbox as NOPAY.835.ERR."},
      {"NOISE.835", noise(4096, 835),
       "The 835 file NOISE.835 is not an X12 file: it does not begin with an ISA segment. "
       "It is kept in the report inbox as NOISE.835.ERR."},
      {"NOISE.999", noise(4096, 999),
       "The 999 file NOISE.999 is not an X12 file: it does not begin with an ISA segment. "
       "It is kept in the report inbox as NOISE.999.ERR."},
      {"SHORTISA.TA1", "ISA*00*          *00*     *ZZ*A*ZZ*B*240115*1200*^*00501*1*0*P*:~TA1*1~",
       "The TA1 file SHORTISA.TA1 is not a readable X12 file: its ISA segment is shorter than 105 characters. "
       "It is kept in the report inbox as SHORTISA.TA1.ERR."},
  };
  QStringList files;
  for (const Case& c : cases) files << writeFile(work() + c.name, c.bytes);
  files << place("REMIT0001.835", work());
  receiver.inbox().AddFiles(files, false, false);

  const QStringList shown = messages();
  ASSERT_EQ(shown.size(), int(std::size(cases)));
  const QList<ReportRow> rows = index.qryReportsx();
  EXPECT_EQ(rows.size(), int(std::size(cases)));
  for (int i = 0; i < int(std::size(cases)); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(shown[i].contains(c.message)) << shown[i].toStdString();
    EXPECT_FALSE(QFileInfo::exists(work() + c.name));
    const QString kept = QString(c.name) + ".ERR";
    const ReportRow* row = findRow(rows, kept);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->EXT, "ERR");
    EXPECT_EQ(row->Type, 10);
    QByteArray filed = readFile(reports() + kept), sent = c.bytes;
    EXPECT_EQ(filed.replace("\r", "").replace("\n", ""), sent.replace("\r", "").replace("\n", ""));
  }
  // The whole 835 beside them is indexed as before, and nothing else is.
  const QList<QVariantMap> checks = eobRows();
  ASSERT_EQ(checks.size(), 2);
  for (const QVariantMap& check : checks) EXPECT_EQ(check["FileName"].toString(), "REMIT0001.835");
  EXPECT_EQ(QDir(reports() + "835").entryList({"*.835", "*.999", "*.ERR"}, QDir::Files), QStringList({"REMIT0001.835"}));

  // Nothing waits in the working folder, so the next opening says nothing again.
  receiver.inbox().ImportNew(work(), reports());
  EXPECT_EQ(messages().size(), shown.size());
}

// An interchange whose terminator never comes after its ST is one endless
// segment: under the readers' cap it is classified in well under a second
// (splitting it was once quadratic), beyond the cap it is refused by name.
TEST(IntakeBroken, AnEndlessSegmentIsClassifiedQuicklyOrRefusedByName) {
  Receiver receiver;
  ReportIndex& index = receiver.index();
  QByteArray endless = kIsa;
  endless.replace("GS*HP*", "GS*HN*");
  endless += "ST*277*0001*005010X214*";
  QByteArray big = endless;
  while (endless.size() < 800 * 1024) endless += "NM1*41*2*CLEARINGHOUSE*****46*99999*";
  while (big.size() < 1536 * 1024) big += "NM1*41*2*CLEARINGHOUSE*****46*99999*";

  writeFile(work() + "LONG.277", endless);
  QElapsedTimer timer;
  timer.start();
  receiver.inbox().AddFile(work() + "LONG.277", false);
  EXPECT_LT(timer.elapsed(), 1000);
  EXPECT_EQ(index.qrySingleReport("LONG.277").value(0).EXT, "277CA");
  EXPECT_EQ(readFile(reports() + "LONG.277").replace("\r", "").replace("\n", ""),
            QByteArray(endless).replace("\r", "").replace("\n", ""));

  writeFile(work() + "HUGE.277", big);
  try {
    receiver.inbox().AddFile(work() + "HUGE.277", false);
    ADD_FAILURE() << "an endless segment past the cap was taken in";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(),
                 "The 277 file HUGE.277 cannot be read: segment 3 is longer than 1048576 characters. "
                 "It is kept in the report inbox as HUGE.277.ERR.");
  }
  EXPECT_TRUE(index.qrySingleReport("HUGE.277").isEmpty());
  EXPECT_EQ(index.qrySingleReport("HUGE.277.ERR").value(0).EXT, "ERR");
  EXPECT_EQ(readFile(reports() + "HUGE.277.ERR"), big);
  EXPECT_FALSE(QFileInfo::exists(work() + "HUGE.277"));
}
