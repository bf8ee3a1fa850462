// The health care code segments that close loop 2300 of the 837 institutional
// file: principal, admitting, reason-for-visit, external-cause and other
// diagnoses, other procedures, occurrence spans, occurrence, value and
// condition codes, and the claim's diagnosis text.
#include <array>

#include "claims/ClaimDiagnoses.h"
#include "claims/Tfrm837.h"
#include "claims/institutional/Tfrm837i.h"
#include "claims/x12/ANSI5010Segments.h"
#include "shell/TagSettings.h"

using namespace ANSI5010Segments;

namespace {

// The first three helpers return a bare qualifier for an HICode. Qualifier and code must name the
// same code set, so callers pass the version flag settled for the claim and not a setting of their
// own.
QString admittingQualifier(bool icd10) { return icd10 ? QStringLiteral("ABJ") : QStringLiteral("BJ"); }
QString reasonQualifier(bool icd10) { return icd10 ? QStringLiteral("APR") : QStringLiteral("PR"); }
QString externalCauseQualifier(bool icd10) { return icd10 ? QStringLiteral("ABN") : QStringLiteral("BN"); }
// Unlike the three above, this text already carries the element separator in front and the
// component separator behind, so it goes to WriteHIDated as it is and does not fit an HICode.
QString procedureQualifier(bool icd10) { return icd10 ? QStringLiteral("*BBQ:") : QStringLiteral("*BQ:"); }

// A date field of the UB04 data; a null date is absent.
QDate dateOf(const QueryRow& ubf, const QString& column) { return ubf.isNull(column) ? QDate() : ubf.date(column); }

}  // namespace

// The ICD version is settled before any segment is written, because the qualifiers below depend on
// it. Each UB04 group is then decided by its first box: with Value_Code39a blank, a code in
// Value_Code40a writes no value segment. Segments leave in the order of the blocks, so moving a
// block changes the file.
void Tfrm837i::writeDiagnosesAndCodes(bool diagnostic) {
  const QueryRow& claim = Ctx.Claim;
  const QueryRow& ubf = Ctx.UBF;
  const qint64 claimNo = claim.integer("Claim Number");
  // This choice splits the two visit diagnoses: an inpatient claim can send the admitting
  // diagnosis, any other claim the reasons for visit, and no claim both.
  const bool inpatient = Options().rgClaimType->itemIndex() == 1;
  auto annotate = [&](const QString& text) {
    if (diagnostic) WriteDiagnosticLine(text);
  };

  // The claim's diagnoses through the practice's list, each code's list row
  // read once per build.
  std::array<QueryRow, 12> listRows;
  {
    // The column names are made once, not for every claim.
    static const std::array<QString, 12> diagColumns = [] {
      std::array<QString, 12> c;
      // The index is one less than the number in the name: c[0] is "Diag1" and c[11] is "Diag12".
      for (size_t i = 0; i < 12; ++i) c[i] = QStringLiteral("Diag%1").arg(i + 1);
      return c;
    }();
    for (size_t i = 0; i < 12; ++i) {
      const QString code = claim.value(diagColumns[i]).toString();
      // A blank code leaves an empty row in its place instead of closing the gap, so positions
      // keep their meaning: with Diag3 blank, Diag4 still lands in listRows[3].
      if (code.isEmpty()) continue;
      // The cache is keyed by the code alone, so claims that share a diagnosis share one query.
      // The result is stored whatever it holds, and a repeated code is not queried again.
      auto found = Ctx.DiagnosisListRows.constFind(code);
      if (found == Ctx.DiagnosisListRows.constEnd())
        found = Ctx.DiagnosisListRows.insert(
            code, Query(QStringLiteral("qryDiagnosisList"), ClaimDiagnoses::DiagnosisListSql()).first({{"code", code}}));
      listRows[i] = found.value();
    }
    Ctx.Diagnosis = ClaimDiagnoses::DiagnosisRowOf(ClaimForm::Institutional, listRows);
  }
  const ClaimDiagnoses::DiagnosisList diagnoses = ClaimDiagnoses::DiagnosesFromListRows(ClaimForm::Institutional, listRows);
  {
    const ClaimDiagnoses::IcdVersion version = ClaimDiagnoses::ChooseIcdVersion(
        ClaimForm::Institutional, claimNo, Ctx.Payer.date("ICD 10 Effective Date"), Ctx.Payer.text("Diagnosis Code Set"),
        Ctx.ClaimTotals.date("FirstDOS"), Ctx.ClaimTotals.date("LastDOS"));
    UseICD10 = version.useIcd10;
    // The flag is only ever raised here, never lowered, so one claim without a version keeps it
    // set while later claims pass through.
    if (version.versionMissing) ICDVersionMissing = true;
    if (!version.message.isEmpty()) AddError(version.message);
  }
  // Taken only after the version choice has updated UseICD10; reading it earlier would give the
  // version of the claim before.
  const bool icd10 = UseICD10;

  annotate(QStringLiteral("    Princicipal Diagnosis - Medisoft Claim Diagnosis Code 1"));
  // The principal diagnosis is required; a bare qualifier would be rejected.
  if (diagnoses[0].codeOf(icd10).isEmpty())
    AddError(QStringLiteral("Claim %1-%2 has no principal diagnosis in %3: diagnosis code 1 has no code of that version.")
                 .arg(claim.text("Chart Number"))
                 .arg(claimNo)
                 .arg(icd10 ? QStringLiteral("ICD-10") : QStringLiteral("ICD-9")));
  // The code is the one of the claim's version: a list row with only an ICD-9 code gives an empty
  // text when icd10 is true, which is the case the error above reports.
  X12.write(WriteHI(X12, {{ClaimDiagnoses::PrincipalQualifier(icd10), diagnoses[0].codeOf(icd10)}}));

  // UB04 codes are not looked up in the diagnosis list or converted. They only receive the
  // qualifier of the claim's version, so they have to be entered in that version.
  if (inpatient && !ubf.text("Admitting_dx").isEmpty()) {
    annotate(QStringLiteral("    Admitting Diagnosis - Medisoft UB04 fields"));
    X12.write(WriteHI(X12, {{admittingQualifier(icd10), ubf.text("Admitting_dx")}}));
  }
  if (!inpatient && !ubf.text("Patient_Reason_dx70a").isEmpty()) {
    annotate(QStringLiteral("    Patients Reason for Visit - Medisoft UB04 fields"));
    const QString q = reasonQualifier(icd10);
    // The second and third reasons are handed to WriteHI without a test of their own; only the
    // first is checked here.
    X12.write(WriteHI(X12, {{q, ubf.text("Patient_Reason_dx70a")},
                            {q, ubf.text("Patient_Reason_dx70b")},
                            {q, ubf.text("Patient_Reason_dx70c")}}));
  }
  if (!ubf.text("ECI_dx72a").isEmpty()) {
    annotate(QStringLiteral("    External Cause of Injury - Medisoft UB04 fields"));
    const QString q = externalCauseQualifier(icd10);
    X12.write(WriteHI(X12, {{q, ubf.text("ECI_dx72a")}, {q, ubf.text("ECI_dx72b")}, {q, ubf.text("ECI_dx72c")}}));
  }
  // The loop starts at index 1 because the principal diagnosis has already gone out in its own
  // segment. Up to eleven codes follow, in claim order.
  if (!diagnoses[1].codeOf(icd10).isEmpty()) {
    QList<HICode> others;
    for (size_t i = 1; i < 12; ++i) others << HICode{ClaimDiagnoses::OtherQualifier(icd10), diagnoses[i].codeOf(icd10)};
    X12.write(WriteHI(X12, others));
  }

  // The text must be built after the version is known. It is kept in the context and also recorded
  // under the claim number, so both hold the same lines.
  Ctx.DiagnosisText = ClaimDiagnoses::DiagnosisTextLines(ClaimForm::Institutional, diagnoses, icd10);
  RecordDiagnosisCodes(claimNo, Ctx.DiagnosisText);

  if (!ubf.text("Other_Procedure_Box74A").isEmpty()) {
    annotate(QStringLiteral("    Other Procedure Information - Medisoft UB04 Fields"));
    static const std::array<std::pair<QString, QString>, 5> boxes = [] {
      std::array<std::pair<QString, QString>, 5> b;
      size_t i = 0;
      for (const char* box : {"A", "B", "C", "D", "E"}) {
        const QString letter = QString::fromLatin1(box);
        // The two columns spell the letter differently: the code is in Other_Procedure_Box74A, its
        // date in Other_Procedure_Box74a_DATE. Hence the toLower for the date only.
        b[i++] = {QStringLiteral("Other_Procedure_Box74") + letter,
                  QStringLiteral("Other_Procedure_Box74%1_DATE").arg(letter.toLower())};
      }
      return b;
    }();
    QList<DatedCode> procedures;
    // A code whose date is null is still added, with an invalid QDate in place of the date.
    for (const auto& [codeColumn, dateColumn] : boxes) procedures << DatedCode{ubf.text(codeColumn), dateOf(ubf, dateColumn)};
    X12.write(WriteHIDated(X12, procedureQualifier(icd10), procedures));
  }

  if (!ubf.text("Occurrence_Code35a").isEmpty()) {
    annotate(QStringLiteral("    Occurence Span Information - Medisoft UB04 Fields"));
    X12.write(WriteHIOccurrenceSpans(
        X12,
        {ubf.text("Occurrence_Code35a"), dateOf(ubf, QStringLiteral("Occurrence_Code35a_FromDate")),
         dateOf(ubf, QStringLiteral("Occurrence_Code35a_ToDate"))},
        {ubf.text("Occurrence_Code36a"), dateOf(ubf, QStringLiteral("Occurrence_Code36a_FromDate")),
         dateOf(ubf, QStringLiteral("Occurrence_Code36a_ToDate"))}));
  }

  if (!ubf.text("Occurrence_Code31A").isEmpty()) {
    annotate(QStringLiteral("    Occurence Information - Medisoft UB04 Fields"));
    // The boxes run across a row before going down: 31a, 32a, 33a, 34a, then 31b to 34b. This
    // order becomes the order of the codes handed to the segment.
    static const std::array<std::pair<QString, QString>, 8> boxes = [] {
      std::array<std::pair<QString, QString>, 8> b;
      size_t i = 0;
      for (const char* row : {"a", "b"})
        for (int box = 31; box <= 34; ++box) {
          const QString code = QStringLiteral("Occurrence_Code%1%2").arg(box).arg(QLatin1String(row));
          b[i++] = {code, code + QStringLiteral("_Date")};
        }
      return b;
    }();
    QList<DatedCode> occurrences;
    for (const auto& [codeColumn, dateColumn] : boxes) occurrences << DatedCode{ubf.text(codeColumn), dateOf(ubf, dateColumn)};
    X12.write(WriteHIOccurrenceCodes(X12, occurrences));
  }

  if (!ubf.text("Value_Code39a").isEmpty()) {
    annotate(QStringLiteral("    Value Information - Medisoft UB04 Fields"));
    // Three boxes in each of four rows make twelve pairs, again row by row: 39a, 40a, 41a, 39b and
    // so on to 41d.
    static const std::array<std::pair<QString, QString>, 12> boxes = [] {
      std::array<std::pair<QString, QString>, 12> b;
      size_t i = 0;
      for (const char* row : {"a", "b", "c", "d"})
        for (int box = 39; box <= 41; ++box) {
          const QString code = QStringLiteral("Value_Code%1%2").arg(box).arg(QLatin1String(row));
          b[i++] = {code, code + QStringLiteral("_Amount")};
        }
      return b;
    }();
    // A null amount becomes an empty text and not a zero, so a missing amount stays distinct from
    // a stored 0.
    QList<ValueCode> values;
    // The amount as its decimal text (125.5), never the stored count.
    for (const auto& [code, amountColumn] : boxes)
      values << ValueCode{ubf.text(code), ubf.isNull(amountColumn) ? QString() : ubf.money(amountColumn).toString()};
    X12.write(WriteHIValueCodes(X12, values));
  }

  // Unlike the groups above, no first box decides here. The same list is tested by
  // SendsConditionCodes and then written, so the test and the segment cannot disagree.
  const QStringList conditions = ClaimDiagnoses::ConditionCodes(ubf);
  if (ClaimDiagnoses::SendsConditionCodes(conditions)) {
    annotate(QStringLiteral("    Condition Information - Medisoft Condition Codes"));
    X12.write(WriteHIConditionCodes(X12, conditions));
  }
}
