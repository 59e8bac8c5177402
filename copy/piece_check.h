#pragma once

#include <cstdint>

// The facts that let a set know itself, as the copy and the restore compute and check them: the
// set's identity, a piece's CRC-32 (zlib's crc32, the record's kPieceCrc) and the copy's read-back
// of a piece from its medium. The record's fields themselves are copy_info's; nothing here writes a
// record.

// A new set's identity: random, never 0 (0 means a set without identity).
std::uint32_t NewSetIdentity();

// The CRC of the bytes so far (0 before the first) extended by count more bytes.
std::uint32_t UpdatePieceCrc(std::uint32_t crc, const void* data, std::int64_t count);

// Reads the file at path back from its medium, its cached pages dropped first so that the bytes
// come from the device, handling one waiting window message after each block: true with their CRC
// and count, false when it cannot be read.
bool ReadBackPiece(const char* path, std::uint32_t& crc, std::int64_t& length);

// True, after a message saying which disk of this set it is, when the drive holds a finished medium
// of the set with this identity (a number below diskNumber, its piece's CRC recorded): it must not
// be cleared or written. A medium left unfinished (one whose check failed, say) is written again.
bool RefuseOwnMedium(char drive, std::uint32_t identity, int diskNumber);
