#pragma once

// An advisory lock on a place a run of the program writes (a medium's root, or a directory), held
// while it writes there, so that two runs (in this process or another) never write one place at
// once. The lock is taken on the host directory itself, so two letters or paths that reach one
// directory share one lock, and nothing is written for it. A crashed run's lock goes with its
// process.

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

    // Releases whatever is held, then tries to lock the directory that the DOS path names ("A:\"
    // for a drive's medium), without waiting.
    LockResult Take(const char* directory);
    void Release();
    bool Held() const { return descriptor_ >= 0; }

private:
    int descriptor_ = -1;
};

} // namespace dos
