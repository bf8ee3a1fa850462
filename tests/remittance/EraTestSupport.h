#pragma once
// Helpers of the remittance tests: code-table files as the update server
// publishes them, and an OpenPGP publisher key that signs downloads.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QStringList>

#include "platform/Database.h"
#include "tests/support/SigningKey.h"
#include "tests/support/TestEnv.h"

namespace EraTestSupport {

// A code table file: the table `table` with Code and the text field, one row a pair.
inline void writeCodeTable(const QString& path, const QString& table, const QString& textField,
                           const QList<QPair<QString, QString>>& rows) {
  QFile::remove(path);
  const QFileInfo info(path);
  std::unique_ptr<Database> db = Database::openFolder(info.absolutePath(), info.fileName());
  if (textField.isEmpty()) {
    db->exec(QStringLiteral("CREATE TABLE %1 (\"Code\" TEXT, \"Element\" TEXT)").arg(Database::quoted(table)));
    for (const auto& [code, text] : rows)
      db->exec(QStringLiteral("INSERT INTO %1 VALUES (:c, :t)").arg(Database::quoted(table)), {{"c", code}, {"t", text}});
    return;
  }
  db->exec(QStringLiteral("CREATE TABLE %1 (\"Code\" TEXT, %2 TEXT, \"Extra\" INTEGER)")
               .arg(Database::quoted(table), Database::quoted(textField)));
  for (const auto& [code, text] : rows)
    db->exec(QStringLiteral("INSERT INTO %1 VALUES (:c, :t, 7)").arg(Database::quoted(table)), {{"c", code}, {"t", text}});
}

// The five published tables in folder, each with one row whose text ends in suffix.
inline void writeAllCodeTables(const QString& folder, const QString& suffix) {
  writeCodeTable(folder + "ERAadjReasons.adt", "ERAadjReasons", "DESCRIPTION",
                 {{"45", "Charge exceeds fee schedule" + suffix}, {"1", "Deductible Amount" + suffix}});
  writeCodeTable(folder + "ERAMOAREMARKS.adt", "ERAMOAREMARKS", "DESCRIPTION",
                 {{"MA01", "Appeal rights" + suffix}, {"N130", "Consult plan benefit documents" + suffix}});
  writeCodeTable(folder + "ClaimStatusCategoryCodes.adt", "ClaimStatusCategoryCodes", "Description",
                 {{"A1", "Acknowledgement/Receipt" + suffix}});
  writeCodeTable(folder + "ClaimStatusCodes.adt", "ClaimStatusCodes", "Description", {{"20", "Accepted for processing" + suffix}});
  writeCodeTable(folder + "EDICodeDescriptions.adt", "EDICodeDescriptions", "", {{"X", "Y" + suffix}});
}

// The publisher key that signs downloads (shared with the program-update tests).
using Publisher = TestSigning::Publisher;

}  // namespace EraTestSupport
