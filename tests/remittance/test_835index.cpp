#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/Database.h"
#include "platform/Money.h"
#include "remittance/EobIndex.h"
#include "remittance/Tfrm835View.h"
#include "shell/ReceiverSettings.h"
#include "shell/X12FileHelpers.h"
#include "tests/support/TestEnv.h"

namespace {

QString isa(const QString& control) {
  return "ISA*00*          *00*          *ZZ*ACMEHEALTH     *ZZ*SUBMITTER01    *240115*1200*^*00501*" + control +
         "*0*P*:~";
}

// One transaction set of an 835, one segment a line.
QStringList set(const QString& control, const QStringList& body) {
  return QStringList{"ST*835*" + control + "~"} + body + QStringList{"SE*" + QString::number(body.size() + 2) + "*" + control + "~"};
}

QStringList interchange(const QString& control, const QList<QStringList>& sets) {
  QStringList lines{isa(control), "GS*HP*ACMEHEALTH*SUBMITTER01*20240115*1200*1*X*005010X221A1~"};
  for (const QStringList& s : sets) lines << s;
  lines << "GE*" + QString::number(sets.size()) + "*1~" << "IEA*1*" + control + "~";
  return lines;
}

const QStringList kFullSet = {
    "BPR*I*1234.56*C*ACH*CCP*01*999999999*DA*123456*1512345678*SUPPL0001*01*888888888*DA*654321*20240116~",
    "TRN*1*CHK10001*1512345678*SUPP01~",
    "N1*PR*ACME HEALTH PLAN*XV*ACME01~",
    "REF*2U*ACMESECOND~",
    "N1*PE*RIVERSIDE CLINIC*XX*1234567893~",
    "REF*TJ*371234567~",
    "CLP*1001-55*1*200*150**12*CLAIMREF1~"};

QString write(const QString& path, const QStringList& lines, bool withTerminator = true) {
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  for (QString line : lines) {
    if (!withTerminator && line.endsWith('~')) line.chop(1);
    f.write(line.toLatin1() + "\r\n");
  }
  return path;
}

struct Index {
  QString work = TestEnv::makeDir("work");
  QString folder = TestEnv::makeDir("reports") + "835/";
  Tfrm835View view;
  Index() {
    qputenv("SABLECREST_NOW", "2026-03-04T09:00:00");
    receiverSettings().EDIReportsDirectory = TestEnv::makeDir("reports");
  }
  QList<QVariantMap> rows() { return Database::openFolder(folder)->rows(R"(SELECT * FROM "EOBS" ORDER BY "ID")"); }
  void add(const QString& path, char terminator = '~') { view.AddFile(path, folder, '*', ':', terminator); }
};

}  // namespace

TEST(EobIndex, TwoInterchangesGiveTwoRowsWithTheMappedValues) {
  Index index;
  const QString path = write(index.work + "ERA0001.835", interchange("000000201", {set("0001", kFullSet)}) +
                                                             interchange("000000202", {set("0001", kFullSet)}));
  index.add(path);

  const QList<QVariantMap> rows = index.rows();
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[0]["InterchangeControl"].toString(), "000000201");
  EXPECT_EQ(rows[1]["InterchangeControl"].toString(), "000000202");
  for (const QVariantMap& r : rows) {
    EXPECT_EQ(r["TransactionSetControl"].toString(), "0001");
    EXPECT_EQ(r["FileName"].toString(), "ERA0001.835");
    EXPECT_EQ(r["PaymentAmount"].toLongLong(), Money::parse("1234.56").raw());
    EXPECT_EQ(r["Credit_Debit"].toString(), "C");
    EXPECT_EQ(r["PaymentMethod"].toString(), "ACH");
    EXPECT_EQ(r["PaymentDate"].toString(), "2024-01-16");
    EXPECT_EQ(r["BPR10"].toString(), "1512345678");
    EXPECT_EQ(r["BPR11"].toString(), "SUPPL0001");
    EXPECT_EQ(r["Check_EFT_Number"].toString(), "CHK10001");
    EXPECT_EQ(r["TRN03"].toString(), "1512345678");
    EXPECT_EQ(r["TRN04"].toString(), "SUPP01");
    EXPECT_EQ(r["PayerName"].toString(), "ACME HEALTH PLAN");
    EXPECT_EQ(r["PayerID"].toString(), "ACME01");
    EXPECT_EQ(r["PayerSecondID"].toString(), "ACMESECOND");
    EXPECT_EQ(r["PayeeName"].toString(), "RIVERSIDE CLINIC");
    EXPECT_EQ(r["PayeeID"].toString(), "1234567893");
    EXPECT_EQ(r["PayeeSecondID"].toString(), "371234567");
    EXPECT_EQ(r["MedisoftInsuranceCode"].toString(), "");
    for (const char* flag : {"Applied", "Printed", "Recorded", "Archived", "DepositID"}) EXPECT_EQ(r[flag].toInt(), 0) << flag;
  }
  EXPECT_LT(rows[0]["ID"].toLongLong(), rows[1]["ID"].toLongLong());
  EXPECT_FALSE(QFileInfo::exists(path));
  EXPECT_TRUE(QFileInfo::exists(index.folder + "ERA0001.835"));

  // The same file again: nothing added, the sets named, the file still filed.
  write(path, interchange("000000201", {set("0001", kFullSet)}) + interchange("000000202", {set("0001", kFullSet)}));
  try {
    index.add(path);
    ADD_FAILURE() << "no error for sets indexed before";
  } catch (const EobIndexError& e) {
    EXPECT_TRUE(e.message().contains("file ERA0001.835, interchange 000000201, group 1, transaction set 0001"))
        << e.message().toStdString();
    EXPECT_TRUE(e.message().contains("interchange 000000202"));
  }
  EXPECT_EQ(index.rows().size(), 2);
  EXPECT_FALSE(QFileInfo::exists(path));
  EXPECT_TRUE(QFileInfo::exists(index.folder + "ERA0001.835"));
}

// ST02 is unique only within its group: two groups of one interchange may each
// hold a set 0001, and each is a check of its own.
TEST(EobIndex, TwoGroupsWithTheSameSetControlAreTwoChecks) {
  Index index;
  auto check = [](const QString& amount, const QString& number) {
    QStringList body = kFullSet;
    body[0] = "BPR*I*" + amount + "*C*ACH*CCP*01*999999999*DA*123456*1512345678**01*888888888*DA*654321*20240116~";
    body[1] = "TRN*1*" + number + "*1512345678~";
    return set("0001", body);
  };
  QStringList lines{isa("000000301")};
  lines << "GS*HP*ACMEHEALTH*SUBMITTER01*20240115*1200*11*X*005010X221A1~" << check("100.00", "CHK100")
        << "GE*1*11~";
  lines << "GS*HP*ACMEHEALTH*SUBMITTER01*20240115*1200*12*X*005010X221A1~" << check("250.00", "CHK250")
        << "GE*1*12~" << "IEA*2*000000301~";
  const QString path = write(index.work + "GROUPS.835", lines);
  index.add(path);

  QList<QVariantMap> rows = index.rows();
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[0]["GroupControl"].toString(), "11");
  EXPECT_EQ(rows[0]["PaymentAmount"].toLongLong(), Money::parse("100").raw());
  EXPECT_EQ(rows[0]["Check_EFT_Number"].toString(), "CHK100");
  EXPECT_EQ(rows[1]["GroupControl"].toString(), "12");
  EXPECT_EQ(rows[1]["PaymentAmount"].toLongLong(), Money::parse("250").raw());
  EXPECT_EQ(rows[1]["Check_EFT_Number"].toString(), "CHK250");
  for (const QVariantMap& r : rows) EXPECT_EQ(r["TransactionSetControl"].toString(), "0001");

  const EobIndex::CheckIdentity second = EobIndex::CheckIdentity::of(rows[1]);
  EXPECT_TRUE(second.isSet("000000301", "12", "0001"));
  EXPECT_FALSE(second.isSet("000000301", "11", "0001"));

  // Again: nothing added, both named in one message.
  write(path, lines);
  try {
    index.add(path);
    ADD_FAILURE() << "no error for the checks indexed before";
  } catch (const EobIndexError& e) {
    EXPECT_EQ(e.message().count("indexed before"), 1) << e.message().toStdString();
    EXPECT_TRUE(e.message().contains("group 11, transaction set 0001")) << e.message().toStdString();
    EXPECT_TRUE(e.message().contains("group 12, transaction set 0001"));
  }
  EXPECT_EQ(index.rows().size(), 2);
}

TEST(EobIndex, MissingSegmentsAndBadValuesLeaveColumnsEmptyOrDefaulted) {
  Index index;
  const QString path = write(index.work + "ERA0002.835",
                             interchange("000000203", {set("0002", {"BPR*H**C*NON************20240230~",
                                                                    "TRN*1*NOTICE2~", "N1*PR*SECOND PAYER~",
                                                                    "N1*PE*CLINIC~"})}));
  index.add(path);  // no message
  const QList<QVariantMap> rows = index.rows();
  ASSERT_EQ(rows.size(), 1);
  const QVariantMap& r = rows[0];
  EXPECT_EQ(r["PaymentDate"].toString(), "2026-03-04");  // 30 February is no date: today
  EXPECT_EQ(r["PaymentAmount"].toLongLong(), 0);         // empty BPR02
  EXPECT_FALSE(r["PaymentAmount"].isNull());
  EXPECT_EQ(r["PayerName"].toString(), "SECOND PAYER");
  EXPECT_TRUE(r["PayerID"].toString().isEmpty());
  EXPECT_TRUE(r["PayeeID"].toString().isEmpty());
  EXPECT_TRUE(r["PayerSecondID"].isNull());
  EXPECT_TRUE(r["TRN03"].isNull());
  EXPECT_TRUE(r["TRN04"].isNull());
  EXPECT_TRUE(r["BPR10"].toString().isEmpty());
}

// A payment amount that is there but is no number is never stored as a 0 the
// payer did not send: the check is indexed without an amount and the user is
// told which file, check and text.
TEST(EobIndex, APaymentAmountThatIsNoNumberIsLeftEmptyAndNamed) {
  Index index;
  QStringList body = kFullSet;
  body[0] = "BPR*I*1,234.50*C*ACH*CCP*01*999999999*DA*123456*1512345678**01*888888888*DA*654321*20240116~";
  QStringList good = kFullSet;
  good[1] = "TRN*1*CHK10002*1512345678~";
  const QString path = write(index.work + "COMMA.835", interchange("000000211", {set("0001", body), set("0002", good)}));
  try {
    index.add(path);
    ADD_FAILURE() << "no message for the amount";
  } catch (const EobIndexError& e) {
    EXPECT_EQ(e.message(),
              "The 835 file COMMA.835: the payment amount of check CHK10001 (transaction set 0001) cannot be read "
              "(BPR02 \"1,234.50\" is not a valid amount); the check is indexed without an amount.");
  }
  const QList<QVariantMap> rows = index.rows();
  ASSERT_EQ(rows.size(), 2);
  EXPECT_TRUE(rows[0]["PaymentAmount"].isNull());
  EXPECT_EQ(rows[0]["Check_EFT_Number"].toString(), "CHK10001");
  EXPECT_EQ(rows[1]["PaymentAmount"].toLongLong(), Money::parse("1234.56").raw());
  EXPECT_TRUE(QFileInfo::exists(index.folder + "COMMA.835"));
}

TEST(EobIndex, LinesWithoutTerminatorReadTheSame) {
  Index index;
  const QStringList lines = interchange("000000204", {set("0001", kFullSet), set("0002", kFullSet)});
  index.add(write(index.work + "WITH.835", lines));
  index.add(write(index.work + "WITHOUT.835", lines, false), 0);
  const QList<QVariantMap> rows = index.rows();
  ASSERT_EQ(rows.size(), 4);
  for (int i = 0; i < 2; ++i) {
    QVariantMap a = rows[i], b = rows[i + 2];
    for (const char* differs : {"FileName", "ID"}) a.remove(differs), b.remove(differs);
    EXPECT_EQ(a, b);
  }
  EXPECT_EQ(rows[3]["PayeeSecondID"].toString(), "371234567");
}

TEST(EobIndex, AFileWithSomeSetsKnownIndexesTheNewOnes) {
  Index index;
  const QString path = index.work + "PART.835";
  index.add(write(path, interchange("000000205", {set("0001", kFullSet), set("0002", kFullSet)})));
  write(path, interchange("000000205", {set("0001", kFullSet), set("0002", kFullSet), set("0003", kFullSet)}));
  try {
    index.add(path);
    ADD_FAILURE() << "no error for the known sets";
  } catch (const EobIndexError& e) {
    EXPECT_TRUE(e.message().contains("transaction set 0001"));
    EXPECT_TRUE(e.message().contains("transaction set 0002"));
    EXPECT_FALSE(e.message().contains("transaction set 0003"));
  }
  const QList<QVariantMap> rows = index.rows();
  ASSERT_EQ(rows.size(), 3);
  EXPECT_EQ(rows[2]["TransactionSetControl"].toString(), "0003");
  EXPECT_TRUE(QFileInfo::exists(index.folder + "PART.835"));
}

TEST(EobIndex, AFailedFileIndexesNothingAndStaysForTheNextImport) {
  Index index;
  index.add(write(index.work + "FIRST.835", interchange("000000206", {set("0001", kFullSet)})));
  {
    // A database fault on the second set's row (a trigger on a table that is
    // gone raises an error that is no key violation).
    auto db = Database::openFolder(index.folder);
    db->exec(R"(CREATE TABLE "Gone" ("x" INTEGER))");
    db->exec(R"(CREATE TRIGGER "fault" AFTER INSERT ON "EOBS" WHEN NEW."TransactionSetControl" = '0002'
                BEGIN INSERT INTO "Gone" VALUES (1); END)");
    db->exec(R"(DROP TABLE "Gone")");
  }
  const QString path = write(index.work + "SECOND.835", interchange("000000207", {set("0001", kFullSet), set("0002", kFullSet)}));
  EXPECT_THROW(index.add(path), DbError);
  EXPECT_EQ(index.rows().size(), 1);
  EXPECT_TRUE(QFileInfo::exists(path));
  EXPECT_FALSE(QFileInfo::exists(index.folder + "SECOND.835"));

  Database::openFolder(index.folder)->exec(R"(DROP TRIGGER "fault")");
  index.add(path);
  EXPECT_EQ(index.rows().size(), 3);
}

TEST(EobIndex, AnOlderTableIsUpgradedAndKeepsItsRowsAndCounter) {
  Index index;
  {
    auto db = Database::openFolder(index.folder);
    db->exec(R"(CREATE TABLE "EOBS" ("Applied" INTEGER, "Printed" INTEGER, "Recorded" INTEGER,
      "PaymentDate" DATE, "PaymentAmount" INTEGER, "MedisoftInsuranceCode" CHAR(10), "PayerName" CHAR(60),
      "PayeeName" CHAR(60), "Check_EFT_Number" CHAR(30), "PayerID" CHAR(80), "PayerSecondID" CHAR(80),
      "PayeeID" CHAR(80), "PayeeSecondID" CHAR(80), "PaymentMethod" CHAR(3), "Credit_Debit" CHAR(1),
      "InterchangeControl" CHAR(15), "TransactionSetControl" CHAR(9), "FileName" CHAR(200), "DepositID" INTEGER,
      "ID" INTEGER PRIMARY KEY AUTOINCREMENT, "BPR10" CHAR(10), "BPR11" CHAR(9), "TRN03" CHAR(10), "TRN04" CHAR(30)))");
    db->exec(R"(CREATE UNIQUE INDEX "IDXFILENAME" ON "EOBS" ("FileName", "InterchangeControl", "TransactionSetControl"))");
    for (int id : {3, 9}) {
      db->exec(R"(INSERT INTO "EOBS" ("ID", "FileName", "InterchangeControl", "TransactionSetControl", "Applied",
                  "MedisoftInsuranceCode") VALUES (:id, 'OLD.835', '1', :st, 1, 'ACME'))",
               {{"id", id}, {"st", QString::number(id)}});
    }
    db->exec(R"(UPDATE "sqlite_sequence" SET "seq" = 40 WHERE "name" = 'EOBS')");
  }
  QStringList longTrn = kFullSet;
  longTrn[1] = "TRN*1*" + QString(50, '7') + "*1512345678~";
  index.add(write(index.work + "NEW.835", interchange("000000208", {set("123456789012", longTrn)})));

  auto db = Database::openFolder(index.folder);
  QMap<QString, QString> types;
  for (const QVariantMap& c : db->rows(R"(PRAGMA table_info("EOBS"))")) types[c["name"].toString()] = c["type"].toString();
  EXPECT_EQ(types["Check_EFT_Number"], "VARCHAR(60)");
  EXPECT_EQ(types["TransactionSetControl"], "VARCHAR(15)");
  EXPECT_EQ(types["Archived"], "INTEGER");
  const QList<QVariantMap> rows = index.rows();
  ASSERT_EQ(rows.size(), 3);
  EXPECT_EQ(rows[0]["ID"].toInt(), 3);
  EXPECT_EQ(rows[1]["ID"].toInt(), 9);
  EXPECT_EQ(rows[1]["MedisoftInsuranceCode"].toString(), "ACME");
  EXPECT_EQ(rows[1]["Applied"].toInt(), 1);
  EXPECT_EQ(rows[0]["Archived"].toInt(), 0);
  EXPECT_EQ(rows[1]["Archived"].toInt(), 0);
  EXPECT_GT(rows[2]["ID"].toInt(), 40);  // no number is used twice
  EXPECT_EQ(rows[2]["Check_EFT_Number"].toString(), QString(50, '7'));
  EXPECT_EQ(rows[2]["TransactionSetControl"].toString(), "123456789012");
  EXPECT_EQ(rows[0]["GroupControl"].toString(), "");
  EXPECT_FALSE(rows[0]["GroupControl"].isNull());
  EXPECT_EQ(rows[2]["GroupControl"].toString(), "1");
  // The nine indexes are back, the unique one among them.
  const QVariant indexes = db->scalar(R"(SELECT COUNT(*) FROM "sqlite_master" WHERE "type" = 'index' AND "tbl_name" = 'EOBS'
                                         AND "sql" IS NOT NULL)");
  EXPECT_EQ(indexes.toInt(), 9);
}

// An index whose widths need no change still gets the group in its identity;
// a check indexed before, with no group, is still known when its file comes again.
TEST(EobIndex, RowsFromBeforeGroupsCountedStillMatchTheirSets) {
  Index index;
  {
    auto db = Database::openFolder(index.folder);
    db->exec(R"(CREATE TABLE "EOBS" ("Applied" INTEGER, "Printed" INTEGER, "Recorded" INTEGER, "Archived" INTEGER,
      "PaymentDate" DATE, "PaymentAmount" INTEGER, "MedisoftInsuranceCode" VARCHAR(10), "PayerName" VARCHAR(60),
      "PayeeName" VARCHAR(60), "Check_EFT_Number" VARCHAR(60), "PayerID" VARCHAR(80), "PayerSecondID" VARCHAR(80),
      "PayeeID" VARCHAR(80), "PayeeSecondID" VARCHAR(80), "PaymentMethod" VARCHAR(3), "Credit_Debit" VARCHAR(1),
      "InterchangeControl" VARCHAR(15), "TransactionSetControl" VARCHAR(15), "FileName" VARCHAR(200),
      "DepositID" INTEGER, "ID" INTEGER PRIMARY KEY AUTOINCREMENT, "BPR10" VARCHAR(10), "BPR11" VARCHAR(9),
      "TRN03" VARCHAR(10), "TRN04" VARCHAR(30)))");
    db->exec(R"(CREATE UNIQUE INDEX "IDXFILENAME" ON "EOBS" ("FileName", "InterchangeControl", "TransactionSetControl"))");
    db->exec(R"(INSERT INTO "EOBS" ("FileName", "InterchangeControl", "TransactionSetControl", "Applied")
                VALUES ('OLD.835', '000000209', '0001', 1))");
  }
  const QString path = write(index.work + "OLD.835", interchange("000000209", {set("0001", kFullSet)}));
  EXPECT_THROW(index.add(path), EobIndexError);  // known: no second row
  QList<QVariantMap> rows = index.rows();
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0]["GroupControl"].toString(), "");
  EXPECT_TRUE(EobIndex::CheckIdentity::of(rows[0]).isSet("000000209", "1", "0001"));

  // The new identity lets a second group's set 0001 in beside a first group's.
  QStringList lines = interchange("000000210", {set("0001", kFullSet)});
  lines.insert(lines.size() - 1, "GS*HP*ACMEHEALTH*SUBMITTER01*20240115*1200*2*X*005010X221A1~");
  for (const QString& l : set("0001", kFullSet)) lines.insert(lines.size() - 1, l);
  lines.insert(lines.size() - 1, "GE*1*2~");
  index.add(write(index.work + "NEW.835", lines));
  EXPECT_EQ(index.rows().size(), 3);
}

TEST(EobIndex, ViewerCreationMakesTheIndexAndLongTextsAreCut) {
  Index index;
  index.view.FormCreate();
  EXPECT_TRUE(Database::openFolder(index.folder)->tableExists("EOBS"));
  QStringList body = kFullSet;
  body[2] = "N1*PR*" + QString(70, 'P') + "*XV*ACME01~";
  const QList<QVariantMap> sets =
      EobIndex::ReadTransactionSets(interchange("000000001", {set("0001", body)}), "X.835", '*', '~');
  ASSERT_EQ(sets.size(), 1);
  EXPECT_EQ(sets[0]["PayerName"].toString(), QString(60, 'P'));
}

TEST(EobIndex, AFileThatIsNotThereIsAnErrorNamingIt) {
  Index index;
  try {
    index.add(index.work + "MISSING.835");
    ADD_FAILURE();
  } catch (const EobIndexError& e) {
    EXPECT_TRUE(e.message().contains("MISSING.835"));
  }
}

// A file the index cannot take as it came is refused whole, naming the file and
// every fault, before anything is written: no row, and the file where it was.
TEST(EobIndex, AFileThatIsNoWholeRemittanceIsRefusedByName) {
  Index index;
  QStringList noTrn = kFullSet;
  noTrn.removeAt(1);
  const QStringList whole = set("0001", kFullSet);
  struct Case {
    const char* name;
    QStringList lines;
    const char* message;
  };
  const Case cases[] = {
      {"CUT.835", interchange("000000220", {whole}).mid(0, 5), "The 835 file CUT.835 is incomplete: no SE segment after ST control number 0001."},
      {"NEXT.835", interchange("000000221", {whole.mid(0, 4), whole}),
       "The 835 file NEXT.835 is incomplete: no SE segment after ST control number 0001."},
      {"GROUPEND.835", QStringList{isa("000000222"), "GS*HP*A*B*20240115*1200*1*X*005010X221A1~"} + whole.mid(0, 4) +
                           QStringList{"GE*1*1~", "IEA*1*000000222~"},
       "The 835 file GROUPEND.835 is incomplete: no SE segment after ST control number 0001."},
      {"NOTRN.835", interchange("000000223", {whole, set("0002", noTrn)}),
       "The 835 file NOTRN.835 is incomplete: transaction set 0002 has no TRN segment."},
      {"TWO.835", interchange("000000224", {set("0001", {}), whole.mid(0, 3)}),
       "The 835 file TWO.835 is incomplete: transaction set 0001 has no BPR and no TRN segment; "
       "no SE segment after ST control number 0001."},
      {"NOSETS.835", interchange("000000225", {}), "The 835 file NOSETS.835 is incomplete: it holds no transaction set."},
      {"NOISA.835", whole, "The 835 file NOISA.835 is not an X12 file: its first segment is no ISA."},
      {"ENDLESS.835", QStringList{isa("000000226"), "GS*HP~", "ST*835*0001*" + QString(kMaxX12SegmentLength, 'A')},
       "The 835 file ENDLESS.835 cannot be read: segment 3 is longer than 1048576 characters."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = write(index.work + c.name, c.lines);
    try {
      index.add(path);
      ADD_FAILURE() << "taken in";
    } catch (const EobFileError& e) {
      EXPECT_EQ(e.message(), c.message);
    }
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_FALSE(QFileInfo::exists(index.folder + c.name));
  }
  EXPECT_FALSE(Database::openFolder(index.folder)->tableExists("EOBS"));
}
