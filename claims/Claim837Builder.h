#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "claims/ClaimDiagnoses.h"
#include "claims/ClaimFilters.h"
#include "claims/ClaimSelection.h"
#include "claims/WorkTables.h"
#include "claims/x12/X12Writer.h"

class Database;
class PrimaryPayments;
class QSaveFile;
class Tfrm837;
namespace ANSI5010Segments {
struct ISAFields;
}

// The rows that one 837 build keeps current while it writes: the interchange
// writer fills the receiver, billing group, payer and claim rows, the loop
// builders fill the identifier rows and the claim's place of service as they
// open them, and every later loop reads them from here. Fields of a level are
// emptied when the writer starts the next item of that level (a billing
// group's when the next group starts, a claim's at the next claim), so no loop
// can read a row left over from another claim.
struct Build837Context {
  // The build.
  ClaimSequence Sequence = ClaimSequence::Primary;
  QString ClaimType = QStringLiteral("P");  // "P" or "S", as the loops take it
  bool Diagnostic = false;
  qint64 ControlNumber = 0;
  QString ControlNumberText;  // decimal: the batch id of Build2010AA
  QString FileName;           // full path of the file being written
  QDate Today;                // the day of the build, which dates of service may not pass (BuildDay)
  QueryRow ActiveReceiver;    // qryEDIReceiver: MWECR row of ReceiverCode
  QueryRow Practice;          // qryPractice: the first MWPRA row
  // Practice rows that do not change during a build, read once by the claim
  // loop: facility identifier rows by facility, carrier and category; the
  // diagnosis list (MWDIA) by code; the UB04 condition codes by chart and case;
  // the notes (MWTNT) of the build's charges by entry number.
  QHash<QString, QueryRow> FacilityIdRows;
  QHash<QString, QueryRow> DiagnosisListRows;
  QHash<QString, ClaimDiagnoses::Diagnosis> DiagnosesByCode;  // the professional loop's, of the same rows
  std::optional<QHash<QString, QStringList>> ConditionCodesByCase;
  std::optional<QHash<qint64, QList<QueryRow>>> NotesByEntry;
  // The referring provider's row (MWRPH) and its identifier row (MWEDI_ID)
  // by provider, carrier and insurance category.
  QHash<QString, std::pair<QueryRow, QueryRow>> ReferringRows;
  // Institutional: the UB04 default rows (qryUBDefaults, MWDEF of MWUBF), in
  // the order the practice keeps them.
  QList<QueryRow> UBDefaults;

  // The receiver of the current transaction set.
  QueryRow Receiver;          // qryReceivers: its MWECR row
  int TransactionSetNumber = 0;

  // The billing group.
  QueryRow BillingGroup;      // qryBillingProvider: "Provider", "InsuranceCarrier", "Facility", "Type", ...
  int BillingGroupHL = 0;     // HL id of level 20, parent of the group's subscribers
  QueryRow Payer;             // qryMWINS: MWINS row of the group's "InsuranceCarrier"
  QString PayerId;            // SecondaryClaimsPayerID (file "S", when set) or PrimaryClaimsPayerID
  qint64 ProviderRowId = 0;   // Providers work row appended by Build2010AA
  QueryRow EdiIdProvider;     // qryEDI_ID_prv, opened by Build2010AA ("Provider Claim Type", "NPI", ...)
  QueryRow EdiIdPractice;     // qryEDI_ID_pra, opened by Build2010AA for group billing
  QueryRow Physician;         // qryMWPHY: MWPHY row of the group's provider, opened by Build2010AA

  // The claim.
  QueryRow Claim;             // qryClaim (ClaimSelection::ClaimsSql for its column names)
  QueryRow CustomData;        // qryCustomData: MWCCD row of the case (with cbAmbulance or cbAnesthesiaRelated)
  QueryRow UBF;               // qryUBF: the MWUBF row of the claim's chart and case (institutional)
  QueryRow ClaimTotals;       // qryClaimTotal: "totalamt", ... opened by Build2300
  QueryRow PlaceOfService;    // first row of qryPlaceOfService, opened by Build2300 ("Place Of Service")
  QueryRow EdiIdFacility;     // qryEDI_ID_fac, opened by the claim loops
  QueryRow OtherInsurance;    // qryOtherInsurance: the other payer, opened by Build2320
  QueryRow OtherSubscriber;   // qryOtherSubscriber: the MWPAT row Build2330A names
  // What a secondary claim tells the second payer the first one paid: AMT*D
  // of loop 2320 and the SVD02 of its lines, which must agree.
  std::optional<Money> OtherPayerPaid;
  Money LinesPaid;
  int LinesAdjudicated = 0;
  QueryRow Diagnosis;         // qryDiagnosis: the claim's diagnosis row (the professional build keeps its
                              // code columns alone), read by the line's pointers
  QueryRow Facility;          // qryFacility: MWADD row opened by Build2310C (Build2310F: the case's facility)
  QueryRow ReferringProvider; // qryRefProv as the institutional 2310A left it (MWRPH row)
  QueryRow EdiIdReferring;    // qryEDI_ID_ref as the institutional 2310A left it
  QString DiagnosisText;      // started by Build2300, stored in Claims "DiagnosisCodes"
  int SubscriberHL = 0;
  int PatientHL = 0;          // 0 when the patient is the subscriber

  // The service line.
  QueryRow Charge;            // qryDetail: MWTRN with MWPRO, "Description_1" ... (ClaimSelection::ServiceLinesSql)
  int LineNumber = 0;         // 1 for the first line of the claim
};

// The 837 claim builder of both forms: the selection of a build, the
// interchange writer's walk over receivers, billing groups, claims and lines,
// the envelope, the submitter and receiver loops and the Claims work rows.
// Tfrm837p (professional) and Tfrm837i (institutional) are this builder with
// their form: the loops of the form, and a named hook for each place where the
// institutional writer departs from the professional one.
//
// For the loop builders: write through X12 (X12.write(WriteNM1(X12, ...))),
// read the current rows from Ctx, report with AddError, write annotation lines
// with WriteDiagnosticLine, read the practice through PracticeDb() with
// Query() statements (prepared once per build), record work rows through
// Work(), and read claim options live from Options().
class Claim837Builder : public QObject {
  Q_OBJECT
 public:
  ~Claim837Builder() override;

  ClaimForm form() const { return form_; }

  // This program's executable name, upper-cased, as receivers name it in
  // "Program File"; set at creation, settable for a program started under
  // another name.
  QString prog;
  QString prog2;                 // prog, or the older generation's name (set by each build)
  bool IncludeQueries = false;   // "Include Queries" (professional): the selection is echoed to the output log

  // Builder state after a build.
  QString ErrorText;             // every error followed by "\n"
  bool ErrorFound = false;       // the error flag
  bool ErrorsFound = false;      // the build result: errors were found (no file)
  bool ICDVersionMissing = false;
  bool UseICD10 = false;

  // Builds the claim file for the filters (the dialog's eleven texts), the
  // claim sequence ("S" secondary, anything else primary), the claim-status
  // choice and the diagnostic flag. Returns true and sets fileName to the
  // file's full path when no error was found; false with an empty fileName
  // otherwise, the errors at the top of the output log. Throws (DbError,
  // ClaimFilterError, ...) when the build cannot run at all: a filter that is
  // not a number or date, a practice database or work table that cannot be
  // opened or re-created. No file is left then.
  bool BuildAnsiFile(const QStringList& filters, const QString& partner, const QString& claimSequence,
                     bool ignoreClaimStatus, bool diagnostic, QString& fileName);
  bool BuildAnsiFile(const ClaimFilters& filters, ClaimSequence sequence, bool ignoreClaimStatus, bool diagnostic,
                     QString& fileName);
  // The interchange writer: run by BuildAnsiFile once the selection is built.
  // Returns the file's full path, or "" when errors were found (no file).
  QString Write837(bool diagnostic, const QString& claimSequence);

  // mkBatchTable and addBatchIndex of the batch list, run by the claims dialog.
  void mkBatchTable();
  void addBatchIndex(const QString& fileName, const QString& batchId, const QDate& batchDate, const QString& batchType);

  // BHT03: day of the year x 1000000 + seconds since midnight, then the
  // milliseconds in three digits.
  static QString BhtReference(const QDateTime& now);
  // A receiver field as part of a file name: no folder separators, drive
  // marks or characters a file name cannot hold.
  static QString PlainFileNamePart(const QString& text);
  // The interchange control number of a moment for a form: its base
  // (600000000 professional, 700000000 institutional) + day of the year x
  // 100000 + seconds since midnight.
  static qint64 InterchangeControlNumber(ClaimForm form, const QDateTime& now);

  // --- for the loop builders -------------------------------------------------
  Build837Context Ctx;
  X12Writer X12;

  void AddError(const QString& message);
  // The build's day, taken once: every line of one file is held to the same
  // day, and the clock is not asked again for each of them.
  QDate BuildDay();
  // An error that names a party rather than a claim, listed once per file
  // however many claims share the party (whole lines are compared).
  void AddErrorOnce(const QString& message);
  // An annotation line (text + CR LF) in diagnostic mode; nothing otherwise.
  void WriteDiagnosticLine(const QString& text);
  Database& PracticeDb();
  WorkTables& Work();
  // The claim's "DiagnosisCodes" work field, as loop 2300 finds them.
  void RecordDiagnosisCodes(qint64 claimNumber, const QString& text);
  // A statement on the practice database prepared once per build under its
  // name: Query("qryMWPHY", sql).first({{"cod", code}}).
  RowQuery& Query(const QString& name, const QString& sql);
  // The claim options window; every option is read from it when it is used.
  Tfrm837& Options() const;
  // The row of a per-claim walk (RegisterClaimWalk) for the claim the writer
  // is on. False when the walk holds no row for that claim next (a loop run on
  // its own): the caller reads the claim by itself.
  bool TakeClaimWalkRow(const QString& name, qint64 claimNumber, QueryRow& row);

  // The element rules of both forms on the current rows.
  QString GetSBR09() const;                            // from Ctx.Payer "Type"
  QString GetSBR03(const QString& payerId) const;      // Ctx.Claim "GroupNumber", Ctx.Payer "Plan Name", "EPSDT"
  QString GetSBR05() const;                            // Ctx.Claim "Insurance_Type_Code"
  QString GetCLM07() const;                            // Ctx.Claim "AcceptAssignment"
  QString GetCLM08() const;
  QString GetCLM09() const;                            // Ctx.Claim "pSignatureOnFile"

  // Loops the walk calls in every claim file; each form writes its own.
  virtual void Build2010AA(const QString& batchId, bool diagnostic) = 0;
  virtual void Build2010AB() = 0;
  virtual void Build2010BA(bool diagnostic, const QString& relationship) = 0;
  virtual void Build2010BB(bool diagnostic, const QString& payerId) = 0;
  virtual void Build2000CPat() = 0;
  virtual void Build2010CA() = 0;
  // The other payer's loops (OtherPayerLoops.cpp): loop 2320 is the same in
  // both forms but for its SBR; 2330A and 2330B are the form's.
  void Build2320(const QString& claimType);
  QString BuildSBR2(const QString& claimType);
  QString BuildOI();
  virtual void Build2330A(const QString& claimType) = 0;
  virtual void Build2330B(const QString& claimType) = 0;

 protected:
  Claim837Builder(ClaimForm form, QObject* parent);

  // --- the form's hooks: where the institutional writer differs -------------
  // The implementation guide of GS08 and ST03.
  virtual QString version() const = 0;
  // The progress line of a build ("Professional ANSI 005010X222A1 Primary").
  virtual QString progressText(ClaimSequence sequence) const = 0;
  // The partner the build names its file for: the professional builder takes
  // PartnerCode, the institutional one its argument.
  virtual QString partnerOf(const QString& partnerArgument) const = 0;
  // The claim file name without folder.
  virtual QString claimFileName(const QString& partnerCode, qint64 controlNumber, const QDateTime& moment,
                                const QString& receiverFileName, const QString& receiverExtra2) const = 0;
  // The selection's status, batch and THCIC rule.
  virtual ClaimSelection::StatusRule statusRule(const ClaimFilters& filters, ClaimSequence sequence,
                                                bool ignoreClaimStatus) const = 0;
  virtual ClaimSelection::Statement receiversStatement(bool activeOnly, const QString& activeReceiverCode) const = 0;
  virtual ClaimSelection::Statement serviceLinesStatement(const ClaimSelection::StatusRule& rule,
                                                          const ClaimFilters& filters) = 0;
  // Per-claim walks of the form, registered while the selection is built.
  virtual void prepareSelection(const ClaimSelection::StatusRule& rule, const ClaimFilters& filters) = 0;
  // ISA01-04 of the partner.
  virtual void fillAuthorization(ANSI5010Segments::ISAFields& isa) const = 0;
  // The selection statements in the output log, with "Include Queries".
  virtual void echoSelection() {}
  // Per billing group: "receiver: " and the group's lines, with "Include Queries".
  virtual void echoReceiver() {}
  virtual void echoBillingGroup() {}
  virtual QString submitterName() const = 0;          // NM103 of loop 1000A
  virtual QString receiverIdentifier() const = 0;     // NM109 of loop 1000B
  // The label the next billing group's HL carries.
  virtual void afterBillingGroup() {}
  // The claim's own rows, read before its work row (custom data, UB04 data).
  virtual void openClaimRows() = 0;
  // InsuredName, PatientsName and GroupNumber of the Claims work row.
  virtual void fillClaimRow(WorkTables::ClaimRow& row, const QString& sbr03) const = 0;
  // How the claim's subscriber level reads the case: the relationship the
  // subscriber loop takes, whether it marks the insured as the patient, and
  // whether workers' compensation always has a patient level.
  struct Relationship {
    QString argument;            // handed to Build2010BA
    bool self = false;           // "18" professional, "Self" institutional
    bool workersCompPatient = false;
    bool deathOnSubscriber = false;  // PAT with the date of death when the patient is the subscriber
  };
  virtual Relationship relationship() const = 0;
  // Loop 2300 of the form.
  virtual void writeClaimLoop() = 0;
  // The claim's provider loops (2310).
  virtual void writeProviderLoops() = 0;
  // After 2330B of a crossover claim (the professional 2330D).
  virtual void writeOtherPayerProvider() {}
  // The claim's service lines: Ctx.Charge and Ctx.LineNumber are set for each
  // line WriteLines hands over.
  virtual void writeServiceLines() = 0;
  // The builder's form can add what it reads once for the whole build.
  virtual void beforeWalk() {}

  // The lines of the current claim, in order, from the receiver's line walk.
  // Returns false when the claim has no further line (Ctx.Charge is then
  // empty); each call makes the next line Ctx.Charge.
  bool NextLineOfClaim();
  // A per-claim statement (ClaimSelection::ClaimWalkSql) read per receiver in
  // the claims' order: TakeClaimWalkRow(name, ...) gives each claim its row.
  // onlyChargedClaims: as ClaimSelection::CreateClaimWalkTable takes it.
  void RegisterClaimWalk(const QString& name, const ClaimSelection::StatusRule& rule, const ClaimFilters& filters,
                         const QString& perClaimSql, bool onlyChargedClaims = false);
  // The rows of such a walk made here by claim number, in its stead: every
  // walked claim has the row its walk would give it, any other none.
  using ClaimRowsOf = std::function<std::optional<QueryRow>(qint64 claimNumber)>;
  void RegisterClaimRows(const QString& name, ClaimRowsOf rows);
  // The Medicare bundle code of the claim options, trimmed.
  QString medicareBundleCode() const;
  // The claim as the messages name it: chart, "-", claim number.
  QString ClaimId() const;

  // The other policy of the claim (the case's second on a primary claim, its
  // first on a secondary one) under the form's column names.
  struct OtherPolicy {
    QString insured;       // chart number of its insured
    QString relationship;  // professional: the relationship code; institutional: its text
    QString groupNumber;
    QString policyNumber;
  };
  virtual OtherPolicy otherPolicy() const = 0;
  // The other subscriber's patient row for loop 2330A (Ctx.OtherSubscriber):
  // the other policy's insured, or the patient when that is empty or the
  // patient. A subscriber who is no patient is an error naming the claim, and
  // the row is absent.
  const QueryRow& OpenOtherSubscriber();
  // Loop 2430 of the current line: SVD with productId in SVD04, one CAS per
  // adjustment row and DTP 573. Returns the procedure code of the other
  // payer's code set, which the line uses from here on.
  QString WriteLineAdjudication(const QString& productId);
  // The primary payer's payments, over the build's practice connection.
  PrimaryPayments& Payments();

 private:
  struct Selection;
  void writeTransactionSet(RowQuery& groups);
  void writeBillingGroup(RowQuery& claims, RowQuery& badInsured);
  void writeClaim();
  void writeClaimThrough2300(const QString& sbr03);  // loops 2000B to 2300
  void writeClaimAfter2300();                        // loops 2310 to 2400
  void echo(const QString& line);
  void drain(bool force);
  QString chooseFileName(const QDateTime& now, qint64& controlNumber) const;
  void writePendingClaim();
  // After a secondary claim's lines: its AMT*D is what its lines' SVD02 add up to.
  void checkOtherPayerBalance();

  ClaimForm form_;
  std::unique_ptr<Database> connDatapath_;
  std::unique_ptr<Database> connVorland_;
  std::unique_ptr<WorkTables> work_;
  std::unique_ptr<Selection> selection_;
  QHash<QString, std::shared_ptr<RowQuery>> queries_;
  std::unique_ptr<QSaveFile> file_;
  QByteArray pending_;       // written segments not yet handed to the file
  QByteArray diagnosticCopy_;
  QString partnerCode_;      // the partner of the build
  int claimsInFile_ = 0;
  int claimsInGroup_ = 0;
  int hlCounter_ = 0;
  bool claimReady_ = false;  // the receiver's claim query holds a row not yet written
  bool lineReady_ = false;   // the receiver's line query holds a row not yet written
  bool lineTaken_ = false;   // its row is the current Ctx.Charge: the walk moves past it at the next look
  void passLine();
  // The work row of the claim being written: written once loop 2300 has
  // given its diagnoses, before any later loop completes it.
  std::optional<WorkTables::ClaimRow> pendingClaim_;
  std::unique_ptr<PrimaryPayments> payments_;

 protected:
  // Echo lines of the professional "Include Queries".
  void Echo(const QString& line) { echo(line); }
  const ClaimSelection::Statement& receiversSelection() const;
  const ClaimSelection::Statement& groupsSelection() const;
  const ClaimSelection::Statement& claimsSelection() const;
  const QString& partnerCode() const { return partnerCode_; }
};
