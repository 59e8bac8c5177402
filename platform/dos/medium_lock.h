#pragma once

#include <string>
#include <vector>

// An advisory lock on a place a run of the program writes (a medium's root, or a directory), held
// while it writes there, so that two runs (in this process or another) never write one place at
// once, nor places inside one another where one of them may change everything below its place. The
// lock is kept for the host directory itself (by device and inode), so two letters or paths that
// reach one directory share one lock, and nothing is written on the medium for it. A crashed run's
// lock goes with its process.

namespace dos {

enum class LockResult {
    Locked, // this run holds the medium now
    Busy,   // another run holds it
    Failed, // the directory cannot be opened; nothing is held
};

class MediumLock {
public:
    MediumLock() = default;
    ~MediumLock();
    MediumLock(const MediumLock&) = delete;
    MediumLock& operator=(const MediumLock&) = delete;

    // Releases whatever is held, then tries to lock the directory that the DOS path names, without
    // waiting. A removable drive's root ("A:\") is a medium, which the run may clear: its lock also
    // keeps out every run on a place inside it, and a run inside another run's medium is busy. Any
    // directory keeps out a run on a medium around it. On an images drive the place is the drive's
    // directory, which holds its images.
    LockResult Take(const char* directory);
    void Release();
    bool Held() const { return !held_.empty(); }

private:
    struct Entry {
        int descriptor;
        std::string registryPath;
    };
    std::vector<Entry> held_;
};

} // namespace dos
