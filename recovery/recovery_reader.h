#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "recovery/recovery_writer.h"

// A recovery medium's record (VARNO.REC) read back and checked: its own CRC, its layout, and that
// its numbers agree with one another and with the group rule of format/recovery_record.h, so that
// a restore may place the group's pieces by it. It reads one record; whether the record belongs
// to the set being restored (its identity, its group) is the restore's question, and it neither
// opens a recovery piece nor rebuilds anything.

struct RecoveryRecord {
    std::uint32_t setIdentity = 0;
    int recoveryNumber = 0;
    int recoveryCount = 0;
    int group = 0;
    int groupCount = 0;
    int firstDisk = 0;
    int dataMediaCount = 0;
    std::int64_t fileSize = 0;
    std::int64_t pieceLength = 0;
    std::uint32_t pieceCrc = 0;
    // The split file's bare name, code page 932 bytes.
    std::string fileName;
    // The group's data pieces in disk order, from firstDisk on.
    std::vector<recovery::PieceFacts> entries;

    int LastDisk() const { return firstDisk + static_cast<int>(entries.size()) - 1; }
    bool HoldsDisk(int disk) const { return disk >= firstDisk && disk <= LastDisk(); }
    const recovery::PieceFacts& EntryOfDisk(int disk) const
    {
        return entries[static_cast<std::size_t>(disk - firstDisk)];
    }
};

// The record when the bytes are a whole, consistent recovery record; nothing otherwise.
std::optional<RecoveryRecord> ParseRecoveryRecord(std::span<const unsigned char> bytes);

// What the root of a drive holds as a recovery medium.
enum class RecoveryMediumKind {
    // No VARNO.REC: no recovery medium.
    None,
    // A VARNO.REC that is not a whole, consistent record.
    Damaged,
    Record,
};

struct RecoveryMedium {
    RecoveryMediumKind kind = RecoveryMediumKind::None;
    RecoveryRecord record;
};

// Reads X:\VARNO.REC of the drive's current medium, or the recovery record at path (a DOS path).
RecoveryMedium ReadRecoveryMedium(char drive);
RecoveryMedium ReadRecoveryRecordFile(const char* path);
