#include "app/module_path.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/dos/dos_path.h"
#include "platform/dos/sjis.h"

namespace {

std::filesystem::path RunningExecutable(std::error_code& error)
{
    return std::filesystem::read_symlink("/proc/self/exe", error);
}

std::filesystem::path HomeDirectory()
{
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        return home;
    }
    if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr) {
        return entry->pw_dir;
    }
    return {};
}

// The base directory of user configuration; a relative XDG_CONFIG_HOME is to be ignored.
std::filesystem::path ConfigHome()
{
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && config[0] == '/') {
        return config;
    }
    std::filesystem::path home = HomeDirectory();
    return home.empty() ? home : home / ".config";
}

// Creates every missing directory of the path, each private to the user as the base directory
// rules ask; false with errno set when one cannot be made.
bool MakeDirectories(const std::filesystem::path& path)
{
    std::filesystem::path partial;
    for (const std::filesystem::path& part : path) {
        partial /= part;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
            return false;
        }
    }
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

} // namespace

std::optional<std::string> RunningModulePath()
{
    std::error_code error;
    std::filesystem::path host = RunningExecutable(error);
    if (error) {
        return std::nullopt;
    }
    return dos::HostPathToDos(host.string());
}

bool RunsInstalled()
{
    std::error_code error;
    std::filesystem::path host = RunningExecutable(error);
    return !error && std::filesystem::is_regular_file(host.parent_path() / kInstalledMarker, error);
}

std::optional<std::string> UserSettingsDirectory(std::string& problem)
{
    std::filesystem::path base = ConfigHome();
    if (base.empty()) {
        problem = "neither XDG_CONFIG_HOME nor HOME names a directory for the settings";
        return std::nullopt;
    }
    std::filesystem::path directory = base / "parvolin";
    if (!MakeDirectories(directory)) {
        problem = "cannot make the settings directory " + directory.string() + ": " + std::strerror(errno);
        return std::nullopt;
    }
    // The drives never follow a symbolic link, and ~/.config often is one: name the directory
    // itself.
    std::error_code error;
    std::filesystem::path real = std::filesystem::canonical(directory, error);
    std::optional<std::string> dosDirectory = error ? std::nullopt : dos::HostPathToDos(real.string());
    if (!dosDirectory) {
        problem = "the settings directory " + directory.string() +
                  " is on no drive; give it a drive in the drive map (PARVOLIN_DRIVES)";
        return std::nullopt;
    }
    // A double-byte character's trail byte may look like the backslash.
    if (!dos::EndsWithCharacter(dosDirectory->c_str(), static_cast<int>(dosDirectory->size()), '\\')) {
        *dosDirectory += '\\';
    }
    return dosDirectory;
}
