#include "platform/dos/fat_attributes.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <linux/msdos_fs.h>
#include <sys/ioctl.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace dos {
namespace {

// Read-only, hidden, system, volume label, directory, archive.
constexpr std::uint32_t kSearchBits = ATTR_RO | ATTR_HIDDEN | ATTR_SYS | ATTR_VOLUME | ATTR_DIR | ATTR_ARCH;

} // namespace

std::uint8_t AttributesFromFat(std::uint32_t fatBits, bool writeProtected)
{
    std::uint8_t attributes = static_cast<std::uint8_t>(fatBits & kSearchBits);
    if (writeProtected) {
        attributes |= ATTR_RO;
    }
    return attributes;
}

bool IsOnFatFileSystem(int directoryFd)
{
    struct statfs fileSystem {};
    return fstatfs(directoryFd, &fileSystem) == 0 && fileSystem.f_type == MSDOS_SUPER_MAGIC;
}

std::optional<std::uint32_t> FatAttributeBits(int directoryFd, const char* name)
{
    // O_NONBLOCK: opening a device node or a pipe on the medium must never wait.
    const int fd = openat(directoryFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    std::uint32_t bits = 0;
    const bool read = ioctl(fd, FAT_IOCTL_GET_ATTRIBUTES, &bits) == 0;
    close(fd);
    return read ? std::optional<std::uint32_t>(bits) : std::nullopt;
}

} // namespace dos
