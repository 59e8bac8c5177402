/*
 * Exercises the DOS file services (create, open, read, write, seek, commit, close, date) on drives
 * that are temporary host directories, and compares the results with what the host then holds.
 * Pattern supplies data whose bytes depend on their position; WriteUntilFull drives both the
 * services and plain host writes, so their counts can be compared call by call. Faults, capacities
 * and write protection are set in the TempDrives rows. Tests that need a full or separate file
 * system mount a small tmpfs and skip where that is not permitted.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <linux/magic.h>
#include <optional>
#include <random>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

#include "platform/dos/directory.h"
#include "platform/dos/disk.h"
#include "platform/dos/dos_time.h"
#include "platform/dos/file_io.h"
#include "platform/dos/medium_geometry.h"
#include "tests/support/host_file.h"
#include "tests/support/temp_drives.h"

namespace {

namespace fs = std::filesystem;
using dos::HFILE;
using dos::HFILE_ERROR;

// Gives bytes that tell positions apart. The product alone would repeat every 256 bytes; the
// quotient shifts it by one every 251. Byte 0 is 0, while byte 256 is 1792 + 1, which is 1 modulo
// 256, so a block put back 256 bytes off does not compare equal.
std::vector<char> Pattern(std::size_t size)
{
    std::vector<char> bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>(i * 7 + i / 251);
    }
    return bytes;
}

// Takes the drive number counted from 1 for A. The figure is in whole clusters, so a cluster that
// is partly filled counts as used.
std::uint64_t FreeBytes(unsigned drive)
{
    dos::diskfree_t space;
    EXPECT_EQ(dos::_dos_getdiskfree(drive, &space), 0u);
    return space.avail_clusters * space.sectors_per_cluster * space.bytes_per_sector;
}

TEST(FileIo, CreatesWritesReadsAndSeeks)
{
    test::TempDrives drives({{'A'}});
    drives.Write('A', "OLD.DAT", "old contents");
    const HFILE file = dos::_lcreat("A:\\OLD.DAT", 0);
    ASSERT_NE(file, HFILE_ERROR);
    // Creating over an existing file empties it: the 12 old bytes are gone before the first write.
    EXPECT_EQ(dos::_filelength(file), 0);
    EXPECT_EQ(dos::_lwrite(file, "hello world", 11), 11);
    EXPECT_EQ(dos::_llseek(file, 6, dos::FILE_BEGIN), 6);
    EXPECT_EQ(dos::_lwrite(file, "WORLD", 5), 5);
    EXPECT_EQ(dos::_lclose(file), 0);
    EXPECT_EQ(drives.Read('A', "OLD.DAT"), "hello WORLD");

    const HFILE reader = dos::_lopen("a:\\old.dat", dos::OF_READ);
    ASSERT_NE(reader, HFILE_ERROR);
    char buffer[16] = {};
    EXPECT_EQ(dos::_lwrite(reader, "x", 1), -1);
    EXPECT_EQ(dos::_lread(reader, buffer, 5), 5);
    // The read above left the position at 5, so one step forward gives 6, whatever the service may
    // have buffered ahead.
    EXPECT_EQ(dos::_llseek(reader, 1, dos::FILE_CURRENT), 6);
    // Asks for 16 bytes with 5 left of the 11: the end of the file gives a short count, and the
    // read after it gives 0, not a failure.
    EXPECT_EQ(dos::_lread(reader, buffer, sizeof buffer), 5);
    EXPECT_EQ(std::string(buffer, 5), "WORLD");
    EXPECT_EQ(dos::_lread(reader, buffer, sizeof buffer), 0);
    EXPECT_EQ(dos::_lclose(reader), 0);
    // A closed handle is refused by later calls.
    EXPECT_EQ(dos::_lclose(reader), -1);
    EXPECT_EQ(dos::_lread(reader, buffer, 1), -1);

    // Closing all that is open leaves nothing open and every byte written in place.
    const HFILE left = dos::_lcreat("A:\\LEFT.DAT", 0);
    const HFILE other = dos::_lopen("A:\\OLD.DAT", dos::OF_READ);
    ASSERT_NE(left, HFILE_ERROR);
    ASSERT_NE(other, HFILE_ERROR);
    EXPECT_EQ(dos::_lwrite(left, "kept", 4), 4);
    // Must hand over the four bytes written to LEFT.DAT as a single close would, since the host
    // file is read back below.
    EXPECT_EQ(dos::CloseAllFiles(), 0);
    EXPECT_EQ(dos::_lclose(left), -1);
    EXPECT_EQ(dos::_lclose(other), -1);
    EXPECT_EQ(drives.Read('A', "LEFT.DAT"), "kept");
}

TEST(FileIo, CreatingANewFileNeverEmptiesOneThatIsThere)
{
    test::TempDrives drives({{'A', "removable"}});
    drives.Write('A', "old.dat", "old contents");
    // The name in another case is the same DOS name: the file stays as it was.
    EXPECT_EQ(dos::CreateNewFile("A:\\OLD.DAT"), HFILE_ERROR);
    EXPECT_EQ(drives.Read('A', "old.dat"), "old contents");
    // On a host that tells case apart, a second file in capitals could have appeared beside the
    // old one.
    EXPECT_FALSE(fs::exists(drives.Root('A') / "OLD.DAT"));

    const HFILE file = dos::CreateNewFile("A:\\NEW.DAT");
    ASSERT_NE(file, HFILE_ERROR);
    EXPECT_EQ(dos::_lwrite(file, "new", 3), 3);
    EXPECT_EQ(dos::_lclose(file), 0);
    EXPECT_EQ(drives.Read('A', "NEW.DAT"), "new");
    EXPECT_EQ(dos::CreateNewFile("A:\\NEW.DAT"), HFILE_ERROR);
    EXPECT_EQ(drives.Read('A', "NEW.DAT"), "new");
}

TEST(FileIo, RefusesWhatCannotBeOpened)
{
    test::TempDrives drives({{'A'}, {'B', "removable", std::nullopt, true}});
    drives.Write('A', "RO.TXT", "r");
    // A process run as root may write such a file on the host, so there the refusal has to come
    // from the services themselves.
    fs::permissions(drives.Root('A') / "RO.TXT", fs::perms::owner_read | fs::perms::group_read);
    fs::create_directory(drives.Root('A') / "DIR");
    drives.Write('B', "FILE.TXT", "b");
    fs::create_symlink(drives.Root('A') / "RO.TXT", drives.Root('A') / "LINK.TXT");

    EXPECT_EQ(dos::_lopen("A:\\MISSING.TXT", dos::OF_READ), HFILE_ERROR);
    EXPECT_EQ(dos::_lopen("A:\\DIR", dos::OF_READ), HFILE_ERROR);
    // A link is refused even though its target is a readable file on the same drive.
    EXPECT_EQ(dos::_lopen("A:\\LINK.TXT", dos::OF_READ), HFILE_ERROR);
    EXPECT_EQ(dos::_lcreat("A:\\LINK.TXT", 0), HFILE_ERROR);
    EXPECT_EQ(dos::_lopen("A:\\RO.TXT", dos::OF_READWRITE), HFILE_ERROR);
    EXPECT_EQ(dos::_lcreat("A:\\RO.TXT", 0), HFILE_ERROR);
    EXPECT_EQ(dos::_lcreat("A:\\NODIR\\X.TXT", 0), HFILE_ERROR);
    EXPECT_EQ(dos::_lcreat("Q:\\X.TXT", 0), HFILE_ERROR);
    // A write-protected medium reads but takes nothing.
    EXPECT_EQ(dos::_lcreat("B:\\NEW.TXT", 0), HFILE_ERROR);
    EXPECT_EQ(dos::_lopen("B:\\FILE.TXT", dos::OF_READWRITE), HFILE_ERROR);
    const HFILE file = dos::_lopen("B:\\FILE.TXT", dos::OF_READ);
    ASSERT_NE(file, HFILE_ERROR);
    EXPECT_EQ(dos::_lclose(file), 0);
    EXPECT_FALSE(fs::exists(drives.Root('B') / "NEW.TXT"));
}

TEST(FileIo, BufferedReadsReturnTheFileInAnyBlockSize)
{
    test::TempDrives drives({{'A'}});
    // The size is no multiple of the larger blocks, so each of them ends with a short read:
    // 100,000 gives three full counts, then 1, then 0.
    const std::vector<char> bytes = Pattern(300'001);
    std::ofstream(drives.Root('A') / "BIG.DAT", std::ios::binary).write(bytes.data(), static_cast<long>(bytes.size()));
    for (const std::int64_t block : {1, 2048, 8192, 65536, 100'000}) {
        const HFILE file = dos::_lopen("A:\\BIG.DAT", dos::OF_READ);
        ASSERT_NE(file, HFILE_ERROR);
        // The ten spare bytes keep the last request above zero, so the final 0 means the end of
        // the file and not an empty request.
        std::vector<char> read(bytes.size() + 10);
        std::int64_t total = 0;
        std::int64_t got;
        while ((got = dos::_lread(file, read.data() + total,
                                  std::min<std::int64_t>(block, static_cast<std::int64_t>(read.size()) - total))) > 0) {
            total += got;
        }
        EXPECT_EQ(got, 0);
        ASSERT_EQ(total, static_cast<std::int64_t>(bytes.size())) << block;
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), read.begin())) << block;
        // The whole file has been read by now, so the seek has to leave behind whatever was
        // buffered at the end.
        EXPECT_EQ(dos::_llseek(file, 12345, dos::FILE_BEGIN), 12345);
        char one = 0;
        EXPECT_EQ(dos::_lread(file, &one, 1), 1);
        EXPECT_EQ(one, bytes[12345]);
        // The position is that of the bytes handed to the caller, one past 12345, not how far the
        // host file was read ahead.
        EXPECT_EQ(dos::_llseek(file, 0, dos::FILE_CURRENT), 12346);
        dos::_lclose(file);
    }
}

TEST(FileIo, VirtualMediumFillsInTheMiddleOfAWriteThenTakesNothing)
{
    // Ten clusters of 512 bytes. The 80-byte file takes one whole cluster, which leaves nine.
    test::TempDrives drives({{'A', "removable", 10 * 512}});
    drives.Write('A', "VARNO.$$$", std::string(80, 'v'));
    EXPECT_EQ(FreeBytes(1), 9u * 512);

    const HFILE piece = dos::_lcreat("A:\\PIECE", 0);
    ASSERT_NE(piece, HFILE_ERROR);
    // Another file written while the piece is open takes its room first.
    const HFILE tool = dos::_lcreat("A:\\KVT.EXE", 0);
    ASSERT_NE(tool, HFILE_ERROR);
    EXPECT_EQ(dos::_lwrite(tool, Pattern(1000).data(), 1000), 1000);
    EXPECT_EQ(dos::_lclose(tool), 0);
    // 1000 bytes take two clusters. The piece is open but still empty and takes none, so seven are
    // left.
    EXPECT_EQ(FreeBytes(1), 7u * 512);

    const std::vector<char> block = Pattern(8192);
    EXPECT_EQ(dos::_lwrite(piece, block.data(), 3000), 3000);
    // Seven clusters hold 3584 bytes and 3000 are used, so the write that fills the medium reports
    // 584; the next reports 0.
    EXPECT_EQ(dos::_lwrite(piece, block.data(), 8192), 7 * 512 - 3000);
    EXPECT_EQ(dos::_lwrite(piece, block.data(), 8192), 0);
    EXPECT_EQ(dos::_lclose(piece), 0);
    EXPECT_EQ(FreeBytes(1), 0u);
    EXPECT_EQ(fs::file_size(drives.Root('A') / "PIECE"), 7u * 512);

    dos::diskfree_t space;
    ASSERT_EQ(dos::_dos_getdiskfree(1, &space), 0u);
    EXPECT_EQ(space.total_clusters, 10u);
    // Drive 7 is not in the map, which gives an error code instead of figures.
    EXPECT_EQ(dos::_dos_getdiskfree(7, &space), 1u);
}

// Mounts a small tmpfs at directory, or explains why it cannot be done here.
std::string MountSmallTmpfs(const fs::path& directory, const char* size)
{
    // The size goes in as a mount option, such as "size=64k". Mounting needs privileges, so
    // callers take a nonempty result as the reason to skip.
    if (mount("tmpfs", directory.c_str(), "tmpfs", 0, size) == 0) {
        return {};
    }
    return std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
}

TEST(FileIo, RealFullFileSystemGivesAShortWriteNotAFailure)
{
    test::TempDrives drives({{'A'}});
    const std::string problem = MountSmallTmpfs(drives.Root('A'), "size=64k");
    if (!problem.empty()) {
        GTEST_SKIP() << problem;
    }
    const HFILE file = dos::_lcreat("A:\\FILL.DAT", 0);
    ASSERT_NE(file, HFILE_ERROR);
    // The first 48 KiB fit into 64 KiB, the second block fits only in part, and the third finds no
    // room.
    const std::vector<char> block = Pattern(48 * 1024);
    const std::int64_t first = dos::_lwrite(file, block.data(), static_cast<std::int64_t>(block.size()));
    const std::int64_t second = dos::_lwrite(file, block.data(), static_cast<std::int64_t>(block.size()));
    const std::int64_t third = dos::_lwrite(file, block.data(), static_cast<std::int64_t>(block.size()));
    EXPECT_EQ(dos::_lclose(file), 0);
    // The size is read before the unmount, because the file disappears with the tmpfs. The checks
    // wait until after it, so a failing one leaves nothing mounted.
    const std::uintmax_t size = fs::file_size(drives.Root('A') / "FILL.DAT");
    umount(drives.Root('A').c_str());
    EXPECT_EQ(first, 48 * 1024);
    EXPECT_GT(second, 0);
    EXPECT_LT(second, 48 * 1024);
    EXPECT_EQ(third, 0);
    EXPECT_EQ(size, static_cast<std::uintmax_t>(first + second));
}

// Blocks of a piece: the copy's, the restore's, or a mixture with odd sizes around them.
std::vector<std::int64_t> RandomBlocks(std::mt19937& random)
{
    switch (random() % 3) {
    case 0:
        return {8192};
    case 1:
        return {2048};
    default: {
        std::vector<std::int64_t> blocks;
        for (int i = 0; i < 7; ++i) {
            // Odd sizes up to 20,000 make the writes straddle cluster, page and buffer boundaries
            // at changing places.
            blocks.push_back(std::uniform_int_distribution<std::int64_t>(1, 20'000)(random));
        }
        return blocks;
    }
    }
}

// The counts of writes in the given blocks (taken in turn) until one comes up short, and one more.
template <class Write>
std::vector<std::int64_t> WriteUntilFull(const std::vector<std::int64_t>& blocks, const std::vector<char>& bytes,
                                         Write write)
{
    std::vector<std::int64_t> counts;
    std::int64_t offset = 0;
    // Goes on while the last count equals the block it was asked for. The empty test comes first,
    // so i - 1 is not evaluated at i = 0. With blocks of 8192 and room for 10,000 the counts are
    // 8192, 1808 and, from the extra write below, 0.
    for (std::size_t i = 0; counts.empty() || counts.back() == blocks[(i - 1) % blocks.size()]; ++i) {
        const std::int64_t block = blocks[i % blocks.size()];
        counts.push_back(write(bytes.data() + offset, block));
        // A failed write gives -1, which must not move the offset back. The caller has to pass
        // more bytes than the medium holds plus one block, as the end of the data is not checked
        // here.
        offset += std::max<std::int64_t>(counts.back(), 0);
    }
    counts.push_back(write(bytes.data() + offset, blocks[0]));
    return counts;
}

// Writes a piece through the file services until its medium is full, closes it, and gives the counts.
std::vector<std::int64_t> WritePiece(const char* path, const std::vector<std::int64_t>& blocks,
                                     const std::vector<char>& bytes)
{
    const HFILE file = dos::_lcreat(path, 0);
    // The function returns a value, so the check cannot stop it; with a bad handle the counts that
    // follow are wrong and the comparison fails too.
    EXPECT_NE(file, HFILE_ERROR);
    const std::vector<std::int64_t> counts = WriteUntilFull(
        blocks, bytes, [&](const char* data, std::int64_t count) { return dos::_lwrite(file, data, count); });
    EXPECT_EQ(dos::_lclose(file), 0);
    return counts;
}

// Names a drawn case in the failure messages, so that it can be set up again by hand.
std::string Describe(std::uint64_t capacity, const std::vector<std::int64_t>& blocks)
{
    std::string text = "capacity " + std::to_string(capacity) + ", blocks";
    for (const std::int64_t block : blocks) {
        text += " " + std::to_string(block);
    }
    return text;
}

// Whatever the medium's capacity and the block sizes, every write reports what it would report if
// each went to the medium on its own: the blocks that fit, the short count of the write that fills
// the medium, then 0; and the piece holds exactly those bytes.
TEST(FileIo, WritesUntilAVirtualMediumIsFullReportWhatFitsWhateverTheCapacity)
{
    const std::vector<char> bytes = Pattern(3 * 1024 * 1024);
    // The seed is fixed, so each run with the same library draws the same cases.
    std::mt19937 random(1204);
    std::vector<std::uint64_t> capacities = {8192, 16 * 8192, 2048 * 37, 1'457'664, 737'280, 2 * 1024 * 1024 + 5};
    // Each round adds four kinds of capacity: less than 8192 bytes, whole multiples of 8192, whole
    // multiples of 2048, and any size. With the six above that makes 54, each tried on both drive
    // types.
    for (int i = 0; i < 12; ++i) {
        capacities.push_back(std::uniform_int_distribution<std::uint64_t>(1, 8191)(random));
        capacities.push_back(8192 * std::uniform_int_distribution<std::uint64_t>(1, 256)(random));
        capacities.push_back(2048 * std::uniform_int_distribution<std::uint64_t>(1, 1024)(random));
        capacities.push_back(std::uniform_int_distribution<std::uint64_t>(1, 2 * 1024 * 1024)(random));
    }
    for (const std::uint64_t capacity : capacities) {
        for (const char* type : {"removable", "fixed"}) {
            const std::vector<std::int64_t> blocks = RandomBlocks(random);
            const std::string name = Describe(capacity, blocks) + " " + type;
            test::TempDrives drives({{'A', type, capacity}});
            // Another file takes a few clusters first, or none, so the piece starts anywhere.
            const dos::MediumGeometry geometry = dos::GeometryOf(capacity);
            // Only whole clusters can be filled, so the room may be less than the capacity.
            const std::uint64_t room = geometry.clusters * geometry.clusterBytes;
            const std::uint64_t other =
                std::uniform_int_distribution<std::uint64_t>(0, 2)(random) * geometry.clusterBytes;
            drives.Write('A', "OTHER.DAT", std::string(other, 'o'));
            // A very small medium can have less room than the other file takes, and the unsigned
            // difference would wrap around.
            const std::uint64_t free = room > other ? room - other : 0;

            std::vector<std::int64_t> expected;
            std::uint64_t written = 0;
            // A model of WriteUntilFull: each write takes its block or whatever is left. written
            // never exceeds free, so the difference below stays in range, and with no room at all
            // the model is 0, 0.
            for (std::size_t i = 0; expected.empty() || expected.back() == blocks[(i - 1) % blocks.size()]; ++i) {
                const std::uint64_t block = static_cast<std::uint64_t>(blocks[i % blocks.size()]);
                expected.push_back(static_cast<std::int64_t>(std::min(block, free - written)));
                written += static_cast<std::uint64_t>(expected.back());
            }
            expected.push_back(0);

            EXPECT_EQ(WritePiece("A:\\PIECE", blocks, bytes), expected) << name;
            const std::string piece = drives.Read('A', "PIECE");
            // The size is checked first, since the comparison below covers just the piece's own
            // length.
            ASSERT_EQ(piece.size(), written) << name;
            EXPECT_TRUE(std::equal(piece.begin(), piece.end(), bytes.begin())) << name;
            EXPECT_EQ(FreeBytes(1), 0u) << name;
        }
    }
}

// On a real file system the same holds against the host's own writes: a piece written through the
// file services reports, call by call, what write(2) reports on a file system of the same size.
TEST(FileIo, WritesUntilARealFileSystemIsFullReportWhatItsOwnWritesReport)
{
    const std::vector<char> bytes = Pattern(3 * 1024 * 1024);
    std::mt19937 random(1205);
    test::TempDrives drives({{'A'}, {'C', "fixed"}});
    const fs::path reference = drives.Outside() / "reference";
    fs::create_directory(reference);
    for (int i = 0; i < 24; ++i) {
        // Pages of the file system: a few, or enough for the gathering to begin and end.
        const std::uint64_t pages = i % 3 == 0 ? std::uniform_int_distribution<std::uint64_t>(1, 40)(random)
                                               : std::uniform_int_distribution<std::uint64_t>(40, 700)(random);
        const std::string size = "size=" + std::to_string(pages * 4096);
        // The rounds alternate between the removable and the fixed drive, so both ways of writing
        // are held against the host.
        const char letter = i % 2 == 0 ? 'A' : 'C';
        const std::string problem = MountSmallTmpfs(drives.Root(letter), size.c_str());
        if (!problem.empty()) {
            GTEST_SKIP() << problem;
        }
        ASSERT_EQ(MountSmallTmpfs(reference, size.c_str()), "");
        const std::vector<std::int64_t> blocks = RandomBlocks(random);
        const std::string name = Describe(pages * 4096, blocks) + " " + letter;
        // Another file leaves a few bytes of a page, or none.
        const std::size_t otherPages = std::uniform_int_distribution<std::size_t>(0, 2)(random);
        // Three bytes short of whole pages in some rounds. The same file goes onto the reference,
        // so both file systems start with equal room.
        const std::string other(otherPages * 4096 - (otherPages > 0 && i % 4 == 1 ? 3 : 0), 'o');
        drives.Write(letter, "OTHER.DAT", other);
        std::ofstream(reference / "OTHER.DAT", std::ios::binary) << other;

        const int fd = open((reference / "PIECE").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        const std::vector<std::int64_t> expected =
            WriteUntilFull(blocks, bytes, [&](const char* data, std::int64_t count) {
                std::int64_t done = 0;
                // write may take part of a block and refuse the rest on the next call. The loop
                // adds up the parts, so the count is the bytes that fitted, as a single _lwrite
                // reports them.
                while (done < count) {
                    const ssize_t put = write(fd, data + done, static_cast<std::size_t>(count - done));
                    if (put <= 0) {
                        break;
                    }
                    done += put;
                }
                return done;
            });
        close(fd);
        const std::string path = std::string{letter} + ":\\PIECE";
        EXPECT_EQ(WritePiece(path.c_str(), blocks, bytes), expected) << name;
        const std::string piece = drives.Read(letter, "PIECE");
        EXPECT_EQ(piece.size(), fs::file_size(reference / "PIECE")) << name;
        EXPECT_TRUE(std::equal(piece.begin(), piece.end(), bytes.begin())) << name;
        // Both have to be gone before the next round, which mounts on the same two directories.
        EXPECT_EQ(umount(drives.Root(letter).c_str()), 0) << std::strerror(errno);
        EXPECT_EQ(umount(reference.c_str()), 0) << std::strerror(errno);
    }
}

// Writes are gathered before they reach the host, yet every service that looks at the file, through
// its handle, another handle or its name, finds each byte that a write reported written.
TEST(FileIo, EveryServiceThatLooksAtAFileFindsEachByteReportedWritten)
{
    const std::vector<char> block = Pattern(2048);
    static constexpr std::int64_t kWritten = 5 * 2048;
    using Look = std::function<void(HFILE, const std::string& name)>;
    // Each look runs while the writing handle is still open. Those that go by name rebuild the
    // path from the first two characters of the label, the drive and its colon.
    const std::vector<std::pair<const char*, Look>> looks = {
        {"file length",
         [](HFILE file, const std::string& name) { EXPECT_EQ(dos::_filelength(file), kWritten) << name; }},
        {"seek to the end",
         [](HFILE file, const std::string& name) {
             EXPECT_EQ(dos::_llseek(file, 0, dos::FILE_END), kWritten) << name;
         }},
        {"commit", [](HFILE file, const std::string& name) { EXPECT_EQ(dos::_commit(file), 0) << name; }},
        {"search",
         [](HFILE, const std::string& name) {
             dos::find_t found;
             ASSERT_EQ(dos::_dos_findfirst((name.substr(0, 2) + "\\OUT.DAT").c_str(), 0, &found), 0u) << name;
             EXPECT_EQ(found.size, static_cast<std::uint64_t>(kWritten)) << name;
         }},
        {"another handle",
         [&](HFILE, const std::string& name) {
             const HFILE reader = dos::_lopen((name.substr(0, 2) + "\\OUT.DAT").c_str(), dos::OF_READ);
             // One byte more than was written, so a file that is too long shows as a wrong count.
             std::vector<char> read(kWritten + 1);
             EXPECT_EQ(dos::_lread(reader, read.data(), kWritten + 1), kWritten) << name;
             // Compares the last of the five blocks, the one likeliest to be still waiting in a
             // buffer.
             EXPECT_TRUE(std::equal(block.begin(), block.end(), read.begin() + 4 * 2048)) << name;
             EXPECT_EQ(dos::_lclose(reader), 0) << name;
         }},
    };
    // A is a virtual medium with a capacity, B a removable drive without one, and C a fixed drive.
    test::TempDrives drives({{'A', "removable", 64 * 1024}, {'B'}, {'C', "fixed"}});
    for (const char* drive : {"A:", "B:", "C:"}) {
        // A new file for each look: an earlier look may already have made the service hand its
        // bytes over, and the next would then prove nothing.
        for (const auto& [look, check] : looks) {
            const std::string name = std::string(drive) + " " + look;
            const std::string path = std::string(drive) + "\\OUT.DAT";
            const HFILE file = dos::_lcreat(path.c_str(), 0);
            ASSERT_NE(file, HFILE_ERROR) << name;
            for (int i = 0; i < 5; ++i) {
                ASSERT_EQ(dos::_lwrite(file, block.data(), 2048), 2048) << name;
            }
            check(file, name);
            EXPECT_EQ(dos::_lclose(file), 0) << name;
            EXPECT_EQ(dos::_unlink(path.c_str()), 0) << name;
        }
        // The free space of the medium counts the bytes; a date set stays when the file closes.
        const std::string path = std::string(drive) + "\\OUT.DAT";
        const std::uint64_t before = FreeBytes(static_cast<unsigned>(drive[0] - 'A' + 1));
        const HFILE file = dos::_lcreat(path.c_str(), 0);
        ASSERT_NE(file, HFILE_ERROR) << drive;
        for (int i = 0; i < 5; ++i) {
            ASSERT_EQ(dos::_lwrite(file, block.data(), 2048), 2048) << drive;
        }
        // Only A counts its own capacity. The free space of the others is the host's, which other
        // programs change as well.
        if (drive[0] == 'A') {
            EXPECT_EQ(FreeBytes(1), before - kWritten) << drive;
        }
        // The date is set before the close. Bytes handed to the host after it would give the file
        // a new time, so they must not undo the date.
        EXPECT_EQ(dos::_dos_setftime(file, 0x2A21, 0x5C20), 0u) << drive;
        EXPECT_EQ(dos::_lclose(file), 0) << drive;
        const HFILE reader = dos::_lopen(path.c_str(), dos::OF_READ);
        std::uint16_t date = 0;
        std::uint16_t time = 0;
        EXPECT_EQ(dos::_dos_getftime(reader, &date, &time), 0u) << drive;
        EXPECT_EQ(date, 0x2A21) << drive;
        EXPECT_EQ(time, 0x5C20) << drive;
        EXPECT_EQ(dos::_lclose(reader), 0) << drive;
        EXPECT_EQ(dos::_unlink(path.c_str()), 0) << drive;
    }
}

// Gathered bytes that the host no longer takes when they are handed over (another program filled
// the file system meanwhile) are never taken for written: the handle's next write and its close fail.
TEST(FileIo, GatheredBytesTheHostRefusesLaterMakeTheNextWriteAndTheCloseFail)
{
    test::TempDrives drives({{'A'}});
    const std::string problem = MountSmallTmpfs(drives.Root('A'), "size=512k");
    if (!problem.empty()) {
        GTEST_SKIP() << problem;
    }
    const std::vector<char> block = Pattern(8192);
    const HFILE file = dos::_lcreat("A:\\PIECE", 0);
    ASSERT_NE(file, HFILE_ERROR);
    // Reported as written in full, although the bytes may still be waiting and the file system is
    // about to fill up.
    EXPECT_EQ(dos::_lwrite(file, block.data(), 8192), 8192);
    {
        std::ofstream filler(drives.Root('A') / "FILLER", std::ios::binary);
        const std::vector<char> chunk = Pattern(4096);
        // The flush sends each chunk to the host at once, so the stream fails as soon as there is
        // no room and the loop ends.
        while (filler.write(chunk.data(), static_cast<long>(chunk.size())) && filler.flush()) {
        }
    }
    // Even asking for the position needs the waiting bytes handed over, so this is the first call
    // to meet the refusal.
    EXPECT_EQ(dos::_llseek(file, 0, dos::FILE_CURRENT), -1);
    // The failure stays with the handle: this is -1 and not the 0 of a full medium, because bytes
    // already reported as written were lost.
    EXPECT_EQ(dos::_lwrite(file, block.data(), 8192), -1);
    EXPECT_NE(dos::_lclose(file), 0);
    EXPECT_EQ(umount(drives.Root('A').c_str()), 0) << std::strerror(errno);
}

TEST(FileIo, AReadThatFailsAfterSomeBytesIsAFailureNeverAShortCount)
{
    const std::vector<char> bytes = Pattern(300'001);
    struct Case {
        const char* fault;
        std::int64_t block;
        std::int64_t readBeforeFailure; // -1: the whole file, then its end
    } const cases[] = {
        {"fail-read-after=100000", 8192, 12 * 8192}, {"fail-read-after=100000", 100'000, 100'000},
        {"fail-read-after=100000", 150'000, 0},      {"fail-read-after=0", 1, 0},
        {"fail-read-after=300001", 8192, -1},        {"fail-read-after=300001", 150'000, -1},
    };
    // With the limit at 100,000, twelve blocks of 8192 (98,304 bytes) succeed and the thirteenth
    // would cross it, so it fails as a whole. One block of 100,000 just reaches the limit, and one
    // of 150,000 fails at once. A limit equal to the file's size is never crossed.
    for (const Case& c : cases) {
        test::TempDrives drives({{'A', "removable", std::nullopt, false, std::nullopt, {c.fault}}});
        std::ofstream(drives.Root('A') / "BIG.DAT", std::ios::binary)
            .write(bytes.data(), static_cast<long>(bytes.size()));
        // A handle opened for writing too has to report read failures in the same way.
        for (const int mode : {dos::OF_READ, dos::OF_READWRITE}) {
            const HFILE file = dos::_lopen("A:\\BIG.DAT", mode);
            ASSERT_NE(file, HFILE_ERROR);
            std::vector<char> read(bytes.size());
            std::int64_t total = 0;
            std::int64_t got = 0;
            while (total < static_cast<std::int64_t>(read.size()) &&
                   (got = dos::_lread(
                        file, read.data() + total,
                        std::min<std::int64_t>(c.block, static_cast<std::int64_t>(read.size()) - total))) > 0) {
                // Every count is what was asked for until the file ends.
                EXPECT_TRUE(got == c.block || total + got == static_cast<std::int64_t>(bytes.size()))
                    << c.fault << " " << c.block << ": " << got;
                total += got;
            }
            if (c.readBeforeFailure < 0) {
                EXPECT_EQ(total, static_cast<std::int64_t>(bytes.size())) << c.fault << " " << c.block;
                // At the end of the file a further read gives 0, although the fault's limit has
                // been reached.
                EXPECT_EQ(dos::_lread(file, read.data(), 1), 0) << c.fault << " " << c.block;
            } else {
                EXPECT_EQ(got, -1) << c.fault << " " << c.block << " mode " << mode;
                EXPECT_EQ(total, c.readBeforeFailure) << c.fault << " " << c.block << " mode " << mode;
            }
            // The bytes counted before the failure must still be the file's own.
            EXPECT_TRUE(std::equal(read.begin(), read.begin() + total, bytes.begin())) << c.fault << " " << c.block;
            EXPECT_EQ(dos::_lclose(file), 0);
        }
    }
}

// What the host holds of a file that is not on its device yet (its dirty pages and those under
// write-back), as the host's cachestat call counts them; nothing where the host has no such call.
std::optional<std::uint64_t> UnwrittenBytes(const fs::path& path)
{
#ifndef SYS_cachestat
    // For system headers that do not define the call's number yet; a kernel without the call then
    // returns an error, which becomes an empty result.
    constexpr long SYS_cachestat = 451;
#endif
    // Offset and length both 0 ask for the whole file.
    struct {
        std::uint64_t offset = 0;
        std::uint64_t length = 0;
    } range;
    // The kernel fills the five counters by position, so their order and width must not change.
    struct {
        std::uint64_t cached, dirty, writeback, evicted, recentlyEvicted;
    } pages{};
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const long result = syscall(SYS_cachestat, descriptor, &range, &pages, 0);
    close(descriptor);
    // Also covers a file that could not be opened, since the call refuses the descriptor -1.
    if (result != 0) {
        return std::nullopt;
    }
    // The kernel counts pages, so the sum is turned into bytes.
    return (pages.dirty + pages.writeback) * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

TEST(FileIo, AFileOnARemovableMediumReachesItsDeviceWhileItIsWritten)
{
    constexpr std::int64_t kFileBytes = 8 * 1024 * 1024;
    const std::vector<char> block = Pattern(8192);
    // A removable medium's file never has more than a little over a mebibyte that the host holds
    // unwritten, and the steps before its close leave nothing; a fixed drive's is left to the host.
    struct Case {
        const char* type;
        // The most the host may hold unwritten at any moment; for the fixed drive this is the
        // whole file, so it sets no limit.
        std::uint64_t mostUnwritten;
        // Whether WriteOutStep has anything to do on such a drive.
        bool steps;
    } const cases[] = {
        {"removable", 2 * 1024 * 1024, true},
        {"fixed", kFileBytes, false},
    };
    for (const Case& c : cases) {
        test::TempDrives drives({{'A', c.type}});
        struct statfs fileSystem {};
        ASSERT_EQ(statfs(drives.Root('A').c_str(), &fileSystem), 0);
        // Pages of a tmpfs have no device to go to, so the counts would say nothing.
        if (fileSystem.f_type == TMPFS_MAGIC) {
            GTEST_SKIP() << "the temporary directory is in memory: nothing is written out to a device";
        }
        const HFILE file = dos::_lcreat("A:\\PIECE.DAT", 0);
        ASSERT_NE(file, HFILE_ERROR) << c.type;
        std::uint64_t most = 0;
        for (std::int64_t done = 0; done < kFileBytes; done += 8192) {
            ASSERT_EQ(dos::_lwrite(file, block.data(), 8192), 8192) << c.type;
            const std::optional<std::uint64_t> unwritten = UnwrittenBytes(drives.Root('A') / "PIECE.DAT");
            if (!unwritten) {
                dos::_lclose(file);
                GTEST_SKIP() << "the host cannot count a file's unwritten pages";
            }
            // Sampled after each of the 1024 writes, because the limit concerns the time during
            // writing and not just the end.
            most = std::max(most, *unwritten);
        }
        int steps = 0;
        // Called until it reports no more work, and before the close, so the count taken
        // afterwards shows what the steps alone achieved.
        while (dos::WriteOutStep(file)) {
            ++steps;
        }
        const std::uint64_t left = UnwrittenBytes(drives.Root('A') / "PIECE.DAT").value_or(0);
        EXPECT_EQ(dos::_lclose(file), 0) << c.type;
        EXPECT_LE(most, c.mostUnwritten) << c.type;
        EXPECT_EQ(steps > 0, c.steps) << c.type;
        if (c.steps) {
            EXPECT_EQ(left, 0u) << c.type;
        }
        EXPECT_EQ(fs::file_size(drives.Root('A') / "PIECE.DAT"), static_cast<std::uintmax_t>(kFileBytes)) << c.type;
    }
}

TEST(FileIo, AWriteFlushOrCloseThatFailsIsReportedAndKeepsWhatReachedTheMedium)
{
    const std::vector<char> block = Pattern(8192);
    struct Case {
        const char* type;
        // The faults of the drive; an empty list is the plain case that the others are compared
        // with.
        std::vector<std::string> faults;
        // What the first and second write of 8192 bytes, the commit and the close return, followed
        // by the size the host then shows.
        std::int64_t first;
        std::int64_t second;
        int commit;
        int close;
        std::uintmax_t size;
    } const cases[] = {
        {"removable", {}, 8192, 8192, 0, 0, 16384},
        {"removable", {"fail-write-after=5000"}, -1, -1, 0, 0, 5000},
        {"removable", {"fail-write-after=8192"}, 8192, -1, 0, 0, 8192},
        {"removable", {"fail-write-after=12000"}, 8192, -1, 0, 0, 12000},
        {"fixed", {"fail-write-after=12000"}, 8192, -1, 0, 0, 12000},
        {"removable", {"fail-flush"}, 8192, 8192, -1, -1, 16384},
        {"fixed", {"fail-flush"}, 8192, 8192, -1, 0, 16384},
        {"removable", {"fail-close"}, 8192, 8192, 0, -1, 16384},
        {"fixed", {"fail-close", "fail-read-after=0"}, 8192, 8192, 0, -1, 16384},
        {"removable", {"fail-close-after=16384"}, 8192, 8192, 0, -1, 16384},
        {"removable", {"fail-close-after=16385"}, 8192, 8192, 0, 0, 16384},
    };
    // A write that crosses the limit fails as a whole, yet the bytes up to the limit stay: with
    // 12,000 the second write gives -1 and the file has 12,000 bytes. A flush fault reaches the
    // close on the removable drive only. A close limit of 16,384 is met by the 16,384 bytes
    // written, one of 16,385 is not.
    for (const Case& c : cases) {
        const std::string name = std::string(c.type) + (c.faults.empty() ? "" : " " + c.faults[0]);
        test::TempDrives drives({{'A', c.type, std::nullopt, false, std::nullopt, c.faults}});
        const HFILE file = dos::_lcreat("A:\\OUT.DAT", 0);
        ASSERT_NE(file, HFILE_ERROR) << name;
        EXPECT_EQ(dos::_lwrite(file, block.data(), 8192), c.first) << name;
        EXPECT_EQ(dos::_lwrite(file, block.data(), 8192), c.second) << name;
        EXPECT_EQ(dos::_commit(file), c.commit) << name;
        EXPECT_EQ(dos::_lclose(file), c.close) << name;
        // The handle is gone whatever its close reported.
        EXPECT_EQ(dos::_lclose(file), -1) << name;
        // Read from the host, so it shows what really arrived, whatever the calls returned.
        EXPECT_EQ(fs::file_size(drives.Root('A') / "OUT.DAT"), c.size) << name;
        // A file only read on the drive closes cleanly.
        const HFILE reader = dos::_lopen("A:\\OUT.DAT", dos::OF_READ);
        ASSERT_NE(reader, HFILE_ERROR) << name;
        EXPECT_EQ(dos::_lclose(reader), 0) << name;
    }
}

TEST(FileIo, ACorruptingDriveInvertsOneByteOfEveryFileReadAndNothingOnTheHost)
{
    // The fault names an offset within each file, so the second file has to be hit at the same
    // place as the first.
    test::TempDrives drives({{'A', "removable", std::nullopt, false, std::nullopt, {"corrupt-read-at=70000"}}});
    const std::vector<char> bytes = Pattern(200'000);
    for (const char* name : {"ONE.DAT", "TWO.DAT"}) {
        std::ofstream(drives.Root('A') / name, std::ios::binary).write(bytes.data(), static_cast<long>(bytes.size()));
    }
    // The blocks put byte 70,000 in different places: alone in its read, at offset 368 of the
    // eighteenth block of 4096, first in the second read of 70,000, or inside a single read of the
    // whole file.
    for (const std::int64_t block : {1, 4096, 70'000, 200'000}) {
        for (const char* name : {"A:\\ONE.DAT", "A:\\TWO.DAT"}) {
            const HFILE file = dos::_lopen(name, dos::OF_READ);
            ASSERT_NE(file, HFILE_ERROR);
            std::vector<char> read(bytes.size());
            std::int64_t total = 0;
            std::int64_t got;
            while ((got = dos::_lread(file, read.data() + total,
                                      std::min<std::int64_t>(block, static_cast<std::int64_t>(read.size()) - total))) >
                   0) {
                total += got;
            }
            ASSERT_EQ(total, static_cast<std::int64_t>(bytes.size())) << block;
            std::vector<char> expected = bytes;
            // All eight bits are inverted, so the byte differs from the original whatever its
            // value.
            expected[70'000] = static_cast<char>(~expected[70'000]);
            EXPECT_EQ(read, expected) << name << " " << block;
            dos::_lclose(file);
        }
    }
    // Read past the file services: the inversion happens on the way to the caller and the stored
    // file keeps its bytes.
    EXPECT_EQ(test::ReadHostFile(drives.Root('A') / "ONE.DAT"), std::string(bytes.begin(), bytes.end()));
}

// True when the open failed; closes what it opened.
bool Refused(HFILE file)
{
    // The close runs only when a handle was opened, so an open that wrongly succeeds does not hold
    // the file during the next attempts.
    return file == HFILE_ERROR || dos::_lclose(file) != 0;
}

TEST(FileIo, NoServiceEmptiesWritesIntoOrRemovesAFileOpenForReading)
{
    // A:, D: (a second letter on A:'s directory) and C: (the directory that holds both) reach one
    // file; LINK.BIN is another name of it.
    test::TempDrives drives(
        {{'A'}, {'C', "fixed", std::nullopt, false, ""}, {'D', "removable", std::nullopt, false, "drive-A"}});
    drives.Write('A', "SUB/SOURCE.BIN", "the source");
    // A hard link shares no part of the path, so the file has to be recognised by its identity on
    // the host and not by its name.
    fs::create_hard_link(drives.Root('A') / "SUB/SOURCE.BIN", drives.Root('A') / "LINK.BIN");
    const char* const names[] = {"A:\\SUB\\SOURCE.BIN", "a:\\sub\\source.bin", "D:\\SUB\\SOURCE.BIN",
                                 "C:\\drive-A\\SUB\\SOURCE.BIN", "A:\\LINK.BIN"};
    struct Service {
        const char* name;
        // The lambdas capture nothing, so each converts to this plain function pointer.
        bool (*refused)(const char* path);
    } const services[] = {
        {"_lcreat", [](const char* path) { return Refused(dos::_lcreat(path, 0)); }},
        {"_lopen OF_READWRITE", [](const char* path) { return Refused(dos::_lopen(path, dos::OF_READWRITE)); }},
        {"_unlink", [](const char* path) { return dos::_unlink(path) == -1; }},
    };
    // Stays open through all attempts; it is the reason that each of them must be refused.
    const HFILE reader = dos::_lopen("A:\\SUB\\SOURCE.BIN", dos::OF_READ);
    ASSERT_NE(reader, HFILE_ERROR);
    for (const Service& service : services) {
        for (const char* name : names) {
            EXPECT_TRUE(service.refused(name)) << service.name << " " << name;
            // Checked after each attempt, because a create could empty the file first and report
            // failure afterwards.
            EXPECT_EQ(drives.Read('A', "SUB/SOURCE.BIN"), "the source") << service.name << " " << name;
            EXPECT_EQ(drives.Read('A', "LINK.BIN"), "the source") << service.name << " " << name;
        }
    }
    char buffer[32] = {};
    // The reader still gets all ten bytes after fifteen refused attempts, three services by five
    // names.
    EXPECT_EQ(dos::_lread(reader, buffer, sizeof buffer), 10);
    // A second reader is no writer; once the readers are closed the file may be replaced again.
    const HFILE second = dos::_lopen("D:\\SUB\\SOURCE.BIN", dos::OF_READ);
    ASSERT_NE(second, HFILE_ERROR);
    EXPECT_EQ(dos::_lclose(second), 0);
    EXPECT_EQ(dos::_lclose(reader), 0);
    // Uses another letter than the closed readers did: the hold on the file must end for all its
    // names at once.
    const HFILE writer = dos::_lopen("D:\\SUB\\SOURCE.BIN", dos::OF_READWRITE);
    ASSERT_NE(writer, HFILE_ERROR);
    EXPECT_EQ(dos::_lclose(writer), 0);
    EXPECT_EQ(dos::_unlink("C:\\drive-A\\SUB\\SOURCE.BIN"), 0);
}

TEST(FileIo, ReplacingAFileThatAnotherNameSharesMakesANewFile)
{
    test::TempDrives drives({{'A'}, {'B'}});
    drives.Write('B', "ORIGINAL.BIN", "kept bytes");
    fs::create_hard_link(drives.Root('B') / "ORIGINAL.BIN", drives.Root('A') / "PIECE.BIN");
    // Emptying the shared file in place would also wipe ORIGINAL.BIN on the other drive, so the
    // name has to be given a file of its own.
    const HFILE file = dos::_lcreat("A:\\PIECE.BIN", 0);
    ASSERT_NE(file, HFILE_ERROR);
    EXPECT_EQ(dos::_lwrite(file, "new", 3), 3);
    EXPECT_EQ(dos::_lclose(file), 0);
    EXPECT_EQ(drives.Read('A', "PIECE.BIN"), "new");
    EXPECT_EQ(drives.Read('B', "ORIGINAL.BIN"), "kept bytes");
    // The old file has lost its second name and is otherwise untouched.
    EXPECT_EQ(fs::hard_link_count(drives.Root('B') / "ORIGINAL.BIN"), 1u);
    // A file of one name is emptied in place, as before.
    const auto inode = [&](const char* name) {
        struct stat status {};
        stat((drives.Root('A') / name).c_str(), &status);
        return status.st_ino;
    };
    const ino_t before = inode("PIECE.BIN");
    const HFILE again = dos::_lcreat("A:\\PIECE.BIN", 0);
    ASSERT_NE(again, HFILE_ERROR);
    EXPECT_EQ(dos::_lclose(again), 0);
    // The same inode shows that the file was kept and emptied; nothing else shared it, so no new
    // one was needed.
    EXPECT_EQ(inode("PIECE.BIN"), before);
    EXPECT_EQ(drives.Read('A', "PIECE.BIN"), "");
}

TEST(FileIo, DateAndTimeRoundTripThroughTheHostTime)
{
    test::TempDrives drives({{'A'}});
    // The year counts from 1980 in the bits from 9 up, the month sits in bits 5 to 8 and the day
    // below: 44, 3 and 15 give 15 March 2024.
    const std::uint16_t date = (44 << 9) | (3 << 5) | 15;
    // The hour starts at bit 11 and the minute at bit 5, and the low five bits count steps of two
    // seconds: 13, 45 and 15 give 13:45:30.
    const std::uint16_t time = (13 << 11) | (45 << 5) | 15;
    const HFILE file = dos::_lcreat("A:\\STAMP.TXT", 0);
    ASSERT_NE(file, HFILE_ERROR);
    ASSERT_EQ(dos::_dos_setftime(file, date, time), 0u);
    ASSERT_EQ(dos::_lclose(file), 0);

    struct stat status {};
    ASSERT_EQ(stat((drives.Root('A') / "STAMP.TXT").c_str(), &status), 0);
    std::tm local{};
    // The DOS stamp is local time, so the host's time is broken down in the same zone before the
    // fields are compared.
    localtime_r(&status.st_mtime, &local);
    EXPECT_EQ(local.tm_year + 1900, 2024);
    EXPECT_EQ(local.tm_mon + 1, 3);
    EXPECT_EQ(local.tm_mday, 15);
    EXPECT_EQ(local.tm_hour, 13);
    EXPECT_EQ(local.tm_min, 45);
    EXPECT_EQ(local.tm_sec, 30);

    const HFILE reader = dos::_lopen("A:\\STAMP.TXT", dos::OF_READ);
    std::uint16_t readDate = 0;
    std::uint16_t readTime = 0;
    ASSERT_EQ(dos::_dos_getftime(reader, &readDate, &readTime), 0u);
    dos::_lclose(reader);
    EXPECT_EQ(readDate, date);
    EXPECT_EQ(readTime, time);
    // Odd seconds fall to the two-second step below; times before 1980 clamp to its first day.
    EXPECT_EQ(dos::DosDateTimeFromUnix(status.st_mtime + 1).time, time);
    // Unix time 0 lies about ten years before the first DOS year, which cannot be stored as a
    // negative year; the result is 1 January, year field 0.
    EXPECT_EQ(dos::DosDateTimeFromUnix(0).date, (1 << 5) | 1);
}

} // namespace
