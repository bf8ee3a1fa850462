#include "shell/StartupHooks.h"

// Program updates are not available yet: the check is a hook that stays off the network.
void runAutomaticUpdateCheck() {}
