// The service line loop 2400 of the 837 institutional file, with the drug
// identification loop 2410: one line per charge, or one line that bills the
// whole claim under the bundle code of the payer's type.
#include <QCheckBox>
#include <QLineEdit>
#include <array>

#include "claims/DiagnosisPointers.h"
#include "claims/Tfrm837.h"
#include "claims/institutional/Tfrm837i.h"
#include "claims/x12/ANSI5010Segments.h"
#include "claims/x12/X12Text.h"
#include "platform/Database.h"
#include "shell/TagSettings.h"

using namespace ANSI5010Segments;

namespace {

// Modifiers that bill an anesthesia line by its minutes; only modifier 1 is
// looked at on an institutional line.
const QString kAnesthesiaTimeModifiers = QStringLiteral(";AA;AD;QK;QS;QX;QY;QZ;");
const QString kAttachmentTransmissionCodes = QStringLiteral(";AA;BM;EL;EM;FT;FX;");
const QString kNotesSql =
    QStringLiteral("SELECT n.* FROM \"MWTNT\" n WHERE n.\"Entry Number\" IN (SELECT k.\"Entry Number\" FROM %1 k)")
        .arg(Database::quoted(QString::fromLatin1(ClaimSelection::ClaimChargesTable)));

QString procedureCodeFor(const QueryRow& charge, const QString& codeSet) {
  QString column = QStringLiteral("Code 1");
  if (codeSet == QLatin1String("2"))
    column = QStringLiteral("Code 2");
  else if (codeSet == QLatin1String("3"))
    column = QStringLiteral("Code 3");
  return charge.text(column);
}

}  // namespace

void Tfrm837i::BuildLoop2400(const QString& claimType, const QString& billType, bool diagnostic, int lineNumber) {
  const QueryRow& charge = Ctx.Charge;
  const QueryRow& claim = Ctx.Claim;
  Tfrm837& options = Options();
  const QString claimId = claim.text("Chart Number") + QLatin1Char('-') + QString::number(claim.integer("Claim Number"));
  const qint64 entry = charge.integer("Entry Number");
  const bool bundled = bundleMode();

  X12.CurrentLoopLabel = QStringLiteral("  LOOP 2400  ");
  if (diagnostic) WriteDiagnosticLine(QStringLiteral("    Charge Detail ") + QString::number(lineNumber));
  X12.write(WriteLX(X12, lineNumber));

  const QString pointers = DiagnosisPointers::PointerText(Ctx.Diagnosis, charge, UseICD10);
  if (pointers.isEmpty()) AddError(QStringLiteral("Claim ") + claimId + QStringLiteral(" has no diagnosis pointers."));

  std::array<QString, 4> modifiers;
  static const std::array<QString, 4> modifierColumns = {QStringLiteral("Modifier 1"), QStringLiteral("Modifier 2"),
                                                         QStringLiteral("Modifier 3"), QStringLiteral("Modifier 4")};
  for (int i = 0; i < 4; ++i) modifiers[size_t(i)] = charge.text(modifierColumns[size_t(i)]);
  QString procedure = (bundled ? bundleCode() : procedureCodeFor(charge, Ctx.Payer.text("Procedure Code Set")))
                          .left(5)
                          .toUpper();
  const Money amount = bundled ? Ctx.ClaimTotals.money("totalamt") : charge.money("Amount");
  const bool timed =
      charge.text("Type Of Service") == QLatin1String("7") && InCodeList(modifiers[0], kAnesthesiaTimeModifiers);
  const Quantity quantity = bundled ? Quantity::fromInt(1) : charge.money(timed ? "Minutes" : "Units");
  if (quantity.isZero())
    AddError(QStringLiteral("Claim ") + claimId + QStringLiteral(" has a transaction with zero units."));
  // The segment writers send magnitudes; a negative charge or quantity would
  // go out as a positive one, so it stops the file instead.
  if (quantity.isNegative())
    AddError(QStringLiteral("Claim ") + claimId + QStringLiteral(" has a transaction with negative units."));
  if (amount.isNegative()) AddError(QStringLiteral("Claim ") + claimId + QStringLiteral(" has a negative charge amount."));

  for (int i = 0; i < 4; ++i) {
    if (text::AlphaNumOnly(modifiers[size_t(i)], false).size() != 1) continue;
    AddError(QStringLiteral("Claim %1 has a modifier %2 that is too short.").arg(claimId).arg(i + 1));
    break;
  }

  // A skilled nursing facility bills its rate code (three characters) with
  // the first modifier as one code.
  if (billType.left(2) == QLatin1String("21") && charge.text("Code_ID_Qualifier") == QLatin1String("ZZ") &&
      procedure.size() == 3) {
    procedure += charge.text("Modifier 1");
    modifiers[0].clear();
  }
  QString description;
  if (!bundled) {
    description = charge.text("Documentation Type") == QLatin1String("4") ? charge.text("Documentation") : QString();
    if (description.isEmpty() && options.cbUCPDesc->isChecked() && InCodeList(procedure, options.edtUCPDesc->text()))
      description = charge.text("Description_1");
  }

  const QString revenueCode =
      !charge.text("Revenue_Code").isEmpty() ? charge.text("Revenue_Code") : charge.text("Revenue Code");
  SV2Fields sv2;
  sv2.revenueCode = revenueCode;
  sv2.qualifier = charge.text("Code_ID_Qualifier");
  sv2.procedure = procedure;
  sv2.modifiers = modifiers;
  sv2.description = description;
  sv2.charge = amount;
  sv2.unit = charge.text("Quantity_Qualifier");
  sv2.count = quantity;
  X12.write(WriteSV2(X12, sv2));
  if (revenueCode.isEmpty())
    AddError(QStringLiteral("Claim %1 Procedure Code %2 is missing the Revenue Code.").arg(claimId, charge.text("Code 1")));

  const QDate from = charge.date("Date From");
  // A charge without "Date To" ends on its "Date From".
  const QDate to = charge.isNull("Date To") ? from : charge.date("Date To");
  WorkTables::TransactionRow row;
  row.EntryNumber = entry;
  row.ClaimNumber = claim.integer("Claim Number");
  row.ProcedureCode = procedure;
  row.Date = from;
  row.DateTo = charge.date("Date To");
  for (const QString& m : modifiers) row.Modifiers += m;
  row.POS = charge.text("Place of Service");
  row.Units = charge.money("Units");
  row.DPointers = pointers;
  row.Amount = amount;
  Work().AppendTransaction(row);

  // Line attachments, by the professional line's rule.
  if (!Ctx.NotesByEntry) {
    QHash<qint64, QList<QueryRow>> byEntry;
    for (const QueryRow& n : Query(QStringLiteral("qryTrnEDINotes"), kNotesSql).all())
      byEntry[n.integer("Entry Number")] << n;
    Ctx.NotesByEntry = std::move(byEntry);
  }
  for (const QueryRow& n : Ctx.NotesByEntry->value(entry)) {
    if (n.text("Note Type") != QLatin1String("PWK")) continue;
    const QString reportType = n.text("Attachment Report Type");
    const QString transmission = n.text("Attachment Transmission Code");
    const QString control = n.text("Attachment Control Number");
    if (!reportType.isEmpty() && InCodeList(transmission, kAttachmentTransmissionCodes) && !control.isEmpty())
      X12.write(WritePWK(X12, reportType, transmission, control));
  }

  if (options.rgClaimType->itemIndex() == 0) {
    X12.write(WriteDTPRange(X12, QStringLiteral("472"), FormatDateValue(from), FormatDateValue(to), true));
    if (FormatDateValue(from).isEmpty())
      AddError(QStringLiteral("Claim ") + claimId + QStringLiteral(" has a charge without a date of service."));
    else if (from > BuildDay())
      AddError(QStringLiteral("Claim ") + claimId +
               QStringLiteral(" has a date of service beyond the current system date."));
  }

  X12.write(WriteREF(X12, QStringLiteral("6R"), QString::number(entry)));

  {
    const QString ndc = charge.text("NDCCode");
    const QString nationalCode = charge.text("National_Drug_Code");
    const QString measure = charge.text("NDCUnitMeasurement");
    if ((!ndc.isEmpty() || !nationalCode.isEmpty()) && !measure.isEmpty()) {
      X12.CurrentLoopLabel = QStringLiteral("  LOOP 2410  ");
      const QString drug = !ndc.isEmpty() ? ndc : nationalCode;
      X12.write(WriteLIN(X12, drug));
      X12.write(WriteCTP(X12, charge.isNull("NDCUnitCount") ? QStringLiteral("0") : charge.money("NDCUnitCount").toString(),
                         measure));
      const QString prescription = charge.text("NDCPrescriptionNumber");
      if (!prescription.isEmpty()) X12.write(WriteREF(X12, QStringLiteral("XZ"), prescription));
      if (drug.size() != 11)
        AddError(QStringLiteral("Claim %1 Procedure Code %2 NDC code must be 11 digits.").arg(claimId, charge.text("Code 1")));
    }
  }

  // The second payer matches the first one's adjudication to the line by
  // the revenue code the line sent.
  if (claimType == QLatin1String("S")) Build2430(revenueCode);
}
