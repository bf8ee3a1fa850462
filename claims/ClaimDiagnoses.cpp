/*
 * Turns a claim's twelve diagnosis positions and its condition fields into values for the claim's
 * segments, doing no database access itself: it returns SQL text for the caller to run and reads
 * the rows handed back. A DiagnosisList comes either from the joined claim row (DiagnosesFromRow)
 * or from twelve separate list rows (DiagnosesFromListRows). ChooseIcdVersion gives the useIcd10
 * flag, which must be known before the codes, text lines and missing-code check can be taken from
 * that list. The condition functions do not depend on the list. The only state kept between calls
 * is constant column names and SQL, built on first use.
 */
#include "claims/ClaimDiagnoses.h"

#include "claims/x12/X12Writer.h"

namespace ClaimDiagnoses {

using ANSI5010Segments::HICode;
using ANSI5010Segments::InCodeList;

namespace {

// The claim's diagnosis fields by position: the first four have the older
// names, the rest the newer ones.
QString claimDiagnosisField(int n) {
  // Position 4 gives "Diagnosis Code 4" and position 5 gives "Diagnosis_Code5"; the join quotes
  // the result as a column name, so the spaces and underscores must match the table exactly.
  return n <= 4 ? QStringLiteral("Diagnosis Code %1").arg(n) : QStringLiteral("Diagnosis_Code%1").arg(n);
}

// Day 0 of the practice database's dates: a null date compares as it.
QDate orDayZero(const QDate& d) { return d.isValid() ? d : QDate(1899, 12, 30); }

// The diagnosis query's column names of the twelve positions, made once.
struct DiagnosisColumns {
  // Index i holds the names of position i + 1. These strings must stay equal to the aliases
  // written in makeDiagnosisQuerySql, because DiagnosesFromRow finds the query's columns by them.
  std::array<QString, 12> code, description, icd9, icd9Description, icd10, icd10Description;
  DiagnosisColumns() {
    for (int n = 1; n <= 12; ++n) {
      code[n - 1] = QStringLiteral("DCode%1").arg(n);
      description[n - 1] = QStringLiteral("Desc%1").arg(n);
      icd9[n - 1] = QStringLiteral("D9Code%1").arg(n);
      icd9Description[n - 1] = QStringLiteral("D9esc%1").arg(n);
      icd10[n - 1] = QStringLiteral("D0Code%1").arg(n);
      icd10Description[n - 1] = QStringLiteral("D0esc%1").arg(n);
    }
  }
};

// Joins the diagnosis list twelve times under the aliases d1 to d12, one for each claim field. The
// order of columns within a position is repeated in DiagnosisRowOf, so a column added here has to
// be added there too.
QString makeDiagnosisQuerySql(ClaimForm form) {
  QStringList columns, joins;
  for (int n = 1; n <= 12; ++n) {
    const QString d = QStringLiteral("d%1").arg(n);
    // Leaving these two columns out is what later tells DiagnosesFromRow that a row is
    // institutional.
    if (form == ClaimForm::Professional)
      columns << QStringLiteral("%1.\"Code 1\" AS \"DCode%2\", %1.\"Description\" AS \"Desc%2\"").arg(d).arg(n);
    columns << QStringLiteral("%1.\"Code 2\" AS \"D9Code%2\", %1.\"Code 2 Description\" AS \"D9esc%2\", "
                              "%1.\"Code 3\" AS \"D0Code%2\", %1.\"Code 3 Description\" AS \"D0esc%2\"")
                   .arg(d)
                   .arg(n);
    // A left join keeps the claim's row when a position is blank or its code is not in the list;
    // that position's columns are then null.
    joins << QStringLiteral("LEFT JOIN \"MWDIA\" %1 ON %1.\"Code 1\" = c.\"%2\"").arg(d, claimDiagnosisField(n));
  }
  // The two-argument arg() fills both places in one pass, so nothing inside the joined text is
  // taken for a placeholder. The claim number stays a bound parameter.
  return QStringLiteral("SELECT %1 FROM \"MWCLA\" c %2 WHERE c.\"Claim Number\" = :claim")
      .arg(columns.join(QStringLiteral(", ")), joins.join(QLatin1Char(' ')));
}

}  // namespace

QString DiagnosisQuerySql(ClaimForm form) {
  static const QString professional = makeDiagnosisQuerySql(ClaimForm::Professional),
                       institutional = makeDiagnosisQuerySql(ClaimForm::Institutional);
  return form == ClaimForm::Professional ? professional : institutional;
}

QString DiagnosisListSql() {
  return QStringLiteral("SELECT \"Code 1\", \"Description\", \"Code 2\", \"Code 2 Description\", \"Code 3\", "
                        "\"Code 3 Description\" FROM \"MWDIA\" WHERE \"Code 1\" = :code");
}

// Gives rows from separate list lookups the same shape as the joined query's row, so
// DiagnosesFromRow can read either. listRows[0] is position 1.
QueryRow DiagnosisRowOf(ClaimForm form, const std::array<QueryRow, 12>& listRows) {
  static const DiagnosisColumns names;
  // Column names in the order of DiagnosisQuerySql, made once per form.
  auto columnsOf = [](ClaimForm f) {
    QStringList c;
    for (size_t i = 0; i < 12; ++i) {
      if (f == ClaimForm::Professional) c << names.code[i] << names.description[i];
      c << names.icd9[i] << names.icd9Description[i] << names.icd10[i] << names.icd10Description[i];
    }
    return std::make_shared<const QueryColumns>(c);
  };
  // Rows of one form share a single column set, so making a row allocates only its values.
  static const std::shared_ptr<const QueryColumns> professional = columnsOf(ClaimForm::Professional),
                                                    institutional = columnsOf(ClaimForm::Institutional);
  static const QString code1 = QStringLiteral("Code 1"), description = QStringLiteral("Description"),
                       code2 = QStringLiteral("Code 2"), description2 = QStringLiteral("Code 2 Description"),
                       code3 = QStringLiteral("Code 3"), description3 = QStringLiteral("Code 3 Description");
  std::vector<QVariant> values;
  // Twelve positions of six values is the professional size; an institutional row uses 48 of them.
  values.reserve(72);
  // Values are matched to columns by order alone, so the pushes below must follow the order in
  // columnsOf.
  for (const QueryRow& r : listRows) {
    if (form == ClaimForm::Professional) {
      values.push_back(r.value(code1));
      values.push_back(r.value(description));
    }
    values.push_back(r.value(code2));
    values.push_back(r.value(description2));
    values.push_back(r.value(code3));
    values.push_back(r.value(description3));
  }
  return QueryRow(form == ClaimForm::Professional ? professional : institutional, std::move(values));
}

Diagnosis DiagnosisOf(ClaimForm form, const QueryRow& r) {
  static const QString code1 = QStringLiteral("Code 1"), description = QStringLiteral("Description"),
                       code2 = QStringLiteral("Code 2"), description2 = QStringLiteral("Code 2 Description"),
                       code3 = QStringLiteral("Code 3"), description3 = QStringLiteral("Code 3 Description");
  Diagnosis d;
  // For the institutional form code and description stay empty even when the list row holds them,
  // as they would after DiagnosesFromRow.
  if (form == ClaimForm::Professional) {
    d.code = r.text(code1);
    d.description = r.text(description);
  }
  d.icd9 = r.text(code2);
  d.icd9Description = r.text(description2);
  d.icd10 = r.text(code3);
  d.icd10Description = r.text(description3);
  return d;
}

DiagnosisList DiagnosesFromListRows(ClaimForm form, const std::array<QueryRow, 12>& listRows) {
  DiagnosisList list;
  for (size_t i = 0; i < 12; ++i) list[i] = DiagnosisOf(form, listRows[i]);
  return list;
}

QueryRow CodeRowOf(const DiagnosisList& list) {
  static const DiagnosisColumns names;
  static const std::shared_ptr<const QueryColumns> columns = [] {
    QStringList c;
    for (size_t i = 0; i < 12; ++i) c << names.icd9[i] << names.icd10[i];
    return std::make_shared<const QueryColumns>(c);
  }();
  // Filled in the order of the columns above: D9Code1, D0Code1, D9Code2, D0Code2 and so on, 24 in
  // all.
  std::vector<QVariant> values;
  values.reserve(24);
  for (const Diagnosis& d : list) {
    values.emplace_back(d.icd9);
    values.emplace_back(d.icd10);
  }
  return QueryRow(columns, std::move(values));
}

DiagnosisList DiagnosesFromRow(const QueryRow& row) {
  static const DiagnosisColumns names;
  DiagnosisList list;
  // The form is read from the row itself: only a professional row has a "DCode1" column, and the
  // test is for the column, not for a value in it.
  const bool professional = row.has(names.code[0]);
  for (size_t i = 0; i < 12; ++i) {
    Diagnosis& d = list[i];
    if (professional) {
      d.code = row.text(names.code[i]);
      d.description = row.text(names.description[i]);
    }
    d.icd9 = row.text(names.icd9[i]);
    d.icd9Description = row.text(names.icd9Description[i]);
    d.icd10 = row.text(names.icd10[i]);
    d.icd10Description = row.text(names.icd10Description[i]);
  }
  return list;
}

IcdVersion ChooseIcdVersion(ClaimForm form, qint64 claimNumber, const QDate& icd10EffectiveDate,
                            const QString& diagnosisCodeSet, const QDate& firstDateOfService,
                            const QDate& lastDateOfService) {
  IcdVersion v;
  // Without an effective date the dates of service play no part, and the carrier's code set alone
  // decides.
  if (!icd10EffectiveDate.isValid()) {
    if (diagnosisCodeSet == QLatin1String("3")) {
      v.useIcd10 = true;
    } else if (diagnosisCodeSet != QLatin1String("2")) {
      v.message = QStringLiteral(
                      "Claim Number: %1. The Insurance setup Diagnosis Code Set is Code. Unable to determine ICD "
                      "version.")
                      .arg(claimNumber);
      v.versionMissing = true;
    }
    return v;
  }
  // A null first date with a real last date after the effective date therefore lands in the mixed
  // case below, while two null dates give ICD-9 for a modern effective date.
  const QDate first = orDayZero(firstDateOfService), last = orDayZero(lastDateOfService);
  // The effective date itself counts as ICD-10. With 2015-10-01, a claim from 2015-10-01 on is
  // ICD-10, one ending 2015-09-30 is ICD-9, and one from 2015-09-28 to 2015-10-02 reaches the last
  // branch.
  if (icd10EffectiveDate <= first) {
    v.useIcd10 = true;
  } else if (icd10EffectiveDate > last) {
    v.useIcd10 = false;
  } else {
    // useIcd10 keeps its default of false here, so the caller gets a usable version along with the
    // message.
    v.message = QStringLiteral(
                    "Claim Number: %1 contains dates of service before and after the ICD10 Effective Date of the "
                    "Insurance carrier. Claims can not contain both ICD9 and ICD10 codes.")
                    .arg(claimNumber);
    // The institutional dialog offers the version choice for such a claim
    // too; the professional one only reports it.
    v.versionMissing = form == ClaimForm::Institutional;
  }
  return v;
}

QString PrincipalQualifier(bool useIcd10) { return useIcd10 ? QStringLiteral("ABK") : QStringLiteral("BK"); }

QString OtherQualifier(bool useIcd10) { return useIcd10 ? QStringLiteral("ABF") : QStringLiteral("BF"); }

// The result has twelve entries whatever the claim holds; a position without a code of the chosen
// version stays in place with an empty code.
QList<HICode> ProfessionalDiagnosisCodes(const DiagnosisList& list, bool useIcd10) {
  QList<HICode> codes;
  for (int i = 0; i < 12; ++i)
    codes << HICode{i == 0 ? PrincipalQualifier(useIcd10) : OtherQualifier(useIcd10), list[i].codeOf(useIcd10)};
  return codes;
}

QString DiagnosisTextLines(ClaimForm form, const DiagnosisList& list, bool useIcd10) {
  QString text;
  for (int i = 0; i < 12; ++i) {
    const Diagnosis& d = list[i];
    const bool always = form == ClaimForm::Institutional && i == 0;
    // Skipped positions do not renumber the rest: codes in positions 1 and 3 give lines D1 and D3.
    if (!always && d.codeOf(useIcd10).isEmpty()) continue;
    text += QStringLiteral("D%1: ").arg(i + 1) + d.codeOf(useIcd10) + QLatin1Char(' ') + d.descriptionOf(useIcd10) +
            QLatin1Char('\r');
  }
  return text;
}

// Compares counts, not positions. It relies on a professional list, where code is filled for each
// position found in the diagnosis list; an institutional list leaves code empty, so known would
// stay 0. With three listed codes of which two have an ICD-10 code, 3 and 2 differ and the result
// is true.
bool ChosenVersionCodesMissing(const DiagnosisList& list, bool useIcd10) {
  int known = 0, chosen = 0;
  for (const Diagnosis& d : list) {
    if (!d.code.isEmpty()) ++known;
    if (!d.codeOf(useIcd10).isEmpty()) ++chosen;
  }
  return known != chosen;
}

QStringList MissingDiagnosisMessages(qint64 claimNumber, const QString& diagnosisText) {
  // Works on a copy, since the line breaks that DiagnosisTextLines puts after each diagnosis would
  // otherwise split the second message.
  QString flat = diagnosisText;
  flat.replace(QLatin1Char('\r'), QLatin1Char(' '));
  return {QStringLiteral("Claim %1 created an error. One or more of the Diagnosis Code is missing.").arg(claimNumber),
          QStringLiteral("  ") + flat};
}

std::array<QString, 12> SpinalManipulationValues(const QString& nature, const QString& description1,
                                                 const QString& description2) {
  // Index k holds element k + 1 of the segment, so 7, 9 and 10 are CR208, CR210 and CR211; the
  // others stay empty.
  std::array<QString, 12> values{};
  values[7] = nature.toUpper();
  values[9] = description1;
  values[10] = description2;
  return values;
}

std::optional<ConditionIndicator> AmbulanceCertification(const std::array<QString, 5>& codes) {
  // One filled code in any place is enough, and all five are then passed on with blanks where they
  // were: a code in the third place alone stays third.
  for (const QString& c : codes)
    if (!c.isEmpty()) return ConditionIndicator{QStringLiteral("07"), QStringLiteral("Y"), codes};
  return std::nullopt;
}

std::optional<ConditionIndicator> VisionCondition(const QString& category, const QString& conditionIndicator,
                                                  bool certificationApplies) {
  // Both values must be in their lists or nothing is returned. certificationApplies does not
  // suppress the condition, it only turns the indicator to N: E1 with L3 and false gives E1, N,
  // L3.
  if (!InCodeList(category, QStringLiteral(";E1;E2;E3;")) ||
      !InCodeList(conditionIndicator, QStringLiteral(";L1;L2;L3;L4;L5;")))
    return std::nullopt;
  return ConditionIndicator{category, certificationApplies ? QStringLiteral("Y") : QStringLiteral("N"),
                            {conditionIndicator}};
}

ConditionIndicator HomeboundCondition() {
  return {QStringLiteral("75"), QStringLiteral("Y"), {QStringLiteral("IH")}};
}

std::optional<ConditionIndicator> EpsdtReferral(ClaimForm form, const QString& code1, const QString& code2,
                                                const QString& code3) {
  const ConditionIndicator notReferred{QStringLiteral("ZZ"), QStringLiteral("N"), {QStringLiteral("NU")}};
  const ConditionIndicator referred{QStringLiteral("ZZ"), QStringLiteral("Y"), {code1, code2, code3}};
  // Decided before the code list is checked, because the institutional form accepts any first
  // code.
  if (form == ClaimForm::Institutional) return code1.isEmpty() ? notReferred : referred;
  // "NU" has to be in this list to get past the check; the next line then makes it "not referred".
  // The second and third codes are never checked and are dropped when there is no referral.
  if (!code1.isEmpty() && !InCodeList(code1, QStringLiteral(";AV;NU;S2;ST;"))) return std::nullopt;
  if (code1.isEmpty() || code1 == QLatin1String("NU")) return notReferred;
  return referred;
}

QStringList ConditionCodes(const QueryRow& ubf) {
  static const QStringList columns = [] {
    QStringList c;
    for (int n = 18; n <= 28; ++n) c << QStringLiteral("Condition_Code%1").arg(n);
    return c;
  }();
  // Holds eleven entries, blanks included, so entry 0 is Condition_Code18 and entry 10 is
  // Condition_Code28.
  QStringList codes;
  for (const QString& column : columns) codes << ubf.text(column);
  return codes;
}

// Only the first entry counts: a list with codes from the second on but a blank first sends none.
// The WHERE clause of CasesWithConditionCodesSql applies the same rule and must change with it.
bool SendsConditionCodes(const QStringList& codes) { return !codes.isEmpty() && !codes.first().isEmpty(); }

QString CasesWithConditionCodesSql() {
  QStringList columns;
  for (int n = 18; n <= 28; ++n) columns << QStringLiteral("\"Condition_Code%1\"").arg(n);
  return QStringLiteral("SELECT \"Chart Number\", \"Case Number\", %1 FROM \"MWUBF\" "
                        "WHERE \"Condition_Code18\" IS NOT NULL AND \"Condition_Code18\" <> ''")
      .arg(columns.join(QStringLiteral(", ")));
}

// The null character keeps the two parts apart: without it chart "AB1" with case 23 and chart
// "AB12" with case 3 would both give "AB123". Lookups must build their key here too.
QString CaseKey(const QString& chartNumber, qint64 caseNumber) {
  return chartNumber + QChar(0) + QString::number(caseNumber);
}

}  // namespace ClaimDiagnoses
