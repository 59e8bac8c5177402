#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "format/piece_crc.h"
#include "platform/dos/file_io.h"
#include "run/read_back.h"
#include "tests/support/dos_file.h"
#include "tests/support/host_file.h"
#include "tests/support/script_session.h"
#include "tests/support/temp_drives.h"

// The copy's read-back on an images drive reads what mtools wrote into the image, not the drive's
// working folder: a name the image keeps otherwise, and bytes changed in the image after it was
// written, both show.

namespace {

namespace fs = std::filesystem;
using test::WriteDosFile;

bool HaveMtools()
{
    return std::system("command -v mcopy > /dev/null") == 0;
}

std::uint32_t CrcOf(const std::string& bytes)
{
    return UpdatePieceCrc(0, bytes.data(), static_cast<std::int64_t>(bytes.size()));
}

TEST(ReadBackOnImages, OnlyANameTheImageShowsAsGivenIsKept)
{
    if (!HaveMtools()) {
        GTEST_SKIP() << "mtools is not installed";
    }
    struct Row {
        const char* path;
        bool kept;
    };
    // The full-width name is stored as ABC.TXT without a long name.
    for (const Row row : {Row{"A:DATA.BIN", true}, Row{"A:long name.dat", true}, Row{"A:\\VARNO.$$$", true},
                          Row{"A:ＡＢＣ.TXT", false}}) {
        SCOPED_TRACE(row.path);
        const test::TempDrives drives({{'A', "images", 737'280}});
        WriteDosFile(row.path, "the piece");
        EXPECT_EQ(NameKeptOnMedium(row.path), row.kept);
    }
    // Every other drive holds what was written under its name.
    const test::TempDrives drives({{'A', "removable"}});
    WriteDosFile("A:ＡＢＣ.TXT", "the piece");
    EXPECT_TRUE(NameKeptOnMedium("A:ＡＢＣ.TXT"));
}

TEST(ReadBackOnImages, AByteChangedInTheImageAfterItWasWrittenShows)
{
    if (!HaveMtools()) {
        GTEST_SKIP() << "mtools is not installed";
    }
    // The read-back keeps the interface alive between its blocks.
    const test::ScriptSession session;
    const test::TempDrives drives({{'A', "images", 737'280}});
    const std::string piece = test::Content(30'000, 5);
    WriteDosFile("A:DATA.BIN", piece);
    WriteDosFile("A:\\VARNO.$$$", "the record");

    std::uint32_t crc = 0;
    std::int64_t length = 0;
    ASSERT_TRUE(ReadBackPiece("A:DATA.BIN", crc, length, nullptr));
    EXPECT_EQ(crc, CrcOf(piece));
    EXPECT_EQ(length, static_cast<std::int64_t>(piece.size()));
    char record[20] = {};
    int count = 0;
    ASSERT_TRUE(ReadBackStart("A:\\VARNO.$$$", record, sizeof record, count));
    EXPECT_EQ(std::string(record, static_cast<std::size_t>(count)), "the record");

    // One byte of the piece changed inside the image file only: the working folder still holds it
    // as written.
    const fs::path image = drives.Root('A') / "DISK01.IMG";
    std::string bytes = test::ReadHostFile(image);
    const std::size_t at = bytes.find(piece.substr(10'000, 64));
    ASSERT_NE(at, std::string::npos);
    bytes[at] = static_cast<char>(~bytes[at]);
    std::ofstream(image, std::ios::binary) << bytes;

    ASSERT_TRUE(ReadBackPiece("A:DATA.BIN", crc, length, nullptr));
    EXPECT_NE(crc, CrcOf(piece));
    EXPECT_EQ(length, static_cast<std::int64_t>(piece.size()));
    const dos::HFILE file = dos::_lopen("A:DATA.BIN", dos::OF_READ);
    ASSERT_NE(file, dos::HFILE_ERROR);
    std::string working(piece.size(), '\0');
    EXPECT_EQ(dos::_lread(file, working.data(), static_cast<std::int64_t>(working.size())),
              static_cast<std::int64_t>(piece.size()));
    dos::_lclose(file);
    EXPECT_TRUE(working == piece) << "the working folder was changed too, so the row shows nothing";
}

} // namespace
