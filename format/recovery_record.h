#pragma once

#include <stdint.h>

// The on-medium form of a recovery medium's record, VARNO.REC, and the rule that cuts a set into
// recovery groups. A recovery medium holds no VARNO.$$$, so every reader that knows data media
// only refuses it as no medium of the set; it holds this record and one recovery piece,
// RECOVERY.DAT. The record's fixed part is followed by one entry for every data piece of the
// group and ends with a CRC of everything before it; numbers are little-endian. Like
// varno_record.h it needs nothing beyond <stdint.h>, so the real-mode tool may include it; it
// neither opens files nor checks a record's numbers.
//
// The code: a group of k data media (pieces zero-padded to the group's longest piece) and R
// recovery media is a Reed-Solomon code over GF(2^8) whose encode matrix is ISA-L's
// gf_gen_cauchy1_matrix with k + R rows and k columns; recovery medium r (1 to R) holds row
// k + r - 1 applied byte by byte to the padded pieces. Any k of the group's k + R pieces give the
// others back.

namespace recovery {

inline constexpr char kRecordFileName[] = "VARNO.REC";
inline constexpr char kPieceFileName[] = "RECOVERY.DAT";

// The first bytes of every recovery record, and the layout's version.
inline constexpr char kMagic[4] = {'P', 'R', 'C', 'V'};
inline constexpr uint16_t kLayoutVersion = 1;

// At most this many recovery media a group; 0 = a set without recovery media.
inline constexpr int kMaxRecoveryCount = 9;
// A group's data and recovery media together: GF(2^8) has 255 nonzero elements.
inline constexpr int kMaxGroupMedia = 255;

// A field of the record: its first byte and its length.
struct Field {
    int offset;
    int size;
};

inline constexpr Field kMagicField{0, 4};
inline constexpr Field kLayout{4, 2};
// The set identity of VARNO.$$$'s kSetIdentity: the same on every data and recovery medium.
inline constexpr Field kSetIdentity{6, 4};
// This medium's place among its group's recovery media, 1 to R, and R.
inline constexpr Field kRecoveryNumber{10, 2};
inline constexpr Field kRecoveryCount{12, 2};
// The group this medium belongs to, 1 to kGroupCount, and the number of groups of the set.
inline constexpr Field kGroupNumber{14, 2};
inline constexpr Field kGroupCount{16, 2};
// The disk number of the group's first data medium, and how many data media the group holds (k).
inline constexpr Field kFirstDisk{18, 2};
inline constexpr Field kGroupDataCount{20, 2};
// The number of data media of the whole set.
inline constexpr Field kDataMediaCount{22, 2};
// The whole file's length.
inline constexpr Field kFileSize{24, 8};
// The recovery piece's length (the group's longest data piece) and its CRC-32 (zlib's crc32).
inline constexpr Field kPieceLength{32, 8};
inline constexpr Field kPieceCrc{40, 4};
// The split file's bare name, zero bytes after it, as in VARNO.$$$.
inline constexpr Field kFileName{44, 60};
// Then, for each data piece of the group in disk order: its length and its CRC-32.
inline constexpr int kEntriesOffset = 104;
inline constexpr int kEntryBytes = 12;
inline constexpr Field kEntryLength{0, 8};
inline constexpr Field kEntryCrc{8, 4};
// And last the CRC-32 of every byte before it.
inline constexpr int kRecordCrcBytes = 4;

static_assert(kFileName.offset + kFileName.size == kEntriesOffset);

// The record's length for a group of dataCount data media.
constexpr int RecordBytes(int dataCount)
{
    return kEntriesOffset + dataCount * kEntryBytes + kRecordCrcBytes;
}

// The first byte of data piece index's entry (0 = the group's first piece).
constexpr int EntryOffset(int index)
{
    return kEntriesOffset + index * kEntryBytes;
}

// The smallest allocation unit a medium may have (a FAT floppy's cluster). The record of every
// group fits one, so that a recovery medium needs no more room than a data medium does beside its
// piece: VARNO.$$$ takes one cluster there, VARNO.REC one here, and the recovery piece is no longer
// than the group's longest data piece.
inline constexpr int kRecordClusterBytes = 512;

// The most data media a group's record has room for in one such cluster: 33.
inline constexpr int kMaxRecordDataCount = (kRecordClusterBytes - kEntriesOffset - kRecordCrcBytes) / kEntryBytes;

static_assert(RecordBytes(kMaxRecordDataCount) <= kRecordClusterBytes);
static_assert(RecordBytes(kMaxRecordDataCount + 1) > kRecordClusterBytes);

// The data media a group holds at most with recoveryCount recovery media: as many as its record
// has room for in one cluster, and never more than the code takes (255 - R). A set of N data
// media thus gets R recovery media for every 33 data media or fewer: R * ceil(N / 33) in all.
// Every writer and reader cuts a set into groups by this one rule.
constexpr int GroupWidth(int recoveryCount)
{
    return kMaxGroupMedia - recoveryCount < kMaxRecordDataCount ? kMaxGroupMedia - recoveryCount : kMaxRecordDataCount;
}

// The record's largest length, for a buffer that takes any record.
inline constexpr int kMaxRecordBytes = RecordBytes(kMaxRecordDataCount);

// How many groups a set of dataMedia data media is cut into: consecutive runs of GroupWidth.
constexpr int GroupCount(int dataMedia, int recoveryCount)
{
    return (dataMedia + GroupWidth(recoveryCount) - 1) / GroupWidth(recoveryCount);
}

// The group (1, 2 ...) that data disk (1, 2 ...) belongs to.
constexpr int GroupOfDisk(int disk, int recoveryCount)
{
    return (disk - 1) / GroupWidth(recoveryCount) + 1;
}

// The disk number of group's first data medium, and the data media it holds.
constexpr int GroupFirstDisk(int group, int recoveryCount)
{
    return (group - 1) * GroupWidth(recoveryCount) + 1;
}

constexpr int GroupDataCount(int group, int dataMedia, int recoveryCount)
{
    const int left = dataMedia - (GroupFirstDisk(group, recoveryCount) - 1);
    return left < GroupWidth(recoveryCount) ? left : GroupWidth(recoveryCount);
}

// Little-endian fields of 1 to 8 bytes at a field's offset (or at an entry's offset plus it).
constexpr uint64_t ReadNumber(const unsigned char* record, Field field, int base = 0)
{
    uint64_t value = 0;
    for (int i = field.size - 1; i >= 0; --i) {
        value = value << 8 | record[base + field.offset + i];
    }
    return value;
}

constexpr void WriteNumber(unsigned char* record, Field field, uint64_t value, int base = 0)
{
    for (int i = 0; i < field.size; ++i) {
        record[base + field.offset + i] = static_cast<unsigned char>(value >> (8 * i));
    }
}

// True when the record's first bytes are the recovery record's magic and layout.
constexpr bool HasRecoveryMagic(const unsigned char* record)
{
    for (int i = 0; i < kMagicField.size; ++i) {
        if (record[i] != static_cast<unsigned char>(kMagic[i])) {
            return false;
        }
    }
    return ReadNumber(record, kLayout) == kLayoutVersion;
}

} // namespace recovery
