/*
 * Runs the recovery writer on real files in a temporary directory and checks both the media it
 * produces and the calls it must refuse. Each run cuts generated content into pieces, describes
 * them as set facts, saves the content as the source file and passes the writer one directory per
 * recovery medium. The facts and the content then serve as the reference the written media are
 * checked against.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "format/recovery_record.h"
#include "recovery/recovery_set_files.h"
#include "tests/support/host_file.h"
#include "tests/support/recovery_media_check.h"
#include "tests/support/temp_drives.h"

namespace {

// A scratch directory with the file and a directory for every recovery medium.
struct Scratch {
    // The name varies only by process id, so two of these alive at once would share a directory,
    // and the first destroyed would delete the other's files.
    Scratch() : base(std::filesystem::temp_directory_path() / ("recovery-writer-" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(base);
    }
    ~Scratch() { std::filesystem::remove_all(base); }

    std::vector<std::filesystem::path> Media(int count) const
    {
        std::vector<std::filesystem::path> media;
        for (int i = 1; i <= count; ++i) {
            media.push_back(base / ("REC" + std::to_string(i)));
            std::filesystem::create_directories(media.back());
        }
        return media;
    }

    std::filesystem::path Source(const std::string& bytes) const
    {
        // The temporary stream closes at the end of this statement, so the bytes are on disk
        // before the path is returned; a second call replaces the earlier content.
        std::ofstream(base / "SOURCE.BIN", std::ios::binary) << bytes;
        return base / "SOURCE.BIN";
    }

    std::filesystem::path base;
};

// Sets of unequal pieces (the last shorter, one in the middle shorter, pieces of several stripes),
// one piece only, and more media than a group holds: every recovery medium carries its group's
// facts and rebuilds the group's first pieces.
TEST(RecoveryWriter, EveryGroupsRecoveryMediaDescribeTheGroupAndRebuildItsLostPieces)
{
    struct Case {
        const char* name;
        std::vector<std::size_t> pieces;
        int recoveryCount;
    };
    // Forty pieces exceed the 33 a group takes, giving groups of 33 and 7; with two recovery media
    // each, that case needs four directories.
    std::vector<std::size_t> many(40, 7);
    many.back() = 3;
    const Case cases[] = {
        {"last piece shorter", {1000, 1000, 313}, 1},
        {"several stripes, a shorter piece inside", {150000, 70001, 150000, 9}, 2},
        {"one piece", {5000}, 3},
        {"two groups", many, 2},
        {"nine recovery media", {4096, 4096, 4096, 100}, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::size_t size = 0;
        for (const std::size_t piece : c.pieces) {
            size += piece;
        }
        // Made anew for each case, so no case sees the media of the one before.
        const Scratch scratch;
        const std::string source = test::Content(size, static_cast<std::uint32_t>(size));
        const recovery::SetFacts facts = test::FactsOf(source, c.pieces, c.recoveryCount, 0x5EC0FFEE, "BIG.BIN");
        const auto media =
            scratch.Media(recovery::GroupCount(static_cast<int>(c.pieces.size()), c.recoveryCount) * c.recoveryCount);
        ASSERT_TRUE(recovery::WriteRecoveryMedia(scratch.Source(source), facts, media));
        test::ExpectRecoveryMedia(media, facts, source);
    }
}

TEST(RecoveryWriter, ASourceShorterThanItsPiecesOrTooFewDirectoriesWriteNoSet)
{
    const Scratch scratch;
    const std::string source = test::Content(3000, 1);
    const recovery::SetFacts facts = test::FactsOf(source, {1000, 1000, 1000}, 2, 7, "BIG.BIN");
    // Three pieces form one group, which needs two directories here, but one is given.
    EXPECT_FALSE(recovery::WriteRecoveryMedia(scratch.Source(source), facts, scratch.Media(1)));
    EXPECT_FALSE(recovery::WriteRecoveryMedia(scratch.base / "MISSING.BIN", facts, scratch.Media(2)));
    // Rewrites the source with 2500 bytes, leaving the third piece 500 of its 1000.
    EXPECT_FALSE(recovery::WriteRecoveryMedia(scratch.Source(source.substr(0, 2500)), facts, scratch.Media(2)));
}

} // namespace
