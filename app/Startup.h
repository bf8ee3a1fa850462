#pragma once
#include <QString>
#include <QStringList>

// The program's start-up: creates every window in registry order, each with
// the steps its creation carries. The main window refuses a second start and
// starts its timer; the practice link finds the practice and fills the
// receiver settings; the report inbox and the connection setup are created
// only once the timer has formed the working paths (or no partner is set).
// After the last window the caller runs the event loop, and the timer's ready
// phase finishes start-up. When start-up has ended the program (another
// instance runs, no practice or receiver), ended is true and the windows
// created so far are still to be destroyed. parameters are the command
// line's without the program; programPath is the running program's path
// (empty: the real one), which its name tests look at.
struct StartupOutcome {
  bool ended = false;
  int exitCode = 0;
};
StartupOutcome runStartup(const QStringList& parameters, const QString& programPath = QString());

// Creates every window in registry order (the main window first) without the
// start-up steps. Safe to call once per process; tests call it to get the
// same set of windows the program has.
void createAllWindows();
// Destroys them in reverse order (end of the process or of a test).
void destroyAllWindows();
