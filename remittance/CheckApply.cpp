// The viewer's commands on one check: its carrier, Apply, Record and Archive
// Check, and the preparation of its working folder they share.
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>

#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/FileFiling.h"
#include "remittance/AutopostWindow.h"
#include "remittance/EobIndex.h"
#include "remittance/EobsModel.h"
#include "remittance/MappingTables.h"
#include "remittance/Tfrm835Setup.h"
#include "remittance/Tfrm835View.h"
#include "shell/ReceiverSettings.h"
#include "shell/TfrmPracticeManagement.h"
#include "shell/WindowRegistry.h"

namespace {

QString text(const QVariantMap& row, const char* column) { return row.value(QLatin1String(column)).toString(); }

// A payer identifier as PAYERIDS holds it: an absent one is the empty text.
QString identifier(const QVariantMap& row, const char* column) {
  const QString v = text(row, column);
  return v.isNull() ? QString(QLatin1String("")) : v;
}

std::unique_ptr<Database> mappingDb() {
  const QString folder = receiverSettings().PracticeProductDirectory;
  if (folder.isEmpty()) throw DbError(QStringLiteral("The practice's folder is not known."));
  std::unique_ptr<Database> db = Database::openFolder(folder);
  MappingTables::ensureTables(*db);
  return db;
}

QString errorText(const std::exception& e) {
  if (const auto* db = dynamic_cast<const DbError*>(&e)) return db->message();
  return QString::fromStdString(e.what());
}

// The MWINS row of a carrier code; empty when MWINS has no such carrier.
QVariantMap carrierRow(const QString& code) {
  TfrmPracticeManagement* gateway = win().frmPracticeManagement;
  if (!gateway || !gateway->isPracticeOpen()) throw DbError(QStringLiteral("The practice database is not open."));
  const QList<QVariantMap> rows = gateway->practiceDb().rows(
      QStringLiteral(R"(SELECT "Code", "Default Payment Code", "Default Write Off Code", "Default Deductible Code"
 FROM "MWINS" WHERE "Code" = :code)"),
      {{QStringLiteral("code"), code}});
  return rows.isEmpty() ? QVariantMap() : rows.first();
}

// The working tables of one check that carry the check's carrier code.
const char* const kCarrierTables[] = {"ERA1000", "ADJCODES", "CAS2100", "CAS2110", "REMCODES"};

struct ColumnAdded {
  const char* table;
  const char* column;
  const char* type;
  QVariant fill;  // set where the new column is empty; null: left empty
};

// The columns a working folder of an older release lacks.
const ColumnAdded kLaterColumns[] = {
    {"ADJCODES", "ApplyReversal", "INTEGER", 0},
    {"ADJCODES", "ChallengeClaim", "INTEGER", 0},
    {"ERA2100", "CasePrintStatement", "INTEGER", 0},
    {"ERA2100", "CaseSecondaryInsurance", "VARCHAR(5)", QVariant()},
    {"ERA2100", "Medisoft_CaseNumber", "INTEGER", QVariant()},
};

}  // namespace

QString Tfrm835View::CheckFile(const QVariantMap& check) const {
  const QString name = text(check, "FileName");
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QLatin1Char('/')) ||
      name.contains(QLatin1Char('\\')))
    return QString();
  for (const QChar c : name)
    if (c.unicode() < 0x20 || c.unicode() == 0x7f) return QString();
  const QString path = QDir(IndexFolder()).filePath(name);
  const QString found = FileFiling::FindFileNoCase(path);
  return found.isEmpty() ? path : found;
}

QString Tfrm835View::ResolveCarrier(qint64 checkID) {
  const int r = tblReports->rowOfId(checkID);
  const QVariantMap check = tblReports->row(r);
  const QString code = text(check, "MedisoftInsuranceCode").trimmed();
  if (!code.isEmpty()) return code;
  const QString found = MappingTables::carrierOfPayer(*mappingDb(), text(check, "PayerID"), text(check, "PayerSecondID"),
                                                      text(check, "BPR10"), text(check, "TRN03"));
  if (found.isEmpty()) return QString();
  IndexDb().exec(QStringLiteral(R"(UPDATE "EOBS" SET "MedisoftInsuranceCode" = :code WHERE "ID" = :id)"),
                 {{QStringLiteral("code"), found}, {QStringLiteral("id"), checkID}}, QLatin1String(EobIndex::kTable));
  tblReports->setStored(r, QStringLiteral("MedisoftInsuranceCode"), found);
  return found;
}

void Tfrm835View::SaveInsuranceDef(const QString& code) { MappingTables::addInsuranceCode(*mappingDb(), code); }

void Tfrm835View::carrierEdited(int row, const QString& code) {
  try {
    MedisoftInsuranceCodeChosen(tblReports->idAt(row), code);
  } catch (const std::exception& e) {
    Dialogs::showMessage(errorText(e));
  }
}

void Tfrm835View::MedisoftInsuranceCodeChosen(qint64 checkID, const QString& code) {
  const QVariantMap check = tblReports->row(tblReports->rowOfId(checkID));
  if (check.isEmpty() || code.isEmpty()) return;
  const QString folder = EOBWorkingFolder(checkID);
  if (QFileInfo(folder).isDir()) {
    std::unique_ptr<Database> work = Database::openFolder(folder);
    Transaction unit(*work);
    for (const char* table : kCarrierTables)
      if (work->tableExists(QLatin1String(table)))
        work->exec(QStringLiteral(R"(UPDATE %1 SET "InsuranceCode" = :code)").arg(Database::quoted(QLatin1String(table))),
                   {{QStringLiteral("code"), code}}, QLatin1String(table));
    unit.commit();
  }
  if (carrierRow(code).isEmpty()) return;
  std::unique_ptr<Database> mapping = mappingDb();
  const QVariantMap ids{{QStringLiteral("ins"), code},
                        {QStringLiteral("id"), identifier(check, "PayerID")},
                        {QStringLiteral("second"), identifier(check, "PayerSecondID")},
                        {QStringLiteral("bpr10"), identifier(check, "BPR10")},
                        {QStringLiteral("trn03"), identifier(check, "TRN03")}};
  Transaction unit(*mapping);
  QSqlQuery updated = mapping->exec(QStringLiteral(R"(UPDATE "PAYERIDS" SET "InsuranceCode" = :ins
 WHERE "PayerID" = :id AND "PayerSecondID" = :second AND "BPR10" = :bpr10 AND "TRN03" = :trn03)"),
                                    ids, QLatin1String(MappingTables::kPayerIDs));
  if (updated.numRowsAffected() == 0)
    MappingTables::addPayerID(*mapping, code, text(check, "PayerID"), text(check, "PayerSecondID"), text(check, "BPR10"),
                              text(check, "TRN03"));
  MappingTables::addInsuranceCode(*mapping, code);
  unit.commit();
}

void Tfrm835View::UpgradeWorkingTables(const QString& folder) {
  std::unique_ptr<Database> work = Database::openFolder(folder);
  Transaction unit(*work);
  for (const ColumnAdded& c : kLaterColumns) {
    const QString table = QLatin1String(c.table);
    if (!work->tableExists(table) || work->columns(table).contains(QLatin1String(c.column), Qt::CaseInsensitive))
      continue;
    work->ensureTable(table, QString(), {{QLatin1String(c.column), QLatin1String(c.type), c.fill}});
  }
  unit.commit();
}

QString Tfrm835View::PrepareWorkingFolder(const QVariantMap& check, bool upgrade) {
  const qint64 id = check.value(QStringLiteral("ID")).toLongLong();
  const QString folder = EOBWorkingFolder(id);
  if (!QFileInfo::exists(folder)) {
    const QString file = CheckFile(check);
    if (file.isEmpty())
      throw EobIndexError(QStringLiteral("The check %1 names no 835 file of the 835 folder: \"%2\".")
                              .arg(id)
                              .arg(text(check, "FileName")));
    ReadIn835(file, text(check, "TransactionSetControl"), text(check, "InterchangeControl"),
              text(check, "MedisoftInsuranceCode"), id, text(check, "GroupControl"));
  } else if (upgrade) {
    UpgradeWorkingTables(folder);
  }
  return folder;
}

QDate Tfrm835View::PostingDate(const QVariantMap& check) const {
  const Tfrm835Setup* options = win().frm835Setup;
  if (options && options->cbDefDate->isChecked()) {
    const QDate paid = QDate::fromString(text(check, "PaymentDate"), Qt::ISODate);
    if (paid.isValid()) return paid;
  }
  return Clock::today();
}

void Tfrm835View::tbApplyClick() {
  tbApply->setEnabled(false);
  struct Enable {
    QAction* a;
    ~Enable() { a->setEnabled(true); }
  } enableAgain{tbApply};
  if (!SavePendingEdits()) return;
  const std::optional<QVariantMap> focused = FocusedRow();
  if (!focused) return;
  const qint64 id = focused->value(QStringLiteral("ID")).toLongLong();

  // One user at a time posts a check; the lock goes with this command on
  // every way out, errors included.
  std::unique_ptr<RecordLocks> locks;
  std::unique_ptr<RecordLock> held;
  try {
    locks = std::make_unique<RecordLocks>(IndexDb());
    held = std::make_unique<RecordLock>(*locks, QLatin1String(EobIndex::kTable), QString::number(id));
  } catch (const DbError& e) {
    Dialogs::showMessage(e.isLock() ? QStringLiteral("This EOB appears to be locked by another user.") : e.message());
    return;
  }

  try {
    const QString code = ResolveCarrier(id);
    if (code.isEmpty()) {
      Dialogs::showMessage(QStringLiteral("Select a Medisoft Insurance Code before proceeding."));
      return;
    }
    const QVariantMap carrier = carrierRow(code);
    if (carrier.isEmpty()) {
      Dialogs::showMessage(QStringLiteral("Please choose a different Medisoft Insurance Code."));
      return;
    }
    if (text(carrier, "Default Payment Code").trimmed().isEmpty() ||
        text(carrier, "Default Write Off Code").trimmed().isEmpty() ||
        text(carrier, "Default Deductible Code").trimmed().isEmpty()) {
      Dialogs::showMessage(
          QStringLiteral("The Default Payment, Adjustment and or Deductible is not setup the insurance information for "
                         "insurance ") +
          code +
          QStringLiteral(" Please correct this in Medisoft or choose another insurance carrier before continuing. INS:") +
          text(carrier, "Code") + QStringLiteral(" SEL:") + code);
      return;
    }
    SaveInsuranceDef(code);
    const QVariantMap check = tblReports->row(tblReports->rowOfId(id));
    const QString folder = PrepareWorkingFolder(check, true);
    if (!autopost) {
      Dialogs::showMessage(QStringLiteral("The auto-post window is not available."));
      return;
    }
    const bool applied = check.value(QStringLiteral("Applied")).toInt() != 0;
    autopost->OpenWorkingFolder(folder, PostingDate(check));
    struct Close {
      AutopostWindow* w;
      ~Close() { w->CloseWorkingFolder(); }
    } closeAfter{autopost};
    const Qt::WindowStates state = windowState();
    setWindowState(state & ~(Qt::WindowMaximized | Qt::WindowMinimized));
    const bool posted = autopost->ShowDetails(!applied, code);
    setWindowState(state);
    // A check worked with a chart prefix is one practice's part of a shared
    // check: it is never marked applied as a whole.
    const Tfrm835Setup* options = win().frm835Setup;
    const bool usePrefix = options && options->cbUsePrefix->isChecked();
    if (!usePrefix && posted) storeFlag(id, QStringLiteral("Applied"), true);
  } catch (const std::exception& e) {
    Dialogs::showMessage(errorText(e));
  }
}

void Tfrm835View::tbRecordClick() {
  tbRecord->setEnabled(false);
  struct Enable {
    QAction* a;
    ~Enable() { a->setEnabled(true); }
  } enableAgain{tbRecord};
  if (!SavePendingEdits()) return;
  const std::optional<QVariantMap> focused = FocusedRow();
  if (!focused) return;
  const qint64 id = focused->value(QStringLiteral("ID")).toLongLong();
  try {
    const QString code = ResolveCarrier(id);
    if (code.isEmpty()) {
      Dialogs::showMessage(QStringLiteral("Select a Medisoft Insurance Code before proceeding."));
      return;
    }
    SaveInsuranceDef(code);
    const QVariantMap check = tblReports->row(tblReports->rowOfId(id));
    const QString folder = PrepareWorkingFolder(check, false);
    if (!autopost) {
      Dialogs::showMessage(QStringLiteral("The auto-post window is not available."));
      return;
    }
    autopost->OpenWorkingFolder(folder, PostingDate(check));
    struct Close {
      AutopostWindow* w;
      ~Close() { w->CloseWorkingFolder(); }
    } closeAfter{autopost};
    // The claims are reviewed again, silently, before their records are
    // written; a check whose records were not written stays unrecorded.
    autopost->ShowAdjustments(true);
    if (autopost->Record835()) storeFlag(id, QStringLiteral("Recorded"), true);
  } catch (const std::exception& e) {
    Dialogs::showMessage(errorText(e));
  }
}

void Tfrm835View::tbDeleteClick() {
  if (!SavePendingEdits()) return;
  const std::optional<QVariantMap> focused = FocusedRow();
  if (!focused) return;
  if (!Dialogs::askYesNo(QStringLiteral("Do you want to archive this check?"))) return;
  DeleteWorkingTables1Click();
  try {
    storeFlag(focused->value(QStringLiteral("ID")).toLongLong(), QStringLiteral("Archived"), true);
  } catch (const DbError& e) {
    Dialogs::showMessage(e.message());
  }
}

void Tfrm835View::tbSetupClick() {
  if (Tfrm835Setup* setup = win().frm835Setup) setup->ShowModal();
}
