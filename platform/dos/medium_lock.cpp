#include "platform/dos/medium_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <unistd.h>

#include "platform/dos/dos_path.h"

namespace dos {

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
    const int descriptor = open(location->hostPath.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) {
        return LockResult::Failed;
    }
    // flock locks of separate opens conflict even within one process, which is what keeps two
    // runs of one process apart too.
    int result = 0;
    do {
        result = flock(descriptor, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        const bool busy = errno == EWOULDBLOCK;
        close(descriptor);
        return busy ? LockResult::Busy : LockResult::Failed;
    }
    descriptor_ = descriptor;
    return LockResult::Locked;
}

void MediumLock::Release()
{
    if (descriptor_ >= 0) {
        close(descriptor_);
        descriptor_ = -1;
    }
}

} // namespace dos
