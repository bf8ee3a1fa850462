#include "platform/SignatureCheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#ifdef SABLECREST_HAVE_GPGME
#include <gpgme.h>
#endif

namespace SignatureCheck {

bool available() {
#ifdef SABLECREST_HAVE_GPGME
  return true;
#else
  return false;
#endif
}

bool isWindowsProgram(const QString& file) {
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) return false;
  const QByteArray head = f.read(64);
  if (head.size() < 64 || !head.startsWith("MZ")) return false;
  const auto* p = reinterpret_cast<const unsigned char*>(head.constData()) + 0x3c;
  const qint64 peOffset = qint64(p[0]) | (qint64(p[1]) << 8) | (qint64(p[2]) << 16) | (qint64(p[3]) << 24);
  if (!f.seek(peOffset)) return false;
  return f.read(4) == QByteArray("PE\0\0", 4);
}

#ifdef SABLECREST_HAVE_GPGME
namespace {

struct Context {
  gpgme_ctx_t ctx = nullptr;
  ~Context() {
    if (ctx) gpgme_release(ctx);
  }
};

struct Data {
  gpgme_data_t data = nullptr;
  ~Data() {
    if (data) gpgme_data_release(data);
  }
};

QString gpgText(gpgme_error_t err) { return QString::fromUtf8(gpgme_strerror(err)); }

}  // namespace
#endif

Result verifyDetached(const QString& file, const QString& signatureFile, const QString& publicKeyFile) {
  Result r;
  const QString name = QFileInfo(file).fileName();
  if (!QFileInfo::exists(file)) {
    r.error = QStringLiteral("%1 could not be found.").arg(name);
    return r;
  }
  if (!QFileInfo::exists(signatureFile)) {
    r.error = QStringLiteral("%1 has no signature.").arg(name);
    return r;
  }
  if (publicKeyFile.isEmpty() || !QFileInfo::exists(publicKeyFile)) {
    r.error = QStringLiteral("%1 cannot be checked: the publisher's signing key %2 is not there.")
                  .arg(name, publicKeyFile.isEmpty() ? QStringLiteral("(no key file is set)") : QDir::toNativeSeparators(publicKeyFile));
    return r;
  }
#ifndef SABLECREST_HAVE_GPGME
  r.error = QStringLiteral("%1 cannot be checked: this program was built without signature checks.").arg(name);
  return r;
#else
  gpgme_check_version(nullptr);
  // A keyring of its own, holding the publisher's key alone, for this check only.
  QTemporaryDir home(QDir::tempPath() + QStringLiteral("/sbcr-gpg-XXXXXX"));
  if (!home.isValid()) {
    r.error = QStringLiteral("%1 cannot be checked: no temporary keyring could be made.").arg(name);
    return r;
  }
  Context c;
  if (gpgme_error_t err = gpgme_new(&c.ctx)) {
    r.error = QStringLiteral("%1 cannot be checked: %2").arg(name, gpgText(err));
    return r;
  }
  const QByteArray homeDir = QFile::encodeName(home.path());
  gpgme_ctx_set_engine_info(c.ctx, GPGME_PROTOCOL_OpenPGP, nullptr, homeDir.constData());
  gpgme_set_protocol(c.ctx, GPGME_PROTOCOL_OpenPGP);

  Data key;
  const QByteArray keyPath = QFile::encodeName(publicKeyFile);
  if (gpgme_error_t err = gpgme_data_new_from_file(&key.data, keyPath.constData(), 1)) {
    r.error = QStringLiteral("%1 cannot be checked: the signing key could not be read: %2").arg(name, gpgText(err));
    return r;
  }
  if (gpgme_error_t err = gpgme_op_import(c.ctx, key.data)) {
    r.error = QStringLiteral("%1 cannot be checked: the signing key could not be read: %2").arg(name, gpgText(err));
    return r;
  }
  gpgme_import_result_t imported = gpgme_op_import_result(c.ctx);
  if (!imported || imported->imported + imported->unchanged < 1) {
    r.error = QStringLiteral("%1 cannot be checked: %2 holds no public key.").arg(name, QDir::toNativeSeparators(publicKeyFile));
    return r;
  }

  QFile signedFile(file);
  if (!signedFile.open(QIODevice::ReadOnly)) {
    r.error = QStringLiteral("%1 could not be read: %2").arg(name, signedFile.errorString());
    return r;
  }
  Data text, sig;
  const QByteArray sigPath = QFile::encodeName(signatureFile);
  if (gpgme_data_new_from_fd(&text.data, signedFile.handle()) ||
      gpgme_data_new_from_file(&sig.data, sigPath.constData(), 1)) {
    r.error = QStringLiteral("%1 or its signature could not be read.").arg(name);
    return r;
  }
  if (gpgme_error_t err = gpgme_op_verify(c.ctx, sig.data, text.data, nullptr)) {
    r.error = QStringLiteral("%1 has no valid signature: %2").arg(name, gpgText(err));
    return r;
  }
  gpgme_verify_result_t result = gpgme_op_verify_result(c.ctx);
  if (!result || !result->signatures) {
    r.error = QStringLiteral("%1 has no valid signature: the signature file holds none.").arg(name);
    return r;
  }
  for (gpgme_signature_t s = result->signatures; s; s = s->next) {
    if (gpg_err_code(s->status) != GPG_ERR_NO_ERROR) {
      r.error = QStringLiteral("%1 has no valid signature: %2").arg(name, gpgText(s->status));
      return r;
    }
    constexpr unsigned kRefused = GPGME_SIGSUM_RED | GPGME_SIGSUM_KEY_REVOKED | GPGME_SIGSUM_KEY_EXPIRED |
                                  GPGME_SIGSUM_SIG_EXPIRED | GPGME_SIGSUM_KEY_MISSING;
    if (s->summary & kRefused) {
      r.error = QStringLiteral("%1 has no valid signature: the signing key is revoked, expired or unknown.").arg(name);
      return r;
    }
    // The keyring holds only the publisher's key: a signer found there is it.
    gpgme_key_t signer = nullptr;
    if (!s->fpr || gpgme_get_key(c.ctx, s->fpr, &signer, 0) != 0 || !signer) {
      r.error = QStringLiteral("%1 has no valid signature: it was not signed by the publisher's key.").arg(name);
      return r;
    }
    const bool usable = !signer->revoked && !signer->expired && !signer->disabled && !signer->invalid;
    gpgme_key_unref(signer);
    if (!usable) {
      r.error = QStringLiteral("%1 has no valid signature: the publisher's key is revoked or expired.").arg(name);
      return r;
    }
  }
  r.valid = true;
  return r;
#endif
}

}  // namespace SignatureCheck
