#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// FAT floppy image files, read and changed in place through mtools (mformat, mcopy, mdel, mrd, mmd,
// mattrib), which know FAT12, VFAT long names and short aliases as DOS and the emulators expect
// them. An image is only ever changed entry by entry, so its boot sector, its volume label and every
// entry not named keep what they hold. Paths inside an image are relative to its root, with '/',
// in UTF-8 long-name form ("DIR/NAME.EXT"). Nothing here knows drives or media.

namespace dos {

// FAT attribute bits as an image's entries carry them.
inline constexpr std::uint8_t kFatReadOnly = 0x01;
inline constexpr std::uint8_t kFatHidden = 0x02;
inline constexpr std::uint8_t kFatSystem = 0x04;

// True when the file is a FAT12 image of a standard floppy of exactly capacity bytes, as its boot
// sector describes it.
bool IsFloppyImageOf(const std::string& image, std::uint64_t capacity);

// Makes image a new, empty formatted floppy image of this many kilobytes (1440, 1200, 720, 360).
bool FormatImage(const std::string& image, unsigned floppyKilobytes);

// Every entry of the image below its root, each directory before what it holds, with its
// attribute bits (kFat...); nothing when the image cannot be read.
struct ImageEntry {
    std::string path;
    std::uint8_t attributes = 0;
};
std::optional<std::vector<ImageEntry>> ListImage(const std::string& image);

// Copies every file and directory of the image, with its date, into the host folder, which exists.
bool ExtractImage(const std::string& image, const std::string& folder);

// Copies the image's file at path into hostFile, replacing it: what a read-back of a file written
// onto an image reads.
bool ReadImageFile(const std::string& image, const std::string& path, const std::string& hostFile);

// True when the image holds a file at path under that very name, as its directory shows it (its
// long name, or its short name where it has none). mtools stores some names differently from what
// it was given, and finds a file by a name it would have changed in the same way, so only the
// listing tells whether a name came back.
bool ImageHoldsName(const std::string& image, const std::string& path);

// Writes hostFile, with its date, as the image's file at path (replacing one that is there); the
// directory it goes into exists in the image.
bool PutImageFile(const std::string& image, const std::string& hostFile, const std::string& path);

bool MakeImageDirectory(const std::string& image, const std::string& path);

// Removes the image's files (directories: the empty directories) at these paths, in their order.
bool RemoveImageFiles(const std::string& image, const std::vector<std::string>& paths);
bool RemoveImageDirectories(const std::string& image, const std::vector<std::string>& paths);

// Sets or clears the read-only bit of the image's entry at path.
bool SetImageReadOnly(const std::string& image, const std::string& path, bool readOnly);

} // namespace dos
