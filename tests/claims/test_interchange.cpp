#include "tests/claims/test_interchange_fixture.h"

#include <QLabel>
#include <QTextEdit>

#include "claims/TfrmReports.h"
#include "shell/Vorland.h"

TEST(InterchangeNames, ControlNumberBhtReferenceAndFileNameByPartner) {
  const QDateTime day5(QDate(2025, 1, 5), QTime(14, 35, 45));
  EXPECT_EQ(Tfrm837p::InterchangeControlNumber(day5), 600552545);
  EXPECT_EQ(Tfrm837p::InterchangeControlNumber(QDateTime(QDate(2025, 1, 1), QTime(0, 0, 5))), 600100005);
  EXPECT_EQ(Tfrm837p::InterchangeControlNumber(QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59))), 636686399);
  EXPECT_EQ(Tfrm837p::BhtReference(QDateTime(QDate(2025, 2, 14), QTime(1, 0, 0, 7))), "45003600007");

  struct Case {
    const char* partner;
    const char* fileName;
    const char* extra2;
    const char* expected;
  };
  const Case cases[] = {
      {"NAVICURE", "", "", "600552545.837"},
      {"ZIRMED", "ABC", "", "ABC_600552545.CLP"},
      {"ZIRMED", "", "", "600552545.CLP"},
      {"CAPARIO", "", "", "600552545.CLM"},
      {"MDONLINE", "", "", "600552545.CLM"},
      {"P2PLINK", "", "PX9", "PX9_P_20250105143545.837"},
      {"REALMED", "", "", "600552545.txt"},
      {"JOPARI", "", "J7", "J7600552545.txt"},
      // Receiver fields never lead out of the working folder.
      {"ZIRMED", "../../etc/ABC", "", "....etcABC_600552545.CLP"},
      {"JOPARI", "", "C:\\x/y", "Cxy600552545.txt"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Tfrm837p::ClaimFileName(c.partner, 600552545, day5, c.fileName, c.extra2), c.expected) << c.partner;
}

TEST(Interchange, EnvelopeNumbersAgreeAndHierarchyFollowsSubscribers) {
  PracticeBuild b;
  auto reports = std::make_unique<TfrmReports>();
  win().frmReports = reports.get();
  // Group DOC1/MCR: a self subscriber, then a dependent on another insured.
  const qint64 c1 = b.selfClaim("SMIJO000", "MCR", "DOC1");
  b.addPatient("DOEJA000", "Doe", "Jane");
  b.addPatient("DOEKI000", "Doe", "Kim");
  const qint64 kidCase = b.addCase("DOEKI000", "MCR", "DOEJA000", "19");
  const qint64 c2 = b.addClaim(kidCase, "DOEKI000", "MCR", "DOC1");
  // Group DOC2/MCR.
  const qint64 c3 = b.selfClaim("GARMA000", "MCR", "DOC2");

  const QString file = b.build();
  ASSERT_TRUE(b.lastResult) << b.builder.ErrorText.toStdString();
  EXPECT_EQ(file, receiverSettings().WorkingDirectory + "600552545.837");
  const QStringList segs = PracticeBuild::segments(PracticeBuild::read(file));
  ASSERT_GE(segs.size(), 10);

  const QStringList isa = PracticeBuild::elements(segs.first());
  ASSERT_GE(isa.size(), 16);
  EXPECT_EQ(isa[0], "ISA");
  EXPECT_EQ(isa[6], "SENDER1        ");
  EXPECT_EQ(isa[8], "RECV1          ");
  EXPECT_EQ(isa[11], "^");
  EXPECT_EQ(isa[13], "600552545");
  EXPECT_EQ(isa[15], "T");
  const QStringList gs = PracticeBuild::elements(segs[1]);
  ASSERT_GE(gs.size(), 9);
  EXPECT_EQ(gs[2], "APPSEND");
  EXPECT_EQ(gs[3], "APPRECV");
  EXPECT_EQ(gs[6], "600552545");
  EXPECT_EQ(gs[8], "005010X222A1");
  EXPECT_EQ(segs[segs.size() - 2], "GE*1*600552545");
  EXPECT_EQ(segs.last(), "IEA*1*600552545");

  EXPECT_EQ(segs[2], "ST*837*0001*005010X222A1");
  EXPECT_TRUE(segs[3].startsWith("BHT*0019*00*5052545000*20250105*1435*CH")) << segs[3].toStdString();
  EXPECT_EQ(segs[4], "NM1*41*2*LAKESIDE CLINIC*****46*SUB1");
  EXPECT_EQ(segs[5], "PER*IC*ANY BODY*TE*2175550142*EX*" + Vorland::GetFileVersionString().remove('.'));
  EXPECT_EQ(reports->QRLabel1->text(), "File Name:  600552545.837");
  EXPECT_EQ(segs[6], "NM1*40*2*CLEARING ONE*****46*RECV1");
  const int st = 2;
  const int se = int(segs.size()) - 3;
  EXPECT_TRUE(segs[se].startsWith("SE*"));
  EXPECT_EQ(segs[se], QStringLiteral("SE*%1*0001").arg(se - st + 1));

  EXPECT_EQ(PracticeBuild::withId(segs, "HL"),
            (QStringList{"HL*1**20*1", "HL*2*1*22*0", "HL*3*1*22*1", "HL*4*3*23*0", "HL*5**20*1", "HL*6*5*22*0"}));
  EXPECT_EQ(PracticeBuild::withId(segs, "SBR"),
            (QStringList{"SBR*P*18*GRP1******MB", "SBR*P**GRP1******MB", "SBR*P*18*GRP1******MB"}));
  EXPECT_EQ(b.workClaims(), (QList<qint64>{c1, c2, c3}));
}

TEST(Interchange, TwoReceiversGiveTwoTransactionSetsAndAnEmptyOneNone) {
  PracticeBuild b;
  b.addReceiver("EDI02", "Clearing Two");
  b.addReceiver("EDI03", "Clearing Three");
  b.selfClaim("SMIJO000");
  b.addPatient("GARMA000");
  const qint64 c = b.addCase("GARMA000", "BCB", "GARMA000");
  b.addClaim(c, "GARMA000", "BCB", "DOC1", {{"EMC Receiver 1", "EDI02"}});

  const QStringList segs = PracticeBuild::segments(PracticeBuild::read(b.build()));
  ASSERT_TRUE(b.lastResult) << b.builder.ErrorText.toStdString();
  ASSERT_GE(segs.size(), 2);
  EXPECT_EQ(PracticeBuild::withId(segs, "ST"), (QStringList{"ST*837*0001*005010X222A1", "ST*837*0002*005010X222A1"}));
  EXPECT_EQ(PracticeBuild::withId(segs, "SE").size(), 2);
  EXPECT_EQ(segs[segs.size() - 2], "GE*2*600552545");
  QStringList receivers;
  for (const QString& s : PracticeBuild::withId(segs, "NM1"))
    if (s.startsWith("NM1*40")) receivers << PracticeBuild::elements(s).value(3);
  EXPECT_EQ(receivers, (QStringList{"CLEARING ONE", "CLEARING TWO"}));
  // The hierarchy counts again from 1 in the second set.
  EXPECT_EQ(PracticeBuild::withId(segs, "HL"), (QStringList{"HL*1**20*1", "HL*2*1*22*0", "HL*1**20*1", "HL*2*1*22*0"}));
}

TEST(Interchange, WorkersCompensationAlwaysHasAPatientLevel) {
  PracticeBuild b;
  b.addCarrier("WC1", "Worker's Comp", "11111");
  b.selfClaim("SMIJO000", "WC1");
  const QStringList segs = PracticeBuild::segments(PracticeBuild::read(b.build()));
  ASSERT_TRUE(b.lastResult) << b.builder.ErrorText.toStdString();
  EXPECT_EQ(PracticeBuild::withId(segs, "HL"), (QStringList{"HL*1**20*1", "HL*2*1*22*1", "HL*3*2*23*0"}));
  EXPECT_EQ(PracticeBuild::withId(segs, "SBR"), (QStringList{"SBR*P**GRP1******WC"}));
}

TEST(Interchange, CapArioSendsSubmitterCredentialsInIsa) {
  PracticeBuild b("CAPARIO");
  b.selfClaim("SMIJO000");
  const QString file = b.build();
  ASSERT_TRUE(b.lastResult) << b.builder.ErrorText.toStdString();
  EXPECT_TRUE(file.endsWith("/600552545.CLM"));
  const QStringList segs = PracticeBuild::segments(PracticeBuild::read(file));
  ASSERT_FALSE(segs.isEmpty());
  const QStringList isa = PracticeBuild::elements(segs.first());
  ASSERT_GE(isa.size(), 5);
  EXPECT_EQ(isa[1], "03");
  EXPECT_EQ(isa[2], "SUB1      ");
  EXPECT_EQ(isa[3], "01");
  EXPECT_EQ(isa[4], "pw        ");
}

TEST(Interchange, TmhpUsesThePipeAsRepetitionSeparatorAndAvailityForcesQualifiers) {
  {
    PracticeBuild b("TMHP");
    b.selfClaim("SMIJO000");
    const QStringList segs = PracticeBuild::segments(PracticeBuild::read(b.build()));
    ASSERT_TRUE(b.lastResult) << b.builder.ErrorText.toStdString();
    ASSERT_FALSE(segs.isEmpty());
    const QStringList isa = PracticeBuild::elements(segs.first());
    ASSERT_GE(isa.size(), 12);
    EXPECT_EQ(isa[11], "|");
  }
  {
    PracticeBuild b("AVAILITY");
    receiverSettings().ApplicationSenderCode.clear();
    b.options->cmbIRQualifier->setCurrentText("14");
    b.selfClaim("SMIJO000");
    const QStringList segs = PracticeBuild::segments(PracticeBuild::read(b.build()));
    ASSERT_TRUE(b.lastResult) << b.builder.ErrorText.toStdString();
    ASSERT_GE(segs.size(), 2);
    ASSERT_GE(PracticeBuild::elements(segs[0]).size(), 8);
    ASSERT_GE(PracticeBuild::elements(segs[1]).size(), 3);
    EXPECT_EQ(PracticeBuild::elements(segs[0])[7], "01");
    EXPECT_EQ(PracticeBuild::elements(segs[0])[5], "ZZ");
    EXPECT_EQ(b.options->cmbIRQualifier->currentText(), "01");  // changed in the options window itself
    EXPECT_EQ(PracticeBuild::elements(segs[1])[2], "V00021");
  }
}

TEST(Interchange, SecondBuildInTheSameSecondTakesTheNextUnusedNumber) {
  PracticeBuild b;
  b.selfClaim("SMIJO000");
  const QString first = b.build();
  ASSERT_EQ(first, receiverSettings().WorkingDirectory + "600552545.837");
  const QString firstText = PracticeBuild::read(first);
  const QString second = b.build();
  EXPECT_EQ(second, receiverSettings().WorkingDirectory + "600552546.837");
  EXPECT_EQ(PracticeBuild::read(first), firstText);
  EXPECT_TRUE(PracticeBuild::read(second).contains("ISA*00*          *00*          *ZZ*SENDER1"));
  EXPECT_TRUE(PracticeBuild::read(second).endsWith("IEA*1*600552546~"));

  // A file the inbox has moved on (kept under its upper-cased name) or archived
  // also holds its number.
  QFile::remove(first);
  QFile::remove(second);
  QDir().mkpath(receiverSettings().EDIReportsDirectory + "Archive");
  QFile(receiverSettings().EDIReportsDirectory + "600552545.837").open(QIODevice::WriteOnly);
  QFile(receiverSettings().EDIReportsDirectory + "Archive/600552546.837").open(QIODevice::WriteOnly);
  EXPECT_EQ(b.build(), receiverSettings().WorkingDirectory + "600552547.837");
}

TEST(Interchange, EachWriterErrorIsListedAndTheFileIsGone) {
  PracticeBuild b;
  b.practice.db().exec("UPDATE \"MWPRA\" SET \"Phone\" = '217-555-0142'");
  b.practice.db().exec("UPDATE \"MWECR\" SET \"Interchange_SenderID\" = NULL, \"Interchange_ReceiverID\" = ''");
  // Marked as self, but the insured is someone else.
  b.addPatient("SMIJO000");
  b.addPatient("SMIMA000", "Smith", "Mary");
  const qint64 wrongSelf = b.addCase("SMIJO000", "MCR", "SMIMA000", "18");
  b.addClaim(wrongSelf, "SMIJO000", "MCR");
  // The insured is the patient, but the relationship says spouse.
  b.addPatient("GARMA000");
  const qint64 notSelf = b.addCase("GARMA000", "MCR", "GARMA000", "01");
  b.addClaim(notSelf, "GARMA000", "MCR");
  // No charge the payer is responsible for.
  b.addPatient("NGUAN000");
  const qint64 bare = b.addCase("NGUAN000", "MCR", "NGUAN000");
  const qint64 noLines = b.addClaim(bare, "NGUAN000", "MCR", "DOC1", {}, false);
  b.addCharge(noLines, "NGUAN000", bare, {{"Insurance 1 Responsible", false}});

  EXPECT_EQ(b.build(), "");
  EXPECT_FALSE(b.lastResult);
  EXPECT_TRUE(b.builder.ErrorsFound);
  const QString errors = b.builder.ErrorText;
  for (const QString& expected :
       {QStringLiteral("EDI Receiver is not setup properly. Review the Interchange Sender ID field.\n"),
        QStringLiteral("EDI Receiver is not setup properly. Review the Interchange Receiver ID field.\n"),
        QStringLiteral(
            "This practice does not have a phone number in Practice Information. It is a required element.\n"),
        QStringLiteral("Chart Number: SMIJO000 Case Number: %1 the Insured to Patient Relationship is marked as Self "
                       "but the Insured and the Patient are not the same person.\n")
            .arg(wrongSelf),
        QStringLiteral("Chart Number: GARMA000 Case Number: %1 the Insured and the Patient are the same person but the "
                       "Relationship is not marked as Self.\n")
            .arg(notSelf),
        QStringLiteral("Claim %1 has no transactions.\n").arg(noLines)})
    EXPECT_TRUE(errors.contains(expected)) << expected.toStdString() << "\nin\n" << errors.toStdString();
  EXPECT_EQ(errors.count("Interchange Sender ID"), 1);
  EXPECT_TRUE(b.filesIn(receiverSettings().WorkingDirectory).isEmpty());
  // The errors head the output log for the dialog to show.
  EXPECT_TRUE(b.output->Text().startsWith("EDI Receiver is not setup properly. Review the Interchange Sender ID"));
  // The work tables keep what was written.
  EXPECT_EQ(b.workClaims().size(), 3);
}

TEST(Interchange, NoClaimsAndBadInsuredAreErrors) {
  {
    PracticeBuild b;
    EXPECT_EQ(b.build(), "");
    EXPECT_EQ(b.builder.ErrorText, "There are no claims to be sent. \n");
    EXPECT_TRUE(b.filesIn(receiverSettings().WorkingDirectory).isEmpty());
  }
  {
    // The billing group exists, but its only claim's insured has no patient row.
    PracticeBuild b;
    b.addPatient("SMIJO000");
    const qint64 c = b.addCase("SMIJO000", "MCR", "NOBODY00", "19");
    b.addClaim(c, "SMIJO000", "MCR");
    EXPECT_EQ(b.build(), "");
    EXPECT_TRUE(b.builder.ErrorText.contains(
        QStringLiteral("Chart Number SMIJO000   Case Number %1 case has bad insured in policy 1 tab.\n").arg(c)))
        << b.builder.ErrorText.toStdString();
    EXPECT_TRUE(b.builder.ErrorText.contains("There are no claims to be sent. \n"));
  }
}

TEST(Interchange, DiagnosticFileWithErrorsIsShownBeforeItIsDeleted) {
  PracticeBuild b;
  b.practice.db().exec("UPDATE \"MWPRA\" SET \"Phone\" = '555-010-1234'");
  b.selfClaim("SMIJO000");
  EXPECT_EQ(b.build("P", {}, false, true), "");
  const QString log = b.output->Text();
  EXPECT_TRUE(log.startsWith("This practice does not have a phone number")) << log.toStdString();
  // The annotated file follows the errors: labels and segment counts.
  EXPECT_TRUE(log.contains(" TRANSACTION SET HEADER  ST*837*0001*005010X222A1~1")) << log.toStdString();
  EXPECT_TRUE(log.contains("  LOOP 2000B  HL*2*1*22*0~")) << log.toStdString();
  EXPECT_TRUE(log.contains("IEA*1*600552545~"));
  EXPECT_TRUE(b.filesIn(receiverSettings().WorkingDirectory).isEmpty());
}

TEST(Interchange, IncludedQueriesGoToTheLogNeverIntoTheFile) {
  PracticeBuild b;
  b.selfClaim("SMIJO000");
  b.builder.IncludeQueries = true;
  const QString file = b.build();
  ASSERT_TRUE(b.lastResult) << b.builder.ErrorText.toStdString();
  const QString text = PracticeBuild::read(file);
  EXPECT_TRUE(text.startsWith("ISA*"));
  EXPECT_FALSE(text.contains("SELECT"));
  const QStringList log = b.output->Lines();
  EXPECT_TRUE(log.contains("TOBRIN"));
  EXPECT_TRUE(log.contains("receiver: EDI01"));
  EXPECT_TRUE(log.contains("carrier: MCR"));
  EXPECT_TRUE(log.contains("provider: DOC1"));
  EXPECT_TRUE(log.contains("facility: "));
  EXPECT_TRUE(b.output->Text().contains("FROM \"MWCLA\" c"));
}

TEST(Interchange, ComplementaryCrossoverIsOnlyMarkedInTheWorkTable) {
  PracticeBuild b;
  b.practice.db().exec("UPDATE \"MWINS\" SET \"Complimentary_Crossover\" = 1 WHERE \"Code\" = 'MCR'");
  b.addPatient("SMIJO000");
  const qint64 c = b.addCase("SMIJO000", "MCR", "SMIJO000", "18", {{"Insured #2", "SMIJO000"}});
  const qint64 crossed = b.addClaim(c, "SMIJO000", "MCR", "DOC1", {{"Insurance Carrier 2", "BCB"}});
  const qint64 plain = b.selfClaim("GARMA000");
  ASSERT_NE(b.build(), "") << b.builder.ErrorText.toStdString();
  auto db = Database::openFolder(receiverSettings().PracticeProductDirectory);
  EXPECT_EQ(db->scalar("SELECT \"CrossOver\" FROM \"Claims\" WHERE \"ClaimNumber\" = :c", {{"c", crossed}}).toInt(), 1);
  EXPECT_EQ(db->scalar("SELECT \"CrossOver\" FROM \"Claims\" WHERE \"ClaimNumber\" = :c", {{"c", plain}}).toInt(), 0);
}

TEST(Interchange, WorkTablesHoldTheLastBuildAndTheBatchListKeepsItsRows) {
  PracticeBuild b;
  b.addPatient("SMIJO000", "Smith", "John");
  b.practice.db().exec("UPDATE \"MWPAT\" SET \"Middle Name\" = 'Allen', \"Suffix\" = 'Jr'");
  const qint64 c = b.addCase("SMIJO000", "MCR", "SMIJO000", "18", {{"Group Number #1", "none"}});
  const qint64 claim = b.addClaim(c, "SMIJO000", "MCR");
  // A table left from an earlier build of either kind is replaced.
  {
    auto db = Database::openFolder(receiverSettings().PracticeProductDirectory);
    db->exec("CREATE TABLE \"Transactions\" (\"Old\" TEXT)");
    db->exec("INSERT INTO \"Transactions\" VALUES ('earlier build')");
  }
  b.builder.mkBatchTable();
  b.builder.addBatchIndex("600000001.837", "600000001", QDate(2025, 1, 1), "837");

  ASSERT_NE(b.build(), "") << b.builder.ErrorText.toStdString();
  auto db = Database::openFolder(receiverSettings().PracticeProductDirectory);
  const QList<QVariantMap> rows = db->rows("SELECT * FROM \"Claims\"");
  ASSERT_EQ(rows.size(), 1);
  const QVariantMap& r = rows.first();
  EXPECT_EQ(r.value("ClaimNumber").toLongLong(), claim);
  EXPECT_EQ(r.value("ChartNumber").toString(), "SMIJO000");
  EXPECT_EQ(r.value("CaseNumber").toLongLong(), c);
  EXPECT_EQ(r.value("Provider").toString(), "DOC1");
  EXPECT_EQ(r.value("Insurance").toString(), "MCR");
  EXPECT_EQ(r.value("Facility").toString(), "");
  EXPECT_FALSE(r.value("Facility").isNull());
  EXPECT_EQ(r.value("PatientsName").toString(), "John Allen Smith Jr");
  EXPECT_EQ(r.value("InsuredName").toString(), "John Allen Smith Jr");
  EXPECT_EQ(r.value("PatientsDOB").toString(), "1960-04-12");
  EXPECT_EQ(r.value("PolicyNumber").toString(), "POLSMIJO000");
  EXPECT_EQ(r.value("GroupNumber").toString(), "");  // "none" is no group number
  EXPECT_EQ(r.value("SignatureOnFile").toString(), "Yes");
  EXPECT_EQ(r.value("AcceptAssignment").toString(), "Yes");
  EXPECT_EQ(r.value("CrossOver").toInt(), 0);
  EXPECT_EQ(db->columns("Transactions").first(), "ClaimNumber");
  // Only this build's service line: the earlier build's row is gone.
  const QList<QVariantMap> lines = db->rows("SELECT \"ClaimNumber\" FROM \"Transactions\"");
  ASSERT_EQ(lines.size(), 1);
  EXPECT_EQ(lines.first().value("ClaimNumber").toLongLong(), claim);
  EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM \"BatchIndex\"").toInt(), 1);
  b.builder.mkBatchTable();
  EXPECT_EQ(db->scalar("SELECT \"BatchID\" FROM \"BatchIndex\"").toString(), "600000001");
  // Facilities were made comparable in the practice too.
  EXPECT_EQ(b.practice.db().scalar("SELECT COUNT(*) FROM \"MWCLA\" WHERE \"Facility\" IS NULL").toInt(), 0);
}

TEST(Interchange, WorkTablesStillReadElsewhereStopTheBuildWithTheLockError) {
  PracticeBuild b;
  b.selfClaim("SMIJO000");
  ASSERT_NE(b.build(), "");
  auto reader = Database::openFolder(receiverSettings().PracticeProductDirectory);
  reader->setBusyTimeout(0);
  reader->exec("BEGIN");
  reader->scalar("SELECT COUNT(*) FROM \"Claims\"");
  try {
    b.build();
    FAIL() << "the build went on";
  } catch (const DbError& e) {
    EXPECT_TRUE(e.isLock()) << e.message().toStdString();
  }
  reader->exec("ROLLBACK");
  // Nothing was dropped and no new file was made.
  EXPECT_EQ(reader->scalar("SELECT COUNT(*) FROM \"Claims\"").toInt(), 1);
  EXPECT_EQ(b.filesIn(receiverSettings().WorkingDirectory).size(), 1);
}

TEST(Interchange, BadFilterStopsTheBuildBeforeAnythingIsTouched) {
  PracticeBuild b;
  b.selfClaim("SMIJO000");
  QStringList filters(11);
  filters[2] = "12a";
  QString fileName = "x";
  EXPECT_THROW(b.builder.BuildAnsiFile(filters, "NAVICURE", "P", false, false, fileName), ClaimFilterError);
  EXPECT_EQ(fileName, "");
  EXPECT_FALSE(QFile::exists(receiverSettings().PracticeProductDirectory));
  EXPECT_EQ(b.practice.db().scalar("SELECT COUNT(*) FROM \"MWCLA\" WHERE \"Facility\" IS NULL").toInt(), 1);
}

TEST(Interchange, AFileThatCannotBeWrittenIsReportedWithItsErrorClass) {
  PracticeBuild b;
  b.selfClaim("SMIJO000");
  receiverSettings().WorkingDirectory = TestEnv::tempRoot() + "/no-such-folder/";
  EXPECT_EQ(b.build(), "");
  EXPECT_TRUE(b.builder.ErrorText.startsWith("\n\rX12OutputError Could not create ")) << b.builder.ErrorText.toStdString();
  EXPECT_TRUE(b.builder.ErrorText.endsWith("\n"));
  EXPECT_FALSE(QFileInfo::exists(receiverSettings().WorkingDirectory));
}

// A build makes the keys of its appended rows once, at its end: the work
// tables it leaves have every key a fresh table has, whether it wrote claims
// or found none to send.
TEST(Interchange, WorkTablesKeepTheirKeysAfterABuild) {
  for (const bool withClaim : {true, false}) {
    SCOPED_TRACE(withClaim);
    PracticeBuild b;
    if (withClaim) {
      b.selfClaim("GARMA000");
      ASSERT_NE(b.build(), "") << b.builder.ErrorText.toStdString();
    } else {
      EXPECT_EQ(b.build(), "");
    }
    auto db = Database::openFolder(receiverSettings().PracticeProductDirectory);
    EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM \"Claims\"").toInt(), withClaim ? 1 : 0);
    QStringList keys;
    for (const QVariantMap& r : db->rows("SELECT \"sql\" FROM \"sqlite_master\" WHERE \"type\" = 'index' "
                                         "AND \"tbl_name\" IN ('Claims', 'Transactions') ORDER BY \"name\""))
      keys << r.value("sql").toString();
    EXPECT_EQ(keys, (QStringList{"CREATE INDEX \"Claims_ClaimNumber\" ON \"Claims\" (\"ClaimNumber\")",
                                 "CREATE INDEX \"Claims_PRIMARY\" ON \"Claims\" (\"ID\")",
                                 "CREATE INDEX \"Transactions_PRIMARY\" ON \"Transactions\" (\"ClaimNumber\")"}));
  }
}
