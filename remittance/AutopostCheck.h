#pragma once
#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <memory>

class Database;

// One condition on the claims (ERA2100) of an open check: a column, a
// comparison and a value, bound as a parameter. A filter is all of its
// conditions at once; an empty filter takes every claim. Columns and
// comparisons come from the program, never from the data: an unknown column
// or comparison is refused (std::invalid_argument).
struct ClaimCondition {
  QString field;       // an ERA2100 column, e.g. "PatientControl"
  QString comparison;  // "=" or "<>"
  QVariant value;
};
using ClaimFilter = QList<ClaimCondition>;

// The components over one check that the 835 viewer opens for applying,
// recording or printing: its working folder's database (connAutopostDir),
// the practice database (conn835APMedisoft, a connection of its own so that
// posting can run in one transaction of its own), and the ERA mapping tables
// of PracticeProductDirectory (connVorland). The auto-post window holds it;
// the viewer, the ERA setup and the reports reach the check through it.
//
// The check's carrier (tblMWINS, the MWINS row of ERA1000.InsuranceCode) and
// its posting rules (tblInsuranceCodes, the carrier's InsuranceCodes row) are
// rows the adjustment review edits: their edits stay pending until posted or
// cancelled, as a record being edited does.
class AutopostCheck {
 public:
  AutopostCheck();
  ~AutopostCheck();
  AutopostCheck(const AutopostCheck&) = delete;
  AutopostCheck& operator=(const AutopostCheck&) = delete;

  // Opens the three databases: the working folder (which must exist), the
  // practice database at dataPath and the mapping tables' folder. Anything
  // open before is closed first. A failure raises DbError and leaves the
  // check closed.
  void open(const QString& workingFolder, const QString& dataPath, const QString& mappingFolder);
  // Closes everything; pending edits are dropped.
  void close();
  bool isOpen() const;
  QString folder() const;

  // Each throws DbError while the check is not open.
  Database& connAutopostDir();
  Database& conn835APMedisoft();
  Database& connVorland();

  // tblERA1000: the check's header row (empty when the table has none).
  QVariantMap era1000();
  QString insuranceCode();
  // Writes one column of the header row.
  void setEra1000(const QString& column, const QVariant& value);

  // tblMWINS: the carrier row of ERA1000.InsuranceCode with its pending
  // edits (without them: as stored); empty when MWINS has no such carrier.
  QVariantMap carrier(bool withEdits = true);
  bool carrierExists();
  void editCarrier(const QString& field, const QVariant& value);
  bool carrierEdited() const;
  void postCarrier();
  void cancelCarrier();

  // tblInsuranceCodes: the carrier's posting rules with their pending edits;
  // empty when InsuranceCodes has no row for the carrier.
  QVariantMap rules();
  bool rulesExist();
  void editRules(const QString& field, const QVariant& value);
  bool rulesEdited() const;
  void postRules();
  void cancelRules();

  // Claims of the check matching a filter (ERA2100 in ID2100 order), and
  // their number; the WHERE text of a filter with its bound values (an empty
  // filter gives an empty text).
  QList<QVariantMap> claims(const ClaimFilter& filter = {});
  int countClaims(const ClaimFilter& filter = {});
  static QString whereClause(const ClaimFilter& filter, QVariantMap& params);

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};
