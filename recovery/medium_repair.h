#pragma once

#include <cstdint>

#include "platform/dos/file_io.h"
#include "recovery/recovery_reader.h"

// The replacement of a lost data medium, written from the restore's output once its piece has
// been rebuilt there: the piece under the set's file name and a VARNO.$$$ as the copy wrote it for
// that disk (from the recovery record's facts), the piece first and the record last, each read
// back from the device. It writes only onto a medium that holds no medium of a set (no VARNO.$$$
// and no VARNO.REC) and never clears one; the prompt and the messages are the restore's (the
// desktop program's or the native restore tool's).

enum class RepairResult {
    Written,
    // The medium holds a data or recovery medium's files.
    NotEmpty,
    // The piece or the record did not fit.
    Full,
    // A write, a close or the read-back failed.
    Failed,
};

// Writes disk's replacement onto the medium in drive; the piece is read from output at offset, and
// record is a recovery record of disk's group. eachBlock (unless null) is called after each block
// of the piece's read-back.
RepairResult WriteReplacementMedium(char drive, dos::HFILE output, std::int64_t offset, const RecoveryRecord& record,
                                    int disk, void (*eachBlock)());
