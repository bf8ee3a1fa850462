#pragma once

// Steps of the start-up sequence's ready phase that other features provide.
// Each lives in its own file so the feature that owns it can fill it in.

// Loads every window's settings by tag (settings feature; shell/ProgramSettingsLoad.cpp).
void loadProgramSettings();

// Runs the login when the setup's security switch is on; false when the login
// failed (the program then ends). Login feature; shell/LoginStep.cpp.
bool runLoginStep();

// The automatic update check of the ready phase (update feature; shell/UpdateCheckHook.cpp),
// run only while the setup's cbAutoupdate is checked. An exception it throws is
// shown and start-up goes on to enable the commands. Until that feature lands
// it does nothing and never touches the network.
void runAutomaticUpdateCheck();
