#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The copy's side of a recovery medium's record: the facts of a set that every record of it
// carries, and the record's bytes for one recovery medium, its CRC included. The layout is
// format/recovery_record.h; reading and checking a record is the restore's.

namespace recovery {

// A data piece of the set as its medium's record gives it.
struct PieceFacts {
    std::uint64_t length = 0;
    std::uint32_t crc = 0;
};

// What every recovery record of a set says about the set.
struct SetFacts {
    std::uint32_t setIdentity = 0;
    // R: the recovery media of each group.
    int recoveryCount = 0;
    std::uint64_t fileSize = 0;
    // The split file's bare name in code page 932, as in VARNO.$$$ (at most 60 bytes).
    std::string fileName;
    // Every data piece of the set in disk order; their lengths add up to fileSize.
    std::vector<PieceFacts> pieces;
};

// The number of groups the set is cut into.
int GroupCountOf(const SetFacts& facts);

// Where group's data pieces start in the file (group counted from 1).
std::uint64_t GroupFileOffset(const SetFacts& facts, int group);

// The length of every recovery piece of group: its longest data piece.
std::uint64_t RecoveryPieceLength(const SetFacts& facts, int group);

// The record VARNO.REC of recovery medium recoveryNumber (1 to R) of group, whose recovery piece
// has the CRC-32 pieceCrc, ending with the CRC of its own bytes.
std::vector<unsigned char> EncodeRecoveryRecord(const SetFacts& facts, int group, int recoveryNumber,
                                                std::uint32_t pieceCrc);

// The place of a recovery medium in the run's sequence of media, as a stack or images drive
// numbers its media: the recovery media follow the last data medium, group by group, each group's
// in order 1 to R.
constexpr int RecoveryMediumSequence(int dataMedia, int recoveryCount, int group, int recoveryNumber)
{
    return dataMedia + (group - 1) * recoveryCount + recoveryNumber;
}

} // namespace recovery
