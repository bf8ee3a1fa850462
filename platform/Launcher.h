#pragma once
#include <QString>
#include <QStringList>

// "Open a file or URL" with the desktop's opener, and "run a program" with an
// argument list (never through a shell). Under a dialog script both are only
// logged ("OPEN <target>", "RUN <program> <args>") and not carried out.
namespace Launcher {
bool open(const QString& fileOrUrl);
bool run(const QString& program, const QStringList& arguments);
}  // namespace Launcher
