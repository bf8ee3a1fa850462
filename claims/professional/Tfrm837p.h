#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "claims/Claim837Builder.h"

using Build837pContext = Build837Context;

// Tfrm837p: the 837 professional claim builder (005010X222A1). Non-visual: it
// selects the claims of a build, writes the claim file and the work tables,
// and gathers the errors that make the file unusable.
//
// For the loop builders: write through X12 (X12.write(WriteNM1(X12, ...))),
// read the current rows from Ctx, report with AddError, write annotation lines
// with WriteDiagnosticLine, read the practice through PracticeDb() with
// Query() statements (prepared once per build), record work rows through
// Work(), and read claim options live from Options().
class Tfrm837p : public Claim837Builder {
  Q_OBJECT
 public:
  explicit Tfrm837p(QObject* parent = nullptr);
  ~Tfrm837p() override;

  // The verification report of the last build in its preview, after the
  // printer dialog when the claim option cbPrinterPrompt is on (TfrmReports).
  void PrintEMCProf();

  // The interchange control number of a moment: 600000000 + day of the year
  // x 100000 + seconds since midnight.
  static qint64 InterchangeControlNumber(const QDateTime& now);
  // The claim file name by partner (without folder). "FileName" and "Extra 2"
  // come from the active receiver record and are reduced to plain file-name
  // text; P2PLINK names carry the moment.
  static QString ClaimFileName(const QString& partnerCode, qint64 controlNumber, const QDateTime& moment,
                               const QString& receiverFileName, const QString& receiverExtra2);

  // The professional element rules on the current rows.
  QString GetCLM06() const;                            // Ctx.Physician "Signature On File"
  QString GetCLM11() const;                            // "Related to Accident", "Related To Employment"
  QString GetCLM12() const;                            // "Special Program Code"

  // Loop builders, called by Write837 in this order (one file per loop family
  // beside this one: Loop2000A.cpp ... Loop2420.cpp).
  void Build2010AA(const QString& batchId, bool diagnostic) override;
  void Build2010AB() override;
  void Build2010BA(bool diagnostic, const QString& relationshipCode) override;
  void Build2010BB(bool diagnostic, const QString& payerId) override;
  void Build2000CPat() override;
  void Build2010CA() override;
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
  // Other-payer loops of secondary and crossover claims (Loop2320.cpp; loop
  // 2320 itself is the shared builder's): the other subscriber 2330A, the
  // other payer 2330B and its rendering provider 2330D.
  void Build2330A(const QString& claimType) override;
  void Build2330B(const QString& claimType) override;
  void Build2330D();
  // The first payer's adjudication of the current line (loop 2430). Returns
  // the procedure code in that payer's code set, for the rest of the line.
  QString Build2430(const QString& procedureCode);

 protected:
  QString version() const override;
  QString progressText(ClaimSequence sequence) const override;
  QString partnerOf(const QString& partnerArgument) const override;
  QString claimFileName(const QString& partnerCode, qint64 controlNumber, const QDateTime& moment,
                        const QString& receiverFileName, const QString& receiverExtra2) const override;
  ClaimSelection::StatusRule statusRule(const ClaimFilters& filters, ClaimSequence sequence,
                                        bool ignoreClaimStatus) const override;
  ClaimSelection::Statement receiversStatement(bool activeOnly, const QString& activeReceiverCode) const override;
  ClaimSelection::Statement serviceLinesStatement(const ClaimSelection::StatusRule& rule,
                                                  const ClaimFilters& filters) override;
  void prepareSelection(const ClaimSelection::StatusRule& rule, const ClaimFilters& filters) override;
  void fillAuthorization(ANSI5010Segments::ISAFields& isa) const override;
  void echoSelection() override;
  void echoReceiver() override;
  void echoBillingGroup() override;
  QString submitterName() const override;
  QString receiverIdentifier() const override;
  void afterBillingGroup() override;
  void openClaimRows() override;
  void fillClaimRow(WorkTables::ClaimRow& row, const QString& sbr03) const override;
  Relationship relationship() const override;
  void writeClaimLoop() override;
  void writeProviderLoops() override;
  void writeOtherPayerProvider() override;
  void writeServiceLines() override;
  void beforeWalk() override;
  OtherPolicy otherPolicy() const override;

 private:
  // Loop 2300's totals of the receiver's claims, in the claims' order.
  static QString ClaimTotalsByClaimSql(const QString& claimType);

 public:
  // The rows of that statement's walk for every walked claim, summed here
  // from one read of the charges; none when a value is not of the kind the
  // sums here take (the statement then runs as before).
  static std::optional<ClaimRowsOf> ClaimTotalsByClaim(Database& db, const QString& claimType);
  // Tests: the rows the statement's own walk gives every walked claim.
  static QHash<qint64, QueryRow> ClaimTotalsByClaimFromStatement(Database& db, const QString& claimType);
};
