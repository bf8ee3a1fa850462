#include "shell/StartupHooks.h"

bool runLoginStep() { return true; }
