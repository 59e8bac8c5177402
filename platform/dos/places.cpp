#include "platform/dos/places.h"

#include <climits>
#include <cstdlib>
#include <optional>
#include <string>
#include <sys/stat.h>

#include "platform/dos/dos_path.h"

namespace dos {
namespace {

// The host path with every symbolic link and ".." resolved, so that its textual parents are its
// real parents.
std::optional<std::string> PhysicalPath(const std::string& hostPath)
{
    char resolved[PATH_MAX];
    if (realpath(hostPath.c_str(), resolved) == nullptr) {
        return std::nullopt;
    }
    return std::string(resolved);
}

std::string ParentOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

} // namespace

bool DriveRootHolds(char letter, const char* dosPath)
{
    const std::optional<Drive> drive = FindDrive(letter);
    return drive && HostDirectoryHolds(drive->hostRoot, dosPath);
}

bool HostDirectoryHolds(const std::string& hostDirectory, const char* dosPath)
{
    const std::optional<HostLocation> location = ResolvePath(dosPath);
    struct stat root {};
    if (!location || stat(hostDirectory.c_str(), &root) != 0) {
        return false;
    }
    std::optional<std::string> place =
        PhysicalPath(location->exists ? location->hostPath : ParentOf(location->hostPath));
    if (!place) {
        return false;
    }
    for (std::string path = *place;; path = ParentOf(path)) {
        struct stat status {};
        if (stat(path.c_str(), &status) == 0 && status.st_dev == root.st_dev && status.st_ino == root.st_ino) {
            return true;
        }
        if (path == "/") {
            return false;
        }
    }
}

} // namespace dos
