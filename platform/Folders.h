#pragma once
#include <QString>

// Where the desktop's shell folders are on Linux. Every folder returned ends with '/'.
namespace Folders {
QString userConfig();      // $XDG_CONFIG_HOME/Sablecrest/ (registry store, known hosts); created when missing
QString appData();         // $XDG_DATA_HOME/ : the "application data" shell folder
QString myDocuments();     // XDG documents folder
QString runtime();         // $XDG_RUNTIME_DIR/ (or a private temp folder)
QString programFolder();   // the running executable's folder
QString programFile();     // the running executable's full path
QString withSlash(const QString& folder);  // adds a trailing '/' when missing; never re-cases
}  // namespace Folders
