/*
 * Turns the raw bytes of a recovery record into a RecoveryRecord, or refuses them.
 * ReadRecoveryMedium builds the path on a drive, ReadRecoveryRecordFile reads the file and
 * ParseRecoveryRecord does the checking. The checks go from the outside in: size and magic, data
 * count, CRC, name, then the numbers against one another. Each check makes the next one's reads or
 * arithmetic valid, so their order matters.
 */
#include "recovery/recovery_reader.h"

#include <algorithm>
#include <cstdio>

#include "format/piece_crc.h"
#include "format/recovery_record.h"
#include "format/varno_record.h"
#include "platform/dos/file_io.h"

namespace {

using recovery::ReadNumber;

// The name field: a bare name, zero bytes after it.
std::optional<std::string> FileNameOf(const unsigned char* record)
{
    const auto* field = reinterpret_cast<const char*>(record + recovery::kFileName.offset);
    // Without a zero byte in the field, find returns its end and length equals the field's size.
    // Such a name is refused, so at least one zero byte must follow the name.
    const auto length = static_cast<int>(std::find(field, field + recovery::kFileName.size, '\0') - field);
    // Bytes after the first zero must be zero as well: "AB", a zero and then "C" is refused,
    // although it would read as "AB".
    if (length == recovery::kFileName.size || !varno::IsBareFileName(field, length) ||
        std::any_of(field + length, field + recovery::kFileName.size, [](char byte) { return byte != '\0'; })) {
        return std::nullopt;
    }
    return std::string(field, static_cast<std::size_t>(length));
}

// The numbers agree with one another and with the group rule.
bool Consistent(const RecoveryRecord& r)
{
    // The counts are checked before the group functions use them: || stops at the first failure,
    // so GroupCount never sees a recovery count or data media count below 1.
    if (r.setIdentity == 0 || r.recoveryCount < 1 || r.recoveryCount > recovery::kMaxRecoveryCount ||
        r.recoveryNumber < 1 || r.recoveryNumber > r.recoveryCount || r.dataMediaCount < 1 ||
        r.groupCount != recovery::GroupCount(r.dataMediaCount, r.recoveryCount) || r.group < 1 ||
        r.group > r.groupCount || r.firstDisk != recovery::GroupFirstDisk(r.group, r.recoveryCount)) {
        return false;
    }
    std::int64_t longest = 0;
    std::int64_t sum = 0;
    for (const recovery::PieceFacts& entry : r.entries) {
        longest = std::max(longest, static_cast<std::int64_t>(entry.length));
        sum += static_cast<std::int64_t>(entry.length);
    }
    // Entries of 100, 100 and 40 bytes need a pieceLength of exactly 100 and a fileSize of at
    // least 240. The sum may be smaller than the file because the entries cover one group only.
    return r.pieceLength == longest && sum <= r.fileSize;
}

} // namespace

std::optional<RecoveryRecord> ParseRecoveryRecord(std::span<const unsigned char> bytes)
{
    // The smallest record, with one data piece, must be there before the magic and the fixed
    // fields are read.
    if (bytes.size() < static_cast<std::size_t>(recovery::RecordBytes(1)) ||
        !recovery::HasRecoveryMagic(bytes.data())) {
        return std::nullopt;
    }
    const unsigned char* record = bytes.data();
    const auto dataCount = static_cast<int>(ReadNumber(record, recovery::kGroupDataCount));
    const auto recoveryCount = static_cast<int>(ReadNumber(record, recovery::kRecoveryCount));
    // The count comes from the file, so it is bounded before it sizes anything. The size must then
    // match exactly, as trailing bytes are refused too.
    if (dataCount < 1 || dataCount > recovery::kMaxRecordDataCount ||
        bytes.size() != static_cast<std::size_t>(recovery::RecordBytes(dataCount))) {
        return std::nullopt;
    }
    // The CRC covers everything before the record's last field, which holds it, so its position
    // moves with the data count.
    const std::int64_t covered = recovery::RecordBytes(dataCount) - recovery::kRecordCrcBytes;
    if (UpdatePieceCrc(0, record, covered) != ReadNumber(record, {static_cast<int>(covered), 4})) {
        return std::nullopt;
    }
    std::optional<std::string> name = FileNameOf(record);
    if (!name) {
        return std::nullopt;
    }
    RecoveryRecord r;
    r.setIdentity = static_cast<std::uint32_t>(ReadNumber(record, recovery::kSetIdentity));
    r.recoveryNumber = static_cast<int>(ReadNumber(record, recovery::kRecoveryNumber));
    r.recoveryCount = recoveryCount;
    r.group = static_cast<int>(ReadNumber(record, recovery::kGroupNumber));
    r.groupCount = static_cast<int>(ReadNumber(record, recovery::kGroupCount));
    r.firstDisk = static_cast<int>(ReadNumber(record, recovery::kFirstDisk));
    r.dataMediaCount = static_cast<int>(ReadNumber(record, recovery::kDataMediaCount));
    // Lengths of 2^43 and more are no set's: the check below then refuses the record.
    constexpr std::uint64_t kLengthBits = varno::kMaxFileBytes - 1;
    r.fileSize = static_cast<std::int64_t>(ReadNumber(record, recovery::kFileSize) & kLengthBits);
    r.pieceLength = static_cast<std::int64_t>(ReadNumber(record, recovery::kPieceLength) & kLengthBits);
    r.pieceCrc = static_cast<std::uint32_t>(ReadNumber(record, recovery::kPieceCrc));
    r.fileName = std::move(*name);
    for (int i = 0; i < dataCount; ++i) {
        const int base = recovery::EntryOffset(i);
        r.entries.push_back({ReadNumber(record, recovery::kEntryLength, base) & kLengthBits,
                             static_cast<std::uint32_t>(ReadNumber(record, recovery::kEntryCrc, base))});
    }
    // Comparing the raw fields with the masked values finds the lengths that were cut: a file size
    // field of 2^43 + 5 becomes 5 under the mask, differs, and is refused. The data count is
    // checked here because Consistent does not look at the number of entries.
    if (!Consistent(r) || dataCount != recovery::GroupDataCount(r.group, r.dataMediaCount, recoveryCount) ||
        ReadNumber(record, recovery::kFileSize) != static_cast<std::uint64_t>(r.fileSize) ||
        ReadNumber(record, recovery::kPieceLength) != static_cast<std::uint64_t>(r.pieceLength)) {
        return std::nullopt;
    }
    return r;
}

RecoveryMedium ReadRecoveryMedium(char drive)
{
    char path[16];
    // A drive letter, ":\", VARNO.REC and the final zero take 13 of the 16 bytes.
    std::snprintf(path, sizeof path, "%c:\\%s", drive, recovery::kRecordFileName);
    return ReadRecoveryRecordFile(path);
}

RecoveryMedium ReadRecoveryRecordFile(const char* path)
{
    const dos::HFILE file = dos::_lopen(path, dos::OF_READ);
    // A file that does not open gives the default kind, None; once it has opened, a failed read or
    // a refused record gives Damaged.
    if (file == dos::HFILE_ERROR) {
        return {};
    }
    // One byte more than any record, so that a longer file is told from a whole record.
    std::vector<unsigned char> bytes(static_cast<std::size_t>(recovery::kMaxRecordBytes) + 1);
    const std::int64_t read = dos::_lread(file, bytes.data(), static_cast<std::int64_t>(bytes.size()));
    dos::_lclose(file);
    std::optional<RecoveryRecord> record =
        read < 0 ? std::nullopt : ParseRecoveryRecord(std::span(bytes.data(), static_cast<std::size_t>(read)));
    if (!record) {
        return {RecoveryMediumKind::Damaged, {}};
    }
    return {RecoveryMediumKind::Record, std::move(*record)};
}
