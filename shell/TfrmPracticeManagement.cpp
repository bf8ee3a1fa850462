#include "shell/TfrmPracticeManagement.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QSqlField>
#include <QSqlRecord>

#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/Folders.h"
#include "shell/PrimaryPayments.h"
#include "shell/ReceiverSettings.h"
#include "shell/TfrmSrchReceiver.h"
#include "shell/UpdateChecker.h"
#include "shell/Vorland.h"
#include "shell/WindowRegistry.h"

namespace {

const QString kDictionary = QStringLiteral("MWDDF.ADD");
const QString kProductFolder = QStringLiteral("Sablecrest/");

// The identifiers the Availity clearinghouse publishes for its submitters.
struct AvailityIdentifier {
  const char* field;
  const char* value;
};
constexpr AvailityIdentifier kAvailityIdentifiers[] = {
    {"Interchange_ReceiverID", "030240928"},
    {"Interchange_SenderID", "AV09311993"},
    {"Application_Receiver_Code", "030240928"},
    {"Application_Sender_Code", "AV01101957"},
};

QString shortText(const QString& value) { return value.left(ReceiverSettings::kShortText); }

void showError(const QString& message) {
  Dialogs::message(message, {Dialogs::Button::Ok}, std::nullopt, Dialogs::Icon::Error);
}

}  // namespace

TfrmPracticeManagement::TfrmPracticeManagement(QObject* parent) : QObject(parent) {
  setObjectName("frmPracticeManagement");
}

TfrmPracticeManagement::~TfrmPracticeManagement() = default;

bool TfrmPracticeManagement::IsEligibilityProgram(const QString& programPath) {
  // "SBCREligclm" contains "SBCRElig"; the test keeps the path's case.
  return programPath.contains(QLatin1String("SBCRElig"), Qt::CaseSensitive);
}

TfrmPracticeManagement::LinkResult TfrmPracticeManagement::FormCreate(const QStringList& parameters) {
  return FormCreate(parameters, Folders::programFile());
}

TfrmPracticeManagement::LinkResult TfrmPracticeManagement::FormCreate(const QStringList& parameters,
                                                                      const QString& programPath) {
  ReceiverSettings& rs = receiverSettings();
  rs.RootDataPath = Vorland::NormalizeFolder(Vorland::GetMedisoftRootDataPath());

  // Without a data folder there is no practice: the dictionary name alone
  // would name a file in whatever folder the program was started from.
  auto formDataPath = [&rs] { rs.DataPath = rs.DataDirectory.isEmpty() ? QString() : rs.DataDirectory + kDictionary; };

  if (parameters.size() >= 2) {
    rs.DataDirectory = Vorland::NormalizeFolder(parameters.at(1));
    formDataPath();
    rs.ReceiverCode = shortText(parameters.at(0));
    return FinishCreation();
  }

  rs.DataDirectory = Vorland::NormalizeFolder(Vorland::GetMedisoftCurrentPractice());
  formDataPath();
  const bool eligibility = IsEligibilityProgram(programPath);
  if (rs.ReceiverCode.isEmpty()) {
    if (!eligibility) {
      if (!rs.DataPath.isEmpty()) rs.ReceiverCode = shortText(Vorland::ReadReceiverSetting(rs.DataPath));
    } else if (!parameters.isEmpty()) {
      rs.ReceiverCode = shortText(parameters.at(0));
    }
  }

  if (rs.ReceiverCode.isEmpty() && !rs.DataPath.isEmpty() && QFileInfo(rs.DataPath).isFile()) {
    std::unique_ptr<TfrmSrchReceiver> own;
    TfrmSrchReceiver* picker = win().frmSrchReceiver;
    if (!picker) {
      own = std::make_unique<TfrmSrchReceiver>();
      picker = own.get();
    }
    // Cancel offers the picker again; a practice without any receiver (or
    // one whose receivers cannot be read) ends the loop, or it would never end.
    QString chosen;
    while (chosen.isEmpty()) {
      chosen = picker->GetReceiver(rs.DataPath);
      if (chosen.isEmpty() && picker->ReceiverCount() == 0) break;
    }
    rs.ReceiverCode = shortText(chosen);
    if (!rs.ReceiverCode.isEmpty() && !eligibility) Vorland::WriteReceiverSetting(rs.DataPath, rs.ReceiverCode);
  }
  return FinishCreation();
}

TfrmPracticeManagement::LinkResult TfrmPracticeManagement::stop(const QString& message) {
  // Set before the message: nothing may form the receiver's folders while it is shown.
  receiverSettings().PartnerMissing = true;
  showError(message);
  return LinkResult::Stopped;
}

TfrmPracticeManagement::LinkResult TfrmPracticeManagement::FinishCreation() {
  ReceiverSettings& rs = receiverSettings();
  if (rs.DataPath.isEmpty() || rs.ReceiverCode.isEmpty()) {
    Dialogs::showMessage(
        QStringLiteral("This program must be executed from within the Medisoft environment. Datapath: ") + rs.DataPath +
        QStringLiteral(" Receiver: ") + rs.ReceiverCode);
    return LinkResult::EndProgram;
  }
  // The report folders are formed below the root data folder; without a full
  // path they would land below whatever folder the program was started from.
  if (rs.RootDataPath.isEmpty())
    return stop(
        QStringLiteral("The registry value \"Root Data Path\" of Software\\Medisoft is empty, so the report "
                       "folders cannot be formed."));
  if (!QDir::isAbsolutePath(rs.RootDataPath))
    return stop(QStringLiteral("The registry value \"Root Data Path\" of Software\\Medisoft (\"%1\") is not a full "
                               "path, so the report folders cannot be formed.")
                    .arg(rs.RootDataPath));

  try {
    connPostTransmit.reset();
    primaryPayments_.reset();
    connMedisoftPM.reset();
    connMedisoftPM = Database::openPractice(rs.DataPath);
    const QList<QVariantMap> options = connMedisoftPM->rows(QStringLiteral("SELECT * FROM \"MWOPT\""));
    if (!options.isEmpty() && !options.first().contains(QStringLiteral("Data Version Number")))
      throw DbError(QStringLiteral("The practice options MWOPT have no field \"Data Version Number\"."), 0,
                    QStringLiteral("MWOPT"));
    rs.DataVersion = QString::number(options.isEmpty() ? 0 : options.first().value("Data Version Number").toInt());

    openReceiverRow();
    rs.PartnerCode =
        shortText(PartnerFromRecord(receiverField("Extra 1"), receiverField("FTPAddress"), Vorland::ClaimMdDomain()));
    rs.AvailityCustomerID = rs.PartnerCode == QLatin1String("AVAILITY") ? receiverField("Extra 4") : QString();
    if (rs.PartnerCode == QLatin1String("AVAILITY")) VerifyAvailitySetup();
    if (rs.PartnerCode.isEmpty()) {
      rs.PartnerMissing = true;
      Dialogs::showMessage(
          QStringLiteral("A clearinghouse partner must be specified in the Extra 1 of the Medisoft EDI receiver"));
    }
    const QString submitter = shortText(receiverField("Submitter ID 1"));
    rs.SubmitterID = submitter.isEmpty() ? QString::fromLatin1(ReceiverSettings::kBlankSubmitterID) : submitter;
    rs.UniquePracticeID =
        UniquePracticeIDFor(rs.PartnerCode, rs.SubmitterID, receiverField("Extra 5"),
                            Vorland::CareVuPracticeIDSubmitters(), Vorland::AvailityPracticeIDSubmitters());
    rs.SubmitterPassword = shortText(receiverField("Submitter Password 1"));
    rs.FTPAddress = shortText(receiverField("FTPAddress"));
    rs.TransmissionMode = shortText(receiverField("Transmission Mode"));
    rs.ApplicationSenderCode = shortText(Vorland::ApplicationSenderCodeSetting());

    // These values become folder and file names below the practice's folders.
    for (const auto& [field, value] : {std::pair{QStringLiteral("Extra 1"), rs.PartnerCode},
                                       std::pair{QStringLiteral("Submitter ID 1"), rs.SubmitterID},
                                       std::pair{QStringLiteral("Code"), rs.ReceiverCode}}) {
      const QString refused = RefusedNameMessage(field, value);
      if (!refused.isEmpty()) return stop(refused);
    }

    rs.EDIReportsDirectory = rs.RootDataPath + kProductFolder + rs.receiverFolderName() + u'/';
    rs.ReceiverFilePath = receiverField("FilePath");
    postTransmitFolder_ = rs.EDIReportsDirectory;
    QDir().mkpath(rs.EDIReportsDirectory);
    QDir().mkpath(rs.EDIReportsDirectory + QStringLiteral("Archive/"));
    rs.PracticeProductDirectory = rs.DataDirectory + kProductFolder;
    rs.formSettingsFiles(Vorland::GetFileVersionString());
  } catch (const DbError& e) {
    return stop(e.message());
  } catch (const std::exception& e) {
    return stop(QString::fromUtf8(e.what()));
  }
  return rs.PartnerMissing ? LinkResult::NoPartner : LinkResult::Linked;
}

void TfrmPracticeManagement::openReceiverRow() {
  QSqlQuery query =
      practiceDb().exec(QStringLiteral("SELECT * FROM \"MWECR\" WHERE \"Code\" = :cod"),
                        {{QStringLiteral("cod"), receiverSettings().ReceiverCode}}, QStringLiteral("MWECR"));
  const QSqlRecord record = query.record();
  receiverFields_.clear();
  receiverRow_.clear();
  for (int i = 0; i < record.count(); ++i) receiverFields_ << record.fieldName(i);
  if (query.next()) {
    for (int i = 0; i < record.count(); ++i) receiverRow_.insert(record.fieldName(i), query.value(i));
  }
}

void TfrmPracticeManagement::reopenReceiverRow() { openReceiverRow(); }

QString TfrmPracticeManagement::receiverField(const QString& field) const {
  for (const QString& name : receiverFields_)
    if (name.compare(field, Qt::CaseInsensitive) == 0) return receiverRow_.value(name).toString();
  throw DbError(QStringLiteral("The EDI receiver table MWECR has no field \"%1\".").arg(field), 0,
                QStringLiteral("MWECR"));
}

void TfrmPracticeManagement::VerifyAvailitySetup() {
  openReceiverRow();
  const QString code = receiverSettings().ReceiverCode;
  for (const AvailityIdentifier& id : kAvailityIdentifiers) {
    const QString field = QString::fromLatin1(id.field);
    const QString value = QString::fromLatin1(id.value);
    if (receiverField(field) == value) continue;
    practiceDb().exec(
        QStringLiteral("UPDATE \"MWECR\" SET %1 = :val WHERE \"Code\" = :cod").arg(Database::quoted(field)),
        {{QStringLiteral("val"), value}, {QStringLiteral("cod"), code}}, QStringLiteral("MWECR"));
  }
  openReceiverRow();
}

void TfrmPracticeManagement::UpdtAVCID(const QString& receiverCode, const QString& value) {
  practiceDb().exec(QStringLiteral("UPDATE \"MWECR\" SET \"Extra 4\" = :cid WHERE \"Code\" = :cod"),
                    {{QStringLiteral("cid"), value}, {QStringLiteral("cod"), receiverCode}}, QStringLiteral("MWECR"));
}

void TfrmPracticeManagement::UpdtUPracID2(const QString& receiverCode, const QString& value) {
  practiceDb().exec(QStringLiteral("UPDATE \"MWECR\" SET \"Extra 5\" = :cid WHERE \"Code\" = :cod"),
                    {{QStringLiteral("cid"), value}, {QStringLiteral("cod"), receiverCode}}, QStringLiteral("MWECR"));
}

// Utility statements.

void TfrmPracticeManagement::updtPPN_ow() {
  practiceDb().exec(QStringLiteral(R"(UPDATE "MWINS" SET "EMC Extra 2" = :ppn)"),
                    {{QStringLiteral("ppn"), QStringLiteral("FY FPPN22")}}, QStringLiteral("MWINS"));
}

void TfrmPracticeManagement::updtPPN_now() {
  practiceDb().exec(
      QStringLiteral(R"(UPDATE "MWINS" SET "EMC Extra 2" = :ppn WHERE "EMC Extra 2" IS NULL OR "EMC Extra 2" = :empty)"),
      {{QStringLiteral("ppn"), QStringLiteral("FY FPPN22")}, {QStringLiteral("empty"), QStringLiteral("")}},
      QStringLiteral("MWINS"));
}

int TfrmPracticeManagement::updtV3(const QString& setto, const QString& setfrom) {
  Database& db = practiceDb();
  // Records hold the program with or without its folder and ".exe", in any
  // letter case; the receivers are found the way the claim builders find them.
  QStringList codes;
  for (const QVariantMap& r : db.rows(QStringLiteral(R"(SELECT "Code", "Program File" FROM "MWECR")")))
    if (UpdateChecker::SameFileName(r.value(QStringLiteral("Program File")).toString(), setfrom))
      codes << r.value(QStringLiteral("Code")).toString();
  if (codes.isEmpty()) return 0;
  Transaction unit(db);
  for (const QString& code : codes)
    db.exec(QStringLiteral(R"(UPDATE "MWECR" SET "Program File" = :setto WHERE "Code" = :cod)"),
            {{QStringLiteral("setto"), setto}, {QStringLiteral("cod"), code}}, QStringLiteral("MWECR"));
  unit.commit();
  return int(codes.size());
}

void TfrmPracticeManagement::connectPMMU() {
  connMedisoftPMMU.reset();
  connMedisoftPMMU = Database::openPractice(receiverSettings().DataPath);
}

void TfrmPracticeManagement::disconnectPMMU() { connMedisoftPMMU.reset(); }

bool TfrmPracticeManagement::isPMMUConnected() const { return connMedisoftPMMU != nullptr; }

void TfrmPracticeManagement::updtPinQualifiers(const QualifierFix& q1, const QualifierFix& q2, const QualifierFix& q3) {
  if (!connMedisoftPMMU) throw DbError(QStringLiteral("The second practice connection is not open."));
  Database& db = *connMedisoftPMMU;
  Transaction unit(db);
  const QualifierFix* fixes[] = {&q1, &q2, &q3};
  for (int n = 1; n <= 3; ++n) {
    const QualifierFix& q = *fixes[n - 1];
    const QString column = Database::quoted(QStringLiteral("Legacy Qualifier %1").arg(n));
    db.exec(QStringLiteral(R"(UPDATE "MWEDI_ID" SET %1 = :qual WHERE %1 = :badqual AND "ID Type" = :idtype)").arg(column),
            {{QStringLiteral("qual"), q.qual}, {QStringLiteral("badqual"), q.badqual}, {QStringLiteral("idtype"), q.idtype}},
            QStringLiteral("MWEDI_ID"));
  }
  unit.commit();
}

void TfrmPracticeManagement::UpdateDiagVer(Database& db) {
  db.exec(QStringLiteral(R"(UPDATE "MWINS" SET "ICD 10 Effective Date" = :effective, "Diagnosis Code Set" = :codeset)"),
          {{QStringLiteral("effective"), QDate(2015, 10, 1)}, {QStringLiteral("codeset"), QStringLiteral("3")}},
          QStringLiteral("MWINS"));
}

void TfrmPracticeManagement::UpdateDiagVer() { UpdateDiagVer(practiceDb()); }

Database& TfrmPracticeManagement::practiceDb() {
  if (!connMedisoftPM) throw DbError(QStringLiteral("The practice database is not open."));
  return *connMedisoftPM;
}

bool TfrmPracticeManagement::isPracticeOpen() const { return connMedisoftPM != nullptr; }

PrimaryPayments& TfrmPracticeManagement::primaryPayments() {
  if (!primaryPayments_) primaryPayments_ = std::make_unique<PrimaryPayments>(practiceDb());
  return *primaryPayments_;
}

Database& TfrmPracticeManagement::postTransmitDb() {
  if (postTransmitFolder_.isEmpty()) throw DbError(QStringLiteral("The EDI reports folder is not known."));
  if (!connPostTransmit) connPostTransmit = Database::openFolder(postTransmitFolder_);
  return *connPostTransmit;
}

void TfrmPracticeManagement::closePostTransmitDb() { connPostTransmit.reset(); }

QString TfrmPracticeManagement::PartnerFromRecord(const QString& extra1, const QString& ftpAddress,
                                                  const QString& claimMdDomain) {
  if (extra1 == QLatin1String("AVAILITY") && !claimMdDomain.isEmpty() &&
      ftpAddress.toUpper().contains(claimMdDomain.toUpper()))
    return QStringLiteral("CLAIMMD");
  return extra1;
}

QString TfrmPracticeManagement::UniquePracticeIDFor(const QString& partnerCode, const QString& submitterID,
                                                    const QString& extra5, const QString& careVuSubmitters,
                                                    const QString& availitySubmitters) {
  const QString framed = u';' + submitterID + u';';
  if ((partnerCode == QLatin1String("CAREVU") && careVuSubmitters.contains(framed, Qt::CaseSensitive)) ||
      (partnerCode == QLatin1String("AVAILITY") && availitySubmitters.contains(framed, Qt::CaseSensitive)))
    return extra5;
  return QString();
}

QString TfrmPracticeManagement::RefusedNameMessage(const QString& field, const QString& value) {
  const bool refused =
      value.contains(u'/') || value.contains(u'\\') || value == QLatin1String(".") || value == QLatin1String("..");
  if (!refused) return QString();
  return QStringLiteral(
             "The EDI receiver's \"%1\" is \"%2\", which cannot be part of a folder or file name: it may "
             "not hold \"/\" or \"\\\" or be \".\" or \"..\".")
      .arg(field, value);
}
