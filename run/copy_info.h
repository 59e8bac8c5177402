#pragma once

#include <cstdint>
#include <string_view>

#include "format/varno_record.h"

// The copy-information record: the 80 bytes of VARNO.$$$ in the root of every medium of a set, the
// only description of a set. It says which file was split, where the medium stands in the set,
// whether it is the last one, the writer's format version and the whole file's length; this
// program's sets also carry the set's identity and the medium's piece CRC there. The record
// is read and written field by field at the offsets of format/varno_record.h, never by copying
// memory, so its bytes are the same on every machine. The operations here check nothing inside a
// record they read; the checks belong to their callers.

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

// The program-wide record buffer: the copy fills it, the restore reads into it.
extern CopyInfoRecord CopyInfo;

void EncodeCopyInfo(const CopyInfoRecord& record, std::uint8_t (&bytes)[kCopyInfoBytes]);
CopyInfoRecord DecodeCopyInfo(const std::uint8_t (&bytes)[kCopyInfoBytes]);

// The name in a record: its bytes up to the first zero byte, never more than the field's 60.
std::string_view CopyInfoFileName(const CopyInfoRecord& record);

// What CreateCopyInfoFile gives when the drive no longer holds the medium its question was about.
inline constexpr int kMediumExchanged = -1;

// Writes CopyInfo as a new VARNO.$$$ on the drive (letter in either case) after setting its medium
// number, last-medium flag 0 and version; asks first when the file exists. 1 on success, 0 after
// the user refused or the file was not written (explained to the user), kMediumExchanged (nothing
// written) when the medium was exchanged while the question was shown.
int CreateCopyInfoFile(char drive, int diskNumber);

// Writes CopyInfo over VARNO.$$$ on the drive once the medium's piece is finished: with the piece's
// CRC (a CRC of 0 marked as such in a set with identity) and, when last, marked as the last medium;
// flushed to the medium before it returns. Only the file CreateCopyInfoFile made last is written: a
// record that is another file now (the drive holds another medium) is left as it is, after a
// message. 1 or 0, as above.
int RewriteCopyInfoFile(char drive, std::uint32_t pieceCrc, bool last);

// Writes CopyInfo over VARNO.$$$ on the drive as a medium left unfinished: no CRC, not the last.
// The same file only, as RewriteCopyInfoFile. 1 or 0, as above.
int RewriteUnfinishedCopyInfoFile(char drive);

// True when the record's piece CRC was recorded (the medium was finished).
bool CopyInfoCrcRecorded(const CopyInfoRecord& record);

// The record of VARNO.$$$ on the drive into record, saying nothing: false when there is none to read.
// For a look at a medium before anything is written to it; CopyInfo is left alone.
bool PeekCopyInfoFile(char drive, CopyInfoRecord& record);

// Reads VARNO.$$$ from the drive into CopyInfo (its first 80 bytes; a longer file is accepted).
// 1 or 0, as above; CopyInfo stays as it was after a failure.
int ReadCopyInfoFile(char drive);
