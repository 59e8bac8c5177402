#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>

// The local files the program reads whole (its settings file, the drive map): read only when they
// are regular files, and kept parsed while they stay as they were. A FIFO, a directory, a device or
// a link in their place reads as a file that cannot be read, never blocking and never read without
// end.

namespace dos {

// What stat tells of a file's contents: when none of it changed, the contents did not either.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;

    bool operator==(const FileIdentity&) const = default;
};

// The identity of the regular file at hostPath (a link is not followed), or nothing when there is no
// regular file there.
std::optional<FileIdentity> RegularFileIdentity(const std::string& hostPath);

// The identity of the file an open descriptor holds, or nothing when fstat fails.
std::optional<FileIdentity> DescriptorIdentity(int descriptor);

// The whole contents of the regular file at hostPath, or nothing when there is none or a read fails.
// identity receives the file's identity as it was before the read.
std::optional<std::string> ReadRegularFile(const std::string& hostPath, FileIdentity& identity);

// True when a file of this identity, read at the time (of the coarse real-time clock, which stamps
// files) taken just before the read, may be taken as unchanged for as long as its identity stays: it
// was last changed before that clock tick, so any later change shows in its times.
bool MayKeep(const FileIdentity& identity, std::int64_t readStartNs);

// The coarse real-time clock now, in nanoseconds.
std::int64_t CoarseClockNs();

// What was made of the last file read through it, kept while the file's identity stays. One file at
// a time; Drop forgets it (after the program itself wrote the file).
template <class Parsed> class RegularFileCache {
public:
    // The parsed contents of the regular file at hostPath, read and parsed again (parse takes the
    // contents) unless the cache holds that file with the same identity; nothing when the file
    // cannot be read.
    template <class Parse> const Parsed* Get(const std::string& hostPath, Parse parse)
    {
        const std::optional<FileIdentity> identity = RegularFileIdentity(hostPath);
        if (!identity) {
            Drop();
            return nullptr;
        }
        if (parsed_ && hostPath_ == hostPath && identity_ == *identity) {
            return &*parsed_;
        }
        Drop();
        const std::int64_t readStart = CoarseClockNs();
        FileIdentity readIdentity;
        std::optional<std::string> content = ReadRegularFile(hostPath, readIdentity);
        if (!content) {
            return nullptr;
        }
        parsed_.emplace(parse(*content));
        // A file changed in the tick of the read could change again without a trace in its times:
        // it is read again at its next use.
        if (MayKeep(readIdentity, readStart)) {
            hostPath_ = hostPath;
            identity_ = readIdentity;
        }
        return &*parsed_;
    }

    void Drop()
    {
        hostPath_.clear();
        identity_ = FileIdentity{};
        parsed_.reset();
    }

private:
    std::string hostPath_;
    FileIdentity identity_;
    std::optional<Parsed> parsed_;
};

} // namespace dos
