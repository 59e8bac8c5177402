/*
 * Measures a drive's space in clusters and tells its type, looking the drive up by letter on each
 * call; a drive with a set capacity is measured by what lies below its host root, another by the
 * host file system's own counts.
 */
#include "platform/dos/disk.h"

#include <sys/statvfs.h>

#include "platform/dos/dos_path.h"
#include "platform/dos/file_io.h"
#include "platform/dos/host_entry.h"
#include "platform/dos/medium_geometry.h"

namespace dos {

unsigned _dos_getdiskfree(unsigned drive, diskfree_t* space)
{
    FlushGatheredWrites();
    // Here 3 means C:, as 'A' + 3 - 1; a number above 26 gives a meaningless letter, which the
    // next line never looks up.
    const char letter = drive == 0 ? static_cast<char>('A' + _getdrive() - 1) : static_cast<char>('A' + drive - 1);
    const std::optional<Drive> found = drive <= 26 ? FindDrive(letter) : std::nullopt;
    struct statvfs fileSystem {};
    // An unmounted drive has an empty root, so statvfs fails and neither branch below runs.
    if (!found || statvfs(found->hostRoot.c_str(), &fileSystem) != 0) {
        return 1;
    }
    if (found->capacity) {
        const MediumGeometry geometry = GeometryOf(*found->capacity);
        const std::uint64_t usedClusters =
            UsedBytesBelow(found->hostRoot, geometry.clusterBytes) / geometry.clusterBytes;
        space->bytes_per_sector = 512;
        space->sectors_per_cluster = geometry.clusterBytes / 512;
        space->total_clusters = geometry.clusters;
        // The counts are unsigned: 110 used of 100 clusters must give 0, not wrap to a huge
        // number.
        space->avail_clusters = usedClusters < geometry.clusters ? geometry.clusters - usedClusters : 0;
        return 0;
    }
    // Blocks of the file system are its clusters; sectors are counted in 512 bytes.
    const std::uint64_t blockBytes = fileSystem.f_frsize != 0 ? fileSystem.f_frsize : fileSystem.f_bsize;
    space->bytes_per_sector = 512;
    space->sectors_per_cluster = blockBytes >= 512 ? blockBytes / 512 : 1;
    space->total_clusters = fileSystem.f_blocks;
    // f_bavail leaves out blocks reserved for privileged users.
    space->avail_clusters = fileSystem.f_bavail;
    return 0;
}

unsigned GetDriveType(int drive)
{
    if (drive < 0 || drive > 25) {
        return static_cast<unsigned>(DriveType::None);
    }
    const std::optional<Drive> found = FindDrive(static_cast<char>('A' + drive));
    return static_cast<unsigned>(found ? found->type : DriveType::None);
}

} // namespace dos
