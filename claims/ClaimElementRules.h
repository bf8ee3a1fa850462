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

QString GetCLM06(bool providerSignatureOnFile);      // provider signature: "Y" / "N"
QString GetCLM07(bool acceptAssignment);             // assignment: "A" / "C"
QString GetCLM08(bool acceptAssignment);             // benefits assignment: "Y" / "N"
QString GetCLM09(bool patientSignatureOnFile);       // release of information: "Y" / "I"
// Related causes from the case's "Related to Accident" and "Related To Employment".
QString GetCLM11(const QString& relatedToAccident, bool relatedToEmployment);
// Special program code: only 02, 03, 05 and 09 are sent.
QString GetCLM12(const QString& specialProgramCode);

}  // namespace ClaimElementRules
