#pragma once

#include <cstddef>
#include <cstdint>

// The record through which the program finds the restore tool appended to its own file: a marker
// that occurs once in the linked executable, and behind it the tool's file offset, 64 bits,
// little-endian. The program is linked with the offset 0; the packaging step pads the executable
// to 16 bytes, appends the tool and writes the padded length into the record.

namespace packaging {

inline constexpr std::size_t kMarkerBytes = 16;
inline constexpr char kRestoreModuleMarker[kMarkerBytes + 1] = "Parvolin/KVT.EXE";
inline constexpr std::size_t kOffsetBytes = 8;
inline constexpr std::uint64_t kAlignment = 16;

} // namespace packaging

struct RestoreModuleLocation {
    char marker[packaging::kMarkerBytes];
    std::uint64_t offset;
};
