/*
 * Extends a running CRC through ISA-L; a zero or negative count leaves it unchanged.
 */
#include "format/piece_crc.h"

#include <isa-l/crc.h>

std::uint32_t UpdatePieceCrc(std::uint32_t crc, const void* data, std::int64_t count)
{
    if (count <= 0) {
        return crc;
    }
    return crc32_gzip_refl(crc, static_cast<const unsigned char*>(data), static_cast<std::uint64_t>(count));
}
