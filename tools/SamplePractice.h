#pragma once
#include <QString>
#include <QStringList>

class Database;
class QTextStream;

// The sample practice that scripts/run opens and the benchmarks load: a small,
// realistic, deterministic practice with one EDI receiver and six unbilled
// primary electronic claims, or a bigger one with a given number of claims.
namespace SamplePractice {

struct Options {
  QString root;                              // the root data folder
  int claims = 6;                            // claims to generate; the first six are the hand-made ones
  QString programFile = QStringLiteral("tobrin");  // the receiver's "Program File"
  int institutionalClaims = 0;               // claims of the institutional receiver "NAVUB" (none by default)
  // A professional and an institutional claim waiting for their second payer,
  // with the first payer's remittance recorded, and a primary claim whose
  // second payer is billed as a crossover (none by default).
  bool otherPayerClaims = false;
};

QString dataFolder(const QString& root);     // root + "SAMPLE/"
QString receiverCode();                      // the receiver the sample's claims go to
QString institutionalReceiverCode();         // the receiver of its institutional claims
// Charts of the other-payer claims: the professional and the institutional
// secondary claim, and the crossover claim.
QString secondaryChart();
QString institutionalSecondaryChart();
QString crossoverChart();
QString submitterId();
bool exists(const QString& root);            // the practice database is there

// Fills an empty practice database (schema already created) in one
// transaction.
void populate(Database& db, const Options& options);
// Builds the practice database beside its place and renames it into place,
// so an interrupted build never leaves a practice that looks complete.
void build(const Options& options);
// Writes "Root Data Path" and "Current Practice" for the sample.
void makeCurrent(const QString& root);

// The make-sample-practice program: arguments without the program name.
// Returns the exit code.
int run(const QStringList& arguments, QTextStream& out, QTextStream& err, const QString& defaultProgramFile);

}  // namespace SamplePractice
