#pragma once
#include <QString>

class QueryRow;

// The diagnosis pointers of a service line: which of the claim's twelve
// diagnosis positions the charge points at, as the text "1:3:4".
//
// A slot counts when the claim has a code of the chosen ICD version in it
// (the diagnosis query's "D0Code<n>" or "D9Code<n>") and the charge's flag
// for it is set. Slots 1 to 4 are always looked at; from slot 5 on a slot is
// skipped once the text has 7 characters, so a line never carries more than
// four pointers (1:2:3:4, or 1:2:10:11 with two-digit slots). An empty text
// means the line points at nothing the claim sends; the service line loops
// report that.
namespace DiagnosisPointers {

// The charge's flag column of a slot: "Diagnosis 1" to "Diagnosis 4", then
// "Diagnosis_5" to "Diagnosis_12".
QString FlagColumn(int slot);
// The diagnosis query's code column of a slot in the chosen version.
QString CodeColumn(int slot, bool useIcd10);

// The pointer text of a charge row (twelve flags) against the claim's
// diagnosis row (ClaimDiagnoses::DiagnosisQuerySql). An absent diagnosis row
// gives "".
QString PointerText(const QueryRow& diagnoses, const QueryRow& charge, bool useIcd10);

}  // namespace DiagnosisPointers
