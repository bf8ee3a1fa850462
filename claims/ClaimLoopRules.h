#pragma once
#include <QList>
#include <QString>

#include "claims/ClaimSelection.h"
#include "claims/x12/X12Writer.h"

// Small rules that the loop builders of both 837 forms share: the address and
// identifier checks of the party loops, the relationship code of the patient
// level, the claim identifiers and the references and attachment of loop
// 2300. Where the two forms differ, the rule takes the ClaimForm and the
// difference is spelt out beside it.
namespace ClaimLoopRules {

// ---------------------------------------------------------------------------
// Addresses and identifiers of the party loops

// A state passes when it is given and, upper-cased, is one of the 55 codes.
bool StatePasses(const QString& state);
// The zip code's letters and digits, counted.
int ZipLength(const QString& zip);
// The billing provider needs the nine-digit zip; subscriber, patient and
// employer addresses take five or nine.
bool ZipIsNine(const QString& zip);
bool ZipIsFiveOrNine(const QString& zip);
// Tax ids and social security numbers as the professional file sends them:
// letters and digits only (12-3456789 is sent 123456789).
QString IdentifierDigits(const QString& value);
// Name parts joined with single blanks; empty parts are left out.
QString JoinName(const QStringList& parts);

// Legacy identifiers of an identifier row. Loop 2010AA sends only the
// qualifiers of kBillingLegacyQualifiers, loop 2010BB those of
// kPayerLegacyQualifiers. The qualifier is looked for within the list text,
// upper-cased ("0b" is sent as "0B").
inline constexpr const char* kBillingLegacyQualifiers = ";0B;1G;";
inline constexpr const char* kPayerLegacyQualifiers = ";G2;LU;2U;EI;FY;NF;";
struct LegacyId {
  QString value;
  QString qualifier;
};
// "Legacy 1" and "Legacy 2" with their qualifiers, in that order.
QList<LegacyId> LegacyIds(const QueryRow& identifierRow);
bool LegacyIdSent(const LegacyId& id, const QString& qualifierList);
// The REF segments of the ids that are sent, in order.
QString WriteLegacyREFs(X12Writer& x12, const QList<LegacyId>& ids, const QString& qualifierList);

// The pay-to address loop 2010AB of both forms: NM1*87*2, then N3 when the
// first street line is given and N4 when city, state or zip is (MWBSP row).
// The professional form also checks the state.
QString WritePayToAddress(X12Writer& x12, const QueryRow& payTo);

// ---------------------------------------------------------------------------
// Patient level

// PAT01 of a patient who is not the subscriber. The professional form reads
// the case's relationship code and keeps the codes the guide allows; the
// institutional form maps the case's relationship text ("Child" gives "19").
// Every other value is "21" (unknown).
QString PatientRelationshipCode(ClaimForm form, const QString& relationship);

// ---------------------------------------------------------------------------
// Claim identifiers and references of loop 2300

// CLM01 and the control number of a workers' compensation attachment: the
// chart number, "-", the claim number (CHART01-815).
QString ClaimIdentifier(const QString& chartNumber, qint64 claimNumber);

// The claim identifier reference (REF*D9): the practice's unique id in front
// of the claim number for the clearinghouse submitters that keep several
// practices under one account.
struct ClaimIdentifierInputs {
  QString partnerCode;
  QString submitterId;
  QString uniquePracticeId;
  QString careVuPracticeIdSubmitters;    // each id between ';'
  QString availityPracticeIdSubmitters;  // each id between ';'
};
QString ClaimIdentifierReference(const ClaimIdentifierInputs& in, qint64 claimNumber);

// The prior authorization (REF*G1): the treatment authorization of the
// billed policy ("Treatment_Authorization_63a" for the first payer, "_63b"
// for the second), else the case's "Prior Authorization No". Empty when
// neither is given.
struct PriorAuthorization {
  QString number;
  QString annotation;
};
PriorAuthorization PriorAuthorizationOf(const QueryRow& claim, ClaimSequence sequence);

// REF*F8, the payer's claim control number, goes with a replacement or void:
// a frequency found in "678".
bool SendsPayerClaimControlNumber(const QString& frequency, const QString& payerClaimNumber);

// The attachment (PWK) of loop 2300. A report type and a transmission code
// are sent only when both are in their lists.
inline constexpr const char* AttachmentReportTypes =
    ";03;04;05;06;07;08;09;10;11;13;15;21;A3;A4;AM;AS;B2;B3;B4;BR;BS;BT;CB;CK;CT;D2;DA;DB;DG;DJ;DS;EB;HC;HR;I5;IR;"
    "LA;M1;MT;NN;OB;OC;OD;OE;OX;OZ;P4;P5;PE;PN;PO;PQ;PY;PZ;RB;RR;RT;RX;SG;V5;XP;";
inline constexpr const char* AttachmentTransmissionCodes = ";AA;BM;EL;EM;FT;FX;";
bool AttachmentCodesListed(const QString& reportType, const QString& transmission);
// Mail, e-mail, fax and electronic attachments must be matched by the payer
// through their control number.
bool AttachmentNeedsControlNumber(const QString& transmission, const QString& controlNumber);
// The two forms word the missing control number differently.
QString AttachmentControlNumberMessage(ClaimForm form, qint64 claimNumber);

// The claim note (NTE) codes each form accepts.
inline constexpr const char* ProfessionalNoteCodes = ";ADD;CER;DCP;DGN;PMT;TPO;";
inline constexpr const char* InstitutionalNoteCodes = ";ALG;DCP;DGN;DME;MED;NTR;ODT;RHB;RLH;RNH;SET;SFM;SPT;UPI;ADD;";

// The text of a diagnostic annotation line, as written before a segment.
QString AnnotationLine(const QString& text);

}  // namespace ClaimLoopRules
