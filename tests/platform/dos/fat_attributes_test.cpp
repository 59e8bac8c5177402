#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/dos/directory.h"
#include "platform/dos/fat_attributes.h"
#include "platform/dos/host_entry.h"
#include "tests/support/temp_drives.h"

namespace {

struct FatCase {
    std::uint32_t fatBits;
    bool writeProtected;
    std::uint8_t expected;
    // Whether the clearing's search (files and directories, mask 0x10) finds the entry.
    bool found;
};

class FatAttributes : public ::testing::TestWithParam<FatCase> {};

TEST_P(FatAttributes, BecomeTheSearchAttributeByteAndDecideWhatTheSearchFinds)
{
    const std::uint8_t attributes = dos::AttributesFromFat(GetParam().fatBits, GetParam().writeProtected);
    EXPECT_EQ(attributes, GetParam().expected);
    EXPECT_EQ(dos::FoundBySearch(attributes, dos::_A_SUBDIR), GetParam().found);
}

INSTANTIATE_TEST_SUITE_P(
    FatBits, FatAttributes,
    ::testing::Values(
        // A plain file, as mkfs and the kernel leave it: archive only.
        FatCase{0x20, false, dos::_A_ARCH, true},
        // The bits a stick's "System Volume Information" carries: hidden and system, so the
        // clearing never finds it and never deletes it.
        FatCase{0x16, false, dos::_A_HIDDEN | dos::_A_SYSTEM | dos::_A_SUBDIR, false},
        FatCase{0x22, false, dos::_A_HIDDEN | dos::_A_ARCH, false},
        FatCase{0x24, false, dos::_A_SYSTEM | dos::_A_ARCH, false},
        // Read-only files are found (and then refused by the deletion).
        FatCase{0x01, false, dos::_A_RDONLY, true}, FatCase{0x08, false, dos::kFatVolumeLabel, false},
        // A long-name slot carries read-only, hidden, system and volume label together.
        FatCase{0x0F, false, dos::_A_RDONLY | dos::_A_HIDDEN | dos::_A_SYSTEM | dos::kFatVolumeLabel, false},
        // The bits above archive are FAT's own (device, unused) and never reach the search.
        FatCase{0xC0 | 0x20, false, dos::_A_ARCH, true},
        // A write-protected medium makes every entry read-only.
        FatCase{0x10, true, dos::_A_SUBDIR | dos::_A_RDONLY, true}),
    [](const ::testing::TestParamInfo<FatCase>& info) {
        char name[32];
        std::snprintf(name, sizeof name, "Bits%02X%s", static_cast<unsigned>(info.param.fatBits),
                      info.param.writeProtected ? "WriteProtected" : "");
        return std::string(name);
    });

// Elsewhere than on FAT there are no such bits, and the search goes by the host's entries.
TEST(FatAttributeBits, AreNotThereOnOtherFileSystems)
{
    test::TempDrives drives({{'A'}});
    drives.Write('A', "FILE.TXT", "x");
    const int directory = open(drives.Root('A').c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(directory, 0);
    EXPECT_FALSE(dos::IsOnFatFileSystem(directory));
    EXPECT_EQ(dos::FatAttributeBits(directory, "FILE.TXT"), std::nullopt);
    EXPECT_EQ(dos::FatAttributeBits(directory, "MISSING.TXT"), std::nullopt);
    close(directory);
}

} // namespace
