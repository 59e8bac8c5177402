#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "recovery/group_rebuild.h"
#include "recovery/recovery_reader.h"

// What a restore knows of a set's recovery media and of the data media it has lost: one recovery
// record of each group seen, and for every disk handled where its piece lies in the output and
// whether it was lost. It answers which disks may be given up and which groups need a rebuild; the
// prompts, the reading and the messages are the restore's.

class LostMedia {
public:
    // A recovery record of the set (its identity checked by the caller); a group's first one is kept.
    void Learn(const RecoveryRecord& record);

    bool HasRecoveryMedia() const { return !records_.empty(); }
    int RecoveryCount() const { return records_.empty() ? 0 : records_.begin()->second.recoveryCount; }
    // The record of the disk's group, or null when no recovery medium of that group was seen.
    const RecoveryRecord* RecordOfDisk(int disk) const;
    const RecoveryRecord* RecordOfGroup(int group) const;
    // Any record seen: the set's facts when disk 1 is lost.
    const RecoveryRecord& AnyRecord() const { return records_.begin()->second; }

    // A disk's piece starts at offset in the output; lost: its bytes there are not the piece's.
    void NotePiece(int disk, std::int64_t offset, bool lost);
    int LostInGroup(int group) const;
    // The lost disks in order, each with its piece's offset in the output.
    struct LostDisk {
        int disk;
        std::int64_t offset;
    };
    std::vector<LostDisk> LostDisks() const;
    // The groups with a lost disk, in order.
    std::vector<int> DamagedGroups() const;
    // The rebuild of a damaged group, whose disks have all been noted.
    GroupRebuild RebuildOf(int group) const;

private:
    std::map<int, RecoveryRecord> records_;
    struct Noted {
        std::int64_t offset;
        bool lost;
    };
    std::map<int, Noted> disks_;
};
