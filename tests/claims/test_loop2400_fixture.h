#pragma once
// A practice for the tests of the claim provider, service line and line
// provider loops of the professional file: the claims of LoopPractice with
// charges that pass the line checks (their procedure is in the practice's
// list, they point at the claim's first diagnosis, they are at the claim's
// place of service). Tests change one row to show one rule.
#include <QVariantMap>

#include "tests/claims/test_loop2010_fixture.h"

inline const QString kL2310A = QStringLiteral("  LOOP 2310A  ");
inline const QString kL2310B = QStringLiteral("  LOOP 2310B  ");
inline const QString kL2310C = QStringLiteral("  LOOP 2310C  ");
inline const QString kL2310D = QStringLiteral("  LOOP 2310D  ");
inline const QString kL2310E = QStringLiteral("  LOOP 2310E  ");
inline const QString kL2310F = QStringLiteral("  LOOP 2310F  ");
inline const QString kL2400 = QStringLiteral("  LOOP 2400  ");
inline const QString kL2410 = QStringLiteral("  LOOP 2410  ");
inline const QString kL2420B = QStringLiteral("  LOOP 2420B  ");
inline const QString kL2420E = QStringLiteral("  LOOP 2420E  ");

class LinePractice : public LoopPractice {
 public:
  LinePractice() { procedure("99213", "Office visit established patient"); }

  void procedure(const QString& code, const QString& description, const FixtureRow& more = {}) {
    practice.add(
        "MWPRO",
        merged({{"Code 1", code}, {"Code 2", code}, {"Code 3", code}, {"Description", description}, {"Type", "A"}},
               more));
  }
  // A patient who is his own insured, his case and a claim without charges.
  qint64 emptyClaim(const QString& chart = QStringLiteral("CHART01"), const FixtureRow& caseMore = {},
                    const FixtureRow& claimMore = {}, const FixtureRow& patientMore = {},
                    const QString& provider = QStringLiteral("DOC1")) {
    person(chart, patientMore);
    const qint64 c = addCase(chart, QStringLiteral("MCR"), chart, QStringLiteral("18"), caseMore);
    return addClaim(c, chart, QStringLiteral("MCR"), provider, merged({{"Diagnosis Code 1", "E11.9"}}, claimMore),
                    false);
  }
  // The claim with one charge (99213, 110.00, 1 unit on 2 January 2025).
  qint64 claim(const FixtureRow& chargeMore = {}, const FixtureRow& caseMore = {}, const FixtureRow& claimMore = {},
               const QString& chart = QStringLiteral("CHART01")) {
    const qint64 c = emptyClaim(chart, caseMore, claimMore);
    line(c, chargeMore);
    return c;
  }
  // One more charge of a claim.
  qint64 line(qint64 claim, const FixtureRow& more = {}) {
    const QVariantMap row =
        practice.db()
            .rows(R"(SELECT "Chart Number", "Case Number" FROM "MWCLA" WHERE "Claim Number" = :c)", {{"c", claim}})
            .value(0);
    return addCharge(claim, row.value("Chart Number").toString(), row.value("Case Number").toLongLong(),
                     merged({{"Diagnosis 1", true}, {"Place of Service", "11"}}, more));
  }
  // A referring provider (MWRPH) and its identifier row.
  void referring(const QString& code, const QString& last, const QString& first, const QString& middle,
                 const FixtureValue& npi, const FixtureRow& more = {}, const FixtureRow& idsMore = {}) {
    practice.add("MWRPH", merged({{"Code", code},
                                  {"Last Name", last},
                                  {"First Name", first},
                                  {"Middle Initial", middle},
                                  {"Street 1", "12 Elm St"},
                                  {"City", "Springfield"},
                                  {"State", "IL"},
                                  {"Zip Code", "627045555"}},
                                 more));
    practice.add("MWEDI_ID", merged({{"ID Type", 4}, {"Code", code}, {"NPI", npi}}, idsMore));
  }
  // A facility (MWADD) and its identifier row.
  void facility(const QString& code, const FixtureRow& more = {}, const FixtureRow& idsMore = {}) {
    practice.add("MWADD", merged({{"Code", code},
                                  {"Name", "Lakeside Surgery Center"},
                                  {"Street 1", "900 Lake Dr"},
                                  {"City", "Springfield"},
                                  {"State", "IL"},
                                  {"Zip Code", "627031234"}},
                                 more));
    practice.add(
        "MWEDI_ID",
        merged({{"ID Type", 3}, {"Code", code}, {"NPI", "1972600006"}, {"Send Facility on Claim", true}}, idsMore));
  }

  // The Transactions work rows of the last build, in file order.
  QList<QVariantMap> transactions() {
    auto db = Database::openFolder(receiverSettings().PracticeProductDirectory);
    return db->rows(R"(SELECT * FROM "Transactions" ORDER BY rowid)");
  }
  QVariantMap workRow(const QString& table) {
    auto db = Database::openFolder(receiverSettings().PracticeProductDirectory);
    return db->rows(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(Database::quoted(table))).value(0);
  }
};
