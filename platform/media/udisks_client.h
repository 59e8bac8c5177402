#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/media/bus_connection.h"

// The UDisks2 service on the system bus, as far as removable media go: which removable drives hold
// a file system, where they are mounted, and mounting, unmounting and powering off. It only asks
// and reports; which drive letter a medium gets is the drive map's business. The calls run on the
// bus's worker (see bus_connection.h); an action waits for the service's answer, a listing only a
// bounded while. Without a bus or a service, or with one that does not answer, the listing gives
// nothing and every action fails, silently; the next listing asks again.

namespace media {

// A block device on a drive that is removable or takes removable media: one with a file system, or
// one that holds none (a blank stick, a partition of an unknown kind), so that it can be named.
// A whole disk that holds a partition table is not a volume; its partitions are.
struct RemovableVolume {
    std::string blockObject; // the block device's D-Bus object path
    std::string driveObject; // its drive's D-Bus object path
    std::string device;      // the device node, /dev/sdb1
    std::string label;       // the file system's label, UTF-8, may be empty
    std::string fileSystem;  // the file system's kind: vfat, exfat, ext4 ...; empty without one
    std::string mountPoint;  // the first mount point; empty while not mounted
    bool hasFileSystem = true;
    bool canPowerOff = false;
    // The drive takes media that come out of it (a card reader, a floppy drive); a stick or a disk
    // is its own medium.
    bool mediaRemovable = false;
    // The drive's rotation rate in turns a minute: 0 for none (flash), -1 when unknown.
    int rotationRate = 0;
    // The drive's size in bytes, 0 when unknown.
    std::uint64_t driveBytes = 0;
};

enum class UnmountResult {
    Unmounted,
    Busy,   // something on the medium is still open; it stays mounted
    Failed, // any other refusal, or no service
};

class UDisksClient {
public:
    UDisksClient();

    // The removable volumes in a stable order (by the drive's sort key, then the device node), or
    // nothing when no UDisks2 answers within a second. While a listing that was not answered in time
    // is still under way, further ones only look briefly whether its answer has come.
    std::optional<std::vector<RemovableVolume>> Volumes();

    // Mounts the volume where UDisks2 chooses and gives that mount point; one already mounted gives
    // its mount point too. Nothing on failure.
    std::optional<std::string> Mount(const std::string& blockObject);
    UnmountResult Unmount(const std::string& blockObject);
    // Powers the drive off (a USB stick disappears from the bus); false when it cannot.
    bool PowerOff(const std::string& driveObject);
    // Ejects the drive's medium (a card or a floppy comes out; the drive stays); false when it cannot.
    bool Eject(const std::string& driveObject);

private:
    BusConnection bus_;
    // The listing sent and not taken yet, and whether a Volumes() gave up waiting for it.
    std::shared_ptr<PendingReply> listing_;
    bool listingOverdue_ = false;
};

} // namespace media
