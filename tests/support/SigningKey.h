#pragma once
// An OpenPGP publisher key made for a test in a keyring of its own, which
// signs files as the update server's publisher does: the tests of downloaded
// programs check signatures against it, and a second one plays another key.
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include "tests/support/TestEnv.h"

namespace TestSigning {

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

}  // namespace TestSigning
