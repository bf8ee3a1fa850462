#pragma once
#include <QString>
#include <memory>

#include "platform/Report.h"

class Database;

// The rows of the last build's work tables the "EMC Verification" report
// prints: the receivers that have billing groups, the billing groups
// (Providers), the claims and their charge lines (Transactions).
struct VerificationData {
  ReportRows receivers;     // distinct "EDIReceiver", "EDIReceiverName" of Providers
  ReportRows providers;     // by "EDIReceiver", "Provider", "Insurance", "Facility"
  ReportRows claims;        // by "ID"
  ReportRows transactions;  // by "ClaimNumber"

  // Reads the work tables; a table that no build has made yet has no rows.
  static VerificationData read(Database& workTables);
};

// The texts of the page footer that the program sets rather than the rows.
struct VerificationLabels {
  QString fileName = QStringLiteral("File Name:  ");  // "File Name:  " + the claim file's name
  QString version;                                   // "EDI Version: " + the program version
};

// The "EMC Verification" report over the given rows: per receiver, billing
// group, claim and charge line, with claim, receiver and report totals.
std::unique_ptr<Report> makeVerificationReport(const VerificationData& data, const VerificationLabels& labels);
