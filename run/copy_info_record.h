#pragma once

#include <cstdint>
#include <string_view>

#include "format/varno_record.h"

// The copy-information record: the 80 bytes of VARNO.$$$ in the root of every medium of a set, the
// only description of a set. It says which file was split, where the medium stands in the set,
// whether it is the last one, the writer's format version and the whole file's length; this
// program's sets also carry the set's identity and the medium's piece CRC there. The record
// is read and written field by field at the offsets of format/varno_record.h, never by copying
// memory, so its bytes are the same on every machine. This file holds the record and its bytes,
// without files or the user interface, for every program that writes or reads one.

inline constexpr std::int16_t CopyInfoVersion = varno::kFormatVersion;
inline constexpr int kCopyInfoBytes = varno::kRecordBytes;
inline constexpr int kCopyInfoNameBytes = varno::kFileName.size;

struct CopyInfoRecord {
    // The split file's bare name; zero bytes after it, but a record read from a medium need not
    // hold one: use CopyInfoFileName().
    char szFileName[kCopyInfoNameBytes];
    std::int16_t nDiskNo;
    std::uint16_t nLastDisk;
    std::int16_t nVersion;
    // The whole file's length: its low 32 bits here, bits 32 to 42 in wFileSizeHigh.
    std::uint32_t dwFileSize;
    // 0 in a set without these facts (see format/varno_record.h).
    std::uint32_t dwSetIdentity;
    std::uint32_t dwPieceCrc;
    std::uint16_t wFileSizeHigh;
    // A recorded dwPieceCrc of 0 is the piece's CRC indeed (varno::kZeroCrcMark on the medium).
    bool bZeroCrcMarked;
    // The set's recovery media for each group, 0 to 9 (varno::kRecoveryCountBits on the medium).
    std::uint8_t nRecoveryCount;
};

// The mark bit of the record's high-length word as the set checks take it: varno::kZeroCrcMark when a
// recorded CRC of 0 is the piece's CRC indeed, 0 otherwise.
std::uint16_t ZeroCrcMarkOf(const CopyInfoRecord& record);

// The whole file's length the record gives, all 43 bits.
std::int64_t CopyInfoFileLength(const CopyInfoRecord& record);

void EncodeCopyInfo(const CopyInfoRecord& record, std::uint8_t (&bytes)[kCopyInfoBytes]);
CopyInfoRecord DecodeCopyInfo(const std::uint8_t (&bytes)[kCopyInfoBytes]);

// The name in a record: its bytes up to the first zero byte, never more than the field's 60.
std::string_view CopyInfoFileName(const CopyInfoRecord& record);
