/*
 * Judges host entries by DOS rules and measures what a medium holds. AttributesOf folds permission
 * bits, name and write protection into one attribute byte, which FoundBySearch tests against a
 * search mask. The measuring functions walk the host folder anew at each call and store no result.
 * What outlives a call is one counter per drive letter: a caller remembers its value and later
 * compares it to learn whether the drive has changed.
 */
#include "platform/dos/host_entry.h"

#include <array>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

#include "platform/dos/directory.h"
#include "platform/dos/fat_attributes.h"
#include "platform/dos/medium_geometry.h"

namespace dos {
namespace {

// The first getgroups call, with size 0, asks just for the number of groups. If the list then
// cannot be fetched at that length, the answer is no membership.
bool InSupplementaryGroup(gid_t group)
{
    const int count = getgroups(0, nullptr);
    std::vector<gid_t> groups(count > 0 ? static_cast<std::size_t>(count) : 0);
    if (count > 0 && getgroups(count, groups.data()) == count) {
        for (const gid_t member : groups) {
            if (member == group) {
                return true;
            }
        }
    }
    return false;
}

// Takes over listing and closes it. A directory costs one cluster plus its contents: with
// 1024-byte clusters, a folder holding one 1500-byte file adds 1024 + 2048 = 3072.
std::uint64_t UsedBytesIn(DIR* listing, dev_t device, std::uint64_t clusterBytes)
{
    std::uint64_t used = 0;
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        // One look tells the size, the type and whether another file system is mounted there.
        struct statx status {};
        // A symbolic link is measured by its own length, not its target's, and an entry that
        // cannot be examined counts as nothing.
        if (statx(dirfd(listing), entry->d_name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_TYPE | STATX_SIZE,
                  &status) != 0 ||
            makedev(status.stx_dev_major, status.stx_dev_minor) != device ||
            (status.stx_attributes & status.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0) {
            continue;
        }
        if (S_ISDIR(status.stx_mode)) {
            used += clusterBytes;
            const int child = openat(dirfd(listing), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (DIR* below = child >= 0 ? fdopendir(child) : nullptr) {
                used += UsedBytesIn(below, device, clusterBytes);
            } else if (child >= 0) {
                // fdopendir takes the descriptor over only when it succeeds; after a failure it
                // must be closed here.
                close(child);
            }
        } else {
            used += RoundUpToCluster(status.stx_size, clusterBytes);
        }
    }
    closedir(listing);
    return used;
}

std::array<std::uint64_t, 26>& Generations()
{
    static std::array<std::uint64_t, 26> generations{};
    return generations;
}

} // namespace

bool IsMountRoot(int directoryFd, const char* name, const struct stat& status, dev_t directoryDevice)
{
    if (status.st_dev != directoryDevice) {
        return true;
    }
    struct statx extended {};
    // The mask bit matters because a host that does not report mount roots leaves it clear, and
    // the attribute bit then says nothing.
    return statx(directoryFd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, 0, &extended) == 0 &&
           (extended.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
           (extended.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
}

bool IsReadOnlyEntry(const struct stat& status)
{
    const uid_t user = geteuid();
    if (user == 0) {
        return (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    }
    // As in the host's own permission check, the first class that matches decides: an owner with
    // mode 0464 sees a read-only entry although the group may write.
    if (status.st_uid == user) {
        return (status.st_mode & S_IWUSR) == 0;
    }
    if (status.st_gid == getegid() || InSupplementaryGroup(status.st_gid)) {
        return (status.st_mode & S_IWGRP) == 0;
    }
    return (status.st_mode & S_IWOTH) == 0;
}

bool IsWriteProtected(const Drive& drive)
{
    struct statvfs fileSystem {};
    return drive.writeProtected ||
           (statvfs(drive.hostRoot.c_str(), &fileSystem) == 0 && (fileSystem.f_flag & ST_RDONLY) != 0);
}

namespace {

// What operating systems keep on media for themselves (an index, a recycle bin, a trash folder):
// hidden and system entries, as they are on FAT, whatever the medium's file system says.
bool IsSystemsOwnEntry(const std::string& hostName)
{
    return strcasecmp(hostName.c_str(), "System Volume Information") == 0 ||
           strcasecmp(hostName.c_str(), "$RECYCLE.BIN") == 0 || hostName.starts_with(".Trash-") ||
           hostName == ".Trashes" || hostName == ".Spotlight-V100" || hostName == ".fseventsd";
}

} // namespace

std::uint8_t AttributesOf(const struct stat& status, const std::string& hostName, bool writeProtected)
{
    std::uint8_t attributes = _A_NORMAL;
    if (S_ISDIR(status.st_mode)) {
        attributes |= _A_SUBDIR;
    }
    // The mode bits of a symbolic link do not govern access, so a link is read-only only through
    // its medium.
    if (writeProtected || (!S_ISLNK(status.st_mode) && IsReadOnlyEntry(status))) {
        attributes |= _A_RDONLY;
    }
    if (!hostName.empty() && hostName[0] == '.' && hostName != "." && hostName != "..") {
        attributes |= _A_HIDDEN;
    }
    if (IsSystemsOwnEntry(hostName)) {
        attributes |= _A_HIDDEN | _A_SYSTEM;
    }
    return attributes;
}

bool FoundBySearch(std::uint8_t attributes, unsigned mask)
{
    // A hidden directory searched with _A_SUBDIR alone leaves the hidden bit over and is not
    // found. The read-only bit is dropped here, so it cannot keep an entry out.
    const unsigned special = attributes & (_A_HIDDEN | _A_SYSTEM | kFatVolumeLabel | _A_SUBDIR);
    return (special & ~mask) == 0;
}

std::uint64_t UsedBytesBelow(const std::string& root, std::uint64_t clusterBytes)
{
    // Opened as a listing at once: a descriptor opened first and handed to fdopendir costs three
    // more calls, and this counts a medium's root several times for each medium.
    DIR* listing = opendir(root.c_str());
    struct stat status {};
    if (listing == nullptr || fstat(dirfd(listing), &status) != 0) {
        if (listing != nullptr) {
            closedir(listing);
        }
        return 0;
    }
    return UsedBytesIn(listing, status.st_dev, clusterBytes);
}

unsigned RootEntriesUsed(const std::string& root)
{
    DIR* listing = opendir(root.c_str());
    if (listing == nullptr) {
        return 0;
    }
    unsigned used = 0;
    while (const dirent* entry = readdir(listing)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            used += DirectoryEntriesFor(entry->d_name);
        }
    }
    closedir(listing);
    return used;
}

// The letter is the array index directly, so it must be an upper-case 'A' to 'Z'.
std::uint64_t MediumGeneration(char letter)
{
    return Generations()[static_cast<std::size_t>(letter - 'A')];
}

// Prepare in the media stack calls this before it remembers the generation, so a remembered 0
// there means that the drive was not prepared yet.
void NoteMediumChanged(char letter)
{
    ++Generations()[static_cast<std::size_t>(letter - 'A')];
}

} // namespace dos
