#pragma once

#include <cstdint>

// The pieces' CRC-32 (the record's kPieceCrc) as the desktop program and the native restore tool
// compute it: ISA-L's reflected IEEE CRC, which gives zlib's crc32 in zlib's running form and uses
// the processor's carry-less multiply where there is one. The real-mode tool computes the same
// value from format/crc32.h's table.

// The CRC of the bytes so far (0 before the first) extended by count more bytes.
std::uint32_t UpdatePieceCrc(std::uint32_t crc, const void* data, std::int64_t count);
