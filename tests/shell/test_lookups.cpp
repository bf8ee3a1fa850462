#include <gtest/gtest.h>

#include <QList>

#include "platform/Database.h"
#include "shell/EdiIdLookups.h"
#include "tests/support/TestEnv.h"
#include "tools/PracticeFixture.h"

namespace {

// One MWEDI_ID row. An empty optional-like FixtureValue() is NULL, "" the
// empty text; both count as blank for the lookups.
struct EdiRow {
  int idType;
  FixtureValue code;
  FixtureValue providerCode;
  FixtureValue providerClass;
  FixtureValue insuranceCode;
  FixtureValue insCategory;
  FixtureValue facilityCode;
};

qint64 addRow(PracticeFixture& f, const EdiRow& r) {
  return f.add("MWEDI_ID", {{"ID Type", r.idType},
                            {"Code", r.code},
                            {"Provider Code", r.providerCode},
                            {"Provider Class", r.providerClass},
                            {"Insurance Code", r.insuranceCode},
                            {"Ins Category", r.insCategory},
                            {"Facility Code", r.facilityCode}});
}

void deleteRow(PracticeFixture& f, qint64 id) {
  f.db().exec(R"(DELETE FROM "MWEDI_ID" WHERE "ID" = :id)", {{"id", id}});
}

// Blanks alternate between NULL and the empty text so every step is shown to
// treat both alike.
FixtureValue blankFor(int i) { return i % 2 ? FixtureValue("") : FixtureValue(); }

}  // namespace

// The example of a provider with a row for 'MC' at 'F1', one for 'MC' only
// and a general one.
TEST(EdiIdLookups, ProviderPicksMostSpecificFit) {
  PracticeFixture f(TestEnv::makeDir("practice"));
  const qint64 mcF1 = addRow(f, {2, "DR1", {}, {}, "MC", {}, "F1"});
  const qint64 mc = addRow(f, {2, "DR1", {}, {}, "MC", "", ""});
  const qint64 general = addRow(f, {2, "DR1", {}, {}, {}, {}, {}});
  // Rows of other parties with the same code never count.
  addRow(f, {1, "DR1", {}, {}, "BC", {}, "F1"});
  addRow(f, {3, "DR1", {}, {}, "BC", {}, "F1"});
  addRow(f, {2, "DR2", {}, {}, "BC", {}, "F1"});

  EXPECT_EQ(GetEDI_ID_prv(f.db(), "DR1", "MC", "", "F1"), mcF1);
  EXPECT_EQ(GetEDI_ID_prv(f.db(), "DR1", "MC", "", "F2"), mc);
  EXPECT_EQ(GetEDI_ID_prv(f.db(), "DR1", "BC", "", "F1"), general);
  EXPECT_EQ(GetEDI_ID_prv(f.db(), "DR9", "MC", "", "F1"), kNoEdiId);
  // The code compares as stored.
  EXPECT_EQ(GetEDI_ID_prv(f.db(), "dr1", "MC", "", "F1"), kNoEdiId);
}

// One row per step, all arguments given: each query returns the best
// remaining row, and once the last is gone, -1.
TEST(EdiIdLookups, ProviderCascadeWalksSixStepsInOrder) {
  PracticeFixture f(TestEnv::makeDir("practice"));
  struct Level { bool ins, cat, fac; };
  const QList<Level> levels = {{true, false, true}, {false, true, true}, {true, false, false},
                               {false, true, false}, {false, false, true}, {false, false, false}};
  QList<qint64> ids;
  for (int i = 0; i < levels.size(); ++i) {
    const Level& l = levels[i];
    ids << addRow(f, {2, "DR1", {}, {}, l.ins ? FixtureValue("MC") : blankFor(i),
                      l.cat ? FixtureValue("GRP") : blankFor(i + 1), l.fac ? FixtureValue("F1") : blankFor(i)});
  }
  // Near misses that must never be chosen: a wrong value where a step wants
  // one, or a value where a step wants blank.
  addRow(f, {2, "DR1", {}, {}, "BC", {}, "F1"});
  addRow(f, {2, "DR1", {}, {}, "MC", "GRP", "F1"});
  addRow(f, {2, "DR1", {}, {}, {}, {}, "F9"});

  for (int step = 0; step < ids.size(); ++step) {
    SCOPED_TRACE(step + 1);
    EXPECT_EQ(GetEDI_ID_prv(f.db(), "DR1", "MC", "GRP", "F1"), ids[step]);
    deleteRow(f, ids[step]);
  }
  EXPECT_EQ(GetEDI_ID_prv(f.db(), "DR1", "MC", "GRP", "F1"), kNoEdiId);
}

// Each argument combination against rows for every step.
TEST(EdiIdLookups, ProviderSkipsStepsWhoseArgumentsAreEmpty) {
  PracticeFixture f(TestEnv::makeDir("practice"));
  const qint64 r1 = addRow(f, {2, "DR1", {}, {}, "MC", {}, "F1"});
  const qint64 r2 = addRow(f, {2, "DR1", {}, {}, "", "GRP", "F1"});
  const qint64 r3 = addRow(f, {2, "DR1", {}, {}, "MC", "", {}});
  const qint64 r4 = addRow(f, {2, "DR1", {}, {}, {}, "GRP", ""});
  const qint64 r5 = addRow(f, {2, "DR1", {}, {}, {}, {}, "F1"});
  // The general row holds empty texts: step 3 run with an empty insurance
  // code ("Insurance Code" = '') would pick it before step 5 does.
  const qint64 r6 = addRow(f, {2, "DR1", {}, {}, "", "", ""});

  struct Case { const char* ins; const char* cat; const char* fac; qint64 expected; };
  const QList<Case> cases = {
      {"MC", "GRP", "F1", r1}, {"BC", "GRP", "F1", r2}, {"MC", "GRP", "F9", r3}, {"BC", "GRP", "F9", r4},
      {"BC", "OTH", "F1", r5}, {"BC", "OTH", "F9", r6}, {"", "", "F1", r5},      {"", "", "", r6},
      {"MC", "", "", r3},      {"", "GRP", "", r4},     {"", "GRP", "F1", r2},   {"MC", "", "F9", r3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1/%2/%3").arg(c.ins, c.cat, c.fac).toStdString());
    EXPECT_EQ(GetEDI_ID_prv(f.db(), "DR1", c.ins, c.cat, c.fac), c.expected);
  }
  // A null text is an empty argument too.
  EXPECT_EQ(GetEDI_ID_prv(f.db(), "DR1", QString(), QString(), "F1"), r5);
}

TEST(EdiIdLookups, PracticeCascadeWalksEighteenStepsInOrder) {
  PracticeFixture f(TestEnv::makeDir("practice"));
  struct Level { bool ins, cat, fac; };
  const QList<Level> coverage = {{true, false, true}, {false, true, true}, {true, false, false},
                                 {false, true, false}, {false, false, true}, {false, false, false}};
  struct Party { bool code, cls; };
  const QList<Party> parties = {{true, false}, {false, true}, {false, false}};
  QList<qint64> ids;
  int i = 0;
  for (const Party& p : parties) {
    for (const Level& l : coverage) {
      ids << addRow(f, {1, blankFor(i), p.code ? FixtureValue("DR1") : blankFor(i + 1),
                        p.cls ? FixtureValue("A") : blankFor(i), l.ins ? FixtureValue("MC") : blankFor(i + 1),
                        l.cat ? FixtureValue("GRP") : blankFor(i), l.fac ? FixtureValue("F1") : blankFor(i + 1)});
      ++i;
    }
  }
  // A practice row that carries a code is never chosen, however well it fits.
  addRow(f, {1, "DR1", "DR1", {}, "MC", {}, "F1"});
  addRow(f, {1, "X", {}, {}, {}, {}, {}});
  // Both a provider code and a class is no party level of the cascade.
  addRow(f, {1, {}, "DR1", "A", "MC", {}, "F1"});
  // A provider row is not a practice row.
  addRow(f, {2, {}, "DR1", {}, "MC", {}, "F1"});

  for (int step = 0; step < ids.size(); ++step) {
    SCOPED_TRACE(step + 1);
    EXPECT_EQ(GetEDI_ID_pra(f.db(), "DR1", "A", "MC", "GRP", "F1"), ids[step]);
    deleteRow(f, ids[step]);
  }
  EXPECT_EQ(GetEDI_ID_pra(f.db(), "DR1", "A", "MC", "GRP", "F1"), kNoEdiId);
}

TEST(EdiIdLookups, PracticeClassRowOnlyWhenNoRowForTheProviderFits) {
  PracticeFixture f(TestEnv::makeDir("practice"));
  const qint64 dr1Mc = addRow(f, {1, {}, "DR1", {}, "MC", {}, {}});
  const qint64 classA = addRow(f, {1, "", "", "A", {}, {}, {}});
  const qint64 classAF1 = addRow(f, {1, {}, {}, "A", {}, {}, "F1"});
  const qint64 general = addRow(f, {1, {}, {}, {}, {}, {}, {}});
  addRow(f, {1, "DR1", {}, {}, {}, {}, {}});  // has a code: never a practice row

  EXPECT_EQ(GetEDI_ID_pra(f.db(), "DR1", "A", "MC", "", "F1"), dr1Mc);
  EXPECT_EQ(GetEDI_ID_pra(f.db(), "DR1", "A", "BC", "", "F9"), classA);
  EXPECT_EQ(GetEDI_ID_pra(f.db(), "DR1", "A", "BC", "", "F1"), classAF1);
  EXPECT_EQ(GetEDI_ID_pra(f.db(), "DR2", "A", "MC", "", "F1"), classAF1);
  EXPECT_EQ(GetEDI_ID_pra(f.db(), "DR2", "B", "MC", "", "F1"), general);
  // Without a provider code or class only the general levels run.
  EXPECT_EQ(GetEDI_ID_pra(f.db(), "", "", "MC", "", "F1"), general);
  deleteRow(f, general);
  EXPECT_EQ(GetEDI_ID_pra(f.db(), "DR2", "B", "MC", "", "F1"), kNoEdiId);
  EXPECT_EQ(GetEDI_ID_pra(f.db(), "", "", "", "", ""), kNoEdiId);
}

// The facility and referring-provider cascades run every step, so an empty
// argument matches the empty text but not NULL.
TEST(EdiIdLookups, FacilityAndReferringEmptyArgumentMatchesEmptyTextOnly) {
  struct Lookup {
    int idType;
    int (*fn)(Database&, const QString&, const QString&, const QString&);
  };
  for (const Lookup& lookup : {Lookup{3, GetEDI_ID_fac}, Lookup{4, GetEDI_ID_ref}}) {
    SCOPED_TRACE(lookup.idType);
    PracticeFixture f(TestEnv::makeDir(QStringLiteral("practice%1").arg(lookup.idType)));
    const int other = lookup.idType == 3 ? 4 : 3;
    const qint64 emptyIns = addRow(f, {lookup.idType, "F1", {}, {}, "", {}, {}});
    const qint64 byCategory = addRow(f, {lookup.idType, "F1", {}, {}, {}, "GRP", {}});
    addRow(f, {other, "F1", {}, {}, "", {}, {}});

    EXPECT_EQ(lookup.fn(f.db(), "F1", "", "GRP"), emptyIns);
    EXPECT_EQ(lookup.fn(f.db(), "F1", QString(), "GRP"), emptyIns);
    deleteRow(f, emptyIns);
    const qint64 nullIns = addRow(f, {lookup.idType, "F1", {}, {}, {}, {}, {}});
    EXPECT_EQ(lookup.fn(f.db(), "F1", "", "GRP"), byCategory);
    EXPECT_EQ(lookup.fn(f.db(), "F1", "", "OTH"), nullIns);

    // An empty category likewise matches only the empty text in step 2.
    const qint64 emptyCat = addRow(f, {lookup.idType, "F1", {}, {}, {}, "", {}});
    EXPECT_EQ(lookup.fn(f.db(), "F1", "BC", ""), emptyCat);
    // No facility condition: a facility code on the row does not matter.
    const qint64 mc = addRow(f, {lookup.idType, "F1", {}, {}, "MC", "", "ELSEWHERE"});
    EXPECT_EQ(lookup.fn(f.db(), "F1", "MC", "GRP"), mc);
    EXPECT_EQ(lookup.fn(f.db(), "F9", "MC", "GRP"), kNoEdiId);
  }
}

TEST(EdiIdLookups, FacilityAndReferringCascadeWalksThreeStepsInOrder) {
  for (auto fn : {GetEDI_ID_fac, GetEDI_ID_ref}) {
    const int idType = fn == GetEDI_ID_fac ? 3 : 4;
    SCOPED_TRACE(idType);
    PracticeFixture f(TestEnv::makeDir(QStringLiteral("walk%1").arg(idType)));
    const QList<qint64> ids = {addRow(f, {idType, "R1", {}, {}, "MC", {}, {}}),
                               addRow(f, {idType, "R1", {}, {}, "", "GRP", {}}),
                               addRow(f, {idType, "R1", {}, {}, {}, "", {}})};
    addRow(f, {idType, "R1", {}, {}, "MC", "GRP", {}});  // both set: no step wants that
    for (int step = 0; step < ids.size(); ++step) {
      SCOPED_TRACE(step + 1);
      EXPECT_EQ(fn(f.db(), "R1", "MC", "GRP"), ids[step]);
      deleteRow(f, ids[step]);
    }
    EXPECT_EQ(fn(f.db(), "R1", "MC", "GRP"), kNoEdiId);
  }
}

// Values with quotes and SQL in them are data, never statement text.
TEST(EdiIdLookups, ArgumentsAreBoundNotPasted) {
  PracticeFixture f(TestEnv::makeDir("practice"));
  const qint64 odd = addRow(f, {2, "O'BRIEN", {}, {}, "MC' OR '1'='1", {}, {}});
  const qint64 general = addRow(f, {2, "O'BRIEN", {}, {}, {}, {}, {}});
  EXPECT_EQ(GetEDI_ID_prv(f.db(), "O'BRIEN", "MC' OR '1'='1", "", ""), odd);
  EXPECT_EQ(GetEDI_ID_prv(f.db(), "O'BRIEN", "MC", "", ""), general);
  EXPECT_EQ(GetEDI_ID_prv(f.db(), "X' OR \"ID Type\" = 2 --", "", "", ""), kNoEdiId);
  EXPECT_EQ(GetEDI_ID_fac(f.db(), "' OR 1=1 --", "", ""), kNoEdiId);
}

// Database errors reach the caller rather than reading as "no row".
TEST(EdiIdLookups, DatabaseErrorsAreRaised) {
  const QString folder = TestEnv::makeDir("broken");
  auto db = Database::openFolder(folder, "MWDDF.ADD");
  EXPECT_THROW(GetEDI_ID_prv(*db, "DR1", "MC", "", "F1"), DbError);
  EXPECT_THROW(GetEDI_ID_pra(*db, "DR1", "A", "MC", "", "F1"), DbError);
  EXPECT_THROW(GetEDI_ID_fac(*db, "F1", "MC", ""), DbError);
  EXPECT_THROW(GetEDI_ID_ref(*db, "R1", "MC", ""), DbError);
}
