// The claim-level provider loops of the 837 institutional file: attending
// provider (2310A), operating physician (2310B), service facility location
// (2310E) and referring provider (2310F). For payer 04001 the claim options
// can swap the case's referring provider and the claim's provider between
// 2310A and 2310F.
#include <array>
#include <QCheckBox>

#include "claims/ClaimLoopRules.h"
#include "claims/Tfrm837.h"
#include "claims/institutional/Tfrm837i.h"
#include "claims/x12/ANSI5010Segments.h"
#include "shell/EdiIdLookups.h"
#include "shell/Vorland.h"

using namespace ANSI5010Segments;

namespace {

// Identifier rows are found in two steps: a GetEDI_ID function turns provider or facility, carrier
// and category into an id, then this statement reads the row with that id.
const QString kEdiIdSql = QStringLiteral("SELECT * FROM \"MWEDI_ID\" WHERE \"ID\" = :id");
// One fixed statement per table: the operating physician may be a practice
// provider (type "P") or a referring provider.
const QString kReferringSql = QStringLiteral("SELECT * FROM \"MWRPH\" WHERE \"Code\" = :cod");
const QString kPhysicianSql = QStringLiteral("SELECT * FROM \"MWPHY\" WHERE \"Code\" = :cod");
const QString kFacilitySql = QStringLiteral("SELECT * FROM \"MWADD\" WHERE \"Code\" = :cod");

// The payer whose attending and referring providers the options can swap.
const QString kSwapPayer = QStringLiteral("04001");

// An NPI is present when it has exactly ten characters.
QString npiIfPresent(const QString& npi) { return npi.size() == 10 ? npi : QString(); }

// Legacy identifiers whose upper-cased qualifier occurs within the list.
void writeLegacyIds(X12Writer& x12, const QueryRow& ids, const QString& qualifierList, int count) {
  // The names of the first few are made once, not for every claim.
  static const std::array<std::pair<QString, QString>, 8> names = [] {
    std::array<std::pair<QString, QString>, 8> a;
    // Names count from 1 and the array from 0, so a[0] holds "Legacy 1" with "Legacy Qualifier 1".
    for (int n = 1; n <= 8; ++n)
      a[size_t(n - 1)] = {QStringLiteral("Legacy %1").arg(n), QStringLiteral("Legacy Qualifier %1").arg(n)};
    return a;
  }();
  for (int n = 1; n <= count; ++n) {
    // A count above eight still works: from the ninth on, the names are built on the spot instead
    // of being read past the end of the array.
    const bool known = n <= int(names.size());
    const QString value = ids.text(known ? names[size_t(n - 1)].first : QStringLiteral("Legacy %1").arg(n));
    const QString qualifier = UpperAscii(
        ids.text(known ? names[size_t(n - 1)].second : QStringLiteral("Legacy Qualifier %1").arg(n)));
    // The qualifier is upper-cased first, so "g2" matches G2 in the list. The empty test has to
    // come before contains, because QString finds an empty string in any text and a value without
    // a qualifier would pass.
    if (value.isEmpty() || qualifier.isEmpty() || !qualifierList.contains(qualifier)) continue;
    x12.write(WriteREF(x12, qualifier, value));
  }
}

// The person parts of NM1 by the entity rule of the identifier row.
struct PersonName {
  // The fields follow NM1, where an organization's whole name sits in the last-name element; first
  // and middle are then empty.
  QString type, last, first, middle;
};
// Entity type 2 joins both name columns into one: "North" and "Clinic" give last = "North Clinic".
// Any other entity type is treated as a person and keeps its parts apart.
PersonName personName(const QueryRow& person, const QueryRow& ids) {
  if (ids.integer("Ref Entity Type") == 2)
    return {QStringLiteral("2"), person.text("First Name") + QLatin1Char(' ') + person.text("Last Name"), QString(),
            QString()};
  return {QStringLiteral("1"), person.text("Last Name"), person.text("First Name"), person.text("Middle Initial")};
}

// The referring provider's row and its identifier row, read once per build
// for each provider, payer and category: practice rows the build does not
// change, which the claims of a payer name again and again.
const std::pair<QueryRow, QueryRow>& referringRows(Claim837Builder& b, const QString& code, const QString& carrier,
                                                    const QString& category) {
  // The control character keeps the parts from running together. Without it, code "A1" with
  // carrier "2" and code "A" with carrier "12" would both start the key with "A12" and could share
  // a row.
  const QString key = code + QChar(0x1f) + carrier + QChar(0x1f) + category;
  auto found = b.Ctx.ReferringRows.constFind(key);
  if (found == b.Ctx.ReferringRows.constEnd()) {
    QueryRow person = b.Query(QStringLiteral("qryRefProv.MWRPH"), kReferringSql).first({{"cod", code}});
    QueryRow ids = b.Query(QStringLiteral("qryEDI_ID_ref"), kEdiIdSql)
                       .first({{"id", GetEDI_ID_ref(b.PracticeDb(), code, carrier, category)}});
    // Person and identifier are stored as a pair under one key, so the identifier always belongs
    // to the carrier and category asked for.
    found = b.Ctx.ReferringRows.insert(key, {std::move(person), std::move(ids)});
  }
  // The result refers into the cache and is not a copy. Both callers copy the rows out before they
  // do anything else with them, so a later insert cannot disturb what they hold.
  return found.value();
}

}  // namespace

// The guide lists only "1" (person) for the attending, operating and
// referring providers, so an identifier row that marks one as an organization
// stops the file instead of sending NM102 "2".
static bool personEntityOk(Tfrm837i& b, const QueryRow& ids, const QString& loop, const QString& code) {
  // Only the value 2 fails. Build2310B and Build2310F leave their loop on false, so the error
  // stands and no NM1 is written for that provider.
  if (ids.integer("Ref Entity Type") != 2) return true;
  const QueryRow& claim = b.Ctx.Claim;
  b.AddError(QStringLiteral("Claim %1-%2: the %3 %4 is marked as a non-person entity (Ref Entity Type 2) in its EDI "
                            "identifier; the institutional claim needs a person there.")
                 .arg(claim.text("Chart Number"))
                 .arg(claim.integer("Claim Number"))
                 .arg(loop, code));
  return false;
}

// Saves a field of the current provider's work row, but only when the value differs from the one
// last written. Ten claims of one provider with the same NPI therefore cause one update. The
// memory knows only writes made through this method; a change to the row made elsewhere goes
// unnoticed.
void Tfrm837i::setProviderField(const QString& field, const QString& value) {
  // The remembered values belong to one row. Without the clear, a new provider whose value equals
  // the previous provider's would be skipped and its row left unwritten.
  if (providerFieldsRow_ != Ctx.ProviderRowId) {
    providerFieldsRow_ = Ctx.ProviderRowId;
    providerFieldsWritten_.clear();
  }
  const auto it = providerFieldsWritten_.constFind(field);
  if (it != providerFieldsWritten_.constEnd() && it.value() == value) return;
  Work().UpdateProvider(Ctx.ProviderRowId, {{field, value}});
  // Remembered only after the update has returned, so an update that throws is tried again at the
  // next call.
  providerFieldsWritten_.insert(field, value);
}

// Either path sends NM1, then PRV when there is a taxonomy code, then saves the NPI.
// Ctx.EdiIdProvider must be loaded for both, and Ctx.Physician for the ordinary one. The paths
// differ in whose name and identifiers are sent.
void Tfrm837i::Build2310A(const QString& claimType, const QString& payerId, bool diagnostic) {
  X12.CurrentLoopLabel = QStringLiteral("  LOOP 2310A  ");
  const QueryRow& claim = Ctx.Claim;
  const QueryRow& group = Ctx.BillingGroup;
  auto annotate = [&](const QString& line) {
    if (diagnostic) WriteDiagnosticLine(line);
  };
  // The payer ID tested is the one for the kind of claim being sent: the primary ID for "P", the
  // secondary for "S". Another claim type never swaps. Build2310F repeats this condition, and the
  // two must stay alike, or one provider could be sent in both loops and the other in neither.
  const bool swap = Options().cbSwapRefAssignedUB->isChecked() &&
                    ((claimType == QLatin1String("P") && group.text("PrimaryClaimsPayerID") == kSwapPayer) ||
                     (claimType == QLatin1String("S") && group.text("SecondaryClaimsPayerID") == kSwapPayer));
  if (swap) {
    annotate(QStringLiteral("    Attending Provider - Medisoft Case Referring Provider - EDI Program Option"));
    const QString code = claim.text("Referring Provider");
    if (code.isEmpty())
      AddError(QStringLiteral(" Claim Number %1 does not have a Referring Provider.").arg(claim.integer("Claim Number")));
    const auto& rows = referringRows(*this, code, group.text("InsuranceCarrier"), group.text("Insurance Class"));
    // Copied into the context, so the reference taken below points at the context's own row and
    // not into the cache.
    Ctx.ReferringProvider = rows.first;
    Ctx.EdiIdReferring = rows.second;
    const QueryRow& ids = Ctx.EdiIdReferring;
    personEntityOk(*this, ids, QStringLiteral("attending provider"), code);
    const PersonName n = personName(Ctx.ReferringProvider, ids);
    // An NPI that is not ten characters long is passed as an empty id, the same as a missing one.
    X12.write(WriteNM1(X12, {.entity = QStringLiteral("71"), .type = QStringLiteral("1"), .name = n.last,
                             .first = n.first, .middle = n.middle, .idQualifier = QStringLiteral("XX"),
                             .id = npiIfPresent(ids.text("NPI"))}));
    if (ids.text("Taxonomy Code").size() == 10)
      X12.write(WritePRV(X12, QStringLiteral("AT"), QStringLiteral("PXC"), ids.text("Taxonomy Code")));
    // The work row keeps the NPI of the claim's provider even though this loop has just sent the
    // referring provider. The return then skips the legacy identifiers, which belong to the
    // ordinary path.
    setProviderField(QStringLiteral("NPI"), Ctx.EdiIdProvider.text("NPI"));
    return;
  }

  annotate(QStringLiteral("    Attending Provider - Medisoft Claim Provider"));
  const QueryRow& phy = Ctx.Physician;
  const QueryRow& ids = Ctx.EdiIdProvider;
  NM1Fields nm1{.entity = QStringLiteral("71"), .type = QStringLiteral("1"), .name = phy.text("Last Name"),
                .first = phy.text("First Name"), .idQualifier = QStringLiteral("XX"),
                .id = npiIfPresent(ids.text("NPI"))};
  // The test asks whether the payer ID occurs in the text, so PAPER and PRINT go without the
  // middle initial. An empty payer ID would also count as contained, which is why it is tested
  // separately and keeps the initial.
  if (!QStringLiteral("PAPER;PRINT").contains(payerId) || payerId.isEmpty()) nm1.middle = phy.text("Middle Initial");
  X12.write(WriteNM1(X12, nm1));
  if (ids.text("Taxonomy Code").size() == 10)
    X12.write(WritePRV(X12, QStringLiteral("AT"), QStringLiteral("PXC"), ids.text("Taxonomy Code")));
  setProviderField(QStringLiteral("NPI"), ids.text("NPI"));
  // The REF segments come last because they follow NM1 and PRV within the loop. At most three are
  // written, fewer when a value is blank or its qualifier is not listed.
  writeLegacyIds(X12, ids, QStringLiteral(";0B;1G;G2;LU;"), 3);
}

// The provider type settles both the table for the name and the function for the identifier, and
// the two choices must agree: the same code may stand for different people in the two tables. A
// code without a row writes nothing and raises no error.
void Tfrm837i::Build2310B() {
  X12.CurrentLoopLabel = QStringLiteral("  LOOP 2310B  ");
  const QueryRow& claim = Ctx.Claim;
  const QueryRow& group = Ctx.BillingGroup;
  const QString code = claim.text("Operating_Provider");
  const bool practiceProvider = claim.text("Operating_Provider_Type") == QLatin1String("P");
  const QueryRow person = practiceProvider ? Query(QStringLiteral("qryRefProv.MWPHY"), kPhysicianSql).first({{"cod", code}})
                                           : Query(QStringLiteral("qryRefProv.MWRPH"), kReferringSql).first({{"cod", code}});
  if (!person.exists()) return;
  // For a practice provider the identifier also depends on the group's facility; for a referring
  // provider, carrier and category are enough.
  const int id = practiceProvider ? GetEDI_ID_prv(PracticeDb(), code, group.text("InsuranceCarrier"),
                                                  group.text("Insurance Class"), group.text("Facility"))
                                  : GetEDI_ID_ref(PracticeDb(), code, group.text("InsuranceCarrier"),
                                                  group.text("Insurance Class"));
  const QueryRow ids = Query(QStringLiteral("qryEDI_ID_Opp"), kEdiIdSql).first({{"id", id}});
  if (!personEntityOk(*this, ids, QStringLiteral("operating physician"), code)) return;
  const PersonName n = personName(person, ids);
  // n.type can only be "1" at this point, since personEntityOk has already turned away entity type
  // 2.
  X12.write(WriteNM1(X12, {.entity = QStringLiteral("72"), .type = n.type, .name = n.last, .first = n.first,
                           .middle = n.middle, .idQualifier = QStringLiteral("XX"), .id = ids.text("NPI")}));
}

// Two conditions come before any segment: the facility must have a row, and its identifier row
// must ask for it to be sent. The address checks come after the segments and add errors without
// holding the segments back.
void Tfrm837i::Build2310E(const QString& facilityCode, bool diagnostic) {
  X12.CurrentLoopLabel = QStringLiteral("  LOOP 2310E  ");
  const QueryRow& group = Ctx.BillingGroup;
  const QueryRow facility = Query(QStringLiteral("qryFacility"), kFacilitySql).first({{"cod", facilityCode}});
  if (!facility.exists()) return;
  // Set only once a row was found; for an unknown facility code the context keeps the facility it
  // had.
  Ctx.Facility = facility;
  // The facility's identifier row depends on the billing group only.
  const QString carrier = group.text("InsuranceCarrier"), category = group.text("Insurance Class");
  // The null character separates the parts for the same reason as in referringRows: different
  // combinations must not give one key.
  const QString key = facilityCode + QChar(0) + carrier + QChar(0) + category;
  auto found = Ctx.FacilityIdRows.constFind(key);
  if (found == Ctx.FacilityIdRows.constEnd())
    found = Ctx.FacilityIdRows.insert(
        key, Query(QStringLiteral("qryEDI_ID_fac"), kEdiIdSql)
                 .first({{"id", GetEDI_ID_fac(PracticeDb(), facilityCode, carrier, category)}}));
  Ctx.EdiIdFacility = found.value();
  const QueryRow& ids = Ctx.EdiIdFacility;
  // By now the context holds both the facility and its identifier row, so they are available even
  // when the facility is not sent.
  if (!ids.flag("Send Facility on Claim")) return;
  const QString npi = npiIfPresent(ids.text("NPI"));
  // A missing or wrongly sized NPI leaves the work field untouched instead of blanking it.
  if (!npi.isEmpty()) setProviderField(QStringLiteral("FacilityNPI"), npi);
  if (diagnostic) WriteDiagnosticLine(QStringLiteral("    Service Facility - Medisoft Claim Facility"));
  // A facility is always sent as an organization, so the whole name goes into one element and no
  // entity type is read.
  X12.write(WriteNM1(X12, {.entity = QStringLiteral("77"), .type = QStringLiteral("2"), .name = facility.text("Name"),
                           .idQualifier = QStringLiteral("XX"), .id = npi}));
  X12.write(WriteN3(X12, facility.text("Street 1"), facility.text("Street 2")));
  X12.write(WriteN4(X12, facility.text("City"), facility.text("State").toUpper(), facility.text("Zip Code"), QString()));
  // Both street lines are tested together, so an address in either one is enough. Many claims can
  // name the same facility, hence AddErrorOnce.
  if (Vorland::AlphaNumOnly(facility.text("Street 1") + facility.text("Street 2"), false).isEmpty())
    AddErrorOnce(facilityCode + QStringLiteral(" (Facility) has a blank street address."));
  const QString place = facility.text("City") + facility.text("State") + facility.text("Zip Code");
  // The joined text is empty only when city, state and zip code all leave nothing, so the state
  // gets a test of its own.
  if (Vorland::AlphaNumOnly(place, false).isEmpty() || !ClaimLoopRules::StatePasses(facility.text("State")))
    AddErrorOnce(facilityCode + QStringLiteral(" (Facility) has a bad city state and zip code."));
  writeLegacyIds(X12, ids, QStringLiteral(";0B;G2;LU;"), 2);
}

// Completes what Build2310A began and ends in one of three ways: the claim's provider when
// swapped, nothing when the referring provider has the attending provider's NPI, otherwise the
// referring provider. The claim's work row is updated only when an NM1 was sent.
void Tfrm837i::Build2310F(const QString& claimType, bool diagnostic) {
  X12.CurrentLoopLabel = QStringLiteral("  LOOP 2310F  ");
  const QueryRow& claim = Ctx.Claim;
  const QueryRow& group = Ctx.BillingGroup;
  const qint64 claimNumber = claim.integer("Claim Number");
  auto annotate = [&](const QString& line) {
    if (diagnostic) WriteDiagnosticLine(line);
  };
  const bool swap = Options().cbSwapRefAssignedUB->isChecked() &&
                    ((claimType == QLatin1String("P") && group.text("PrimaryClaimsPayerID") == kSwapPayer) ||
                     (claimType == QLatin1String("S") && group.text("SecondaryClaimsPayerID") == kSwapPayer));
  if (swap) {
    annotate(QStringLiteral("    Referring Provider - Medisoft Claim Provider - EDI Program Option"));
    const QueryRow& phy = Ctx.Physician;
    // The NPI is kept as stored: one with nine characters gives an empty id in the segment but is
    // still saved in the work row.
    const QString npi = Ctx.EdiIdProvider.text("NPI");
    X12.write(WriteNM1(X12, {.entity = QStringLiteral("DN"), .type = QStringLiteral("1"), .name = phy.text("Last Name"),
                             .first = phy.text("First Name"), .idQualifier = QStringLiteral("XX"),
                             .id = npiIfPresent(npi)}));
    // The work row names the person this loop sent: the claim's provider.
    Work().UpdateClaim(claimNumber, {{QStringLiteral("ReferringProvider"), group.text("Provider")},
                                     {QStringLiteral("ReferringProviderName"),
                                      QString(phy.text("First Name") + QLatin1Char(' ') + phy.text("Last Name"))},
                                     {QStringLiteral("ReferringProviderNPI"), npi}});
    return;
  }

  const QString code = claim.text("Referring Provider");
  const auto& rows = referringRows(*this, code, group.text("InsuranceCarrier"), group.text("Insurance Class"));
  // These are local copies; unlike the swapped path of Build2310A, this loop leaves
  // Ctx.ReferringProvider and Ctx.EdiIdReferring as they were.
  const QueryRow person = rows.first;
  const QueryRow ids = rows.second;
  // The referring provider is the attending provider.
  if (ids.text("NPI") == Ctx.EdiIdProvider.text("NPI")) return;
  annotate(QStringLiteral("    Referring Provider - Medisoft Referring Provider"));
  // Checked only after the comparison with the attending provider, so a row that is not going to
  // be sent raises no entity error here.
  if (!personEntityOk(*this, ids, QStringLiteral("referring provider"), code)) return;
  const PersonName n = personName(person, ids);
  X12.write(WriteNM1(X12, {.entity = QStringLiteral("DN"), .type = n.type, .name = n.last, .first = n.first,
                           .middle = n.middle, .idQualifier = QStringLiteral("XX"), .id = npiIfPresent(ids.text("NPI"))}));
  // Saved in the order first, middle, last, while the segment takes the last name first.
  Work().UpdateClaim(claimNumber, {{QStringLiteral("ReferringProvider"), code},
                                   {QStringLiteral("ReferringProviderName"),
                                    QString(n.first + QLatin1Char(' ') + n.middle + QLatin1Char(' ') + n.last)},
                                   {QStringLiteral("ReferringProviderNPI"), ids.text("NPI")}});
  // At most two identifiers here, and LU is not in this list although the attending provider's
  // list has it.
  writeLegacyIds(X12, ids, QStringLiteral(";0B;1G;G2;"), 2);
}
