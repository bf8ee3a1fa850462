#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

// The least any crash-safe filing of a set of files can do, as the yardstick
// the intake is measured against: each file is written under a temporary
// name in its folder, synced, renamed over its place and the folder synced,
// two forced writes a file. Nothing else is read, checked or recorded.
namespace DurableFloor {

struct File {
  QString name;
  QByteArray bytes;
};

// Files every file into folder (replacing what lies there under its name)
// and returns the seconds it took; a file that cannot be written is reported
// on stderr and the result is negative.
double fileAll(const QString& folder, const QList<File>& files);

}  // namespace DurableFloor
