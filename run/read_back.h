#pragma once

#include <cstdint>

// The copy's read-back of a piece from its medium: what lets the copy call a medium finished. It
// only reads and sums; what a difference means is the caller's.

// Reads the file at path back from its medium, its cached pages dropped first so that the bytes
// come from the device, handling one waiting window message after each block: true with their CRC
// and count, false when it cannot be read.
bool ReadBackPiece(const char* path, std::uint32_t& crc, std::int64_t& length);
