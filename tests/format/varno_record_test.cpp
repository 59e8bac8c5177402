#include <gtest/gtest.h>

#include <string>

#include <random>
#include <zlib.h>

#include "format/crc32.h"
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

// The real-mode tool's table-driven CRC and zlib's, which the desktop program and the native tool
// use, must give every piece the same CRC: at the empty start, on the standard check string, and
// over random bytes fed in uneven parts.
TEST(VarnoRecord, TheToolsCrcIsZlibs)
{
    EXPECT_EQ(varno::UpdateCrc32(0, nullptr, 0), 0u);
    const unsigned char check[] = "123456789";
    EXPECT_EQ(varno::UpdateCrc32(0, check, 9), 0xCBF43926u);
    std::mt19937 random(11);
    std::string bytes(100'003, '\0');
    for (char& byte : bytes) {
        byte = static_cast<char>(random());
    }
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    std::uint32_t ours = 0;
    uLong theirs = crc32(0, Z_NULL, 0);
    for (std::size_t at = 0, part = 1; at < bytes.size(); at += part, part = part * 3 + 1) {
        const std::size_t count = std::min(part, bytes.size() - at);
        ours = varno::UpdateCrc32(ours, data + at, static_cast<std::int32_t>(count));
        theirs = crc32(theirs, data + at, static_cast<uInt>(count));
    }
    EXPECT_EQ(ours, static_cast<std::uint32_t>(theirs));
}

} // namespace
