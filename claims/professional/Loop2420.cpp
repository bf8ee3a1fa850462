// The line-level provider loops of the 837 professional file: the purchased
// service provider (2420B) and the ordering provider (2420E).
#include "claims/x12/ANSI5010Segments.h"
#include "claims/professional/Tfrm837p.h"
#include "claims/x12/X12Text.h"
#include "shell/EdiIdLookups.h"

using namespace ANSI5010Segments;

namespace {

// The double quotes keep the mixed-case table and column names as written, and the value goes in
// through the :id placeholder, so a code that holds a quote mark cannot break the statement.
const QString kEdiIdSql = QStringLiteral("SELECT * FROM \"MWEDI_ID\" WHERE \"ID\" = :id");
const QString kReferringSql = QStringLiteral("SELECT * FROM \"MWRPH\" WHERE \"Code\" = :cod");
// Legacy ID qualifiers for which loop 2420B adds a REF segment. Build2420B uppercases the stored
// qualifier before looking here, so "g2" is found as G2.
const QString kPurchasedServiceLegacy = QStringLiteral(";0B;1G;G2;");

// A provider's address error is listed once per file, however many lines
// name the provider. Whole lines are compared, so one provider's message
// never hides another's whose code ends the same way.
void addErrorOnce(Tfrm837p& b, const QString& message) {
  // A newline goes in front of both texts so that the first line of ErrorText can match as well.
  // With "A12 (Referring Provider) ..." already listed, the message for code "12" is still added,
  // because "\n12 (" does not occur. The match also needs a newline after the message, so it
  // relies on each listed error ending with one.
  if (QString(QLatin1Char('\n') + b.ErrorText).contains(QString(QLatin1Char('\n') + message + QLatin1Char('\n')))) return;
  b.AddError(message);
}

}  // namespace

// Takes everything from the rows already in Ctx and runs no query, so the charge, billing group,
// facility and facility ID rows must be the current line's before the call.
void Tfrm837p::Build2420B(bool diagnostic) {
  const QueryRow& charge = Ctx.Charge;
  const QString modifier1 = charge.text(QStringLiteral("Modifier 1"));
  // All four conditions must hold. A charge marked as purchased service with modifier 26, for
  // example, writes nothing and leaves the loop label as it was.
  if (!charge.flag(QStringLiteral("Purchased Service")) ||
      (modifier1 != QLatin1String("WU") && modifier1 != QLatin1String("90")) ||
      Ctx.BillingGroup.text(QStringLiteral("Facility")).isEmpty() ||
      !Ctx.Facility.flag(QStringLiteral("Purchased_Services")))
    return;

  X12.CurrentLoopLabel = QStringLiteral("  LOOP 2420B  ");
  // Diagnostic text goes through the same writer as the segments, so a build with diagnostic on
  // has plain lines between its segments.
  if (diagnostic) {
    X12.write(
        QStringLiteral("    Purchased Service Provider - Medisoft Case Facility - Transaction and Facility "
                       "Purchased Service should be checked\r\n"));
    X12.write(QStringLiteral("    Purchased Service Provider - Medisoft Case Facility - Mo\r\n"));
  }
  const QueryRow& ids = Ctx.EdiIdFacility;
  X12.write(WriteNM1(X12, {.entity = QStringLiteral("QB"),
                           .type = QStringLiteral("2"),
                           .idQualifier = QStringLiteral("XX"),
                           .id = ids.text(QStringLiteral("NPI"))}));
  const QString legacy = ids.text(QStringLiteral("Legacy 1"));
  const QString qualifier = UpperAscii(ids.text(QStringLiteral("Legacy Qualifier 1")));
  // The test for an empty qualifier is needed because contains() is true for an empty string,
  // which would let a REF without a qualifier through.
  if (!legacy.isEmpty() && !qualifier.isEmpty() && kPurchasedServiceLegacy.contains(qualifier))
    X12.write(WriteREF(X12, qualifier, legacy));
}

// Segments are written first and the address checked afterwards, so a bad address is reported but
// does not hold back the loop.
void Tfrm837p::Build2420E(const QString& referringProvider, bool diagnostic) {
  const QueryRow person =
      Query(QStringLiteral("qryRefProv"), kReferringSql).first({{QStringLiteral("cod"), referringProvider}});
  // An unknown code ends the loop before the label or any segment is written.
  if (!person.exists()) return;

  X12.CurrentLoopLabel = QStringLiteral("  LOOP 2420E  ");
  const QueryRow& group = Ctx.BillingGroup;
  // The ID row depends on the provider together with the group's carrier and insurance class, so
  // one provider can be sent with different IDs for different payers.
  const QueryRow ids =
      Query(QStringLiteral("qryEDI_ID_ref"), kEdiIdSql)
          .first({{QStringLiteral("id"),
                   GetEDI_ID_ref(PracticeDb(), referringProvider, group.text(QStringLiteral("InsuranceCarrier")),
                                 group.text(QStringLiteral("Insurance Class")))}});
  if (diagnostic) X12.write(QStringLiteral("    Ordering Provider - Medisoft Case Referring Provider\r\n"));

  const QString npi = ids.text(QStringLiteral("NPI"));
  // Only an NPI of exactly ten characters is passed on; one of nine is replaced by an empty id,
  // and the name is still sent.
  X12.write(WriteNM1(X12, {.entity = QStringLiteral("DK"),
                           .type = QStringLiteral("1"),
                           .name = person.text(QStringLiteral("Last Name")),
                           .first = person.text(QStringLiteral("First Name")),
                           .middle = person.text(QStringLiteral("Middle Initial")),
                           .idQualifier = QStringLiteral("XX"),
                           .id = npi.size() == 10 ? npi : QString()}));
  const QString street1 = person.text(QStringLiteral("Street 1"));
  const QString street2 = person.text(QStringLiteral("Street 2"));
  const QString city = person.text(QStringLiteral("City"));
  const QString state = person.text(QStringLiteral("State"));
  const QString zip = person.text(QStringLiteral("Zip Code"));
  X12.write(WriteN3(X12, street1, street2));
  X12.write(WriteN4(X12, city, state.toUpper(), zip, QString()));

  const QString code = person.text(QStringLiteral("Code"));
  // The two street lines are judged together, so either one is enough. A street made up only of
  // punctuation counts as blank.
  if (text::AlphaNumOnly(street1 + street2, false).isEmpty())
    addErrorOnce(*this, code + QStringLiteral(" (Referring Provider) has a blank street address. Ordering Provider"));
  // The state is uppercased just as it was for N4, so "tx" is not reported for its case. A state
  // outside the list gets the same message as a blank one.
  if (text::AlphaNumOnly(city + state + zip, false).isEmpty() || state.isEmpty() ||
      !InCodeList(state.toUpper(), QString::fromLatin1(ValidStateCodes)))
    addErrorOnce(*this,
                 code + QStringLiteral(" (Referring Provider) has a blank City, State, Zip Code. Ordering Provider"));

  // Punctuation is dropped before the test, so a phone field holding only "() -" writes no PER
  // segment.
  const QString phone = text::AlphaNumOnly(person.text(QStringLiteral("Phone")), false);
  if (!phone.isEmpty()) X12.write(WritePER(X12, QStringLiteral("Any Body"), QStringLiteral("TE"), phone));
}
