#pragma once

#include <string>
#include <string_view>

namespace platform {

// The names under which the platform's services appear on the host: its data folder, temporary
// and lock files, bus connections, the desktop's notices and window class, the environment
// variables it reads and the prefix of what it writes to standard error. The program that uses the
// platform gives them once at start, before any service runs; the platform spells no product name
// of its own. Programs of one product share every name but the executable's, so that their locks
// and data meet.
struct ProgramIdentity {
    // Lower case, for folders, files and bus connections: "parvolin".
    std::string name;
    // What the desktop shows as the application's name.
    std::string displayName;
    // The desktop entry's and the icon's id, reverse-DNS.
    std::string desktopEntry;
    // The running program, as messages on standard error name it.
    std::string executable;
};

// Sets the identity; called once, first thing in main.
void SetProgramIdentity(ProgramIdentity identity);

// The identity given; a program that never gave one is ended with a message, as a fault of its own.
const ProgramIdentity& Identity();

// The environment variable named the product's name in capitals, an underscore and suffix:
// "PARVOLIN_DRIVES" for "DRIVES".
std::string EnvironmentVariable(std::string_view suffix);

} // namespace platform
