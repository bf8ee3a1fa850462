// Billing provider loops of the 837 institutional file: the taxonomy of loop
// 2000A, the billing provider name loop 2010AA and the pay-to address loop
// 2010AB. The institutional file always bills as the practice.
#include <QCheckBox>

#include "claims/ClaimLoopRules.h"
#include "claims/Tfrm837.h"
#include "claims/WorkTables.h"
#include "claims/institutional/Tfrm837i.h"
#include "claims/x12/ANSI5010Segments.h"
#include "shell/EdiIdLookups.h"

using namespace ANSI5010Segments;
using namespace ClaimLoopRules;

namespace {

const QString kEdiIdSql = QStringLiteral("SELECT * FROM \"MWEDI_ID\" WHERE \"ID\" = :id");

}  // namespace

void Tfrm837i::Build2010AA(const QString& batchId, bool /*diagnostic*/) {
  const QueryRow& group = Ctx.BillingGroup;
  const QueryRow& practice = Ctx.Practice;
  const QString provider = group.text("Provider");
  const QString carrier = group.text("InsuranceCarrier");
  const QString category = group.text("Insurance Class");
  const QString facility = group.text("Facility");

  // The provider's row serves the claim's later loops (attending provider).
  Ctx.EdiIdProvider = Query(QStringLiteral("qryEDI_ID_prv"), kEdiIdSql)
                          .first({{"id", GetEDI_ID_prv(PracticeDb(), provider, carrier, category, facility)}});
  Ctx.EdiIdPractice =
      Query(QStringLiteral("qryEDI_ID_pra"), kEdiIdSql)
          .first({{"id", GetEDI_ID_pra(PracticeDb(), provider, group.text("Class"), carrier, category, facility)}});
  const QueryRow& ids = Ctx.EdiIdPractice;

  const QString taxonomy = ids.text("Taxonomy Code");
  if (!taxonomy.isEmpty())
    X12.write(WritePRV(X12, QStringLiteral("BI"), QStringLiteral("PXC"), taxonomy));
  else
    AddError(QStringLiteral("Provider %1 does not have a taxonomy code in the practice id rule.").arg(provider));
  X12.CurrentLoopLabel = QStringLiteral("  LOOP 2010AA ");
  Ctx.Physician = Query(QStringLiteral("qryMWPHY"), QStringLiteral("SELECT * FROM \"MWPHY\" WHERE \"Code\" = :cod"))
                      .first({{"cod", provider}});

  const QString practiceName = practice.text("Practice Name");
  QString name = practiceName;
  const QString providerClass = group.text("Class");
  if (Options().cbUseClassName->isChecked() && !providerClass.isEmpty()) {
    const QString className =
        Query(QStringLiteral("qryProviderClass"), QStringLiteral("SELECT \"Class_Name\" FROM \"MWPCL\" WHERE \"ID\" = :id"))
            .first({{"id", providerClass}})
            .text("Class_Name");
    if (!className.isEmpty()) name = className;
  }
  const QString npi = ids.text("NPI");
  X12.write(WriteNM1(X12, {.entity = QStringLiteral("85"), .type = QStringLiteral("2"), .name = name,
                           .idQualifier = QStringLiteral("XX"), .id = npi}));
  X12.write(WriteN3(X12, practice.text("Street 1"), practice.text("Street 2")));
  X12.write(WriteN4(X12, practice.text("City"), practice.text("State"), practice.text("Zip Code"), QString()));

  WorkTables::ProviderRow work;
  work.EDIReceiver = Ctx.Receiver.text("Code");
  work.EDIReceiverName = Ctx.Receiver.text("Name");
  work.BatchID = batchId;
  work.FacilityName = group.text("FacilityName");
  work.SignatureOnFile = Ctx.Physician.flag("Signature On File") ? QStringLiteral("Yes") : QStringLiteral("No");
  work.Provider = provider;
  work.Insurance = carrier;
  work.Facility = facility;
  work.ProviderName = practiceName;
  work.GroupNPI = npi;
  work.InsuranceName = group.text("InsName");
  work.PayerID = group.text("PrimaryClaimsPayerID");
  Ctx.ProviderRowId = Work().AppendProvider(work);

  // The billing provider's NPI and tax id are required of every 837I; a file
  // without them is rejected by the clearinghouse.
  if (npi.size() != 10)
    AddErrorOnce(QStringLiteral("Provider %1 does not have a 10 digit NPI in the practice id rule.").arg(provider));
  const QString taxId = !ids.text("Tax ID").isEmpty() ? ids.text("Tax ID") : practice.text("Federal Tax ID");
  if (!taxId.isEmpty())
    X12.write(WriteREF(X12, QStringLiteral("EI"), taxId));
  else
    AddErrorOnce(QStringLiteral("No Tax ID found in practice information for provider %1.").arg(provider));
  const QString thcicId = Ctx.ActiveReceiver.text("Extra 2");
  if (Options().cbTHCIC->isChecked() && !thcicId.isEmpty()) X12.write(WriteREF(X12, QStringLiteral("1J"), thcicId));
}

void Tfrm837i::Build2010AB() {
  X12.CurrentLoopLabel = QStringLiteral("  LOOP 2010AB ");
  const QueryRow payTo =
      Query(QStringLiteral("qryMWBSP"), QStringLiteral("SELECT \"Street 1\", \"Street 2\", \"City\", \"State\", "
                                                       "\"Zip Code\" FROM \"MWBSP\" LIMIT 1"))
          .first();
  X12.write(WritePayToAddress(X12, payTo));
}
