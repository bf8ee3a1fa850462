#pragma once
#include <QByteArray>
#include <QString>
#include <optional>

// Keeps secrets that must sit in settings files (a server password, a
// passphrase) unreadable in those files: AES-256-GCM with a random 32-byte key.
// The key lives in a key file of the folder given, the practice's shared
// product folder beside the shared settings, so every user and desktop of the
// practice that can read the settings can read the secrets too, while the key
// is never in the program or in a settings file. The key file is created on
// first use, readable and writable by its owner and group only (0660).
//
// Protected form: "enc:v1:" + base64(nonce | ciphertext | tag). A stored value
// without that prefix was written in the clear before secrets were protected:
// unprotect returns it as it is, and the caller protects it at its next save.
class SecretStore {
 public:
  static constexpr const char* KeyFileName = "sablecrest.key";
  static constexpr const char* Prefix = "enc:v1:";

  explicit SecretStore(const QString& folder);

  QString keyFile() const { return m_keyFile; }

  // The protected form of text; an empty text stays empty. Creates the key
  // file when there is none. Nothing on failure, with lastError() saying why.
  std::optional<QString> protect(const QString& text);
  // The clear text of a stored value. wasProtected tells whether the value was
  // in the protected form. Nothing when a protected value can not be read (no
  // key file, another key, changed text), with lastError() saying why.
  std::optional<QString> unprotect(const QString& stored, bool* wasProtected = nullptr);

  static bool isProtected(const QString& stored);
  QString lastError() const { return m_error; }

 private:
  std::optional<QByteArray> readKey();
  std::optional<QByteArray> createKey();

  QString m_folder;
  QString m_keyFile;
  QString m_error;
};
