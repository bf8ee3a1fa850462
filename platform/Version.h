#pragma once
#include <QString>

// The program's version, as the build project declares it ("1.0.0").
QString programVersion();
int programMajorVersion();
