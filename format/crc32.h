#pragma once

#include <stdint.h>

// CRC-32 of the IEEE polynomial, reflected, as zlib's crc32 computes it (the same start value 0 and
// the same running form), from a table built at compile time. For the real-mode restore tool, where
// no library runs; the desktop program and the native tool take ISA-L's (format/piece_crc.h), and a
// test keeps the two equal. Freestanding: nothing beyond <stdint.h>.

namespace varno {

struct Crc32Table {
    uint32_t entries[256];
};

constexpr Crc32Table MakeCrc32Table()
{
    Crc32Table table{};
    for (uint32_t byte = 0; byte < 256; ++byte) {
        uint32_t value = byte;
        for (int bit = 0; bit < 8; ++bit) {
            value = (value & 1) != 0 ? 0xEDB88320u ^ (value >> 1) : value >> 1;
        }
        table.entries[byte] = value;
    }
    return table;
}

inline constexpr Crc32Table kCrc32Table = MakeCrc32Table();

// The CRC of the bytes so far (0 before the first) extended by count more bytes.
inline uint32_t UpdateCrc32(uint32_t crc, const unsigned char* data, int32_t count)
{
    crc = ~crc;
    for (int32_t i = 0; i < count; ++i) {
        crc = kCrc32Table.entries[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    }
    return ~crc;
}

} // namespace varno
