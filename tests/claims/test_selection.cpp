#include "tests/claims/test_interchange_fixture.h"

#include "claims/ClaimSelection.h"

#include <QTemporaryDir>

#include "platform/Database.h"

namespace {

using ClaimSelection::StatusRule;

// As every build does first: the claim query matches facilities by equality.
void facilitiesMadeComparable(Database& db) {
  db.exec("UPDATE \"MWCLA\" SET \"Facility\" = '' WHERE \"Facility\" IS NULL");
}

// The claims a build would walk for one receiver: each billing group and the
// claims of the receiver's claim query that belong to it, in order.
QList<qint64> selectedClaims(Database& db, const StatusRule& rule, const ClaimFilters& filters,
                             const QString& receiver = QStringLiteral("EDI01")) {
  facilitiesMadeComparable(db);
  // The walk's order and charge tables, as every build makes them first.
  ClaimSelection::CreateClaimChargesTable(db, rule, filters);
  const ClaimSelection::Statement groups = ClaimSelection::BillingGroupsSql(rule, filters);
  const ClaimSelection::Statement claims = ClaimSelection::ClaimsSql(rule, filters);
  QVariantMap gp = groups.params;
  gp.insert("rec", receiver);
  QVariantMap cp = claims.params;
  cp.insert("rec", receiver);
  const QList<QueryRow> claimRows = RowQuery(db, claims.sql).all(cp);
  QList<qint64> out;
  int next = 0;
  for (const QueryRow& g : RowQuery(db, groups.sql).all(gp)) {
    while (next < claimRows.size() && claimRows[next].text("GroupProvider") == g.text("Provider") &&
           claimRows[next].text("GroupCarrier") == g.text("InsuranceCarrier") &&
           claimRows[next].text("GroupFacility") == g.text("Facility"))
      out << claimRows[next++].integer("Claim Number");
  }
  EXPECT_EQ(next, claimRows.size()) << "a claim outside every billing group";
  return out;
}

QStringList selectedReceivers(Database& db, ClaimForm form, const QString& partner, bool thcic,
                              const QString& prog2 = QStringLiteral("TOBRIN")) {
  const QString activeExtra3 =
      db.scalar("SELECT \"Extra 3\" FROM \"MWECR\" WHERE \"Code\" = 'EDI01'").toString();
  const ClaimSelection::Statement st = ClaimSelection::ReceiversSql(
      form, ClaimSelection::ActiveReceiverOnly(partner, activeExtra3), QStringLiteral("EDI01"), thcic);
  QStringList out;
  for (const QueryRow& r : RowQuery(db, st.sql).all(st.params))
    if (ClaimSelection::IsThisProgram(r.text("Program File"), "TOBRIN", prog2)) out << r.text("Code");
  return out;
}

StatusRule professional(ClaimSequence sequence = ClaimSequence::Primary) {
  StatusRule rule;
  rule.sequence = sequence;
  return rule;
}

}  // namespace

TEST(ClaimFilters, TextsAreTypedAndBadNumbersOrDatesRefusedBeforeAnyQuery) {
  const ClaimFilters f = ClaimFilters::FromTexts(
      {"AAA00000  ", "ZZZ99999", " 12 ", "40", "DOC1", "DOC9", "A", "B", "01/02/2025", "  /  /    ", "7"});
  EXPECT_EQ(f.ChartFrom, "AAA00000");
  EXPECT_EQ(f.ClaimFrom, 12);
  EXPECT_EQ(f.ClaimTo, 40);
  EXPECT_EQ(f.DateCreatedFrom, QDate(2025, 1, 2));
  EXPECT_TRUE(f.DateCreatedTo.isNull());
  EXPECT_EQ(f.BatchNumber, 7);
  EXPECT_FALSE(f.IsSingleClaim());

  // Any other number of texts: no filter at all.
  EXPECT_TRUE(ClaimFilters::FromTexts({"A", "B"}).isEmpty());
  EXPECT_TRUE(ClaimFilters::FromTexts(QStringList(11)).isEmpty());
  EXPECT_TRUE(ClaimFilters::FromTexts(QStringList(11)).Conditions("c").isEmpty());

  struct Bad {
    int index;
    const char* text;
    const char* message;
  };
  const Bad bad[] = {
      {2, "12a", "The claim number \"From\" \"12a\" is not a whole number."},
      {3, "-5", "The claim number \"To\" \"-5\" is not a whole number."},
      {10, "1 OR 1=1", "The batch number \"1 OR 1=1\" is not a whole number."},
      {10, "99999999999999999999", "The batch number \"99999999999999999999\" is not a whole number."},
      {8, "13/45/2025", "The date created \"From\" \"13/45/2025\" is not a date (mm/dd/yyyy)."},
      {9, "2025-01-02", "The date created \"To\" \"2025-01-02\" is not a date (mm/dd/yyyy)."},
  };
  for (const Bad& b : bad) {
    QStringList texts(11);
    texts[b.index] = b.text;
    try {
      ClaimFilters::FromTexts(texts);
      ADD_FAILURE() << b.text << " was taken";
    } catch (const ClaimFilterError& e) {
      EXPECT_EQ(e.message(), b.message);
    }
  }
}

TEST(ClaimSelection, ReceiversByProgramFileAndExtra3) {
  PracticeBuild b;
  auto& db = b.practice.db();
  db.exec("DELETE FROM \"MWECR\"");
  b.addReceiver("EDI01", "Active", FixtureValue(), "/opt/sablecrest/tobrin");
  b.addReceiver("EMPTY", "Empty extra 3", "", "TOBRIN.exe");
  b.addReceiver("UB", "Institutional", "ub92", "C:\\Apps\\Tobrin.EXE");
  b.addReceiver("UB4", "Institutional 2", "UB04");
  b.addReceiver("SINGLE", "Single", "SINGLE");
  b.addReceiver("EXCL", "Excluded", ClaimSelection::ExcludedReceiverMark);
  b.addReceiver("OTHER", "Other program", FixtureValue(), "C:\\Other\\Billing.exe");
  b.addReceiver("OLD", "Older generation", FixtureValue(), "C:\\Quenlo\\QUENLO3.EXE");
  b.addReceiver("TOBRINX", "Similar name", FixtureValue(), "C:\\Apps\\TobrinX.exe");

  EXPECT_EQ(selectedReceivers(db, ClaimForm::Professional, "NAVICURE", false), (QStringList{"EDI01", "EMPTY"}));
  EXPECT_EQ(selectedReceivers(db, ClaimForm::Professional, "NAVICURE", false, ClaimSelection::OlderProgramFile),
            (QStringList{"EDI01", "EMPTY", "OLD"}));
  EXPECT_EQ(selectedReceivers(db, ClaimForm::Institutional, "NAVICURE", false), (QStringList{"UB", "UB4"}));
  EXPECT_EQ(selectedReceivers(db, ClaimForm::Institutional, "NAVICURE", true),
            (QStringList{"EDI01", "EMPTY", "EXCL", "SINGLE", "UB", "UB4"}));
  // TMHP and P2PLINK build only the active receiver, whatever its "Extra 3".
  db.exec("UPDATE \"MWECR\" SET \"Extra 3\" = 'UB92' WHERE \"Code\" = 'EDI01'");
  EXPECT_EQ(selectedReceivers(db, ClaimForm::Professional, "TMHP", false), (QStringList{"EDI01"}));
  EXPECT_EQ(selectedReceivers(db, ClaimForm::Institutional, "P2PLINK", false), (QStringList{"EDI01"}));
  // "single" in the active receiver restricts either builder to it.
  db.exec("UPDATE \"MWECR\" SET \"Extra 3\" = 'single' WHERE \"Code\" = 'EDI01'");
  EXPECT_EQ(selectedReceivers(db, ClaimForm::Professional, "NAVICURE", false), (QStringList{"EDI01"}));
  EXPECT_EQ(selectedReceivers(db, ClaimForm::Institutional, "NAVICURE", false), (QStringList{"EDI01"}));

  EXPECT_EQ(ClaimSelection::ProgramName("C:\\Program Files\\Sablecrest\\Tobrin.EXE"), "TOBRIN");
  EXPECT_FALSE(ClaimSelection::IsThisProgram("", "", ""));
}

TEST(ClaimSelection, StatusBatchAndSingleClaimRules) {
  PracticeBuild b;
  auto& db = b.practice.db();
  const qint64 waiting = b.selfClaim("AAA00000");
  b.addPatient("BBB00000");
  const qint64 cb = b.addCase("BBB00000", "MCR", "BBB00000");
  const qint64 billed = b.addClaim(cb, "BBB00000", "MCR", "DOC1", {{"Claim Status 1", "2"}, {"Batch Number 1", 77}});
  const qint64 paper = b.addClaim(cb, "BBB00000", "MCR", "DOC1", {{"Primary Billing Method", "P"}});
  const qint64 otherReceiver = b.addClaim(cb, "BBB00000", "MCR", "DOC1", {{"EMC Receiver 1", "EDI09"}});
  // A provider the practice does not know, and a carrier without payer id: no billing group.
  const qint64 noProvider = b.addClaim(cb, "BBB00000", "MCR", "NODOC");
  b.addCarrier("NOID", "Medicaid", "");
  const qint64 noPayerId = b.addClaim(cb, "BBB00000", "NOID");
  Q_UNUSED(paper);
  Q_UNUSED(otherReceiver);
  Q_UNUSED(noProvider);
  Q_UNUSED(noPayerId);

  ClaimFilters none;
  EXPECT_EQ(selectedClaims(db, professional(), none), (QList<qint64>{waiting}));

  // A batch number selects that batch whatever its status (the dialog also
  // asks to ignore the status).
  ClaimFilters batch;
  batch.BatchNumber = 77;
  StatusRule rule = professional();
  rule.batchNumber = 77;
  rule.ignoreClaimStatus = true;
  EXPECT_EQ(selectedClaims(db, rule, batch), (QList<qint64>{billed}));
  // Equal claim bounds: the professional builder bills that claim whatever its status.
  ClaimFilters single = ClaimFilters::FromTexts({"", "", QString::number(billed), QString::number(billed), "", "", "",
                                                 "", "", "", ""});
  ASSERT_TRUE(single.IsSingleClaim());
  StatusRule ignore = professional();
  ignore.ignoreClaimStatus = true;
  EXPECT_EQ(selectedClaims(db, ignore, single), (QList<qint64>{billed}));
  // The institutional builder still wants status 1 there, and drops it with THCIC.
  StatusRule inst;
  inst.form = ClaimForm::Institutional;
  inst.ignoreClaimStatus = true;
  EXPECT_TRUE(selectedClaims(db, inst, single).isEmpty());
  inst.thcic = true;
  EXPECT_EQ(selectedClaims(db, inst, single), (QList<qint64>{billed}));
  StatusRule instBatch;
  instBatch.form = ClaimForm::Institutional;
  instBatch.batchNumber = 77;
  EXPECT_EQ(selectedClaims(db, instBatch, batch), (QList<qint64>{billed}));
}

TEST(ClaimSelection, FiltersCompareAsTheirKindAndAQuoteIsJustText) {
  PracticeBuild b;
  auto& db = b.practice.db();
  const qint64 a = b.selfClaim("AAA00000", "MCR", "DOC1");
  const qint64 o = b.selfClaim("O'BRI000", "MCR", "DOC2");
  const qint64 z = b.selfClaim("ZZZ00000", "BCB", "DOC1");
  db.exec("UPDATE \"MWCLA\" SET \"Date Created\" = '2025-03-01', \"Billing Code\" = 'B' WHERE \"Claim Number\" = :c",
          {{"c", z}});

  const auto pick = [&](const QStringList& texts) {
    QList<qint64> got = selectedClaims(db, professional(), ClaimFilters::FromTexts(texts));
    std::sort(got.begin(), got.end());
    return got;
  };
  const QString blank;
  EXPECT_EQ(pick({"O'BRI000", "O'BRI000", "", "", "", "", "", "", "", "", ""}), (QList<qint64>{o}));
  EXPECT_EQ(pick({"O'", "", "", "", "", "", "", "", "", "", ""}), (QList<qint64>{o, z}));
  EXPECT_EQ(pick({"", "O'BRI000", "", "", "", "", "", "", "", "", ""}), (QList<qint64>{a, o}));
  EXPECT_EQ(pick({"x' OR '1'='1", "", "", "", "", "", "", "", "", "", ""}), (QList<qint64>{}));
  EXPECT_EQ(pick({"", "", QString::number(o), "", "", "", "", "", "", "", ""}), (QList<qint64>{o, z}));
  EXPECT_EQ(pick({"", "", "", QString::number(o), "", "", "", "", "", "", ""}), (QList<qint64>{a, o}));
  EXPECT_EQ(pick({"", "", "", "", "DOC2", "DOC2", "", "", "", "", ""}), (QList<qint64>{o}));
  EXPECT_EQ(pick({"", "", "", "", "", "", "B", "", "", "", ""}), (QList<qint64>{z}));
  EXPECT_EQ(pick({"", "", "", "", "", "", "", "A", "", "", ""}), (QList<qint64>{a, o}));
  EXPECT_EQ(pick({"", "", "", "", "", "", "", "", "02/01/2025", "", ""}), (QList<qint64>{z}));
  EXPECT_EQ(pick({"", "", "", "", "", "", "", "", "01/02/2025", "01/02/2025", ""}), (QList<qint64>{a, o}));
  Q_UNUSED(blank);
}

TEST(ClaimSelection, InsuredWithoutPatientRowIsLeftOutAndListedAsBadInsured) {
  PracticeBuild b;
  auto& db = b.practice.db();
  const qint64 good = b.selfClaim("AAA00000");
  b.addPatient("BBB00000");
  const qint64 missingCase = b.addCase("BBB00000", "MCR", "NOBODY00", "19");
  b.addClaim(missingCase, "BBB00000", "MCR");
  b.addPatient("CCC00000");
  const qint64 blankCase = b.addCase("CCC00000", "MCR", "", "19");
  b.addClaim(blankCase, "CCC00000", "MCR");
  EXPECT_EQ(selectedClaims(db, professional(), ClaimFilters()), (QList<qint64>{good}));

  const ClaimSelection::Statement bad = ClaimSelection::BadInsuredSql(ClaimSequence::Primary);
  QStringList listed;
  for (const QueryRow& r : RowQuery(db, bad.sql).all({{"ecr", "EDI01"}}))
    listed << r.text("Chart Number") + "/" + QString::number(r.integer("Case Number"));
  EXPECT_EQ(listed, (QStringList{QStringLiteral("BBB00000/%1").arg(missingCase),
                                 QStringLiteral("CCC00000/%1").arg(blankCase)}));
}

TEST(ClaimSelection, SecondaryClaimsNeedTheirRemittanceAndSecondStatus) {
  PracticeBuild b;
  auto& db = b.practice.db();
  b.addPatient("AAA00000");
  const qint64 c = b.addCase("AAA00000", "MCR", "AAA00000", "18",
                             {{"Insurance Carrier #2", "BCB"}, {"Insured #2", "AAA00000"}, {"Policy Number #2", "P2"}});
  const FixtureRow secondary = {{"Claim Status 1", "6"},         {"Claim Status 2", "1"},
                                {"Insurance Carrier 2", "BCB"},  {"EMC Receiver 2", "EDI01"},
                                {"Secondary Billing Method", "E"}, {"Batch Number 2", 0}};
  const qint64 ready = b.addClaim(c, "AAA00000", "MCR", "DOC1", secondary);
  const qint64 noRemit = b.addClaim(c, "AAA00000", "MCR", "DOC1", secondary);
  FixtureRow notPaid = secondary;
  notPaid[0].second = "2";
  const qint64 primaryOpen = b.addClaim(c, "AAA00000", "MCR", "DOC1", notPaid);
  FixtureRow sent = secondary;
  sent[1].second = "2";
  sent[5].second = 31;
  const qint64 secondSent = b.addClaim(c, "AAA00000", "MCR", "DOC1", sent);
  for (const qint64 claim : {ready, primaryOpen, secondSent})
    b.practice.add("MWERC", {{"Chart Number", "AAA00000"}, {"Claim Number", claim}, {"Payer Amount Paid", "80.00"}});
  // A second remittance row of the same claim does not bill it twice.
  b.practice.add("MWERC", {{"Chart Number", "AAA00000"}, {"Claim Number", ready}, {"Adjudication Date", "2025-01-20"},
                           {"Payer Amount Paid", "75.00"}});
  // The remittance of another chart with the same number does not count.
  b.practice.add("MWERC", {{"Chart Number", "ZZZ00000"}, {"Claim Number", noRemit}});

  const StatusRule rule = professional(ClaimSequence::Secondary);
  EXPECT_EQ(selectedClaims(db, rule, ClaimFilters()), (QList<qint64>{ready}));

  // The claim row carries the second policy under the billed names and the
  // latest remittance.
  const ClaimSelection::Statement claims = ClaimSelection::ClaimsSql(rule, ClaimFilters());
  facilitiesMadeComparable(db);
  ClaimSelection::CreateClaimChargesTable(db, rule, ClaimFilters());
  const QueryRow row = RowQuery(db, claims.sql).first({{"rec", "EDI01"}});
  ASSERT_TRUE(row.exists());
  EXPECT_EQ(row.text("PolicyNumber"), "P2");
  EXPECT_EQ(row.text("OtherPolicyNumber"), "POLAAA00000");
  EXPECT_EQ(row.money("Payer Amount Paid"), Money::parse("75.00"));
  EXPECT_EQ(row.date("Adjudication Date"), QDate(2025, 1, 20));

  // Batch 31 selects the claim whose second status is no longer 1.
  StatusRule batch = rule;
  batch.batchNumber = 31;
  batch.ignoreClaimStatus = true;
  ClaimFilters f;
  f.BatchNumber = 31;
  EXPECT_EQ(selectedClaims(db, batch, f), (QList<qint64>{secondSent}));
  // The institutional secondary claim always needs its second status 1.
  batch.form = ClaimForm::Institutional;
  EXPECT_TRUE(selectedClaims(db, batch, f).isEmpty());
}

TEST(ClaimSelection, ClaimRowNamesThePolicyPatientAndInsuredFields) {
  PracticeBuild b;
  auto& db = b.practice.db();
  b.addPatient("DOEJA000", "Doe", "Jane");
  b.addPatient("DOEKI000", "Doe", "Kim");
  const qint64 c = b.addCase("DOEKI000", "MCR", "DOEJA000", "19", {{"Extra 3", "X3"}, {"PC Claim Number 1", "PC1"}});
  b.addClaim(c, "DOEKI000", "MCR", "DOC1", {{"Diagnosis Code 1", "E11.9"}, {"Diagnosis_Code12", "Z23"}});
  const ClaimSelection::Statement claims = ClaimSelection::ClaimsSql(professional(), ClaimFilters());
  facilitiesMadeComparable(db);
  ClaimSelection::CreateClaimChargesTable(db, professional(), ClaimFilters());
  const QueryRow row = RowQuery(db, claims.sql).first({{"rec", "EDI01"}});
  ASSERT_TRUE(row.exists());
  EXPECT_EQ(row.text("Insured"), "DOEJA000");
  EXPECT_EQ(row.text("InsuredRelationshipCode"), "19");
  EXPECT_EQ(row.text("insdFirstName"), "Jane");
  EXPECT_EQ(row.text("pFirstName"), "Kim");
  EXPECT_EQ(row.text("pChartNumber"), "DOEKI000");
  EXPECT_EQ(row.text("Diag1"), "E11.9");
  EXPECT_EQ(row.text("Diag12"), "Z23");
  EXPECT_EQ(row.text("casExtra3"), "X3");
  EXPECT_EQ(row.text("PCClaimNumber"), "PC1");
  EXPECT_TRUE(row.flag("AcceptAssignment"));
  EXPECT_EQ(row.date("insdDateofBirth"), QDate(1960, 4, 12));  // names read in any letter case
  EXPECT_TRUE(row.has("Care_Plan_Oversight_Number"));
  EXPECT_TRUE(row.has("Insured #2"));
  EXPECT_THROW(row.text("No Such Column"), QueryRowError);
  // An absent row reads empty.
  const QueryRow none = RowQuery(db, claims.sql).first({{"rec", "NONE"}});
  EXPECT_FALSE(none.exists());
  EXPECT_EQ(none.text("Insured"), "");
  EXPECT_EQ(none.integer("Claim Number"), 0);
  EXPECT_FALSE(none.flag("EPSDT"));
}

TEST(ClaimSelection, ServiceLinesAreTheResponsibleChargesWithoutTheBundleCode) {
  PracticeBuild b;
  auto& db = b.practice.db();
  db.exec("INSERT INTO \"MWPRO\" (\"Code 1\", \"Description\", \"Purch Svc Amt\") VALUES ('99213', 'Visit', 50000)");
  b.addPatient("AAA00000");
  const qint64 c = b.addCase("AAA00000", "MCR", "AAA00000");
  const qint64 claim = b.addClaim(c, "AAA00000", "MCR", "DOC1", {}, false);
  const qint64 visit = b.addCharge(claim, "AAA00000", c, {{"Description", "Charge text"}});
  const qint64 bundle = b.addCharge(claim, "AAA00000", c, {{"Procedure Code", "G0001"}});
  b.addCharge(claim, "AAA00000", c, {{"Transaction Type", "I"}, {"Procedure Code", "MCPAY"}});
  b.addCharge(claim, "AAA00000", c, {{"Insurance 1 Responsible", false}});
  const qint64 noCode = b.addCharge(claim, "AAA00000", c, {{"Procedure Code", FixtureValue()}});
  // A charge of another claim.
  b.selfClaim("BBB00000");

  StatusRule rule = professional();
  ClaimSelection::CreateClaimChargesTable(db, rule, ClaimFilters());
  facilitiesMadeComparable(db);
  const auto lines = [&](const QString& bundleCode) {
    const ClaimSelection::Statement st = ClaimSelection::ServiceLinesSql(db, rule, ClaimFilters(), bundleCode);
    QVariantMap p = st.params;
    p.insert("rec", "EDI01");
    QList<QueryRow> out;
    for (const QueryRow& r : RowQuery(db, st.sql).all(p))
      if (r.integer("Claim Number") == claim) out << r;
    return out;
  };
  const QList<QueryRow> all = lines("");
  QList<qint64> entries;
  for (const QueryRow& r : all) entries << r.integer("Entry Number");
  EXPECT_EQ(entries, (QList<qint64>{visit, bundle, noCode}));
  EXPECT_EQ(all[0].text("Description"), "Charge text");
  EXPECT_EQ(all[0].text("Description_1"), "Visit");
  EXPECT_EQ(all[0].money("Purch Svc Amt_1"), Money::fromInt(5));
  EXPECT_EQ(all[0].text("Code 1"), "99213");
  EXPECT_EQ(all[0].money("Amount"), Money::parse("110"));

  entries.clear();
  for (const QueryRow& r : lines("G0001")) entries << r.integer("Entry Number");
  EXPECT_EQ(entries, (QList<qint64>{visit, noCode}));
}

// A date column read from a row the engine held reads as the same column
// given as a value: the common ISO form, the white space around it, and the
// texts the general reading refuses or takes in part.
TEST(QueryRowDates, StoredTextReadsAsTheSameValue) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  auto db = Database::openFolder(dir.path() + QLatin1Char('/'));
  RowQuery query(*db, QStringLiteral("SELECT :v AS \"Day\""));
  const QStringList texts = {QStringLiteral("2024-01-05"),          QStringLiteral(" 2024-01-05\t"),
                             QStringLiteral("\r\n2024-01-05 \v\f"), QString(QChar(1)) + QStringLiteral("2024-01-05"),
                             QStringLiteral("2024-01-05 10:11:12"), QStringLiteral("0000-00-00"),
                             QStringLiteral("2024-13-45"),          QStringLiteral("2024-1-5"),
                             QStringLiteral("01/05/2024"),          QStringLiteral(""),
                             QStringLiteral("   "),                 QStringLiteral("2024-01-05") + QChar(0xA0),
                             QString(QChar(0xA0)) + QStringLiteral("2024-01-05"),
                             QString(QChar(0xFF12)) + QStringLiteral("024-01-05"),
                             QStringLiteral("2024-01-0x"),          QStringLiteral("2024/01/05")};
  for (const QString& text : texts) {
    const QDate expected = QueryRow::fromValues({{QStringLiteral("Day"), text}}).date(QStringLiteral("Day"));
    EXPECT_EQ(query.first({{QStringLiteral("v"), text}}).date(QStringLiteral("Day")), expected) << text.toStdString();
  }
  EXPECT_EQ(query.first({{QStringLiteral("v"), QStringLiteral(" 2024-01-05 ")}}).date(QStringLiteral("Day")),
            QDate(2024, 1, 5));
}

// Stored texts become QStrings without the general decoder when they are
// ASCII: every byte string gives what the decoder gives, and a stored text
// reads through the row as its value does, with the field's blanks cut.
TEST(QueryRowTexts, StoredBytesReadAsTheDecoderReadsThem) {
  const QByteArray bytes[] = {QByteArray(""),
                              QByteArray("A"),
                              QByteArray("SMITH JOHN 62701-1234"),
                              QByteArray("\x7f\x01", 2),
                              QByteArray("a\0b", 3),
                              QByteArray("Jos\xc3\xa9"),
                              QByteArray("\xc3\xa9"),
                              QByteArray("\xe2\x82\xac 5"),
                              QByteArray("\xf0\x9f\x98\x80"),
                              QByteArray("bad \xff\xfe tail"),
                              QByteArray("cut \xc3"),
                              QByteArray(500, 'x') + QByteArray("\xc3\xa9")};
  for (const QByteArray& b : bytes) {
    const QString expected = QString::fromUtf8(b);
    EXPECT_EQ(QueryRow::textOfBytes(b), expected) << b.toHex().toStdString();
    EXPECT_EQ(QueryRow::textOfBytes(b).size(), expected.size()) << b.toHex().toStdString();
  }

  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  auto db = Database::openFolder(dir.path() + QLatin1Char('/'));
  RowQuery query(*db, QStringLiteral("SELECT :v AS \"Name\""));
  const QString texts[] = {QStringLiteral("Smith"), QStringLiteral("Smith   "), QStringLiteral("  Smith"),
                           QString::fromUtf8("M\xc3\xbcller "), QStringLiteral("   "), QString(QChar(0x20AC))};
  for (const QString& text : texts) {
    const QString expected = QueryRow::fromValues({{QStringLiteral("Name"), text}}).text(QStringLiteral("Name"));
    EXPECT_EQ(query.first({{QStringLiteral("v"), text}}).text(QStringLiteral("Name")), expected) << text.toStdString();
  }
}

// A row is read from the statement while it is still the current one. A row
// still held when the walk moves on, is closed, runs again or goes away keeps
// every value it had, of every kind; two reads of one position agree.
TEST(RowQuery, HeldRowsKeepTheirValuesWhateverTheWalkDoes) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  auto db = Database::openFolder(dir.path() + QLatin1Char('/'));
  db->exec(QStringLiteral("CREATE TABLE \"T\" (\"n\" INTEGER, \"t\" TEXT, \"r\" REAL, \"b\" BLOB, \"e\" TEXT)"));
  db->exec(QStringLiteral("INSERT INTO \"T\" VALUES (1, 'one  ', 1.5, X'0001FF', ''), (2, NULL, NULL, NULL, NULL), "
                          "(3, :u, -2.25, X'', 'x')"),
           {{QStringLiteral("u"), QStringLiteral("Zo\u00EB \u00C5")}});
  const auto describe = [](const QueryRow& r) {
    return QStringLiteral("%1|%2|%3|%4|%5|%6")
        .arg(r.integer("n"))
        .arg(r.text("t"), r.isNull("t") ? QStringLiteral("null") : QStringLiteral("set"))
        .arg(r.value("r").toString(), QString::fromLatin1(r.value("b").toByteArray().toHex()))
        .arg(r.text("e").isNull() ? QStringLiteral("null") : QStringLiteral("'") + r.text("e") + u'\'');
  };
  const QStringList expected = {QStringLiteral("1|one|set|1.5|0001ff|''"), QStringLiteral("2||null|||null"),
                                QStringLiteral("3|Zo\u00EB \u00C5|set|-2.25||'x'")};
  const QString sql = QStringLiteral("SELECT * FROM \"T\" ORDER BY \"n\"");
  RowQuery query(*db, sql);
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    query.open();
    QList<QueryRow> held;
    while (query.next()) {
      const QueryRow row = query.row();
      EXPECT_EQ(describe(row), describe(query.row()));  // read where the statement stands
      EXPECT_EQ(describe(row), expected.value(int(held.size())));
      { const QueryRow dropped = query.row(); }  // let go again before the walk moves
      held << row;
    }
    ASSERT_EQ(held.size(), 3);
    query.close();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(describe(held[i]), expected[i]);  // copied as the walk moved
  }
  // A row held while its statement is closed, run again, or destroyed.
  query.open();
  ASSERT_TRUE(query.next());
  const QueryRow closed = query.row();
  query.close();
  query.open();
  ASSERT_TRUE(query.next());
  ASSERT_TRUE(query.next());
  const QueryRow reopened = query.row();
  query.open();
  QueryRow gone;
  {
    RowQuery scoped(*db, sql);
    scoped.open();
    ASSERT_TRUE(scoped.next() && scoped.next() && scoped.next());
    gone = scoped.row();
  }
  EXPECT_EQ(describe(closed), expected[0]);
  EXPECT_EQ(describe(reopened), expected[1]);
  EXPECT_EQ(describe(gone), expected[2]);
  EXPECT_EQ(describe(query.first()), expected[0]);
}

// The walks take the claims in the engine's order of receiver, provider,
// carrier, facility and claim number, whatever the texts hold: empty and
// NULL facilities, letter case, characters beyond ASCII, a text with a NUL
// inside, a prefix of another, a blob; and more claims than one statement
// numbers at a time.
TEST(ClaimSelection, WalkOrderIsTheEnginesOrderOfTheGroupKeys) {
  PracticeBuild b;
  auto& db = b.practice.db();
  b.addReceiver("EDI02", "Clearing Two");
  b.addPatient("AAA00000");
  const qint64 c = b.addCase("AAA00000", "MCR", "AAA00000");
  const QList<FixtureValue> facilities = {FixtureValue(), "", "A", "AB", "A B", "a", "\u00C4", "B", "b\u00E9", "Z"};
  const QStringList receivers = {"EDI02", "EDI01"};
  const QStringList providers = {"DOC2", "DOC1"}, carriers = {"MCR", "BCB"};
  for (int i = 0; i < 450; ++i)
    b.addClaim(c, "AAA00000", carriers[(i / 3) % 2], providers[(i / 7) % 2],
               {{"EMC Receiver 1", receivers[(i / 11) % 2]}, {"Facility", facilities[(i * 7) % facilities.size()]}},
               false);
  // Values no fixture row writes: a NUL inside a text, a blob, an empty blob.
  db.exec("UPDATE \"MWCLA\" SET \"Facility\" = CAST(X'41004243' AS TEXT) WHERE \"Claim Number\" % 37 = 1");
  db.exec("UPDATE \"MWCLA\" SET \"Facility\" = CAST(X'4100' AS TEXT) WHERE \"Claim Number\" % 41 = 2");
  db.exec("UPDATE \"MWCLA\" SET \"Facility\" = X'41' WHERE \"Claim Number\" % 43 = 3");
  db.exec("UPDATE \"MWCLA\" SET \"Facility\" = X'' WHERE \"Claim Number\" % 47 = 4");

  ClaimSelection::CreateClaimChargesTable(db, professional(), ClaimFilters());
  const auto listed = [&](const QString& sql) {
    QStringList out;
    for (const QueryRow& r : RowQuery(db, sql).all()) out << r.text("r") + u'/' + QString::number(r.integer("n"));
    return out;
  };
  const QStringList expected = listed(
      "SELECT \"EMC Receiver 1\" AS \"r\", \"Claim Number\" AS \"n\" FROM \"MWCLA\" "
      "ORDER BY \"EMC Receiver 1\", \"Provider\", \"Insurance Carrier 1\", \"Facility\", \"Claim Number\"");
  ASSERT_EQ(expected.size(), 450);
  EXPECT_EQ(listed(QStringLiteral("SELECT \"Receiver\" AS \"r\", \"Claim Number\" AS \"n\" FROM %1 ORDER BY \"Walk\"")
                       .arg(Database::quoted(QString::fromLatin1(ClaimSelection::ClaimOrderTable)))),
            expected);
  // Numbered from 1 without a gap.
  EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE \"Walk\" BETWEEN 1 AND 450")
                          .arg(Database::quoted(QString::fromLatin1(ClaimSelection::ClaimOrderTable))))
                .toLongLong(),
            450);
}

// A column's answer is remembered by where its name's text lies: a name
// made again in memory another name had, a name changed in place, one in
// another letter case and one not selected still find their own answers.
TEST(QueryColumns, RemembersNamesWithoutMistakingOneForAnother) {
  const QueryColumns columns({"Chart Number", "Claim Number", "Case Number"});
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(columns.indexOf(QStringLiteral("Claim Number")), 1);
    EXPECT_EQ(columns.indexOf(QStringLiteral("claim number")), 1);
    EXPECT_EQ(columns.indexOf(QStringLiteral("Batch Number")), -1);
    for (const char* name : {"Chart Number", "Case Number", "CASE NUMBER", "Chart", "Claim Number"}) {
      // Freed each time: the next name is often made where this one lay.
      const QString made = QString::fromLatin1(name);
      const int expected = QString::fromLatin1(name).compare("Chart Number", Qt::CaseInsensitive) == 0 ? 0
                           : QString::fromLatin1(name).compare("Claim Number", Qt::CaseInsensitive) == 0 ? 1
                           : QString::fromLatin1(name).compare("Case Number", Qt::CaseInsensitive) == 0 ? 2
                                                                                                        : -1;
      EXPECT_EQ(columns.indexOf(made), expected) << name;
    }
    QString changing = QStringLiteral("Case Number");
    changing.detach();
    EXPECT_EQ(columns.indexOf(changing), 2);
    changing[0] = u'X';  // "Xase Number"
    EXPECT_EQ(columns.indexOf(changing), -1);
    changing.replace(0, 4, QStringLiteral("Chart"));
    EXPECT_EQ(columns.indexOf(changing), 0);
    changing.replace(0, 5, QStringLiteral("Claim"));
    EXPECT_EQ(columns.indexOf(changing), 1);
  }
}
