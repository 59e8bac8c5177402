#include <gtest/gtest.h>

#include <random>
#include <string>
#include <zlib.h>

#include "format/crc32.h"
#include "format/piece_crc.h"

namespace {

std::string RandomBytes(std::size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(count, '\0');
    for (char& byte : bytes) {
        byte = static_cast<char>(random());
    }
    return bytes;
}

// The pieces' CRC is zlib's crc32, and the real-mode tool's table gives the same: from the start
// value 0 on nothing and on the standard check string, from a carried value, for lengths around
// the library's 16- and 64-byte folding steps and at every alignment.
TEST(PieceCrc, IsZlibsCrc32AndTheToolsTable)
{
    EXPECT_EQ(UpdatePieceCrc(0, nullptr, 0), 0u);
    EXPECT_EQ(UpdatePieceCrc(0x12345678u, nullptr, 0), 0x12345678u);
    const unsigned char check[] = "123456789";
    EXPECT_EQ(UpdatePieceCrc(0, check, 9), 0xCBF43926u);

    const std::string bytes = RandomBytes(70'000, 5);
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    for (const std::uint32_t start : {0u, 0xCBF43926u, 0xFFFFFFFFu}) {
        for (std::size_t offset = 0; offset < 17; ++offset) {
            for (std::size_t length : {0, 1, 15, 16, 63, 64, 65, 79, 80, 127, 128, 129, 255, 256, 1000, 8192, 65537}) {
                const std::uint32_t ours = UpdatePieceCrc(start, data + offset, static_cast<std::int64_t>(length));
                const auto zlibs = static_cast<std::uint32_t>(crc32(start, data + offset, static_cast<uInt>(length)));
                const std::uint32_t tables =
                    varno::UpdateCrc32(start, data + offset, static_cast<std::int32_t>(length));
                ASSERT_EQ(ours, zlibs) << "start " << start << ", offset " << offset << ", length " << length;
                ASSERT_EQ(tables, zlibs) << "start " << start << ", offset " << offset << ", length " << length;
            }
        }
    }
}

// A piece's CRC is carried from block to block: parts of any size give the CRC of the whole.
TEST(PieceCrc, SplitUpdatesGiveTheWholesCrc)
{
    const std::string bytes = RandomBytes(100'003, 11);
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto whole = static_cast<std::uint32_t>(crc32(0, data, static_cast<uInt>(bytes.size())));
    for (const std::size_t first : {1, 3, 64, 2048, 8192}) {
        std::uint32_t ours = 0;
        for (std::size_t at = 0, part = first; at < bytes.size(); at += part, part = part * 3 + 1) {
            const std::size_t count = std::min(part, bytes.size() - at);
            ours = UpdatePieceCrc(ours, data + at, static_cast<std::int64_t>(count));
        }
        EXPECT_EQ(ours, whole) << "first part " << first;
    }
}

} // namespace
