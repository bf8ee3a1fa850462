#include "shell/EdiIdLookups.h"

#include <QSqlRecord>
#include <QVariantMap>
#include <array>
#include <vector>

#include "platform/Database.h"

namespace {

// The fields a step can constrain, with the parameter that carries the
// argument for that field.
enum Field { ProviderCode, ProviderClass, InsuranceCode, InsCategory, FacilityCode, FieldCount };

struct FieldInfo {
  const char* column;
  const char* param;
};

constexpr std::array<FieldInfo, FieldCount> kFields = {{
    {"\"Provider Code\"", "providerCode"},
    {"\"Provider Class\"", "providerClass"},
    {"\"Insurance Code\"", "insuranceCode"},
    {"\"Ins Category\"", "insCategory"},
    {"\"Facility Code\"", "facilityCode"},
}};

enum class Cond { Any, Equal, Blank };

struct Step {
  std::array<Cond, FieldCount> conds{Cond::Any, Cond::Any, Cond::Any, Cond::Any, Cond::Any};
};

// The coverage levels of the provider lookup, most specific first:
// insurance code and facility; category and facility; insurance code;
// category; facility; the general row.
std::vector<Step> coverageSteps() {
  const Cond E = Cond::Equal, B = Cond::Blank;
  const std::array<std::array<Cond, 3>, 6> table = {{
      {E, B, E},
      {B, E, E},
      {E, B, B},
      {B, E, B},
      {B, B, E},
      {B, B, B},
  }};
  std::vector<Step> steps;
  for (const auto& row : table) {
    Step s;
    s.conds[InsuranceCode] = row[0];
    s.conds[InsCategory] = row[1];
    s.conds[FacilityCode] = row[2];
    steps.push_back(s);
  }
  return steps;
}

// The practice lookup: three party levels, each over the six coverage levels.
std::vector<Step> practiceSteps() {
  const Cond E = Cond::Equal, B = Cond::Blank;
  const std::array<std::array<Cond, 2>, 3> parties = {{{E, B}, {B, E}, {B, B}}};
  std::vector<Step> steps;
  for (const auto& party : parties) {
    for (Step s : coverageSteps()) {
      s.conds[ProviderCode] = party[0];
      s.conds[ProviderClass] = party[1];
      steps.push_back(s);
    }
  }
  return steps;
}

// The facility and referring-provider lookups: insurance code; category; general.
std::vector<Step> carrierSteps() {
  const Cond E = Cond::Equal, B = Cond::Blank;
  std::vector<Step> steps;
  for (const auto& row : std::array<std::array<Cond, 2>, 3>{{{E, B}, {B, E}, {B, B}}}) {
    Step s;
    s.conds[InsuranceCode] = row[0];
    s.conds[InsCategory] = row[1];
    steps.push_back(s);
  }
  return steps;
}

QString blank(const char* column) {
  return QStringLiteral("(%1 IS NULL OR %1 = '')").arg(QLatin1String(column));
}

// The statement of one step; its text is made only of the constants above.
QString stepSql(const QString& partyCondition, const Step& step) {
  QString sql = QStringLiteral("SELECT * FROM \"MWEDI_ID\" WHERE ") + partyCondition;
  for (int f = 0; f < FieldCount; ++f) {
    const FieldInfo& info = kFields[f];
    switch (step.conds[f]) {
      case Cond::Any:
        break;
      case Cond::Equal:
        sql += QStringLiteral(" AND %1 = :%2").arg(QLatin1String(info.column), QLatin1String(info.param));
        break;
      case Cond::Blank:
        sql += QStringLiteral(" AND ") + blank(info.column);
        break;
    }
  }
  return sql;
}

// An empty argument is compared as the empty text; a null QString would bind
// as NULL and match nothing.
QString textValue(const QString& value) { return value.isNull() ? QString::fromLatin1("") : value; }

int runCascade(Database& db, const QString& partyCondition, const QVariantMap& partyParams,
               const std::vector<Step>& steps, const std::array<QString, FieldCount>& args,
               bool skipOnEmptyArgument) {
  for (const Step& step : steps) {
    QVariantMap params = partyParams;
    bool runnable = true;
    for (int f = 0; f < FieldCount; ++f) {
      if (step.conds[f] != Cond::Equal) continue;
      if (skipOnEmptyArgument && args[f].isEmpty()) {
        runnable = false;
        break;
      }
      params.insert(QLatin1String(kFields[f].param), textValue(args[f]));
    }
    if (!runnable) continue;
    // The steps run for every billing group and claim: each is prepared once
    // for the connection.
    NativeStatement& q = db.cached(stepSql(partyCondition, step), QStringLiteral("MWEDI_ID"));
    if (q.run(params)) {
      int column = -1;
      for (int i = 0; i < q.columnCount() && column < 0; ++i)
        if (q.columnName(i).compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0) column = i;
      const int id = column < 0 ? 0 : q.value(column).toInt();
      q.finish();
      return id;
    }
    q.finish();
  }
  return kNoEdiId;
}

int codedLookup(Database& db, int idType, const QString& code, const QString& insuranceCode,
                const QString& insuranceCategory, const std::vector<Step>& steps, bool skipOnEmptyArgument,
                const QString& facilityCode = QString()) {
  // The ID type is one of our constants, never outside input.
  const QString party = QStringLiteral("\"ID Type\" = %1 AND \"Code\" = :code").arg(idType);
  std::array<QString, FieldCount> args;
  args[InsuranceCode] = insuranceCode;
  args[InsCategory] = insuranceCategory;
  args[FacilityCode] = facilityCode;
  return runCascade(db, party, {{QStringLiteral("code"), textValue(code)}}, steps, args, skipOnEmptyArgument);
}

constexpr int kPracticeRow = 1;
constexpr int kProviderRow = 2;
constexpr int kFacilityRow = 3;
constexpr int kReferringRow = 4;

}  // namespace

int GetEDI_ID_prv(Database& db, const QString& providerCode, const QString& insuranceCode,
                  const QString& insuranceCategory, const QString& facilityCode) {
  static const std::vector<Step> steps = coverageSteps();
  return codedLookup(db, kProviderRow, providerCode, insuranceCode, insuranceCategory, steps, true, facilityCode);
}

int GetEDI_ID_pra(Database& db, const QString& providerCode, const QString& providerClass,
                  const QString& insuranceCode, const QString& insuranceCategory, const QString& facilityCode) {
  static const std::vector<Step> steps = practiceSteps();
  const QString party = QStringLiteral("\"ID Type\" = %1 AND ").arg(kPracticeRow) + blank("\"Code\"");
  std::array<QString, FieldCount> args;
  args[ProviderCode] = providerCode;
  args[ProviderClass] = providerClass;
  args[InsuranceCode] = insuranceCode;
  args[InsCategory] = insuranceCategory;
  args[FacilityCode] = facilityCode;
  return runCascade(db, party, {}, steps, args, true);
}

int GetEDI_ID_fac(Database& db, const QString& facilityCode, const QString& insuranceCode,
                  const QString& insuranceCategory) {
  static const std::vector<Step> steps = carrierSteps();
  return codedLookup(db, kFacilityRow, facilityCode, insuranceCode, insuranceCategory, steps, false);
}

int GetEDI_ID_ref(Database& db, const QString& referringProviderCode, const QString& insuranceCode,
                  const QString& insuranceCategory) {
  static const std::vector<Step> steps = carrierSteps();
  return codedLookup(db, kReferringRow, referringProviderCode, insuranceCode, insuranceCategory, steps, false);
}
