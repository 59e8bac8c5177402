#pragma once

#include <stdint.h>

#include "platform/dos/sjis.h"

// The on-medium form of a set's copy-information record, VARNO.$$$: one 80-byte record in the root
// of every medium, its fields at fixed offsets, numbers in little-endian order. It also holds the
// one rule for the name a record may carry. The desktop program and both builds of the restore
// tool read and write the record through this header, so it needs nothing beyond <stdint.h>, no
// heap and no exceptions (the freestanding real-mode build compiles it). It neither opens files
// nor checks a record's numbers: that is its callers' part.

namespace varno {

// The record's file name on every medium, in the medium's root.
inline constexpr char kInfoFileName[] = "VARNO.$$$";

// Format version of the writer; a reader that meets a greater one warns of a newer program.
inline constexpr int16_t kFormatVersion = 111;

inline constexpr int kRecordBytes = 80;

// A field of the record: its first byte and its length.
struct Field {
    int offset;
    int size;
};

// The split file's bare name, zero bytes after it (a record read from a medium need not hold one).
inline constexpr Field kFileName{0, 60};
// The medium's place in the set: 1, 2, 3 ...
inline constexpr Field kDiskNumber{60, 2};
// 1 on the medium that holds the file's last byte, else 0.
inline constexpr Field kLastDisk{62, 2};
inline constexpr Field kVersion{64, 2};
// The whole file's length, its low 32 bits.
inline constexpr Field kFileSize{66, 4};
// The record's last ten bytes are zero in every set of a writer that knows no more than the fields
// above, and such readers ignore them. This program's copy fills them with facts of the set;
// ten zero bytes mean a set without them, which every reader here treats exactly as before.
// nVersion stays 111, so older readers read these sets as ever.

// A random number, never 0, the same on every medium of one set: 0 = a set without the facts.
inline constexpr Field kSetIdentity{70, 4};
// CRC-32 (zlib's crc32) of this medium's piece: 0 = not recorded (an unfinished medium), unless
// kZeroCrcMark says the piece's CRC is 0 indeed.
inline constexpr Field kPieceCrc{74, 4};
// Bits 32 to 42 of the whole file's length (kFileSize keeps bits 0 to 31), the set's number of
// recovery media and kZeroCrcMark. A split file is thus shorter than 2^43 bytes (8 TiB): the copy
// refuses a longer one.
inline constexpr Field kFileSizeHigh{78, 2};
inline constexpr uint16_t kFileSizeHighBits = 0x07FF;
inline constexpr uint64_t kMaxFileBytes = uint64_t{1} << 43;
// Bits 11 to 14 of kFileSizeHigh: R, the recovery media of each group of the set (0 to 9), the same
// on every data medium, so that the first data medium a restore reads says whether lost media can
// be rebuilt. 0 in a set without recovery media, whose records stay as they were before.
inline constexpr uint16_t kRecoveryCountBits = 0x7800;
inline constexpr int kRecoveryCountShift = 11;
// The top bit of kFileSizeHigh: set on a finished medium, in a set with identity, whose piece's
// CRC-32 is 0 indeed (one piece in 2^32), so that it is told from a medium the copy never
// finished, whose CRC field is 0 too. It is set on that medium's record only. Readers that know no
// more than the first seventy bytes ignore these, so the mark and R change nothing for them; a
// reader of the length masks them off.
inline constexpr uint16_t kZeroCrcMark = 0x8000;

// The whole file's length from kFileSize and kFileSizeHigh's word.
constexpr uint64_t FileLength(uint32_t low, uint16_t high)
{
    return static_cast<uint64_t>(high & kFileSizeHighBits) << 32 | low;
}

// R from kFileSizeHigh's word.
constexpr int RecoveryCountOf(uint16_t high)
{
    return (high & kRecoveryCountBits) >> kRecoveryCountShift;
}

static_assert(kDiskNumber.offset == kFileName.offset + kFileName.size);
static_assert(kLastDisk.offset == kDiskNumber.offset + kDiskNumber.size);
static_assert(kVersion.offset == kLastDisk.offset + kLastDisk.size);
static_assert(kFileSize.offset == kVersion.offset + kVersion.size);
static_assert(kSetIdentity.offset == kFileSize.offset + kFileSize.size);
static_assert(kPieceCrc.offset == kSetIdentity.offset + kSetIdentity.size);
static_assert(kFileSizeHigh.offset == kPieceCrc.offset + kPieceCrc.size);
static_assert(kFileSizeHigh.offset + kFileSizeHigh.size == kRecordBytes);

// The 16-bit field of the record at the field's offset.
constexpr uint16_t ReadWord(const unsigned char* record, Field field)
{
    return static_cast<uint16_t>(record[field.offset] | record[field.offset + 1] << 8);
}

constexpr void WriteWord(unsigned char* record, Field field, uint16_t value)
{
    record[field.offset] = static_cast<unsigned char>(value & 0xFF);
    record[field.offset + 1] = static_cast<unsigned char>(value >> 8);
}

// The 32-bit field, as two 16-bit halves, the low one first.
constexpr uint32_t ReadLong(const unsigned char* record, Field field)
{
    return ReadWord(record, {field.offset, 2}) | static_cast<uint32_t>(ReadWord(record, {field.offset + 2, 2})) << 16;
}

constexpr void WriteLong(unsigned char* record, Field field, uint32_t value)
{
    WriteWord(record, {field.offset, 2}, static_cast<uint16_t>(value & 0xFFFF));
    WriteWord(record, {field.offset + 2, 2}, static_cast<uint16_t>(value >> 16));
}

// Length of a name field's text: up to its first zero byte, never beyond the field.
constexpr int NameLength(const char* name)
{
    int length = 0;
    while (length < kFileName.size && name[length] != 0) {
        ++length;
    }
    return length;
}

// The name of a record read from a medium is outside input: only a bare file name may become part
// of a path, so that no medium can lead a reader outside the drive and directory it was given. A
// bare name is not empty, not "." or "..", holds no separator as a character of its own (a
// double-byte character's trail byte may be 0x5C) and no ':' byte at all.
constexpr bool IsBareFileName(const char* name, int length)
{
    if (length == 0 || (length == 1 && name[0] == '.') || (length == 2 && name[0] == '.' && name[1] == '.')) {
        return false;
    }
    if (dos::FindFirstSeparator(name, length) >= 0) {
        return false;
    }
    for (int i = 0; i < length; ++i) {
        if (name[i] == ':') {
            return false;
        }
    }
    return true;
}

} // namespace varno
