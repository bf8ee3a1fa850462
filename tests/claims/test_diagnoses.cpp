#include <gtest/gtest.h>

#include "claims/ClaimDiagnoses.h"
#include "claims/DiagnosisPointers.h"
#include "claims/x12/X12Writer.h"

using namespace ClaimDiagnoses;

namespace {

Diagnosis dx(const char* code, const char* icd9, const char* icd9Desc, const char* icd10, const char* icd10Desc) {
  return {code, icd10Desc, icd9, icd9Desc, icd10, icd10Desc};
}

QString hi(const QList<ANSI5010Segments::HICode>& codes) {
  X12Writer x12;
  return ANSI5010Segments::WriteHI(x12, codes);
}

}  // namespace

// The version rule over the carrier's effective date (1 October) and the
// claim's dates of service, and over the code set without a date.
TEST(Diagnoses, IcdVersionRuleHasThreeOutcomes) {
  const QDate oct1(2015, 10, 1);
  const QString straddle =
      "Claim Number: 815 contains dates of service before and after the ICD10 Effective Date of the Insurance "
      "carrier. Claims can not contain both ICD9 and ICD10 codes.";
  const QString codeSet = "Claim Number: 815. The Insurance setup Diagnosis Code Set is Code. Unable to determine ICD "
                          "version.";
  struct Case {
    const char* what;
    QDate effective;
    QString set;
    QDate first, last;
    bool icd10;
    QString message;
    bool missing;
  };
  const Case cases[] = {
      {"after the date", oct1, "", QDate(2015, 10, 1), QDate(2015, 10, 3), true, "", false},
      {"straddling", oct1, "", QDate(2015, 9, 28), QDate(2015, 10, 2), false, straddle, false},
      {"last on the date itself straddles", oct1, "", QDate(2015, 9, 30), QDate(2015, 10, 1), false, straddle, false},
      {"before the date", oct1, "3", QDate(2015, 9, 1), QDate(2015, 9, 30), false, "", false},
      {"no charges compare as day 0", oct1, "", QDate(), QDate(), false, "", false},
      {"code set 3", QDate(), "3", QDate(2014, 1, 1), QDate(2014, 1, 1), true, "", false},
      {"code set 2", QDate(), "2", QDate(2020, 1, 1), QDate(2020, 1, 1), false, "", false},
      {"code set 1", QDate(), "1", QDate(2020, 1, 1), QDate(2020, 1, 1), false, codeSet, true},
      {"no code set", QDate(), "", QDate(2020, 1, 1), QDate(2020, 1, 1), false, codeSet, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const IcdVersion v = ChooseIcdVersion(ClaimForm::Professional, 815, c.effective, c.set, c.first, c.last);
    EXPECT_EQ(v.useIcd10, c.icd10);
    EXPECT_EQ(v.message, c.message);
    EXPECT_EQ(v.versionMissing, c.missing);
  }
  // The institutional form also asks for the version of a straddling claim.
  const IcdVersion inst =
      ChooseIcdVersion(ClaimForm::Institutional, 815, oct1, "", QDate(2015, 9, 28), QDate(2015, 10, 2));
  EXPECT_EQ(inst.message, straddle);
  EXPECT_TRUE(inst.versionMissing);
}

TEST(Diagnoses, HiCodesTextAndMissingCheck) {
  DiagnosisList list;
  list[0] = dx("E11.9", "250.00", "Diabetes", "E11.9", "Type 2 diabetes");
  list[2] = dx("I10", "401.9", "Hypertension", "I10", "Essential hypertension");

  // Position 2 stays an empty element; decimal points go.
  EXPECT_EQ(hi(ProfessionalDiagnosisCodes(list, true)), "HI*ABK:E119**ABF:I10~");
  EXPECT_EQ(hi(ProfessionalDiagnosisCodes(list, false)), "HI*BK:25000**BF:4019~");
  EXPECT_EQ(DiagnosisTextLines(ClaimForm::Professional, list, true),
            "D1: E11.9 Type 2 diabetes\rD3: I10 Essential hypertension\r");
  EXPECT_EQ(DiagnosisTextLines(ClaimForm::Professional, list, false), "D1: 250.00 Diabetes\rD3: 401.9 Hypertension\r");
  EXPECT_FALSE(ChosenVersionCodesMissing(list, true));

  // A known code without an ICD-10 code: left out of HI, reported.
  list[1] = dx("Z23", "V04.81", "Need for vaccination", "", "");
  EXPECT_EQ(hi(ProfessionalDiagnosisCodes(list, true)), "HI*ABK:E119**ABF:I10~");
  EXPECT_TRUE(ChosenVersionCodesMissing(list, true));
  EXPECT_FALSE(ChosenVersionCodesMissing(list, false));
  const QString text = DiagnosisTextLines(ClaimForm::Professional, list, true);
  EXPECT_EQ(MissingDiagnosisMessages(7, "Claim Note: see chart\r" + text),
            QStringList({"Claim 7 created an error. One or more of the Diagnosis Code is missing.",
                         "  Claim Note: see chart D1: E11.9 Type 2 diabetes D3: I10 Essential hypertension "}));

  // A claim code that the list does not hold counts in neither count.
  DiagnosisList unknown;
  unknown[0] = dx("", "", "", "", "");
  EXPECT_FALSE(ChosenVersionCodesMissing(unknown, true));
  EXPECT_EQ(hi(ProfessionalDiagnosisCodes(unknown, true)), "HI*ABK~");

  // The institutional text always has the D1 line.
  DiagnosisList second;
  second[2] = dx("I10", "401.9", "Hypertension", "I10", "Essential hypertension");
  EXPECT_EQ(DiagnosisTextLines(ClaimForm::Institutional, second, true), "D1:  \rD3: I10 Essential hypertension\r");
  EXPECT_EQ(DiagnosisTextLines(ClaimForm::Professional, second, true), "D3: I10 Essential hypertension\r");
}

TEST(Diagnoses, ConditionIndicators) {
  auto crc = [](const std::optional<ConditionIndicator>& c) {
    if (!c) return QStringLiteral("none");
    X12Writer x12;
    return ANSI5010Segments::WriteCRC(x12, c->category, c->indicator, c->conditions);
  };
  const ClaimForm P = ClaimForm::Professional, I = ClaimForm::Institutional;
  EXPECT_EQ(crc(EpsdtReferral(P, "AV", "S2", "")), "CRC*ZZ*Y*AV*S2~");
  EXPECT_EQ(crc(EpsdtReferral(P, "ST", "", "")), "CRC*ZZ*Y*ST~");
  EXPECT_EQ(crc(EpsdtReferral(P, "", "AV", "")), "CRC*ZZ*N*NU~");
  EXPECT_EQ(crc(EpsdtReferral(P, "NU", "AV", "")), "CRC*ZZ*N*NU~");
  EXPECT_EQ(crc(EpsdtReferral(P, "XX", "", "")), "none");
  EXPECT_EQ(crc(EpsdtReferral(I, "XX", "", "")), "CRC*ZZ*Y*XX~");
  EXPECT_EQ(crc(EpsdtReferral(I, "", "", "")), "CRC*ZZ*N*NU~");

  EXPECT_EQ(crc(VisionCondition("E1", "L2", false)), "CRC*E1*N*L2~");
  EXPECT_EQ(crc(VisionCondition("E3", "L5", true)), "CRC*E3*Y*L5~");
  EXPECT_EQ(crc(VisionCondition("E1", "L9", true)), "none");
  EXPECT_EQ(crc(VisionCondition("E4", "L1", true)), "none");

  EXPECT_EQ(crc(AmbulanceCertification({"01", "", "", "", ""})), "CRC*07*Y*01~");
  EXPECT_EQ(crc(AmbulanceCertification({"", "", "04", "", "09"})), "CRC*07*Y***04**09~");
  EXPECT_EQ(crc(AmbulanceCertification({})), "none");
  EXPECT_EQ(crc(HomeboundCondition()), "CRC*75*Y*IH~");

  X12Writer x12;
  const std::array<QString, 12> cr2 = SpinalManipulationValues("a", "Acute", "Lumbar");
  EXPECT_EQ(cr2[7], "A");
  EXPECT_EQ(cr2[9], "Acute");
  EXPECT_EQ(cr2[10], "Lumbar");
  EXPECT_EQ(ANSI5010Segments::WriteCR2(x12, cr2), "CR2********A**Acute*Lumbar~");

  QVariantMap ubf;
  for (int n = 18; n <= 28; ++n) ubf.insert(QStringLiteral("Condition_Code%1").arg(n), "");
  ubf["Condition_Code19"] = "A1";
  EXPECT_FALSE(SendsConditionCodes(ConditionCodes(QueryRow::fromValues(ubf))));
  ubf["Condition_Code18"] = "07";
  const QStringList codes = ConditionCodes(QueryRow::fromValues(ubf));
  EXPECT_TRUE(SendsConditionCodes(codes));
  EXPECT_EQ(ANSI5010Segments::WriteHIConditionCodes(x12, codes), "HI*BG:07*BG:A1~");
}

// The diagnoses read straight from the list rows are those read through the
// row made of them: blanks after a code, NULL fields, absent rows and rows of
// a list that lacks the code, for both forms (null texts stay null).
TEST(DiagnosesFromListRows, ReadAsThroughTheMadeRow) {
  const QVariant null(QMetaType::fromType<QString>());
  std::array<QueryRow, 12> rows;
  rows[0] = QueryRow::fromValues({{"Code 1", "J45  "}, {"Description", "Asthma "}, {"Code 2", "493.90"},
                                  {"Code 2 Description", "ASTHMA"}, {"Code 3", "J45.909 "}, {"Code 3 Description", ""}});
  rows[1] = QueryRow::fromValues({{"Code 1", "Z00"}, {"Description", null}, {"Code 2", null},
                                  {"Code 2 Description", null}, {"Code 3", "Z00.00"}, {"Code 3 Description", "Exam"}});
  rows[3] = QueryRow::fromValues({{"Code 1", 42}, {"Description", "  "}, {"Code 2", 7},
                                  {"Code 2 Description", "x"}, {"Code 3", null}, {"Code 3 Description", null}});
  for (ClaimForm form : {ClaimForm::Professional, ClaimForm::Institutional}) {
    const DiagnosisList expected = DiagnosesFromRow(DiagnosisRowOf(form, rows));
    const DiagnosisList direct = DiagnosesFromListRows(form, rows);
    for (size_t i = 0; i < 12; ++i) {
      for (auto field : {&Diagnosis::code, &Diagnosis::description, &Diagnosis::icd9, &Diagnosis::icd9Description,
                         &Diagnosis::icd10, &Diagnosis::icd10Description}) {
        EXPECT_EQ(direct[i].*field, expected[i].*field) << i;
        EXPECT_EQ((direct[i].*field).isNull(), (expected[i].*field).isNull()) << i;
      }
    }
  }
}

// The code row a professional build keeps for its lines gives every line the
// pointers the whole made row gives: codes with blanks after them, NULL
// codes, codes of only one version, absent rows.
TEST(CodeRowOf, LinesPointAsThroughTheMadeRow) {
  const QVariant null(QMetaType::fromType<QString>());
  auto listRow = [&](const QVariant& icd9, const QVariant& icd10) {
    return QueryRow::fromValues({{"Code 1", "C"}, {"Description", "d"}, {"Code 2", icd9},
                                 {"Code 2 Description", "x"}, {"Code 3", icd10}, {"Code 3 Description", null}});
  };
  std::array<QueryRow, 12> rows;
  rows[0] = listRow("493.90 ", "J45.909");
  rows[1] = listRow(null, "Z00.00  ");
  rows[2] = listRow("401.9", null);
  rows[4] = listRow("  ", "");
  rows[5] = listRow(7, "E11.9");
  rows[11] = listRow("V70.0", "Z00.01");
  const QueryRow made = DiagnosisRowOf(ClaimForm::Professional, rows);
  const QueryRow codes = CodeRowOf(DiagnosesFromListRows(ClaimForm::Professional, rows));
  for (int slot = 1; slot <= 12; ++slot) {
    for (const bool icd10 : {true, false}) {
      const QString column = DiagnosisPointers::CodeColumn(slot, icd10);
      EXPECT_EQ(codes.text(column), made.text(column)) << column.toStdString();
    }
  }
  for (const int flagged : {0x001, 0x003, 0x00f, 0x0f0, 0x830, 0xfff, 0x000}) {
    QVariantMap flags;
    for (int slot = 1; slot <= 12; ++slot) flags.insert(DiagnosisPointers::FlagColumn(slot), (flagged >> (slot - 1)) & 1);
    const QueryRow charge = QueryRow::fromValues(flags);
    for (const bool icd10 : {true, false})
      EXPECT_EQ(DiagnosisPointers::PointerText(codes, charge, icd10), DiagnosisPointers::PointerText(made, charge, icd10))
          << flagged << (icd10 ? " ICD-10" : " ICD-9");
  }
}
