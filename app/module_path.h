#pragma once

#include <optional>
#include <string>

// Where the running program and, once it is installed, its settings are, in DOS form through the
// drives. It looks at the host; it neither reads nor writes the settings themselves.

// The running executable's full path in DOS form, through the drive whose root holds it; nothing
// when no drive does or a name on the way has no code page 932 form. A link to the program (the
// `parvolin` command) leads to the program itself.
std::optional<std::string> RunningModulePath();

// True when the running executable lies in an installed program directory: the install rules put
// the file named by kInstalledMarker beside it; a build tree or a copy of the program has none.
bool RunsInstalled();
inline constexpr const char* kInstalledMarker = "INSTALLED";

// The installed program's settings directory, $XDG_CONFIG_HOME/parvolin (~/.config/parvolin
// when XDG_CONFIG_HOME is unset or not absolute), created (mode 0700) when missing, in DOS form
// with its trailing backslash. Nothing when it cannot be made or no drive reaches it; problem
// then says why, in words for the user.
std::optional<std::string> UserSettingsDirectory(std::string& problem);
