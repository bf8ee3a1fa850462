// The service line loop 2400 of the 837 professional file, with the drug
// identification loop 2410 and the certificate of medical necessity loop
// 2440; the line provider loops are in Loop2420.cpp.
#include <QCheckBox>
#include <QLineEdit>
#include <array>
#include <optional>

#include "claims/x12/ANSI5010Segments.h"
#include "claims/Tfrm837.h"
#include "claims/professional/Tfrm837p.h"
#include "claims/x12/X12Text.h"
#include "platform/Database.h"
#include "shell/EdiIdLookups.h"

using namespace ANSI5010Segments;

namespace {

const QString kLabel2400 = QStringLiteral("  LOOP 2400  ");
const QString kLabel2410 = QStringLiteral("  LOOP 2410  ");

// Modifiers that bill an anesthesia line by its minutes.
const QString kAnesthesiaTimeModifiers = QStringLiteral(";AA;AD;QK;QS;QX;QY;QZ;");
const QString kAttachmentTransmissionCodes = QStringLiteral(";AA;BM;EL;EM;FT;FX;");
// Line note codes; the blank after each code keeps "AD" from matching "ADD".
const QString kLineNoteCodes = QStringLiteral(";ADD ;DCP ;PMT ;TPO ;");
// The oxygen equipment whose certificate of medical necessity goes with the line.
const QString kCertifiedEquipment = QStringLiteral("E0730");
const QString kDmeCertificate = QStringLiteral("0603B DME Cert");

const QString kEdiIdSql = QStringLiteral("SELECT * FROM \"MWEDI_ID\" WHERE \"ID\" = :id");
// The notes of every charge the build may bill, read at once: few charges
// have notes, and each charge's come in the order the table keeps them.
const QString kNotesSql =
    QStringLiteral("SELECT n.* FROM \"MWTNT\" n WHERE n.\"Entry Number\" IN (SELECT k.\"Entry Number\" FROM %1 k)")
        .arg(Database::quoted(QString::fromLatin1(ClaimSelection::ClaimChargesTable)));
const QString kCustomDataSql = QStringLiteral("SELECT * FROM \"MWCCD\" WHERE \"Case Number\" = :cas");

// The procedure code in the payer's code set, as the line sends it.
QString procedureCodeFor(const QueryRow& charge, const QString& codeSet) {
  QString column = QStringLiteral("Code 1");
  if (codeSet == QLatin1String("2"))
    column = QStringLiteral("Code 2");
  else if (codeSet == QLatin1String("3"))
    column = QStringLiteral("Code 3");
  return charge.text(column).left(5).toUpper();
}

// Custom data columns exist only in practices that defined them.
QString customText(const QueryRow& custom, const QString& column) {
  return custom.has(column) ? custom.text(column) : QString();
}
bool customIsNull(const QueryRow& custom, const QString& column) {
  return !custom.has(column) || custom.isNull(column);
}
bool hasDmeCertificate(const QueryRow& custom) { return custom.has(kDmeCertificate) && custom.flag(kDmeCertificate); }

// The length of need of a revised certificate: practices keep it under the
// column name as the practice program spells it for revisions, or under the
// one of initial certificates when that is the only one they defined.
QString revisedLengthOfNeed(const QueryRow& custom) {
  const QString revised = customText(custom, QStringLiteral("CMN Lenght of Need"));
  return revised.isEmpty() ? customText(custom, QStringLiteral("CMN Length of Need")) : revised;
}

}  // namespace

void Tfrm837p::BuildLoop2400(const QString& claimType, int lineNumber, bool diagnostic) {
  const QueryRow& charge = Ctx.Charge;
  const QueryRow& claim = Ctx.Claim;
  const QueryRow& group = Ctx.BillingGroup;
  const QueryRow& payer = Ctx.Payer;
  const QString chart = claim.text(QStringLiteral("Chart Number"));
  const qint64 claimNumber = claim.integer(QStringLiteral("Claim Number"));
  const QString claimId = chart + QLatin1Char('-') + QString::number(claimNumber);
  const qint64 entry = charge.integer(QStringLiteral("Entry Number"));
  auto annotate = [&](const QString& line) {
    if (diagnostic) X12.write(line + QStringLiteral("\r\n"));
  };

  // Step 1.
  X12.CurrentLoopLabel = kLabel2400;
  annotate(QStringLiteral("    Charge Detail ") + QString::number(lineNumber));
  X12.write(WriteLX(X12, lineNumber));

  // Step 2: against the claim's diagnoses, as loop 2300 left them.
  const QString pointers = UseICD10 ? GetPointers10() : GetPointers9();
  if (pointers.isEmpty())
    AddError(QStringLiteral("Claim ") + claimId + QStringLiteral(" has invalid diagnosis pointers."));

  // Step 3.
  std::array<QString, 4> modifiers;
  static const std::array<QString, 4> modifierColumns = {QStringLiteral("Modifier 1"), QStringLiteral("Modifier 2"),
                                                         QStringLiteral("Modifier 3"), QStringLiteral("Modifier 4")};
  for (int i = 0; i < 4; ++i) modifiers[size_t(i)] = charge.text(modifierColumns[size_t(i)]);
  QString procedure = procedureCodeFor(charge, payer.text(QStringLiteral("Procedure Code Set")));
  bool timedAnesthesia = false;
  if (charge.text(QStringLiteral("Type Of Service")) == QLatin1String("7"))
    for (const QString& m : modifiers) timedAnesthesia = timedAnesthesia || InCodeList(m, kAnesthesiaTimeModifiers);
  const QString unit = timedAnesthesia ? QStringLiteral("MJ") : QStringLiteral("UN");
  const Quantity quantity = charge.money(timedAnesthesia ? QStringLiteral("Minutes") : QStringLiteral("Units"));
  const Money amount = charge.money(QStringLiteral("Amount"));
  if (quantity.isZero())
    AddError(QStringLiteral("Claim ") + claimId + QStringLiteral(" has a transaction with zero units."));
  // The segment writers send magnitudes; a negative charge or quantity
  // would go out as a positive one, so it stops the file instead.
  if (quantity.isNegative())
    AddError(QStringLiteral("Claim ") + claimId + QStringLiteral(" has a transaction with negative units."));
  if (amount.isNegative())
    AddError(QStringLiteral("Claim ") + claimId + QStringLiteral(" has a negative charge amount."));
  const QString emergency = claim.flag(QStringLiteral("Emergency")) ? QStringLiteral("Y") : QStringLiteral("N");
  const QString epsdtCode = claim.text(QStringLiteral("EPSDT_Code_1"));
  const QString epsdt = claim.flag(QStringLiteral("EPSDT")) && !epsdtCode.isEmpty() && epsdtCode != QLatin1String("NU")
                            ? QStringLiteral("Y")
                            : QString();
  const QString familyPlanning = claim.flag(QStringLiteral("Family Planning")) ? QStringLiteral("Y") : QString();

  // Step 4: only the first short modifier is reported.
  for (int i = 0; i < 4; ++i) {
    if (text::AlphaNumOnly(modifiers[size_t(i)], false).size() != 1) continue;
    AddError(QStringLiteral("Claim %1 has a modifier %2 that is too short.").arg(claimId).arg(i + 1));
    break;
  }

  // Step 5.
  if (procedure.isEmpty())
    AddError(QStringLiteral("Procedure Code is blank: ") + chart + QStringLiteral(" Claim Number: ") +
             QString::number(claimNumber));

  // Step 6: the documentation of the charge, or for unclassified codes the
  // procedure's own description.
  QString description = charge.text(QStringLiteral("Documentation Type")) == QLatin1String("4")
                            ? charge.text(QStringLiteral("Documentation"))
                            : QString();
  if (description.isEmpty() && Options().cbUCPDesc->isChecked() && InCodeList(procedure, Options().edtUCPDesc->text()))
    description = charge.text(QStringLiteral("Description_1"));

  // Step 7: the place of service only where it differs from the claim's.
  const QString placeOfService = charge.text(QStringLiteral("Place of Service"));
  SV1Fields sv1;
  sv1.qualifier = QStringLiteral("HC");
  sv1.procedure = procedure;
  sv1.modifiers = modifiers;
  sv1.description = description;
  sv1.charge = amount;
  sv1.unit = unit;
  sv1.count = quantity;
  sv1.placeOfService =
      placeOfService != Ctx.PlaceOfService.text(QStringLiteral("Place Of Service")) ? placeOfService : QString();
  sv1.pointers = pointers;
  sv1.emergency = emergency;
  sv1.epsdt = epsdt;
  sv1.familyPlanning = familyPlanning;
  X12.write(WriteSV1(X12, sv1));

  // Step 8.
  WorkTables::TransactionRow row;
  row.EntryNumber = entry;
  row.ClaimNumber = claimNumber;
  row.ProcedureCode = procedure;
  row.Date = charge.date(QStringLiteral("Date From"));
  row.DateTo = charge.date(QStringLiteral("Date To"));
  for (const QString& m : modifiers) row.Modifiers += m;
  row.POS = placeOfService;
  row.Units = quantity;
  row.DPointers = pointers;
  row.Amount = amount;
  Work().AppendTransaction(row);

  // The charge's notes of every kind in one read, each kind in the order
  // the notes come.
  if (!Ctx.NotesByEntry) {
    QHash<qint64, QList<QueryRow>> byEntry;
    for (const QueryRow& n : Query(QStringLiteral("qryTrnEDINotes"), kNotesSql).all())
      byEntry[n.integer(QStringLiteral("Entry Number"))] << n;
    Ctx.NotesByEntry = std::move(byEntry);
  }
  const QList<QueryRow> notes = Ctx.NotesByEntry->value(entry);
  auto notesOf = [&](const QString& kind) {
    QList<QueryRow> out;
    for (const QueryRow& n : notes)
      if (n.text(QStringLiteral("Note Type")) == kind) out << n;
    return out;
  };
  std::optional<QueryRow> custom;
  auto customData = [&]() -> const QueryRow& {
    if (!custom)
      custom = Query(QStringLiteral("qryCustomData"), kCustomDataSql)
                   .first({{QStringLiteral("cas"), claim.integer(QStringLiteral("Case Number"))}});
    return *custom;
  };

  // Step 9: attachments.
  for (const QueryRow& n : notesOf(QStringLiteral("PWK"))) {
    const QString reportType = n.text(QStringLiteral("Attachment Report Type"));
    const QString transmission = n.text(QStringLiteral("Attachment Transmission Code"));
    const QString control = n.text(QStringLiteral("Attachment Control Number"));
    if (!reportType.isEmpty() && InCodeList(transmission, kAttachmentTransmissionCodes) && !control.isEmpty())
      X12.write(WritePWK(X12, reportType, transmission, control));
  }

  // Step 10: the equipment certificate.
  if (procedure == kCertifiedEquipment && hasDmeCertificate(customData())) {
    const QueryRow& c = customData();
    if (!customIsNull(c, QStringLiteral("CMN Initial Cert Date")))
      X12.write(WriteCR3(X12, QStringLiteral("I"), customText(c, QStringLiteral("CMN Length of Need"))));
    else if (!customIsNull(c, QStringLiteral("CMN Revised Cert Date")))
      X12.write(WriteCR3(X12, QStringLiteral("S"), revisedLengthOfNeed(c)));
  }

  // Step 11.
  const QDate from = charge.date(QStringLiteral("Date From"));
  X12.write(WriteDTPRange(X12, QStringLiteral("472"), FormatDateValue(from),
                          FormatDateValue(charge.date(QStringLiteral("Date To")))));
  if (from.isValid() && from > BuildDay())
    AddError(QStringLiteral("Claim ") + claimId +
             QStringLiteral(" has a date of service beyond the current system date."));

  // Step 12: test results.
  for (const QueryRow& n : notesOf(QStringLiteral("MEA"))) {
    const QString result = n.text(QStringLiteral("Test Results"));
    if (!result.isEmpty())
      X12.write(WriteMEA(X12, n.text(QStringLiteral("Measurement Reference ID Code")),
                         n.text(QStringLiteral("Measurement Qualifier")), result));
  }

  // Step 13: the contract goes to the second payer only.
  if (claimType == QLatin1String("S")) {
    const QList<QueryRow> contracts = notesOf(QStringLiteral("CN1"));
    if (!contracts.isEmpty()) {
      const QueryRow& c = contracts.first();
      X12.write(WriteCN1(X12, c.text(QStringLiteral("Contract Type Code")),
                         FormatAmount(c.money(QStringLiteral("Contract Amount")), true),
                         c.money(QStringLiteral("Contract Percent")).toString(),
                         c.text(QStringLiteral("Contract Code")),
                         c.money(QStringLiteral("Terms Discount Percent")).toString(),
                         c.text(QStringLiteral("Contract Version Identifier"))));
    }
  }

  // Step 14: the line item control number.
  X12.write(WriteREF(X12, QStringLiteral("6R"), QString::number(entry)));

  // Step 15: a Medicare lab line (modifier 90) carries the laboratory's CLIA.
  if (Options().cb2400CLIA->isChecked() && payer.text(QStringLiteral("Type")) == QLatin1String("Medicare") &&
      InCodeList(modifiers[0], QStringLiteral(";90;"))) {
    Ctx.EdiIdFacility =
        Query(QStringLiteral("qryEDI_ID_fac"), kEdiIdSql)
            .first({{QStringLiteral("id"), GetEDI_ID_fac(PracticeDb(), group.text(QStringLiteral("Facility")),
                                                         group.text(QStringLiteral("InsuranceCarrier")),
                                                         group.text(QStringLiteral("Insurance Class")))}});
    const QString clia = Ctx.EdiIdFacility.text(QStringLiteral("CLIA"));
    if (!clia.isEmpty()) {
      annotate(QStringLiteral("    CLIA Number - Medisoft Facility CLIA Number "));
      X12.write(WriteREF(X12, QStringLiteral("F4"), clia));
    }
  }

  // Step 16: line notes.
  for (const QueryRow& n : notesOf(QStringLiteral("NTE"))) {
    const QString code = n.text(QStringLiteral("Note Reference Code"));
    if (kLineNoteCodes.contains(QLatin1Char(';') + code + QLatin1Char(' ')))
      X12.write(WriteNTE(X12, code, n.text(QStringLiteral("Text"))));
  }

  // Step 17: a purchased diagnostic service performed at the claim's facility.
  if (charge.flag(QStringLiteral("Purchased Service")) &&
      (modifiers[0] == QLatin1String("WU") || modifiers[0] == QLatin1String("90")) &&
      !group.text(QStringLiteral("Facility")).isEmpty()) {
    const Money own = charge.money(QStringLiteral("Purch Svc Amt"));
    X12.write(WritePS1(X12, Ctx.EdiIdFacility.text(QStringLiteral("NPI")),
                       own > Money() ? own : charge.money(QStringLiteral("Purch Svc Amt_1"))));
  }

  // Step 18: drug identification 2410.
  {
    const QString ndc = charge.text(QStringLiteral("NDCCode"));
    const QString nationalCode = charge.text(QStringLiteral("National_Drug_Code"));
    const QString measure = charge.text(QStringLiteral("NDCUnitMeasurement"));
    const bool countGiven =
        !charge.isNull(QStringLiteral("NDCUnitCount")) && charge.money(QStringLiteral("NDCUnitCount")) > Quantity();
    const bool codeComplete = ndc.size() == 11 || nationalCode.size() == 11;
    if (codeComplete && !measure.isEmpty() && countGiven) {
      X12.CurrentLoopLabel = kLabel2410;
      annotate(QStringLiteral("    Drug Identification ") + QString::number(lineNumber));
      X12.write(WriteLIN(X12, ndc.size() == 11 ? ndc : nationalCode));
      X12.write(WriteCTP(X12, charge.money(QStringLiteral("NDCUnitCount")).toString(), measure));
      const QString prescription = charge.text(QStringLiteral("NDCPrescriptionNumber"));
      if (!prescription.isEmpty()) X12.write(WriteREF(X12, QStringLiteral("XZ"), prescription));
    } else if (!ndc.isEmpty() || !nationalCode.isEmpty()) {
      if (!codeComplete) annotate(QStringLiteral("NDC Code was the wrong length"));
      if (measure.isEmpty()) annotate(QStringLiteral("NDC Unit of Measure was not entered"));
      if (!countGiven) annotate(QStringLiteral("NDC Unit count was not entered or was zero"));
    }
  }

  // Steps 19 and 20: line providers.
  Build2420B(diagnostic);
  if (payer.flag(QStringLiteral("SendOrderingProvider")) && !claim.text(QStringLiteral("Referring Provider")).isEmpty())
    Build2420E(claim.text(QStringLiteral("Referring Provider")), diagnostic);

  // Step 21: the first payer's adjudication of the line; from here on the
  // line uses the code in that payer's code set.
  if (claimType == QLatin1String("S")) procedure = Build2430(procedure);

  // Step 22: the certificate's questions and answers (loop 2440).
  if (procedure == kCertifiedEquipment && hasDmeCertificate(customData())) {
    const QueryRow& c = customData();
    annotate(QStringLiteral("    Form Detail "));
    X12.write(WriteLQ(X12, QStringLiteral("UT"), QStringLiteral("0603")));
    auto yesNo = [&](const QString& question, const QString& column) {
      const QString answer = UpperAscii(customText(c, column));
      if (!answer.isEmpty() && QStringLiteral("YNW").contains(answer)) X12.write(WriteFRM(X12, question, answer, 2));
    };
    yesNo(QStringLiteral("1"), QStringLiteral("CMN Q1"));
    X12.write(WriteFRM(X12, QStringLiteral("2"), customText(c, QStringLiteral("CMN Q2")), 3));
    X12.write(WriteFRM(X12, QStringLiteral("3"), customText(c, QStringLiteral("CMN Q3")), 3));
    yesNo(QStringLiteral("4"), QStringLiteral("CMN Q4"));
    yesNo(QStringLiteral("5"), QStringLiteral("CMN Q5"));
    if (!customIsNull(c, QStringLiteral("CMN Date 1")))
      X12.write(WriteFRM(X12, QStringLiteral("6"), QString(), 4, c.date(QStringLiteral("CMN Date 1"))));
  }
}
