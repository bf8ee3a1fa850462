#pragma once
#include <QDateTime>
#include <QHash>
#include <QString>

#include "claims/Claim837Builder.h"

// Tfrm837i: the 837 institutional claim builder (005010X223A2). Non-visual:
// the shared 837 builder with the institutional form: its selection (the
// receivers marked "UB04"/"UB92", the THCIC rule, the bundle codes), the
// UB04 data of each claim, and its loops (one file per loop family beside
// this one: Loop2000A.cpp ... Loop2400.cpp).
class Tfrm837i : public Claim837Builder {
  Q_OBJECT
 public:
  explicit Tfrm837i(QObject* parent = nullptr);
  ~Tfrm837i() override;

  // The verification report of the last build in its preview (TfrmReports).
  void PrintEMCInst();

  // The interchange control number of a moment: 700000000 + day of the year
  // x 100000 + seconds since midnight.
  static qint64 InterchangeControlNumber(const QDateTime& now);
  // The claim file name by partner (without folder).
  static QString ClaimFileName(const QString& partnerCode, qint64 controlNumber, const QDateTime& moment,
                               const QString& receiverFileName, const QString& receiverExtra2);
  // NM109 of loop 1000B: EMDEON its "Interchange_ReceiverID"; TMHP its
  // production or test id by transmission mode; every other partner the
  // partner word of "Extra 1", or "ZMIXED".
  static QString ReceiverIdentifier(const QString& partnerCode, const QString& transmissionMode,
                                    const QString& extra1, const QString& interchangeReceiverId);
  // The bill type of a claim (UB04 data): the secondary one of a secondary
  // claim when given, the primary one, else the default row's.
  static QString TypeOfBill(const QString& claimType, const QString& primaryBillType,
                            const QString& secondaryBillType, const QString& defaultBillType);
  // DMG05 of a THCIC file: the race's place in "IABCEP", 5 when not found.
  static QString ThcicRaceCode(const QString& race);

  // Loops, called by the shared writer in this order.
  void Build2010AA(const QString& batchId, bool diagnostic) override;
  void Build2010AB() override;
  void Build2010BA(bool diagnostic, const QString& relationship) override;
  void Build2010BB(bool diagnostic, const QString& payerId) override;
  void Build2000CPat() override;
  void Build2010CA() override;
  void Build2300(bool diagnostic, const QString& claimType);
  void Build2310A(const QString& claimType, const QString& payerId, bool diagnostic);
  void Build2310B();
  void Build2310E(const QString& facilityCode, bool diagnostic);
  void Build2310F(const QString& claimType, bool diagnostic);
  // The other subscriber 2330A and the other payer 2330B (Loop2320.cpp;
  // loop 2320 itself is the shared builder's).
  void Build2330A(const QString& claimType) override;
  void Build2330B(const QString& claimType) override;
  void BuildLoop2400(const QString& claimType, const QString& billType, bool diagnostic, int lineNumber);
  // The line adjudication of a secondary file's line (loop 2430); SVD04 is
  // the revenue code the line sent in SV201.
  void Build2430(const QString& revenueCode);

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
  QString submitterName() const override;
  QString receiverIdentifier() const override;
  void openClaimRows() override;
  void fillClaimRow(WorkTables::ClaimRow& row, const QString& sbr03) const override;
  Relationship relationship() const override;
  void writeClaimLoop() override;
  void writeProviderLoops() override;
  void writeServiceLines() override;
  void beforeWalk() override;
  OtherPolicy otherPolicy() const override;

 private:
  // Bundle mode of a primary file: the whole claim billed as one line.
  bool bundleMode() const;
  QString bundleCode() const;
  QString medicaidBundleCode() const;
  // The second half of loop 2300: HI segments and the diagnosis text.
  void writeDiagnosesAndCodes(bool diagnostic);
  // A field of the billing group's Providers row, written only when it changes
  // (every claim of the group gives the attending NPI again).
  void setProviderField(const QString& field, const QString& value);
  QHash<QString, QString> providerFieldsWritten_;
  qint64 providerFieldsRow_ = -1;
};
