#pragma once

#include <cstdint>
#include <memory>

#include "platform/dos/dos_path.h"

// Directory search (find-first / find-next) and the directory and file removal services.
// A search yields normal files and, with _A_SUBDIR in the mask, directories; hidden and system
// entries only when asked for. It never follows a symbolic link (a link is a file entry), never
// yields a mount point (another file system or a bind mount), and skips host names that are no DOS
// names (see DosNameOfHostName). Names are whole, never cut to 8.3. On a FAT file system an entry's attribute
// byte is FAT's own (hidden, system, read-only, volume label), read through the vfat driver; a
// volume label is never found.

namespace dos {

inline constexpr std::uint8_t _A_NORMAL = 0x00;
inline constexpr std::uint8_t _A_RDONLY = 0x01;
inline constexpr std::uint8_t _A_HIDDEN = 0x02;
inline constexpr std::uint8_t _A_SYSTEM = 0x04;
inline constexpr std::uint8_t _A_SUBDIR = 0x10;
inline constexpr std::uint8_t _A_ARCH = 0x20;

struct SearchState;

// The find record: the entry found and the state of the search.
struct find_t {
    find_t();
    ~find_t();
    find_t(const find_t&) = delete;
    find_t& operator=(const find_t&) = delete;

    std::uint8_t attrib = 0;
    std::uint16_t wr_time = 0;
    std::uint16_t wr_date = 0;
    std::uint64_t size = 0;
    char name[kMaxPath + 1] = {};
    std::unique_ptr<SearchState> state;
};

// 0 when an entry was found and stored in record; nonzero when there is none (any more).
unsigned _dos_findfirst(const char* pattern, unsigned attributes, find_t* record);
unsigned _dos_findnext(find_t* record);

// 0 on success, -1 on failure. _rmdir removes an empty directory. _unlink refuses read-only files
// as DOS does and files a handle has open for reading, and removes a link, not its target.
int _rmdir(const char* path);
int _unlink(const char* path);

} // namespace dos
