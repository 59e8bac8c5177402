/*
 * Checks recovery media read back from host directories in two ways: field by field against the
 * set's facts, then by rebuilding data pieces treated as lost. For each group it cuts the data
 * pieces out of the source, pads them, and appends the recovery pieces as they are checked, so one
 * list of shards serves the rebuild. CRCs are computed with zlib directly. A failed ASSERT leaves
 * the check at once, while a failed EXPECT lets the rest run.
 */
#include "tests/support/recovery_media_check.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>

#include "format/recovery_record.h"
#include "recovery/erasure_code.h"
#include "tests/support/host_file.h"

namespace test {

namespace {

std::uint32_t Crc(const std::string& bytes, std::size_t count)
{
    return static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(count)));
}

const unsigned char* Bytes(const std::string& text)
{
    return reinterpret_cast<const unsigned char*>(text.data());
}

} // namespace

recovery::SetFacts FactsOf(const std::string& source, const std::vector<std::size_t>& pieceLengths, int recoveryCount,
                           std::uint32_t setIdentity, const std::string& fileName)
{
    recovery::SetFacts facts{setIdentity, recoveryCount, source.size(), fileName, {}};
    std::size_t offset = 0;
    for (const std::size_t length : pieceLengths) {
        // Pieces lie end to end in the source: lengths 100 and 40 start at offsets 0 and 100. The
        // lengths must not add up to more than the source, as Crc reads the full length.
        facts.pieces.push_back({length, Crc(source.substr(offset, length), length)});
        offset += length;
    }
    return facts;
}

void ExpectRecoveryMedia(const std::vector<std::filesystem::path>& directories, const recovery::SetFacts& facts,
                         const std::string& source)
{
    using namespace recovery;
    const int dataMedia = static_cast<int>(facts.pieces.size());
    const int count = facts.recoveryCount;
    const int groups = GroupCount(dataMedia, count);
    // Every group has count recovery media, even a group with fewer data pieces. The directory
    // index further down relies on this size.
    ASSERT_EQ(directories.size(), static_cast<std::size_t>(groups * count));
    // Runs on through the source from group to group and is not reset, since the pieces are taken
    // in disk order.
    std::size_t groupOffset = 0;
    for (int group = 1; group <= groups; ++group) {
        const int firstDisk = GroupFirstDisk(group, count);
        const int k = GroupDataCount(group, dataMedia, count);
        std::size_t longest = 0;
        std::vector<std::string> shards;
        for (int i = 0; i < k; ++i) {
            const std::size_t length = facts.pieces[static_cast<std::size_t>(firstDisk - 1 + i)].length;
            longest = std::max(longest, length);
            shards.push_back(source.substr(groupOffset, length));
            groupOffset += length;
        }
        // The erasure code works on shards of one length. The padding appears only here; the facts
        // keep the real lengths.
        for (std::string& shard : shards) {
            shard.resize(longest, '\0');
        }
        for (int number = 1; number <= count; ++number) {
            // With count = 3, group 2's medium 1 is directories[(2 - 1) * 3 + 1 - 1], that is
            // directories[3].
            const std::filesystem::path& directory =
                directories[static_cast<std::size_t>((group - 1) * count + number - 1)];
            SCOPED_TRACE("group " + std::to_string(group) + " recovery medium " + std::to_string(number));
            EXPECT_FALSE(std::filesystem::exists(directory / "VARNO.$$$"));
            const std::string record = ReadHostFile(directory / kRecordFileName);
            const std::string piece = ReadHostFile(directory / kPieceFileName);
            // Asserted before any field is read, because ReadNumber gets a bare pointer and no
            // record size.
            ASSERT_EQ(record.size(), static_cast<std::size_t>(RecordBytes(k)));
            const unsigned char* r = Bytes(record);
            EXPECT_TRUE(HasRecoveryMagic(r));
            EXPECT_EQ(ReadNumber(r, kSetIdentity), facts.setIdentity);
            EXPECT_EQ(ReadNumber(r, kRecoveryNumber), static_cast<std::uint64_t>(number));
            EXPECT_EQ(ReadNumber(r, kRecoveryCount), static_cast<std::uint64_t>(count));
            EXPECT_EQ(ReadNumber(r, kGroupNumber), static_cast<std::uint64_t>(group));
            EXPECT_EQ(ReadNumber(r, kGroupCount), static_cast<std::uint64_t>(groups));
            EXPECT_EQ(ReadNumber(r, kFirstDisk), static_cast<std::uint64_t>(firstDisk));
            EXPECT_EQ(ReadNumber(r, kGroupDataCount), static_cast<std::uint64_t>(k));
            EXPECT_EQ(ReadNumber(r, kDataMediaCount), static_cast<std::uint64_t>(dataMedia));
            EXPECT_EQ(ReadNumber(r, kFileSize), source.size());
            // A recovery piece is as long as the group's longest data piece, so shorter pieces do
            // not lower this value.
            EXPECT_EQ(ReadNumber(r, kPieceLength), longest);
            EXPECT_EQ(piece.size(), longest);
            EXPECT_EQ(ReadNumber(r, kPieceCrc), Crc(piece, piece.size()));
            EXPECT_EQ(record.substr(kFileName.offset, facts.fileName.size()), facts.fileName);
            EXPECT_EQ(record[static_cast<std::size_t>(kFileName.offset) + facts.fileName.size()], '\0');
            for (int i = 0; i < k; ++i) {
                const PieceFacts& data = facts.pieces[static_cast<std::size_t>(firstDisk - 1 + i)];
                EXPECT_EQ(ReadNumber(r, kEntryLength, EntryOffset(i)), data.length) << "entry " << i;
                EXPECT_EQ(ReadNumber(r, kEntryCrc, EntryOffset(i)), data.crc) << "entry " << i;
            }
            const Field recordCrc{static_cast<int>(record.size()) - kRecordCrcBytes, kRecordCrcBytes};
            EXPECT_EQ(ReadNumber(r, recordCrc), Crc(record, record.size() - kRecordCrcBytes));
            // Medium number becomes shard k + number - 1, so data shards come first and recovery
            // shards follow; the rebuild below uses these indexes.
            shards.push_back(piece);
        }
        // The first pieces of the group lost, as many as the recovery media can stand for.
        const int lostCount = std::min(count, k);
        std::vector<int> lost;
        std::vector<int> present;
        for (int shard = 0; shard < k + count; ++shard) {
            (shard < lostCount ? lost : present).push_back(shard);
        }
        // The rebuild gets exactly k shards. With k = 5 and count = 3, shards 0 to 2 are lost and
        // 3 to 7 are already five. With k = 2 and count = 3, present holds 2, 3, 4 and is cut to
        // 2, 3.
        present.resize(static_cast<std::size_t>(k));
        const auto rebuild = ErasureRebuild::For(k, count, present, lost);
        ASSERT_TRUE(rebuild);
        std::vector<const unsigned char*> inputs;
        for (const int shard : present) {
            inputs.push_back(Bytes(shards[static_cast<std::size_t>(shard)]));
        }
        std::vector<std::string> rebuilt(lost.size(), std::string(longest, '\0'));
        std::vector<unsigned char*> outputs;
        for (std::string& piece : rebuilt) {
            outputs.push_back(reinterpret_cast<unsigned char*>(piece.data()));
        }
        rebuild->Rebuild(static_cast<int>(longest), inputs, outputs);
        for (std::size_t i = 0; i < lost.size(); ++i) {
            // Lost shards are numbered from 0, so rebuilt[i] stands for shards[i]. The comparison
            // includes the zero padding, and EXPECT_TRUE avoids printing both binary strings on a
            // mismatch.
            EXPECT_TRUE(rebuilt[i] == shards[i]) << "group " << group << " data piece " << i << " not rebuilt";
        }
    }
}

} // namespace test
