#pragma once
#include <QString>

// The one check of downloaded code before it is placed or started: an OpenPGP
// detached signature (GPGME), verified in a temporary keyring that holds only
// the publisher's public key from keyFile, so no key of the user's own
// keyring can vouch for a program. The signature is good only when it
// verifies and was made by a key of that file that is neither revoked nor
// expired.
//
//   const SignatureCheck::Result r = SignatureCheck::verifyDetached(file, file + ".sig", keyFile);
//   if (!r.valid) report(r.error);
namespace SignatureCheck {

struct Result {
  bool valid = false;
  QString error;  // why not, naming the file ("has no signature", "the signature does not match ...")
};

Result verifyDetached(const QString& file, const QString& signatureFile, const QString& publicKeyFile);

// True when this build can check signatures at all; without it every check fails.
bool available();

// A Windows program (an "MZ" header with a "PE\0\0" signature where it
// points): such a file cannot be started here.
bool isWindowsProgram(const QString& file);

}  // namespace SignatureCheck
