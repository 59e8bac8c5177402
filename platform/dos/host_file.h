#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <sys/types.h>

#include "platform/dos/drive_map.h"

// The host calls on one open file (read, write, seek, fsync, close of its descriptor), made with
// the faults of the drive it was opened on. The file services reach the descriptor's data only
// through here; on a drive without faults each call is the bare system call. Internal to the file
// services; it neither buffers nor retries.

namespace dos {

class HostFile {
public:
    HostFile(int descriptor, const DriveFaults& faults, bool writable)
        : descriptor_(descriptor), faults_(faults), writable_(writable)
    {
    }

    // As read(2) and write(2) at the file's position, with errno set on failure.
    ssize_t Read(void* buffer, std::size_t count);
    ssize_t Write(const void* buffer, std::size_t count);
    off_t Seek(off_t offset, int whence);
    // As fsync(2) of the file.
    int Sync();
    // As sync_file_range(2) on count bytes from offset: starts their write-out to the device, and
    // with wait also waits until they are there.
    int WriteOut(off_t offset, off_t count, bool wait);
    // Closes the descriptor; 0, or -1 with errno set. The file is closed either way.
    int Close();

    // How many more bytes writes may move before the drive's write fault, or nothing when the
    // drive has none: up to there every write goes through as on a sound device.
    std::optional<std::uint64_t> WritableBeforeFault() const;

    // For the calls that carry no fault: fstat, futimens.
    int Descriptor() const { return descriptor_; }

private:
    int descriptor_;
    DriveFaults faults_;
    bool writable_;
    std::uint64_t bytesRead_ = 0;
    std::uint64_t bytesWritten_ = 0;
};

} // namespace dos
