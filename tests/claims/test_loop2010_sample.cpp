// The sample practice builds into an 837P, and every segment of the billing
// provider, subscriber, payer, patient and claim loops is made of its rows.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "tests/claims/test_loop2010_fixture.h"
#include "tools/SamplePractice.h"

namespace {

// Expected names, streets, cities and notes are put in capitals because the file carries them so.
// States, middle names, credentials and ids are compared as stored, so the sample rows must
// already hold those in the file's form.
QString up(const QString& s) { return s.toUpper(); }
// Letters survive along with digits, which lets one helper serve zip codes, tax ids and diagnosis
// codes: "E11.9" becomes "E119" and "62701-1234" becomes "627011234".
QString digits(const QString& s) { return s.simplified().remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9]"))); }

// The sample with the windows and receiver settings a build needs.
class SampleBuild {
 public:
  // The practice is built first, because the receiver code, submitter and paths set below refer to
  // it. The forms are made and hooked into win() before a test can call the builder.
  SampleBuild() {
    root = TestEnv::makeDir(QStringLiteral("root"));
    SamplePractice::build({root, 6, QStringLiteral("tobrin")});
    ReceiverSettings& rs = receiverSettings();
    // receiverSettings() hands out one shared object, so it is reset to defaults first; otherwise
    // a value set by an earlier test would leak into this build.
    rs = ReceiverSettings();
    rs.PartnerCode = QStringLiteral("NAVICURE");
    rs.ReceiverCode = SamplePractice::receiverCode();
    rs.SubmitterID = SamplePractice::submitterId();
    rs.TransmissionMode = QStringLiteral("Test");
    rs.DataDirectory = SamplePractice::dataFolder(root);
    // The paths are joined without a separator, so dataFolder() has to return a folder name that
    // ends in a slash.
    rs.DataPath = rs.DataDirectory + QStringLiteral("MWDDF.ADD");
    rs.PracticeProductDirectory = rs.DataDirectory + QStringLiteral("Sablecrest/");
    rs.PracticeReceiverSettingsFile = rs.DataDirectory + rs.ReceiverCode + QStringLiteral(".ini");
    rs.WorkingDirectory = TestEnv::makeDir(QStringLiteral("work"));
    // The folder is emptied, hidden files included, because PayerRequirementsStopTheFile later
    // takes any file found there as output of its own build.
    QDir work(rs.WorkingDirectory);
    for (const QString& f : work.entryList(QDir::Files | QDir::Hidden)) work.remove(f);
    rs.EDIReportsDirectory = TestEnv::makeDir(QStringLiteral("reports"));
    options = std::make_unique<Tfrm837>();
    output = std::make_unique<TfrmOutput>();
    progressWindow = std::make_unique<TfrmProgress>();
    // win() gets plain pointers only; the unique_ptr members stay the owners, and the destructor
    // has to take the pointers back.
    win().frm837 = options.get();
    win().frmOutput = output.get();
    win().frmProgress = progressWindow.get();
    builder.prog = QStringLiteral("TOBRIN");
    // The variable is set for the whole process, so it outlives this object unless the destructor
    // unsets it.
    qputenv("SABLECREST_NOW", "2025-02-03T09:15:00");
  }
  // The body runs before the members are destroyed, so win() never points at a form that is
  // already gone.
  ~SampleBuild() {
    win().frm837 = nullptr;
    win().frmOutput = nullptr;
    win().frmProgress = nullptr;
    qunsetenv("SABLECREST_NOW");
  }

  QString root;
  std::unique_ptr<Tfrm837> options;
  std::unique_ptr<TfrmOutput> output;
  std::unique_ptr<TfrmProgress> progressWindow;
  // Declared last and therefore destroyed first, while the forms above still exist.
  Tfrm837p builder;
};

// One claim of the file: its segments by loop label.
struct ClaimBlock {
  // Each list keeps file order. billing is a copy of the loop shared by the group's claims, while
  // patientInfo (the PAT of 2000C) and patient stay empty when the subscriber is the patient.
  QStringList billing, subscriber, payer, patientInfo, patient, claim;
};

}  // namespace

// Reads the annotated file back into one block per claim, works out the same segments from the
// database rows, and compares whole lists, so a missing, extra or misplaced segment fails as well
// as a wrong value.
TEST(SampleLoops, EverySegmentOfTheLoopsComesFromThePracticeRows) {
  SampleBuild s;
  QString fileName;
  // The fifth argument asks for the annotated form, whose loop labels the parsing below depends
  // on; the last part of the test builds again with false.
  ASSERT_TRUE(s.builder.BuildAnsiFile(QStringList(), "NAVICURE", "P", false, true, fileName))
      << s.builder.ErrorText.toStdString();
  const QStringList lines = PracticeBuild::read(fileName).split(QRegularExpression(QStringLiteral("\r?\n")));

  // Split the file into claims; a claim carries its group's billing loop.
  QMap<QString, ClaimBlock> claims;  // by CLM01
  QStringList billing;
  ClaimBlock current;
  bool inClaim = false;
  // Stores the open claim under its CLM01: "CLM*ABC-4*110" is filed as "ABC-4", which requires CLM
  // to be the first segment labelled 2300. Without an open claim it does nothing, so it may be
  // called at every level change. A failed assertion leaves only the lambda, not the test.
  auto finish = [&] {
    if (!inClaim) return;
    ASSERT_FALSE(current.claim.isEmpty());
    const QString id = current.claim.first().section(u'*', 1, 1);
    current.billing = billing;
    claims.insert(id, current);
    current = ClaimBlock();
    inClaim = false;
  };
  for (const QString& line : lines) {
    // Blank lines and annotations give an empty text and are passed over.
    const LoopPractice::Segment seg = LoopPractice::segmentOf(line);
    if (seg.text.isEmpty()) continue;
    // HL03 of 20 opens a new billing provider. The open claim is finished before billing is
    // cleared, or the last claim of the previous group would be stored without its billing loop.
    if (seg.text.startsWith("HL*") && seg.text.endsWith("*20*1")) {
      finish();
      billing.clear();
      continue;
    }
    // HL03 of 22 opens a subscriber, and this is where a new claim block starts. It relies on one
    // claim per subscriber level; two would run together under the first CLM01 and the count below
    // would fall short.
    if (seg.text.startsWith("HL*") && seg.text.contains("*22*")) {
      finish();
      inClaim = true;
      continue;
    }
    // 2000A and 2010AA share a list, which is why the expected billing lines begin with PRV. The
    // patient's HL line is left out since its counters come from no row, and segments with other
    // labels are dropped.
    if (seg.label == kL2000A || seg.label == kL2010AA) billing << seg.text;
    else if (seg.label == kL2010BA) current.subscriber << seg.text;
    else if (seg.label == kL2010BB) current.payer << seg.text;
    else if (seg.label == kL2000C && !seg.text.startsWith("HL*")) current.patientInfo << seg.text;
    else if (seg.label == kL2010CA) current.patient << seg.text;
    else if (seg.label == kL2300) current.claim << seg.text;
  }
  // No further HL follows the last claim, so it has to be closed by hand.
  finish();

  auto db = Database::openPractice(receiverSettings().DataPath);
  // value(0) yields an empty map when there is no row, so a missing row shows up as blank elements
  // in the expected text and not as a crash. In MWEDI_ID, type 1 is read for the practice and type
  // 2 for the providers.
  const QVariantMap practice = db->rows(R"(SELECT * FROM "MWPRA")").value(0);
  const QVariantMap practiceIds = db->rows(R"(SELECT * FROM "MWEDI_ID" WHERE "ID Type" = 1)").value(0);
  const QList<QVariantMap> rows = db->rows(R"(
      SELECT c."Claim Number", c."Chart Number", c."Provider", c."Insurance Carrier 1", c."Diagnosis Code 1",
             c."Diagnosis Code 2", c."Note Reference Code", c."Claim Note",
             k."Insured #1", k."Insured Relationship Code #1", k."Policy Number #1", k."Group Number #1",
             k."Date of Injury/Illness", k."Date First Consulted", k."Prior Authorization No"
      FROM "MWCLA" c JOIN "MWCAS" k ON k."Case Number" = c."Case Number" ORDER BY c."Claim Number")");
  // Equal counts together with the lookup of each row's id below mean that no claim is missing or
  // extra. Two claims with one CLM01 would collapse in the map and lower its size.
  ASSERT_EQ(rows.size(), 6);
  ASSERT_EQ(claims.size(), 6);

  for (const QVariantMap& row : rows) {
    const QString chart = row["Chart Number"].toString();
    const QString claimNumber = row["Claim Number"].toString();
    SCOPED_TRACE((chart + "-" + claimNumber).toStdString());
    ASSERT_TRUE(claims.contains(chart + "-" + claimNumber));
    const ClaimBlock& b = claims[chart + "-" + claimNumber];
    const QVariantMap doctor = db->rows(R"(SELECT * FROM "MWPHY" WHERE "Code" = :c)", {{"c", row["Provider"]}}).value(0);
    const QVariantMap doctorIds =
        db->rows(R"(SELECT * FROM "MWEDI_ID" WHERE "ID Type" = 2 AND "Code" = :c)", {{"c", row["Provider"]}}).value(0);
    const QVariantMap carrier =
        db->rows(R"(SELECT * FROM "MWINS" WHERE "Code" = :c)", {{"c", row["Insurance Carrier 1"]}}).value(0);
    const QVariantMap patient = db->rows(R"(SELECT * FROM "MWPAT" WHERE "Chart Number" = :c)", {{"c", chart}}).value(0);
    // The insured is a patient row of its own, found by the case's Insured #1; for a dependent it
    // differs from the row of the claim's chart.
    const QVariantMap insured =
        db->rows(R"(SELECT * FROM "MWPAT" WHERE "Chart Number" = :c)", {{"c", row["Insured #1"]}}).value(0);
    // N3 gets a second element only when there is a second street line, so no trailing separator
    // is expected without one. The zip code loses its hyphen.
    auto address = [](const QVariantMap& r) {
      QString n3 = "N3*" + up(r["Street 1"].toString());
      if (!r["Street 2"].toString().isEmpty()) n3 += "*" + up(r["Street 2"].toString());
      return QStringList{n3, "N4*" + up(r["City"].toString()) + "*" + r["State"].toString() + "*" +
                                 digits(r["Zip Code"].toString())};
    };

    // Billing provider.
    QStringList billingExpected;
    // Claim type 2 bills under the practice: an organization name (NM1 entity 2) with the
    // practice's NPI, tax id and legacy number. Any other type bills under the provider as a
    // person (entity 1) with the provider's own ids.
    if (doctorIds["Provider Claim Type"].toInt() == 2) {
      billingExpected << "PRV*BI*PXC*" + practiceIds["Taxonomy Code"].toString()
                      << "NM1*85*2*" + up(practice["Practice Name"].toString()) + "*****XX*" +
                             practiceIds["NPI"].toString();
      billingExpected << address(practice);
      billingExpected << "REF*EI*" + digits(practiceIds["Tax ID"].toString())
                      << "REF*" + practiceIds["Legacy Qualifier 1"].toString() + "*" +
                             practiceIds["Legacy 1"].toString();
    } else {
      // A person's NM1 keeps the empty place for the name prefix, hence the two separators between
      // middle name and credentials.
      billingExpected << "PRV*BI*PXC*" + doctorIds["Taxonomy Code"].toString()
                      << "NM1*85*1*" + up(doctor["Last Name"].toString()) + "*" + up(doctor["First Name"].toString()) +
                             "*" + doctor["Middle Name"].toString() + "**" + doctor["Credentials"].toString() + "*XX*" +
                             doctorIds["NPI"].toString();
      billingExpected << address(doctor);
      billingExpected << "REF*EI*" + digits(doctorIds["Tax ID"].toString());
    }
    EXPECT_EQ(b.billing, billingExpected);

    // Subscriber; the patient loops only for a dependent.
    const bool self = row["Insured Relationship Code #1"].toString() == "18";
    QStringList subscriber = {"NM1*IL*1*" + up(insured["Last Name"].toString()) + "*" +
                              up(insured["First Name"].toString()) + "*" + insured["Middle Name"].toString() +
                              "***MI*" + row["Policy Number #1"].toString()};
    // Address and birth data stand here only when the subscriber is the patient; for a dependent
    // they are expected in the patient loop instead.
    if (self) {
      subscriber << address(insured);
      // The stored date loses its hyphens, 1980-04-05 becoming 19800405, and only the first letter
      // of the sex is sent.
      subscriber << "DMG*D8*" + insured["Date of Birth"].toString().remove('-') + "*" +
                        insured["Sex"].toString().left(1);
    }
    EXPECT_EQ(b.subscriber, subscriber);
    QStringList payer = {"NM1*PR*2*" + up(carrier["Name"].toString()) + "*****PI*" +
                         carrier["PrimaryClaimsPayerID"].toString()};
    payer << address(carrier);
    // A provider billing in person has the legacy number in the payer loop, while a practice has
    // its own in the billing loop above; the two cases exclude each other.
    if (!doctorIds["Legacy 1"].toString().isEmpty() && doctorIds["Provider Claim Type"].toInt() != 2)
      payer << "REF*" + doctorIds["Legacy Qualifier 1"].toString() + "*" + doctorIds["Legacy 1"].toString();
    EXPECT_EQ(b.payer, payer);
    if (self) {
      EXPECT_TRUE(b.patientInfo.isEmpty());
      EXPECT_TRUE(b.patient.isEmpty());
    } else {
      // 2000C carries the relationship code, here some value other than 18.
      EXPECT_EQ(b.patientInfo, QStringList({"PAT*" + row["Insured Relationship Code #1"].toString()}));
      // No id follows the middle name, because the policy number is sent only in the subscriber's
      // NM1*IL.
      QStringList p = {"NM1*QC*1*" + up(patient["Last Name"].toString()) + "*" + up(patient["First Name"].toString()) +
                       "*" + patient["Middle Name"].toString()};
      p << address(patient);
      p << "DMG*D8*" + patient["Date of Birth"].toString().remove('-') + "*" + patient["Sex"].toString().left(1);
      EXPECT_EQ(b.patient, p);
    }

    // Claim: CLM from the charges, the case's dates and references, the note,
    // the diagnoses in ICD-10.
    const Money total = Money::fromRaw(
        db->scalar(R"(SELECT SUM("Amount") FROM "MWTRN" WHERE "Claim Number" = :n)", {{"n", row["Claim Number"]}})
            .toLongLong());
    // The tail is fixed text, so it holds only for claims with place of service 11 and frequency
    // 1. A sample claim with other values needs it derived from the row.
    QStringList claim = {"CLM*" + chart + "-" + claimNumber + "*" + ANSI5010Segments::FormatAmount(total, true) +
                         "***11:B:1*Y*A*Y*Y"};
    if (!row["Date of Injury/Illness"].isNull())
      claim << "DTP*431*D8*" + row["Date of Injury/Illness"].toString().remove('-');
    if (!row["Date First Consulted"].isNull())
      claim << "DTP*454*D8*" + row["Date First Consulted"].toString().remove('-');
    if (!row["Prior Authorization No"].toString().isEmpty())
      claim << "REF*G1*" + row["Prior Authorization No"].toString();
    // In this sample only Medicare claims take the provider's CLIA number at claim level.
    if (carrier["Type"].toString() == "Medicare" && !doctor["CLIA Number"].toString().isEmpty())
      claim << "REF*X4*" + doctor["CLIA Number"].toString();
    claim << "REF*D9*" + claimNumber << "REF*EA*" + claimNumber;
    if (!row["Claim Note"].toString().isEmpty())
      claim << "NTE*" + row["Note Reference Code"].toString() + "*" + up(row["Claim Note"].toString());
    // ABK marks the principal diagnosis and ABF a further one, both in the same HI segment.
    QString hi = "HI*ABK:" + digits(row["Diagnosis Code 1"].toString());
    if (!row["Diagnosis Code 2"].toString().isEmpty()) hi += "*ABF:" + digits(row["Diagnosis Code 2"].toString());
    claim << hi;
    EXPECT_EQ(b.claim, claim);
  }

  // The optional rows of the sample show up somewhere: one onset date, one
  // authorization, one note, the group's state license and a provider's
  // payer-assigned number.
  const QString all = lines.join("\n");
  // The comparisons above also pass when a column is empty, since the expected line is then left
  // out too. These literals prove that each optional segment was really written at least once.
  for (const char* piece : {"DTP*431*D8*20250103", "REF*G1*PA55012", "NTE*ADD*", "REF*0B*036-118822", "REF*G2*RB77120",
                            "REF*X4*14D2041875"})
    EXPECT_TRUE(all.contains(piece)) << piece;

  // The same build without annotations holds the same segments.
  QString plain;
  // Nothing in the rows has changed since the first build, so the two files may differ only in
  // their annotations and in the segments filtered out below.
  ASSERT_TRUE(s.builder.BuildAnsiFile(QStringList(), "NAVICURE", "P", false, false, plain))
      << s.builder.ErrorText.toStdString();
  QStringList annotated;
  for (const QString& line : lines)
    if (const auto seg = LoopPractice::segmentOf(line); !seg.text.isEmpty()) annotated << seg.text;
  QStringList fileSegments = PracticeBuild::segments(PracticeBuild::read(plain));
  // The envelope segments are removed from the plain file only, as the annotated list is expected
  // to hold none of them. BHT is dropped on both sides, so a difference there between the two
  // builds does not count.
  fileSegments.erase(std::remove_if(fileSegments.begin(), fileSegments.end(),
                                    [](const QString& x) {
                                      return x.startsWith("ISA*") || x.startsWith("GS*") || x.startsWith("GE*") ||
                                             x.startsWith("IEA*") || x.startsWith("BHT*");
                                    }),
                     fileSegments.end());
  annotated.erase(std::remove_if(annotated.begin(), annotated.end(), [](const QString& x) { return x.startsWith("BHT*"); }),
                  annotated.end());
  EXPECT_EQ(fileSegments, annotated);
}

// The payer's hard requirements stop the file: each check's own text, and no
// file is left in the working folder.
TEST(SampleLoops, PayerRequirementsStopTheFile) {
  SampleBuild s;
  {
    // The rows are damaged after the sample is built and before the builder reads them. Each
    // update breaks one requirement, and the handle goes out of scope before the build starts.
    auto db = Database::openPractice(receiverSettings().DataPath);
    db->exec(R"(UPDATE "MWEDI_ID" SET "Tax ID" = '' WHERE "ID Type" = 2 AND "Code" = 'RPK')");
    // Five digits are a usable zip code elsewhere, but the billing provider needs all nine.
    db->exec(R"(UPDATE "MWPRA" SET "Zip Code" = '62701')");
    db->exec(R"(UPDATE "MWINS" SET "Diagnosis Code Set" = '1', "ICD 10 Effective Date" = NULL WHERE "Code" = 'BCB01')");
    db->exec(R"(UPDATE "MWPAT" SET "Sex" = '' WHERE "Chart Number" = 'NGUEM000')");
    db->exec(R"(UPDATE "MWPAT" SET "State" = 'ZZ' WHERE "Chart Number" = 'SMIJO000')");
  }
  QString fileName;
  // One build has to report all five problems, so the checks must go on collecting after the first
  // failure.
  EXPECT_FALSE(s.builder.BuildAnsiFile(QStringList(), "NAVICURE", "P", false, false, fileName));
  EXPECT_TRUE(fileName.isEmpty());
  EXPECT_TRUE(QDir(receiverSettings().WorkingDirectory).entryList(QDir::Files | QDir::Hidden).isEmpty());
  const QStringList errors = s.builder.ErrorText.split(u'\n', Qt::SkipEmptyParts);
  // Each text is looked up on its own, which leaves the order of the errors open and allows others
  // beside them.
  for (const QString& e :
       {QStringLiteral("No Tax ID or SSN found in provider information.(RPK)"),
        QStringLiteral("Billing Provider must have a 9 digit zip code. Check Practice Information."),
        QStringLiteral("The subscriber has an invalid state. For claim 1"),
        QStringLiteral("The patient must have a gender. Chart Number: NGUEM000 Case Number: 5"),
        QStringLiteral("Claim Number: 4. The Insurance setup Diagnosis Code Set is Code. Unable to determine ICD "
                       "version.")})
    EXPECT_TRUE(errors.contains(e)) << e.toStdString() << "\n" << s.builder.ErrorText.toStdString();
  EXPECT_TRUE(s.builder.ICDVersionMissing);
  // The errors head the output log.
  EXPECT_TRUE(s.output->Text().startsWith(errors.first()));
}
