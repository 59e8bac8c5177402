#include <gtest/gtest.h>

#include "format/recovery_record.h"

namespace {

// The groups a set is cut into: consecutive runs of 33 data media (as many entries as one 512-byte
// cluster takes), the last one shorter, whatever R is.
TEST(RecoveryRecord, ASetIsCutIntoConsecutiveGroupsOfAtMost33Media)
{
    struct Case {
        int dataMedia;
        int recoveryCount;
        int groups;
        int lastGroupFirstDisk;
        int lastGroupMedia;
    };
    const Case cases[] = {
        {1, 1, 1, 1, 1},    {11, 2, 1, 1, 11},     {33, 2, 1, 1, 33},     {34, 2, 2, 34, 1},
        {66, 9, 2, 34, 33}, {737, 1, 23, 727, 11}, {737, 9, 23, 727, 11}, {738, 9, 23, 727, 12},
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

// A recovery medium of a floppy set needs one cluster for its record, as a data medium needs one
// for VARNO.$$$: the widest group's record fits 512 bytes for every R, one more entry would not.
TEST(RecoveryRecord, TheWidestGroupsRecordFitsOneFloppyCluster)
{
    for (int count = 1; count <= recovery::kMaxRecoveryCount; ++count) {
        const int width = recovery::GroupWidth(count);
        EXPECT_LE(recovery::RecordBytes(width), 512) << count;
        EXPECT_GT(recovery::RecordBytes(width + 1), 512) << count;
        EXPECT_LE(width + count, recovery::kMaxGroupMedia) << count;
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
    EXPECT_EQ(recovery::RecordBytes(33), recovery::kMaxRecordBytes);
    EXPECT_FALSE(recovery::HasRecoveryMagic(record));
    for (int i = 0; i < 4; ++i) {
        record[i] = static_cast<unsigned char>(recovery::kMagic[i]);
    }
    EXPECT_FALSE(recovery::HasRecoveryMagic(record));
    recovery::WriteNumber(record, recovery::kLayout, recovery::kLayoutVersion);
    EXPECT_TRUE(recovery::HasRecoveryMagic(record));
}

} // namespace
