#pragma once

#include <cstdint>

// The copy's read-back of a medium's files, a piece and its record, from the device: what lets the
// copy call a medium finished. It only reads; what a difference means is the caller's.

// Reads the file at path back from its medium, its cached pages dropped first so that the bytes
// come from the device, handling one waiting window message after each block: true with their CRC
// and count, false when it cannot be read.
bool ReadBackPiece(const char* path, std::uint32_t& crc, std::int64_t& length);

// Reads the first size bytes (at most) of the file at path back from its medium, its cached pages
// dropped first: true with them in buffer and their count, false when it cannot be read.
bool ReadBackStart(const char* path, void* buffer, int size, int& count);
