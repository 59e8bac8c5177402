/*
 * Resolves a DOS path to its host file, writes that file's data out and then advises the kernel to
 * forget its cached pages.
 */
#include "platform/dos/page_cache.h"

#include <fcntl.h>
#include <optional>
#include <unistd.h>

#include "platform/dos/dos_path.h"

namespace dos {

bool DropCachedPages(const char* path)
{
    const std::optional<HostLocation> location = ResolvePath(path);
    if (!location || !location->exists) {
        return false;
    }
    const int fd = open(location->hostPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // Dirty pages are not dropped: they are written out first.
    const bool synced = fdatasync(fd) == 0;
    // Length 0 means up to the file's end.
    const bool dropped = posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0;
    close(fd);
    return synced && dropped;
}

} // namespace dos
