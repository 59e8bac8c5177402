#pragma once

#include <string>

#include "app/command_line.h"

// Runs a terminal command (copy or restore) with the program's own operation on the terminal
// screen, without windows: no display, no Qt. The file, directory and drive are checked first, so
// that a command that names none that exists is told so before anything starts. Unless the command
// saves its choices, the settings file stays as it was. The exit status: 0 done, 1 failed or
// stopped (the message on standard error), 130 interrupted with Ctrl+C.
int RunTerminalCommand(const CommandLine& line, const std::string& modulePath);
