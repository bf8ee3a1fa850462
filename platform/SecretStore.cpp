#include "platform/SecretStore.h"

#include <QFile>
#include <QFileInfo>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Folders.h"

namespace {

constexpr int KeySize = 32;
constexpr int NonceSize = 12;
constexpr int TagSize = 16;

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

QString systemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

bool writeAll(int fd, const QByteArray& data) {
  qsizetype done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += n;
  }
  return ::fsync(fd) == 0;
}

}  // namespace

SecretStore::SecretStore(const QString& folder)
    : m_folder(Folders::withSlash(folder)), m_keyFile(m_folder + QLatin1String(KeyFileName)) {}

bool SecretStore::isProtected(const QString& stored) { return stored.startsWith(QLatin1String(Prefix)); }

std::optional<QByteArray> SecretStore::readKey() {
  QFile file(m_keyFile);
  if (!file.open(QIODevice::ReadOnly)) {
    m_error = QStringLiteral("The key file %1 can not be read: %2").arg(m_keyFile, file.errorString());
    return std::nullopt;
  }
  QByteArray key = file.read(KeySize + 1);
  if (key.size() != KeySize) {
    m_error = QStringLiteral("The key file %1 is damaged (it does not hold a %2-byte key).").arg(m_keyFile).arg(KeySize);
    return std::nullopt;
  }
  return key;
}

std::optional<QByteArray> SecretStore::createKey() {
  if (!QFileInfo(m_folder).isDir()) {
    m_error = QStringLiteral("The folder %1 for the key file does not exist.").arg(m_folder);
    return std::nullopt;
  }
  QByteArray key(KeySize, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), KeySize) != 1) {
    m_error = QStringLiteral("No random key could be made for %1.").arg(m_keyFile);
    return std::nullopt;
  }
  // Written under a temporary name and linked into place: a desktop that
  // creates the key at the same moment either wins or reads ours, and nobody
  // ever sees a half-written key.
  QByteArray temp = QFile::encodeName(m_keyFile + QStringLiteral(".new-%1").arg(::getpid()));
  const QByteArray target = QFile::encodeName(m_keyFile);
  int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0660);
  bool linked = false;
  if (fd >= 0) {
    const bool written = ::fchmod(fd, 0660) == 0 && writeAll(fd, key);
    ::close(fd);
    if (written && ::link(temp.constData(), target.constData()) == 0) linked = true;
    const int linkError = errno;
    ::unlink(temp.constData());
    errno = linkError;
    if (!linked && errno == EEXIST) return readKey();
  }
  if (!linked) {
    // A file system without hard links: create the key file itself, exclusively.
    fd = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0660);
    if (fd < 0) {
      if (errno == EEXIST) return readKey();
      m_error = QStringLiteral("The key file %1 can not be created: %2").arg(m_keyFile, systemError());
      return std::nullopt;
    }
    const bool written = ::fchmod(fd, 0660) == 0 && writeAll(fd, key);
    ::close(fd);
    if (!written) {
      m_error = QStringLiteral("The key file %1 can not be written: %2").arg(m_keyFile, systemError());
      ::unlink(target.constData());
      return std::nullopt;
    }
  }
  return key;
}

std::optional<QString> SecretStore::protect(const QString& text) {
  m_error.clear();
  if (text.isEmpty()) return QString();
  std::optional<QByteArray> key = QFileInfo::exists(m_keyFile) ? readKey() : createKey();
  if (!key) return std::nullopt;

  const QByteArray clear = text.toUtf8();
  QByteArray out(NonceSize + clear.size() + TagSize, '\0');
  auto* nonce = reinterpret_cast<unsigned char*>(out.data());
  auto* cipher = nonce + NonceSize;
  auto* tag = cipher + clear.size();
  const QByteArray aad(Prefix);
  CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  int length = 0;
  const bool ok = ctx && RAND_bytes(nonce, NonceSize) == 1 &&
                  EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
                  EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, NonceSize, nullptr) == 1 &&
                  EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, reinterpret_cast<const unsigned char*>(key->constData()), nonce) == 1 &&
                  EVP_EncryptUpdate(ctx.get(), nullptr, &length, reinterpret_cast<const unsigned char*>(aad.constData()), int(aad.size())) == 1 &&
                  EVP_EncryptUpdate(ctx.get(), cipher, &length, reinterpret_cast<const unsigned char*>(clear.constData()), int(clear.size())) == 1 &&
                  EVP_EncryptFinal_ex(ctx.get(), cipher + length, &length) == 1 &&
                  EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, TagSize, tag) == 1;
  OPENSSL_cleanse(key->data(), size_t(key->size()));
  if (!ok) {
    m_error = QStringLiteral("The secret could not be protected (encryption failed).");
    return std::nullopt;
  }
  return QLatin1String(Prefix) + QString::fromLatin1(out.toBase64());
}

std::optional<QString> SecretStore::unprotect(const QString& stored, bool* wasProtected) {
  m_error.clear();
  const bool isProt = isProtected(stored);
  if (wasProtected) *wasProtected = isProt;
  if (!isProt) return stored;

  const auto decoded = QByteArray::fromBase64Encoding(stored.mid(int(std::strlen(Prefix))).toLatin1(),
                                                      QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded || decoded.decoded.size() < NonceSize + TagSize) {
    m_error = QStringLiteral("The stored secret is damaged and can not be read.");
    return std::nullopt;
  }
  std::optional<QByteArray> key = readKey();
  if (!key) {
    m_error = QStringLiteral("The stored secret can not be read: ") + m_error;
    return std::nullopt;
  }
  const QByteArray& data = decoded.decoded;
  const auto* nonce = reinterpret_cast<const unsigned char*>(data.constData());
  const auto* cipher = nonce + NonceSize;
  const int cipherSize = int(data.size()) - NonceSize - TagSize;
  QByteArray tag = data.right(TagSize);
  QByteArray clear(cipherSize, '\0');
  const QByteArray aad(Prefix);
  CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  int length = 0;
  auto* plain = reinterpret_cast<unsigned char*>(clear.data());
  const bool ok = ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
                  EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, NonceSize, nullptr) == 1 &&
                  EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, reinterpret_cast<const unsigned char*>(key->constData()), nonce) == 1 &&
                  EVP_DecryptUpdate(ctx.get(), nullptr, &length, reinterpret_cast<const unsigned char*>(aad.constData()), int(aad.size())) == 1 &&
                  EVP_DecryptUpdate(ctx.get(), plain, &length, cipher, cipherSize) == 1 &&
                  EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, TagSize, tag.data()) == 1 &&
                  EVP_DecryptFinal_ex(ctx.get(), plain + length, &length) == 1;
  OPENSSL_cleanse(key->data(), size_t(key->size()));
  if (!ok) {
    OPENSSL_cleanse(clear.data(), size_t(clear.size()));
    m_error = QStringLiteral("The stored secret can not be read: it was changed, or protected with another key than %1.")
                  .arg(m_keyFile);
    return std::nullopt;
  }
  return QString::fromUtf8(clear);
}
