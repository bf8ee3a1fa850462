#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class Database;

// The practice database's tables and columns as the system uses them. The
// practice-management program owns the real schema; this one lets the tests,
// the benchmarks and the sample practice build a database of the same shape.
// Adding a column is one line in PracticeSchema.cpp.
namespace PracticeSchema {

// How a column's value is stored (see design: money and quantities as a count
// of ten-thousandths, dates as ISO text, logical fields as 0/1).
enum class Kind {
  Text,      // TEXT
  Integer,   // INTEGER: counts, numbers, codes stored as numbers
  Money,     // INTEGER: Money::raw(), amounts and decimal quantities (units, rates)
  Date,      // TEXT 'YYYY-MM-DD'
  DateTime,  // TEXT 'YYYY-MM-DD HH:MM:SS'
  Logical,   // INTEGER 0/1, NULL distinct
};

struct Column {
  QString name;
  Kind kind;
};

struct Table {
  QString name;
  QList<Column> columns;
  QStringList primaryKey;      // empty: no declared key (rowid only)
  bool autoIncrement = false;  // single INTEGER key that never reuses a number
};

QStringList tables();                          // every table, in creation order
bool hasTable(const QString& table);           // case-insensitive, as SQLite
const Table& table(const QString& table);      // throws std::invalid_argument for an unknown table
QList<Column> columns(const QString& table);
QStringList columnNames(const QString& table);
// The column's kind; empty when the table has no such column. Names compare
// case-insensitively, as the database compares them.
std::optional<Kind> kind(const QString& table, const QString& column);
bool isMoney(const QString& table, const QString& column);
QStringList moneyColumns(const QString& table);
QString sqlType(Kind kind);

QString createScript(const QString& table);    // CREATE TABLE with quoted names
void create(Database& db, const QString& table);
void createAll(Database& db);                  // every table, in one transaction

}  // namespace PracticeSchema
