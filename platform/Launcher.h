#pragma once
#include <QString>
#include <QStringList>

// "Open a file or URL" with the desktop's opener, and "run a program" with an
// argument list (never through a shell), optionally in a working folder. Under
// a dialog script both are only logged ("OPEN <target>", "RUN <program> <args>",
// followed by " IN <folder>" when a folder is given) and not carried out.
namespace Launcher {
bool open(const QString& fileOrUrl);
bool run(const QString& program, const QStringList& arguments, const QString& workingFolder = QString());
}  // namespace Launcher
