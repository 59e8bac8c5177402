/*
 * Keeps two maps, recovery records by group and noted pieces by disk, and works out each answer
 * from them when asked. Disks become groups through the recovery count of the first record held,
 * so answers by group rest on Learn having run. RebuildOf joins both maps for one group.
 */
#include "recovery/lost_media.h"

#include "format/recovery_record.h"

void LostMedia::Learn(const RecoveryRecord& record)
{
    // emplace leaves an entry already there untouched, so pointers RecordOfGroup gave out stay
    // valid.
    records_.emplace(record.group, record);
}

const RecoveryRecord* LostMedia::RecordOfGroup(int group) const
{
    const auto found = records_.find(group);
    return found == records_.end() ? nullptr : &found->second;
}

const RecoveryRecord* LostMedia::RecordOfDisk(int disk) const
{
    return HasRecoveryMedia() ? RecordOfGroup(recovery::GroupOfDisk(disk, RecoveryCount())) : nullptr;
}

void LostMedia::NotePiece(int disk, std::int64_t offset, bool lost)
{
    disks_[disk] = {offset, lost};
}

int LostMedia::LostInGroup(int group) const
{
    int lost = 0;
    for (const auto& [disk, noted] : disks_) {
        lost += noted.lost && recovery::GroupOfDisk(disk, RecoveryCount()) == group ? 1 : 0;
    }
    return lost;
}

std::vector<LostMedia::LostDisk> LostMedia::LostDisks() const
{
    std::vector<LostDisk> lost;
    for (const auto& [disk, noted] : disks_) {
        if (noted.lost) {
            lost.push_back({disk, noted.offset});
        }
    }
    return lost;
}

std::vector<int> LostMedia::DamagedGroups() const
{
    std::vector<int> groups;
    for (const auto& [disk, noted] : disks_) {
        const int group = recovery::GroupOfDisk(disk, RecoveryCount());
        // The map runs in disk order and a group's disks are consecutive, so comparing with the
        // last group added is enough: lost disks in groups 1, 1 and 3 give 1, 3.
        if (noted.lost && (groups.empty() || groups.back() != group)) {
            groups.push_back(group);
        }
    }
    return groups;
}

GroupRebuild LostMedia::RebuildOf(int group) const
{
    // The group's record must have been learned before this call.
    const RecoveryRecord& record = *RecordOfGroup(group);
    std::vector<GroupRebuild::Piece> pieces;
    for (int disk = record.firstDisk; disk <= record.LastDisk(); ++disk) {
        const Noted& noted = disks_.at(disk);
        const recovery::PieceFacts& entry = record.EntryOfDisk(disk);
        pieces.push_back({noted.offset, static_cast<std::int64_t>(entry.length), entry.crc, noted.lost});
    }
    return GroupRebuild(record.recoveryCount, std::move(pieces));
}
