#include "platform/dos/medium_lock.h"
#include "platform/identity/program_identity.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos/dos_path.h"
#include "platform/dos/places.h"

// The locks live in a registry that every run of the machine shares: one lock file per host
// directory, named by its device and inode. Two bytes of each file are locked, with open file
// description locks, which conflict between two opens of one process as between processes:
// byte 0 is held exclusively by the run that writes the directory; byte 1 exclusively by a run that
// may change everything below it (a medium), and shared by every run that writes anywhere below it.
// A file is removed by the last run that lets it go. The registry is on the shared memory file
// system, which every Linux machine has: a run creates and removes several of these files for each
// medium, which costs a journal's work on a disk, and no entry outlives the machine's running.

namespace dos {
namespace {

// The registry is the product's, so that its programs keep each other apart; it lives in memory
// where the host has a /dev/shm (no lock outlives a boot, and no disk is touched per medium).
const std::string& Registry()
{
    static const std::string registry =
        (access("/dev/shm", W_OK) == 0 ? "/dev/shm/" : "/tmp/") + platform::Identity().name + "-locks";
    return registry;
}

constexpr off_t kWrittenByte = 0;
constexpr off_t kBelowByte = 1;

enum class ByteLock {
    Taken,
    Busy,
    Failed,
};

struct flock Range(short type, off_t start, off_t length)
{
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = start;
    range.l_len = length;
    return range;
}

ByteLock LockBytes(int descriptor, short type, off_t start, off_t length)
{
    struct flock range = Range(type, start, length);
    int result = 0;
    do {
        result = fcntl(descriptor, F_OFD_SETLK, &range);
    } while (result != 0 && errno == EINTR);
    if (result == 0) {
        return ByteLock::Taken;
    }
    return errno == EAGAIN || errno == EACCES ? ByteLock::Busy : ByteLock::Failed;
}

// True when no run holds a place in the bytes: what kept them from this run was a run removing the
// file (it locks the whole file for the moment of its removal), or a lock let go since the attempt.
// Either way the bytes are to be tried again; a run that holds a place keeps them.
bool HeldByNoPlace(int descriptor, short type, off_t start, off_t length)
{
    struct flock range = Range(type, start, length);
    return fcntl(descriptor, F_OFD_GETLK, &range) == 0 && (range.l_type == F_UNLCK || range.l_len == 0);
}

std::optional<std::string> RegistryPathOf(const std::string& hostDirectory)
{
    struct stat status {};
    if (stat(hostDirectory.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        return std::nullopt;
    }
    char name[64];
    std::snprintf(name, sizeof name, "/%llx-%llx", static_cast<unsigned long long>(status.st_dev),
                  static_cast<unsigned long long>(status.st_ino));
    return Registry() + name;
}

// Opens the registry's lock file at path and locks the bytes in it. A file that its last holder
// removed while this run opened it is no registry entry any more: the lock is taken again on the
// file that the path names after it.
ByteLock OpenLocked(const std::string& path, short type, off_t start, off_t length, int& descriptor)
{
    for (;;) {
        descriptor = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
        // The registry is made by the first run that needs it (and again when a cleaner took it).
        if (descriptor < 0 && errno == ENOENT && mkdir(Registry().c_str(), 01777) == 0) {
            chmod(Registry().c_str(), 01777);
            continue;
        }
        if (descriptor < 0) {
            return ByteLock::Failed;
        }
        // Every user's runs share the entry, whatever the creator's umask.
        struct stat opened {};
        if (fstat(descriptor, &opened) == 0 && (opened.st_mode & 0777) != 0666) {
            fchmod(descriptor, 0666);
        }
        ByteLock result = LockBytes(descriptor, type, start, length);
        while (result == ByteLock::Busy && HeldByNoPlace(descriptor, type, start, length)) {
            usleep(100);
            result = LockBytes(descriptor, type, start, length);
        }
        struct stat named {};
        if (result != ByteLock::Taken ||
            (stat(path.c_str(), &named) == 0 && opened.st_ino == named.st_ino && opened.st_dev == named.st_dev)) {
            if (result != ByteLock::Taken) {
                close(descriptor);
                descriptor = -1;
            }
            return result;
        }
        close(descriptor);
    }
}

// The directory and every directory above it, from the host root down.
std::vector<std::string> DirectoriesDownTo(const std::string& physicalPath)
{
    std::vector<std::string> chain = {"/"};
    for (std::size_t slash = physicalPath.find('/', 1); physicalPath.size() > 1;
         slash = physicalPath.find('/', slash + 1)) {
        chain.push_back(physicalPath.substr(0, slash));
        if (slash == std::string::npos) {
            break;
        }
    }
    return chain;
}

} // namespace

MediumLock::~MediumLock()
{
    Release();
}

LockResult MediumLock::Take(const char* directory)
{
    Release();
    const std::optional<HostLocation> location = ResolvePath(directory);
    if (!location || !location->exists) {
        return LockResult::Failed;
    }
    // An images drive shows its medium through a working folder of this process: what a run writes
    // there ends up in the images of the drive's directory, so that directory is the place.
    const bool images = location->drive.media == MediaKind::Images;
    const std::string& place = images ? location->drive.mediaRoot : location->hostPath;
    const bool medium =
        images || (location->drive.type == DriveType::Removable && location->hostPath == location->drive.hostRoot);
    struct stat status {};
    const std::optional<std::string> physical =
        lstat(place.c_str(), &status) == 0 && S_ISDIR(status.st_mode) ? PhysicalPath(place) : std::nullopt;
    if (!physical) {
        return LockResult::Failed;
    }
    const std::vector<std::string> chain = DirectoriesDownTo(*physical);
    for (std::size_t i = 0; i < chain.size(); ++i) {
        const bool itself = i + 1 == chain.size();
        const std::optional<std::string> registryPath = RegistryPathOf(chain[i]);
        int descriptor = -1;
        const ByteLock result = !registryPath ? ByteLock::Failed
                                : itself ? OpenLocked(*registryPath, F_WRLCK, kWrittenByte, medium ? 2 : 1, descriptor)
                                         : OpenLocked(*registryPath, F_RDLCK, kBelowByte, 1, descriptor);
        if (result != ByteLock::Taken) {
            Release();
            return result == ByteLock::Busy ? LockResult::Busy : LockResult::Failed;
        }
        held_.push_back({descriptor, *registryPath});
    }
    return LockResult::Locked;
}

void MediumLock::Release()
{
    for (const Entry& entry : held_) {
        // Nobody else holds a byte of the file when the whole of it can be locked: it goes, and a run
        // that opened it meanwhile finds that out once it has its lock.
        if (LockBytes(entry.descriptor, F_WRLCK, 0, 0) == ByteLock::Taken) {
            unlink(entry.registryPath.c_str());
        }
        close(entry.descriptor);
    }
    held_.clear();
}

} // namespace dos
