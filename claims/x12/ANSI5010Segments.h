#pragma once
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>

#include "claims/x12/X12Writer.h"
#include "platform/Money.h"

// The X12 5010 segment writers of the 837 claim files.
//
// Every writer takes its element values (texts as read from the practice
// database, amounts as Money, quantities as Quantity, dates as QDate) and
// returns the finished segment, terminator included, or "" when the segment is
// to be left out. Writers clean their own inputs, so callers pass raw field
// values. The result goes to X12Writer::write() unchanged:
//
//   x12.CurrentLoopLabel = "  LOOP 2010AA ";
//   x12.write(WriteNM1(x12, {.entity = "85", .type = "2", .name = practice,
//                            .idQualifier = "XX", .id = npi}));
//   x12.write(WriteN3(x12, street1, street2));
//   x12.write(WriteN4(x12, city, state, zip, country));
//   x12.write(WriteREF(x12, "EI", taxId));
//
// All writers but the envelope ones and WriteCAS go through
// X12Writer::FinishSegment: trailing empty elements and components are dropped,
// the segment is counted in SegmentCount and annotated in DiagnosticMode. ISA,
// GS, GE and IEA keep every element, are not counted and carry no label.
// Dates and times of ISA, GS and BHT come from Clock::now() when the writer runs.
//
// Where an element list is passed as a QList, missing trailing entries count as
// empty and entries beyond the segment's maximum are ignored.
namespace ANSI5010Segments {

// ---------------------------------------------------------------------------
// Envelope and header segments

struct ISAFields {
  QString authorization{};        // ISA02; "03" in ISA01 when not empty
  QString security{};             // ISA04; "01" in ISA03 when not empty
  QString senderQualifier{};      // ISA05
  QString senderId{};             // ISA06
  QString receiverQualifier{};    // ISA07
  QString receiverId{};           // ISA08
  QString repetitionSeparator{};  // ISA11, see X12Writer::RepetitionSeparatorFor
  qint64 controlNumber = 0;     // ISA13, nine digits
  QString acknowledgment{};       // ISA14
  QString usage{};                // ISA15 "P" or "T"
};
// Always 106 characters (plus CR LF in DiagnosticMode): every element is padded
// with blanks or cut to its fixed width, ISA13 padded with "0" to nine digits.
QString WriteISA(const X12Writer& w, const ISAFields& f);
QString WriteGS(const X12Writer& w, const QString& functionalId, const QString& senderCode,
                const QString& receiverCode, qint64 groupControlNumber, const QString& version);
QString WriteGE(const X12Writer& w, int transactionSets, qint64 groupControlNumber);
QString WriteIEA(const X12Writer& w, int functionalGroups, qint64 interchangeControlNumber);
// ST02 has at least four digits (1 gives "0001").
QString WriteST(X12Writer& w, const QString& identifier, int controlNumber,
                const QString& conventionReference);
// SE01 = SegmentCount + 1: the segments of the set, ST and SE included.
QString WriteSE(X12Writer& w, int controlNumber);
QString WriteBHT(X12Writer& w, const QString& purpose, const QString& reference,
                 const QString& transactionType, const QString& structure);
// A parent of 0 leaves HL02 empty.
QString WriteHL(X12Writer& w, int id, int parent, const QString& level, const QString& child);

// ---------------------------------------------------------------------------
// Name, address and subscriber segments

struct NM1Fields {
  QString entity{};       // NM101
  QString type{};         // NM102; other than "1"/"2": "1" with a first name, else "2"
  QString name{};         // last or organization name, cleaned and cut to 60
  QString first{};        // cleaned and cut to 35
  QString middle{};       // letters, digits and blanks; case kept
  QString idQualifier{};  // NM108, written only with an id
  QString id{};           // NM109; "WebBatch" is written as it is
  QString suffix{};       // NM107, letters and digits cut to 10; only with an id
};
// A non-person (type "2") with person parts gets them joined into its name.
QString WriteNM1(X12Writer& w, const NM1Fields& f);
// An empty first line with a second one becomes "NA"; lines cut to 55.
QString WriteN3(X12Writer& w, const QString& line1, const QString& line2);
// Zip: nine digits, else five. Country written only for MX, IT, ES, CA. Any
// value given fills an empty city and state with "NA" and the zip with "00000".
QString WriteN4(X12Writer& w, const QString& city, const QString& state, const QString& zip,
                const QString& country);
// No qualifier: no segment. The whole segment is upper-cased.
QString WriteREF(X12Writer& w, const QString& qualifier, const QString& id);
// PER01 "IC"; the first number keeps letters and digits only.
QString WritePER(X12Writer& w, const QString& contact, const QString& qualifier1,
                 const QString& number1, const QString& qualifier2 = QString(),
                 const QString& number2 = QString(), const QString& qualifier3 = QString(),
                 const QString& number3 = QString());
QString WritePRV(X12Writer& w, const QString& providerCode, const QString& qualifier,
                 const QString& taxonomy);
// A group number drops the group name.
QString WriteSBR(X12Writer& w, const QString& sequence, const QString& relationship,
                 const QString& groupNumber, const QString& groupName,
                 const QString& insuranceType, const QString& filingIndicator);
// Gender outside "MFU" becomes "U"; DMG05 only a single "1" to "5".
QString WriteDMG(X12Writer& w, const QString& birthDate, const QString& gender,
                 const QString& dmg05);
// Weight (pounds) other than "" and "0" writes PAT07 "01", PAT08 and PAT09.
QString WritePAT(X12Writer& w, const QString& relationship, const QString& deathDate,
                 const QString& weight, const QString& pregnancy);
QString WriteOI(X12Writer& w, const QString& benefitsAssignment, const QString& signatureSource,
                const QString& releaseOfInformation);

// ---------------------------------------------------------------------------
// Claim and diagnosis segments

// Inputs of both CLM writers; the institutional one writes the facility type
// code (the first two characters of the bill type) in placeOfService and ignores
// providerSignature, patientSignatureSource, the related causes, accidentState
// and specialProgram.
struct CLMFields {
  QString submitterId{};             // CLM01
  QString totalCharge{};             // CLM02 amount text ("000" is written "0")
  QString placeOfService{};          // CLM05-1
  QString frequency{};               // CLM05-3
  QString providerSignature{};       // CLM06
  QString assignment{};              // CLM07
  QString benefitsAssignment{};      // CLM08
  QString releaseOfInformation{};    // CLM09
  QString patientSignatureSource{};  // CLM10, written only when "P"
  QString relatedCause1{};           // CLM11-1
  QString relatedCause2{};           // CLM11-2
  QString relatedCause3{};           // CLM11-3
  QString accidentState{};           // CLM11-4, only with cause 1 or 2 "AA"
  QString specialProgram{};          // CLM12: 02, 03, 05, 09
  QString delayReason{};             // CLM20: 1-11, 15
};
// CLM05-3 is always "1", "7" or "8" ("6" becomes "7", anything else "1").
QString WriteCLMProfessional(X12Writer& w, const CLMFields& f);
QString WriteCLMInstitutional(X12Writer& w, const CLMFields& f);

// A date text of 8 characters is D8, anything else DT. An empty date still
// gives a segment: callers test the value.
QString WriteDTP(X12Writer& w, const QString& qualifier, const QString& date);
// Time reduced to letters and digits, cut to 4 ("09:30" gives "0930").
QString WriteDTPTime(X12Writer& w, const QString& qualifier, const QString& time);
// RD8 when forced or when the to-date is given and differs, else D8 of from.
QString WriteDTPRange(X12Writer& w, const QString& qualifier, const QString& from,
                      const QString& to, bool forceRange = false);
// Zero is written "0" for the qualifiers found in ";D;B6;AAE;C4;", else the
// segment is left out.
QString WriteAMT(X12Writer& w, const QString& qualifier, Money amount);
// Text cleaned and cut to 80; an empty text still gives NTE*code~.
QString WriteNTE(X12Writer& w, const QString& code, const QString& note);
QString WritePWK(X12Writer& w, const QString& reportType, const QString& transmission,
                 const QString& controlNumber);
QString WriteCN1(X12Writer& w, const QString& type, const QString& amount,
                 const QString& percentage, const QString& code, const QString& discount,
                 const QString& version);
QString WriteK3(X12Writer& w, const QString& fileInformation);

struct CR1Fields {
  QString weight{};                // CR102 pounds, cut to 10
  QString cr103{};                 // never written
  QString reason{};                // CR104: A-E
  QString distance{};              // CR106 miles, letters and digits (a point is dropped)
  QString cr107{};                 // never written
  QString cr108{};                 // never written
  QString roundTripPurpose{};      // CR109, cut to 80
  QString stretcherPurpose{};      // CR110, cut to 80
};
QString WriteCR1(X12Writer& w, const CR1Fields& f);
// CR201 to CR212 as passed; all empty: no segment.
QString WriteCR2(X12Writer& w, const std::array<QString, 12>& values);
// Both values needed; CR302 "MO".
QString WriteCR3(X12Writer& w, const QString& certificationType, const QString& duration);
QString WriteCRC(X12Writer& w, const QString& category, const QString& indicator,
                 const std::array<QString, 5>& conditions);
QString WriteCL1(X12Writer& w, const QString& admissionType, const QString& admissionSource,
                 const QString& patientStatus);
// Numbers keep their sign ("#.##;-#.##"); zero leaves the element empty.
QString WriteMOA(X12Writer& w, Money reimbursementRate, Money hcpcsPayable,
                 const std::array<QString, 5>& remarks, Money esrdPayment,
                 Money nonPayableProfessional);

// HI writers. Codes pass letters-and-digits cleaning (250.00 is written 25000)
// except where "as passed" is said. A skipped code inside the list stays as an
// empty element.
struct HICode {
  QString qualifier{};
  QString code{};
};
// Up to 12 pairs; the first is always written.
QString WriteHI(X12Writer& w, const QList<HICode>& codes);
// Up to 11 condition codes under "BG".
QString WriteHIConditionCodes(X12Writer& w, const QStringList& codes);
struct OccurrenceSpan {
  QString code{};  // as passed
  QDate from{};    // absent dates leave their side of the "-" empty
  QDate to{};
};
// The second span is written only when its code is given.
QString WriteHIOccurrenceSpans(X12Writer& w, const OccurrenceSpan& span1,
                               const OccurrenceSpan& span2);
struct DatedCode {
  QString code{};
  QDate date{};
};
// Up to 5 codes under one qualifier ("BBQ" is written "*BBQ:"), each with
// ":D8:" and its date when the date is present. Codes as passed.
QString WriteHIDated(X12Writer& w, const QString& qualifier, const QList<DatedCode>& codes);
// Up to 8 occurrence codes; only those with a code and a present date are
// written, without gaps. None: no segment.
QString WriteHIOccurrenceCodes(X12Writer& w, const QList<DatedCode>& codes);
struct ValueCode {
  QString code{};    // as passed
  QString amount{};  // amount text formatted by the caller
};
// Up to 12 value codes under "BE".
QString WriteHIValueCodes(X12Writer& w, const QList<ValueCode>& codes);

// ---------------------------------------------------------------------------
// Service line segments

QString WriteLX(X12Writer& w, int lineNumber);

struct SV1Fields {
  QString qualifier{};          // SV101-1, "HC"
  QString procedure{};          // SV101-2
  std::array<QString, 4> modifiers{};
  QString description{};        // SV101-7, case kept, cut to 80
  Money charge{};               // SV102, "0" when zero
  QString unit{};               // SV103
  Quantity count{};             // SV104, service-line quantity format
  QString placeOfService{};     // SV105
  QString sv106{};
  QString pointers{};           // SV107 composite, ":::" when empty
  QString emergency{};          // SV109, only "Y"
  QString epsdt{};              // SV111
  QString familyPlanning{};     // SV112
  QString copayStatus{};        // SV115
};
QString WriteSV1(X12Writer& w, const SV1Fields& f);

struct SV2Fields {
  QString revenueCode{};        // SV201
  QString qualifier{};          // SV202-1, "HC" unless HC/IV/ER/HP/WK; empty without a procedure
  QString procedure{};
  std::array<QString, 4> modifiers{};
  QString description{};        // case kept, not cut
  Money charge{};               // SV203, "0" when zero
  QString unit{};               // SV204, "DA" or "UN" (default)
  Quantity count{};             // SV205
  QString sv206{};              // never written
};
QString WriteSV2(X12Writer& w, const SV2Fields& f);

// National drug code; empty: no segment.
QString WriteLIN(X12Writer& w, const QString& ndc);
// Leading zeros of the quantity are dropped while two characters remain.
QString WriteCTP(X12Writer& w, const QString& quantity, const QString& unit);
QString WriteMEA(X12Writer& w, const QString& referenceId, const QString& qualifier,
                 const QString& value);
// A zero charge or an empty identifier: no segment.
QString WritePS1(X12Writer& w, const QString& providerId, Money charge);
QString WriteLQ(X12Writer& w, const QString& qualifier, const QString& formId);
// kind 2 yes/no (Y, N or W), 3 text, 4 date, 5 percentage; other kinds write nothing.
QString WriteFRM(X12Writer& w, const QString& question, const QString& answer, int kind,
                 const QDate& date = QDate());

struct SVDFields {
  QString payerId{};            // SVD01
  Money paid{};                 // SVD02 magnitude, "0" when zero
  QString procedure{};          // SVD03-2, cut to 5
  std::array<QString, 4> modifiers{};
  QString productId{};          // SVD04
  QString paidUnits{};          // SVD05 as text
};
QString WriteSVD(X12Writer& w, const SVDFields& f);

// One adjustment of a CAS segment. Returns an unfinished text ending with "*":
// start with soFar empty, add up to six adjustments of the group by passing the
// text back (the group code is then ignored), and finish with
// X12Writer::FinishSegment:
//   QString cas = WriteCAS({}, "CO", "45", Quantity(), Money::fromInt(10));
//   cas = WriteCAS(cas, "CO", "253", Quantity(), Money::parse("1.5"));
//   x12.write(x12.FinishSegment(cas));     // CAS*CO*45*10**253*1.5~
QString WriteCAS(const QString& soFar, const QString& group, const QString& reason,
                 Quantity quantity, Money amount);

}  // namespace ANSI5010Segments
