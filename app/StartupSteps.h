#pragma once

// Steps of the start-up sequence's ready phase (app/StartupSteps.cpp): they
// reach windows of every subsystem, so they live at the program's top.

// Loads every window's settings by tag.
void loadProgramSettings();

// Runs the login when the setup's security switch is on; false when the login
// failed (the program then ends).
bool runLoginStep();

// The automatic update check of the ready phase, run only while the setup's
// cbAutoupdate is checked. An exception it throws is shown and start-up goes on
// to enable the commands. Until program updates are built it does nothing and
// never touches the network.
void runAutomaticUpdateCheck();
