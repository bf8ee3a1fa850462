#pragma once
#include <QString>

#include "claims/ClaimSelection.h"

// Rules that turn practice values into single elements of the subscriber
// segment SBR and the claim segment CLM. Pure: the builders pass the values of
// their current rows (see Tfrm837p for the forms that read them).
namespace ClaimElementRules {

// SBR09 claim filing indicator from the payer's insurance type ("Type" of
// MWINS). The institutional form knows no HMO, PPO or non-federal codes.
QString GetSBR09(const QString& insuranceType, ClaimForm form = ClaimForm::Professional);

// SBR03 group or policy number: the billed policy's group number, except that
// "NONE" counts as no number and that a few payers without one want the plan
// name (or "EP1" for an EPSDT case).
QString GetSBR03(const QString& groupNumber, const QString& payerId, const QString& planName, bool epsdt,
                 ClaimForm form = ClaimForm::Professional);

// SBR05 Medicare secondary payer type from the case's "Insurance_Type_Code".
QString GetSBR05(const QString& insuranceTypeCode);

// The other payer's SBR of loop 2320.
// SBR09 from the other payer's "Type". The two forms read the military
// programs and the non-federal plans differently.
QString GetOtherPayerSBR09(const QString& insuranceType, ClaimForm form);
// SBR02, the other insured's relationship to the patient: the professional
// form keeps the case's codes 18, 01 and 19, the institutional form maps the
// case's relationship text ("Self", "Spouse", "Child"); anything else is G8.
QString GetOtherPayerSBR02(const QString& relationship, ClaimForm form);
// SBR03: the other policy's group number; "NONE" counts as none.
QString GetOtherPayerSBR03(const QString& groupNumber);

QString GetCLM06(bool providerSignatureOnFile);      // provider signature: "Y" / "N"
QString GetCLM07(bool acceptAssignment);             // assignment: "A" / "C"
QString GetCLM08(bool acceptAssignment);             // benefits assignment: "Y" / "N"
QString GetCLM09(bool patientSignatureOnFile);       // release of information: "Y" / "I"
// Related causes from the case's "Related to Accident" and "Related To Employment".
QString GetCLM11(const QString& relatedToAccident, bool relatedToEmployment);
// Special program code: only 02, 03, 05 and 09 are sent.
QString GetCLM12(const QString& specialProgramCode);

}  // namespace ClaimElementRules
