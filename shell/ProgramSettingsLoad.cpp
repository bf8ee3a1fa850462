#include "shell/StartupHooks.h"

void loadProgramSettings() {}
