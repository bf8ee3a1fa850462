// Billing provider loops of the 837 professional file: the taxonomy of loop
// 2000A, the billing provider name loop 2010AA and the pay-to address loop
// 2010AB.
#include <QCheckBox>

#include "claims/x12/ANSI5010Segments.h"
#include "claims/ClaimLoopRules.h"
#include "claims/Tfrm837.h"
#include "claims/professional/Tfrm837p.h"
#include "claims/WorkTables.h"
#include "shell/EdiIdLookups.h"

using namespace ANSI5010Segments;
using namespace ClaimLoopRules;

namespace {

const QString kLabel2010AA = QStringLiteral("  LOOP 2010AA ");
const QString kLabel2010AB = QStringLiteral("  LOOP 2010AB ");

// A provider's identifier row stays open for the whole billing group: the
// subscriber, claim and line loops read its NPI, legacy ids and
// certificates. A lookup that found nothing gives an absent row.
const QString kEdiIdSql = QStringLiteral("SELECT * FROM \"MWEDI_ID\" WHERE \"ID\" = :id");

}  // namespace

void Tfrm837p::Build2010AA(const QString& batchId, bool /*diagnostic*/) {
  const QueryRow& group = Ctx.BillingGroup;
  const QString provider = group.text(QStringLiteral("Provider"));
  const QString carrier = group.text(QStringLiteral("InsuranceCarrier"));
  const QString category = group.text(QStringLiteral("Insurance Class"));
  const QString facility = group.text(QStringLiteral("Facility"));

  Ctx.EdiIdProvider = Query(QStringLiteral("qryEDI_ID_prv"), kEdiIdSql)
                          .first({{QStringLiteral("id"), GetEDI_ID_prv(PracticeDb(), provider, carrier, category,
                                                                       facility)}});
  Ctx.EdiIdPractice = QueryRow();
  const bool billsAsGroup = Ctx.EdiIdProvider.integer(QStringLiteral("Provider Claim Type")) == 2;

  WorkTables::ProviderRow work;
  work.EDIReceiver = Ctx.Receiver.text(QStringLiteral("Code"));
  work.EDIReceiverName = Ctx.Receiver.text(QStringLiteral("Name"));
  work.BatchID = batchId;
  work.FacilityName = group.text(QStringLiteral("FacilityName"));
  work.Provider = provider;
  work.Insurance = carrier;
  work.Facility = facility;
  work.InsuranceName = group.text(QStringLiteral("InsName"));
  work.PayerID = group.text(QStringLiteral("PrimaryClaimsPayerID"));

  auto openPhysician = [&] {
    Ctx.Physician = Query(QStringLiteral("qryMWPHY"), QStringLiteral("SELECT * FROM \"MWPHY\" WHERE \"Code\" = :cod"))
                        .first({{QStringLiteral("cod"), provider}});
    work.SignatureOnFile =
        Ctx.Physician.flag(QStringLiteral("Signature On File")) ? QStringLiteral("Yes") : QStringLiteral("No");
  };
  const QueryRow& practice = Ctx.Practice;

  if (billsAsGroup) {
    Ctx.EdiIdPractice = Query(QStringLiteral("qryEDI_ID_pra"), kEdiIdSql)
                            .first({{QStringLiteral("id"),
                                     GetEDI_ID_pra(PracticeDb(), provider, group.text(QStringLiteral("Class")), carrier,
                                                   category, facility)}});
    const QueryRow& ids = Ctx.EdiIdPractice;
    const QString taxonomy = ids.text(QStringLiteral("Taxonomy Code"));
    if (group.flag(QStringLiteral("SendPracticeTaxonomy")) && !taxonomy.isEmpty())
      X12.write(WritePRV(X12, QStringLiteral("BI"), QStringLiteral("PXC"), taxonomy));
    X12.CurrentLoopLabel = kLabel2010AA;
    openPhysician();

    const QString practiceName = practice.text(QStringLiteral("Practice Name"));
    QString name = practiceName;
    const QString providerClass = group.text(QStringLiteral("Class"));
    if (Options().cbUseClassName->isChecked() && !providerClass.isEmpty()) {
      const QString className =
          Query(QStringLiteral("qryProviderClass"), QStringLiteral("SELECT \"Class_Name\" FROM \"MWPCL\" WHERE \"ID\" = :id"))
              .first({{QStringLiteral("id"), providerClass}})
              .text(QStringLiteral("Class_Name"));
      if (!className.isEmpty()) name = className;
    }
    X12.write(WriteNM1(X12, {.entity = QStringLiteral("85"), .type = QStringLiteral("2"), .name = name,
                             .idQualifier = QStringLiteral("XX"), .id = ids.text(QStringLiteral("NPI"))}));

    if (Options().cbSendProviderasBilling->isChecked()) {
      const QueryRow& phy = Ctx.Physician;
      X12.write(WriteN3(X12, phy.text(QStringLiteral("Street 1")), phy.text(QStringLiteral("Street 2"))));
      X12.write(WriteN4(X12, phy.text(QStringLiteral("City")), phy.text(QStringLiteral("State")),
                        phy.text(QStringLiteral("Zip Code")), QString()));
      if (!ZipIsNine(phy.text(QStringLiteral("Zip Code"))))
        AddError(QStringLiteral("Claim Provider (%1) must have a 9 digit zip code when sending the Provider address "
                                "as the billing address in loop 2010AA.")
                     .arg(provider));
      if (!StatePasses(phy.text(QStringLiteral("State"))))
        AddError(QStringLiteral("Claim Provider (%1) has an invalid state.").arg(provider));
    } else {
      X12.write(WriteN3(X12, practice.text(QStringLiteral("Street 1")), practice.text(QStringLiteral("Street 2"))));
      X12.write(WriteN4(X12, practice.text(QStringLiteral("City")), practice.text(QStringLiteral("State")),
                        practice.text(QStringLiteral("Zip Code")), QString()));
      if (!ZipIsNine(practice.text(QStringLiteral("Zip Code"))))
        AddError(QStringLiteral("Billing Provider must have a 9 digit zip code. Check Practice Information."));
      if (!StatePasses(practice.text(QStringLiteral("State"))))
        AddError(QStringLiteral("Practice Addres does not have a valid state."));
    }

    work.ProviderName = name;
    work.GroupNPI = ids.text(QStringLiteral("NPI"));
    Ctx.ProviderRowId = Work().AppendProvider(work);

    // The group's tax id: its identifier row's, else the practice's; a
    // practice without one may bill under a social security number.
    const QList<QPair<QString, QString>> taxIds = {
        {QStringLiteral("EI"), IdentifierDigits(ids.text(QStringLiteral("Tax ID")))},
        {QStringLiteral("EI"), IdentifierDigits(practice.text(QStringLiteral("Federal Tax ID")))},
        {QStringLiteral("SY"), IdentifierDigits(ids.text(QStringLiteral("SSN")))},
    };
    bool sent = false;
    for (const auto& [qualifier, value] : taxIds) {
      if (value.isEmpty()) continue;
      X12.write(WriteREF(X12, qualifier, value));
      sent = true;
      break;
    }
    if (!sent) AddError(QStringLiteral("No Tax ID or SSN found in practice information  ."));
    X12.write(WriteLegacyREFs(X12, LegacyIds(ids), QString::fromLatin1(kBillingLegacyQualifiers)));
    return;
  }

  // The provider bills under his own NPI and tax id (also a provider
  // without an identifier row).
  const QueryRow& ids = Ctx.EdiIdProvider;
  const QString taxonomy = ids.text(QStringLiteral("Taxonomy Code"));
  if (!taxonomy.isEmpty()) X12.write(WritePRV(X12, QStringLiteral("BI"), QStringLiteral("PXC"), taxonomy));
  X12.CurrentLoopLabel = kLabel2010AA;
  openPhysician();
  const QueryRow& phy = Ctx.Physician;
  X12.write(WriteNM1(X12, {.entity = QStringLiteral("85"),
                           .name = phy.text(QStringLiteral("Last Name")),
                           .first = phy.text(QStringLiteral("First Name")),
                           .middle = phy.text(QStringLiteral("Middle Name")),
                           .idQualifier = QStringLiteral("XX"),
                           .id = ids.text(QStringLiteral("NPI")),
                           .suffix = phy.text(QStringLiteral("Credentials"))}));
  X12.write(WriteN3(X12, phy.text(QStringLiteral("Street 1")), phy.text(QStringLiteral("Street 2"))));
  X12.write(WriteN4(X12, phy.text(QStringLiteral("City")), phy.text(QStringLiteral("State")),
                    phy.text(QStringLiteral("Zip Code")), QString()));
  if (!ZipIsNine(phy.text(QStringLiteral("Zip Code"))))
    AddError(QStringLiteral("Provider: %1. Billing Provider must have a 9 digit zip code. Check Provider Information.")
                 .arg(provider));
  if (!StatePasses(phy.text(QStringLiteral("State"))))
    AddError(QStringLiteral("Claim Provider (%1) has an invalid state.").arg(provider));

  work.ProviderName = JoinName({phy.text(QStringLiteral("First Name")), phy.text(QStringLiteral("Middle Name")),
                                phy.text(QStringLiteral("Last Name"))});
  work.NPI = ids.text(QStringLiteral("NPI"));
  Ctx.ProviderRowId = Work().AppendProvider(work);

  const QString taxId = IdentifierDigits(ids.text(QStringLiteral("Tax ID")));
  const QString ssn = IdentifierDigits(ids.text(QStringLiteral("SSN")));
  if (!taxId.isEmpty())
    X12.write(WriteREF(X12, QStringLiteral("EI"), taxId));
  else if (!ssn.isEmpty())
    X12.write(WriteREF(X12, QStringLiteral("SY"), ssn));
  else
    AddError(QStringLiteral("No Tax ID or SSN found in provider information.(%1)").arg(provider));
  X12.write(WriteLegacyREFs(X12, LegacyIds(ids), QString::fromLatin1(kBillingLegacyQualifiers)));
}

void Tfrm837p::Build2010AB() {
  X12.CurrentLoopLabel = kLabel2010AB;
  // The pay-to address is the practice's one MWBSP row; it does not change
  // during a build, so reading it again for each billing group is the same
  // as keeping it open.
  const QueryRow payTo =
      Query(QStringLiteral("qryMWBSP"), QStringLiteral("SELECT \"Street 1\", \"Street 2\", \"City\", \"State\", "
                                                       "\"Zip Code\" FROM \"MWBSP\" LIMIT 1"))
          .first();
  X12.write(WritePayToAddress(X12, payTo));
  if (!StatePasses(payTo.text(QStringLiteral("State"))))
    AddError(QStringLiteral("The Pay to Address has an invalid state."));
}
