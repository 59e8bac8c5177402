/*
 * Checks that lost pieces of an output file are rebuilt in place from the good pieces and the
 * recovery pieces. Group writes a damaged output and its recovery files to a temporary drive and
 * holds the original bytes to compare with. A test then constructs a GroupRebuild from the group's
 * entries, gives it recovery pieces through Keep until as many are kept as pieces are lost, and
 * calls Finish, which writes to the same open output. Both calls take a step function that can
 * stop them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "format/piece_crc.h"
#include "platform/dos/file_io.h"
#include "recovery/group_rebuild.h"
#include "tests/support/recovery_media.h"
#include "tests/support/temp_drives.h"

namespace {

// Step functions that let the work run to its end, one for Keep and one for Finish, whose step is
// also told how far it has got.
const auto kGoOn = [] { return true; };
const auto kGoOnRebuilding = [](std::int64_t /*done*/, std::int64_t /*whole*/) { return true; };

std::uint32_t Crc(const std::string& bytes)
{
    return UpdatePieceCrc(0, bytes.data(), static_cast<std::int64_t>(bytes.size()));
}

// A group's pieces in an output on drive C, the lost ones' ranges holding other bytes, as a
// restore leaves them; and its recovery media on C as REC1, REC2 ...
struct Group {
    // Makes the pieces first, then the recovery media from the undamaged pieces, and opens the
    // output last, once its damaged bytes are on the drive. A lost index names a piece counted
    // from 0.
    Group(const std::vector<std::size_t>& lengths, int recoveryCount, const std::vector<int>& lostIndexes)
    {
        std::int64_t offset = 0;
        for (std::size_t i = 0; i < lengths.size(); ++i) {
            // A different seed for each piece, so that one written to another's place does not
            // compare equal.
            const std::string piece = test::Content(lengths[i], static_cast<std::uint32_t>(i + 11));
            pieces.push_back(piece);
            const bool lost =
                std::find(lostIndexes.begin(), lostIndexes.end(), static_cast<int>(i)) != lostIndexes.end();
            whole += piece;
            // The filler has the length of the piece it replaces, so the pieces after it keep
            // their offsets.
            damaged += lost ? std::string(piece.size(), '\xEE') : piece;
            // The CRC is that of the good piece even where the piece is lost: it is what a rebuilt
            // piece is measured against.
            entries.push_back({offset, static_cast<std::int64_t>(piece.size()), Crc(piece), lost});
            offset += static_cast<std::int64_t>(piece.size());
        }
        for (const test::RecoveryMediumBytes& medium : test::MakeRecoveryMedia(pieces, recoveryCount, 5, "N")) {
            drives.Write('C', "REC" + std::to_string(medium.number), medium.piece);
            recoveryPieces.push_back(medium.piece);
        }
        drives.Write('C', "OUT", damaged);
        output = dos::_lopen("C:\\OUT", dos::OF_READWRITE);
    }
    // Runs before the members are destroyed, so the file is closed while its temporary drive still
    // exists.
    ~Group() { dos::_lclose(output); }

    // Offers one recovery piece, by default from the file of its own number. With `file` another
    // file is read, while the length and CRC passed on stay those of the good piece, so a changed
    // file shows up as damaged. Numbers start at 1, hence the index number - 1.
    GroupRebuild::Result Keep(GroupRebuild& rebuild, int number, const std::string& file = "")
    {
        const std::string path = "C:\\" + (file.empty() ? "REC" + std::to_string(number) : file);
        const dos::HFILE piece = dos::_lopen(path.c_str(), dos::OF_READ);
        const std::string& bytes = recoveryPieces[static_cast<std::size_t>(number - 1)];
        const GroupRebuild::Result result =
            rebuild.Keep(output, piece, number, static_cast<std::int64_t>(bytes.size()), Crc(bytes), kGoOn);
        dos::_lclose(piece);
        return result;
    }

    std::string Output()
    {
        // The file is read back by another way than the open handle, so what was written has to be
        // committed first.
        dos::_commit(output);
        return drives.Read('C', "OUT");
    }

    test::TempDrives drives{{'C', "fixed"}};
    std::vector<std::string> pieces;
    std::vector<std::string> recoveryPieces;
    std::vector<GroupRebuild::Piece> entries;
    std::string whole;
    std::string damaged;
    dos::HFILE output = dos::HFILE_ERROR;
};

// Pieces over several stripes, the last one ending inside a stripe and shorter than the others, so
// that past its end fewer recovery pieces are at work than pieces are lost.
TEST(GroupRebuild, AnyRRecoveryPiecesInAnyOrderRebuildUpToRLostPiecesInPlace)
{
    struct Case {
        const char* name;
        std::vector<std::size_t> lengths;
        int recoveryCount;
        std::vector<int> lost;
        std::vector<int> recoveryNumbers;
    };
    // The short piece ends 79,999 bytes before the others. Beyond that point it has nothing to
    // rebuild, though the recovery pieces run on.
    const std::vector<std::size_t> lengths{150'000, 150'000, 150'000, 70'001};
    // Lost pieces are indexes from 0, recovery pieces are numbers from 1. Each case names exactly
    // as many recovery numbers as it has lost pieces, which the Kept check below relies on.
    const Case cases[] = {
        {"R 1, the first lost", lengths, 1, {0}, {1}},
        {"R 1, the short last lost", lengths, 1, {3}, {1}},
        {"R 2, one lost, the second recovery piece", lengths, 2, {2}, {2}},
        {"R 2, the first and the short last", lengths, 2, {0, 3}, {2, 1}},
        {"R 2, two in the middle", lengths, 2, {1, 2}, {1, 2}},
        {"R 3, three lost, the pieces in another order", lengths, 3, {0, 1, 3}, {3, 1, 2}},
        {"R 3, the short one lost with a long one, two of three recovery pieces", lengths, 3, {3, 1}, {3, 2}},
        {"an empty piece lost", {5000, 0, 3000}, 2, {1, 2}, {1, 2}},
        {"a group of one medium", {4000}, 1, {0}, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Group group(c.lengths, c.recoveryCount, c.lost);
        GroupRebuild rebuild(c.recoveryCount, group.entries);
        EXPECT_EQ(rebuild.Lost(), static_cast<int>(c.lost.size()));
        for (const int number : c.recoveryNumbers) {
            EXPECT_EQ(group.Keep(rebuild, number), GroupRebuild::Result::Done);
            EXPECT_TRUE(rebuild.HoldsRecoveryNumber(number));
        }
        EXPECT_EQ(rebuild.Kept(), rebuild.Lost());
        EXPECT_EQ(rebuild.Finish(group.output, kGoOnRebuilding), GroupRebuild::Result::Done);
        // Compared inside EXPECT_TRUE, since EXPECT_EQ would print both files on a mismatch, over
        // half a million bytes each in the larger cases.
        EXPECT_TRUE(group.Output() == group.whole);
    }
}

// A damaged or cut recovery piece is not kept, and the next one given takes its place.
TEST(GroupRebuild, ARecoveryPieceOfTheWrongBytesOrLengthIsNotKept)
{
    // One piece lost with R = 2, so either recovery piece is enough. A recovery piece is as long
    // as the longest data piece, here 9,000 bytes, which makes the cut file below one byte short
    // and the longer one a byte over.
    Group group({9000, 9000, 4000}, 2, {1});
    std::string flipped = group.recoveryPieces[0];
    flipped[4321] ^= 0x10;
    group.drives.Write('C', "FLIPPED", flipped);
    group.drives.Write('C', "CUT", group.recoveryPieces[0].substr(0, 8999));
    group.drives.Write('C', "LONGER", group.recoveryPieces[0] + "x");
    GroupRebuild rebuild(2, group.entries);
    for (const char* file : {"FLIPPED", "CUT", "LONGER"}) {
        EXPECT_EQ(group.Keep(rebuild, 1, file), GroupRebuild::Result::Damaged) << file;
        // A refused piece must not count, or Finish would work with bytes that are wrong.
        EXPECT_EQ(rebuild.Kept(), 0) << file;
    }
    EXPECT_EQ(group.Keep(rebuild, 2), GroupRebuild::Result::Done);
    EXPECT_EQ(rebuild.Finish(group.output, kGoOnRebuilding), GroupRebuild::Result::Done);
    EXPECT_TRUE(group.Output() == group.whole);
}

// A rebuilt piece that is not the CRC its record holds (here: a good piece in the output changed
// since it was checked) fails the rebuild.
TEST(GroupRebuild, ARebuiltPieceThatIsNotItsRecordedCrcFails)
{
    Group group({9000, 9000, 4000}, 1, {0});
    std::string changed = group.damaged;
    // Byte 17 of the second piece, which starts at offset 9,000 and is not marked lost. Rebuilding
    // the first piece draws on it, so the result comes out wrong.
    changed[9000 + 17] ^= 0x01;
    group.drives.Write('C', "OUT", changed);
    GroupRebuild rebuild(1, group.entries);
    // The recovery piece itself is intact and is kept; the damage shows only in Finish, when the
    // rebuilt piece is checked.
    EXPECT_EQ(group.Keep(rebuild, 1), GroupRebuild::Result::Done);
    EXPECT_EQ(rebuild.Finish(group.output, kGoOnRebuilding), GroupRebuild::Result::Damaged);
}

// The step's false stops the reading of a recovery piece and the rebuild.
TEST(GroupRebuild, TheStepStopsTheWork)
{
    Group group({200'000, 200'000}, 1, {0});
    GroupRebuild rebuild(1, group.entries);
    // Opened by hand because group.Keep always passes a step that goes on.
    const dos::HFILE piece = dos::_lopen("C:\\REC1", dos::OF_READ);
    EXPECT_EQ(rebuild.Keep(group.output, piece, 1, 200'000, Crc(group.recoveryPieces[0]), [] { return false; }),
              GroupRebuild::Result::Stopped);
    dos::_lclose(piece);
    // A stopped Keep leaves nothing behind, so the same recovery number can be given again from
    // the start.
    EXPECT_EQ(rebuild.Kept(), 0);
    EXPECT_EQ(group.Keep(rebuild, 1), GroupRebuild::Result::Done);
    EXPECT_EQ(rebuild.Finish(group.output, [](std::int64_t, std::int64_t) { return false; }),
              GroupRebuild::Result::Stopped);
}

// The rebuild tells after every stripe how far into the longest lost piece it is, up to its end.
TEST(GroupRebuild, TheRebuildCountsTheLongestLostPieceUpToItsEnd)
{
    // Pieces of 200,000 and 70,000 bytes are lost. The count follows the longer one and does not
    // add them up to 270,000.
    Group group({200'000, 200'000, 70'000}, 2, {1, 2});
    GroupRebuild rebuild(2, group.entries);
    EXPECT_EQ(group.Keep(rebuild, 1), GroupRebuild::Result::Done);
    EXPECT_EQ(group.Keep(rebuild, 2), GroupRebuild::Result::Done);
    std::vector<std::int64_t> done;
    EXPECT_EQ(rebuild.Finish(group.output,
                             [&done](std::int64_t reached, std::int64_t whole) {
                                 EXPECT_EQ(whole, 200'000);
                                 done.push_back(reached);
                                 return true;
                             }),
              GroupRebuild::Result::Done);
    // Asks for several reports without fixing the stripe length, so that length can change as long
    // as this piece still takes four stripes or more.
    ASSERT_GE(done.size(), 4u);
    EXPECT_TRUE(std::ranges::is_sorted(done));
    // Sorted and without equal neighbours together mean that each report is higher than the one
    // before.
    EXPECT_EQ(std::ranges::adjacent_find(done), done.end()) << "a stripe counted twice";
    EXPECT_EQ(done.back(), 200'000);
    EXPECT_TRUE(group.Output() == group.whole);
}

} // namespace
