#include "platform/dos/places.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "platform/dos/dos_path.h"

namespace dos {
namespace {

std::string ParentOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

// The identities of the drive's root and of every mount point below it: a folder mounted there (a
// bind mount of a folder of the user's, whatever its file system) is part of the medium, so
// whatever lies below that folder, by any path, lies on the medium.
std::vector<std::pair<dev_t, ino_t>> PlacesOfDrive(const std::string& hostRoot)
{
    std::vector<std::pair<dev_t, ino_t>> places;
    const std::optional<std::string> root = PhysicalPath(hostRoot);
    struct stat status {};
    if (!root || stat(root->c_str(), &status) != 0) {
        return places;
    }
    places.emplace_back(status.st_dev, status.st_ino);
    const std::string prefix = *root == "/" ? *root : *root + "/";
    for (const MountEntry& mount : MountTable()) {
        if (mount.mountPoint.size() > prefix.size() && mount.mountPoint.compare(0, prefix.size(), prefix) == 0 &&
            stat(mount.mountPoint.c_str(), &status) == 0) {
            places.emplace_back(status.st_dev, status.st_ino);
        }
    }
    return places;
}

} // namespace

std::optional<std::string> PhysicalPath(const std::string& hostPath)
{
    // The kernel names the place it opened: one look instead of one per path element.
    const int place = open(hostPath.c_str(), O_PATH | O_CLOEXEC);
    if (place < 0) {
        return std::nullopt;
    }
    char link[32];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", place);
    char resolved[PATH_MAX];
    const ssize_t length = readlink(link, resolved, sizeof resolved);
    close(place);
    if (length > 0 && length < static_cast<ssize_t>(sizeof resolved) && resolved[0] == '/') {
        return std::string(resolved, static_cast<std::size_t>(length));
    }
    // Without /proc, the C library resolves it element by element.
    if (realpath(hostPath.c_str(), resolved) == nullptr) {
        return std::nullopt;
    }
    return std::string(resolved);
}

bool DriveRootHolds(char letter, const char* dosPath)
{
    const std::optional<Drive> drive = FindDrive(letter);
    return drive && HostDirectoryHolds(drive->hostRoot, dosPath);
}

bool HostDirectoryHolds(const std::string& hostDirectory, const char* dosPath)
{
    const std::optional<HostLocation> location = ResolvePath(dosPath);
    if (!location) {
        return false;
    }
    const std::vector<std::pair<dev_t, ino_t>> places = PlacesOfDrive(hostDirectory);
    std::optional<std::string> place =
        PhysicalPath(location->exists ? location->hostPath : ParentOf(location->hostPath));
    if (!place || places.empty()) {
        return false;
    }
    for (std::string path = *place;; path = ParentOf(path)) {
        struct stat status {};
        if (stat(path.c_str(), &status) == 0 &&
            std::find(places.begin(), places.end(), std::make_pair(status.st_dev, status.st_ino)) != places.end()) {
            return true;
        }
        if (path == "/") {
            return false;
        }
    }
}

std::optional<std::pair<dev_t, ino_t>> DriveRootPlace(char letter)
{
    const std::optional<Drive> drive = FindDrive(letter);
    struct stat status {};
    if (!drive || drive->hostRoot.empty() || stat(drive->hostRoot.c_str(), &status) != 0) {
        return std::nullopt;
    }
    return std::make_pair(status.st_dev, status.st_ino);
}

} // namespace dos
