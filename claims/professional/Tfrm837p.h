#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "claims/ClaimFilters.h"
#include "claims/ClaimSelection.h"
#include "claims/WorkTables.h"
#include "claims/x12/X12Writer.h"

class Database;
class QSaveFile;
class Tfrm837;

// The rows that one 837 professional build keeps current while it writes: the
// interchange writer fills the receiver, billing group, payer and claim rows,
// the loop builders fill the identifier rows and the claim's place of service
// as they open them, and every later loop reads them from here. Fields of a
// level are emptied when the writer starts the next item of that level (a
// billing group's when the next group starts, a claim's at the next claim), so
// no loop can read a row left over from another claim.
struct Build837pContext {
  // The build.
  ClaimSequence Sequence = ClaimSequence::Primary;
  QString ClaimType = QStringLiteral("P");  // "P" or "S", as the loops take it
  bool Diagnostic = false;
  qint64 ControlNumber = 0;
  QString ControlNumberText;  // decimal: the batch id of Build2010AA
  QString FileName;           // full path of the file being written
  QueryRow ActiveReceiver;    // qryEDIReceiver: MWECR row of ReceiverCode
  QueryRow Practice;          // qryPractice: the first MWPRA row
  // Practice rows that do not change during a build, read once by the claim
  // loop: facility identifier rows by facility, carrier and category; the
  // diagnosis list (MWDIA) by code; the UB04 condition codes by chart and case;
  // the notes (MWTNT) of the build's charges by entry number.
  QHash<QString, QueryRow> FacilityIdRows;
  QHash<QString, QueryRow> DiagnosisListRows;
  std::optional<QHash<QString, QStringList>> ConditionCodesByCase;
  std::optional<QHash<qint64, QList<QueryRow>>> NotesByEntry;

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
  QueryRow PlaceOfService;    // first row of qryPlaceOfService, opened by Build2300 ("Place Of Service")
  QueryRow EdiIdFacility;     // qryEDI_ID_fac, opened by the claim loops
  QueryRow OtherInsurance;    // qryOtherInsurance: the other payer, opened by Build2320
  QueryRow Diagnosis;         // qryDiagnosis: the claim's diagnosis row, read by the line's pointers
  QueryRow Facility;          // qryFacility: MWADD row opened by Build2310C (Build2310F: the case's facility)
  QString DiagnosisText;      // started by Build2300, stored in Claims "DiagnosisCodes"
  int SubscriberHL = 0;
  int PatientHL = 0;          // 0 when the patient is the subscriber

  // The service line.
  QueryRow Charge;            // qryDetail: MWTRN with MWPRO, "Description_1" ... (ClaimSelection::ServiceLinesSql)
  int LineNumber = 0;         // 1 for the first line of the claim
};

// Tfrm837p: the 837 professional claim builder (005010X222A1). Non-visual: it
// selects the claims of a build, writes the claim file and the work tables,
// and gathers the errors that make the file unusable.
//
// For the loop builders: write through X12 (X12.write(WriteNM1(X12, ...))),
// read the current rows from Ctx, report with AddError, write annotation lines
// with WriteDiagnosticLine, read the practice through PracticeDb() with
// Query() statements (prepared once per build), record work rows through
// Work(), and read claim options live from Options().
class Tfrm837p : public QObject {
  Q_OBJECT
 public:
  explicit Tfrm837p(QObject* parent = nullptr);
  ~Tfrm837p() override;

  // This program's executable name, upper-cased, as receivers name it in
  // "Program File"; set at creation, settable for a program started under
  // another name.
  QString prog;
  QString prog2;                 // prog, or the older generation's name (set by each build)
  bool IncludeQueries = false;   // "Include Queries": the selection is echoed to the output log

  // Builder state after a build.
  QString ErrorText;             // every error followed by "\n"
  bool ErrorFound = false;       // the error flag
  bool ErrorsFound = false;      // the build result: errors were found (no file)
  bool ICDVersionMissing = false;
  bool UseICD10 = false;

  // Builds the claim file for the filters (the dialog's eleven texts), the
  // claim sequence ("S" secondary, anything else primary), the claim-status
  // choice and the diagnostic flag. The partner argument is not read: the
  // builder takes PartnerCode. Returns true and sets fileName to the file's
  // full path when no error was found; false with an empty fileName otherwise,
  // the errors at the top of the output log. Throws (DbError,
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
  // The verification report of the last build in its preview, after the
  // printer dialog when the claim option cbPrinterPrompt is on (TfrmReports).
  void PrintEMCProf();

  // The interchange control number of a moment: 600000000 + day of the year
  // x 100000 + seconds since midnight.
  static qint64 InterchangeControlNumber(const QDateTime& now);
  // BHT03: day of the year x 1000000 + seconds since midnight, then the
  // milliseconds in three digits.
  static QString BhtReference(const QDateTime& now);
  // The claim file name by partner (without folder). "FileName" and "Extra 2"
  // come from the active receiver record and are reduced to plain file-name
  // text; P2PLINK names carry the moment.
  static QString ClaimFileName(const QString& partnerCode, qint64 controlNumber, const QDateTime& moment,
                               const QString& receiverFileName, const QString& receiverExtra2);
  static QString PlainFileNamePart(const QString& text);

  // --- for the loop builders -------------------------------------------------
  Build837pContext Ctx;
  X12Writer X12;

  void AddError(const QString& message);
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

  // The element rules on the current rows.
  QString GetSBR09() const;                            // from Ctx.Payer "Type"
  QString GetSBR03(const QString& payerId) const;      // Ctx.Claim "GroupNumber", Ctx.Payer "Plan Name", "EPSDT"
  QString GetSBR05() const;                            // Ctx.Claim "Insurance_Type_Code"
  QString GetCLM06() const;                            // Ctx.Physician "Signature On File"
  QString GetCLM07() const;                            // Ctx.Claim "AcceptAssignment"
  QString GetCLM08() const;
  QString GetCLM09() const;                            // Ctx.Claim "pSignatureOnFile"
  QString GetCLM11() const;                            // "Related to Accident", "Related To Employment"
  QString GetCLM12() const;                            // "Special Program Code"

  // Loop builders, called by Write837 in this order (one file per loop family
  // beside this one: Loop2000A.cpp ... Loop2420.cpp).
  void Build2010AA(const QString& batchId, bool diagnostic);
  void Build2010AB();
  void Build2010BA(bool diagnostic, const QString& relationshipCode);
  void Build2010BB(bool diagnostic, const QString& payerId);
  void Build2000CPat();
  void Build2010CA();
  void Build2300(bool diagnostic, const QString& claimType, const QString& payerId);
  void Build2310A(bool diagnostic);
  void Build2310B(const QString& payerId, bool diagnostic);
  void Build2310C(const QString& facilityCode, bool diagnostic);
  void Build2310D(const QString& supervisingType, const QString& supervisingCode, bool diagnostic);
  void Build2310E();
  void Build2310F();
  void BuildLoop2400(const QString& claimType, int lineNumber, bool diagnostic);
  // The pointer text of the current charge against Ctx.Diagnosis, ICD-10 or
  // ICD-9 codes (claims/DiagnosisPointers.h).
  QString GetPointers10() const;
  QString GetPointers9() const;
  // Line provider loops of the current line: purchased service provider
  // 2420B (a step of BuildLoop2400) and ordering provider 2420E.
  void Build2420B(bool diagnostic);
  void Build2420E(const QString& referringProvider, bool diagnostic);
  // Other-payer loops of secondary and crossover claims and the line
  // adjudication loop 2430: not available yet, each adds a builder error.
  void Build2320(const QString& claimType);
  void Build2330A(const QString& claimType);
  void Build2330B(const QString& claimType);
  void Build2330D();
  // Returns the procedure code for the rest of the line.
  QString Build2430(const QString& procedureCode);

 private:
  struct Selection;
  void writeTransactionSet(RowQuery& groups);
  void writeBillingGroup(RowQuery& claims, RowQuery& lines, RowQuery& badInsured);
  void writeClaim(RowQuery& lines);
  void writeClaimThrough2300(const QString& sbr03);  // loops 2000B to 2300
  void writeClaimAfter2300(RowQuery& lines);         // loops 2310 to 2400
  void echo(const QString& line);
  void drain(bool force);
  void notAvailable(const QString& what);
  QString chooseFileName(const QDateTime& now, qint64& controlNumber) const;

  std::unique_ptr<Database> connDatapath_;
  std::unique_ptr<Database> connVorland_;
  std::unique_ptr<WorkTables> work_;
  std::unique_ptr<Selection> selection_;
  QHash<QString, std::shared_ptr<RowQuery>> queries_;
  std::unique_ptr<QSaveFile> file_;
  QByteArray pending_;       // written segments not yet handed to the file
  QByteArray diagnosticCopy_;
  int claimsInFile_ = 0;
  int claimsInGroup_ = 0;
  int hlCounter_ = 0;
  bool claimReady_ = false;  // the receiver's claim query holds a row not yet written
  bool lineReady_ = false;   // the receiver's line query holds a row not yet written
  // Loop 2300's totals of the receiver's claims, in the claims' order.
  static QString ClaimTotalsByClaimSql(const QString& claimType);
  RowQuery* totalsCursor_ = nullptr;
  // The work row of the claim being written: written once loop 2300 has
  // given its diagnoses, before any later loop completes it.
  std::optional<WorkTables::ClaimRow> pendingClaim_;
  void writePendingClaim();
  bool totalsReady_ = false;  // the totals cursor holds a row not yet used
  QString notAvailableReported_;
};
