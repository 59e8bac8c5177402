#include <gtest/gtest.h>

#include "format/recovery_record.h"

namespace {

// The groups a set is cut into: consecutive runs of 255 - R data media, the last one shorter.
TEST(RecoveryRecord, ASetIsCutIntoConsecutiveGroupsOfAtMost255MinusRMedia)
{
    struct Case {
        int dataMedia;
        int recoveryCount;
        int groups;
        int lastGroupFirstDisk;
        int lastGroupMedia;
    };
    const Case cases[] = {
        {1, 1, 1, 1, 1},       {11, 2, 1, 1, 11},     {253, 2, 1, 1, 253},   {254, 2, 2, 254, 1},
        {737, 2, 3, 507, 231}, {737, 9, 3, 493, 245}, {738, 9, 3, 493, 246},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(recovery::GroupCount(c.dataMedia, c.recoveryCount), c.groups) << c.dataMedia;
        EXPECT_EQ(recovery::GroupFirstDisk(c.groups, c.recoveryCount), c.lastGroupFirstDisk) << c.dataMedia;
        EXPECT_EQ(recovery::GroupDataCount(c.groups, c.dataMedia, c.recoveryCount), c.lastGroupMedia) << c.dataMedia;
        EXPECT_EQ(recovery::GroupOfDisk(c.dataMedia, c.recoveryCount), c.groups) << c.dataMedia;
        if (c.groups > 1) {
            EXPECT_EQ(recovery::GroupOfDisk(c.lastGroupFirstDisk - 1, c.recoveryCount), c.groups - 1) << c.dataMedia;
        }
    }
}

TEST(RecoveryRecord, NumbersAreLittleEndianAndTheEntriesFollowTheName)
{
    unsigned char record[recovery::kMaxRecordBytes] = {};
    recovery::WriteNumber(record, recovery::kFileSize, 0x0123456789ABCDEFull);
    EXPECT_EQ(record[recovery::kFileSize.offset], 0xEF);
    EXPECT_EQ(record[recovery::kFileSize.offset + 7], 0x01);
    EXPECT_EQ(recovery::ReadNumber(record, recovery::kFileSize), 0x0123456789ABCDEFull);
    recovery::WriteNumber(record, recovery::kEntryCrc, 0xCAFEF00D, recovery::EntryOffset(2));
    EXPECT_EQ(recovery::ReadNumber(record, recovery::kEntryCrc, recovery::EntryOffset(2)), 0xCAFEF00Du);
    EXPECT_EQ(recovery::EntryOffset(2) + recovery::kEntryCrc.offset, 104 + 2 * 12 + 8);
    EXPECT_EQ(recovery::RecordBytes(254), recovery::kMaxRecordBytes);
    EXPECT_FALSE(recovery::HasRecoveryMagic(record));
    for (int i = 0; i < 4; ++i) {
        record[i] = static_cast<unsigned char>(recovery::kMagic[i]);
    }
    EXPECT_FALSE(recovery::HasRecoveryMagic(record));
    recovery::WriteNumber(record, recovery::kLayout, recovery::kLayoutVersion);
    EXPECT_TRUE(recovery::HasRecoveryMagic(record));
}

} // namespace
