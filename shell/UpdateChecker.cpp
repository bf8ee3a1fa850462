#include "shell/UpdateChecker.h"

UpdateChecker::UpdateChecker(QObject* parent) : QObject(parent) { setObjectName("updateChecker"); }
