#include <gtest/gtest.h>

#include <string>

#include "format/varno_record.h"

namespace {

// The one rule for the name a record carries, which the desktop restore and both builds of the
// restore tool apply to every record they read.
TEST(VarnoRecord, OnlyABareFileNameMayComeFromARecord)
{
    struct Case {
        std::string name;
        bool bare;
    };
    const Case cases[] = {
        {"NAME.EXT", true},
        {"...", true},
        // The trail bytes of "表" and "ソ" are 0x5C, the backslash's byte, and no separator.
        {"表.TXT", true},
        {"ソ", true},
        {"", false},
        {".", false},
        {"..", false},
        {"..\\SECRET.TXT", false},
        {"SUB/X.TXT", false},
        {"\\ROOT.TXT", false},
        {"C:X.TXT", false},
        {"X:", false},
        // A ':' is refused after a lead byte too, where it can be no trail byte of a character.
        {"A\x81:", false},
        // A backslash behind a complete double-byte character is a separator.
        {"表\\X", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(varno::IsBareFileName(c.name.data(), static_cast<int>(c.name.size())), c.bare) << c.name;
    }
}

TEST(VarnoRecord, ANameEndsAtItsFirstZeroByteOrWithItsField)
{
    char record[varno::kRecordBytes] = {};
    EXPECT_EQ(varno::NameLength(record), 0);
    std::string(varno::kRecordBytes, 'N').copy(record, varno::kRecordBytes);
    EXPECT_EQ(varno::NameLength(record), 60);
    record[7] = '\0';
    EXPECT_EQ(varno::NameLength(record), 7);
}

} // namespace
