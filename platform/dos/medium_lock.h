#pragma once

// An advisory lock on a drive's medium, held by a run of the program while it writes there, so
// that two runs (in this process or another) never write one medium at once. The lock is taken on
// the drive's root directory itself, so two letters that reach one directory share one lock, and
// nothing is written to the medium for it. A crashed run's lock goes with its process.

namespace dos {

enum class LockResult {
    Locked,  // this run holds the medium now
    Busy,    // another run holds it
    Failed,  // the drive's root cannot be opened; nothing is held
};

class MediumLock {
public:
    MediumLock() = default;
    ~MediumLock();
    MediumLock(const MediumLock&) = delete;
    MediumLock& operator=(const MediumLock&) = delete;

    // Releases whatever is held, then tries to lock the medium of the drive with this letter,
    // without waiting.
    LockResult Take(char letter);
    void Release();
    bool Held() const { return descriptor_ >= 0; }

private:
    int descriptor_ = -1;
};

} // namespace dos
