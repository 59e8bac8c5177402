/*
 * Checks that a recovery record is read back with the right numbers and is refused when anything
 * in it is damaged or disagrees. The records come from the same media builder that the rebuild
 * tests use, and go through Parse as raw bytes. The refusal test starts from a valid record,
 * changes one thing, and usually makes the closing CRC again so that the refusal has to come from
 * the check of the numbers.
 */
#include <gtest/gtest.h>

#include <functional>

#include "format/recovery_record.h"
#include "recovery/recovery_reader.h"
#include "tests/support/recovery_media.h"

namespace {

// The span only looks into `bytes` and copies nothing, so the string has to live through the call.
std::optional<RecoveryRecord> Parse(const std::string& bytes)
{
    return ParseRecoveryRecord(std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
}

// Three data pieces of unequal length, R = 2: the second recovery medium's record.
std::string ValidRecord()
{
    // Index 1 is recovery number 2. The pieces are 11, 6 and 1 bytes long, which gives the file
    // size of 18 and piece length of 11 that the tests expect.
    return test::MakeRecoveryMedia({"first piece", "second", "3"}, 2, 0x1234, "NAME.EXT")[1].record;
}

TEST(RecoveryReader, AWholeRecordGivesItsGroupAndEveryPiecesLengthAndCrc)
{
    const std::optional<RecoveryRecord> record = Parse(ValidRecord());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->setIdentity, 0x1234u);
    EXPECT_EQ(record->recoveryNumber, 2);
    EXPECT_EQ(record->recoveryCount, 2);
    EXPECT_EQ(record->group, 1);
    EXPECT_EQ(record->groupCount, 1);
    EXPECT_EQ(record->firstDisk, 1);
    EXPECT_EQ(record->LastDisk(), 3);
    EXPECT_EQ(record->dataMediaCount, 3);
    EXPECT_EQ(record->fileSize, 18);
    // The longest data piece sets the length of the recovery pieces; shorter ones do not lower it.
    EXPECT_EQ(record->pieceLength, 11);
    EXPECT_EQ(record->fileName, "NAME.EXT");
    ASSERT_EQ(record->entries.size(), 3u);
    EXPECT_EQ(record->EntryOfDisk(2).length, 6);
    EXPECT_NE(record->EntryOfDisk(2).crc, record->EntryOfDisk(3).crc);
}

// The second group of a set of 40 media with R = 3: disks 34 to 40.
TEST(RecoveryReader, ALaterGroupStartsAfterTheFullGroupsBeforeIt)
{
    const std::vector<std::string> pieces(40, "xy");
    const std::vector<test::RecoveryMediumBytes> media = test::MakeRecoveryMedia(pieces, 3, 9, "BIG");
    // Two groups with three recovery media each. The media come group by group, so index 4 is the
    // middle one of the second group. With R = 3 a full group is 33 disks wide, which leaves disks
    // 34 to 40 for the second.
    ASSERT_EQ(media.size(), 6u);
    const std::optional<RecoveryRecord> record = Parse(media[4].record);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->group, 2);
    EXPECT_EQ(record->groupCount, 2);
    EXPECT_EQ(record->firstDisk, 34);
    EXPECT_EQ(record->LastDisk(), 40);
    EXPECT_TRUE(record->HoldsDisk(34));
    EXPECT_FALSE(record->HoldsDisk(33));
}

// Every record a restore must not place pieces by: damaged, cut, or with numbers that disagree
// (the closing CRC made again, so that only the numbers are wrong).
TEST(RecoveryReader, ARecordThatIsDamagedCutOrInconsistentIsRefused)
{
    using Change = std::function<void(std::string&)>;
    // Gives back a change that overwrites one number and then makes the CRC again. The values are
    // captured by copy, because the change runs long after this call has returned.
    const auto field = [](recovery::Field f, std::uint64_t value, int base = 0) {
        return [=](std::string& bytes) {
            recovery::WriteNumber(reinterpret_cast<unsigned char*>(bytes.data()), f, value, base);
            bytes = test::WithRecordCrc(bytes);
        };
    };
    struct Case {
        const char* name;
        Change change;
    };
    // The first five cases leave the closing CRC as it falls; the later ones renew it. Several
    // numbers are only one off, to test the limit itself: 4 data media where the group holds 3, a
    // piece length of 10 against a longest piece of 11, a file size of 17 against 18.
    const Case cases[] = {
        {"a flipped byte", [](std::string& b) { b[30] ^= 0x01; }},
        {"a flipped byte in the closing CRC", [](std::string& b) { b.back() ^= 0x40; }},
        {"one byte cut off", [](std::string& b) { b.pop_back(); }},
        {"one byte more", [](std::string& b) { b.push_back('\0'); }},
        {"cut to its fixed part", [](std::string& b) { b.resize(recovery::kEntriesOffset); }},
        {"another magic", [](std::string& b) { b[0] = 'X', b = test::WithRecordCrc(b); }},
        {"another layout", field(recovery::kLayout, 2)},
        {"no identity", field(recovery::kSetIdentity, 0)},
        {"R of 0", field(recovery::kRecoveryCount, 0)},
        {"R of 10", field(recovery::kRecoveryCount, 10)},
        {"recovery number 0", field(recovery::kRecoveryNumber, 0)},
        {"recovery number above R", field(recovery::kRecoveryNumber, 3)},
        {"group 0", field(recovery::kGroupNumber, 0)},
        {"group beyond the count", field(recovery::kGroupNumber, 2)},
        {"a group count the rule does not give", field(recovery::kGroupCount, 2)},
        {"a first disk the rule does not give", field(recovery::kFirstDisk, 2)},
        {"more data media than the group holds", field(recovery::kDataMediaCount, 4)},
        {"a recovery piece shorter than the longest data piece", field(recovery::kPieceLength, 10)},
        {"a file shorter than its pieces", field(recovery::kFileSize, 17)},
        {"a name with a path",
         [](std::string& b) { b[recovery::kFileName.offset] = '\\', b = test::WithRecordCrc(b); }},
        {"a name with bytes after its end",
         [](std::string& b) { b[recovery::kFileName.offset + 40] = 'Z', b = test::WithRecordCrc(b); }},
    };
    // If the unchanged record were refused too, the refusals below would prove nothing.
    ASSERT_TRUE(Parse(ValidRecord()));
    for (const Case& c : cases) {
        // A new record for each case, so that changes do not pile up.
        std::string bytes = ValidRecord();
        c.change(bytes);
        EXPECT_FALSE(Parse(bytes)) << c.name;
    }
}

} // namespace
