#pragma once

#include <cstdint>

// Free space and drive type. A virtual medium reports its capacity in the clusters of its geometry
// (a standard floppy's, or 512 bytes); a real file system reports its own block counts.

namespace dos {

struct diskfree_t {
    std::uint64_t total_clusters = 0;
    std::uint64_t avail_clusters = 0;
    std::uint64_t sectors_per_cluster = 0;
    std::uint64_t bytes_per_sector = 0;
};

// drive: 1 for A:, 0 for the current drive. 0 on success, nonzero when the drive does not exist or
// cannot be measured.
unsigned _dos_getdiskfree(unsigned drive, diskfree_t* space);

// drive: 0 for A: .. 25 for Z:. 2 removable, 3 fixed, 0 when there is no such drive.
unsigned GetDriveType(int drive);

} // namespace dos
