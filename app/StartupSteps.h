#pragma once

// Steps of the start-up sequence's ready phase (app/StartupSteps.cpp): they
// reach windows of every subsystem, so they live at the program's top.

// Loads every window's settings by tag.
void loadProgramSettings();

// Runs the login when the setup's security switch is on; false when the login
// failed (the program then ends).
bool runLoginStep();

// The automatic update check of the ready phase, run only while the setup's
// cbAutoupdate is checked: the program setup's silent update run. When it
// starts the updater the program ends. An exception it throws (no update
// server reached) is shown by the caller, and start-up goes on to enable the
// commands.
void runAutomaticUpdateCheck();
