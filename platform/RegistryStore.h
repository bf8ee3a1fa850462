#pragma once
#include <QString>
#include <QStringList>
#include <QVariant>

// The desktop registry, kept as an INI-backed store under the user's
// configuration folder ($XDG_CONFIG_HOME/Sablecrest/registry.ini). Keys are
// paths such as "Software\\Medisoft\\EMC Receiver" (either slash works, compared
// case-insensitively); value names may contain '/' or '\\' and round-trip.
// Every call reads or writes the file, so two windows never see stale values.
namespace RegistryStore {
QString filePath();
QString readString(const QString& key, const QString& valueName, const QString& defaultValue = QString());
void writeString(const QString& key, const QString& valueName, const QString& value);
bool valueExists(const QString& key, const QString& valueName);
void deleteValue(const QString& key, const QString& valueName);
// Deletes the key with its values and every key below it.
void deleteKey(const QString& key);
QStringList valueNames(const QString& key);
QByteArray readBinary(const QString& key, const QString& valueName);  // grid layouts
void writeBinary(const QString& key, const QString& valueName, const QByteArray& value);
}  // namespace RegistryStore
