#pragma once
#include <QString>

class Database;

// The practice keeps several MWEDI_ID rows per party: a general row and rows
// that apply only to one insurance carrier, one insurance category, one
// facility, or a combination. Each lookup walks a fixed cascade from the most
// specific fit to the most general one and returns the "ID" of the first row
// the first matching step returns, or kNoEdiId when no step returns a row.
// "Blank" in a step means NULL or the empty text. Database errors (a missing
// column, a lock) are thrown as DbError to the caller.

constexpr int kNoEdiId = -1;

// Provider rows ("ID Type" 2, "Code" = provider code). A step that needs the
// insurance code, category or facility is skipped while that argument is empty.
int GetEDI_ID_prv(Database& db, const QString& providerCode, const QString& insuranceCode,
                  const QString& insuranceCategory, const QString& facilityCode);

// Practice rows ("ID Type" 1, blank "Code"): first the rows for the provider
// code, then those for the provider class, then the general ones, each level
// walking the provider lookup's six coverage steps.
int GetEDI_ID_pra(Database& db, const QString& providerCode, const QString& providerClass,
                  const QString& insuranceCode, const QString& insuranceCategory, const QString& facilityCode);

// Facility rows ("ID Type" 3) and referring-provider rows ("ID Type" 4). These
// skip no step: an empty insurance code or category matches rows holding the
// empty text (not NULL) in that field.
int GetEDI_ID_fac(Database& db, const QString& facilityCode, const QString& insuranceCode,
                  const QString& insuranceCategory);
int GetEDI_ID_ref(Database& db, const QString& referringProviderCode, const QString& insuranceCode,
                  const QString& insuranceCategory);
