#include "claims/DiagnosisPointers.h"

#include <array>

#include "claims/ClaimSelection.h"
#include "claims/professional/Tfrm837p.h"

namespace DiagnosisPointers {

namespace {
// Four one-digit pointers fill SV107 to this length; a further pointer would
// go beyond the four the guide allows.
constexpr qsizetype kFull = 7;

// Column names by slot (index 0 unused), made once: every line reads them.
struct Columns {
  std::array<QString, 13> flag, icd10, icd9;
  Columns() {
    for (int n = 1; n <= 12; ++n) {
      flag[size_t(n)] = n <= 4 ? QStringLiteral("Diagnosis %1").arg(n) : QStringLiteral("Diagnosis_%1").arg(n);
      icd10[size_t(n)] = QStringLiteral("D0Code%1").arg(n);
      icd9[size_t(n)] = QStringLiteral("D9Code%1").arg(n);
    }
  }
};
const Columns& columns() {
  static const Columns c;
  return c;
}
}  // namespace

QString FlagColumn(int slot) { return columns().flag.at(size_t(slot)); }

QString CodeColumn(int slot, bool useIcd10) {
  return (useIcd10 ? columns().icd10 : columns().icd9).at(size_t(slot));
}

QString PointerText(const QueryRow& diagnoses, const QueryRow& charge, bool useIcd10) {
  const std::array<QString, 13>& codes = useIcd10 ? columns().icd10 : columns().icd9;
  QString text;
  for (int slot = 1; slot <= 12; ++slot) {
    if (slot >= 5 && text.size() >= kFull) continue;
    if (diagnoses.text(codes[size_t(slot)]).isEmpty()) continue;
    if (!charge.flag(columns().flag[size_t(slot)])) continue;
    if (!text.isEmpty()) text += QLatin1Char(':');
    text += QString::number(slot);
  }
  return text;
}

}  // namespace DiagnosisPointers

QString Tfrm837p::GetPointers10() const { return DiagnosisPointers::PointerText(Ctx.Diagnosis, Ctx.Charge, true); }

QString Tfrm837p::GetPointers9() const { return DiagnosisPointers::PointerText(Ctx.Diagnosis, Ctx.Charge, false); }
