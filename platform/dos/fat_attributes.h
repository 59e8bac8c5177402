#pragma once

#include <cstdint>
#include <optional>

// The attribute bits that a FAT file system keeps in each directory entry, read through the vfat
// driver (FAT_IOCTL_GET_ATTRIBUTES), and how they become the attribute byte of a directory search.
// On any other file system there are no such bits and the search judges by the host's entry.
// Internal to the file services.

namespace dos {

// FAT's volume-label bit; the search reports it as it is.
inline constexpr std::uint8_t kFatVolumeLabel = 0x08;

// The attribute byte for an entry with these FAT bits: read-only, hidden, system, volume label,
// directory and archive as FAT keeps them (the bits above them are FAT's, not the search's); read-only
// also when the medium as a whole is write-protected.
std::uint8_t AttributesFromFat(std::uint32_t fatBits, bool writeProtected);

// True when the open directory lies on a FAT file system (vfat or msdos).
bool IsOnFatFileSystem(int directoryFd);

// The FAT bits of the entry name in the open directory, or nothing when they cannot be read (the
// entry cannot be opened, or its file system keeps no such bits). A link is never followed.
std::optional<std::uint32_t> FatAttributeBits(int directoryFd, const char* name);

} // namespace dos
