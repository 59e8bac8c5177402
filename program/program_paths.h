#pragma once

#include <string_view>

// The program-wide paths, set once at start-up from the help file's path (the executable's path
// with ".HLP" for ".EXE") and never changed afterwards: the help file, the program's directory
// with its trailing backslash, and the settings file, in that directory or, for an installed
// program, in the settings directory chosen before. Each is a 256-byte area: at most 255
// characters and the terminating zero.

inline constexpr int kPathArea = 256;

extern char HelpPath[kPathArea];
extern char ProgramDir[kPathArea];
extern char SettingsPath[kPathArea];

// Keeps the settings file in this directory (DOS form, ending in a backslash) instead of the
// program's own: an installed program's directory belongs to the system, not to its user. Called
// before SetProgramPaths; an empty directory means the program's own.
void SetSettingsDirectory(std::string_view directory);

// True when the paths derived from this help-file path (and the settings directory) fit their areas.
bool ProgramPathsFit(std::string_view helpFilePath);

// Sets the three paths from the help file's path: HelpPath the path itself; ProgramDir the path up
// to and with its last backslash (looked for from the end down to the second character, stepping
// over double-byte characters), or the whole path when there is none; SettingsPath the settings
// directory, or ProgramDir when none was set, followed by "PARVOLIN.INI". A path that does not fit
// leaves all three empty and gives false.
bool SetProgramPaths(std::string_view helpFilePath);
