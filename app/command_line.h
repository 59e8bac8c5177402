#pragma once

#include <optional>
#include <string>

// PARVOLIN.EXE's command line: the windows (with a document, perhaps), or one of the commands that
// run on the terminal, with their flags. Parsing prints --help and --version itself and reports a
// command line that makes no sense with the usage; it runs nothing.

struct CommandLine {
    enum class Command { Windows, Copy, Restore, Verify };
    Command command = Command::Windows;
    // The windows: the document named, as given (empty for none).
    std::string document;
    // copy: the file; restore: the directory; host paths as given.
    std::string path;
    // The drive's letter, upper case.
    char drive = 0;
    // The copy's options where a flag gives them; the settings hold the others.
    std::optional<bool> clear;
    std::optional<bool> subdirectories;
    std::optional<bool> confirm;
    std::optional<bool> restoreModule;
    bool yes = false;
    bool yesDelete = false;
    bool save = false;
    bool quiet = false;
};

// The exit status of a command line that is not run: 0 after --help or --version, 2 for a usage
// error (told on standard error with the usage).
struct ParsedCommandLine {
    std::optional<CommandLine> line;
    int exitStatus = 0;
};

inline constexpr int kExitUsage = 2;

ParsedCommandLine ParseCommandLine(int argc, char** argv, const char* usage, const char* version);
