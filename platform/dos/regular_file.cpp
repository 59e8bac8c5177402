/*
 * Reads whole regular files and identifies their state by device, inode, size and two times.
 * ReadRegularFile checks the path, opens it, and takes the identity from the open descriptor
 * before reading. MayKeep then compares that identity's times with the start of the read, on the
 * clock CoarseClockNs reads.
 */
#include "platform/dos/regular_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace dos {
namespace {

std::int64_t Nanoseconds(const timespec& time)
{
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

FileIdentity IdentityOf(const struct stat& status)
{
    return FileIdentity{status.st_dev, status.st_ino, status.st_size, Nanoseconds(status.st_mtim),
                        Nanoseconds(status.st_ctim)};
}

} // namespace

std::optional<FileIdentity> RegularFileIdentity(const std::string& hostPath)
{
    struct stat status {};
    // lstat does not follow a symbolic link, so a link is refused even when it leads to a regular
    // file.
    if (lstat(hostPath.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    return IdentityOf(status);
}

std::optional<FileIdentity> DescriptorIdentity(int descriptor)
{
    struct stat status {};
    if (fstat(descriptor, &status) != 0) {
        return std::nullopt;
    }
    return IdentityOf(status);
}

std::optional<std::string> ReadRegularFile(const std::string& hostPath, FileIdentity& identity)
{
    // Only a regular file is opened at all: opening a FIFO waits for a writer, and opening a device
    // can act on it. The file is checked again once open, in case another took its place.
    const std::optional<FileIdentity> before = RegularFileIdentity(hostPath);
    if (!before) {
        return std::nullopt;
    }
    // Should a FIFO or link take the name after the check, O_NONBLOCK keeps the open from waiting
    // and O_NOFOLLOW makes it fail.
    const int fd = open(hostPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_dev != before->device ||
        status.st_ino != before->inode) {
        close(fd);
        return std::nullopt;
    }
    identity = IdentityOf(status);
    std::string content;
    // The size is only a reservation; the loop reads until end of file.
    content.reserve(static_cast<std::size_t>(status.st_size));
    char block[64 * 1024];
    ssize_t got;
    while ((got = read(fd, block, sizeof block)) != 0) {
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            close(fd);
            return std::nullopt;
        }
        content.append(block, static_cast<std::size_t>(got));
    }
    close(fd);
    return content;
}

bool MayKeep(const FileIdentity& identity, std::int64_t readStartNs)
{
    // Equality is refused: a write later in the same clock tick could leave the times unchanged.
    // Times of 500 with a start of 500 give false, with 501 true.
    return identity.modifiedNs < readStartNs && identity.changedNs < readStartNs;
}

std::int64_t CoarseClockNs()
{
    timespec now{};
    // Linux file systems commonly stamp files from this tick-based clock; a finer one could run
    // ahead of a later write's stamp.
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return Nanoseconds(now);
}

} // namespace dos
