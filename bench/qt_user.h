#pragma once

#include <string>

#include "bench/operation.h"

// Runs the program on the Qt screen with a user who plays the operation through its real windows:
// the main window's button, Qt's file dialog or directory chooser, the program's dialogs and
// prompts, then the Exit button.
// The user answers each window as soon as it shows, from an event filter, and polls nothing, so it
// adds no work to the operation's pump steps. A message box other than the copy's confirmation
// is answered and makes the run fail. Returns the program's exit status, 1 after such a failure.
int RunOnQtScreen(int& argc, char** argv, const Operation& operation, const std::string& modulePath);
