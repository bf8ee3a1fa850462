#pragma once
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

#include "claims/x12/ANSI5010Segments.h"
#include "claims/ClaimSelection.h"

// The diagnoses and conditions of a claim's loop 2300: which ICD version a
// claim is sent in, the diagnosis codes of that version, the diagnosis text
// kept for the verification report, and the condition segments (CR2, CRC,
// HI condition codes) built from the case. Both 837 forms use the version
// rule and the diagnosis query; each difference between them is a
// ClaimForm argument.
namespace ClaimDiagnoses {

// One of the claim's twelve diagnosis positions, translated through the
// practice's diagnosis list (MWDIA). A claim code without a list row leaves
// every field empty.
struct Diagnosis {
  QString code;              // "DCode<n>": the claim's code as the list holds it (professional query only)
  QString description;       // "Desc<n>"
  QString icd9;              // "D9Code<n>": "Code 2"
  QString icd9Description;   // "D9esc<n>"
  QString icd10;             // "D0Code<n>": "Code 3"
  QString icd10Description;  // "D0esc<n>"

  const QString& codeOf(bool useIcd10) const { return useIcd10 ? icd10 : icd9; }
  const QString& descriptionOf(bool useIcd10) const { return useIcd10 ? icd10Description : icd9Description; }
};
using DiagnosisList = std::array<Diagnosis, 12>;

// The diagnosis query of a claim (parameter :claim): one row joining each of
// the claim's twelve diagnosis fields to its MWDIA row. The institutional
// query has no "DCode"/"Desc" columns.
QString DiagnosisQuerySql(ClaimForm form);
DiagnosisList DiagnosesFromRow(const QueryRow& row);
// The same row made from the list rows of the claim's twelve positions, for a
// build that reads each list row once: DiagnosisListSql (parameter :code)
// gives the list row of one code; a position without a code, or whose code
// the list lacks, has an absent row.
QString DiagnosisListSql();
QueryRow DiagnosisRowOf(ClaimForm form, const std::array<QueryRow, 12>& listRows);
// DiagnosesFromRow(DiagnosisRowOf(form, listRows)), read from the list rows
// themselves rather than through the made row's seventy-two columns.
DiagnosisList DiagnosesFromListRows(ClaimForm form, const std::array<QueryRow, 12>& listRows);
// One position of DiagnosesFromListRows: the diagnosis of one list row (an
// absent row leaves every field empty), for a build that keeps it by code.
Diagnosis DiagnosisOf(ClaimForm form, const QueryRow& listRow);
// The made row's code columns alone ("D9Code<n>", "D0Code<n>"), from the
// claim's diagnoses: what the pointers of its lines read of that row.
QueryRow CodeRowOf(const DiagnosisList& list);

// The ICD version rule. A carrier without an ICD-10 effective date is decided
// by its "Diagnosis Code Set" ("3" ICD-10, "2" ICD-9, anything else ICD-9
// with a message and the version marked missing). With an effective date the
// claim's first and last dates of service (over all its charges) decide; a claim on both sides of the date is sent
// as ICD-9 with a message, which in the institutional form also marks the
// version missing. A null date of service counts as the earliest date.
struct IcdVersion {
  bool useIcd10 = false;
  QString message;              // empty: no error
  bool versionMissing = false;  // the carrier needs the user's ICD version choice
};
IcdVersion ChooseIcdVersion(ClaimForm form, qint64 claimNumber, const QDate& icd10EffectiveDate,
                            const QString& diagnosisCodeSet, const QDate& firstDateOfService,
                            const QDate& lastDateOfService);

// Qualifiers by version.
QString PrincipalQualifier(bool useIcd10);  // "ABK" / "BK"
QString OtherQualifier(bool useIcd10);      // "ABF" / "BF"

// The professional HI: the twelve positions in the chosen version, the
// first as the principal diagnosis.
QList<ANSI5010Segments::HICode> ProfessionalDiagnosisCodes(const DiagnosisList& list, bool useIcd10);

// The diagnosis text of the verification report: "D<n>: " + code + " " +
// description + CR for each position with a code of the chosen version. The
// institutional text always carries the "D1: " line, even without a code.
QString DiagnosisTextLines(ClaimForm form, const DiagnosisList& list, bool useIcd10);

// Professional check: a claim code the list knows but that has no code of
// the chosen version.
bool ChosenVersionCodesMissing(const DiagnosisList& list, bool useIcd10);
// The two lines added for it (each then followed by a line feed).
QStringList MissingDiagnosisMessages(qint64 claimNumber, const QString& diagnosisText);

// ---------------------------------------------------------------------------
// Condition segments of the professional loop

// The values of a CRC segment.
struct ConditionIndicator {
  QString category;
  QString indicator;
  std::array<QString, 5> conditions{};
};

// Spinal manipulation: CR208 the nature of the condition (upper-cased),
// CR210 and CR211 the two condition descriptions.
std::array<QString, 12> SpinalManipulationValues(const QString& nature, const QString& description1,
                                                 const QString& description2);
// Ambulance certification: CRC*07*Y with the five condition codes, when one is given.
std::optional<ConditionIndicator> AmbulanceCertification(const std::array<QString, 5>& codes);
// Vision: category E1-E3 with condition L1-L5.
std::optional<ConditionIndicator> VisionCondition(const QString& category, const QString& conditionIndicator,
                                                  bool certificationApplies);
// Homebound: CRC*75*Y*IH.
ConditionIndicator HomeboundCondition();
// EPSDT referral. Professional: an empty first code or "NU" is "not referred"
// (ZZ*N*NU), AV, S2 and ST are referrals with the three codes, any other code
// sends nothing. Institutional: any first code is a referral.
std::optional<ConditionIndicator> EpsdtReferral(ClaimForm form, const QString& code1, const QString& code2,
                                                const QString& code3);

// The eleven condition codes of the UB04 data ("Condition_Code18" to "28");
// none is sent unless the first is given.
QStringList ConditionCodes(const QueryRow& ubf);
bool SendsConditionCodes(const QStringList& codes);
// The UB04 rows that send condition codes, with "Chart Number", "Case Number"
// and the eleven codes, for a build that reads them once.
QString CasesWithConditionCodesSql();
QString CaseKey(const QString& chartNumber, qint64 caseNumber);

}  // namespace ClaimDiagnoses
