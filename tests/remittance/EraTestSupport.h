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

// A publisher key made for the test in a keyring of its own; signs files.
class Publisher {
 public:
  explicit Publisher(const QString& name = "gpg-publisher") : home_(TestEnv::makeDir(name)) {
    QFile::setPermissions(home_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ok_ = gpg({"--quick-gen-key", "Test Publisher <publisher@example.invalid>", "ed25519", "sign", "never"});
    keyFile_ = home_ + "publisher.asc";
    ok_ = ok_ && gpg({"--armor", "--output", keyFile_, "--export", "publisher@example.invalid"});
  }
  ~Publisher() {
    QProcess kill;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("GNUPGHOME", home_);
    kill.setProcessEnvironment(env);
    kill.start("gpgconf", {"--kill", "gpg-agent"});
    kill.waitForFinished(10000);
  }
  bool ok() const { return ok_; }
  QString keyFile() const { return keyFile_; }
  QString output() const { return output_; }
  // Writes file + ".sig", a detached signature of the file.
  bool sign(const QString& file) {
    QFile::remove(file + ".sig");
    return gpg({"--output", file + ".sig", "--detach-sign", file});
  }

 private:
  bool gpg(const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("GNUPGHOME", home_);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start("gpg", QStringList{"--batch", "--yes", "--pinentry-mode", "loopback", "--passphrase", ""} + args);
    const bool done = p.waitForFinished(60000);
    output_ += QString::fromLocal8Bit(p.readAll());
    return done && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  }
  QString home_;
  QString keyFile_;
  QString output_;
  bool ok_ = false;
};

}  // namespace EraTestSupport
