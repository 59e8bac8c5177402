#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <unistd.h>

#include "platform/dos/directory.h"
#include "platform/dos/fat_attributes.h"
#include "tests/support/temp_drives.h"

namespace {

struct FatCase {
    std::uint32_t fatBits;
    bool writeProtected;
    std::uint8_t expected;
};

class FatAttributes : public ::testing::TestWithParam<FatCase> {};

TEST_P(FatAttributes, BecomeTheSearchAttributeByte)
{
    EXPECT_EQ(dos::AttributesFromFat(GetParam().fatBits, GetParam().writeProtected), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    FatBits, FatAttributes,
    ::testing::Values(
        // A plain file, as mkfs and the kernel leave it: archive only.
        FatCase{0x20, false, dos::_A_ARCH},
        // The bits a stick's "System Volume Information" carries: it must read hidden and system.
        FatCase{0x16, false, dos::_A_HIDDEN | dos::_A_SYSTEM | dos::_A_SUBDIR},
        FatCase{0x01, false, dos::_A_RDONLY},
        FatCase{0x08, false, dos::kFatVolumeLabel},
        // A long-name slot carries read-only, hidden, system and volume label together.
        FatCase{0x0F, false, dos::_A_RDONLY | dos::_A_HIDDEN | dos::_A_SYSTEM | dos::kFatVolumeLabel},
        // The bits above archive are FAT's own (device, unused) and never reach the search.
        FatCase{0xC0 | 0x20, false, dos::_A_ARCH},
        // A write-protected medium makes every entry read-only.
        FatCase{0x10, true, dos::_A_SUBDIR | dos::_A_RDONLY}));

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
