#pragma once

#include <cstdint>
#include <optional>

// How a virtual medium counts its space. A capacity of one of the four standard floppies counts as
// that floppy's FAT12 does: whole clusters of its size, as many as its data area holds, and a root
// directory of a fixed number of entries, so that whatever fits on the virtual floppy fits on a real
// one (or its image). Every other capacity counts in clusters of 512 bytes up to the capacity, with
// no root limit. Nothing here touches a medium.

namespace dos {

struct MediumGeometry {
    std::uint64_t clusterBytes = 512;
    std::uint64_t clusters = 0;
    // Directory entries the root holds; 0 for no limit.
    unsigned rootEntries = 0;
    // The floppy's size in KiB as mformat's -f takes it; 0 when the capacity is no standard floppy.
    unsigned floppyKilobytes = 0;
};

MediumGeometry GeometryOf(std::uint64_t capacity);

constexpr std::uint64_t RoundUpToCluster(std::uint64_t bytes, std::uint64_t clusterBytes)
{
    return (bytes + clusterBytes - 1) / clusterBytes * clusterBytes;
}

// Directory entries a FAT file system spends on a host name (UTF-8): one for a name that is an 8.3
// name in upper case, otherwise one more for every 13 UTF-16 units of its long name.
unsigned DirectoryEntriesFor(const char* hostName);

} // namespace dos
