#include <gtest/gtest.h>

#include <random>
#include <string>
#include <zlib.h>

#include "copy/piece_check.h"

namespace {

// The pieces' CRC is zlib's crc32 whichever way it is computed: for every length around the
// folding's steps of 16 and 64 bytes, at every alignment, and carried from part to part.
TEST(PieceCrc, IsZlibsCrc32)
{
    std::mt19937 random(5);
    std::string bytes(70'000, '\0');
    for (char& byte : bytes) {
        byte = static_cast<char>(random());
    }
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    for (std::size_t offset = 0; offset < 17; ++offset) {
        for (std::size_t length : {0, 1, 15, 16, 63, 64, 65, 79, 80, 127, 128, 129, 1000, 8192, 65537}) {
            const std::uint32_t ours = UpdatePieceCrc(0, data + offset, static_cast<std::int64_t>(length));
            const auto theirs = static_cast<std::uint32_t>(crc32(0, data + offset, static_cast<uInt>(length)));
            ASSERT_EQ(ours, theirs) << "offset " << offset << ", length " << length;
        }
    }
    std::uint32_t carried = 0;
    for (std::size_t at = 0, part = 3; at < bytes.size(); at += part, part = part * 2 + 5) {
        carried = UpdatePieceCrc(carried, data + at, static_cast<std::int64_t>(std::min(part, bytes.size() - at)));
    }
    EXPECT_EQ(carried, static_cast<std::uint32_t>(crc32(0, data, static_cast<uInt>(bytes.size()))));
}

} // namespace
