#pragma once

#include <cstdint>

#include "run/copy_info_record.h"

// The copy-information record's file on a drive, VARNO.$$$ in the medium's root: written, rewritten
// and read with the messages the copy and the restore show; the record's bytes are copy_info_record.h's.
// The operations here check nothing inside a record they read; the checks belong to their callers.

// The program-wide record buffer: the copy fills it, the restore reads into it.
extern CopyInfoRecord CopyInfo;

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
