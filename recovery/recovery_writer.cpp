/*
 * Turns the facts of a set into the record bytes of one recovery medium. The helpers map a group
 * number to a run of neighbouring pieces in disk order, and the encoder uses the same mapping, so
 * the counts, lengths and entries it writes agree. Nothing is kept between calls.
 */
#include "recovery/recovery_writer.h"

#include <algorithm>
#include <cstring>

#include "format/piece_crc.h"
#include "format/recovery_record.h"

namespace recovery {

namespace {

int GroupDataCountOf(const SetFacts& facts, int group)
{
    return GroupDataCount(group, static_cast<int>(facts.pieces.size()), facts.recoveryCount);
}

} // namespace

int GroupCountOf(const SetFacts& facts)
{
    return GroupCount(static_cast<int>(facts.pieces.size()), facts.recoveryCount);
}

std::uint64_t GroupFileOffset(const SetFacts& facts, int group)
{
    // Disks count from 1 and the vector from 0: first disk 4 is index 3. The group must exist in
    // the set, or the iterator leaves the vector.
    const auto first = facts.pieces.begin() + (GroupFirstDisk(group, facts.recoveryCount) - 1);
    std::uint64_t offset = 0;
    // Adds up all pieces before the group: lengths 100, 100 and 40 put its start at 240, and group
    // 1 starts at 0.
    for (auto piece = facts.pieces.begin(); piece != first; ++piece) {
        offset += piece->length;
    }
    return offset;
}

std::uint64_t RecoveryPieceLength(const SetFacts& facts, int group)
{
    const auto first = facts.pieces.begin() + (GroupFirstDisk(group, facts.recoveryCount) - 1);
    // The result is dereferenced at once, so the group must hold at least one piece.
    return std::max_element(first, first + GroupDataCountOf(facts, group),
                            [](const PieceFacts& a, const PieceFacts& b) { return a.length < b.length; })
        ->length;
}

std::vector<unsigned char> EncodeRecoveryRecord(const SetFacts& facts, int group, int recoveryNumber,
                                                std::uint32_t pieceCrc)
{
    const int dataCount = GroupDataCountOf(facts, group);
    const int firstDisk = GroupFirstDisk(group, facts.recoveryCount);
    // The vector starts zeroed, so bytes no field fills are 0 and the CRC comes out the same for
    // the same facts.
    std::vector<unsigned char> record(static_cast<std::size_t>(RecordBytes(dataCount)));
    std::memcpy(record.data() + kMagicField.offset, kMagic, sizeof kMagic);
    WriteNumber(record.data(), kLayout, kLayoutVersion);
    WriteNumber(record.data(), kSetIdentity, facts.setIdentity);
    WriteNumber(record.data(), kRecoveryNumber, static_cast<std::uint64_t>(recoveryNumber));
    WriteNumber(record.data(), kRecoveryCount, static_cast<std::uint64_t>(facts.recoveryCount));
    WriteNumber(record.data(), kGroupNumber, static_cast<std::uint64_t>(group));
    WriteNumber(record.data(), kGroupCount, static_cast<std::uint64_t>(GroupCountOf(facts)));
    WriteNumber(record.data(), kFirstDisk, static_cast<std::uint64_t>(firstDisk));
    WriteNumber(record.data(), kGroupDataCount, static_cast<std::uint64_t>(dataCount));
    WriteNumber(record.data(), kDataMediaCount, facts.pieces.size());
    WriteNumber(record.data(), kFileSize, facts.fileSize);
    WriteNumber(record.data(), kPieceLength, RecoveryPieceLength(facts, group));
    WriteNumber(record.data(), kPieceCrc, pieceCrc);
    // A shorter name leaves zeros behind it; one that fills the field has no terminator.
    std::memcpy(record.data() + kFileName.offset, facts.fileName.data(),
                std::min<std::size_t>(facts.fileName.size(), kFileName.size));
    for (int i = 0; i < dataCount; ++i) {
        const PieceFacts& piece = facts.pieces[static_cast<std::size_t>(firstDisk - 1 + i)];
        WriteNumber(record.data(), kEntryLength, piece.length, EntryOffset(i));
        WriteNumber(record.data(), kEntryCrc, piece.crc, EntryOffset(i));
    }
    // The CRC takes the record's last bytes and leaves itself out of the sum, so it must be
    // written after every other field.
    const std::size_t covered = record.size() - kRecordCrcBytes;
    const Field crcField{static_cast<int>(covered), kRecordCrcBytes};
    WriteNumber(record.data(), crcField, UpdatePieceCrc(0, record.data(), static_cast<std::int64_t>(covered)));
    return record;
}

} // namespace recovery
