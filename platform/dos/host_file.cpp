/*
 * Passes requests to the descriptor's system calls and bends the result where the drive carries a
 * fault. Running totals of the bytes read and written through this handle decide when a counted
 * fault falls due. Seeking does not change them, so rewriting the same place counts again.
 */
#include "platform/dos/host_file.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace dos {
namespace {

// How many of count bytes a handle that has moved done bytes may still move before its fault, or
// nothing when the fault is due now.
std::optional<std::size_t> BytesBeforeFault(const std::optional<std::uint64_t>& limit, std::uint64_t done,
                                            std::size_t count)
{
    if (!limit) {
        return count;
    }
    // With a limit of 1000 and 900 bytes done, a request for 300 is cut to 100; the next one finds
    // nothing left and gets the fault. A request for 0 bytes passes even then.
    const std::uint64_t left = *limit > done ? *limit - done : 0;
    if (left == 0 && count > 0) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(std::min<std::uint64_t>(count, left));
}

} // namespace

ssize_t HostFile::Read(void* buffer, std::size_t count)
{
    const std::optional<std::size_t> allowed = BytesBeforeFault(faults_.failReadAfter, bytesRead_, count);
    if (!allowed) {
        // A read at the end of the file crosses nothing: it finds the end, as on a sound device.
        struct stat status {};
        const off_t position = lseek(descriptor_, 0, SEEK_CUR);
        if (position >= 0 && fstat(descriptor_, &status) == 0 && position >= status.st_size) {
            return 0;
        }
        errno = EIO;
        return -1;
    }
    // The position has to be taken before the read moves it.
    const off_t start = faults_.corruptReadAt ? lseek(descriptor_, 0, SEEK_CUR) : 0;
    const ssize_t got = read(descriptor_, buffer, *allowed);
    if (got <= 0) {
        return got;
    }
    bytesRead_ += static_cast<std::uint64_t>(got);
    if (faults_.corruptReadAt && start >= 0) {
        const std::uint64_t from = static_cast<std::uint64_t>(start);
        // This fault goes by file position, not by the running total: for position 5000, a read of
        // 4096 bytes from 4096 inverts buffer[904], and reading that place again inverts it again.
        if (*faults_.corruptReadAt >= from && *faults_.corruptReadAt < from + static_cast<std::uint64_t>(got)) {
            unsigned char& byte = static_cast<unsigned char*>(buffer)[*faults_.corruptReadAt - from];
            byte = static_cast<unsigned char>(~byte);
        }
    }
    return got;
}

ssize_t HostFile::Write(const void* buffer, std::size_t count)
{
    const std::optional<std::size_t> allowed = BytesBeforeFault(faults_.failWriteAfter, bytesWritten_, count);
    if (!allowed) {
        errno = EIO;
        return -1;
    }
    const ssize_t put = write(descriptor_, buffer, *allowed);
    if (put > 0) {
        bytesWritten_ += static_cast<std::uint64_t>(put);
    }
    return put;
}

off_t HostFile::Seek(off_t offset, int whence)
{
    return lseek(descriptor_, offset, whence);
}

int HostFile::Sync()
{
    if (faults_.failFlush) {
        errno = EIO;
        return -1;
    }
    return fsync(descriptor_);
}

int HostFile::WriteOut(off_t offset, off_t count, bool wait)
{
    // Without wait the call just starts the write-out, and errors of the device may show up later.
    // File metadata is not covered; Sync is there for that.
    const unsigned flags =
        wait ? SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER : SYNC_FILE_RANGE_WRITE;
    return sync_file_range(descriptor_, offset, count, flags);
}

std::optional<std::uint64_t> HostFile::WritableBeforeFault() const
{
    if (!faults_.failWriteAfter) {
        return std::nullopt;
    }
    return *faults_.failWriteAfter > bytesWritten_ ? *faults_.failWriteAfter - bytesWritten_ : 0;
}

int HostFile::Close()
{
    const int result = close(descriptor_);
    // The descriptor is already closed here, so the caller must not close it again after this
    // failure. A limit of 0 fails the close of a writable handle even when nothing was written.
    if (result == 0 && writable_ && faults_.failCloseAfter && bytesWritten_ >= *faults_.failCloseAfter) {
        errno = EIO;
        return -1;
    }
    return result;
}

} // namespace dos
