#pragma once

#include <cstdint>
#include <string>
#include <zlib.h>

namespace test {

// The bytes with four more that make their CRC-32 0 (one piece in 2^32 has such a CRC by chance):
// the CRC's four-byte step is linear, and this constant is the one that takes any CRC to 0.
inline std::string WithZeroCrc(const std::string& bytes)
{
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
    const std::uint32_t tail = crc ^ 0x6DD90A9Du;
    std::string zero = bytes;
    for (int shift = 0; shift < 32; shift += 8) {
        zero += static_cast<char>(tail >> shift & 0xFF);
    }
    return zero;
}

} // namespace test
