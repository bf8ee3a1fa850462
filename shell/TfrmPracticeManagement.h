#pragma once
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <memory>
#include <optional>

class Database;
class PrimaryPayments;

// The practice link: never shown. At start-up it finds the practice and its
// EDI receiver (command line, registry store, or the receiver picker), opens
// the practice database, reads the practice options and the receiver's MWECR
// row and fills the receiver settings. For the rest of the process it is the
// gateway to the practice database: other windows run their practice
// statements on practiceDb() and read the receiver row from it.
class TfrmPracticeManagement : public QObject {
  Q_OBJECT
 public:
  explicit TfrmPracticeManagement(QObject* parent = nullptr);
  ~TfrmPracticeManagement() override;

  enum class LinkResult {
    Linked,      // receiver settings filled, partner known
    NoPartner,   // the receiver has no partner word: PartnerMissing is set
    Stopped,     // an error or a refused value was shown; PartnerMissing is set
    EndProgram,  // no practice or no receiver: the message was shown, the program ends
  };

  // The practice link, run once while the window is created. parameters are
  // the command-line parameters without the program; programPath is the
  // running program's full path (its "SBCRElig" test).
  LinkResult FormCreate(const QStringList& parameters, const QString& programPath);
  LinkResult FormCreate(const QStringList& parameters);  // with the running program's path
  // Opens the practice database and fills the receiver settings.
  LinkResult FinishCreation();
  // For partner AVAILITY: writes the clearinghouse's published interchange
  // and application identifiers into the receiver's row where they differ,
  // then reads the row again.
  void VerifyAvailitySetup();
  // "Extra 4" (the Availity customer ID) and "Extra 5" (the unique practice
  // ID) of a receiver row. Database errors are thrown as DbError.
  void UpdtAVCID(const QString& receiverCode, const QString& value);
  void UpdtUPracID2(const QString& receiverCode, const QString& value);

  // Statements of the main window's utility commands (database errors are
  // thrown as DbError).
  // updtPPN_ow: every carrier's "EMC Extra 2" becomes "FY FPPN22";
  // updtPPN_now: only where it is null or empty.
  void updtPPN_ow();
  void updtPPN_now();
  // Receivers whose "Program File" names the program setfrom (base names,
  // any letter case, ".exe" ignored) get setto; returns how many changed.
  int updtV3(const QString& setto, const QString& setfrom);
  // The second practice connection, for the qualifier fix: pointed at the
  // same practice database as connMedisoftPM.
  void connectPMMU();
  void disconnectPMMU();
  bool isPMMUConnected() const;
  // On connMedisoftPMMU, in one unit: each "Legacy Qualifier n" that equals
  // badqualn on rows of "ID Type" idtypen becomes qualn.
  struct QualifierFix {
    QString qual;
    QString badqual;
    int idtype = 0;
  };
  void updtPinQualifiers(const QualifierFix& q1, const QualifierFix& q2, const QualifierFix& q3);
  // Every carrier to ICD-10 from 10/1/2015 ("Diagnosis Code Set" 3).
  void UpdateDiagVer();
  static void UpdateDiagVer(Database& db);

  // connMedisoftPM: the practice database at DataPath, open from the practice
  // link to the end of the process. Throws DbError while it is not open.
  Database& practiceDb();
  bool isPracticeOpen() const;
  // qryPaytotal, qryPrimPayDetail and qryAdjDate over connMedisoftPM: the
  // primary payer's posted payments of a claim (shell/PrimaryPayments.h).
  // Throws DbError while the practice database is not open.
  PrimaryPayments& primaryPayments();
  // connPostTransmit: the own tables of EDIReportsDirectory (the rejection
  // work table lies there), opened when first used. Throws DbError while the
  // reports folder is not known.
  Database& postTransmitDb();
  // Closes it (a restore of the reports folder); the next use opens it again.
  void closePostTransmitDb();

  // qryEDIRec: the receiver's MWECR row as read at start-up (after the
  // Availity corrections); empty values when the code has no row.
  const QVariantMap& qryEDIRec() const { return receiverRow_; }
  // One field of that row as text; throws DbError for a field MWECR lacks.
  QString receiverField(const QString& field) const;
  // Runs qryEDIRec again for ReceiverCode.
  void reopenReceiverRow();

  // The rejection processing's claim map; empty when the window is created.
  QStringList ClaimMap;

  // Claim status and comment statements on connMedisoftPM (MWCLA), for the
  // write-back of rejections (shell/ClaimStatusStatements.cpp). A claim is
  // found by its "Claim Number" (and its "Chart Number" where the name says
  // so); no matching row changes nothing. statusField picks the "Claim
  // Status" field set (1, 2 or 3; a rejected secondary claim's is 2). The
  // updates return the rows they changed; database errors are thrown as
  // DbError. A caller that writes a claim in several statements runs them in
  // one transaction of its own.
  struct ClaimComment {
    QString chartNumber;
    qint64 claimNumber = 0;
    QString comment;
  };
  int updtJustClaimStatus(const QString& stat, qint64 clm, int statusField = 1);
  int updtJustClaimStatusWChart(const QString& stat, qint64 clm, const QString& chart, int statusField = 1);
  std::optional<ClaimComment> qryClaimComment(qint64 clm);
  std::optional<ClaimComment> qryClaimCommentwChart(qint64 clm, const QString& chart);
  // "Comment" set to comm and, only when usr is not empty, "User Code" to usr.
  int updtClaimComment(const QString& comm, qint64 clm, const QString& usr);
  int updtClaimCommentWChart(const QString& comm, qint64 clm, const QString& chart, const QString& usr);

  // Rules of the receiver settings, exposed for the windows and tests that apply them.
  // "Extra 1", or "CLAIMMD" for an AVAILITY receiver whose FTP address,
  // upper-cased, contains the CLAIMMD domain.
  static QString PartnerFromRecord(const QString& extra1, const QString& ftpAddress, const QString& claimMdDomain);
  // "Extra 5" for a CAREVU or AVAILITY receiver whose ";"-framed submitter ID
  // is in that partner's configured list; otherwise empty.
  static QString UniquePracticeIDFor(const QString& partnerCode, const QString& submitterID, const QString& extra5,
                                     const QString& careVuSubmitters, const QString& availitySubmitters);
  // The message for a receiver value that cannot be part of a folder or file
  // name (a path separator, "." or ".."); empty when the value is fine.
  static QString RefusedNameMessage(const QString& field, const QString& value);
  // Whether the program's path makes it the eligibility program, which takes
  // its receiver from parameter 1 and never writes the registry store.
  static bool IsEligibilityProgram(const QString& programPath);

 private:
  LinkResult stop(const QString& message);
  void openReceiverRow();

  std::unique_ptr<Database> connMedisoftPM;
  std::unique_ptr<Database> connMedisoftPMMU;
  std::unique_ptr<Database> connPostTransmit;
  std::unique_ptr<PrimaryPayments> primaryPayments_;  // on connMedisoftPM, prepared when first used
  QString postTransmitFolder_;
  QVariantMap receiverRow_;
  QStringList receiverFields_;
};
