// The recovery record reader: any bytes, their last four made the CRC of the rest so that the
// checks behind the CRC are reached, either are refused or give a record whose numbers keep the
// group rule and its pieces inside the file: a restore places pieces by them.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "format/piece_crc.h"
#include "format/recovery_record.h"
#include "fuzz/fuzz_check.h"
#include "recovery/recovery_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<unsigned char> bytes(data, data + size);
    if (bytes.size() >= static_cast<std::size_t>(recovery::kRecordCrcBytes)) {
        const auto covered = static_cast<int>(bytes.size()) - recovery::kRecordCrcBytes;
        recovery::WriteNumber(bytes.data(), {covered, 4}, UpdatePieceCrc(0, bytes.data(), covered));
    }
    const std::optional<RecoveryRecord> record = ParseRecoveryRecord(bytes);
    if (!record) {
        return 0;
    }
    const int k = static_cast<int>(record->entries.size());
    fuzz::Require(bytes.size() == static_cast<std::size_t>(recovery::RecordBytes(k)), "the record is its length");
    fuzz::Require(record->recoveryCount >= 1 && record->recoveryCount <= recovery::kMaxRecoveryCount, "R is 1 to 9");
    fuzz::Require(record->recoveryNumber >= 1 && record->recoveryNumber <= record->recoveryCount,
                  "the number is 1 to R");
    fuzz::Require(k == recovery::GroupDataCount(record->group, record->dataMediaCount, record->recoveryCount),
                  "the group holds the media the rule gives");
    fuzz::Require(record->firstDisk >= 1 && record->LastDisk() <= record->dataMediaCount, "the disks are the set's");
    fuzz::Require(k <= recovery::GroupWidth(record->recoveryCount), "the group is no wider than the rule");
    std::uint64_t sum = 0;
    std::uint64_t longest = 0;
    for (const recovery::PieceFacts& entry : record->entries) {
        sum += entry.length;
        longest = std::max(longest, entry.length);
    }
    fuzz::Require(sum <= static_cast<std::uint64_t>(record->fileSize), "the pieces lie inside the file");
    fuzz::Require(longest == static_cast<std::uint64_t>(record->pieceLength), "the recovery piece is the longest");
    fuzz::Require(!record->fileName.empty() && record->fileName.size() < 60, "the name fits its field");
    return 0;
}
