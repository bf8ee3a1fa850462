#pragma once
#include <QByteArray>
#include <QString>

// Points a benchmark process at folders of its own below base (home, XDG
// config, data, cache and runtime), so the user's settings are neither read
// nor written, runs Qt offscreen unless told otherwise, and answers every
// dialog from a script holding dialogAnswers (one answer a line). Call it
// before the application object is made.
namespace BenchFolders {

void usePrivateFolders(const QString& base, const QByteArray& dialogAnswers = QByteArray());

}  // namespace BenchFolders
