#include "platform/Version.h"

QString programVersion() { return QStringLiteral(SABLECREST_VERSION); }

int programMajorVersion() { return programVersion().section(u'.', 0, 0).toInt(); }
