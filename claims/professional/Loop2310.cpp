// The claim-level provider loops of the 837 professional file: referring and
// primary care provider (2310A), rendering provider (2310B), service facility
// (2310C), supervising provider (2310D) and the ambulance pick-up and drop-off
// locations (2310E, 2310F).
#include <array>
#include <QCheckBox>

#include "claims/x12/ANSI5010Segments.h"
#include "claims/Tfrm837.h"
#include "claims/professional/Tfrm837p.h"
#include "claims/x12/X12Text.h"
#include "shell/EdiIdLookups.h"

using namespace ANSI5010Segments;

namespace {

// Compared exactly, letter case and apostrophe included, with the billing group's "Type". A match
// makes the referring provider and the rendering provider send legacy identifiers even when their
// NPI has ten characters.
const QString kWorkersComp = QStringLiteral("Worker's Comp");
// The payer whose EPSDT claims carry no rendering provider and who wants the
// rendering provider's "LU" number beside the NPI.
const QString kLegacyRenderingPayer = QStringLiteral("86916");

// The placeholder names, :id here and :cod in the next three, have to match the keys the loops
// pass to first().
const QString kEdiIdSql = QStringLiteral("SELECT * FROM \"MWEDI_ID\" WHERE \"ID\" = :id");
const QString kReferringSql = QStringLiteral("SELECT * FROM \"MWRPH\" WHERE \"Code\" = :cod");
const QString kPhysicianSql = QStringLiteral("SELECT * FROM \"MWPHY\" WHERE \"Code\" = :cod");
const QString kFacilitySql = QStringLiteral("SELECT * FROM \"MWADD\" WHERE \"Code\" = :cod");

// Legacy qualifiers each loop sends beside or instead of the NPI.
const QString kReferringLegacy = QStringLiteral(";0B;1G;G2;");
const QString kRenderingLegacy = QStringLiteral(";0B;1G;G2;LU;");
// The lists differ by loop: an "LU" number goes out for a facility but is dropped for a referring
// provider, while "1G" is dropped for a facility.
const QString kFacilityLegacy = QStringLiteral(";0B;G2;LU;");
const QString kSupervisingLegacy = QStringLiteral(";0B;1G;G2;LU;");

// A national provider identifier has ten characters; anything else is not sent.
QString npiIfPresent(const QString& npi) { return npi.size() == 10 ? npi : QString(); }

// The upper-casing lets "tx" pass as "TX", and the N4 segments upper-case the state too, so the
// value checked and the value sent agree.
bool statePasses(const QString& state) {
  return !state.isEmpty() && InCodeList(UpperAscii(state), QString::fromLatin1(ValidStateCodes));
}

// Measured on the text AlphaNumOnly returns, not on the stored field. The N4 segments are still
// given the zip as stored.
qsizetype zipLength(const QString& zip) { return text::AlphaNumOnly(zip, false).size(); }

// An error that names a party rather than a claim is listed once per file,
// however many claims share the party. Whole lines are compared, so one
// party's message never hides another's whose code ends the same way.
void addErrorOnce(Tfrm837p& b, const QString& message) {
  // The newline put before ErrorText lets its first line match as well. With "AB1 (Facility) ..."
  // already listed, a message for "B1" is still added, because "\nB1" does not occur in "\nAB1".
  // The test relies on ErrorText ending every message with a newline.
  if (QString(QLatin1Char('\n') + b.ErrorText).contains(QString(QLatin1Char('\n') + message + QLatin1Char('\n')))) return;
  b.AddError(message);
}

// The legacy identifiers "Legacy 1" to "Legacy <count>" of an identifier row
// whose upper-cased qualifier occurs within the list text.
void writeLegacyIds(X12Writer& x12, const QueryRow& ids, const QString& qualifierList, int count) {
  // The names of the first few are made once, not for every claim.
  static const std::array<std::pair<QString, QString>, 8> names = [] {
    std::array<std::pair<QString, QString>, 8> a;
    // Slot n - 1 holds the pair for number n, so "Legacy 1" sits at index 0; the lookup below uses
    // the same shift.
    for (int n = 1; n <= 8; ++n)
      a[size_t(n - 1)] = {QStringLiteral("Legacy %1").arg(n), QStringLiteral("Legacy Qualifier %1").arg(n)};
    return a;
  }();
  // A count above the eight prepared pairs still works, as the names are then built on the spot.
  for (int n = 1; n <= count; ++n) {
    const bool known = n <= int(names.size());
    const QString value = ids.text(known ? names[size_t(n - 1)].first : QStringLiteral("Legacy %1").arg(n));
    const QString qualifier = UpperAscii(
        ids.text(known ? names[size_t(n - 1)].second : QStringLiteral("Legacy Qualifier %1").arg(n)));
    // The empty test on the qualifier is needed because contains() is true for an empty text,
    // which would otherwise write a REF without a qualifier. For example, 0B/123 and LU/9 checked
    // against the referring list write one REF, for 0B.
    if (value.isEmpty() || qualifier.isEmpty() || !qualifierList.contains(qualifier)) continue;
    x12.write(WriteREF(x12, qualifier, value));
  }
}

QString nameOf(const QueryRow& person) {
  return person.text(QStringLiteral("First Name")) + QLatin1Char(' ') + person.text(QStringLiteral("Middle Initial")) +
         QLatin1Char(' ') + person.text(QStringLiteral("Last Name"));
}

}  // namespace

// The referring provider is written on every call, the primary care provider when the claim names
// one. Ctx.Claim and Ctx.BillingGroup must already hold the current claim and its billing group.
void Tfrm837p::Build2310A(bool diagnostic) {
  X12.CurrentLoopLabel = QStringLiteral("  LOOP 2310A  ");
  const QueryRow& claim = Ctx.Claim;
  const QueryRow& group = Ctx.BillingGroup;
  const QString carrier = group.text(QStringLiteral("InsuranceCarrier"));
  const QString category = group.text(QStringLiteral("Insurance Class"));
  const qint64 claimNumber = claim.integer(QStringLiteral("Claim Number"));
  // Annotations go through the same writer as the segments and so end up in the output itself,
  // which is why they depend on the diagnostic flag.
  auto annotate = [&](const QString& line) {
    if (diagnostic) X12.write(line + QStringLiteral("\r\n"));
  };
  // Both queries are fetched once and run again with another code for the second provider.
  RowQuery& refProv = Query(QStringLiteral("qryRefProv"), kReferringSql);
  RowQuery& ediIdRef = Query(QStringLiteral("qryEDI_ID_ref"), kEdiIdSql);

  // Each provider of the loop: its name segment, its work-row fields, and the
  // legacy identifiers when the payer cannot go by the NPI alone.
  auto provider = [&](const QString& code, const QString& entity, const QString& annotation, const char* codeField,
                      const char* nameField, const char* npiField, bool legacyForWorkersComp) {
    const QueryRow person = refProv.first({{QStringLiteral("cod"), code}});
    // The identifier row depends on the payer as well as the person: carrier and insurance class
    // help to choose it, so one provider can have different numbers for different payers.
    const QueryRow ids = ediIdRef.first({{QStringLiteral("id"), GetEDI_ID_ref(PracticeDb(), code, carrier, category)}});
    const QString npi = ids.text(QStringLiteral("NPI"));
    annotate(annotation);
    X12.write(WriteNM1(X12, {.entity = entity,
                             .type = QStringLiteral("1"),
                             .name = person.text(QStringLiteral("Last Name")),
                             .first = person.text(QStringLiteral("First Name")),
                             .middle = person.text(QStringLiteral("Middle Initial")),
                             .idQualifier = QStringLiteral("XX"),
                             .id = npiIfPresent(npi)}));
    // The work row gets the NPI as stored. A nine-character NPI is therefore left out of the NM1
    // above but still shows here.
    Work().UpdateClaim(
        claimNumber,
        {{QLatin1String(codeField), code}, {QLatin1String(nameField), nameOf(person)}, {QLatin1String(npiField), npi}});
    // A missing or wrong-length NPI brings in the legacy numbers for either provider. With a
    // ten-character NPI on a Worker's Comp group, the referring provider still sends them, but the
    // primary care provider, called with false, does not.
    if (npiIfPresent(npi).isEmpty() || (legacyForWorkersComp && group.text(QStringLiteral("Type")) == kWorkersComp))
      writeLegacyIds(X12, ids, kReferringLegacy, 2);
  };

  provider(claim.text(QStringLiteral("Referring Provider")), QStringLiteral("DN"),
           QStringLiteral("    Referring Provider - Medisoft Referring Provider"), "ReferringProvider",
           "ReferringProviderName", "ReferringProviderNPI", true);
  if (const QString pcp = claim.text(QStringLiteral("Primary Care Provider")); !pcp.isEmpty())
    provider(pcp, QStringLiteral("P3"),
             QStringLiteral("    Primary Care Provider - Medisoft Outside Primary Care Provider"), "PCP", "PCPName",
             "PCPNPI", false);
}

// Runs no query of its own: Ctx.EdiIdProvider, Ctx.Physician and Ctx.ProviderRowId must be set for
// this claim beforehand. The payerId argument affects just the form of the name; the legacy rule
// at the end reads the payer from the billing group.
void Tfrm837p::Build2310B(const QString& payerId, bool diagnostic) {
  X12.CurrentLoopLabel = QStringLiteral("  LOOP 2310B  ");
  const QueryRow& group = Ctx.BillingGroup;
  const QueryRow& ids = Ctx.EdiIdProvider;
  const QueryRow& physician = Ctx.Physician;
  const QString npi = ids.text(QStringLiteral("NPI"));
  if (diagnostic) X12.write(QStringLiteral("    Rendering Provider - Medisoft Claim Provider\r\n"));

  NM1Fields nm1{.entity = QStringLiteral("82"),
                .type = QStringLiteral("1"),
                .name = physician.text(QStringLiteral("Last Name")),
                .first = physician.text(QStringLiteral("First Name")),
                .idQualifier = QStringLiteral("XX"),
                .id = npiIfPresent(npi)};
  // Payers that take the claim on paper print the name without its
  // middle initial and credentials.
  const bool paperPayer = !payerId.isEmpty() && QStringLiteral("PAPER;PRINT").contains(payerId);
  // The test above excludes an empty payer id because contains() is true for an empty text, and
  // such claims would then lose the initial and credentials. "PAPER" leaves both fields unset,
  // "86916" fills them.
  if (!paperPayer) {
    nm1.middle = physician.text(QStringLiteral("Middle Initial"));
    nm1.suffix = physician.text(QStringLiteral("Credentials"));
  }
  X12.write(WriteNM1(X12, nm1));
  Work().UpdateProvider(Ctx.ProviderRowId, {{QStringLiteral("NPI"), npi}});

  const QString taxonomy = ids.text(QStringLiteral("Taxonomy Code"));
  // A taxonomy code of any other length is left out without an error. The PRV has to stay between
  // the NM1 and the REF segments, the order the 837 prescribes.
  if (taxonomy.size() == 10) X12.write(WritePRV(X12, QStringLiteral("PE"), QStringLiteral("PXC"), taxonomy));

  // Any one of three reasons is enough. The payer rule looks at the first legacy slot alone, so
  // "LU" in slot 2 does not trigger it. Once triggered, all three slots are considered, not just
  // the "LU" one.
  if (npiIfPresent(npi).isEmpty() || group.text(QStringLiteral("Type")) == kWorkersComp ||
      (group.text(QStringLiteral("PrimaryClaimsPayerID")) == kLegacyRenderingPayer &&
       UpperAscii(ids.text(QStringLiteral("Legacy Qualifier 1"))) == QLatin1String("LU")))
    writeLegacyIds(X12, ids, kRenderingLegacy, 3);
}

// The service location is either the given facility or the patient's home. A facility code settles
// the choice: if its row is missing or not flagged for sending, the method returns and does not
// fall back to the home address.
void Tfrm837p::Build2310C(const QString& facilityCode, bool diagnostic) {
  X12.CurrentLoopLabel = QStringLiteral("  LOOP 2310C  ");
  const QueryRow& claim = Ctx.Claim;
  const QueryRow& group = Ctx.BillingGroup;

  if (!facilityCode.isEmpty()) {
    // Kept in Ctx rather than in a local, so the row stays there after the loop ends, until
    // something such as Build2310F replaces it.
    Ctx.Facility = Query(QStringLiteral("qryFacility"), kFacilitySql).first({{QStringLiteral("cod"), facilityCode}});
    if (!Ctx.Facility.exists()) return;
    const QueryRow& facility = Ctx.Facility;
    Ctx.EdiIdFacility =
        Query(QStringLiteral("qryEDI_ID_fac"), kEdiIdSql)
            .first({{QStringLiteral("id"),
                     GetEDI_ID_fac(PracticeDb(), facilityCode, group.text(QStringLiteral("InsuranceCarrier")),
                                   group.text(QStringLiteral("Insurance Class")))}});
    const QueryRow& ids = Ctx.EdiIdFacility;
    const QString npi = ids.text(QStringLiteral("NPI"));
    // Stored before the flag is tested, so the work row learns the facility's NPI even when the
    // loop itself is not sent.
    if (!npiIfPresent(npi).isEmpty()) Work().UpdateProvider(Ctx.ProviderRowId, {{QStringLiteral("FacilityNPI"), npi}});
    if (!ids.flag(QStringLiteral("Send Facility on Claim"))) return;

    if (diagnostic) X12.write(QStringLiteral("    Service Facility - Medisoft Claim Facility\r\n"));
    const QString street1 = facility.text(QStringLiteral("Street 1"));
    const QString street2 = facility.text(QStringLiteral("Street 2"));
    const QString city = facility.text(QStringLiteral("City"));
    const QString state = facility.text(QStringLiteral("State"));
    const QString zip = facility.text(QStringLiteral("Zip Code"));
    X12.write(WriteNM1(X12, {.entity = QStringLiteral("77"),
                             .type = QStringLiteral("2"),
                             .name = facility.text(QStringLiteral("Name")),
                             .idQualifier = QStringLiteral("XX"),
                             .id = npiIfPresent(npi)}));
    X12.write(WriteN3(X12, street1, street2));
    // The address segments go out whatever state they are in; the checks that follow add errors
    // but hold nothing back.
    X12.write(WriteN4(X12, city, state.toUpper(), zip, QString()));
    // The streets are tested together, so a facility with just "Street 2" filled in raises no
    // error.
    if (text::AlphaNumOnly(street1 + street2, false).isEmpty())
      addErrorOnce(*this, facilityCode + QStringLiteral(" (Facility) has a blank street address."));
    // Once the loop is sent, the stored value is recorded whatever its length, unlike the earlier
    // update, which required ten characters.
    Work().UpdateProvider(Ctx.ProviderRowId, {{QStringLiteral("FacilityNPI"), npi}});
    // The zip length is looked at after the state has passed, so a facility gets one of the two
    // errors, not both. "TX" with a five-digit zip reports the zip; a blank state reports the
    // city, state and zip line instead.
    if (!text::AlphaNumOnly(city + state + zip, false).isEmpty() && statePasses(state)) {
      if (zipLength(zip) != 9)
        AddError(QStringLiteral("Facility: ") + facilityCode + QStringLiteral(" must have a 9 digit zip code."));
    } else {
      addErrorOnce(*this, facilityCode + QStringLiteral(" (Facility) has a bad city state and zip code."));
    }
    // Worker's Comp makes no difference here, unlike for the referring and rendering providers: a
    // ten-character NPI suppresses the legacy numbers.
    if (npiIfPresent(npi).isEmpty()) writeLegacyIds(X12, ids, kFacilityLegacy, 2);
    return;
  }

  // A home visit (place of service 12) without a facility: the patient's
  // home is the service location, when the practice chose to send it.
  if (!Options().cbSendPatient2310C->isChecked() ||
      Ctx.PlaceOfService.text(QStringLiteral("Place Of Service")) != QLatin1String("12"))
    return;
  const QString zip = claim.text(QStringLiteral("pZipCode"));
  const QString state = claim.text(QStringLiteral("pState"));
  const QString country = claim.text(QStringLiteral("pCountry")).toUpper();
  // The patient's last name takes the place of an organization name (type 2), and no identifier is
  // given.
  X12.write(WriteNM1(
      X12,
      {.entity = QStringLiteral("77"), .type = QStringLiteral("2"), .name = claim.text(QStringLiteral("pLastName"))}));
  X12.write(WriteN3(X12, claim.text(QStringLiteral("pStreet1")), claim.text(QStringLiteral("pStreet2"))));
  // The country is upper-cased before the lookup, so "mx" is sent as "MX", while "US" is not in
  // the list and leaves the field empty.
  X12.write(WriteN4(X12, claim.text(QStringLiteral("pCity")), state.toUpper(), zip,
                    InCodeList(country, QStringLiteral(";MX;IT;ES;CA;")) ? country : QString()));
  // The zip and state checks are independent here, so one patient can raise both errors, unlike a
  // facility.
  if (zipLength(zip) != 9)
    AddError(QStringLiteral("Patient: ") + claim.text(QStringLiteral("Chart Number")) +
             QStringLiteral(" must have a 9 digit zip code. To send as a facility address."));
  if (!statePasses(state))
    AddError(QStringLiteral("The Patient has an invalid state. For claim ") +
             QString::number(claim.integer(QStringLiteral("Claim Number"))));
}

// Looks the supervisor up in the table his type calls for and writes nothing when no row is found.
// Both rows stay local, so Ctx is left unchanged.
void Tfrm837p::Build2310D(const QString& supervisingType, const QString& supervisingCode, bool diagnostic) {
  X12.CurrentLoopLabel = QStringLiteral("  LOOP 2310D  ");
  const QueryRow& group = Ctx.BillingGroup;
  const QString carrier = group.text(QStringLiteral("InsuranceCarrier"));
  const QString category = group.text(QStringLiteral("Insurance Class"));
  // Type "P": the supervisor is one of the practice's own providers.
  const bool practiceProvider = supervisingType == QLatin1String("P");
  const QueryRow person = Query(QStringLiteral("qryRefProv"), practiceProvider ? kPhysicianSql : kReferringSql)
                              .first({{QStringLiteral("cod"), supervisingCode}});
  if (!person.exists()) return;
  // For one of the practice's own providers the identifier row also depends on the billing group's
  // facility; an outside supervisor's does not.
  const int id = practiceProvider ? GetEDI_ID_prv(PracticeDb(), supervisingCode, carrier, category,
                                                  group.text(QStringLiteral("Facility")))
                                  : GetEDI_ID_ref(PracticeDb(), supervisingCode, carrier, category);
  const QueryRow ids = Query(QStringLiteral("qryEDI_ID_SUP"), kEdiIdSql).first({{QStringLiteral("id"), id}});
  if (diagnostic) X12.write(QStringLiteral("    Supervising Provider - Medisoft Case Supervising Provider\r\n"));
  X12.write(WriteNM1(X12, {.entity = QStringLiteral("DQ"),
                           .type = QStringLiteral("1"),
                           .name = person.text(QStringLiteral("Last Name")),
                           .first = person.text(QStringLiteral("First Name")),
                           .middle = person.text(QStringLiteral("Middle Initial")),
                           .idQualifier = QStringLiteral("XX"),
                           .id = ids.text(QStringLiteral("NPI"))}));
  // An outside supervisor's legacy numbers go out whether or not there is an NPI; a practice
  // provider's are not sent.
  if (!practiceProvider) writeLegacyIds(X12, ids, kSupervisingLegacy, 2);
}

// Takes the pick-up address straight from Ctx.CustomData, without a lookup. All three segments are
// written before the state is checked, so a bad state adds an error to a loop already sent.
void Tfrm837p::Build2310E() {
  X12.CurrentLoopLabel = QStringLiteral("  LOOP 2310E  ");
  const QueryRow& custom = Ctx.CustomData;
  const QString state = custom.text(QStringLiteral("OriginState"));
  X12.write(WriteNM1(X12, {.entity = QStringLiteral("PW"), .type = QStringLiteral("2")}));
  X12.write(WriteN3(X12, custom.text(QStringLiteral("OriginAddress")), QString()));
  X12.write(WriteN4(X12, custom.text(QStringLiteral("OriginCity")), state.toUpper(),
                    custom.text(QStringLiteral("OriginZipCode")), QString()));
  if (!statePasses(state))
    AddError(QStringLiteral("The Ambulance Origin Address has an invalid state. For claim ") +
             QString::number(Ctx.Claim.integer(QStringLiteral("Claim Number"))));
}

// The drop-off location is the facility named on the claim itself. The NM1 is written without
// testing whether its row was found.
void Tfrm837p::Build2310F() {
  X12.CurrentLoopLabel = QStringLiteral("  LOOP 2310F  ");
  // Replaces the row Build2310C may have left in Ctx.Facility but not Ctx.EdiIdFacility, so after
  // this call the two can belong to different facilities.
  Ctx.Facility = Query(QStringLiteral("qryFacility"), kFacilitySql)
                     .first({{QStringLiteral("cod"), Ctx.Claim.text(QStringLiteral("Facility"))}});
  const QueryRow& facility = Ctx.Facility;
  const QString street1 = facility.text(QStringLiteral("Street 1"));
  const QString city = facility.text(QStringLiteral("City"));
  const QString state = facility.text(QStringLiteral("State"));
  const QString zip = facility.text(QStringLiteral("Zip Code"));
  X12.write(WriteNM1(X12, {.entity = QStringLiteral("45"), .type = QStringLiteral("2")}));
  if (!street1.isEmpty()) X12.write(WriteN3(X12, street1, QString()));
  // One filled field among city, state and zip is enough for the N4.
  if (!QString(city + state + zip).isEmpty()) X12.write(WriteN4(X12, city, state.toUpper(), zip, QString()));
  // Checked even when the N4 was skipped: a facility with a wholly blank address sends just the
  // NM1 and still gets this error.
  if (!statePasses(state))
    AddError(QStringLiteral("The Facility has an invalid state. For claim ") +
             QString::number(Ctx.Claim.integer(QStringLiteral("Claim Number"))));
}
